#pragma once
// Builds library and container files byte by byte from their documented
// layout, independently of the writers, so that the readers are tested
// against the layout and not against our own writer.

#include "core/formats/crypt.h"
#include "core/formats/zu_file_stream.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

namespace fixture {

inline QByteArray Int32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

inline QByteArray Word(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

inline QByteArray Padded(const QByteArray &s, int size) {
    QByteArray b = s.left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

inline QByteArray Chunk(const QByteArray &tag, const QByteArray &data) {
    return Padded(tag, 4) + Int32(qint32(data.size())) + data;
}

// A raw image record: master alpha, width, height, pixels (B, G, R, A).
inline QByteArray RawImage(int width, int height, quint32 pixel, quint16 masterAlpha = 255) {
    QByteArray b = Word(masterAlpha) + Int32(width) + Int32(height);
    for (int i = 0; i < width * height; ++i) {
        QByteArray p(4, '\0');
        qToLittleEndian<quint32>(pixel, p.data());
        b += p;
    }
    return b;
}

// The embedded run of a FILE chunk: zlib level 9, then the envelope.
inline QByteArray Run(const QByteArray &content, const QByteArray &password) {
    QByteArray packed = ZlibCompress(content);
    QBuffer source(&packed);
    source.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    EncryptStream(&source, &dest, password);
    return out;
}

inline QByteArray FileChunk(const QByteArray &name, const QByteArray &content) {
    return Chunk("FILE", Int32(qint32(name.size())) + name + Run(content, ContainerPassword()));
}

inline QByteArray Entry(const QByteArray &kind, const QByteArray &name, const QByteArray &chunks) {
    return Padded(kind, 4) + Int32(qint32(chunks.size())) + Word(3) + Padded(name, 16) + chunks;
}

inline QByteArray Library(int version, const QByteArray &entries) {
    QByteArray b = QByteArray("LIB ") + Int32(0) + Word(quint16(version));
    if (version == 2)
        b += QByteArray(12, '\x11');
    return b + entries;
}

inline QByteArray Container(const QByteArray &chunks, const QByteArray &name = {}) {
    return QByteArray("CNT", 4) + Int32(qint32(chunks.size())) + Word(1) + Padded(name, 8) +
           chunks;
}

} // namespace fixture
