#pragma once
// Text of text and spine elements: stored values that live in side files,
// and rich text prepared and rendered through the one text engine of the
// process (graphics/richtext) at the reference device.

#include "graphics/richtext/rtf_tools.h"

#include <QString>

// A value beginning with "{" is a placeholder path: the text is its ".text"
// side file, UTF-16 after a two-byte signature (a file shorter than three
// bytes is empty). Other values are the text itself. A side file that cannot
// be read, or a path outside the registered folders, raises EFOpenError.
void ResolveTextValue(const QString &Value, QString &Text);
// Writes such a side file (replaced only when all of it was written).
bool WriteTextSideFile(const QString &FileName, const QString &Text);

// Plain text in one format (style bits 1, 2, 4) as RTF.
void SimpleTextRecordToRtf(const QString &Text, const TZuSimpleText &Format, QString &Rtf);

// Fills Data.Rtf (and InvalidChars of simple texts). Simple texts follow the
// program's reading direction: in right-to-left layouts left and right
// alignment change places. Never raises; a failure leaves Rtf as it was.
void PrepareRtfData(TRTFData &Data);
// Prepares, measures at the box width and renders at the used height:
// UsedWidth, UsedHeight (at most 540 mm), Overflow (the used height rounded
// to 0.1 mm exceeds the box height) and the picture. False on any failure.
bool RenderRtfData(TRTFData &Data);
void ReleaseRtfDataPicture(TRTFData &Data);
// Puts the text on the clipboard as rich text with its plain text beside
// it; without RTF made yet, Data's Kind, Text and Format say what it is.
void CopyRtfDataToClipboard(TRTFData &Data);
