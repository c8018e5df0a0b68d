#pragma once
// The AES file envelope: the WinZip AES encryption scheme (key derivation,
// counter mode, authentication code) without the ZIP around it. Embedded
// runs of containers, libraries and clip-art files and whole "CRYP" files
// are enciphered with it.
//
// Envelope layout (no length field: the container of the run knows it):
//   offset        size        field
//   0             S           salt, S = 8 / 12 / 16 random bytes for Mode 1 / 2 / 3
//   S             2           password verifier
//   S + 2         n           ciphertext, as long as the plaintext
//   S + 2 + n     10          authentication code: the first 10 bytes of
//                             HMAC-SHA1 over the ciphertext
//
// Keys: PBKDF2-HMAC-SHA1 (1,000 iterations) of the password's bytes and the
// salt gives 2k + 2 bytes: the AES key (k = 16 / 24 / 32), the HMAC key (k)
// and the verifier (2). Counter mode: before each 16-byte keystream block the
// first 8 bytes of the counter block are incremented as a little-endian
// number (the first block uses 1; the other 8 bytes stay zero) and the block
// is enciphered with AES. OpenSSL's CTR mode counts big-endian, so the
// counter is ours on top of the AES block cipher.

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class QIODevice;

inline constexpr int kCryptBufferSize = 262144;
inline constexpr int kCryptPasswordMax = 128;
inline constexpr int kCryptVerifierSize = 2;
inline constexpr int kCryptAuthCodeSize = 10;

// Enciphers Source from its position to its end and appends one envelope at
// Dest's position. Mode follows from the password's length. False on any
// stream or library failure.
bool EncryptStream(QIODevice *source, QIODevice *dest, const QByteArray &password);

// Reads exactly Count bytes (one whole envelope) from Source's position and
// writes the plaintext to Dest (Dest may be null: then only the checks run).
// The password verifier and the authentication code are both checked before
// the first plaintext byte reaches Dest, so a false result leaves Dest
// untouched unless writing to it failed half-way.
bool DecryptStream(QIODevice *source, QIODevice *dest, qint64 count, const QByteArray &password);

// Fills Count bytes from the operating system's random generator; returns
// Count, or 0 when the generator failed.
int AesEntropy(unsigned char *buffer, int count);

// PBKDF2 with HMAC-SHA1 (RFC 8018). Empty when the library fails.
QByteArray Pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int iterations,
                          int length);

class TCrypt {
public:
    // Password: at most 128 bytes, longer ones are cut. Mode 1..3 selects
    // AES-128/192/256; 0 (or anything else) chooses by the password length:
    // up to 31 bytes 1, 32 to 47 bytes 2, 48 or more 3.
    TCrypt(const QByteArray &password, int bufferSize, int mode);
    virtual ~TCrypt();

    TCrypt(const TCrypt &) = delete;
    TCrypt &operator=(const TCrypt &) = delete;

    int Mode() const { return mode_; }
    const QByteArray &Password() const { return password_; }
    int BufferSize() const { return bufferSize_; }
    int KeyLength() const { return 8 + 8 * mode_; }
    int SaltLength() const { return 4 + 4 * mode_; }

protected:
    // Derives the keys from Salt, resets the counter and starts the HMAC.
    bool SetUpKeys(const QByteArray &salt);
    // XORs the keystream into Data; the keystream position carries over.
    void ApplyKeystream(unsigned char *data, qint64 length);
    void Authenticate(const unsigned char *data, qint64 length);
    // The first 10 bytes of the HMAC so far; empty on failure.
    QByteArray AuthCode();
    const unsigned char *Verifier() const { return verifier_; }
    // False once a library call failed: nothing more may be written then,
    // or plaintext could leave as if it were ciphertext.
    bool Healthy() const;

    QByteArray buffer_; // BufferSize bytes for streaming

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
    QByteArray password_;
    int bufferSize_;
    int mode_;
    unsigned char verifier_[kCryptVerifierSize] = {};
};

class TEncryption : public TCrypt {
public:
    TEncryption(const QByteArray &password, int bufferSize, int mode);

    // Random salt, key set-up, salt and verifier written to Dest.
    bool WriteHeader(QIODevice *dest);
    void EncryptBlock(unsigned char *data, qint64 length);
    // The authentication code of everything enciphered since WriteHeader.
    bool WriteTrailer(QIODevice *dest);
    bool EncryptStream(QIODevice *source, QIODevice *dest);

    // Reads the salt, sets up the keys and checks the stored verifier.
    bool ReadHeader(QIODevice *source);
    // Authenticates, then deciphers Data in place.
    void DecryptBlock(unsigned char *data, qint64 length);
    // Reads the stored code and compares it (constant time) with the HMAC.
    bool CheckTrailer(QIODevice *source);
    bool DecryptStream(QIODevice *source, QIODevice *dest, qint64 count);

private:
    bool PassCiphertext(QIODevice *source, qint64 length, bool decipher, QIODevice *out);
};
