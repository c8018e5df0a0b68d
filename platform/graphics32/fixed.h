#pragma once
// 16.16 fixed-point numbers: the view maps between control and bitmap
// coordinates with them, and element outlines are kept in them.

#include <QtGlobal>

using TFixed = qint32;
inline constexpr TFixed FixedOne = 65536;

struct TFixedPoint {
    TFixed X = 0;
    TFixed Y = 0;
    friend bool operator==(const TFixedPoint &, const TFixedPoint &) = default;
};

// Rounded to the nearest 1/65536; values beyond ±32767 are clamped there.
constexpr TFixed ToFixed(double v) {
    constexpr double limit = 32767.0 * FixedOne;
    const double scaled = v * FixedOne;
    if (!(scaled == scaled)) // NaN
        return 0;
    if (scaled >= limit)
        return static_cast<TFixed>(limit);
    if (scaled <= -limit)
        return static_cast<TFixed>(-limit);
    return scaled >= 0 ? static_cast<TFixed>(scaled + 0.5) : -static_cast<TFixed>(-scaled + 0.5);
}

constexpr double FixedToFloat(TFixed v) {
    return static_cast<double>(v) / FixedOne;
}
// Towards minus infinity (the shift of a negative value is arithmetic).
constexpr int FixedFloor(TFixed v) {
    return v >> 16;
}
constexpr int FixedRound(TFixed v) {
    return static_cast<int>((static_cast<qint64>(v) + FixedOne / 2) >> 16);
}
// (A × B) >> 16 computed on 64 bits, rounded towards minus infinity.
constexpr TFixed FixedMul(TFixed a, TFixed b) {
    return static_cast<TFixed>((static_cast<qint64>(a) * b) >> 16);
}
