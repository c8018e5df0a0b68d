#pragma once
// JPEG 2000 through OpenJPEG: JP2 files and raw codestreams decoded from
// memory into the library's components, without mapping them to colours
// (that is the loader's business).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum class Jpeg2000Kind { Jp2, Codestream };

// Colour spaces as the file names them.
enum class Jpeg2000ColorSpace { Unknown, Srgb, Grey, Sycc, Other };

struct Jpeg2000Component {
    int width = 0;   // samples per row of this component
    int height = 0;  // rows of this component
    int dx = 1;      // horizontal sub-sampling on the image grid
    int dy = 1;
    int precision = 8;
    bool isSigned = false;
    bool isAlpha = false; // an opacity channel by the file's channel definitions
    const int32_t *data = nullptr; // width × height samples, rows contiguous
};

class Jpeg2000Image {
public:
    Jpeg2000Image();
    ~Jpeg2000Image();
    Jpeg2000Image(const Jpeg2000Image &) = delete;
    Jpeg2000Image &operator=(const Jpeg2000Image &) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    Jpeg2000ColorSpace ColorSpace() const { return colorSpace_; }
    const std::vector<Jpeg2000Component> &Components() const { return components_; }

    // Decodes Data; Consumed is how many bytes the decoder read. Sizes are
    // checked against the picture limits before any pixel is decoded.
    bool Decode(const QByteArray &data, Jpeg2000Kind kind, qint64 &consumed, QString *error);

    // The sample of a component that covers image pixel (x, y), scaled to
    // 0..255 whatever the component's precision and sub-sampling.
    int Sample8(const Jpeg2000Component &c, int x, int y) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    int width_ = 0;
    int height_ = 0;
    Jpeg2000ColorSpace colorSpace_ = Jpeg2000ColorSpace::Unknown;
    std::vector<Jpeg2000Component> components_;
};
