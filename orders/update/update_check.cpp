#include "orders/update/update_check.h"

#include "core/diagnostics/debug_log.h"

#include <QString>

bool CheckForUpdate(int mode) {
    // The update check itself comes with the online services; until then
    // no update is ever reported.
    DebugLog(QStringLiteral("Update check (mode %1): not available in this build").arg(mode));
    return false;
}
