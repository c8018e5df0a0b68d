#include "editors/imagefilters/noise_filters.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

TNoiseProgressProc NoiseProgressHook = nullptr;
QObject *NoiseProgressSender = nullptr;

namespace {

// Lets the progress window repaint and reports; true when cancelled. A
// picture one row high counts as done rather than dividing by zero.
bool ReportRow(int row, int height, int base, int span) {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (!NoiseProgressHook)
        return false;
    const double part = height > 1 ? double(row) / double(height - 1) : 1.0;
    bool cancel = false;
    NoiseProgressHook(NoiseProgressSender, base + int(std::lround(part * span)), cancel);
    return cancel;
}

// One pass of the selective blur along a line of Count pixels whose bytes
// lie Stride bytes apart (Stride 4 along a row); Pick gives the byte of
// channel c of pixel i of the input line.
template <typename Pick>
void BlurLine(const TSingleDynArray &kernel, int g, int threshold, int count, Pick pick, quint8 *out,
              int outStride) {
    for (int i = 0; i < count; ++i) {
        const int first = std::max(0, i - g), last = std::min(count - 1, i + g);
        for (int c = 0; c < 4; ++c) {
            const int v = pick(i, c);
            float sum = 0.0f, weights = 0.0f;
            for (int k = first; k <= last; ++k) {
                const int h = pick(k, c);
                if (h < v - threshold || h > v + threshold)
                    continue;
                const float wgt = kernel[size_t(std::abs(k - i))];
                sum += wgt * float(h);
                weights += wgt;
            }
            const float r = std::nearbyint(sum / weights);
            out[size_t(i) * size_t(outStride) + size_t(c)] = quint8(std::clamp(int(r), 0, 255));
        }
    }
}

} // namespace

void BuildGaussianKernel(TSingleDynArray &Kernel, float Radius) {
    // Without a radius there is no bell: the centre alone.
    if (!(Radius > 0.0f) || !std::isfinite(Radius)) {
        Kernel.assign(1, 1.0f);
        return;
    }
    const int g = int(std::ceil(Radius));
    const double sigma = double(Radius) / 3.329042969;
    const double c = -0.5 / (sigma * sigma);
    const double norm = 1.0 / std::sqrt(2.0 * std::numbers::pi * sigma);
    Kernel.resize(size_t(g) + 1);
    for (int i = 0; i <= g; ++i)
        Kernel[size_t(i)] = float(std::exp(c * double(i) * double(i)) * norm);
}

bool SelectiveGaussianBlur(Bitmap32 &Src, Bitmap32 &Work, int Threshold, float Radius) {
    const int w = Src.Width(), h = Src.Height();
    if (w <= 0 || h <= 0) {
        Work.SetEmpty();
        return true;
    }
    if (!Work.SetSize(w, h))
        return false;
    TSingleDynArray kernel;
    BuildGaussianKernel(kernel, Radius);
    const int g = int(kernel.size()) - 1;

    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const quint8 *>(Src.ScanLine(y));
        auto *out = reinterpret_cast<quint8 *>(Work.ScanLine(y));
        BlurLine(kernel, g, Threshold, w, [in](int i, int c) { return int(in[i * 4 + c]); }, out, 4);
        if (y % 10 == 0 && ReportRow(y, h, 0, 50))
            return false;
    }

    // Column by column would thrash the cache; each output row gathers its
    // column neighbours from the rows of Work above and below.
    std::vector<const quint8 *> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = reinterpret_cast<const quint8 *>(Work.ScanLine(y));
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<quint8 *>(Src.ScanLine(y));
        const int first = std::max(0, y - g), last = std::min(h - 1, y + g);
        const quint8 *centre = rows[size_t(y)];
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                const size_t at = size_t(x) * 4 + size_t(c);
                const int v = centre[at];
                float sum = 0.0f, weights = 0.0f;
                for (int k = first; k <= last; ++k) {
                    const int hv = rows[size_t(k)][at];
                    if (hv < v - Threshold || hv > v + Threshold)
                        continue;
                    const float wgt = kernel[size_t(std::abs(k - y))];
                    sum += wgt * float(hv);
                    weights += wgt;
                }
                out[at] = quint8(std::clamp(int(std::nearbyint(sum / weights)), 0, 255));
            }
        }
        if (y % 10 == 0 && ReportRow(y, h, 50, 50)) {
            Src.Changed();
            return false;
        }
    }
    Work.Assign(Src.Image().copy());
    Src.Changed();
    return true;
}

void NoiseFilter(Bitmap32 &Bitmap, int Radius, int Ignored) {
    Q_UNUSED(Ignored);
    if (Radius < 1)
        return;
    Bitmap32 work;
    // The second pass writes straight into the picture; a completed blur
    // leaves nothing to copy back but the change signal, sent by the blur.
    SelectiveGaussianBlur(Bitmap, work, 8, float(Radius));
}

void SortBytes(quint8 *Buffer, int Low, int High) {
    while (Low < High) {
        int i = Low, j = High;
        const quint8 pivot = Buffer[Low + (High - Low) / 2];
        do {
            while (Buffer[i] < pivot)
                ++i;
            while (Buffer[j] > pivot)
                --j;
            if (i <= j) {
                std::swap(Buffer[i], Buffer[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (Low < j)
            SortBytes(Buffer, Low, j);
        Low = i;
    }
}

void Despeckle(Bitmap32 &Bitmap, int Radius, int BlackLevel, int WhiteLevel) {
    Radius = std::min(Radius, 15);
    const int w = Bitmap.Width(), h = Bitmap.Height();
    if (Radius < 1 || w <= 0 || h <= 0)
        return;
    constexpr int kRingRows = 64, kBlockRows = 32;
    const size_t rowBytes = size_t(w) * 4;
    // Unfiltered input rows, row r in slot r mod 64: the window of 2 × 15 + 1
    // rows plus one block read ahead always fits.
    std::vector<quint8> ring(rowBytes * kRingRows);
    std::vector<quint8> outRow(rowBytes);
    std::vector<quint8> sortBuf(size_t(2 * Radius + 1) * size_t(2 * Radius + 1));
    auto ringRow = [&](int r) { return ring.data() + size_t(r % kRingRows) * rowBytes; };
    int nextRow = 0;
    auto readBlock = [&] {
        const int end = std::min(h, nextRow + kBlockRows);
        for (; nextRow < end; ++nextRow)
            std::memcpy(ringRow(nextRow), Bitmap.ScanLine(nextRow), rowBytes);
    };
    readBlock();

    for (int y = 0; y < h; ++y) {
        if (y + Radius >= nextRow && nextRow < h)
            readBlock();
        int d = Radius;
        std::memcpy(outRow.data(), ringRow(y), rowBytes);
        if (y >= Radius && y < h - Radius) {
            for (size_t j = 0; j < rowBytes; ++j) {
                const int x = int(j / 4), c = int(j % 4);
                const int x0 = std::max(0, x - d), x1 = std::min(w - 1, x + d);
                int n = 0, dark = 0, bright = 0;
                for (int r = y - d; r <= y + d; ++r) {
                    const quint8 *src = ringRow(r);
                    for (int xx = x0; xx <= x1; ++xx) {
                        const int v = src[size_t(xx) * 4 + size_t(c)];
                        if (v <= BlackLevel)
                            ++dark;
                        else if (v >= WhiteLevel)
                            ++bright;
                        else
                            sortBuf[size_t(n++)] = quint8(v);
                    }
                }
                // The middle value of the sorted list; for an even count the
                // upper of the two middle ones.
                if (n > 1) {
                    SortBytes(sortBuf.data(), 0, n - 1);
                    outRow[j] = sortBuf[size_t(n / 2)];
                }
                if (dark >= d || bright >= d)
                    d = std::min(d + 1, Radius);
                else
                    d = std::max(d - 1, 1);
            }
        }
        std::memcpy(Bitmap.ScanLine(y), outRow.data(), rowBytes);
        if (y % 10 == 0 && ReportRow(y, h, 0, 100))
            break;
    }
    Bitmap.Changed();
}
