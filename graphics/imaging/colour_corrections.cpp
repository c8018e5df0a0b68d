/*
 * Colour filters that each build lookup tables, or use a formula per pixel, and push every pixel
 * through them in place. THistogram32 counts five channels. TLevels32 turns level rows into a
 * table through AutoLevels, then BuildTable, then Apply, and AutoLevelsBitmap32 makes these calls
 * in that order. The stretch and equalise filters read the same histogram but build their own
 * tables, which they apply through MapChannels. ApplyPhotoEffect chooses between MonoChannelMix
 * and ToneBitmap32 by number.
 */
#include "graphics/imaging/colour_corrections.h"

#include "platform/graphics32/hsl.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaster = 0, kRed = 1, kGreen = 2, kBlue = 3, kAlpha = 4;

// The share of the pixels that automatic levels cut off at either end.
constexpr double kAutoLevelShare = 0.006;

int RoundEven(double v) {
    // nearbyint rounds halves to even under the default rounding mode. The result is held within
    // ±2^30; an infinity goes to the bound of its sign, and NaN goes to the negative bound because
    // NaN > 0 is false.
    if (!std::isfinite(v))
        return v > 0 ? 1 << 30 : -(1 << 30);
    return int(std::clamp(std::nearbyint(v), -double(1 << 30), double(1 << 30)));
}

uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Maps the four channels of every pixel through one table each (alpha last).
void MapChannels(Bitmap32 &bitmap, const uint8_t *red, const uint8_t *green, const uint8_t *blue,
                 const uint8_t *alpha) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = p[x];
            p[x] = Color32(red[RedComponent(c)], green[GreenComponent(c)], blue[BlueComponent(c)],
                           alpha[AlphaComponent(c)]);
        }
    }
    bitmap.Changed();
}

std::array<uint8_t, 256> IdentityTable() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(i);
    return t;
}

std::array<uint8_t, 256> OpaqueTable() {
    std::array<uint8_t, 256> t{};
    t.fill(255);
    return t;
}

} // namespace

void THistogram32::Calculate(const Bitmap32 &bitmap) {
    for (auto &bin : bins_)
        bin.fill(0);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const int r = RedComponent(p[x]), g = GreenComponent(p[x]), b = BlueComponent(p[x]);
            // bins_ is indexed by value first and channel second; the master column counts each
            // pixel once, at its largest colour value.
            ++bins_[std::max({r, g, b})][kMaster];
            ++bins_[r][kRed];
            ++bins_[g][kGreen];
            ++bins_[b][kBlue];
            ++bins_[AlphaComponent(p[x])][kAlpha];
        }
    }
}

quint32 THistogram32::Count(int channel, int bin) const {
    if (channel < 0 || channel > 4 || bin < 0 || bin > 255)
        return 0;
    return bins_[bin][channel];
}

quint64 THistogram32::Sum(int channel, int first, int last) const {
    if (channel < 0 || channel > 4 || first < 0 || last > 255 || last < first)
        return 0;
    quint64 sum = 0;
    for (int i = first; i <= last; ++i)
        sum += bins_[i][channel];
    return sum;
}

void TLevels32::ResetChannel(int channel) {
    if (channel >= 0 && channel < int(Channels.size()))
        Channels[channel] = TChannelLevels();
}

void TLevels32::AutoLevels(const THistogram32 &histogram) {
    ResetChannel(kMaster);
    for (int channel : {kRed, kGreen, kBlue})
        AutoLevelChannel(histogram, channel);
}

void TLevels32::AutoLevelChannel(const THistogram32 &histogram, int channel) {
    if (channel < 0 || channel > 4)
        return;
    TChannelLevels &c = Channels[channel];
    c.Gamma = 1.0;
    c.OutputLow = 0;
    c.OutputHigh = 255;
    const quint64 total = histogram.Sum(channel, 0, 255);
    if (total == 0) {
        c.InputLow = c.InputHigh = 0;
        return;
    }
    const double t = double(total);
    // Stop where adding the next bin would move the share away from the target.
    quint64 sum = 0;
    // InputLow is the first bin i where leaving out bin i keeps the share nearer the target than
    // adding it. With 1000 pixels and bins 0, 1, 2 holding 2, 3, 5: at i = 1 the shares are 0.002
    // against 0.005, so the search goes on; at i = 2 they are 0.005 against 0.010, so InputLow = 2
    // and 5 pixels fall below it.
    for (int i = 1; i <= 255; ++i) {
        sum += histogram.Count(channel, i - 1);
        const double share = sum / t, next = (sum + histogram.Count(channel, i)) / t;
        if (std::fabs(share - kAutoLevelShare) < std::fabs(next - kAutoLevelShare)) {
            c.InputLow = i;
            break;
        }
    }
    sum = 0;
    for (int n = 254; n >= 0; --n) {
        sum += histogram.Count(channel, n + 1);
        const double share = sum / t, next = (sum + histogram.Count(channel, n)) / t;
        if (std::fabs(share - kAutoLevelShare) < std::fabs(next - kAutoLevelShare)) {
            c.InputHigh = n;
            break;
        }
    }
}

double TLevels32::Transfer(int count, int channel, double x) const {
    const auto row = [&x](const TChannelLevels &c) {
        // With InputLow 10, InputHigh 210 and x = 110/255, t = 0.5; gamma 1 and output 0..255 turn
        // that into 127.5, so x becomes 0.5 again.
        double t = c.InputHigh != c.InputLow ? (255 * x - c.InputLow) / double(c.InputHigh - c.InputLow)
                                             : 255 * x - c.InputLow;
        if (c.Gamma != 0)
            t = t >= 0 ? std::pow(t, 1 / c.Gamma) : -std::pow(-t, 1 / c.Gamma);
        if (c.OutputHigh >= c.OutputLow)
            t = t * (c.OutputHigh - c.OutputLow) + c.OutputLow;
        else
            t = c.OutputLow - t * (c.OutputLow - c.OutputHigh);
        x = t / 255;
    };
    if (count == 1) {
        row(Channels[kMaster]);
        return x;
    }
    // Apart from a count of 1, table channel c uses the row Channels[c + 1], so table channel 0 is
    // red.
    if (channel < 0 || channel + 1 >= int(Channels.size()))
        return x;
    row(Channels[channel + 1]);
    // In 2- and 4-channel tables the last channel is alpha and gets no master row; with count 4,
    // channel 3 uses Channels[4] alone.
    const bool alpha = (count == 2 || count == 4) && channel == count - 1;
    if (!alpha)
        row(Channels[kMaster]);
    return x;
}

void TLevels32::BuildTable(int count, bool clipOverflow) {
    count = std::clamp(count, 0, 4);
    // Channel c's 256 entries start at c × 256; Apply reads them as four consecutive tables.
    table_.assign(size_t(count) * 256, 0);
    tableChannels_ = count;
    for (int channel = 0; channel < count; ++channel)
        for (int j = 0; j < 256; ++j) {
            int v = RoundEven(255 * Transfer(count, channel, j / 255.0) + 0.5);
            if (clipOverflow && v > 255)
                v = 0;
            table_[size_t(channel) * 256 + j] = Clamp255(v);
        }
}

void TLevels32::Apply(Bitmap32 &bitmap) const {
    if (tableChannels_ != 4)
        return;
    const uint8_t *t = table_.data();
    MapChannels(bitmap, t, t + 256, t + 512, t + 768);
}

void AutoLevelsBitmap32(Bitmap32 &bitmap) {
    const THistogram32 histogram(bitmap);
    TLevels32 levels;
    levels.AutoLevels(histogram);
    levels.BuildTable(4, false);
    levels.Apply(bitmap);
}

void WhitePointStretch(Bitmap32 &bitmap) {
    const THistogram32 histogram(bitmap);
    qint64 threshold = qint64(bitmap.Width()) * bitmap.Height() / 1000;
    std::array<std::array<uint8_t, 256>, 4> tables;
    const int channels[4] = {kRed, kGreen, kBlue, kAlpha};
    for (int k = 0; k < 4; ++k) {
        const int channel = channels[k];
        int low = 0, high = 0;
        qint64 sum = 0;
        for (int n = 255; n >= 1; --n) {
            sum += histogram.Count(channel, n);
            if (sum > threshold) {
                high = n;
                break;
            }
        }
        // When no bin passes the threshold, high stays 0 and the range falls back to the lowest
        // and highest non-empty bins. The threshold of 0 set here then holds for the channels that
        // follow.
        if (high == low) {
            for (low = 0; low < 255 && histogram.Count(channel, low) == 0; ++low) {
            }
            for (high = 255; high > 0 && histogram.Count(channel, high) == 0; --high) {
            }
            threshold = 0;
        }
        std::array<uint8_t, 256> &t = tables[k];
        for (int v = 0; v < 256; ++v) {
            if (low == high || low > high)
                t[v] = uint8_t(v);
            else if (v < low)
                t[v] = 0;
            else if (v > high)
                t[v] = 255;
            else
                t[v] = Clamp255(RoundEven((v - low) * 65535.0 / (high - low)) / 257);
        }
    }
    MapChannels(bitmap, tables[0].data(), tables[1].data(), tables[2].data(), tables[3].data());
}

void EqualiseBitmap32(Bitmap32 &bitmap) {
    const THistogram32 histogram(bitmap);
    std::array<std::array<uint8_t, 256>, 3> tables;
    const int channels[3] = {kRed, kGreen, kBlue};
    for (int k = 0; k < 3; ++k) {
        std::array<quint64, 256> cumulative{};
        quint64 sum = 0;
        for (int v = 0; v < 256; ++v)
            cumulative[v] = sum += histogram.Count(channels[k], v);
        // Subtracting c0 sends bin 0 to 0 and the top of the cumulative count to 255. A range of 0
        // (every pixel in bin 0, or no pixels) leaves the channel as it is.
        const quint64 c0 = cumulative[0], range = cumulative[255] - c0;
        for (int v = 0; v < 256; ++v) {
            if (range == 0) {
                tables[k][v] = uint8_t(v);
                continue;
            }
            // If half of the pixels above bin 0 lie at or below v, this gives 32767.5, rounded to
            // 32768, and 32768 / 257.0 then rounds to 128.
            const int scaled = RoundEven(double(cumulative[v] - c0) * 65535.0 / double(range));
            tables[k][v] = Clamp255(RoundEven(scaled / 257.0));
        }
    }
    const std::array<uint8_t, 256> alpha = OpaqueTable();
    MapChannels(bitmap, tables[0].data(), tables[1].data(), tables[2].data(), alpha.data());
}

void RangeStretch(Bitmap32 &bitmap) {
    // The extremes are taken over red, green and blue together, so one table serves all three.
    int lo = 255, hi = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const int r = RedComponent(p[x]), g = GreenComponent(p[x]), b = BlueComponent(p[x]);
            lo = std::min({lo, r, g, b});
            hi = std::max({hi, r, g, b});
        }
    }
    std::array<uint8_t, 256> t = IdentityTable();
    if (lo < hi)
        for (int v = 0; v < 256; ++v)
            t[v] = v >= lo && v <= hi ? uint8_t((v - lo) * 255 / (hi - lo)) : 0;
    const std::array<uint8_t, 256> alpha = OpaqueTable();
    MapChannels(bitmap, t.data(), t.data(), t.data(), alpha.data());
}

void MonoChannelMix(Bitmap32 &bitmap, bool normalise, bool clipOverflow, float red, float green,
                    float blue) {
    const double sum = double(red) + double(green) + double(blue);
    // Normalising divides by the absolute sum of the weights: weights 1, 1, 1 turn (30, 60, 90)
    // into 180 / 3 = 60.
    const double n = normalise && sum != 0 ? 1 / std::fabs(sum) : 1;
    // Each channel's share, per value.
    std::array<double, 256> wr, wg, wb;
    for (int v = 0; v < 256; ++v) {
        wr[v] = v * double(red);
        wg[v] = v * double(green);
        wb[v] = v * double(blue);
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = p[x];
            double grey = (wr[RedComponent(c)] + wg[GreenComponent(c)] + wb[BlueComponent(c)]) * n;
            if (clipOverflow && grey > 255)
                grey = 0;
            const int g = Clamp255(RoundEven(grey));
            // The grey is made with alpha 0, so the OR keeps the pixel's own alpha byte.
            p[x] = (c & 0xFF000000u) | Color32(g, g, g, 0);
        }
    }
    bitmap.Changed();
}

void ToneBitmap32(Bitmap32 &bitmap, int red, int green, int blue) {
    float h = 0, s = 0, l = 0;
    RGBtoHSL(Color32(red, green, blue), h, s, l);
    // The result depends on the pixel's lightness alone.
    std::array<TColor32, 256> tone;
    for (int v = 0; v < 256; ++v)
        tone[v] = HSLtoRGB(h, s, v / 255.0f, 0);
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor32 c = p[x];
            const int light = Clamp255(
                RoundEven(0.3 * RedComponent(c) + 0.59 * GreenComponent(c) + 0.11 * BlueComponent(c)));
            p[x] = (c & 0xFF000000u) | tone[light];
        }
    }
    bitmap.Changed();
}

void ApplyPhotoEffect(Bitmap32 &bitmap, int effect) {
    struct Mix {
        float r, g, b;
    };
    static constexpr Mix kMixes[5] = {
        {0.3f, 0.59f, 0.11f}, {0.1f, 0.7f, 0.2f}, {0.78f, 0.22f, 0.0f}, {0.9f, 0.1f, 0.0f}, {0.6f, 0.28f, 0.12f},
    };
    static constexpr int kTones[5][3] = {
        {162, 132, 101}, {129, 115, 104}, {102, 109, 128}, {122, 115, 122}, {115, 110, 106},
    };
    // Each of the five mixes sums to 1, so normalising hardly changes it; effects 5..9 take row
    // effect − 5 of kTones.
    if (effect >= 0 && effect < 5)
        MonoChannelMix(bitmap, true, false, kMixes[effect].r, kMixes[effect].g, kMixes[effect].b);
    else if (effect >= 5 && effect < 10)
        ToneBitmap32(bitmap, kTones[effect - 5][0], kTones[effect - 5][1], kTones[effect - 5][2]);
}
