#pragma once
// The list of installed TrueType and OpenType font families of the text
// editors' tool bars, optionally limited to a filter list, optionally with
// each name drawn in its own typeface. Listed again whenever the system's
// font set changes.

#include "controls/combos/zu_combo_box.h"

#include <QStringList>

// The item data of a font: its kind (4, an outline font) plus 256 unless it
// is a symbol font.
inline constexpr int kTrueTypeFontType = 4;
inline constexpr int kNotSymbolFont = 256;

class TZuFontComboBox : public TZuCustomComboBox {
    Q_OBJECT
public:
    explicit TZuFontComboBox(QWidget *parent = nullptr);

    // When not empty, only these families are listed.
    QStringList Filter() const { return filter_; }
    void SetFilter(const QStringList &value);
    // The selected family's name.
    QString FontName() const;
    void SetFontName(const QString &name);
    bool UseFonts() const { return useFonts_; }
    void SetUseFonts(bool value);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(value); }

    // Lists the families again (only what the system has, filtered).
    virtual void ReloadFonts();
    // The text height of the font + 2 (10 when that is small).
    virtual int GetItemHeight() const;
    // Height of list items: GetItemHeight, or 18 px scaled with UseFonts.
    int ListItemHeight() const;

signals:
    void OnChange();
    void OnClick();

protected:
    void PaintEditPart(QPainter &painter, const QRect &field, const QStyleOptionComboBox &option) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TZuFontDelegate;
    void Rebuild();
    void ChangeNotice();
    double Dpi() const;

    QStringList filter_;
    bool useFonts_ = false;
    TComboBoxStyle style_ = csDropDownList;
    bool busy_ = false;
};

// Draws one family name (the edit part when EditPart).
void DrawFontComboItem(QPainter &p, const QRect &rect, const QString &name, int data, bool editPart,
                       bool selected, bool enabled, bool useFonts, double dpi, const QPalette &palette);
