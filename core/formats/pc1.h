#pragma once
// PC1 (Pukall Cipher 1) scrambling of short texts and of picture-frame data.
// Texts use the 128-bit variant and are written as letters: every byte b
// becomes 'a' + (b >> 4) and 'a' + (b & 15), so only a..p occur and the text
// is twice as long as the data. Frame data uses the 256-bit variant on raw
// bytes. Keys are the callers' (core/util/secrets.h); every call starts from
// a fresh cipher state, so calls may run on any thread.

#include <QByteArray>
#include <QString>

class QIODevice;

inline constexpr int kPc1TextKeyMax = 16;
inline constexpr int kPc1StreamKeyMax = 32;

// The letters of the 128-bit encryption of Data. Empty when Data or Key is
// empty or Key is longer than 16 bytes.
QByteArray Pc1EncryptText(const QByteArray &data, const QByteArray &key);
// The bytes deciphered from a letter text, up to the first zero byte. Empty
// under the same conditions on Letters and Key.
QByteArray Pc1DecryptText(const QByteArray &letters, const QByteArray &key);

// Text as UTF-8, then Base64 (with padding, no line breaks), then enciphered.
QByteArray Pc1EncryptWide(const QString &text, const QByteArray &key);
QString Pc1DecryptWide(const QByteArray &letters, const QByteArray &key);

// Deciphers Count bytes from Source's position with the 256-bit variant and
// appends the plain bytes to Dest. Does nothing when Count is not positive,
// Source is at its end, Key is empty or longer than 32 bytes. Raises
// EReadError when Source ends before Count bytes (Dest then gets nothing),
// EWriteError when Dest refuses the bytes.
void Pc1DecryptStream(QIODevice *source, QIODevice *dest, qint64 count, const QByteArray &key);
// The reverse, for the tools that make frame files: the 256-bit encryption
// of Data. Empty when Data or Key is empty or Key is longer than 32 bytes.
QByteArray Pc1EncryptBytes(const QByteArray &data, const QByteArray &key);
