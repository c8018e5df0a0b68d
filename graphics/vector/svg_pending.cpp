// PENDING: stand-ins until the chunk encoding, the table reader and the
// codecs land on main. Removed before the branch is handed in.
#include "graphics/vector/svg_image.h"
#include "core/util/errors.h"
#include <QImage>

void TSVGObjectTextEdit::Lookup() {}
void TSVGImage::OpenDatabase(const QString &) {}
void TSVGObjectImage::LoadPicture() {
    if (PendingData.isEmpty()) return;
    Picture = QImage::fromData(PendingData).convertToFormat(QImage::Format_ARGB32);
    PendingData.clear();
}
void TSVGImage::LoadBinaryFromFile(const QString &) { throw EZuError("pending"); }
void TSVGImage::LoadBinaryFromStream(QIODevice &) { throw EZuError("pending"); }
void TSVGImage::SaveBinaryToFile(const QString &) { throw EZuError("pending"); }
void TSVGImage::SaveBinaryToStream(QIODevice &) { throw EZuError("pending"); }
void TSVGObject::LoadFromBinary(TChunkMgr &) {}
void TSVGObject::SaveToBinary(TChunkMgr &) const {}
#define NOBIN(C) void C::LoadFromBinary(TChunkMgr &) {} void C::SaveToBinary(TChunkMgr &) const {}
NOBIN(TSVGObjectLine) NOBIN(TSVGObjectRect) NOBIN(TSVGObjectEllipse) NOBIN(TSVGObjectPolygon)
NOBIN(TSVGObjectPath) NOBIN(TSVGObjectText) NOBIN(TSVGObjectTextRect) NOBIN(TSVGObjectImage)
NOBIN(TSVGObjectTextEdit) NOBIN(TSVGObjectLinearGradient) NOBIN(TSVGObjectRadialGradient)
TSVGStyleSheet::TSVGStyleSheet(TSVGImage *Image, TChunkMgr &) : Image(Image) {}
void TSVGStyleSheet::LoadFromStream(TChunkMgr &) {}
void TSVGStyleSheet::SaveToStream(TChunkMgr &) const {}
