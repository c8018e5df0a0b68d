#include "editors/image/image_scan.h"

#include "core/util/progress_window.h"
#include "core/util/system_check.h"
#include "graphics/imaging/image_tools.h"

#include <QFile>

bool ScanToFile(const TSaneScanRequest &Request, const QString &File, const QString &Caption, const QString &Status,
                QString *Error) {
    QFile::remove(File);
    const auto fail = [&](const QString &reason) {
        if (Error)
            *Error = reason;
        QFile::remove(File);
        return false;
    };
    if (!SaneAvailable())
        return fail(QStringLiteral("SANE is not available"));
    TSaneScan scan(Request);
    ShowProgressWindow(Caption, Status, nullptr, true);
    const bool shown = HasProgressWindow();
    scan.Start();
    while (!scan.Wait(0)) {
        DelayProcessingMessages(50);
        ProgressWindowSetPosition(scan.Percent(), -1);
        if (shown && !HasProgressWindow()) // closed under us: as a Cancel
            scan.Cancel();
        if (ProgressWindowCancelled())
            scan.Cancel();
    }
    if (shown && HasProgressWindow())
        FreeProgressWindow();
    if (!scan.Succeeded())
        return fail(scan.Cancelled() ? QStringLiteral("cancelled") : scan.Error());
    if (!SaveGPBitmap(scan.Image(), File, 0, QStringLiteral("bmp")))
        return fail(QStringLiteral("the scan could not be written to ") + File);
    return true;
}
