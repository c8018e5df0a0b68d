/*
 * Converts between plain bytes and the "CRYP" file image. HasCrypMagic decides whether a byte
 * array is one at all. The remainder after the 4-byte magic goes as one envelope through
 * DecryptStream or EncryptStream, over in-memory buffers, with the fixed CRYP secret as the
 * password.
 */
#include "core/formats/cryp_file.h"

#include "core/formats/crypt.h"
#include "core/util/errors.h"
#include "core/util/secrets.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstring>

bool HasCrypMagic(const QByteArray &bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), kCrypMagic, 4) == 0;
}

std::optional<QByteArray> DecodeCrypBytes(const QByteArray &fileBytes) {
    if (!HasCrypMagic(fileBytes))
        return std::nullopt;
    // The whole remainder is passed as the envelope's count, so the last 10 bytes of the file are
    // taken as its authentication code.
    QByteArray envelope = fileBytes.mid(4);
    QBuffer source(&envelope);
    QByteArray plain;
    QBuffer dest(&plain);
    if (!source.open(QIODevice::ReadOnly) || !dest.open(QIODevice::WriteOnly) ||
        !DecryptStream(&source, &dest, envelope.size(), SecretBytes(TSecret::CrypPassword)))
        return std::nullopt;
    return plain;
}

QByteArray EncodeCrypBytes(const QByteArray &plain) {
    QByteArray text = plain;
    QBuffer source(&text);
    // The magic is placed first and Dest opens in Append mode, so the envelope starts at offset 4.
    QByteArray out(kCrypMagic, 4);
    QBuffer dest(&out);
    if (!source.open(QIODevice::ReadOnly) || !dest.open(QIODevice::Append) ||
        !EncryptStream(&source, &dest, SecretBytes(TSecret::CrypPassword)))
        throw EZuError(QCoreApplication::translate("Ini", "The file could not be encrypted."));
    return out;
}
