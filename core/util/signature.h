#pragma once
// Signatures of files fetched from the lab (OpenSSL, Ed25519).

#include <QByteArray>
#include <QString>

// True when Signature (64 bytes) is the Ed25519 signature of Data under the
// public key given as Base64 of its DER form (the body of a PEM "PUBLIC KEY"
// block). Any other kind of key, a malformed key or signature gives false.
bool VerifyEd25519Signature(const QByteArray &Data, const QByteArray &Signature, const QString &PublicKeyBase64);
// The same for a whole file, read through a memory map.
bool VerifyFileSignature(const QString &FileName, const QByteArray &Signature, const QString &PublicKeyBase64);
