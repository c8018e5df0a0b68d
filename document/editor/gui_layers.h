#pragma once
// Fixed drawings a style lays over the page view (guide images, clip art,
// texts, frames, filled areas, lines) and the GUI texts they show. They are
// not part of the document. TFBGuiLayers reads them from the style's
// [layers] section (layout in gui_layers_io.cpp) and holds them; previews
// share the entries of the editor they show.

#include "platform/graphics32/bitmap32.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFBEdit;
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
    QString FileName; // placeholders expanded
    float X = 0, Y = 0, W = 0, H = 0;
    int Opacity = 255;
    bool Multiply = false;
};

class TFBGuiLayerClipart : public TFBGuiLayer {
public:
    QString FileName;
    float X = 0, Y = 0, W = 0, H = 0;
};

class TFBGuiLayerText : public TFBGuiLayer {
public:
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
    float X = 0, Y = 0, W = 0, H = 0;
    float PenWidth = 0; // view pixels
    TColor32 Color = 0x1FFFFFFF;
};

class TFBGuiLayerFilledRect : public TFBGuiLayer {
public:
    float X = 0, Y = 0, W = 0, H = 0;
    TColor32 Color = 0x1FFFFFFF;
};

class TFBGuiLayerLine : public TFBGuiLayer {
public:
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

    TFBEdit *Edit = nullptr;
    int Annotation = 0;
    QStringList GuiTexts;

private:
    std::shared_ptr<TFBGuiLayerList> entries_;
};
