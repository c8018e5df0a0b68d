#pragma once
// The strip below the page view: the spread thumbnails, the buttons that
// go to and move spreads and add or delete pages, the current spread's
// caption and the page-count box, and a pop-up menu on the thumbnails and
// the options button; the options menu also offers what the bar has no room
// for. Its buttons run the main window's Edit handler.

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class TFBDoublePagePreview;
class TFBEdit;
class TLanguageSource;
class TZuImageList;
class TZuPopupMenu;
class TZuToolbarButton;
namespace Ui {
class TfmNavigation;
}

// The button code that stands for none.
inline constexpr int kNoNavigationButton = 13;

// The enabled-set bit of a logical button (0 first, 1 previous, 2 next,
// 3 last, 4 move left, 5 move right): right to left the directions swap.
int NavigationBit(int Logical, bool RightToLeft);

// What the strip knows of the open project for its buttons.
struct TNavigationState {
    bool Open = false;
    int Part = 0;          // the current spread: 0 cover, 1 first, 2 middle, 3 last
    int ProjectLayout = 0;
    bool MoveLeft = false; // page commands 4, 5, 7, 6
    bool MoveRight = false;
    bool AddPages = false;
    bool DeletePages = false;
};
// The enabled set: bit n enables the button whose Tag is n.
quint16 NavigationEnabledSet(const TNavigationState &State, bool RightToLeft);

class TfmNavigation : public QWidget {
    Q_OBJECT
public:
    explicit TfmNavigation(QWidget *parent = nullptr);
    ~TfmNavigation() override;

    // The main window's Edit handler with a button code (4 to 11; 0 to 3
    // the empty-page commands), and its project check of the shown spread.
    std::function<void(int Code)> OnEditCommand;
    std::function<void()> OnCheckSpread;
    // A thumbnail was double-clicked: its spread is shown.
    std::function<void()> OnShowPage;

    void BindToEditor(TFBEdit *Edit, bool LoadSettings);
    void BindToProject();
    void UpdateButtons();
    void SetPageCountByIndex(int Index);
    void MoveSpread(int From, int To);
    // The project check of a spread that shows a warning sign (shown first).
    void CheckSpread(int Index);
    void ShowThumbnails(bool Visible);
    // The editor's spread framed in the strip and scrolled into its view:
    // after a book opens, and whenever the strip shows or changes size.
    void ShowCurrentSpread();
    void UpdateLanguage();
    void SaveState();

    // All buttons, pop-up items and the page-count box.
    void ButtonClick(QObject *Sender);
    // The code of the button being run (kNoNavigationButton outside).
    int PressedButton() const { return pressed_; }
    quint16 EnabledSet() const { return enabled_; }
    bool ThumbnailsShown() const;
    // The thumbnails were clicked (true) or the options button (false).
    void PreparePopup(bool OnThumbnails);

    TFBDoublePagePreview *Navigator() const { return navigator_; }
    TZuPopupMenu *Popup() const { return popup_; }
    QComboBox *PageCountBox() const;
    TZuToolbarButton *Button(const char *Name) const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildPopup();
    // The options face also offers what the bar has no room for.
    void OfferOverflow();
    void SwapHintsForRightToLeft();
    void cbPagesDropDown();
    void PaintPageCount();
    QString Text(const QString &Key) const;

    std::unique_ptr<Ui::TfmNavigation> ui_;
    TLanguageSource *lngSource_ = nullptr;
    TFBEdit *edit_ = nullptr;
    TFBDoublePagePreview *navigator_ = nullptr;
    TZuImageList *images_ = nullptr;
    TZuImageList *disabledImages_ = nullptr;
    TZuPopupMenu *popup_ = nullptr;
    QAction *captionItem_ = nullptr;
    QMenu *pagesMenu_ = nullptr;
    bool showCurrentQueued_ = false;
    TZuToolbarButton *tbSep1_ = nullptr;
    TZuToolbarButton *tbSep2_ = nullptr;
    int pressed_ = kNoNavigationButton;
    quint16 enabled_ = 0;
    bool onThumbnails_ = false;
    bool hintsSwapped_ = false;
};
