#pragma once
// The grey-framed preview areas of the file dialogs: a window-coloured
// canvas that shows one picture at a given place, or nothing.

#include <QFrame>
#include <QImage>

class TZuPreviewArea : public QFrame {
    Q_OBJECT
public:
    explicit TZuPreviewArea(QWidget *parent = nullptr);

    // The canvas inside the frame, inset by 1 pixel.
    QRect Area() const;
    // Shows Picture with its top-left corner at At (in the frame's
    // coordinates); repaints draw it again.
    void Show(const QImage &picture, QPoint at);
    void Clear();
    const QImage &Picture() const { return picture_; }
    QPoint PictureAt() const { return at_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
    QPoint at_;
};
