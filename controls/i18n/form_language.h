#pragma once
// How translations reach widgets: the VCL property names of the language
// files (Caption, Hint, Items, Lines, ShortCut, ...) written into the Qt
// widgets of a form, and the right-to-left mirroring of forms.

#include "core/i18n/language_source.h"

#include <QKeySequence>

class QWidget;

class TWidgetLanguageApplier final : public TLanguageApplier {
public:
    bool SetComponentText(QObject *component, const QString &property, const QString &text) override;
    void ApplyRightToLeft(QObject *owner, bool rightToLeft) override;
};

// Installs the widget applier and the message dialog host; called once at
// start-up after the application object exists.
void InstallWidgetLanguageSupport();

// Qt's own texts of its widgets (the file dialog's labels, buttons and
// columns) in Language, a language name as the settings have it
// ("hebrew"): Qt's translation of that language is installed for the
// application in place of the one before; none for English or a language
// Qt has no translation of. True when one is installed.
bool UseQtTranslation(const QString &Language);

// Right-to-left layout of a container: children placed by hand are flipped
// within the container's width (containers with a layout are mirrored by Qt
// itself); tool bars (unless they have the property "mirrorRightToLeft")
// and widgets with the property "keepLeftToRight" keep their order.
void MirrorControls(QWidget *container, bool recursive);
void FlipChildPositions(QWidget *container);

// A VCL short-cut value (virtual key | $2000 Shift | $4000 Ctrl | $8000 Alt).
QKeySequence VclShortCutToKeySequence(int shortCut);
