#pragma once
// One layout-effect slot of the selected element on the tools panel's
// effects page: the chosen effect, its width, colour and picture, turning
// and mirroring, and a drag of the effect onto another element. Apart from
// the effect choice the row sends nothing itself; its controls go to the
// panel through OnEffectClick.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class TFBEdit;
class TFBLayoutEffect;
class TFBLayoutObject;
class TLanguageSource;
namespace Ui {
class TfmEffect;
}

// Slider value (0-15) of the width button and its width in millimetres.
float EffectSliderWidth(int Value);
// The highest slider value whose width is not above Width.
int EffectSliderValue(float Width);

// The effect's option bits as the row reads them.
enum TEffectRowFlag : int { erfWidth = 1, erfColor = 2, erfPicture = 4 | 8, erfRotate = 16 };

class TfmEffect : public QWidget {
    Q_OBJECT
public:
    explicit TfmEffect(QWidget *parent = nullptr);
    ~TfmEffect() override;

    void SetupRow(int ASlot, TfmEffect *Above, TfmEffect *Below);
    void UpdateCaption();
    void AssignMenu(QMenu *Menu);
    // Effect: the element's effect in this slot, nil for an empty slot.
    void SetEffect(TFBLayoutEffect *AEffect, bool Visible);
    void UpdateColor();
    // The library browser of the slot's effects; a choice goes to the
    // selected element.
    void ChooseEffect();
    // The lines the chooser lists.
    QStringList ChooserLines() const;
    // The effect drag: its start puts the editor into the slot's drag mode,
    // its end back to mode 0.
    void BeginDrag();
    void EndDrag();
    QString WidthLabel() const;

    int Slot = 0;
    TfmEffect *RowAbove = nullptr;
    TfmEffect *RowBelow = nullptr;
    TFBLayoutEffect *Effect = nullptr;
    float EffectWidth = 5.0f;
    QStringList SimpleEffects;
    bool SimpleMode = false;
    TFBEdit *Edit = nullptr;
    // Sender: the control (its Tag tells which); Phase: the slider's phase
    // (2 before, 1 change, 3 after), 0 otherwise.
    std::function<void(TfmEffect *Row, QObject *Sender, int Phase)> OnEffectClick;

    Ui::TfmEffect *Controls() const { return ui_.get(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LayoutButtons();
    void WidthChanged(int Phase);
    void RunDrag();

    std::unique_ptr<Ui::TfmEffect> ui_;
    TLanguageSource *lng_ = nullptr;
    QPoint pressPos_;
    bool pressed_ = false;
};
