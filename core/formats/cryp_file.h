#pragma once
// The "CRYP" file form: the 4 bytes "CRYP" followed by one envelope of the
// file's plain bytes, enciphered with the configured "CRYP" password.

#include <QByteArray>

#include <optional>

inline constexpr char kCrypMagic[4] = {'C', 'R', 'Y', 'P'};

bool HasCrypMagic(const QByteArray &bytes);

// Deciphers a whole "CRYP" file image (magic included). Empty when the
// envelope is damaged or the password does not fit.
std::optional<QByteArray> DecodeCrypBytes(const QByteArray &fileBytes);

// The "CRYP" file image of Plain (magic included).
QByteArray EncodeCrypBytes(const QByteArray &plain);
