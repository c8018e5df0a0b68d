#pragma once
// HTTP GET through libcurl: http and https only (also after redirects),
// certificates checked, at most 5 redirects, a 30 s connect timeout and an
// abort when less than one byte arrived in 60 s. HTTP error statuses fail.
//
// No request runs on the interface thread: called there, each one runs
// through RunAwayFromInterface (core/util/interface_wait.h), so the windows
// keep painting and, when the lab is slow to answer, a wait window offers
// Cancel. A cancelled request gives false and sets *Cancelled (when given),
// within a fraction of a second, also while the server keeps its answer back.

#include <QByteArray>
#include <QString>

#include <functional>

// Text is the body (decoded by the answer's charset, else UTF-8 when valid,
// else the ANSI code page); true when it is not empty. With Hourglass the
// wait cursor shows during the request.
bool HttpGetText(const QString &URL, QString &Text, bool Hourglass, bool *Cancelled = nullptr);
// The same without the wait cursor, also given up (false) soon after Aborted
// turns true; for requests of a worker thread that can be cancelled.
bool HttpGetText(const QString &URL, QString &Text, const std::function<bool()> &Aborted);
// Stores the body in FileName; true when the file is not empty. The file is
// replaced only by a complete answer: a failed or cancelled request leaves
// it as it was. A file that cannot be created raises EFCreateError.
bool HttpGetFile(const QString &URL, const QString &FileName, bool Hourglass, bool *Cancelled = nullptr);
// The body as it came, at most Limit bytes (a longer answer fails); true
// when it is not empty.
bool HttpGetBytes(const QString &URL, QByteArray &Body, qsizetype Limit, bool Hourglass, bool *Cancelled = nullptr);
