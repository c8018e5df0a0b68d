#pragma once
// Start and end of the document model: its warning icon, its own
// translations (language section "FBOBJECTS") and the kind registry.

#include "platform/graphics32/bitmap32.h"

class TLanguageSource;

// Called once the application object exists, before the first document.
void InitFBObjectsUnit();
void DoneFBObjectsUnit();

// The warning strip drawn on elements with warnings, transparent where the
// resource is magenta and drawn blended: 14 x 13 cells at x 0 (ordinary) and
// 14 (severe), 9 x 8 cells at x 28 and 37.
const Bitmap32 &WarningIcon();

// Every message of the document model that belongs to no form; null before
// InitFBObjectsUnit and after the application object is gone.
TLanguageSource *ObjectsLanguageSource();
