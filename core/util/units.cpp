/*
 * Converts lengths between millimetres, centimetres, inches, points and pixels, with resolution
 * given in dots per inch. A resolution of 0 means the primary screen's logical DPI, or 96 when
 * none is available, but only in functions that go through Res. An unknown unit code returns X
 * unchanged except for the rounding its function applies. Pixel results are rounded half to even,
 * and PixelsToMeasure rounds millimetres, centimetres and points to hundredths.
 */
#include "core/util/units.h"

#include "core/util/numbers.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <cmath>

// The selected unit and its label, starting at millimetres.
int CurrentMeasure = mcMillimetre;
QString CurrentMeasureUnit = QStringLiteral("mm");

namespace {

double ScreenResolution() {
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchX();
        // A reported DPI of zero or below falls through to 96.
        if (dpi > 0)
            return dpi;
    }
    return 96.0;
}

// Only exactly zero is replaced; other values are used as given.
double Res(double resolution) { return resolution == 0 ? ScreenResolution() : resolution; }

// Rounds half to even at two decimals: 8.4667 becomes 8.47.
double Hundredths(double v) { return RoundHalfEven(v * 100) / 100; }

} // namespace

qint32 MeasureToPixels(int Code, double Resolution, double X) {
    switch (Code) {
    case mcMillimetre: return RoundHalfEvenInt(Res(Resolution) * X / 25.4);
    case mcCentimetre: return RoundHalfEvenInt(Res(Resolution) * X / 2.54);
    case mcInch: return RoundHalfEvenInt(Res(Resolution) * X);
    // 10 pt at 72 dpi is 10/72 in, which is 10 pixels.
    case mcPoint: return RoundHalfEvenInt(X / 72 * Res(Resolution));
    default: return RoundHalfEvenInt(X);
    }
}

double MeasureToMM(int Code, double Resolution, double X) {
    switch (Code) {
    case mcPixel: return X / Res(Resolution) * 25.4;
    case mcCentimetre: return X * 10;
    case mcInch: return X * 25.4;
    case mcPoint: return X / 72 * 25.4;
    default: return X;
    }
}

double MeasureToPoints(int Code, double Resolution, double X) {
    switch (Code) {
    case mcPixel: return X / Res(Resolution) * 72;
    case mcMillimetre: return X / 25.4 * 72;
    case mcCentimetre: return X / 2.54 * 72;
    case mcInch: return X * 72;
    default: return X;
    }
}

double PixelsToMeasure(int Code, double Resolution, double X) {
    switch (Code) {
    case mcMillimetre: return Hundredths(X / Res(Resolution) * 25.4);
    case mcCentimetre: return Hundredths(X / Res(Resolution) * 2.54);
    // Inches are left unrounded, unlike the other units here.
    case mcInch: return X / Res(Resolution);
    case mcPoint: return Hundredths(X / Res(Resolution) * 72);
    default: return X;
    }
}

double MMToMeasure(int Code, double Resolution, double X) {
    switch (Code) {
    // 25.4 mm at 300 dpi is 300 pixels, rounded to a whole number.
    case mcPixel: return RoundHalfEven(X / 25.4 * Res(Resolution));
    case mcCentimetre: return X / 10;
    case mcInch: return X / 25.4;
    case mcPoint: return X / 25.4 * 72;
    default: return X;
    }
}

double PointsToMeasure(int Code, double Resolution, double X) {
    // Every unit is reached through inches: 36 pt is 0.5 in.
    const double inches = X / 72;
    switch (Code) {
    case mcPixel: return RoundHalfEven(inches * Res(Resolution));
    case mcMillimetre: return inches * 25.4;
    case mcCentimetre: return inches * 2.54;
    case mcInch: return inches;
    default: return X;
    }
}

void MMToMeasureText(int Code, double Resolution, int Decimals, QString &Text, double X) {
    // The value is narrowed to float before the whole-number check.
    const float value = static_cast<float>(MMToMeasure(Code, Resolution, X));
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    // Only Decimals == -1 with a whole value drops the decimals; every other case prints two, as
    // in "15.50".
    Text = locale.toString(static_cast<double>(value), 'f', Decimals == -1 && whole ? 0 : 2);
}

// These three use Resolution as given, with no screen fallback, so zero yields 0.
double MMToPixels(double Resolution, double X) { return RoundHalfEven(X / 25.4 * Resolution); }

qint64 MMToPixelsInt(double Resolution, double X) { return RoundHalfEvenInt64(X / 25.4 * Resolution); }

double MMToPixelsExact(double Resolution, double X) { return X / 25.4 * Resolution; }

double PixelsToWholeMM(double Resolution, double X) {
    // Unlike MMToPixels, this uses the screen fallback for zero resolution.
    return RoundHalfEven(X / Res(Resolution) * 25.4);
}

double MMToPoints(double X) { return X / 25.4 * 72; }

double PointsToMM(double X) { return X / 72 * 25.4; }
