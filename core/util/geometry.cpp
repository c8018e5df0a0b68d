#include "core/util/geometry.h"

#include "core/util/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QSize FitSizeInBox(int W, int H, int BoxW, int BoxH) {
    if (W <= 0 || H <= 0)
        return {-1, -1};
    const double r = static_cast<double>(W) / H;
    if (r > static_cast<double>(BoxW) / BoxH)
        return {BoxW, RoundHalfEvenInt(BoxW / r)};
    return {RoundHalfEvenInt(r * BoxH), BoxH};
}

QSizeF FitSizeInBoxF(float W, float H, float BoxW, float BoxH) {
    if (!(W > 0) || !(H > 0))
        return {-1, -1};
    const float r = W / H;
    if (r > BoxW / BoxH)
        return {BoxW, static_cast<float>(RoundHalfEven(BoxW / r))};
    return {static_cast<float>(RoundHalfEven(r * BoxH)), BoxH};
}

QSize CoverSizeForBox(int W, int H, int BoxW, int BoxH) {
    if (W <= 0 || H <= 0)
        return {BoxW, BoxH};
    const double r = static_cast<double>(W) / H;
    if (static_cast<double>(BoxW) / BoxH > r)
        return {BoxW, RoundHalfEvenInt(BoxW / r)};
    return {RoundHalfEvenInt(BoxH * r), BoxH};
}

QRect CenterFitRect(int BoxW, int BoxH, int ImgW, int ImgH) {
    if (ImgW <= 0 || ImgH <= 0)
        return {};
    const double r = static_cast<double>(ImgW) / ImgH;
    if (r > static_cast<double>(BoxW) / BoxH) {
        const int h = RoundHalfEvenInt(BoxW / r);
        const int top = (BoxH - h) / 2;
        return {0, top, BoxW, h};
    }
    const int w = RoundHalfEvenInt(r * BoxH);
    const int left = (BoxW - w) / 2;
    return {left, 0, w, BoxH};
}

QString CenterFitRectText(int BoxW, int BoxH, int ImgW, int ImgH) {
    const QRect r = CenterFitRect(BoxW, BoxH, ImgW, ImgH);
    return FormatText(u"%d;%d;%d;%d", {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
}

QRectF RotatedRectBounds(float Angle, float W, float H, float CX, float CY) {
    const double a = static_cast<double>(Angle) * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double hw = W / 2.0, hh = H / 2.0;
    const double xs[4] = {-hw, hw, hw, -hw};
    const double ys[4] = {-hh, -hh, hh, hh};
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = CX + xs[i] * c - ys[i] * s;
        const double y = CY + xs[i] * s + ys[i] * c;
        if (i == 0 || x < left)
            left = x;
        if (i == 0 || x > right)
            right = x;
        if (i == 0 || y < top)
            top = y;
        if (i == 0 || y > bottom)
            bottom = y;
    }
    // Single precision, as the stored rectangles are.
    const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    return QRectF(QPointF(f(left), f(top)), QPointF(f(right), f(bottom)));
}
