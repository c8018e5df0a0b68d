#pragma once
// The tools panel in the right-hand column of the main window: one page per
// kind of element (picture, text, background, spine, calendar, page number,
// clip art), the layout effects and the exact position. The panel keeps no
// document data: each control sends one command to the project editor on
// the selected element, and the window asks the panel to refresh itself
// when the editor reports the change.

#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QMenu;
class TfmEffect;
class QLabel;
class TFBEdit;
class TFBLayoutObject;
class TFBCalendariumObject;
class TFBPageNumberObject;
class TLanguageSource;
class TZuImageList;
class TZuPanel;
class TZuSliderEdit;
namespace Ui {
class TfmTools;
}

// The pages, in the order of the page control.
enum TToolsPage : int {
    tpImage = 0,
    tpText = 1,
    tpBackground = 2,
    tpSpine = 3,
    tpCalendar = 4,
    tpPageNumber = 5,
    tpClipart = 6,
    tpEffects = 7,
    tpPosition = 8,
};

// The simple-text argument of the text page: font; size; style bits;
// alignment; "#RRGGBB"; the text (last, it may hold ";").
QString ToolsSimpleTextArg(const QString &Font, const QString &Size, int Style, int Alignment,
                           const QString &RgbHex, const QString &Text);
// A transparency (0-255) as the sliders' percentage, and back.
int TransparencyToPercent(int Transparency);
int PercentToTransparency(int Percent);

class TfmTools : public QWidget {
    Q_OBJECT
public:
    explicit TfmTools(QWidget *parent = nullptr);
    ~TfmTools() override;

    // Takes the editor after a project was set up: fonts and sizes from the
    // product configuration.
    void AttachEditor(TFBEdit *Editor);
    TFBEdit *Editor() const { return edit_; }
    void UpdateTexts();
    void LanguageChanged();
    // Everything from the selected element.
    void UpdateFromSelection();
    // The position page only.
    void UpdatePosition();
    void ShowSheets(const QList<int> &Pages);
    void UpdateSheetStates(int Page);
    // Opens the editor dialog that fits Element (the selection when null);
    // Flag: for a calendar, its date table. False when nothing was opened
    // or the dialog was cancelled.
    bool EditSelectedElement(bool Flag, TFBLayoutObject *Element = nullptr);
    // Backspace without modifiers clears the selected element's content;
    // true when the key was used.
    bool HandleBackspace(int Key, Qt::KeyboardModifiers Modifiers);
    void SaveState() {}
    // Removes the selected element's effects of all four slots.
    void DeleteEffects();
    // The effect menu: built on each UpdateTexts, shown for a row's chooser
    // (group 256), its turn-and-mirror button (512) or the action button (768).
    void BuildEffectMenu();
    void EffectMenuPopup(QObject *Sender);
    // Row: the effect row whose menu the item belongs to (none: the action button's).
    void ClickEffectMenuItem(int Tag, TfmEffect *Row = nullptr);
    QMenu *EffectMenu() const { return effectMenu_; }
    // The editor's pick-up callback: the element selected when the pick-up
    // began takes Picked's effects of the slots in Param's high word.
    void ObjectPicked(TFBLayoutObject *Picked, int Param);
    // Slots: bit n for slot n. False when nothing was applied.
    bool ApplyEffectsToPages(bool CurrentSpreadOnly, int Slots, TFBLayoutObject *Element);
    // The colour picker on Color; true with the picked colour on OK.
    bool ColorPick(QObject *Sender, quint32 &Color);
    TfmEffect *EffectRow(int Slot) const { return Slot >= 0 && Slot < 4 ? rows_[Slot] : nullptr; }
    // Stands in for the confirmation of an all-pages apply (tests).
    std::function<bool()> ConfirmAllPages;

    // For tests: the number of refreshes and commands that are running.
    int UpdateLock = 0;
    // Whether the no-tools panel covers the pages.
    bool NoToolsShown() const;
    TZuPanel *NoToolsPanel() const { return noTools_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Setup();
    void Connect();
    QString Text(const QString &Key) const;
    // Runs Work with the panel's failure handling: an error is logged and
    // shown, never passed to the event loop.
    void Guarded(const char *Where, const std::function<void()> &Work);
    TFBLayoutObject *Selected() const;
    // The selection when it is still the element the page was filled from.
    TFBLayoutObject *FilledElement() const;
    // Edit and Dates under the calendar's style button, each as wide as its
    // text needs.
    void PlaceCalendarButtons();

    void ImageClick(QObject *Sender);
    void TextClick(QObject *Sender);
    void BackgroundClick(QObject *Sender);
    void SpineClick(QObject *Sender);
    void ClipartClick(QObject *Sender);
    void CalendariumClick(QObject *Sender);
    void PageNumberClick(QObject *Sender, int Phase);
    void UpdatePageNumberStyleButton(const TFBPageNumberObject &Number);
    void UpdateCalendarStyleButton(TFBCalendariumObject &Calendar);
    // The style browser's thumbnail: the selected calendar in Style.
    QImage CalendarStyleThumbnail(const QString &Style);
    void PositionClick(QObject *Sender);
    // The four transparency sliders: Phase 2 before slide, 3 after, 4 before
    // input, 5 after input, 0 a move inside the gesture.
    void AlphaSlide(TZuSliderEdit *Slider, int Phase);
    void TextQuickEdited();
    void SendSimpleText();
    void SetPageEnabled(QWidget *Page, bool On, const std::function<bool(QObject *)> &Except);
    void SetSliderPercent(TZuSliderEdit *Slider, int Transparency);
    bool RunStyleEditor(TFBLayoutObject *Element, const QString &Caption, int Modes,
                        QByteArray &Text);
    QString SpineArg(quint32 Rgb) const;
    void UpdateEffectRows(TFBLayoutObject *Element);
    void EffectClick(TfmEffect *Row, QObject *Sender, int Phase);
    void EffectMenuClick(int Tag);

    TfmEffect *rows_[4] = {};
    QPointer<QMenu> effectMenu_;
    // The effect menu's pictures (turning and mirroring).
    TZuImageList *menuImages_ = nullptr;
    // The row whose menu is open, and whose effect is being dragged.
    QPointer<TfmEffect> menuRow_;
    QPointer<TfmEffect> DragEffectRow;
    QString pickTargetId_;

    std::unique_ptr<Ui::TfmTools> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit *edit_ = nullptr;
    TZuPanel *noTools_ = nullptr;
    QLabel *noToolsText_ = nullptr;
    // What the refresh wrote into the fields that send when they are left,
    // and the element it came from.
    QString filledId_;
    QString writtenQuickText_;
    QString writtenSize_;
    QString writtenPos_[5];
    bool pnoBackup_ = false;
};
