#pragma once
// Scanning through SANE: the library is initialised once, at first use,
// and released at the end of the run; the devices it finds are the
// sources; one scan runs on a worker thread of its own, from opening the
// device to closing it, and can be cancelled from the user-interface
// thread. Every other call belongs to the user-interface thread and must not
// overlap a running scan.

#include "platform/scanner/scan_frames.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// True when SANE initialised (the first call initialises it): a source
// manager is available, whether or not a device is attached.
bool SaneAvailable();
// Releases SANE (when it was initialised); also registered to run at the end.
void ReleaseSane();

struct TSaneDevice {
    QString Name;
    QString Vendor;
    QString Model;
    QString Type;
    // "Vendor Model (Name)", or the name alone.
    QString Caption() const;
};

// The devices SANE finds (empty when SANE is not available).
QList<TSaneDevice> SaneDevices(QString *error = nullptr);

// What a device offers for a scan: its modes (the device's own names) and
// resolutions in dots per inch; the current mode and resolution.
struct TSaneSourceOptions {
    QStringList Modes;
    QString Mode;
    QList<int> Resolutions;
    int Resolution = 0;
};
bool ReadSaneSourceOptions(const QString &device, TSaneSourceOptions &options, QString *error = nullptr);
// The resolution of the list nearest to Wanted (the lower one on a tie);
// 0 for an empty list.
int NearestResolution(const QList<int> &resolutions, int wanted);
// The standard choices within a device's range (whole dots per inch).
QList<int> ResolutionsInRange(double minimum, double maximum, double quant);

struct TSaneScanRequest {
    QString Device;
    // Empty: the device's own setting.
    QString Mode;
    // 0: the device's own setting.
    int Resolution = 0;
};

// One scan on its own thread. The object may be destroyed at any time: a
// scan still running is cancelled first.
class TSaneScan {
public:
    explicit TSaneScan(TSaneScanRequest request);
    ~TSaneScan();
    TSaneScan(const TSaneScan &) = delete;
    TSaneScan &operator=(const TSaneScan &) = delete;

    void Start();
    // Asks the device to stop (any thread); the scan then ends as cancelled.
    void Cancel();
    // True when the scan ended within the time.
    bool Wait(int milliseconds);
    bool Running() const;
    int Percent() const;

    // After the end: the picture, or why there is none.
    bool Succeeded() const;
    bool Cancelled() const;
    QString Error() const;
    QImage Image() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    TSaneScanRequest request_;
};
