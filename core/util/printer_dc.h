#pragma once
// The reference "printer": a paint device at a fixed resolution against which
// every text is measured, so that line breaks never depend on the screen.
// Linux has no spooler, so the one local printer is this measuring device; it
// prints at 300 dpi by default and can be set to any resolution of the table.

#include <QList>
#include <QPaintDevice>
#include <QString>

#include <memory>

// Resolutions tried, in this order.
inline constexpr int PrinterResolutions[] = {300, 360, 600, 720, 1200, 1400};

// A device context at one resolution: reports that dpi both ways and an A4
// page, so QFont and QTextDocument lay out at it. It is a measuring device:
// painting goes into a picture recorded against it, not onto the device.
class TPrinterDC : public QPaintDevice {
public:
    TPrinterDC(const QString &printerName, int dpi);
    ~TPrinterDC() override;

    int Dpi() const { return dpi_; }
    const QString &PrinterName() const { return name_; }
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    QString name_;
    int dpi_;
};

// A local printer as the spooler would list it.
struct TLocalPrinter {
    QString Name;
    int DefaultDpi = 300;
    bool AcceptsQuality = true; // takes a print quality from the table
};

// The printers that the look-up enumerates: the reference printer unless a
// caller (a test) replaced the list.
void SetLocalPrinters(const QList<TLocalPrinter> &printers);
void ResetLocalPrinters();

// Results: 0 none found; 1 a printer already at 300 dpi; 2 a printer set to
// the remembered resolution or to 300 dpi; 4 one found at a table resolution.
int GetPrinterDCForDpi(std::unique_ptr<TPrinterDC> &DC, QString &PrinterName, int &Resolution);
// The start-up check: true when a context was found; it is kept as the
// cached context unless one is kept already.
bool CheckPrinterAvailable();
bool FindPrinterAtDpi(std::unique_ptr<TPrinterDC> &DC, QString &PrinterName, int Resolution);
bool ForcePrinterAtDpi(std::unique_ptr<TPrinterDC> &DC, QString &PrinterName, int Resolution);

// CachedPrinterDC: the printer context kept for the run, and its one owner in
// the process. Everything else (the text engine, text records) observes it
// through weak pointers, so a context freed here is never used afterwards.
// Editors count themselves as its users: it is freed when the last user
// goes, and by ReleaseEnvironment whatever the count. User-interface thread.
std::weak_ptr<const TPrinterDC> CachedPrinterDC();
// Keeps DC for the run in place of the context kept so far (null frees it).
void SetCachedPrinterDC(std::unique_ptr<TPrinterDC> DC);
// Raise and lower the user count; both return the new count. Lowering it to
// 0 frees the context; lowering at 0 changes nothing.
int AddCachedPrinterDCUser();
int ReleaseCachedPrinterDCUser();
int CachedPrinterDCUsers();
// Frees the context and forgets the users (shut-down).
void FreeCachedPrinterDC();
