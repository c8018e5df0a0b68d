#pragma once
// One scan for the image editor: SANE scans on its own thread under the
// modeless progress window, whose Cancel stops the device; the picture
// goes into a BMP file for the editor to load.

#include "platform/scanner/sane_scanner.h"

#include <QString>

// False with the reason when the scan failed or was cancelled; File is
// then absent (also an older file of that name).
bool ScanToFile(const TSaneScanRequest &Request, const QString &File, const QString &Caption, const QString &Status,
                QString *Error = nullptr);
