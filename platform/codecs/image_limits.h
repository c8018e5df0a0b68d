#pragma once
// Sizes a decoder may allocate for. Every reader checks the size its header
// claims against these limits (and against what the file can hold) before it
// allocates pixels, so a forged header in a small file is refused cleanly.

#include <QString>

#include <cstdint>

// The most pixels one decoded picture may have (default 2^28, about 268
// million: 1 GiB of 32-bit pixels).
qint64 MaxImagePixels();
void SetMaxImagePixels(qint64 pixels);

// True when a picture of Width × Height may be allocated; otherwise False
// with a message in Error (when given).
bool CheckImageSize(qint64 width, qint64 height, QString *error);

// Fills Error (when given) and returns false, for one-line failure returns.
bool ImageFail(QString *error, const QString &message);
