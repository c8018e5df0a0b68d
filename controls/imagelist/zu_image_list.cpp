/*
 * Keeps fixed-size image lists for buttons and menus, loads frame strips from bitmap resources
 * into them, sets button glyphs and mirrors entries for right-to-left. It also holds a
 * process-wide registry of named 32-bit images loaded from files. Each frame added to a
 * TZuImageList is masked by a key colour and drawn into a transparent frame of the list's size,
 * and Changed is emitted after every change. KeyColour decides for each frame whether its corner
 * colour is a mask or the picture has alpha of its own. Named images live in a function-local
 * static vector searched by name, ignoring case.
 */
#include "controls/imagelist/zu_image_list.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/drawing.h"
#include "graphics/imaging/image_tools.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

struct TNamedImage {
    QString Name;
    QString FileName;
    std::unique_ptr<Bitmap32> Image;
};

std::vector<TNamedImage> &NamedImages() {
    // The vector lives until the program ends; only ClearNamedImages empties it.
    static std::vector<TNamedImage> images;
    return images;
}

// Pixels of the key colour become transparent; the rest is copied as it is.
QImage Masked(const QImage &image, QRgb maskColor) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == maskColor)
                line[x] = 0;
    }
    return out;
}

// The key colour of a frame: the colour of its corner pixel, for a bitmap
// drawn on a key colour. A picture with transparency of its own (the
// program's strips) has none: a corner that the picture itself covers, as
// the bar of a "first" arrow does, would take the picture's own colour out.
QRgb KeyColour(const QImage &frame, QRgb corner) {
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) < 255)
                return 0;
    }
    return corner;
}

// Frame Index of a strip of square frames (side = strip height); an empty
// transparent frame when the strip has no such frame.
QImage SquareFrame(const QImage &strip, int index) {
    const int side = strip.height();
    QImage frame(side, side, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    // A frame is used only if it ends inside the strip. A strip 48 high and 100 wide holds frames
    // 0 and 1; frame 2 would need 144 columns.
    if (index >= 0 && (index + 1) * side <= strip.width())
        frame = strip.copy(index * side, 0, side, side).convertToFormat(QImage::Format_ARGB32);
    return frame;
}

} // namespace

static void InitControlsResourcesOnce() { Q_INIT_RESOURCE(controls); }

void InitControlsResources() {
    // The static's initialiser runs once, on the first call, so the resources are registered only
    // once.
    static const bool done = (InitControlsResourcesOnce(), true);
    (void)done;
}

TZuImageList::TZuImageList(int width, int height, QObject *parent)
    : QObject(parent), width_(width), height_(height) {}

QImage TZuImageList::Fit(const QImage &image, QRgb maskColor) const {
    QImage frame(width_, height_, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    // Source mode copies alpha as well, so masked pixels stay transparent. Larger images are cut
    // at the frame's edge; smaller ones leave transparent margins on the right and bottom.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, Masked(image, maskColor));
    return frame;
}

int TZuImageList::AddMasked(const QImage &image, QRgb maskColor) {
    // A list with no size takes nothing and returns -1.
    if (width_ <= 0 || height_ <= 0)
        return -1;
    images_.push_back(Fit(image, maskColor));
    emit Changed();
    return Count() - 1;
}

void TZuImageList::ReplaceMasked(int index, const QImage &image, QRgb maskColor) {
    // An index out of range is ignored and no signal is sent.
    if (index < 0 || index >= Count())
        return;
    images_[static_cast<size_t>(index)] = Fit(image, maskColor);
    emit Changed();
}

QImage TZuImageList::GetBitmap(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return images_[static_cast<size_t>(index)];
}

void TZuImageList::Draw(QPainter &painter, int x, int y, int index) const {
    if (index >= 0 && index < Count())
        painter.drawImage(x, y, images_[static_cast<size_t>(index)]);
}

void TZuImageList::Clear() {
    images_.clear();
    emit Changed();
}

std::unique_ptr<TZuImageList> CreateImageList(int Width, int Height) {
    return std::make_unique<TZuImageList>(Width, Height);
}

void AddResourceStripToImageList(TZuImageList *List, const QString &ResourceName) {
    if (!List || List->Width() <= 0 || List->Height() <= 0)
        return;
    InitControlsResources();
    const QImage strip = LoadBitmapResource(ResourceName).convertToFormat(QImage::Format_ARGB32);
    if (strip.isNull())
        return;
    const int w = List->Width();
    // The corner row is clamped to the strip, so a strip lower than the list still yields a real
    // bottom-left pixel.
    const int h = qMin(List->Height(), strip.height());
    // Only whole frames are taken: a strip 100 wide with w 16 gives 6 frames, and the last 4
    // columns are ignored.
    for (int i = 0; i < strip.width() / w; ++i) {
        const QImage frame = strip.copy(i * w, 0, w, List->Height());
        // The key candidate is each frame's bottom-left pixel.
        List->AddMasked(frame, KeyColour(frame, frame.pixel(0, h - 1)));
    }
}

void LoadImageListPair(TZuImageList *ActiveList, TZuImageList *DisabledList, const QString &Name) {
    if (ActiveList)
        AddResourceStripToImageList(ActiveList, Name + QStringLiteral("_A"));
    if (DisabledList)
        AddResourceStripToImageList(DisabledList, Name + QStringLiteral("_D"));
}

namespace {

// Buttons that keep a glyph strip of their own (the drop-down button) take
// it through their "Glyph" and "NumGlyphs" properties.
bool HasGlyphStrip(const QWidget *widget) {
    return widget && widget->metaObject()->indexOfProperty("Glyph") >= 0 &&
           widget->metaObject()->indexOfProperty("NumGlyphs") >= 0;
}

} // namespace

void SetButtonGlyph(QWidget *Button, const QImage &Glyph, int NumGlyphs) {
    if (HasGlyphStrip(Button)) {
        // Buttons with their own strip get the whole glyph. NumGlyphs is set only for a non-null
        // glyph and a positive count, so a null glyph leaves the old count.
        Button->setProperty("Glyph", Glyph);
        if (!Glyph.isNull() && NumGlyphs > 0)
            Button->setProperty("NumGlyphs", NumGlyphs);
        return;
    }
    auto *button = qobject_cast<QAbstractButton *>(Button);
    if (!button)
        return;
    if (Glyph.isNull() || NumGlyphs <= 0) {
        button->setIcon(QIcon());
        return;
    }
    // Frames lie side by side. The first becomes the normal icon, the second the disabled one, and
    // any further frames are unused.
    const int w = Glyph.width() / NumGlyphs;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(Glyph.copy(0, 0, w, Glyph.height())), QIcon::Normal);
    if (NumGlyphs > 1)
        icon.addPixmap(QPixmap::fromImage(Glyph.copy(w, 0, w, Glyph.height())), QIcon::Disabled);
    button->setIconSize(QSize(w, Glyph.height()));
    button->setIcon(icon);
}

void LoadButtonGlyphs(const QString &Name, const QList<QWidget *> &Buttons, const QList<int> &Indexes) {
    InitControlsResources();
    const QImage active = LoadBitmapResource(Name + QStringLiteral("_A"));
    if (active.isNull())
        return;
    const QImage disabled = LoadBitmapResource(Name + QStringLiteral("_D"));
    const int side = active.height();
    for (int i = 0; i < Buttons.size() && i < Indexes.size(); ++i) {
        // Only tool buttons and buttons with their own strip get glyphs; others are skipped along
        // with their index.
        if (!qobject_cast<QToolButton *>(Buttons[i]) && !HasGlyphStrip(Buttons[i]))
            continue;
        // The glyph is two squares wide: active on the left and disabled on the right, scaled to
        // the same side in case the disabled strip differs in height.
        QImage glyph(2 * side, side, QImage::Format_ARGB32);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        p.drawImage(0, 0, SquareFrame(active, Indexes[i]));
        if (!disabled.isNull())
            p.drawImage(side, 0, SquareFrame(disabled, Indexes[i]).scaled(side, side));
        // Painting must end before the glyph is handed on.
        p.end();
        SetButtonGlyph(Buttons[i], glyph, 2);
    }
}

void MirrorImageListEntry(TZuImageList *List, int Index) {
    if (!List)
        return;
    const QImage image = List->GetBitmap(Index);
    if (image.isNull())
        return;
    const QImage flipped = image.mirrored(true, false);
    // After the flip, the top-left pixel is taken as the key candidate.
    List->ReplaceMasked(Index, flipped, KeyColour(flipped, flipped.pixel(0, 0)));
}

void MirrorImageListPair(TZuImageList *ActiveList, TZuImageList *DisabledList, int Index) {
    MirrorImageListEntry(ActiveList, Index);
    MirrorImageListEntry(DisabledList, Index);
}

void MirrorGlyphFrames(QImage &Bitmap, int Count) {
    if (Bitmap.isNull() || Count <= 0)
        return;
    const int w = Bitmap.width() / Count;
    if (w <= 0)
        return;
    // The painting reads from this copy, so each frame is mirrored in its own columns and the
    // frame order stays. Columns beyond Count * w are untouched.
    const QImage source = Bitmap;
    QPainter p(&Bitmap);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < Count; ++i)
        p.drawImage(i * w, 0, source.copy(i * w, 0, w, source.height()).mirrored(true, false));
}

bool RegisterNamedImage(const QString &Name, const QString &FileName) {
    auto image = std::make_unique<Bitmap32>();
    // A failed or empty load registers nothing and leaves any existing entry of that name as it
    // was.
    if (!LoadBitmap32FromFileSafe(FileName, *image, TStretchFilter::sfNearest) || image->Empty()) {
        DebugLog(QStringLiteral("Named image %1 not loaded from %2").arg(Name, FileName));
        return false;
    }
    for (TNamedImage &entry : NamedImages())
        if (entry.Name.compare(Name, Qt::CaseInsensitive) == 0) {
            // The old image is destroyed, so a pointer from FindNamedImage for this name no longer
            // refers to a live image.
            entry.Image = std::move(image);
            entry.FileName = FileName;
            return true;
        }
    // New names are stored in lower case.
    NamedImages().push_back({Name.toLower(), FileName, std::move(image)});
    return true;
}

// The returned pointer is owned by the registry until that name is replaced or the registry is
// cleared.
Bitmap32 *FindNamedImage(const QString &Name) {
    for (TNamedImage &entry : NamedImages())
        if (entry.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return entry.Image.get();
    return nullptr;
}

void DrawNamedImage(const QString &Name, QPainter &DC, int X, int Y, int Width, int Height, bool Blend) {
    if (Bitmap32 *image = FindNamedImage(Name))
        DrawBitmap32ToDC(*image, DC, X, Y, Width, Height, Blend);
}

void DrawBitmap32ToDC(Bitmap32 &Image, QPainter &DC, int X, int Y, int Width, int Height, bool Blend) {
    if (Image.Empty())
        return;
    DC.save();
    // Blend draws over the destination; otherwise the destination pixels, alpha included, are
    // replaced.
    DC.setCompositionMode(Blend ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    // The blend mode is set on the image itself and stays set, since a later non-blending call
    // does not reset it.
    if (Blend)
        Image.DrawMode = TDrawMode::dmBlend;
    // The image is stretched to the given rectangle.
    DC.drawImage(QRect(X, Y, Width, Height), Image.Image());
    DC.restore();
}

void ClearNamedImages() { NamedImages().clear(); }
