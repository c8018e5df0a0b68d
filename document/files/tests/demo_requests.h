#pragma once
// New projects of the demo edition as the start assistant asks for them, for
// the tests and the GUI drivers' scenes.

#include "document/files/project_lifecycle.h"

namespace etest {

inline TZuNewData DemoRequest(const QString &Product, int Format, const QString &Title, int Pages,
                              const QString &Options = QString()) {
    TZuNewData d;
    d.ProductCode = Product;
    d.Format = Format;
    d.FormatStr = Title;
    d.Style = QStringLiteral("default");
    d.Pages = Pages;
    d.Options = Options;
    return d;
}

// The demo calendar: English, 2027, from the month FirstMonth (0 is January).
inline TZuNewData DemoCalendarRequest(int FirstMonth) {
    return DemoRequest(QStringLiteral("03"), 240, QStringLiteral("Wall calendar A4 landscape"), 0,
                       QStringLiteral("cal_year=2027|cal_month=%1|cal_language=409").arg(FirstMonth));
}

} // namespace etest
