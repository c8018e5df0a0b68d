#pragma once
// The panels of the main window's status bar: fixed-width fields that show a
// text on one line, or are drawn by their owner.

#include <QFrame>

#include <functional>

class QStatusBar;

class TStatusPanel : public QFrame {
    Q_OBJECT
public:
    TStatusPanel(int Index, int Width, Qt::Alignment Alignment, QWidget *parent = nullptr);

    int Index() const { return index_; }
    QString Text() const { return text_; }
    void SetText(const QString &Text);
    // Owner-drawn panels call OnDraw instead of drawing their text.
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool Value);
    Qt::Alignment Alignment() const { return alignment_; }

    // The panel's drawing: the painter and the panel's inner rectangle.
    std::function<void(TStatusPanel &Panel, QPainter &Canvas, const QRect &Rect)> OnDraw;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int index_;
    QString text_;
    bool ownerDraw_ = false;
    Qt::Alignment alignment_;
};
