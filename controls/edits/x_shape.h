#pragma once
// A plain shape (rectangle, square, ellipse, ...) filled with a brush and
// outlined with a pen, that reports clicks: the colour previews of the
// colour dialogs and the click areas of the splash.

#include <QColor>
#include <QWidget>

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TXShape : public QWidget {
    Q_OBJECT
public:
    explicit TXShape(QWidget *parent = nullptr);

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType value);
    QColor BrushColor() const { return brushColor_; }
    void SetBrushColor(const QColor &value);
    Qt::BrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrushStyle(Qt::BrushStyle value);
    QColor PenColor() const { return penColor_; }
    void SetPenColor(const QColor &value);
    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int value);
    Qt::PenStyle PenStyle() const { return penStyle_; }
    void SetPenStyle(Qt::PenStyle value);

    // True: the shape paints its whole rectangle (the brush fills behind the
    // outline too), so the parent does not paint behind it.
    bool Opaque() const { return opaque_; }
    void SetOpaque(bool value);

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TShapeType shape_ = stRectangle;
    QColor brushColor_ = Qt::white;
    Qt::BrushStyle brushStyle_ = Qt::SolidPattern;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    bool opaque_ = false;
    bool pressed_ = false;
};
