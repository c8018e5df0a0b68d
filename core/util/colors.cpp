/*
 * Converts colours between Windows-style TColor values (red in the low byte, then green, then
 * blue), QRgb values and hex text. A negative TColor is a system colour whose low byte is an index
 * for SystemColor, which takes it from the running application's palette.
 */
#include "core/util/colors.h"

#include "core/util/numbers.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Example: TColor 0x563412 has red 0x12, green 0x34 and blue 0x56.
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

// Two uppercase hex digits; for example, 10 gives "0A".
QString Hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// Windows system colour indices (COLOR_WINDOW and so on) mapped onto the
// palette of the running application.
QColor SystemColor(int index) {
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0: return pal.color(QPalette::Mid);                                   // scroll bar
    case 1: return pal.color(QPalette::Dark);                                  // desktop
    case 2: case 13: case 27: case 29: return pal.color(QPalette::Highlight);  // captions, selection
    case 3: case 28: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 4: case 10: case 11: case 30: return pal.color(QPalette::Window);     // menu, borders
    case 5: return pal.color(QPalette::Base);                                  // window
    case 6: case 21: return pal.color(QPalette::Shadow);                       // frames
    case 7: return pal.color(QPalette::WindowText);                            // menu text
    case 8: return pal.color(QPalette::Text);                                  // window text
    case 9: case 14: return pal.color(QPalette::HighlightedText);
    case 12: return pal.color(QPalette::Dark);                                 // application workspace
    case 15: return pal.color(QPalette::Button);
    case 16: return pal.color(QPalette::Mid);                                  // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);            // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);
    case 22: return pal.color(QPalette::Midlight);
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    case 26: return pal.color(QPalette::Link);
    // Index 25 and any index above 30 fall through to black.
    default: return QColor(Qt::black);
    }
}

} // namespace

// Example: alpha 0x80 and TColor 0x563412 give "#80123456".
QString AlphaRgbToHex(int Alpha, TColor Color) {
    return u'#' + Hex2(Alpha) + Hex2(Red(Color)) + Hex2(Green(Color)) + Hex2(Blue(Color));
}

QString RgbToHexOpaque(TColor Color) { return AlphaRgbToHex(0xFF, Color); }

QString RgbToHex(TColor Color) {
    return u'#' + Hex2(Red(Color)) + Hex2(Green(Color)) + Hex2(Blue(Color));
}

// Example: "#FF0063EF" gives 0xFF0063EF, and "$12" gives 0x12. A bare prefix, more than eight
// digits or any non-hex digit gives 0, not Default, and six digits leave the alpha byte at 0.
QRgb HexToRgb(const QString &Text, QRgb Default) {
    if (Text.isEmpty())
        return Default;
    QStringView digits(Text);
    if (digits.front() == u'#' || digits.front() == u'$')
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    QRgb value = 0;
    for (QChar ch : digits) {
        const int d = HexDigitValue(ch);
        if (d < 0)
            return 0;
        value = (value << 4) | static_cast<QRgb>(d);
    }
    return value;
}

TColor HexToWinColor(const QString &Text, QRgb Default) { return RgbToWinColor(HexToRgb(Text, Default)); }

// A system colour is taken from the palette and packed red-low like any TColor. The result carries
// the 0x02000000 bit, which ColorToRGB masks off again.
qint32 ColorToPaletteRgb(TColor Color) {
    qint32 rgb = Color;
    if (Color < 0) {
        const QColor c = SystemColor(Color & 0xFF);
        rgb = c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    return rgb | 0x02000000;
}

TColor ColorToRGB(TColor Color) { return ColorToPaletteRgb(Color) & 0xFFFFFF; }

QRgb WinColorToRgb(TColor Color) {
    const TColor c = ColorToRGB(Color);
    return qRgb(Red(c), Green(c), Blue(c));
}

// Alpha is dropped: qRgb(0x12, 0x34, 0x56) gives 0x563412, whatever its alpha.
TColor RgbToWinColor(QRgb Rgb) { return static_cast<TColor>(qRed(Rgb) | (qGreen(Rgb) << 8) | (qBlue(Rgb) << 16)); }
