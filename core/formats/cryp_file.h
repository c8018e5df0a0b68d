#pragma once
// The "CRYP" file form:
//   offset  size       field
//   0       4          "CRYP" (43 52 59 50)
//   4       to the end one envelope (core/formats/crypt.h) of the file's plain
//                      bytes, enciphered with the "CRYP" password
//                      (core/util/secrets.h, TSecret::CrypPassword)
// A file that does not begin with the 4 bytes is plain. The INI engine
// (core/util/ini_engine.h) is the one place where INI bytes go through here.

#include <QByteArray>

#include <optional>

inline constexpr char kCrypMagic[4] = {'C', 'R', 'Y', 'P'};

bool HasCrypMagic(const QByteArray &bytes);

// Deciphers a whole "CRYP" file image (magic included). Empty when the
// envelope is damaged, not authentic or the password does not fit.
std::optional<QByteArray> DecodeCrypBytes(const QByteArray &fileBytes);

// The "CRYP" file image of Plain (magic included). Raises EZuError when the
// random generator or the cipher library fails.
QByteArray EncodeCrypBytes(const QByteArray &plain);
