#pragma once
// The small slider of the slider pop-ups: a black track line and a themed
// handle, horizontal or (Kind gkVertical, Min at the top) vertical. A press
// beside the handle jumps the position to the pointer at once and goes on
// as a drag of the handle.

#include <QWidget>

enum TGaugeKind { gkHorizontal, gkVertical };

class TZuGauge : public QWidget {
    Q_OBJECT
public:
    explicit TZuGauge(QWidget *parent = nullptr);

    TGaugeKind Kind() const { return kind_; }
    void SetKind(TGaugeKind value);

    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    int Position() const { return position_; }
    // Limited to Min..Max; OnChange when it moves.
    void SetPosition(int value);
    int HandleSize() const { return handleSize_; }
    void SetHandleSize(int value);
    int SmallChange() const { return smallChange_; }
    void SetSmallChange(int value) { smallChange_ = value; }
    int LargeChange() const { return largeChange_; }
    void SetLargeChange(int value) { largeChange_ = value; }

    // The painted handle's start along the track for a position (the track
    // from 0 to the width, or to the height when vertical).
    int HandleLeft(int position) const;
    QRect HandleRect() const;
    // The position a pointer at X (Y when vertical) stands for; Min when the
    // track is not longer than the handle.
    int PositionAt(int x) const;

signals:
    void OnChange();
    // Only changes made with the mouse.
    void OnUserChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void UserPosition(int value);
    int TrackLength() const { return kind_ == gkVertical ? height() : width(); }
    int Along(const QPointF &point) const { return int(kind_ == gkVertical ? point.y() : point.x()); }

    TGaugeKind kind_ = gkHorizontal;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int handleSize_ = 9;
    int smallChange_ = 1;
    int largeChange_ = 1;
    bool dragging_ = false;
    int grabOffset_ = 0; // pointer minus handle centre when the drag began
    bool hot_ = false;
};
