#pragma once
// The demo photo book as the start assistant asks for it, for the tests
// and the GUI driver's scenes.

#include "document/files/tests/demo_requests.h"

namespace wtest {

inline TZuNewData DemoBookData(int Pages) {
    return etest::DemoRequest(QStringLiteral("00"), 210, QStringLiteral("Demo 21 x 21"), Pages);
}

} // namespace wtest
