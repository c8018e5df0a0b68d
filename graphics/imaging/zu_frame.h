#pragma once
// Picture frames: a vector shape of the program's dialect, stored scrambled
// in a frame file (zu_frame_io.cpp), that recolours a picture. The shape is
// drawn off-screen in two signal colours, opaque red for the band and opaque
// green for the inside; the picture then takes the frame colour under the
// red, keeps its pixels under the green and becomes transparent where
// nothing was drawn.
//
// An element "rendering" of the shape's XML configures the frame: "width"
// and "height" (the shape's extent), "mode" ("stroke" or fill). In stroke
// mode the element with id "1" is the band; in fill mode the shape is drawn
// twice, the second time smaller by the line width on every side.

#include "core/util/errors.h"
#include "graphics/vector/svg_gdi.h"
#include "platform/graphics32/bitmap32.h"

#include <QRect>
#include <QString>

// A frame file without its tag or its DATA chunk: the caller's work stops
// without a message.
class EFrameAbort : public EZuError {
public:
    using EZuError::EZuError;
};

class TZuCustomFrame : public TSVG_GDI {
public:
    TZuCustomFrame() = default;
    // LoadFrameFile.
    explicit TZuCustomFrame(const QString &FileName);

    // EFOpenError when the file cannot be opened, EFrameAbort without the
    // tag or the DATA chunk, EStitchSAX for a shape that does not parse.
    void LoadFrameFile(const QString &FileName);
    // Recolours the picture: the frame colour under the band, nothing
    // outside the shape. EZuError for a fill-mode frame without an extent.
    void ApplyToBitmap(Bitmap32 &Bitmap);
    // The per-pixel step of ApplyToBitmap; Drawn is the shape in the signal
    // colours at the target's size (EZuError for another size).
    void ReplaceSignalColours(Bitmap32 &Target, const Bitmap32 &Drawn) const;

    void AdjustPaint(TSVGObject *Obj, QString &Fill, double &StrokeWidth, QString &Stroke) override;
    QRect GetBounds() override;
    void SaxStartElement(TStitchSAX &Parser) override;
    void Paint(gdip::Graphics &Graphics) override;

    TColor32 FrameColor = 0xFFFFFFFF;
    float LineWidth = 1.0f;
    int RenderingHeight = 0;
    // In the picture's pixels.
    QRect TargetRect;
    int Pass = 0;
    bool StrokeMode = true;
    int RenderingWidth = 0;

private:
    void PaintShape(gdip::Graphics &Graphics, double ScaleX, double ScaleY);
};

class TZuFrame : public TZuCustomFrame {
public:
    using TZuCustomFrame::TZuCustomFrame;
};

// A frame file of the shape's XML as it stands: the content tools write the
// frames that the program reads. Replaces the file only when all of it was
// written (EFCreateError).
void WriteFrameFile(const QString &FileName, const QByteArray &Xml);
