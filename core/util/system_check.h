#pragma once
// The start-up system check and the message-processing delay.

#include <QtGlobal>

struct TSystemFigures {
    qint64 PhysicalMemory = 0; // bytes
    int ScreenWidth = 0;       // pixels of the primary screen
    qint64 FreeSpace = 0;      // bytes free for the user on the drive of {personal}
};

// This machine's figures: sysconf, the primary screen, GetDriveFreeSpace.
TSystemFigures ReadSystemFigures();
// True when memory and screen width reach the minimums and the free space
// lies strictly above MinFreeSpace.
bool SystemFiguresPass(const TSystemFigures &Figures, qint64 MinMemory, int MinScreenWidth, qint64 MinFreeSpace);
bool CheckSystemConfiguration(qint64 MinMemory, int MinScreenWidth, qint64 MinFreeSpace);

// Milliseconds of the monotonic clock; wraps around after 49.7 days.
quint32 TickCount();

// Processes the pending events once, then events until the time has passed
// (without spinning the processor).
void DelayProcessingMessages(int Milliseconds);
