#include "core/util/progress_window.h"

namespace {
TProgressWindowHost *g_host = nullptr;
}

void SetProgressWindowHost(TProgressWindowHost *host) { g_host = host; }

TProgressWindowHost *ProgressWindowHost() { return g_host; }

void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *AnimationBitmap, bool CanCancel) {
    if (g_host)
        g_host->ShowProgressWindow(Caption, Status, AnimationBitmap, CanCancel);
}

void ProgressWindowSetPosition(int Value, int WaitMs) {
    if (g_host)
        g_host->SetPosition(Value, WaitMs);
}

bool ProgressWindowCancelled() { return g_host && g_host->Cancelled(); }

void FreeProgressWindow() {
    if (g_host)
        g_host->FreeProgressWindow();
}

bool HasProgressWindow() { return g_host && g_host->HasProgressWindow(); }
