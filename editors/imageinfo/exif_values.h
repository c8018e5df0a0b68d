#pragma once
// The EXIF values of a stored picture (libexif, byte order and types
// resolved) and their texts for the image information window. No widgets:
// the fuzz target and the tests use this unit alone.

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

// A signed rational of the EXIF block.
struct TExifSignedFraction {
    qint32 Numerator = 0;
    qint32 Denominator = 0;

    static TExifSignedFraction Create(qint32 Numerator, qint32 Denominator) { return {Numerator, Denominator}; }
    bool IsEmpty() const { return Denominator == 0; }
    double Value() const;
    // An APEX shutter speed as an exposure time: "1/128" for 7, "0.71" for
    // 0.5, "2" for -1; empty without a denominator.
    QString AsString() const;
};

// One tag's value as stored: integers (BYTE, SHORT, LONG and their signed
// forms), rationals, or the raw bytes (ASCII, UNDEFINED); Motorola is the
// byte order of UNICODE user comments.
struct TExifItem {
    int Format = 0;
    std::vector<qint64> Integers;
    std::vector<std::pair<qint64, qint64>> Rationals;
    QByteArray Bytes;
    bool Motorola = false;
};
using TExifItems = std::map<int, TExifItem>;

// The tags of the first picture directory and the EXIF directory (the
// first wins); empty for a picture without an EXIF block (PNG) or a file
// that cannot be read.
TExifItems ReadExifItems(const QString &FileName);
// The same from a file's bytes.
TExifItems ReadExifItemsFromData(const QByteArray &Data);

// The translated words the values are shown with.
struct TExifTexts {
    QString Second;           // "TxtSecond"
    QString ExposurePrograms; // "TxtExifExposureProgram", ";"-list from value 0
    QString ExposureBias;     // "TxtExifExposureBias"
    QString MeteringModes;    // "TxtExifMeteringMode", ";"-list from value 0
};

// The text of one tag as the window shows it; empty when the tag is missing,
// not one the window knows, or its value cannot be shown.
QString FormatExifValue(int Tag, const TExifItems &Items, const TExifTexts &Texts);

// Printable text of a stored text value: up to the first NUL, control
// characters dropped, at most kExifTextLimit characters.
inline constexpr int kExifTextLimit = 200;
QString ExifPlainText(const QString &Text);
// A UserComment: the 8-byte character code ("ASCII", "UNICODE", "JIS",
// eight NULs for undefined) and the text after it.
QString DecodeUserComment(const QByteArray &Bytes, bool Motorola);
