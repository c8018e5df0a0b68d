#pragma once
// Fixed drawings a style lays over the page view (guide images, clip art,
// texts, frames, filled areas, lines) and the GUI texts they show. They are
// not part of the document. TFBGuiLayers reads them from the style's
// [layers] section (layout in gui_layers_io.cpp) and holds them; previews
// share the entries of the editor they show.

#include "platform/graphics32/bitmap32.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFBEdit;
class TImage32;
class TZuClipart;
class TZuMemIniFile;

// Entry flags (bits 8-15 of the fourth field).
enum : quint8 {
    glNotInPreview = 1, // nor on spreads with the page option poSkipGuiLayer
    glNotInEditor = 2,
    glFixedCoverOnly = 4, // only when the first spread has poFixedCover
};

class TFBGuiLayers;

class TFBGuiLayer {
public:
    virtual ~TFBGuiLayer() = default;
    // The rectangle Left, Top, Right, Bottom (spread millimetres) in the
    // view's pixels, at the working resolution with its zoom and scroll;
    // mirrored across a spread of Mirror millimetres when that is set.
    void ToViewRect(const TImage32 &View, QRectF &Rect, float Left, float Top, float Right, float Bottom,
                    float Mirror = 0) const;
    // Draws the entry into the view's buffer (painting in
    // gui_layers_paint.cpp); on a book read the other way than the style's
    // (MirrorsStyleLayout) mirrored across its spread, Mirror millimetres
    // wide, and as laid out with 0.
    virtual void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) = 0;
    QString Name;
    QString Kind;     // lower case: image, clipart, text, rect, filledrect, line
    QString Selector; // lower case: custom, all, pages, cover, first, last, even, odd or an index
    quint8 Group = 1;
    quint8 Flags = 0;
    quint16 PageOptions = 0; // a set of page options; empty: any spread
    TFBGuiLayers *Owner = nullptr;
};

// Coordinates are millimetres in the spread's space.
class TFBGuiLayerImage : public TFBGuiLayer {
public:
    void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) override;
    QString FileName; // placeholders expanded
    float X = 0, Y = 0, W = 0, H = 0;
    int Opacity = 255;
    bool Multiply = false;

private:
    // Read at the first paint; a file that does not load draws nothing.
    Bitmap32 bitmap_;
    bool loaded_ = false;
};

class TFBGuiLayerClipart : public TFBGuiLayer {
public:
    void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) override;
    QString FileName;
    float X = 0, Y = 0, W = 0, H = 0;

private:
    std::shared_ptr<TZuClipart> clipart_;
    bool loaded_ = false;
};

class TFBGuiLayerText : public TFBGuiLayer {
public:
    void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) override;
    QString FontName;
    float Size = 8;
    int FontStyle = 0;
    int Alignment = 1; // bits 0-1 horizontal, 2-3 vertical: near 0, centre 1, far 2
    TColor32 Color = 0x1FFFFFFF;
    int TextIndex = 0; // into the GUI text list
    float X = 0, Y = 0, W = 0, H = 0;
};

class TFBGuiLayerRect : public TFBGuiLayer {
public:
    void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) override;
    float X = 0, Y = 0, W = 0, H = 0;
    float PenWidth = 0; // view pixels
    TColor32 Color = 0x1FFFFFFF;
};

class TFBGuiLayerFilledRect : public TFBGuiLayer {
public:
    void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) override;
    float X = 0, Y = 0, W = 0, H = 0;
    TColor32 Color = 0x1FFFFFFF;
};

class TFBGuiLayerLine : public TFBGuiLayer {
public:
    void Paint(TImage32 &View, Bitmap32 &Buffer, float Mirror) override;
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    float PenWidth = 0;
    TColor32 Color = 0x1FFFFFFF;
};

using TFBGuiLayerList = std::vector<std::unique_ptr<TFBGuiLayer>>;

// One entry from its ";"-separated value; null for an unknown kind.
std::unique_ptr<TFBGuiLayer> ParseGuiLayer(const QString &Value);

class TFBGuiLayers {
public:
    explicit TFBGuiLayers(TFBEdit *Edit);

    // Replaces the entries by the [layers] section of a style.
    void Load(const QString &StyleFile);
    void Load(const TZuMemIniFile &Style);
    // Shows another's entries; they stay alive as long as either holds them.
    void ShareFrom(const TFBGuiLayers &Other);
    // Clear flags: 2 the entries stay alive for those who share them, 1
    // also lets go of the list.
    void Clear(int Flags);
    // The GUI texts: keys "GUI0", "GUI1", ... of the custom strings, up
    // to the first missing one.
    void ReloadTexts();

    const TFBGuiLayerList &Entries() const;
    // The entry's text; empty outside the list.
    QString GuiText(int Index) const;

    // --- Painting (gui_layers_paint.cpp) -------------------------------------
    // The entries of Group (not "custom" ones) meant for spread SpreadIndex
    // (-1: the current one), in list order. View tag 1 is a preview, tag 0
    // the editing view.
    void PaintGroup(TImage32 &View, Bitmap32 &Buffer, int Group, int SpreadIndex = -1);
    // The first entry of that name, whatever its selector.
    void PaintNamed(const QString &Name, TImage32 &View, Bitmap32 &Buffer);
    // The page captions above the spread (none while Annotation is 0).
    void PaintAnnotation(TImage32 &View, Bitmap32 &Buffer);
    // Whether PaintGroup draws the entry on spread SpreadIndex (-1: the
    // current one) of View.
    bool IsShown(const TFBGuiLayer &Entry, const TImage32 &View, int Group, int SpreadIndex = -1) const;
    // The width the entries are mirrored across on spread SpreadIndex (-1:
    // the current one): the spread's, when the book reads the other way
    // than the style is laid out for; else 0.
    float MirrorWidth(int SpreadIndex = -1) const;
    // One page caption: its text and the point its line is centred on (the
    // top of the text), in the pixels of a buffer ViewWidth wide.
    struct TCaption {
        QString Text;
        QPointF At;
    };
    QList<TCaption> AnnotationCaptions(const TImage32 &View, int ViewWidth) const;

    TFBEdit *Edit = nullptr;
    int Annotation = 0;
    QStringList GuiTexts;

private:
    std::shared_ptr<TFBGuiLayerList> entries_;
};
