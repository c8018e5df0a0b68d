// PENDING: stand-ins until the table reader lands on main. Removed before
// the branch is handed in.
#include "graphics/vector/svg_image.h"

void TSVGObjectTextEdit::Lookup() {}
void TSVGImage::OpenDatabase(const QString &) {}
