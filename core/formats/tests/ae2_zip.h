#pragma once
// A ZIP file of one stored WinZip AES (AE-2) entry around an envelope of
// ours: 7-Zip opens what our envelope holds when the password is right.

#include <QByteArray>
#include <QtEndian>

namespace fixture {

inline void PutLE16(QByteArray &b, int v) {
    char x[2];
    qToLittleEndian<quint16>(static_cast<quint16>(v), x);
    b.append(x, 2);
}
inline void PutLE32(QByteArray &b, qint64 v) {
    char x[4];
    qToLittleEndian<quint32>(static_cast<quint32>(v), x);
    b.append(x, 4);
}

// One stored AE-2 entry holding Envelope, as WinZip and 7-Zip write them.
inline QByteArray Ae2Zip(const QByteArray &name, const QByteArray &envelope, qint64 plainSize) {
    QByteArray extra;
    PutLE16(extra, 0x9901);
    PutLE16(extra, 7);
    PutLE16(extra, 2); // AE-2: no CRC
    extra.append("AE");
    extra.append('\x01'); // AES-128
    PutLE16(extra, 0);    // stored
    const auto common = [&](QByteArray &b) {
        PutLE16(b, 51);   // version needed
        PutLE16(b, 1);    // encrypted
        PutLE16(b, 99);   // AES
        PutLE16(b, 0);    // time
        PutLE16(b, 0x21); // 1980-01-01
        PutLE32(b, 0);    // CRC
        PutLE32(b, envelope.size());
        PutLE32(b, plainSize);
        PutLE16(b, static_cast<int>(name.size()));
        PutLE16(b, static_cast<int>(extra.size()));
    };
    QByteArray zip;
    PutLE32(zip, 0x04034b50);
    common(zip);
    zip += name + extra + envelope;
    const qint64 cdStart = zip.size();
    PutLE32(zip, 0x02014b50);
    PutLE16(zip, 63); // made by
    common(zip);
    PutLE16(zip, 0); // comment
    PutLE16(zip, 0); // disk
    PutLE16(zip, 0); // internal attributes
    PutLE32(zip, 0); // external attributes
    PutLE32(zip, 0); // local header offset
    zip += name + extra;
    const qint64 cdSize = zip.size() - cdStart;
    PutLE32(zip, 0x06054b50);
    PutLE16(zip, 0);
    PutLE16(zip, 0);
    PutLE16(zip, 1);
    PutLE16(zip, 1);
    PutLE32(zip, cdSize);
    PutLE32(zip, cdStart);
    PutLE16(zip, 0);
    return zip;
}

} // namespace fixture
