#pragma once
// The demo photo book as the start assistant asks for it, for the tests
// and the GUI driver's scenes.

#include "document/files/project_lifecycle.h"

namespace wtest {

inline TZuNewData DemoBookData(int Pages) {
    TZuNewData d;
    d.ProductCode = QStringLiteral("00");
    d.Format = 210;
    d.FormatStr = QStringLiteral("Demo 21 x 21");
    d.Style = QStringLiteral("default");
    d.Pages = Pages;
    return d;
}

} // namespace wtest
