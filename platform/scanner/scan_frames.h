#pragma once
// A scanned picture built from the frames a scanner sends: one grey or
// colour frame, or (three-pass scanners) a red, a green and a blue frame of
// one colour picture. Samples of 1 bit (grey: a set bit is black), 8 bits or
// 16 bits (the host's byte order) per channel; a frame of unknown height
// ("lines" −1) grows until it ends. Every size a scanner claims is checked
// before anything is allocated for it, and again while a frame of unknown
// height grows, against the picture size limit of the codecs.

#include <QImage>
#include <QString>

#include <vector>

// Frame kinds, numbered as SANE numbers them.
enum TScanFrameKind : int { sfkGray = 0, sfkRGB = 1, sfkRed = 2, sfkGreen = 3, sfkBlue = 4 };

// What a scanner says of the frame it is about to send.
struct TScanFrameParameters {
    int Format = sfkGray;
    bool LastFrame = true;
    int BytesPerLine = 0;
    int PixelsPerLine = 0;
    // −1: not known before the frame ends.
    int Lines = 0;
    int Depth = 8;
};

class TScanImageBuilder {
public:
    // Starts the next frame; False (with the reason) for parameters that
    // cannot be taken: another depth, a line too short for its pixels, a
    // picture beyond the limit, a channel frame of another size than the
    // first or one sent twice.
    bool BeginFrame(const TScanFrameParameters &frame, QString *error = nullptr);
    // Bytes of the current frame as they arrive, in any pieces. False when
    // the frame sends more lines than it announced, or grows beyond the limit.
    bool Feed(const char *data, qsizetype size, QString *error = nullptr);
    // The frame ended (the scanner's end of data). False when it sent fewer
    // lines than announced or no whole line at all.
    bool EndFrame(QString *error = nullptr);

    // The frames sent make a whole picture (the last frame ended; all three
    // channels of a three-pass picture).
    bool Complete() const;
    // The picture (opaque RGB), null before it is complete.
    QImage Image() const;
    // 0..100 of the bytes announced; frames of unknown height count as half
    // done until they end.
    int Percent() const;

private:
    void DecodeLine(const unsigned char *line);

    TScanFrameParameters frame_;
    bool inFrame_ = false;
    int width_ = 0;
    // Lines of the first frame; the channel frames fill those.
    int height_ = 0;
    int line_ = 0;
    // Channels filled so far (bit 0 red, 1 green, 2 blue).
    int channels_ = 0;
    int framesDone_ = 0;
    int framesExpected_ = 1;
    std::vector<quint32> pixels_;
    std::vector<unsigned char> pending_;
};
