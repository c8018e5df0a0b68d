#pragma once
// The colour filters behind a picture's colour mode and toning: a
// five-channel histogram, per-channel levels with automatic levels, three
// further automatic corrections, grey mixes, colourising and the ten photo
// effects. Every filter works in place, changes every pixel and calls the
// bitmap's Changed. Rounding is to the nearest with halves to even.

#include "platform/graphics32/bitmap32.h"

#include <array>
#include <cstdint>
#include <vector>

// Channels: 0 the largest of red, green and blue; 1 red, 2 green, 3 blue, 4 alpha.
class THistogram32 {
public:
    THistogram32() = default;
    explicit THistogram32(const Bitmap32 &bitmap) { Calculate(bitmap); }

    void Calculate(const Bitmap32 &bitmap);
    // 0 for a bin outside 0..255 or another channel.
    quint32 Count(int channel, int bin) const;
    // Bins First..Last; 0 when First < 0, Last > 255, Last < First or another channel.
    quint64 Sum(int channel, int first, int last) const;

private:
    std::array<std::array<quint32, 5>, 256> bins_{};
};

// Levels of the channels 0 master, 1 red, 2 green, 3 blue, 4 alpha, and the
// lookup table built from them (Count × 256 bytes).
class TLevels32 {
public:
    struct TChannelLevels {
        double Gamma = 1.0;
        int InputLow = 0, InputHigh = 255;
        int OutputLow = 0, OutputHigh = 255;
    };

    TLevels32() = default;

    void ResetChannel(int channel);
    // Resets the master channel and sets red, green and blue from the histogram.
    void AutoLevels(const THistogram32 &histogram);
    // Gamma 1, output 0..255, and the input range that cuts about 0.6 % of
    // the pixels at either end (0..0 for an empty channel).
    void AutoLevelChannel(const THistogram32 &histogram, int channel);
    // X in 0..1 through the channel's own row (the master row when Count is
    // 1), then the master row for colour channels; the alpha of a 2- or
    // 4-channel table gets no master row.
    double Transfer(int count, int channel, double x) const;
    // With ClipOverflow an entry above 255 becomes 0.
    void BuildTable(int count, bool clipOverflow);
    // A 4-channel table maps red, green, blue and alpha; others do nothing.
    void Apply(Bitmap32 &bitmap) const;

    std::array<TChannelLevels, 5> Channels;
    int TableChannels() const { return tableChannels_; }
    const std::vector<uint8_t> &Table() const { return table_; }

private:
    std::vector<uint8_t> table_;
    int tableChannels_ = 0;
};

// Colour mode 1: the histogram's automatic levels for red, green and blue.
void AutoLevelsBitmap32(Bitmap32 &bitmap);
// Colour mode 2: every channel (alpha too) stretched so that about one in a
// thousand pixels reaches 255.
void WhitePointStretch(Bitmap32 &bitmap);
// Colour mode 3: red, green and blue equalised; alpha becomes 255.
void EqualiseBitmap32(Bitmap32 &bitmap);
// Colour mode 4: the range of all colour values stretched to 0..255; alpha 255.
void RangeStretch(Bitmap32 &bitmap);
// Red, green and blue all become the weighted grey; alpha stays.
void MonoChannelMix(Bitmap32 &bitmap, bool normalise, bool clipOverflow, float red, float green,
                    float blue);
// Every pixel takes the hue and saturation of the colour with its own lightness.
void ToneBitmap32(Bitmap32 &bitmap, int red, int green, int blue);
// Effects 0..4 are grey mixes, 5..9 colourise; other numbers do nothing.
void ApplyPhotoEffect(Bitmap32 &bitmap, int effect);
