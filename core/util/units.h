#pragma once
// Conversions between the program's measure units. Measure codes, as stored
// in settings: 0 pixel, 1 millimetre, 2 centimetre, 3 inch, 4 point (1/72 in).
// Resolutions are pixels per inch; a resolution of 0 stands for the screen's
// logical resolution, except in the MMToPixels family. Rounding is to the
// nearest integer with halves to the even neighbour.

#include <QString>

enum TMeasureCode : int { mcPixel = 0, mcMillimetre = 1, mcCentimetre = 2, mcInch = 3, mcPoint = 4 };

// The page view and the measure fields work at this fixed resolution (pixels
// per inch): view pixels = mm / 25.4 x 72, before the view's zoom.
inline constexpr int WorkingResolution = 72;

// The interface's measure code and its unit text, set by the main window
// from the user settings; status texts and measure fields show lengths in it.
extern int CurrentMeasure;
extern QString CurrentMeasureUnit;

qint32 MeasureToPixels(int Code, double Resolution, double X);
double MeasureToMM(int Code, double Resolution, double X);
double MeasureToPoints(int Code, double Resolution, double X);
// Millimetres, centimetres and points rounded to two decimals; inches not rounded.
double PixelsToMeasure(int Code, double Resolution, double X);
double MMToMeasure(int Code, double Resolution, double X);
double PointsToMeasure(int Code, double Resolution, double X);
// MMToMeasure in single precision written with the user's decimal separator
// and two decimals; with Decimals -1 a whole value is written without decimals.
void MMToMeasureText(int Code, double Resolution, int Decimals, QString &Text, double X);

double MMToPixels(double Resolution, double X);      // whole number
qint64 MMToPixelsInt(double Resolution, double X);
double MMToPixelsExact(double Resolution, double X); // not rounded
double PixelsToWholeMM(double Resolution, double X);
double MMToPoints(double X);
double PointsToMM(double X);
