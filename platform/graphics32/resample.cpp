#include "platform/graphics32/resample.h"

#include "platform/graphics32/pixel_buffers.h"

#include <QThreadPool>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_threadCount{0};
std::atomic<bool> g_vectorised{true};

QThreadPool &HelperPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // never freed: helpers may run at exit
        p->setMaxThreadCount(int(std::max(1u, std::thread::hardware_concurrency())));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// Below this much work per thread a thread costs more than it saves.
constexpr qint64 kMinWorkPerThread = 1 << 18; // source samples weighed

// Runs Work(worker, from, to) over rows 0..Rows-1 in blocks, on Threads
// threads at most (the caller's one among them). Work must not throw.
template <typename F>
void ForEachRowBlock(int rows, int threads, const F &work) {
    threads = std::clamp(threads, 1, std::max(1, rows));
    if (threads == 1) {
        work(0, 0, rows);
        return;
    }
    // Several blocks per thread even out rows of unequal cost.
    const int blocks = std::min(rows, threads * 4);
    std::atomic<int> next{0};
    const auto run = [&](int worker) {
        for (int b = next++; b < blocks; b = next++)
            work(worker, int(qint64(rows) * b / blocks), int(qint64(rows) * (b + 1) / blocks));
    };
    // Helpers come from a pool that lives as long as the program: starting
    // and joining threads on every draw cost more than small pictures take.
    // A helper that starts after the caller is done finds nothing to do and
    // no longer touches this frame.
    struct Share {
        std::mutex mutex;
        std::condition_variable idle;
        bool closed = false;
        int active = 0;
        std::function<void(int)> run;
    };
    const auto share = std::make_shared<Share>();
    share->run = run;
    for (int t = 1; t < threads; ++t) {
        const bool started = HelperPool().tryStart([share, t] {
            {
                std::lock_guard lock(share->mutex);
                if (share->closed)
                    return;
                ++share->active;
            }
            share->run(t);
            std::lock_guard lock(share->mutex);
            if (--share->active == 0)
                share->idle.notify_all();
        });
        if (!started)
            break; // every helper busy: the others share the blocks
    }
    run(0);
    std::unique_lock lock(share->mutex);
    share->closed = true;
    share->idle.wait(lock, [&] { return share->active == 0; });
}

// The threads worth using for Work source samples.
int ThreadsFor(qint64 work) {
    int threads = g_threadCount.load();
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<qint64>(work / kMinWorkPerThread, 1, threads));
}

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double LinearKernel(double x) {
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double Sinc(double x) {
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double LanczosKernel(double x) {
    x = std::fabs(x);
    return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// The source pixels and fixed-point weights that make up one output pixel.
struct Contributions {
    std::vector<int> first; // first source index per output pixel
    std::vector<int> count;
    std::vector<int> offset; // into weights
    std::vector<int> weights;
};

// Output pixels outStart..outEnd-1 of an axis of DstLen pixels taken from
// source pixels SrcStart..SrcStart+SrcLen-1.
Contributions BuildContributions(int srcStart, int srcLen, int dstLen, int outStart, int outEnd,
                                 TStretchFilter filter) {
    Contributions c;
    const int n = outEnd - outStart;
    c.first.resize(n);
    c.count.resize(n);
    c.offset.resize(n);
    const double scale = double(srcLen) / double(dstLen);
    const double support = filter == TStretchFilter::sfLanczos ? 3.0 : 1.0;
    const double widen = std::max(1.0, scale);
    const double reach = support * widen;
    std::vector<double> w;
    for (int k = 0; k < n; ++k) {
        const int i = outStart + k;
        const double centre = (i + 0.5) * scale;
        c.offset[k] = int(c.weights.size());
        if (filter == TStretchFilter::sfNearest) {
            const int sx = std::clamp(int(std::floor(centre)), 0, srcLen - 1);
            c.first[k] = srcStart + sx;
            c.count[k] = 1;
            c.weights.push_back(kWeightOne);
            continue;
        }
        const int left = std::max(0, int(std::floor(centre - reach + 0.5)));
        const int right = std::min(srcLen, int(std::floor(centre + reach + 0.5)));
        w.clear();
        double sum = 0.0;
        for (int j = left; j < right; ++j) {
            const double x = (j + 0.5 - centre) / widen;
            const double v = filter == TStretchFilter::sfLanczos ? LanczosKernel(x) : LinearKernel(x);
            w.push_back(v);
            sum += v;
        }
        if (w.empty() || std::fabs(sum) < 1e-12) {
            // Degenerate window: fall back to the nearest pixel.
            c.first[k] = srcStart + std::clamp(int(std::floor(centre)), 0, srcLen - 1);
            c.count[k] = 1;
            c.weights.push_back(kWeightOne);
            continue;
        }
        c.first[k] = srcStart + left;
        c.count[k] = int(w.size());
        int total = 0;
        int largest = 0;
        for (size_t j = 0; j < w.size(); ++j) {
            const int q = int(std::lround(w[j] / sum * kWeightOne));
            c.weights.push_back(q);
            total += q;
            if (std::abs(q) > std::abs(c.weights[c.offset[k] + largest]))
                largest = int(j);
        }
        // The weights must add up to exactly one, or flat areas drift.
        c.weights[c.offset[k] + largest] += kWeightOne - total;
    }
    return c;
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The weights fit the processor's 16-bit multiplications (they always do
// but for degenerate kernels).
bool WeightsFit16(const Contributions &c) {
    return std::all_of(c.weights.begin(), c.weights.end(), [](int w) { return w >= -32768 && w <= 32767; });
}

#if defined(__SSE2__)
// The horizontal pass of one source row, four channels at a time and two
// source pixels per multiplication: the same sums as the plain loop below,
// exactly (products and sums stay within 32 bits).
void HorizontalRowSse2(const uchar *s, int16_t *t, int cw, const Contributions &cx) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    for (int x = 0; x < cw; ++x) {
        const int *w = cx.weights.data() + cx.offset[x];
        const uchar *p = s + size_t(cx.first[x]) * 4;
        const int n = cx.count[x];
        __m128i acc = zero;
        int j = 0;
        for (; j + 1 < n; j += 2, p += 8) {
            // b0 g0 r0 a0 b1 g1 r1 a1 as 16 bits, then paired by channel.
            __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero);
            px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
            const __m128i ww = _mm_set1_epi32(int((quint32(quint16(w[j + 1])) << 16) | quint16(w[j])));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, ww));
        }
        if (j < n) {
            qint32 last;
            std::memcpy(&last, p, 4);
            const __m128i px =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(quint16(w[j]))));
        }
        const __m128i v = _mm_srai_epi32(_mm_add_epi32(acc, half), kWeightBits);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(t), _mm_packs_epi32(v, v));
        t += 4;
    }
}

// The vertical pass of one output row: Sum gets the weighted rows, Out the
// clamped bytes, eight values at a time.
void VerticalRowSse2(const int16_t *tmp, size_t rowStride, int rowFirst, const Contributions &cy, int y, int *sum,
                     uchar *out) {
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    size_t i = 0;
    for (; i + 8 <= rowStride; i += 8) {
        __m128i lo = half, hi = half;
        const int *w = cy.weights.data() + cy.offset[y];
        for (int j = 0, n = cy.count[y]; j < n; ++j) {
            const __m128i t = _mm_loadu_si128(
                reinterpret_cast<const __m128i *>(tmp + size_t(cy.first[y] + j - rowFirst) * rowStride + i));
            const __m128i wj = _mm_set1_epi16(int16_t(w[j]));
            const __m128i pl = _mm_mullo_epi16(t, wj), ph = _mm_mulhi_epi16(t, wj);
            lo = _mm_add_epi32(lo, _mm_unpacklo_epi16(pl, ph));
            hi = _mm_add_epi32(hi, _mm_unpackhi_epi16(pl, ph));
        }
        lo = _mm_srai_epi32(lo, kWeightBits);
        hi = _mm_srai_epi32(hi, kWeightBits);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), bytes);
    }
    // The rest, as the plain loop does it.
    for (size_t k = i; k < rowStride; ++k)
        sum[k] = kWeightOne / 2;
    const int *w = cy.weights.data() + cy.offset[y];
    for (int j = 0, n = cy.count[y]; j < n; ++j) {
        const int16_t *t = tmp + size_t(cy.first[y] + j - rowFirst) * rowStride;
        for (size_t k = i; k < rowStride; ++k)
            sum[k] += w[j] * t[k];
    }
    for (size_t k = i; k < rowStride; ++k)
        out[k] = uchar(Clamp255(sum[k] >> kWeightBits));
}
#endif

QImage StretchNearest(const QImage &src, const QRect &srcRect, int dstWidth, int dstHeight,
                      const QRect &clip) {
    const Contributions cx = BuildContributions(srcRect.x(), srcRect.width(), dstWidth, clip.left(),
                                                clip.left() + clip.width(), TStretchFilter::sfNearest);
    const Contributions cy = BuildContributions(srcRect.y(), srcRect.height(), dstHeight, clip.top(),
                                                clip.top() + clip.height(), TStretchFilter::sfNearest);
    QImage out(clip.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < clip.height(); ++y) {
        const auto *s = reinterpret_cast<const TColor32 *>(src.constScanLine(cy.first[y]));
        auto *d = reinterpret_cast<TColor32 *>(out.scanLine(y));
        for (int x = 0; x < clip.width(); ++x)
            d[x] = s[cx.first[x]];
    }
    return out;
}

} // namespace

QImage StretchImage(const QImage &srcIn, const QRect &srcRectIn, int dstWidth, int dstHeight,
                    const QRect &clipIn, TStretchFilter filter) {
    if (srcIn.isNull() || dstWidth <= 0 || dstHeight <= 0)
        return {};
    const QRect srcRect = srcRectIn.intersected(srcIn.rect());
    const QRect clip = clipIn.intersected(QRect(0, 0, dstWidth, dstHeight));
    if (srcRect.isEmpty() || clip.isEmpty())
        return {};
    const QImage src = srcIn.format() == QImage::Format_ARGB32
                           ? srcIn
                           : srcIn.convertToFormat(QImage::Format_ARGB32);
    if (filter == TStretchFilter::sfNearest)
        return StretchNearest(src, srcRect, dstWidth, dstHeight, clip);

    try {
        const Contributions cx = BuildContributions(srcRect.x(), srcRect.width(), dstWidth, clip.left(),
                                                    clip.left() + clip.width(), filter);
        const Contributions cy = BuildContributions(srcRect.y(), srcRect.height(), dstHeight, clip.top(),
                                                    clip.top() + clip.height(), filter);
        const int cw = clip.width();
        const int ch = clip.height();
        const int rowFirst = cy.first.front();
        int rowEnd = rowFirst;
        for (int k = 0; k < ch; ++k)
            rowEnd = std::max(rowEnd, cy.first[k] + cy.count[k]);

        // Horizontal pass into 16-bit rows: Lanczos overshoots below 0 and
        // above 255, and clamping only once at the end keeps that precision.
        // Only the source rows that the vertical pass reads, only the
        // clip's columns.
        const size_t rowStride = size_t(cw) * 4;
        const int tmpRows = rowEnd - rowFirst;
        // Not cleared: every value is written before it is read. A big one
        // is a kept buffer, written without the kernel's page faults.
        const TPixelScratch scratch(qsizetype(size_t(tmpRows) * rowStride * sizeof(int16_t)));
        if (!scratch.Data())
            return {};
        int16_t *const tmp = reinterpret_cast<int16_t *>(scratch.Data());
        const qint64 tapsX = qint64(cx.weights.size());
#if defined(__SSE2__)
        const bool vectorised = g_vectorised && WeightsFit16(cx) && WeightsFit16(cy);
#else
        const bool vectorised = false;
#endif
        ForEachRowBlock(tmpRows, ThreadsFor(tapsX * tmpRows), [&](int, int from, int to) {
            for (int sy = rowFirst + from; sy < rowFirst + to; ++sy) {
                const uchar *s = src.constScanLine(sy);
                int16_t *t = tmp + size_t(sy - rowFirst) * rowStride;
#if defined(__SSE2__)
                if (vectorised) {
                    HorizontalRowSse2(s, t, cw, cx);
                    continue;
                }
#endif
                for (int x = 0; x < cw; ++x) {
                    const int *w = cx.weights.data() + cx.offset[x];
                    const uchar *p = s + size_t(cx.first[x]) * 4;
                    int b = 0, g = 0, r = 0, a = 0;
                    for (int j = 0, n = cx.count[x]; j < n; ++j, p += 4) {
                        b += w[j] * p[0];
                        g += w[j] * p[1];
                        r += w[j] * p[2];
                        a += w[j] * p[3];
                    }
                    constexpr int half = kWeightOne / 2;
                    t[0] = int16_t((b + half) >> kWeightBits);
                    t[1] = int16_t((g + half) >> kWeightBits);
                    t[2] = int16_t((r + half) >> kWeightBits);
                    t[3] = int16_t((a + half) >> kWeightBits);
                    t += 4;
                }
            }
        });

        QImage out(clip.size(), QImage::Format_ARGB32);
        if (out.isNull())
            return out;
        // One accumulator row per thread, made before any thread starts.
        const int threads = ThreadsFor(qint64(cy.weights.size()) * cw);
        std::vector<std::vector<int>> acc(static_cast<size_t>(threads), std::vector<int>(rowStride));
        uchar *const outBits = out.bits();
        const qsizetype outStride = out.bytesPerLine();
        ForEachRowBlock(ch, threads, [&](int worker, int from, int to) {
            std::vector<int> &sum = acc[size_t(worker)];
            for (int y = from; y < to; ++y) {
#if defined(__SSE2__)
                if (vectorised) {
                    VerticalRowSse2(tmp, rowStride, rowFirst, cy, y, sum.data(), outBits + y * outStride);
                    continue;
                }
#endif
                std::fill(sum.begin(), sum.end(), kWeightOne / 2);
                const int *w = cy.weights.data() + cy.offset[y];
                for (int j = 0, n = cy.count[y]; j < n; ++j) {
                    const int16_t *t = tmp + size_t(cy.first[y] + j - rowFirst) * rowStride;
                    const int wj = w[j];
                    for (size_t i = 0; i < rowStride; ++i)
                        sum[i] += wj * t[i];
                }
                uchar *d = outBits + y * outStride;
                for (size_t i = 0; i < rowStride; ++i)
                    d[i] = uchar(Clamp255(sum[i] >> kWeightBits));
            }
        });
        return out;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void SetResampleThreadCount(int count) { g_threadCount = std::max(0, count); }

void SetResampleVectorised(bool on) { g_vectorised = on; }

int ResampleThreadCount() {
    const int count = g_threadCount.load();
    return count > 0 ? count : int(std::max(1u, std::thread::hardware_concurrency()));
}
