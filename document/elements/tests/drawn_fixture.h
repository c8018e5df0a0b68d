#pragma once
// Library files for the drawn elements' tests: "LIB ", the entries' size,
// version 2, twelve reserved bytes, then one clip stream per entry.

#include "graphics/script/zu_svg.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QList>
#include <QPair>
#include <QtEndian>

namespace drawntest {

inline void WriteClipLibrary(const QString &File, const QList<QPair<QByteArray, QByteArray>> &Entries) {
    QByteArray entries;
    for (const auto &e : Entries) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        WriteClipStream(b, e.second, nullptr, e.first);
        entries += b.data();
    }
    QByteArray size(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(entries.size()), size.data());
    vtest::WriteFileBytes(File, QByteArray("LIB ") + size + QByteArray("\x02\x00", 2) + QByteArray(12, '\0') + entries);
}

} // namespace drawntest
