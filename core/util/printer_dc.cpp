/*
 * Stands in for a printer device context: a process-wide list of local printers, initially one
 * reference printer at 300 dpi, supplies device contexts that report an A4 page at a chosen
 * resolution. GetPrinterDCForDpi tries the requested resolution, then 300 dpi, then each table
 * resolution, and returns a code for the path that succeeded. CheckPrinterAvailable seeds one
 * shared cached context, and callers count its users so that the last release frees it.
 */
#include "core/util/printer_dc.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;

bool IsTableResolution(int dpi) {
    return std::find(std::begin(PrinterResolutions), std::end(PrinterResolutions), dpi) !=
           std::end(PrinterResolutions);
}

// Falls back to a fixed title when the application has no name.
QList<TLocalPrinter> DefaultPrinters() {
    QString title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QStringLiteral("Volumbra");
    return {TLocalPrinter{title + QStringLiteral(" Reference Printer"), 300, true}};
}

// Filled with the defaults on first use; SetLocalPrinters and ResetLocalPrinters replace the whole
// list.
QList<TLocalPrinter> &PrinterList() {
    static QList<TLocalPrinter> list;
    static bool initialised = false;
    if (!initialised) {
        list = DefaultPrinters();
        initialised = true;
    }
    return list;
}

struct TCachedPrinter {
    std::shared_ptr<const TPrinterDC> dc;
    int users = 0;
};

TCachedPrinter &Cached() {
    static TCachedPrinter cached;
    return cached;
}

} // namespace

TPrinterDC::TPrinterDC(const QString &printerName, int dpi) : name_(printerName), dpi_(dpi) {}

TPrinterDC::~TPrinterDC() = default;

int TPrinterDC::metric(PaintDeviceMetric m) const {
    switch (m) {
    // A4 in device pixels: at 300 dpi, 210/25.4*300 = 2480.3 rounds to 2480 and 297/25.4*300 =
    // 3507.9 rounds to 3508.
    case PdmWidth: return static_cast<int>(std::lround(kA4WidthMm / 25.4 * dpi_));
    case PdmHeight: return static_cast<int>(std::lround(kA4HeightMm / 25.4 * dpi_));
    case PdmWidthMM: return static_cast<int>(kA4WidthMm);
    case PdmHeightMM: return static_cast<int>(kA4HeightMm);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

void SetLocalPrinters(const QList<TLocalPrinter> &printers) { PrinterList() = printers; }

void ResetLocalPrinters() { PrinterList() = DefaultPrinters(); }

// Matches only a printer's default resolution; the first match in list order wins.
bool FindPrinterAtDpi(std::unique_ptr<TPrinterDC> &DC, QString &PrinterName, int Resolution) {
    for (const TLocalPrinter &p : PrinterList()) {
        if (p.DefaultDpi <= 0)
            continue; // no device context for it: skipped
        if (p.DefaultDpi == Resolution) {
            DC = std::make_unique<TPrinterDC>(p.Name, Resolution);
            PrinterName = p.Name;
            return true;
        }
    }
    return false;
}

// A printer that accepts a quality setting matches any table resolution: a printer at 300 dpi
// asked for a table resolution of 600 gives a 600 dpi context.
bool ForcePrinterAtDpi(std::unique_ptr<TPrinterDC> &DC, QString &PrinterName, int Resolution) {
    for (const TLocalPrinter &p : PrinterList()) {
        if (p.DefaultDpi <= 0)
            continue;
        // A driver that ignores the print quality stays at its default.
        const int got = p.AcceptsQuality && IsTableResolution(Resolution) ? Resolution : p.DefaultDpi;
        if (got == Resolution) {
            DC = std::make_unique<TPrinterDC>(p.Name, Resolution);
            PrinterName = p.Name;
            return true;
        }
    }
    return false;
}

// Returns 2 when a forced match is found, either at the requested resolution or at 300, 1 for a
// printer whose default is 300, 4 for the first table resolution that some printer has as its
// default, and 0 for none. Resolution is rewritten except when the requested value is used.
int GetPrinterDCForDpi(std::unique_ptr<TPrinterDC> &DC, QString &PrinterName, int &Resolution) {
    if (Resolution > 0 && ForcePrinterAtDpi(DC, PrinterName, Resolution))
        return 2;
    if (FindPrinterAtDpi(DC, PrinterName, 300)) {
        Resolution = 300;
        return 1;
    }
    if (ForcePrinterAtDpi(DC, PrinterName, 300)) {
        Resolution = 300;
        return 2;
    }
    for (int dpi : PrinterResolutions) {
        if (FindPrinterAtDpi(DC, PrinterName, dpi)) {
            Resolution = dpi;
            return 4;
        }
    }
    // There is no spooler to install a virtual printer into; searching again
    // would find the same list.
    qDebug() << "printer: no reference device at a supported resolution";
    return 0;
}

bool CheckPrinterAvailable() {
    std::unique_ptr<TPrinterDC> dc;
    QString name;
    int dpi = 0;
    // A resolution of 0 skips the requested-resolution step.
    if (GetPrinterDCForDpi(dc, name, dpi) == 0)
        return false;
    // An existing cached context is kept, and the new one is discarded.
    if (!Cached().dc)
        SetCachedPrinterDC(std::move(dc));
    return true;
}

std::weak_ptr<const TPrinterDC> CachedPrinterDC() { return Cached().dc; }

// Replacing the pointer releases the old context, and weak pointers handed out earlier then
// expire.
void SetCachedPrinterDC(std::unique_ptr<TPrinterDC> DC) { Cached().dc = std::move(DC); }

int AddCachedPrinterDCUser() { return ++Cached().users; }

// When the count drops to zero the context is freed; an extra release is logged and leaves the
// count at 0.
int ReleaseCachedPrinterDCUser() {
    TCachedPrinter &c = Cached();
    if (c.users == 0) {
        qDebug() << "printer: context released once more than it was used";
        return 0;
    }
    if (--c.users == 0)
        c.dc.reset();
    return c.users;
}

int CachedPrinterDCUsers() { return Cached().users; }

// Frees the context whatever the user count.
void FreeCachedPrinterDC() {
    TCachedPrinter &c = Cached();
    c.dc.reset();
    c.users = 0;
}
