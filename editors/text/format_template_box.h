#pragma once
// The text editor's template box: the format templates as an owner-drawn
// list, each row showing its name in the template's own format. Choosing a
// row applies the template to the bound editor; the editor's format selects
// the matching row again.

#include "controls/combos/zu_combo_box.h"
#include "editors/text/format_templates.h"

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

#include <vector>

class QTextEdit;

// The alignment's picture (0 left, 1 centre, 2 right, 3 justified): four
// lines set as the paragraph would set them, centred in R.
void DrawTemplateAlignment(QPainter &painter, const QRect &r, int alignment, const QColor &color);

// Draws one template: in the list a row with a grey frame (2 pixels in the
// highlight colour when focused), the name in the template's font, style,
// colour and size (at most 16 points), the size with "pt" and the alignment
// picture at the far end; in the edit part the name and the size only.
void DrawFormatTemplateItem(QPainter &painter, const QRect &rect, const TFormatTemplate &t, bool editPart,
                            bool focused, Qt::LayoutDirection direction, const QPalette &palette, double scale);

class TFormatTemplateBox : public TZuCustomComboBox {
    Q_OBJECT
public:
    explicit TFormatTemplateBox(QWidget *parent = nullptr);

    // Fills the box from the user settings' [texteditor] list (again after
    // the editor added a template or the templates dialog returned True).
    void LoadTemplates();
    // Fills it from entries as stored (with any prefix).
    void SetEntries(const QStringList &entries);
    QStringList Entries() const { return entries_; }
    const TFormatTemplate &Template(int index) const { return templates_.at(static_cast<size_t>(index)); }
    int TemplateCount() const { return static_cast<int>(templates_.size()); }

    // The editor the chosen template goes to; its format selects the
    // matching row whenever the caret or the format changes.
    void BindEditor(QTextEdit *editor);
    // Selects the template that equals the editor's current format (none
    // when no template does) without applying it.
    void SelectMatching();

    // Row height in the list (36 pixels scaled) and the list's width (200).
    int RowHeight() const;
    int ListWidth() const;
    double Scale() const;

signals:
    // A template the user chose (after it was applied to the bound editor).
    void TemplateChosen(int index);

protected:
    void PaintEditPart(QPainter &painter, const QRect &field, const QStyleOptionComboBox &option) override;

private:
    void Chosen(int index);

    std::vector<TFormatTemplate> templates_;
    QStringList entries_;
    QPointer<QTextEdit> editor_;
};

class TFormatTemplateDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TFormatTemplateDelegate(TFormatTemplateBox *box);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TFormatTemplateBox *box_;
};
