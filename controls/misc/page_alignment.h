#pragma once
// A sketch of a spread with eight handles on each page for choosing where an
// element is anchored on its page. Handles count from the top outer corner
// clockwise on the left page; the right page mirrors them, so one number
// means the same place (outer, spine, top, bottom) on both pages.

#include "core/util/colors.h"

#include <QImage>
#include <QWidget>

class TZuPageAlignment : public QWidget {
    Q_OBJECT
public:
    explicit TZuPageAlignment(QWidget *parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    int Alignment() const { return alignment_; }
    // A new value repaints and fires OnChange.
    void SetAlignment(int value);
    int WidthMM() const { return widthMM_; }
    void SetWidthMM(int value);
    int HeightMM() const { return heightMM_; }
    void SetHeightMM(int value);
    // The drawn spread: two pages fitted into half the width by the height.
    // From the control's current size (also before it is first shown).
    int WidthPX() const;
    int HeightPX() const;
    // 0 none, 1 horizontal, 2 vertical.
    int ActiveDistance() const { return activeDistance_; }
    void SetActiveDistance(int value);

    // The centre of a handle (0..7) in the spread's bitmap, on the left or
    // the right page; and the handle under a point of the control (-1: none).
    QPoint HandleCentre(int handle, bool rightPage) const;
    int HandleAt(QPoint point) const;
    // The spread's bitmap as it is drawn, and where it lies in the control.
    QImage SpreadImage() const;
    QPoint SpreadOrigin() const;

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TColor color_;
    int alignment_ = 0;
    int widthMM_ = 211;
    int heightMM_ = 303;
    int activeDistance_ = 0;
};
