#pragma once
// A splitter handle that, besides being dragged, collapses the panel on its
// aligned side and brings it back with one click on a button drawn in its
// middle. It remembers the panel's size, keeps drags within its limits and
// reports collapsing and restoring. TZuSplitter is the QSplitter whose
// handles are TSplitterEx.

#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

enum TSplitterAlign { saLeft, saTop, saRight, saBottom };

class TSplitterEx : public QSplitterHandle {
    Q_OBJECT
public:
    TSplitterEx(Qt::Orientation orientation, QSplitter *parent);

    TSplitterAlign Align() const { return align_; }
    void SetAlign(TSplitterAlign value);
    bool AllowDrag() const { return allowDrag_; }
    void SetAllowDrag(bool value);
    QColor ArrowColor = QColor(0, 0, 0x80);
    bool AutoHighlightColor() const { return autoHighlight_; }
    void SetAutoHighlightColor(bool value);
    bool Beveled = false;
    QColor ButtonColor;
    Qt::CursorShape ButtonCursor = Qt::ArrowCursor;
    // Fill of the button under the mouse; an invalid colour draws none.
    QColor ButtonHighlightColor = QColor(0xCF, 0xCF, 0xFF);
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int value);
    bool DefaultDraw = true;
    bool DrawButtonArrow = true;
    bool Maximized() const { return maximized_; }
    void SetMaximized(bool value);
    bool Minimized() const { return minimized_; }
    void SetMinimized(bool value);
    int MinDragSize = 30;
    int MaxDragSize = 0;
    // The neighbour at or below this size after a drag counts as collapsed.
    int MinSize = 30;
    bool ShowButton = true;
    QColor TextureColor1 = QColor(Qt::white);
    QColor TextureColor2 = QColor(0, 0, 0x80);

    // The widget this handle resizes: the one on its aligned side.
    QWidget *Neighbour() const;
    int RememberedSize() const { return restoreSize_; }
    // The size a restore gives the neighbour (a stored layout's).
    void SetRememberedSize(int size) { restoreSize_ = size; }
    QRect ButtonRect() const;
    bool ButtonHot() const { return hot_; }
    // Sets the neighbour's size along the splitter; the widget on the other
    // side of the handle gives or takes the difference.
    void ResizeNeighbour(int size);
    int NeighbourSize() const;

signals:
    void OnClose();
    void OnMaximize();
    void OnMinimize();
    void OnRestore();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool Vertical() const { return align_ == saLeft || align_ == saRight; }
    void HitTest(const QPoint &pos);
    int IndexOfNeighbour() const;
    void DrawArrow(QPainter &p, const QRect &area, bool atStart);

    TSplitterAlign align_;
    bool allowDrag_ = true;
    bool autoHighlight_ = false;
    int buttonWidth_ = 100;
    bool maximized_ = false;
    bool minimized_ = false;
    int restoreSize_ = -1;
    bool pressedOnButton_ = false;
    bool dragging_ = false;
    bool hot_ = false;
    QPoint pressPoint_;
    int dragStartSize_ = 0;
};

class TZuSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TZuSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);
    // Horizontal; forms set their orientation after (as .ui files do).
    explicit TZuSplitter(QWidget *parent = nullptr) : TZuSplitter(Qt::Horizontal, parent) {}
    TSplitterEx *SplitterHandle(int index) const;

protected:
    QSplitterHandle *createHandle() override;
};
