#include "core/formats/cryp_file.h"

#include "core/util/errors.h"

#include <QCoreApplication>

#include <cstring>

bool HasCrypMagic(const QByteArray &bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), kCrypMagic, 4) == 0;
}

// The envelope arrives with the cipher module; until then an encrypted file
// is refused instead of being read as garbage.
std::optional<QByteArray> DecodeCrypBytes(const QByteArray &) { return std::nullopt; }

QByteArray EncodeCrypBytes(const QByteArray &) {
    throw EZuError(QCoreApplication::translate("Ini", "Encrypted files cannot be written yet."));
}
