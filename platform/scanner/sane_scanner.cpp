/*
 * Wraps the SANE C library: a lazily initialised global state, device listing, reading a device's
 * mode and resolution options, and one scan run on a worker thread. Options are looked up by name
 * each time through FindOption, because setting one option can change the others. A TSaneScan and
 * its worker share a State through a shared_ptr; its mutex guards everything but the atomic cancel
 * flag and percent. The worker opens the device, applies the request, feeds each frame into
 * TScanImageBuilder, closes the device and publishes the outcome, while Cancel may reach the open
 * handle from another thread.
 */
#include "platform/scanner/sane_scanner.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcScanner, "volumbra.scanner")

namespace {

// -1 not tried yet, 0 failed, 1 initialised.
int g_saneState = -1;

QString StatusText(SANE_Status status) { return QString::fromLocal8Bit(sane_strstatus(status)); }

// The index of the named option, 0 (never an option of a scan) when absent.
SANE_Int FindOption(SANE_Handle handle, const char *name, const SANE_Option_Descriptor **descriptor) {
    // Option 0 holds the number of options, itself included, so named options run from 1 to count
    // - 1.
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return 0;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle, i);
        // Null or nameless descriptors are skipped; the first option with the name wins.
        if (d && d->name && qstrcmp(d->name, name) == 0) {
            *descriptor = d;
            return i;
        }
    }
    return 0;
}

void ReadModes(SANE_Handle handle, TSaneSourceOptions &options) {
    const SANE_Option_Descriptor *d = nullptr;
    const SANE_Int index = FindOption(handle, SANE_NAME_SCAN_MODE, &d);
    // A missing, inactive or non-string mode option leaves Modes and Mode empty.
    if (!index || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(d->cap))
        return;
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list)
        for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
            options.Modes << QString::fromLocal8Bit(*s);
    // The buffer is one byte longer than the option and zero filled, so the value ends with a
    // terminator even when the backend writes all its bytes; declared sizes of 4096 or more are
    // not read.
    if (d->size > 0 && d->size < 4096) {
        std::vector<char> value(size_t(d->size) + 1, 0);
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD)
            options.Mode = QString::fromLocal8Bit(value.data());
    }
}

// Fixed-point words are unfixed to a double; integer words are taken as they are.
double WordValue(SANE_Word w, SANE_Value_Type type) { return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); }

void ReadResolutions(SANE_Handle handle, TSaneSourceOptions &options) {
    const SANE_Option_Descriptor *d = nullptr;
    const SANE_Int index = FindOption(handle, SANE_NAME_SCAN_RESOLUTION, &d);
    // Only a single-word option is read; a resolution option holding an array is ignored.
    if (!index || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_ACTIVE(d->cap) ||
        d->size != sizeof(SANE_Word))
        return;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // Element 0 of a SANE word list is its length; it is clamped to 0..1000 before the list is
        // walked.
        const SANE_Int n = std::clamp<SANE_Int>(d->constraint.word_list[0], 0, 1000);
        for (SANE_Int i = 1; i <= n; ++i) {
            const int dpi = int(std::lround(WordValue(d->constraint.word_list[i], d->type)));
            // Rounded values that are not positive, or that repeat, are dropped: 299.6 and 300
            // give one 300.
            if (dpi > 0 && !options.Resolutions.contains(dpi))
                options.Resolutions << dpi;
        }
        std::sort(options.Resolutions.begin(), options.Resolutions.end());
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range *r = d->constraint.range;
        // A range constraint is turned into standard choices plus both ends; any other constraint
        // leaves Resolutions empty.
        options.Resolutions = ResolutionsInRange(WordValue(r->min, d->type), WordValue(r->max, d->type),
                                                 WordValue(r->quant, d->type));
    }
    SANE_Word value = 0;
    // The current value is read whatever the constraint, so Resolution can be set while
    // Resolutions stays empty.
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) == SANE_STATUS_GOOD)
        options.Resolution = int(std::lround(WordValue(value, d->type)));
}

// Sets the mode and the resolution a request names; options the device
// lacks are left as they are.
void ApplyRequest(SANE_Handle handle, const TSaneScanRequest &request) {
    const SANE_Option_Descriptor *d = nullptr;
    if (!request.Mode.isEmpty()) {
        const SANE_Int index = FindOption(handle, SANE_NAME_SCAN_MODE, &d);
        if (index && d->type == SANE_TYPE_STRING && SANE_OPTION_IS_SETTABLE(d->cap) && d->size > 0) {
            // The buffer is the option's declared size, zero filled; the mode is sent only when
            // its bytes are fewer than that size, so a terminator always follows. A longer name is
            // skipped without a warning.
            std::vector<char> value(size_t(std::max<SANE_Int>(d->size, 1)), 0);
            const QByteArray mode = request.Mode.toLocal8Bit();
            if (mode.size() < d->size) {
                std::copy(mode.begin(), mode.end(), value.begin());
                // A failed set is only logged; the scan then goes on with the device's own
                // setting.
                const SANE_Status s = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
                if (s != SANE_STATUS_GOOD)
                    qCWarning(lcScanner) << "mode" << request.Mode << "not set:" << StatusText(s);
            }
        }
    }
    if (request.Resolution > 0) {
        // Setting the mode may have changed the options.
        const SANE_Int index = FindOption(handle, SANE_NAME_SCAN_RESOLUTION, &d);
        if (index && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && SANE_OPTION_IS_SETTABLE(d->cap) &&
            d->size == sizeof(SANE_Word)) {
            // A fixed-point option takes SANE_FIX of the dpi, so 300 is sent as 300 × 65536.
            SANE_Word value = d->type == SANE_TYPE_FIXED ? SANE_FIX(request.Resolution) : request.Resolution;
            const SANE_Status s = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &value, nullptr);
            if (s != SANE_STATUS_GOOD)
                qCWarning(lcScanner) << "resolution" << request.Resolution << "not set:" << StatusText(s);
        }
    }
}

} // namespace

bool SaneAvailable() {
    // sane_init runs once until ReleaseSane; a failure stays as state 0 and is not retried until a
    // release resets it.
    if (g_saneState < 0) {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        g_saneState = status == SANE_STATUS_GOOD ? 1 : 0;
        if (g_saneState) {
            // With a Qt application object the release runs as a post routine when the object is
            // destroyed; without one it runs at process exit.
            if (QCoreApplication::instance())
                qAddPostRoutine(ReleaseSane);
            else
                std::atexit(ReleaseSane);
        } else {
            qCWarning(lcScanner) << "SANE did not start:" << StatusText(status);
        }
    }
    return g_saneState == 1;
}

void ReleaseSane() {
    if (g_saneState == 1)
        sane_exit();
    // The state returns to -1 in every case, so the next SaneAvailable initialises again; after a
    // manual release, the registered call only repeats this reset.
    g_saneState = -1;
}

QString TSaneDevice::Caption() const {
    const QString product = (Vendor + QLatin1Char(' ') + Model).trimmed();
    // Vendor "V", Model "M" and Name "n" give "V M (n)"; with both vendor and model empty the
    // caption is just "n".
    return product.isEmpty() ? Name : product + QStringLiteral(" (") + Name + QLatin1Char(')');
}

QList<TSaneDevice> SaneDevices(QString *error) {
    QList<TSaneDevice> out;
    if (!SaneAvailable()) {
        if (error)
            *error = QStringLiteral("SANE is not available");
        return out;
    }
    const SANE_Device **list = nullptr;
    // SANE_FALSE as local_only asks for network devices as well as local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD || !list) {
        if (error)
            *error = StatusText(status);
        return out;
    }
    // Null strings from the backend become empty QStrings.
    const auto text = [](const char *s) { return s ? QString::fromLocal8Bit(s) : QString(); };
    for (const SANE_Device **d = list; *d; ++d)
        out << TSaneDevice{text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)};
    return out;
}

bool ReadSaneSourceOptions(const QString &device, TSaneSourceOptions &options, QString *error) {
    // Options are reset first, so every failure returns them empty.
    options = TSaneSourceOptions();
    if (!SaneAvailable()) {
        if (error)
            *error = QStringLiteral("SANE is not available");
        return false;
    }
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(device.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        if (error)
            *error = StatusText(status);
        return false;
    }
    ReadModes(handle, options);
    ReadResolutions(handle, options);
    // The handle is closed straight after reading; nothing on the device is changed here.
    sane_close(handle);
    return true;
}

int NearestResolution(const QList<int> &resolutions, int wanted) {
    // 0 marks "none yet", so the first entry is always taken. For {100, 200} and a wanted 150,
    // both are 50 away and the lower, 100, is kept.
    int best = 0;
    for (const int r : resolutions)
        if (best == 0 || std::abs(r - wanted) < std::abs(best - wanted) ||
            (std::abs(r - wanted) == std::abs(best - wanted) && r < best))
            best = r;
    return best;
}

QList<int> ResolutionsInRange(double minimum, double maximum, double quant) {
    QList<int> out;
    // Non-finite ends, a maximum below the minimum and a maximum below 1 all give an empty list.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || maximum < minimum || maximum < 1)
        return out;
    const auto fits = [&](double v) {
        if (v < minimum || v > maximum)
            return false;
        // A quantum that is zero, negative or NaN lets any in-range value fit; otherwise v must
        // lie on a step from minimum within 1e-6. With minimum 50 and quant 50, 75 leaves a
        // remainder of 25 and fails, while 100 fits.
        return !(quant > 0) || std::abs(std::remainder(v - minimum, quant)) < 1e-6;
    };
    for (const int v : {75, 100, 150, 200, 300, 400, 600, 1200, 2400})
        if (fits(v))
            out << v;
    // Both ends are always added when they round to at least 1. For 50..1200 in steps of 50 the
    // result is 50, 100, 150, 200, 300, 400, 600, 1200.
    for (const double v : {minimum, maximum}) {
        const int dpi = int(std::lround(v));
        if (dpi >= 1 && !out.contains(dpi))
            out << dpi;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// --- The scan ------------------------------------------------------------------

struct TSaneScan::State {
    std::mutex mutex;
    std::condition_variable ended;
    // Non-null only while the worker has the device open; Cancel reads it under the mutex.
    SANE_Handle handle = nullptr;
    // Set by Start and cleared by the worker when it ends; Wait and Running test it.
    bool running = false;
    bool finished = false;
    bool succeeded = false;
    // Set by Cancel on any thread; the worker reads it without the lock.
    std::atomic<bool> cancel{false};
    // Written by the worker after each chunk, read by Percent without the lock.
    std::atomic<int> percent{0};
    QString error;
    QImage image;
    std::thread thread;
};

namespace {

// The request arrives as the worker's own copy, and the shared_ptr keeps State alive even when the
// TSaneScan is gone.
void RunScan(const std::shared_ptr<TSaneScan::State> &state, const TSaneScanRequest request) {
    QString error;
    QImage image;
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(request.Device.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD) {
        error = StatusText(status);
    } else {
        {
            std::lock_guard lock(state->mutex);
            // The handle is published under the lock so that Cancel can pass it to sane_cancel.
            state->handle = handle;
        }
        ApplyRequest(handle, request);
        TScanImageBuilder builder;
        std::vector<SANE_Byte> buffer(65536);
        // Each pass is one sane_start and one frame; three-pass scanners loop until the builder
        // has all three channels.
        while (error.isEmpty() && !builder.Complete()) {
            // A cancel is checked before each frame starts, including one made before the device
            // was opened.
            if (state->cancel) {
                error = StatusText(SANE_STATUS_CANCELLED);
                break;
            }
            status = sane_start(handle);
            if (status != SANE_STATUS_GOOD) {
                error = StatusText(status);
                break;
            }
            SANE_Parameters p{};
            status = sane_get_parameters(handle, &p);
            if (status != SANE_STATUS_GOOD) {
                error = StatusText(status);
                break;
            }
            const TScanFrameParameters frame{int(p.format), p.last_frame == SANE_TRUE, p.bytes_per_line,
                                             p.pixels_per_line, p.lines, p.depth};
            if (!builder.BeginFrame(frame, &error))
                break;
            for (;;) {
                SANE_Int length = 0;
                // Reads up to 64 KiB at a time; SANE_STATUS_EOF ends the frame, not the scan.
                status = sane_read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
                if (status == SANE_STATUS_EOF)
                    break;
                if (status != SANE_STATUS_GOOD) {
                    error = StatusText(status);
                    break;
                }
                // A length outside the buffer is an error, checked before any byte reaches the
                // builder.
                if (length < 0 || length > SANE_Int(buffer.size())) {
                    error = QStringLiteral("The device returned %1 bytes").arg(length);
                    break;
                }
                if (!builder.Feed(reinterpret_cast<const char *>(buffer.data()), length, &error))
                    break;
                state->percent = builder.Percent();
            }
            if (!error.isEmpty() || !builder.EndFrame(&error))
                break;
            // A last frame that leaves channels missing means the device stopped early.
            if (!builder.Complete() && frame.LastFrame)
                error = QStringLiteral("The scan ended before all colour channels came");
        }
        // A cancel that came while the final frame was being read is still reported as cancelled.
        if (error.isEmpty() && state->cancel)
            error = StatusText(SANE_STATUS_CANCELLED);
        if (error.isEmpty())
            image = builder.Image();
        if (error.isEmpty() && image.isNull())
            error = QStringLiteral("Not enough memory for the scanned picture");
        // The close happens under the same mutex Cancel takes, so Cancel sees either the open
        // handle or null, never one being closed.
        std::lock_guard lock(state->mutex);
        sane_cancel(handle);
        sane_close(handle);
        state->handle = nullptr;
    }
    std::lock_guard lock(state->mutex);
    state->succeeded = error.isEmpty();
    state->error = error;
    state->image = image;
    // 100 only on success; a failed or cancelled scan keeps the last percent it reached.
    state->percent = state->succeeded ? 100 : state->percent.load();
    state->running = false;
    // finished lets Succeeded tell an ended scan from one never started; waiters are woken after
    // the outcome is stored.
    state->finished = true;
    state->ended.notify_all();
}

} // namespace

TSaneScan::TSaneScan(TSaneScanRequest request) : state_(std::make_shared<State>()), request_(std::move(request)) {}

TSaneScan::~TSaneScan() {
    // A scan that was never started has no thread and nothing to stop.
    if (!state_->thread.joinable())
        return;
    Cancel();
    // Waits up to 30 seconds for the cancelled scan to end.
    if (Wait(30000)) {
        state_->thread.join();
    } else {
        // A device that never answers keeps its thread; the state stays with it.
        qCWarning(lcScanner) << "the scan did not end after it was cancelled";
        state_->thread.detach();
    }
}

void TSaneScan::Start() {
    std::lock_guard lock(state_->mutex);
    // The thread stays joinable after the scan ends, so a second Start does nothing; each object
    // runs one scan.
    if (state_->running || state_->thread.joinable())
        return;
    state_->running = true;
    state_->finished = false;
    state_->thread = std::thread(RunScan, state_, request_);
}

void TSaneScan::Cancel() {
    // Once: the device is told a single time.
    if (state_->cancel.exchange(true))
        return;
    // Before the device is open or after it is closed there is no handle, and the worker sees the
    // flag instead.
    std::lock_guard lock(state_->mutex);
    if (state_->handle)
        sane_cancel(state_->handle);
}

bool TSaneScan::Wait(int milliseconds) {
    std::unique_lock lock(state_->mutex);
    // A scan that was never started, or has already ended, counts as ended at once.
    if (!state_->running)
        return true;
    // A negative time is treated as 0.
    return state_->ended.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                                  [this] { return !state_->running; });
}

bool TSaneScan::Running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

int TSaneScan::Percent() const { return state_->percent; }

bool TSaneScan::Succeeded() const {
    std::lock_guard lock(state_->mutex);
    // False until the worker has stored its outcome.
    return state_->finished && state_->succeeded;
}

// True once Cancel was called, even if the scan had already succeeded by then.
bool TSaneScan::Cancelled() const { return state_->cancel; }

QString TSaneScan::Error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

QImage TSaneScan::Image() const {
    std::lock_guard lock(state_->mutex);
    return state_->image;
}
