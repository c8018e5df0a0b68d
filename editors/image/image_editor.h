#pragma once
// The image editor's one entry: the picture of a picture element edited in
// a modal window and, on OK, handed back to the element (one undo step).
//
// A caller (the tools panel's edit button, the main window's edit command)
// passes what the editor needs of the main window:
//
//     TImageEditorContext context;
//     context.Parent = this;                    // the window it opens over
//     context.Measure = CurrentMeasure;         // the interface's measure
//     context.MeasureUnit = CurrentMeasureUnit;
//     if (EditImageObject(*picture, -1, context))
//         editor.ImageCommand(3, QString(), picture);   // refresh

#include "core/util/units.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class TFBImageObject;

struct TImageEditorContext {
    // The window the editor opens over (null: none).
    QPointer<QWidget> Parent;
    // Measure code (0 px, 1 mm, 2 cm, 3 inch, 4 pt) and its unit text for
    // the status bar and the resample list; by default what the main window
    // last set.
    int Measure = CurrentMeasure;
    QString MeasureUnit = CurrentMeasureUnit;
};

// TabIndex selects the first tab shown (-1: the one used last). True when
// the user applied the edit with OK.
bool EditImageObject(TFBImageObject &Image, int TabIndex, const TImageEditorContext &Context = {});
