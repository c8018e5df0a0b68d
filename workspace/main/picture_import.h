#pragma once
// The checks a picture file passes before it becomes part of the project,
// and the placing of an accepted file on the page.

#include <QString>

class TFBEdit;

// The messages of the page view's drops and of the picture import.
QString DropsText(const QString &Key);

// Where a picture too large for the product is copied, resampled. One name
// for every source, so that copies never pile up.
QString ResampledCopyName();

// True when FileName may be placed; it may then name the resampled copy
// instead. Every refusal has told the user why. Edit: the editor whose
// drop target the dialogs must not lose (none: no drop going on).
bool CheckImageImport(QString &FileName, TFBEdit *Edit);
