#pragma once
// Image lists and two-frame button glyphs from the program's bitmap strips
// (a set "NAME" is the pair of resources NAME_A, the enabled pictures, and
// NAME_D, the disabled ones, each a row of equal frames in one order), their
// mirroring for right-to-left layouts, and a small registry of named 32-bit
// images loaded from files.

#include "platform/graphics32/bitmap32.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class QPainter;
class QWidget;

// A list of equally sized pictures. Frames added masked keep their key
// colour as transparency.
class TZuImageList : public QObject {
    Q_OBJECT
public:
    TZuImageList(int width, int height, QObject *parent = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }

    // Appends Image (cut or padded to the list's size); every pixel of
    // MaskColor becomes transparent. Returns the new index, -1 for a list
    // without a size.
    int AddMasked(const QImage &image, QRgb maskColor);
    void ReplaceMasked(int index, const QImage &image, QRgb maskColor);
    // The picture at Index (transparent where masked); null when there is none.
    QImage GetBitmap(int index) const;
    // Draws picture Index with its top-left corner at (X, Y).
    void Draw(QPainter &painter, int x, int y, int index) const;
    void Clear();

signals:
    void Changed();

private:
    QImage Fit(const QImage &image, QRgb maskColor) const;

    int width_;
    int height_;
    std::vector<QImage> images_;
};

// Registers the control set's bitmap strips under ":/bitmaps" (once).
void InitControlsResources();

std::unique_ptr<TZuImageList> CreateImageList(int Width, int Height);
// Adds strip ResourceName frame by frame: strip width div list width frames,
// each masked with the colour of its bottom-left pixel unless the frame has
// transparency of its own. Nothing for a missing resource or a list
// without a size.
void AddResourceStripToImageList(TZuImageList *List, const QString &ResourceName);
// Name + "_A" into ActiveList and Name + "_D" into DisabledList (either may be null).
void LoadImageListPair(TZuImageList *ActiveList, TZuImageList *DisabledList, const QString &Name);
// Two-frame glyphs (enabled, disabled) of square frames for tool buttons:
// Buttons[i] takes frame Indexes[i] of Name + "_A" and of Name + "_D" (an
// empty half without "_D" or outside the strip). Other widgets are skipped.
void LoadButtonGlyphs(const QString &Name, const QList<QWidget *> &Buttons, const QList<int> &Indexes);
// A glyph of NumGlyphs side-by-side frames: frame 0 the normal picture, frame
// 1 (when there are two) the disabled one.
void SetButtonGlyph(QWidget *Button, const QImage &Glyph, int NumGlyphs);

// Flips entry Index and masks it with its new top-left pixel's colour,
// unless the entry has transparency of its own.
void MirrorImageListEntry(TZuImageList *List, int Index);
void MirrorImageListPair(TZuImageList *ActiveList, TZuImageList *DisabledList, int Index);
// Flips each of Count side-by-side frames horizontally in place.
void MirrorGlyphFrames(QImage &Bitmap, int Count);

// Loads FileName under Name (case-insensitive); false when the file is
// missing or does not load, and an entry of that name keeps its image.
bool RegisterNamedImage(const QString &Name, const QString &FileName);
Bitmap32 *FindNamedImage(const QString &Name);
void DrawNamedImage(const QString &Name, QPainter &DC, int X, int Y, int Width, int Height, bool Blend);
// The whole image into the rectangle; with Blend mixed by its alpha.
void DrawBitmap32ToDC(Bitmap32 &Image, QPainter &DC, int X, int Y, int Width, int Height, bool Blend);
void ClearNamedImages();
