/*
 * Reads the machine's physical memory, primary screen width in device pixels and the free space on
 * the drive of the {personal} folder, and compares them with given minimums;
 * CheckSystemConfiguration just feeds ReadSystemFigures into SystemFiguresPass. It also gives a
 * millisecond tick from the monotonic clock and a delay that keeps events flowing.
 */
#include "core/util/system_check.h"

#include "core/environment/placeholders.h"
#include "core/util/files_ext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <ctime>
#include <unistd.h>

TSystemFigures ReadSystemFigures() {
    TSystemFigures f;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure; memory then stays 0, so any positive MinMemory fails the
    // check.
    if (pages > 0 && pageSize > 0)
        f.PhysicalMemory = static_cast<qint64>(pages) * pageSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        f.ScreenWidth = qRound(screen->geometry().width() * screen->devicePixelRatio());
    f.FreeSpace = GetDriveFreeSpace(ExpandPathW(QStringLiteral("{personal}")));
    return f;
}

bool SystemFiguresPass(const TSystemFigures &Figures, qint64 MinMemory, int MinScreenWidth, qint64 MinFreeSpace) {
    if (Figures.PhysicalMemory < MinMemory)
        return false;
    if (Figures.ScreenWidth < MinScreenWidth)
        return false;
    // Equal is not enough: 100 bytes free against a minimum of 100 fails.
    return Figures.FreeSpace > MinFreeSpace;
}

bool CheckSystemConfiguration(qint64 MinMemory, int MinScreenWidth, qint64 MinFreeSpace) {
    return SystemFiguresPass(ReadSystemFigures(), MinMemory, MinScreenWidth, MinFreeSpace);
}

quint32 TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits and then cut to 32, which is where the wrap comes from.
    return static_cast<quint32>(static_cast<quint64>(ts.tv_sec) * 1000u + static_cast<quint64>(ts.tv_nsec) / 1000000u);
}

void DelayProcessingMessages(int Milliseconds) {
    // Always one pass over what is pending, then wait out the rest.
    QCoreApplication::processEvents();
    if (Milliseconds <= 0)
        return;
    // The local loop dispatches events while it waits; the timer is tied to it and quits it after
    // Milliseconds.
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
