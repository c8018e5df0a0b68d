#pragma once
// A small animation: a strip of square frames side by side (each as wide as
// the strip is high), shown one after the other while active.

#include <QImage>
#include <QTimer>
#include <QWidget>

class TAnimatedImage : public QWidget {
    Q_OBJECT
public:
    explicit TAnimatedImage(QWidget *parent = nullptr);

    const QImage &Glyph() const { return glyph_; }
    // A copy of the strip; a null image leaves the animation empty.
    void SetGlyph(const QImage &strip);
    int NumFrames() const;
    int GlyphNum() const { return frame_; }
    int Interval() const { return timer_.interval(); }
    void SetInterval(int ms) { timer_.setInterval(ms); }
    bool Active() const { return active_; }
    void SetActive(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void NextFrame();

    QImage glyph_;
    QTimer timer_;
    int frame_ = 0;
    bool active_ = false;
};
