#pragma once
// Panels of the control set: a panel that keeps its designed size whatever
// the screen's resolution, the panel base of the message bar, the combo
// edit and the tool bar (edges, transparency, painting of its own), and the
// message bar: one-line tips and warnings stacked at the top of a window
// that the user can close for good.

#include <QFrame>
#include <QPointer>

#include <functional>

class QToolButton;
class TZuImageList;
class TZuMemIniFile;

class TZuUnscaledPanel : public QFrame {
    Q_OBJECT
public:
    explicit TZuUnscaledPanel(QWidget *parent = nullptr);
    // Form scaling leaves it as designed.
    void ChangeScale(int, int) {}
};

enum TEdgeBorder : unsigned { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = unsigned;

class TZuPanel : public QFrame {
    Q_OBJECT
public:
    explicit TZuPanel(QWidget *parent = nullptr);

    // Which sides get an etched edge: stored here, drawn by the tool bar.
    TEdgeBorders EdgeBorders() const { return edgeBorders_; }
    void SetEdgeBorders(TEdgeBorders value);
    // Paints nothing of its own: the parent shows through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // When set, the whole painting of the panel.
    std::function<void(TZuPanel *Sender, QPainter &Canvas)> OnDraw;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TEdgeBorders edgeBorders_ = ebTop;
    bool transparent_ = false;
};

class TZuMessageBarContainer;

class TZuMessageBar : public TZuPanel {
    Q_OBJECT
public:
    TZuMessageBar(TZuMessageBarContainer *container);

    QToolButton *CloseButton() const { return closeButton_; }
    QString Id;
    int ImageIndex = -1;
    QString Key;
    QString Section;
    TZuMessageBarContainer *Container() const { return container_; }
    bool Hover() const { return hover_; }
    // Where the caption was last drawn, and as it was drawn: on one line, cut
    // short with "…" where the bar is too narrow (the whole caption is then
    // the bar's tool tip).
    QRect TextRect() const { return textRect_; }
    QString ShownText() const { return shownText_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &value);
    // Top (the bars' alignment in their container) or bottom.
    bool AlignedTop = true;

public slots:
    // The close button's click: stores "0" under [Section] Key, then the
    // container frees the bar once the click has returned. Only once.
    void CloseClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect MeasureText() const;
    void UpdateToolTip();

    QToolButton *closeButton_ = nullptr;
    TZuMessageBarContainer *container_;
    QString caption_;
    bool hover_ = false;
    bool closing_ = false;
    mutable QRect textRect_;
    mutable QString shownText_;
};

class TZuMessageBarContainer : public QFrame {
    Q_OBJECT
public:
    explicit TZuMessageBarContainer(QWidget *parent = nullptr);

    // The hint of every bar's close button, taken when a bar is created.
    QString ButtonHint;
    QPointer<TZuImageList> ImageList;
    // The bars' settings object, or null: the run's user settings.
    TZuMemIniFile *IniFile = nullptr;
    // A click on a bar's text, with the bar.
    std::function<void(TZuMessageBar *Sender)> OnClick;

    // One bar, or null when a bar of that Id (in any letter case) exists or
    // the stored [Section] Key switched it off.
    TZuMessageBar *AddMessage(const QString &Caption, const QString &Section, const QString &Key, const QString &Id,
                              int Height, int ImageIndex);
    bool HasMessage(const QString &Id) const;
    QList<TZuMessageBar *> Bars() const;
    void Clear();
    // Height := the sum of the bars' heights; hidden without bars.
    void UpdateHeight();
    // The posted close message: frees the bar after the caller has returned.
    void PostClose(TZuMessageBar *Bar);

    // The stored switch of a bar and its closing; through IniFile, else the
    // run's open user settings, else the user settings file itself.
    bool IsSwitchedOff(const QString &Section, const QString &Key) const;
    void StoreClosed(const QString &Section, const QString &Key);
};

// Removes a bar without remembering it.
void CloseMessageBar(TZuMessageBar *Bar);
