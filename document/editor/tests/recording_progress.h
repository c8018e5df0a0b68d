#pragma once
// The progress window as the editor's batches drive it, written down: the
// host is installed for the object's life.

#include "core/util/progress_window.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace etest {

// The window as the batch drives it, written down.
class RecordingProgress : public TProgressWindowHost {
public:
    RecordingProgress() { SetProgressWindowHost(this); }
    ~RecordingProgress() override { SetProgressWindowHost(nullptr); }
    void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *Animation,
                            bool CanCancel) override {
        ++shown;
        open = true;
        caption = Caption;
        status = Status;
        animation = Animation != nullptr;
        cancel = CanCancel;
    }
    void SetPosition(int Value, int WaitMs) override {
        EXPECT_TRUE(open) << "moved without a window";
        positions << Value;
        waits << WaitMs;
    }
    bool Cancelled() const override { return false; }
    void FreeProgressWindow() override {
        ++freed;
        open = false;
    }
    bool HasProgressWindow() const override { return open; }

    int shown = 0, freed = 0;
    bool open = false, animation = false, cancel = false;
    QString caption, status;
    QList<int> positions, waits;
};

} // namespace etest
