/*
 * Implements the envelope. TCrypt holds the cut password, the AES width and a Context with the
 * OpenSSL handles, a little-endian counter and a keystream buffer; TEncryption builds the header,
 * body and trailer on it. Encrypting writes a fresh salt and verifier, XORs the keystream into
 * each buffer, feeds the ciphertext to the HMAC and appends the cut code. Decrypting reads salt
 * and verifier, authenticates all ciphertext in a first pass, compares the trailer, and only then
 * rewinds (or replays a spool) to decipher. Any library failure clears the ready flag, and later
 * steps check it.
 */
#include "core/formats/crypt.h"

#include <QIODevice>
#include <QTemporaryFile>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIterations = 1000;
constexpr int kBlock = 16;
// Keystream blocks enciphered in one library call.
constexpr int kBatchBlocks = 64;

// Example: a 40-byte password with mode 0 is not below 32 but is below 48, so it gets mode 2
// (AES-192).
int ModeFor(const QByteArray &password, int mode) {
    if (mode >= 1 && mode <= 3)
        return mode;
    if (password.size() < 32)
        return 1;
    return password.size() < 48 ? 2 : 3;
}

bool WriteAll(QIODevice *dest, const void *data, qint64 length) {
    return dest->write(static_cast<const char *>(data), length) == length;
}

// Reads exactly Length bytes; false when the device ends first or fails.
bool ReadAll(QIODevice *source, void *data, qint64 length) {
    char *p = static_cast<char *>(data);
    while (length > 0) {
        const qint64 n = source->read(p, length);
        // A read of 0 (end) or -1 (error) both stop, so a truncated envelope fails instead of
        // looping.
        if (n <= 0)
            return false;
        p += n;
        length -= n;
    }
    return true;
}

} // namespace

int AesEntropy(unsigned char *buffer, int count) {
    if (count <= 0)
        return 0;
    // RAND_bytes reports success only with 1; anything else gives 0, which callers compare against
    // the count they asked for.
    return RAND_bytes(buffer, count) == 1 ? count : 0;
}

QByteArray Pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int iterations,
                          int length) {
    QByteArray out(length, '\0');
    // Non-positive length or iterations, or a library failure, give an empty array, which
    // SetUpKeys treats as failure.
    if (length <= 0 || iterations <= 0 ||
        PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char *>(salt.constData()),
                               static_cast<int>(salt.size()), iterations, length,
                               reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

struct TCrypt::Context {
    EVP_CIPHER_CTX *aes = nullptr;
    EVP_MAC *macAlgorithm = nullptr;
    EVP_MAC_CTX *mac = nullptr;
    // Starts at 0 because SetUpKeys builds a new Context for every salt.
    quint64 counter = 0;
    unsigned char keystream[kBlock * kBatchBlocks] = {};
    // Position equal to length means the buffer is used up; both start at 0, so the first
    // ApplyKeystream refills.
    int keystreamPos = 0;
    int keystreamLen = 0;
    bool ready = false;

    // The EVP free functions accept null, so a Context whose set-up stopped half-way is released
    // the same way.
    ~Context() {
        EVP_CIPHER_CTX_free(aes);
        EVP_MAC_CTX_free(mac);
        EVP_MAC_free(macAlgorithm);
        OPENSSL_cleanse(keystream, sizeof keystream);
    }

    // Enciphers the next Blocks counter values into the keystream buffer.
    bool Refill(int blocks) {
        // Only the first 8 bytes of each 16-byte counter block are set, low byte first; the rest
        // stay zero. Example: counter 258 gives 02 01 followed by zeros.
        unsigned char counters[kBlock * kBatchBlocks] = {};
        for (int b = 0; b < blocks; ++b) {
            ++counter;
            for (int j = 0; j < 8; ++j)
                counters[b * kBlock + j] = static_cast<unsigned char>(counter >> (8 * j));
        }
        int outLen = 0;
        // ECB without padding over the counter blocks must return exactly blocks*16 bytes; any
        // other length counts as failure.
        if (EVP_EncryptUpdate(aes, keystream, &outLen, counters, blocks * kBlock) != 1 ||
            outLen != blocks * kBlock)
            return false;
        keystreamPos = 0;
        keystreamLen = outLen;
        return true;
    }
};

TCrypt::TCrypt(const QByteArray &password, int bufferSize, int mode)
    : ctx_(std::make_unique<Context>()), password_(password.left(kCryptPasswordMax)),
      bufferSize_(bufferSize > 0 ? bufferSize : kCryptBufferSize), mode_(ModeFor(password_, mode)) {
    buffer_.resize(bufferSize_);
}

TCrypt::~TCrypt() {
    OPENSSL_cleanse(verifier_, sizeof verifier_);
    if (!password_.isEmpty())
        OPENSSL_cleanse(password_.data(), static_cast<size_t>(password_.size()));
}

bool TCrypt::SetUpKeys(const QByteArray &salt) {
    // A fresh Context resets counter, keystream and HMAC, so each envelope starts from counter 0
    // whatever ran before.
    ctx_ = std::make_unique<Context>();
    const int k = KeyLength();
    // Example: mode 3 gives k = 32, so 66 bytes: AES key at 0..31, HMAC key at 32..63, verifier at
    // 64..65.
    QByteArray derived = Pbkdf2HmacSha1(password_, salt, kIterations, 2 * k + kCryptVerifierSize);
    if (derived.isEmpty())
        return false;
    const auto *d = reinterpret_cast<const unsigned char *>(derived.constData());
    // ECB serves as the raw block cipher; Refill supplies the counter blocks itself.
    const EVP_CIPHER *cipher = mode_ == 1 ? EVP_aes_128_ecb() : mode_ == 2 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();

    Context &c = *ctx_;
    c.aes = EVP_CIPHER_CTX_new();
    c.macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    c.mac = c.macAlgorithm ? EVP_MAC_CTX_new(c.macAlgorithm) : nullptr;
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    // Ready only when both handles exist and the AES key, the disabled padding and the HMAC key
    // all took.
    c.ready = c.aes && c.mac && EVP_EncryptInit_ex(c.aes, cipher, nullptr, d, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(c.aes, 0) == 1 &&
              EVP_MAC_init(c.mac, d + k, static_cast<size_t>(k), params) == 1;
    std::memcpy(verifier_, d + 2 * k, kCryptVerifierSize);
    // The derived key material is wiped once the cipher and HMAC contexts have been set up from
    // it.
    OPENSSL_cleanse(derived.data(), static_cast<size_t>(derived.size()));
    return c.ready;
}

void TCrypt::ApplyKeystream(unsigned char *data, qint64 length) {
    Context &c = *ctx_;
    // Data stays unchanged when not ready; EncryptStream catches that through Healthy before
    // writing.
    if (!c.ready)
        return;
    while (length > 0) {
        if (c.keystreamPos == c.keystreamLen) {
            // Refills only the blocks the rest of the request needs, at most 64. Example: 40 bytes
            // left gives (40+15)/16 = 3 blocks, 48 keystream bytes, 8 of which stay for the next
            // call.
            const qint64 blocks = std::min<qint64>((length + kBlock - 1) / kBlock, kBatchBlocks);
            if (!c.Refill(static_cast<int>(blocks))) {
                c.ready = false;
                return;
            }
        }
        // Uses whatever is smaller, the rest of the buffer or the rest of the request; the
        // position carries into the next call.
        const qint64 n = std::min<qint64>(length, c.keystreamLen - c.keystreamPos);
        for (qint64 i = 0; i < n; ++i)
            data[i] ^= c.keystream[c.keystreamPos + i];
        c.keystreamPos += static_cast<int>(n);
        data += n;
        length -= n;
    }
}

bool TCrypt::Healthy() const { return ctx_->ready; }

void TCrypt::Authenticate(const unsigned char *data, qint64 length) {
    Context &c = *ctx_;
    // Non-positive lengths are skipped; a failed update clears ready, so AuthCode later returns
    // empty.
    if (c.ready && length > 0 && EVP_MAC_update(c.mac, data, static_cast<size_t>(length)) != 1)
        c.ready = false;
}

QByteArray TCrypt::AuthCode() {
    Context &c = *ctx_;
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t len = 0;
    // SHA-1 gives 20 bytes, of which the first 10 are returned; a shorter result counts as
    // failure.
    if (!c.ready || EVP_MAC_final(c.mac, mac, &len, sizeof mac) != 1 || len < kCryptAuthCodeSize)
        return {};
    return QByteArray(reinterpret_cast<const char *>(mac), kCryptAuthCodeSize);
}

TEncryption::TEncryption(const QByteArray &password, int bufferSize, int mode)
    : TCrypt(password, bufferSize, mode) {}

bool TEncryption::WriteHeader(QIODevice *dest) {
    // The salt is random per envelope, so the same password and plaintext give different keys and
    // ciphertext each time.
    QByteArray salt(SaltLength(), '\0');
    if (AesEntropy(reinterpret_cast<unsigned char *>(salt.data()), SaltLength()) != SaltLength() ||
        !SetUpKeys(salt))
        return false;
    return WriteAll(dest, salt.constData(), salt.size()) && WriteAll(dest, Verifier(), kCryptVerifierSize);
}

// The HMAC sees the ciphertext, the same bytes DecryptBlock authenticates before deciphering them.
void TEncryption::EncryptBlock(unsigned char *data, qint64 length) {
    ApplyKeystream(data, length);
    Authenticate(data, length);
}

bool TEncryption::WriteTrailer(QIODevice *dest) {
    const QByteArray code = AuthCode();
    return !code.isEmpty() && WriteAll(dest, code.constData(), code.size());
}

bool TEncryption::EncryptStream(QIODevice *source, QIODevice *dest) {
    if (!source || !dest || !WriteHeader(dest))
        return false;
    auto *buf = reinterpret_cast<unsigned char *>(buffer_.data());
    // Reads until the source reports 0; a read error (-1) stops before the trailer, so no
    // authentication code is written.
    for (;;) {
        const qint64 n = source->read(buffer_.data(), buffer_.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        EncryptBlock(buf, n);
        if (!Healthy() || !WriteAll(dest, buf, n))
            return false;
    }
    return WriteTrailer(dest);
}

bool TEncryption::ReadHeader(QIODevice *source) {
    QByteArray salt(SaltLength(), '\0');
    unsigned char stored[kCryptVerifierSize];
    if (!ReadAll(source, salt.data(), salt.size()) || !SetUpKeys(salt) ||
        !ReadAll(source, stored, kCryptVerifierSize))
        return false;
    // Constant-time compare of the 2-byte verifier; a mismatch stops before any ciphertext is
    // read.
    return CRYPTO_memcmp(stored, Verifier(), kCryptVerifierSize) == 0;
}

void TEncryption::DecryptBlock(unsigned char *data, qint64 length) {
    Authenticate(data, length);
    ApplyKeystream(data, length);
}

bool TEncryption::CheckTrailer(QIODevice *source) {
    char stored[kCryptAuthCodeSize];
    if (!ReadAll(source, stored, kCryptAuthCodeSize))
        return false;
    const QByteArray code = AuthCode();
    // The size check turns an empty AuthCode result into a failure before comparing.
    return code.size() == kCryptAuthCodeSize && CRYPTO_memcmp(stored, code.constData(), kCryptAuthCodeSize) == 0;
}

// Streams Length ciphertext bytes from Source in buffer-sized pieces. The
// first pass authenticates them (copying them to Out when given: a spool),
// the second deciphers them into Out.
bool TEncryption::PassCiphertext(QIODevice *source, qint64 length, bool decipher, QIODevice *out) {
    auto *buf = reinterpret_cast<unsigned char *>(buffer_.data());
    while (length > 0) {
        // Each read asks for at most the bytes still owed, so the trailer after the ciphertext is
        // never consumed here.
        const qint64 n = source->read(buffer_.data(), std::min<qint64>(length, buffer_.size()));
        if (n <= 0)
            return false;
        // The flag picks the pass: authenticating leaves the bytes as ciphertext (so a spool gets
        // ciphertext), deciphering turns them into plaintext for Out.
        if (decipher)
            ApplyKeystream(buf, n);
        else
            Authenticate(buf, n);
        if (!Healthy() || (out && !WriteAll(out, buf, n)))
            return false;
        length -= n;
    }
    return true;
}

// The HMAC covers the ciphertext, so it is checked in a first pass and only
// an authentic envelope is deciphered: no forged plaintext ever reaches Dest.
// A source that cannot seek back is spooled to a private temporary file.
bool TEncryption::DecryptStream(QIODevice *source, QIODevice *dest, qint64 count) {
    // Example for mode 1: 8 salt + 2 verifier + 10 code = 20 bytes; a count of exactly 20 means
    // empty plaintext.
    const qint64 overhead = SaltLength() + kCryptVerifierSize + kCryptAuthCodeSize;
    if (!source || count < overhead)
        return false;
    const bool seekable = !source->isSequential();
    // On a seekable source a count beyond the remaining bytes is rejected before anything is read.
    if (seekable && count > source->size() - source->pos())
        return false;
    if (!ReadHeader(source))
        return false;
    const qint64 length = count - overhead;
    // The first ciphertext byte, where the second pass rewinds to on a seekable source.
    const qint64 start = source->pos();

    std::unique_ptr<QTemporaryFile> spool;
    // Without Dest there is no second pass, so nothing needs spooling.
    if (!seekable && dest) {
        spool = std::make_unique<QTemporaryFile>();
        if (!spool->open())
            return false;
    }
    if (!PassCiphertext(source, length, false, spool.get()) || !CheckTrailer(source))
        return false;
    if (!dest)
        return true;

    QIODevice *cipher = spool ? static_cast<QIODevice *>(spool.get()) : source;
    // Just after the trailer; the source is put back there after the second pass, so the caller
    // continues after the envelope.
    const qint64 end = source->pos();
    // The first pass never touched the keystream, so the second pass starts at the first keystream
    // block as the keys require.
    if (!cipher->seek(spool ? 0 : start))
        return false;
    const bool ok = PassCiphertext(cipher, length, true, dest);
    if (!spool && !source->seek(end))
        return false;
    return ok;
}

bool EncryptStream(QIODevice *source, QIODevice *dest, const QByteArray &password) {
    // A new object per call, so keys, counter and HMAC are never shared between streams; mode 0
    // lets the password length choose.
    TEncryption e(password, kCryptBufferSize, 0);
    return e.EncryptStream(source, dest);
}

bool DecryptStream(QIODevice *source, QIODevice *dest, qint64 count, const QByteArray &password) {
    TEncryption e(password, kCryptBufferSize, 0);
    return e.DecryptStream(source, dest, count);
}
