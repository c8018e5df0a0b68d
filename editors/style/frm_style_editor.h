#pragma once
// The style editor: a modal window that changes the look of a drawing of
// the program's vector dialect (clip art, a calendar, page numbers, a
// layout effect) on a copy of it: its style classes in a property tree,
// the fill colours one by one, every colour at once by hue, saturation and
// lightness, or a two-colour gradient; a preview shows every change.
//
// Entry point for callers (the tools panel):
//     QByteArray text;
//     if (ShowStyleEditor(caption, drawing, text, modes))
//         ... send `text` (the drawing's new XML form) as the command ...
// The drawing itself is not changed.

#include "core/util/colors.h"
#include "core/util/text_values.h"
#include "editors/style/style_colors.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class frmStyleEditor;
}

class Bitmap32;
class QCheckBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QPainter;
class QPushButton;
class QTabWidget;
class QToolButton;
class TColorWheel;
class TFilterEdit;
class TImgView32;
class TJvxSliderSpinEdit;
class TLanguageSource;
class TSVGImage;
class TZuColorButton2;
class TZuGauge;
class TZuPipette;
class TZuSpinEdit;
class TZuSvg;
namespace ZuStyleEditor {
class TZuStyleEditor;
}

// The drawing's XML form as its writer gives it.
QByteArray SvgXmlText(TSVGImage &Svg);

class TfrmStyleEditor : public QDialog {
    Q_OBJECT
public:
    // Where a colour of the colours page comes from.
    enum TColorSource { csList, csWheel, csRGB, csHSL, csHTMLCode, csDirect, csPick };

    explicit TfrmStyleEditor(QWidget *parent = nullptr);
    ~TfrmStyleEditor() override;

    // Caption, a working copy of the drawing, its classes backed up, and the
    // pages the modes ask for.
    void Initialize(const QString &Caption, TSVGImage &Svg, TZuStyleEditorModes Modes);
    TZuSvg *WorkingCopy() const { return svg_.get(); }

    QTabWidget *PageControl;
    QWidget *tsStyles, *tsColors, *tsColorize, *tsGradient;
    ZuStyleEditor::TZuStyleEditor *StyleEditor;
    QListWidget *lbColors;
    TColorWheel *ColorWheel;
    TJvxSliderSpinEdit *editR, *editG, *editB, *editH, *editS, *editL;
    TFilterEdit *editHTMLCode;
    QToolButton *sbtColorPick;
    TZuColorButton2 *sbtColorDirect;
    QPushButton *btResetColors;
    QCheckBox *chkbColorize;
    TZuSpinEdit *seditH, *seditS, *seditL;
    TZuGauge *gaugeH, *gaugeS, *gaugeL;
    QPushButton *btResetColorize;
    QListWidget *lbGradients;
    TZuColorButton2 *sbtGradientColor1, *sbtGradientColor2;
    QFrame *panGradient;
    QPushButton *btGradientSave, *btGradientDelete;
    QWidget *labGradientCustom;
    TImgView32 *Image;
    QPushButton *btOK, *btCancel, *btHelp;
    TLanguageSource *LNGSource;
    TZuPipette *Pipette;

    // The colorize page's values and whether it colorizes.
    ZuStyleEditor::THSLValues ColorizeValues() const;
    bool ColorizeMode() const { return colorizeMode_; }
    // The user's gradients as they are saved.
    QStringList UserGradients() const;

public slots:
    void btHelpClick();
    void StyleEditorStylesChanged(TSVGStyleSheet *Sender, const QStringList &Properties, const QStringList &Values);
    void ColorChange(TfrmStyleEditor::TColorSource Source);
    void btResetColorsClick();
    void Colorize(QObject *Sender);
    void ColorizeClick();
    void btResetColorizeClick();
    void GradientClick(QObject *Sender);
    void lbGradientsClick();
    void PageControlChanging(int Index);
    void sbtColorPickClick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormResize();
    // F1 and Escape from every control (a cell being edited keeps Escape).
    bool FormKeyDown(int Key);
    void LayoutPage(QWidget *page);
    void BuildColorList();
    void FillGradientList();
    void SaveGradients();
    void ApplyColor(TColor Color, bool SetWheel, bool UpdateFields);
    void UpdateColorFields(TColor Color);
    void SetColorizeControls(const ZuStyleEditor::THSLValues &Values, bool Recolour);
    void SetColorizeRanges(bool Colorize);
    void ApplyGradient();
    void PaintStage(int Stage, Bitmap32 &Buffer);
    void RepaintPreview();
    void DrawColorItem(QPainter &Painter, const QRect &Rect, const QListWidgetItem *Item, bool Selected) const;
    void DrawGradientItem(QPainter &Painter, const QRect &Rect, const QListWidgetItem *Item, bool Selected,
                          bool Focused) const;

    std::unique_ptr<Ui::frmStyleEditor> ui_;
    std::unique_ptr<TZuSvg> svg_;
    ZuStyleEditor::TColorSnapshot colorizeBase_;
    ZuStyleEditor::THSLValues colorizeSlots_[2];
    bool colorizeMode_ = false;
    bool colorChanging_ = false;
    bool colorizeBusy_ = false;
    int lastColorIndex_ = 0;
    int currentPage_ = -1;
    TZuStyleEditorModes modes_;
    friend class TStyleEditorItemDelegate;
};

// Shows the style editor on Svg (kept as it is). With OK, SvgText becomes
// the edited copy's XML text, and the result is true when it differs from
// Svg's own text; otherwise false.
bool ShowStyleEditor(const QString &Caption, TSVGImage &Svg, QByteArray &SvgText, TZuStyleEditorModes Modes);
