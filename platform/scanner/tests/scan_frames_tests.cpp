/*
 * Tests TScanImageBuilder by sending frames through BeginFrame, Feed and EndFrame, then checking
 * Complete, Percent and the pixels of Image. SendFrame cuts data into pieces so that samples and
 * lines arrive split across Feed calls, and Bytes and Words16 build the raw samples.
 * MaxPixelsScope lowers the global pixel limit for one test. The cases cover each sample layout,
 * three-pass channel frames, frames of unknown height, and parameters or data that must be refused
 * before any picture exists.
 */
#include "platform/codecs/image_limits.h"
#include "platform/scanner/scan_frames.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds a frame in pieces of Piece bytes and ends it.
bool SendFrame(TScanImageBuilder &b, const TScanFrameParameters &p, const QByteArray &data, int piece = 5) {
    // Returns false at the first refusal by BeginFrame, any Feed or EndFrame, so the caller cannot
    // tell which step failed; no error text is collected here.
    if (!b.BeginFrame(p))
        return false;
    // The last piece takes whatever remains: with 7 bytes and a piece of 5, Feed gets 5 and then
    // 2.
    for (qsizetype at = 0; at < data.size(); at += piece)
        if (!b.Feed(data.constData() + at, std::min<qsizetype>(piece, data.size() - at)))
            return false;
    return b.EndFrame();
}

// Each int is truncated to a char, so 200 becomes the byte 0xC8.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// Copies each quint16's two bytes as the host stores them, so the words are in host byte order.
QByteArray Words16(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) {
        const quint16 w = quint16(v);
        out.append(reinterpret_cast<const char *>(&w), 2);
    }
    return out;
}

// Saves the current limit when constructed and puts it back when destroyed, so the lower limit
// cannot outlive its test even when an ASSERT returns early.
struct MaxPixelsScope {
    explicit MaxPixelsScope(qint64 v) : old(MaxImagePixels()) { SetMaxImagePixels(v); }
    ~MaxPixelsScope() { SetMaxImagePixels(old); }
    qint64 old;
};

} // namespace

// Every sample layout lands on the same two pixels.
TEST(ScanFrames, SampleLayoutsDecodeToTheirPixels) {
    struct Case {
        const char *name;
        TScanFrameParameters p;
        QByteArray data;
        QRgb left, right;
    };
    // Worked values: 257 * 100 = 25700 maps back to 100 and 32896 / 257 = 128. Bytes per line are
    // 2 pixels times the samples per pixel, for example 6 for rgb 8. 0xC4 is 11000100, so the left
    // pixel's red, green and blue bits are 1,1,0 and the right pixel's are 0,0,1. 0x80 sets only
    // the first pixel's bit.
    const Case cases[] = {
        {"grey 8", {sfkGray, true, 2, 2, 1, 8}, Bytes({0, 200}), qRgb(0, 0, 0), qRgb(200, 200, 200)},
        // A set bit is black; the rest of the byte is padding.
        {"grey 1", {sfkGray, true, 1, 2, 1, 1}, Bytes({0x80}), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"grey 16", {sfkGray, true, 4, 2, 1, 16}, Words16({65535, 257 * 100}), qRgb(255, 255, 255),
         qRgb(100, 100, 100)},
        {"rgb 8", {sfkRGB, true, 6, 2, 1, 8}, Bytes({1, 2, 3, 250, 128, 0}), qRgb(1, 2, 3), qRgb(250, 128, 0)},
        {"rgb 16", {sfkRGB, true, 12, 2, 1, 16}, Words16({0, 65535, 32896, 257, 514, 771}), qRgb(0, 255, 128),
         qRgb(1, 2, 3)},
        // Colour bits are intensities: red and green on, then blue.
        {"rgb 1", {sfkRGB, true, 1, 2, 1, 1}, Bytes({0xC4}), qRgb(255, 255, 0), qRgb(0, 0, 255)},
        // Line padding beyond the pixels is skipped.
        {"padded", {sfkGray, true, 5, 2, 1, 8}, Bytes({9, 8, 7, 7, 7}), qRgb(9, 9, 9), qRgb(8, 8, 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScanImageBuilder b;
        // One-byte pieces make every 16-bit word and every pixel cross Feed calls.
        ASSERT_TRUE(SendFrame(b, c.p, c.data, 1));
        ASSERT_TRUE(b.Complete());
        const QImage img = b.Image();
        ASSERT_EQ(img.size(), QSize(2, 1));
        EXPECT_EQ(img.pixel(0, 0), c.left);
        EXPECT_EQ(img.pixel(1, 0), c.right);
    }
}

// Separate red, green and blue frames fill one RGB picture, and the frame flagged last completes
// it.
TEST(ScanFrames, ThreePassChannelsInAnyOrderMakeOnePicture) {
    TScanImageBuilder b;
    const auto frame = [](int format, bool last) { return TScanFrameParameters{format, last, 2, 2, 2, 8}; };
    ASSERT_TRUE(SendFrame(b, frame(sfkBlue, false), Bytes({10, 11, 12, 13})));
    EXPECT_FALSE(b.Complete());
    EXPECT_EQ(b.Percent(), 33);
    ASSERT_TRUE(SendFrame(b, frame(sfkRed, false), Bytes({20, 21, 22, 23})));
    // A fresh builder c repeats the first two channels, because b has just refused a frame.
    EXPECT_FALSE(SendFrame(b, frame(sfkRed, false), Bytes({0, 0, 0, 0}))) << "a channel twice";
    TScanImageBuilder c;
    ASSERT_TRUE(SendFrame(c, frame(sfkBlue, false), Bytes({10, 11, 12, 13})));
    ASSERT_TRUE(SendFrame(c, frame(sfkRed, false), Bytes({20, 21, 22, 23})));
    ASSERT_TRUE(SendFrame(c, frame(sfkGreen, true), Bytes({30, 31, 32, 33})));
    ASSERT_TRUE(c.Complete());
    const QImage img = c.Image();
    // Pixel (0,0) takes the first byte of each channel: red 20, green 30, blue 10.
    EXPECT_EQ(img.pixel(0, 0), qRgb(20, 30, 10));
    EXPECT_EQ(img.pixel(1, 1), qRgb(23, 33, 13));
}

TEST(ScanFrames, UnknownHeightGrowsUntilTheFrameEnds) {
    TScanImageBuilder b;
    // Lines of -1 announce a frame whose height is not known in advance.
    ASSERT_TRUE(b.BeginFrame({sfkGray, true, 3, 3, -1, 8}));
    EXPECT_EQ(b.Percent(), 50);
    QByteArray data;
    // 21 bytes are exactly seven lines of 3 bytes.
    for (int i = 0; i < 7 * 3; ++i)
        data.append(char(i));
    ASSERT_TRUE(b.Feed(data.constData(), data.size()));
    ASSERT_TRUE(b.Feed("\x01", 1)) << "a part line waits for the rest";
    ASSERT_TRUE(b.EndFrame());
    const QImage img = b.Image();
    ASSERT_EQ(img.size(), QSize(3, 7)) << "the part line at the end is dropped";
    // Pixel (2,6) is byte 6 * 3 + 2 = 20.
    EXPECT_EQ(qRed(img.pixel(2, 6)), 20);
}

// What a scanner may claim or send that must not become a picture.
TEST(ScanFrames, BadParametersAndDataAreRefusedBeforeAllocating) {
    // With a limit of 10000 pixels, 20000 * 20000 and 100 * 101 = 10100 are both over it; the
    // growing case sends 101 lines of 100 bytes without announcing the height.
    const MaxPixelsScope limit(10000);
    struct Case {
        const char *name;
        TScanFrameParameters p;
        QByteArray data;
    };
    // Too-short lines: RGB at 8 bits needs 6 bytes for 2 pixels and has 5; grey at 16 bits needs 4
    // and has 3.
    const Case cases[] = {
        {"depth 4", {sfkGray, true, 2, 4, 1, 4}, {}},
        {"depth 0", {sfkGray, true, 2, 4, 1, 0}, {}},
        {"format 9", {9, true, 2, 2, 1, 8}, {}},
        {"no pixels", {sfkGray, true, 2, 0, 1, 8}, {}},
        {"lines -2", {sfkGray, true, 2, 2, -2, 8}, {}},
        {"line too short", {sfkRGB, true, 5, 2, 1, 8}, {}},
        {"line too short 16", {sfkGray, true, 3, 2, 1, 16}, {}},
        {"line far too long", {sfkGray, true, 1 << 30, 2, 1, 8}, {}},
        {"beyond the limit", {sfkGray, true, 20000, 20000, 1, 8}, {}},
        {"beyond the limit in lines", {sfkGray, true, 100, 100, 101, 8}, {}},
        {"more lines than announced", {sfkGray, true, 2, 2, 1, 8}, Bytes({1, 2, 3, 4})},
        {"fewer lines than announced", {sfkGray, true, 2, 2, 3, 8}, Bytes({1, 2, 3, 4})},
        {"no whole line", {sfkGray, true, 4, 4, -1, 8}, Bytes({1, 2})},
        {"grows beyond the limit", {sfkGray, true, 100, 100, -1, 8}, QByteArray(100 * 101, '\x7f')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TScanImageBuilder b;
        QString error;
        // Feed and EndFrame run only if BeginFrame accepted, and every case expects an error text,
        // whichever step refused.
        bool ok = b.BeginFrame(c.p, &error);
        if (ok)
            ok = b.Feed(c.data.constData(), c.data.size(), &error) && b.EndFrame(&error);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(b.Image().isNull());
    }
}

TEST(ScanFrames, ChannelFramesMustMatchTheFirst) {
    TScanImageBuilder b;
    ASSERT_TRUE(SendFrame(b, {sfkRed, false, 2, 2, 2, 8}, Bytes({1, 2, 3, 4})));
    EXPECT_FALSE(b.BeginFrame({sfkGreen, false, 3, 3, 2, 8})) << "another width";
    EXPECT_FALSE(b.BeginFrame({sfkGreen, false, 2, 2, 3, 8})) << "another height";
    EXPECT_FALSE(b.BeginFrame({sfkGray, true, 2, 2, 2, 8})) << "not a channel";
    // A height of -1 is accepted here, but the first frame's 2 lines still bound it; 6 bytes are
    // three lines of 2.
    ASSERT_TRUE(b.BeginFrame({sfkGreen, false, 2, 2, -1, 8}));
    EXPECT_FALSE(b.Feed("\0\0\0\0\0\0", 6)) << "a third line the first frame did not have";

    TScanImageBuilder grey;
    // A grey frame alone makes the whole picture even though its last flag is false.
    ASSERT_TRUE(SendFrame(grey, {sfkGray, false, 2, 2, 1, 8}, Bytes({1, 2})));
    EXPECT_TRUE(grey.Complete());
    EXPECT_FALSE(grey.BeginFrame({sfkGray, true, 2, 2, 1, 8})) << "nothing follows a whole picture";
}
