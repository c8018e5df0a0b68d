#pragma once
// A recorded text. Glyphs go into the picture as outlines, so that it plays
// back at any scale with the very shapes and positions of the layout (a
// QPicture would re-shape its text items at the player's resolution).

#include <QPaintDevice>
#include <QPainter>
#include <QPicture>

#include <memory>

// Like every QPicture it is kept in logical units (logicalDpiX() per inch)
// and plays back at the physical size for the painter's device: on an image
// of 300 dpi a 10 mm text covers 118 pixels. Dpi() is the resolution of the
// reference device it was laid out against.
class TTextPicture : public QPicture {
public:
    explicit TTextPicture(int dpi) : dpi_(dpi) {}
    int Dpi() const { return dpi_; }

private:
    int dpi_;
};

// Paint on this device to record into a TTextPicture: text arrives as paths,
// everything else as it was drawn. Its units are pixels of the reference
// device; they are scaled to the picture's logical units on the way.
class TTextPictureRecorder : public QPaintDevice {
public:
    explicit TTextPictureRecorder(TTextPicture &picture);
    ~TTextPictureRecorder() override;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    TTextPicture &picture_;
    QPainter target_;
    std::unique_ptr<QPaintEngine> engine_;
};
