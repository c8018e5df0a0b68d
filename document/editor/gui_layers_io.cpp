/*
 * Reads the style's [layers] section into GUI layer entries and loads the GUI texts shown by text
 * entries. Each numbered key holds one ";"-separated value. ParseGuiLayer turns that value into an
 * entry of its kind through the 1-based Fields reader. It falls back to defaults for missing or
 * unreadable fields. The entry list is held through a shared pointer. Load and Clear give a holder
 * a fresh list, so editors that shared the old one through ShareFrom keep seeing it.
 */
#include "document/editor/gui_layers.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/util/colors.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

// Style section [layers]:
//
//   key         value
//   count       number of entries, the keys "0" .. count - 1
//   annotation  0 no page captions, 1 two cover captions, other: one centred
//   0 ..        kind;name;selector;bits;fields by kind
//
// bits (default 1): bits 0-7 group (0, 1, 2), 8-15 flags (1 not in
// previews, 2 not in the editor, 4 only with a fixed cover), 16-31 page options.
//
//   kind        fields 5 onwards
//   image       file;x;y;width;height;opacity (255);1 = multiply
//   clipart     file;x;y;width;height
//   text        font;size (8);style (0);alignment (1);colour;text index (0);x;y;width;height
//   rect        x;y;width;height;pen width;colour
//   filledrect  x;y;width;height;colour
//   line        x1;y1;x2;y2;pen width;colour
//
// Colours default to #1FFFFFFF; kinds compare without case; an entry of
// another kind is left out.

namespace {

constexpr int kMaxEntries = 10000;
constexpr int kMaxGuiTexts = 10000;
constexpr TColor32 kDefaultColor = 0x1FFFFFFF;

class Fields {
public:
    explicit Fields(const QString &value) : f_(value.split(u';')) {}
    // Fields are numbered from 1, as in the section layout. A number past the last field reads as
    // an empty text.
    QString Text(int n) const { return n <= f_.size() ? f_[n - 1].trimmed() : QString(); }
    float Float(int n, float def = 0) const {
        double v = 0;
        QString t = Text(n);
        // A decimal comma is accepted, so "2,5" reads as 2.5. Text that does not parse, or parses
        // to infinity or NaN, gives the default.
        t.replace(u',', u'.');
        return ParseFloatDot(t, v) && std::isfinite(v) ? static_cast<float>(v) : def;
    }
    qint32 Int(int n, qint32 def) const {
        qint32 v = 0;
        return ParseIntText(Text(n), v) ? v : def;
    }
    TColor32 Color(int n) const {
        const QString t = Text(n);
        // An empty field and a field HexToRgb cannot read both give the default colour.
        return t.isEmpty() ? kDefaultColor : HexToRgb(t, kDefaultColor);
    }

private:
    QStringList f_;
};

template <class T> std::unique_ptr<T> Make() { return std::make_unique<T>(); }

} // namespace

std::unique_ptr<TFBGuiLayer> ParseGuiLayer(const QString &Value) {
    const Fields f(Value);
    const QString kind = f.Text(1).toLower();
    std::unique_ptr<TFBGuiLayer> entry;
    if (kind == QLatin1String("image")) {
        auto e = Make<TFBGuiLayerImage>();
        e->FileName = ExpandPath(f.Text(5));
        e->X = f.Float(6), e->Y = f.Float(7), e->W = f.Float(8), e->H = f.Float(9);
        // The opacity is clamped, so "300" reads as 255 and "-5" as 0. A missing field gives 255.
        e->Opacity = std::clamp(f.Int(10, 255), 0, 255);
        // Multiply is on only for exactly 1. Any other number or text leaves it off.
        e->Multiply = f.Int(11, 0) == 1;
        entry = std::move(e);
    } else if (kind == QLatin1String("clipart")) {
        auto e = Make<TFBGuiLayerClipart>();
        e->FileName = ExpandPath(f.Text(5));
        e->X = f.Float(6), e->Y = f.Float(7), e->W = f.Float(8), e->H = f.Float(9);
        entry = std::move(e);
    } else if (kind == QLatin1String("text")) {
        auto e = Make<TFBGuiLayerText>();
        e->FontName = f.Text(5);
        e->Size = f.Float(6, 8);
        e->FontStyle = f.Int(7, 0);
        e->Alignment = f.Int(8, 1);
        e->Color = f.Color(9);
        e->TextIndex = f.Int(10, 0);
        e->X = f.Float(11), e->Y = f.Float(12), e->W = f.Float(13), e->H = f.Float(14);
        entry = std::move(e);
    } else if (kind == QLatin1String("rect")) {
        auto e = Make<TFBGuiLayerRect>();
        e->X = f.Float(5), e->Y = f.Float(6), e->W = f.Float(7), e->H = f.Float(8);
        e->PenWidth = f.Float(9);
        e->Color = f.Color(10);
        entry = std::move(e);
    } else if (kind == QLatin1String("filledrect")) {
        auto e = Make<TFBGuiLayerFilledRect>();
        e->X = f.Float(5), e->Y = f.Float(6), e->W = f.Float(7), e->H = f.Float(8);
        e->Color = f.Color(9);
        entry = std::move(e);
    } else if (kind == QLatin1String("line")) {
        auto e = Make<TFBGuiLayerLine>();
        e->X1 = f.Float(5), e->Y1 = f.Float(6), e->X2 = f.Float(7), e->Y2 = f.Float(8);
        e->PenWidth = f.Float(9);
        e->Color = f.Color(10);
        entry = std::move(e);
    } else {
        // Unknown kinds give no entry, and the caller skips them.
        return nullptr;
    }
    entry->Kind = kind;
    entry->Name = f.Text(2);
    entry->Selector = f.Text(3).toLower();
    // The default of 1 gives group 1, no flags and any spread. For example, 0x00020201 gives group
    // 1, flags 2 (not in the editor) and page options 2.
    const quint32 bits = static_cast<quint32>(f.Int(4, 1));
    entry->Group = static_cast<quint8>(bits & 0xFF);
    entry->Flags = static_cast<quint8>((bits >> 8) & 0xFF);
    entry->PageOptions = static_cast<quint16>(bits >> 16);
    return entry;
}

// Starts with an empty list of its own, so Entries() always has a list to return.
TFBGuiLayers::TFBGuiLayers(TFBEdit *Edit) : Edit(Edit), entries_(std::make_shared<TFBGuiLayerList>()) {
    ReloadTexts();
}

void TFBGuiLayers::Load(const QString &StyleFile) {
    try {
        // A style file that cannot be read leaves no entries and no captions, instead of the
        // previous style's.
        Load(TZuMemIniFile(StyleFile));
    } catch (const std::exception &e) {
        qDebug() << "gui layers:" << StyleFile << e.what();
        Clear(0);
        Annotation = 0;
    }
}

void TFBGuiLayers::Load(const TZuMemIniFile &Style) {
    // A fresh list is made before filling it, so holders that share the previous list keep it
    // intact.
    Clear(0);
    const QString layers = QStringLiteral("layers");
    // The count is clamped to 0 to 10000. Skipped unknown kinds make the list shorter than the
    // count, so list positions need not match the keys.
    const int count = std::clamp(Style.ReadInteger(layers, QStringLiteral("count"), 0), 0, kMaxEntries);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TFBGuiLayer> entry = ParseGuiLayer(Style.ReadString(layers, QString::number(i)));
        if (!entry)
            continue;
        // Owner is this holder, even for editors that later share the entry.
        entry->Owner = this;
        entries_->push_back(std::move(entry));
    }
    Annotation = Style.ReadInteger(layers, QStringLiteral("annotation"), 0);
}

// From here both holders show one list. A later Load or Clear on either one gives that holder a
// new list and leaves the other on the shared one.
void TFBGuiLayers::ShareFrom(const TFBGuiLayers &Other) { entries_ = Other.entries_; }

void TFBGuiLayers::Clear(int Flags) {
    // Entries shared with others stay alive for them whatever the flags:
    // only this holder lets go.
    (void)Flags;
    entries_ = std::make_shared<TFBGuiLayerList>();
}

void TFBGuiLayers::ReloadTexts() {
    GuiTexts.clear();
    const QString file = ExpandPath(QStringLiteral("{customlng}"));
    const QString language = CurrentOrDefaultLanguage();
    for (int i = 0; i < kMaxGuiTexts; ++i) {
        const QString text = GetLngTextW(file, language, QStringLiteral("CustomStrings"),
                                         QStringLiteral("GUI") + QString::number(i));
        // A lookup starting with "$ERROR" marks the first missing key and ends the list. With GUI0
        // and GUI1 present and GUI2 missing, two texts load, and GUI3 is never read.
        if (text.startsWith(QLatin1String("$ERROR")))
            break;
        GuiTexts << text;
    }
}

const TFBGuiLayerList &TFBGuiLayers::Entries() const { return *entries_; }

QString TFBGuiLayers::GuiText(int Index) const {
    return Index >= 0 && Index < GuiTexts.size() ? GuiTexts[Index] : QString();
}
