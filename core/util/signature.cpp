#include "core/util/signature.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace {

bool Verify(const unsigned char *data, size_t size, const QByteArray &signature, const QString &publicKeyBase64) {
    const auto der = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!der || der.decoded.isEmpty() || signature.size() != 64)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(der.decoded.constData());
    const unsigned char *end = p + der.decoded.size();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &p, der.decoded.size()),
                                                            &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const bool ok = key && p == end && EVP_PKEY_get_id(key.get()) == EVP_PKEY_ED25519 && ctx &&
                    EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                     size_t(signature.size()), data, size) == 1;
    // A refused key or signature leaves nothing behind for later OpenSSL calls.
    ERR_clear_error();
    return ok;
}

} // namespace

bool VerifyEd25519Signature(const QByteArray &Data, const QByteArray &Signature, const QString &PublicKeyBase64) {
    return Verify(reinterpret_cast<const unsigned char *>(Data.constData()), size_t(Data.size()), Signature,
                  PublicKeyBase64);
}

bool VerifyFileSignature(const QString &FileName, const QByteArray &Signature, const QString &PublicKeyBase64) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return VerifyEd25519Signature({}, Signature, PublicKeyBase64);
    const uchar *map = file.map(0, size);
    if (!map)
        return false;
    const bool ok = Verify(map, size_t(size), Signature, PublicKeyBase64);
    file.unmap(const_cast<uchar *>(map));
    return ok;
}
