/*
 * The document model's shared resources live in function-local statics: the warning icon, and a
 * language source owned by the application object and watched through a QPointer.
 * InitFBObjectsUnit loads the resources, icon and translations, then has each element module
 * register its kind factories. DoneFBObjectsUnit empties the icon, clears the kind registry and
 * the editor texts, and frees the language source, after which ObjectsLanguageSource returns null.
 */
#include "document/elements/fb_objects.h"

#include "core/i18n/language_source.h"
#include "core/util/drawing.h"
#include "document/editor/fb_edit.h"
#include "document/elements/background_object.h"
#include "document/elements/clipart_object.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"

#include <QCoreApplication>
#include <QFont>
#include <QPointer>

#include <memory>

namespace {

// Statics inside functions are built on first use, so they exist for any caller regardless of the
// order of static initialisation.
Bitmap32 &Icon() {
    static Bitmap32 icon;
    return icon;
}

QPointer<TLanguageSource> &Language() {
    static QPointer<TLanguageSource> source;
    return source;
}

void LoadWarningIcon() {
    Bitmap32 &icon = Icon();
    // The icon is first sized 1 x 1, so a missing resource still leaves a bitmap with a size.
    icon.SetSize(1, 1);
    const QImage resource = LoadBitmapResource(QStringLiteral("PB_WARNING"));
    if (!resource.isNull())
        icon.Assign(resource);
    // Magenta pixels become 0, which is fully transparent, and blend mode lets the element show
    // through those holes.
    constexpr TColor32 kMagenta = 0xFFFF00FF;
    for (int y = 0; y < icon.Height(); ++y) {
        TColor32 *line = icon.ScanLine(y);
        for (int x = 0; x < icon.Width(); ++x)
            if (line[x] == kMagenta)
                line[x] = 0;
    }
    icon.DrawMode = TDrawMode::dmBlend;
}

} // namespace

static void InitDocumentResources() { Q_INIT_RESOURCE(document); }

void InitFBObjectsUnit() {
    InitDocumentResources();
    LoadWarningIcon();
    // A second call keeps the existing source; the QPointer turns null on its own if the
    // application object deletes the source first.
    if (!Language()) {
        auto *source = new TLanguageSource(QCoreApplication::instance());
        source->SetReadLanguageFromIni(true);
        source->SetSectionName(QStringLiteral("FBOBJECTS"));
        source->Loaded();
        Language() = source;
    }
    (void)ObjectKinds();
    // ObjectKinds is called just before this only for its effect, so the registry exists before
    // the modules fill its factory slots.
    RegisterTextObjectClass();
    RegisterBackgroundObjectClass();
    RegisterSpineObjectClass();
    RegisterClipartObjectClasses();
    RegisterImageObjectClass();
    // Placeholder texts name the Windows font; Debian has DejaVu Sans.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
}

// The unique_ptr deletes the language source when this function returns, and a QPointer that is
// already null frees nothing. Deleting a QObject removes it from its parent's children, so the
// application object will not delete it a second time.
void DoneFBObjectsUnit() {
    Icon().SetEmpty();
    // Taken back from the application object and freed now.
    std::unique_ptr<TLanguageSource> source(Language().data());
    ClearObjectKinds();
    // Texts of the language just freed must not outlive it.
    TFBEdit::ClearEditorTexts();
}

const Bitmap32 &WarningIcon() { return Icon(); }

TLanguageSource *ObjectsLanguageSource() { return Language().data(); }
