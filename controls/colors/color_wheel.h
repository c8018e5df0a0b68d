#pragma once
// A colour chosen by hue, saturation and lightness: a hue ring (the picture
// "COLORWHEEL", hue 0 at the top, growing counter-clockwise) around a square
// in which saturation grows to the right and lightness downwards for the
// current hue. The 196 x 196 picture is scaled to the control (nearest
// pixel); all geometry is in picture coordinates.

#include "core/util/colors.h"

#include <QImage>
#include <QWidget>

class TColorWheel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 196;
    static constexpr int kCentre = 98;
    static constexpr int kSquareLeft = 43, kSquareTop = 43, kSquareWidth = 110, kSquareHeight = 109;

    explicit TColorWheel(QWidget *parent = nullptr);

    // The colour of H, S, L as a Windows colour; setting it (system colours
    // resolved) converts it and redraws.
    TColor Color() const;
    void SetColor(TColor value);
    float H() const { return h_; }
    float S() const { return s_; }
    float L() const { return l_; }
    void SetH(float value);
    void SetS(float value);
    void SetL(float value);
    // The wheel's own switch: while false, pointer moves are ignored (presses
    // and the widget itself stay as they are).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    // Program cursor number over the ring and the square (0: default).
    int SelectCursor = 0;

    // The picture as drawn, with its indicators.
    const QImage &Picture() const { return picture_; }
    QPoint HueIndicator() const { return hue_.Pos; }
    QPoint SLIndicator() const { return sl_.Pos; }
    // A control point in picture coordinates.
    QPoint ToPicture(QPoint point) const;
    // Where a picture point lies.
    bool OnRing(QPoint p) const;
    bool InSquare(QPoint p) const;
    bool InIndicatorBox(QPoint p) const;

    // The hue of a picture point, and the indicator position of a hue.
    static float HueAt(QPoint p);
    static QPoint HuePosition(float hue);

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct TIndicator {
        QPoint Pos{-1, -1};
        QRgb Saved[24] = {};
    };
    void Redraw(bool full);
    void DrawIndicator(TIndicator &indicator, QPoint pos);
    void RemoveIndicator(TIndicator &indicator);
    void PaintSquare();
    void SetHueFromPoint(QPoint p);
    void SetSLFromPoint(QPoint p);

    QImage ring_;
    QImage picture_;
    float h_ = 0, s_ = 1, l_ = 0.5f;
    bool enabled_ = true;
    TIndicator hue_, sl_;
    bool dragging_ = false;
    bool dragOnRing_ = false;
    bool redrawing_ = false;
};
