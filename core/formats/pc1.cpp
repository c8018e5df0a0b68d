/*
 * Scrambles bytes with a keyed 16-bit round function and unscrambles them again. Every public
 * function first refuses an empty input or a key that is empty or too long, then builds a fresh
 * Pc1State, which copies the key into a zeroed 32-byte area. For each byte it runs the key
 * schedule (8 words for texts, 16 for streams), XORs the byte with a mask taken from the
 * schedule's result, and XORs the plain byte into the key area, so every later byte depends on all
 * earlier plain bytes. Encryption feeds back the byte before masking and decryption the byte after
 * unmasking, which keeps both sides' key areas equal. Texts become two letters per byte; streams
 * stay raw bytes.
 */
#include "core/formats/pc1.h"

#include "core/util/errors.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// One cipher state per call: key area, the round registers and the word array.
struct Pc1State {
    // Zero-initialised, so a key shorter than the area is padded with zero bytes; Round(16) reads
    // all 32 bytes and Round(8) the first 16.
    uint8_t key[kPc1StreamKeyMax] = {};
    // ws and x1a2 are never reset, so they carry state from one byte to the next alongside the key
    // feedback.
    uint16_t ws = 0;
    uint16_t x1a2 = 0;
    // Index into x1a0 that each step advances; Round sets it back to 0 after its last step.
    uint16_t i = 0;
    uint16_t inter = 0;
    uint16_t x1a0[16] = {};

    explicit Pc1State(const QByteArray &k) {
        // Copies at most 32 bytes; the public functions refuse longer keys before this point.
        std::memcpy(key, k.constData(), std::min<size_t>(static_cast<size_t>(k.size()), sizeof key));
    }

    // The round function; 16-bit arithmetic (products taken in 32 bits so
    // that nothing overflows a signed int).
    uint16_t Pc1KeystreamStep() {
        uint32_t wd = static_cast<uint16_t>(x1a2 + i);
        uint32_t wa = x1a0[i];
        uint32_t wc = 0x015A;
        const uint32_t wb = 0x4E35;
        uint32_t s = ws;
        std::swap(wa, s);
        std::swap(wa, wd);
        if (wa != 0)
            wa = (wa * wb) & 0xFFFF;
        std::swap(wa, wc);
        if (wa != 0) {
            wa = (wa * s) & 0xFFFF;
            wc = (wa + wc) & 0xFFFF;
        }
        std::swap(wa, s);
        wa = (wa * wb) & 0xFFFF;
        wd = (wc + wd) & 0xFFFF;
        wa = (wa + 1) & 0xFFFF;
        ws = static_cast<uint16_t>(s);
        x1a2 = static_cast<uint16_t>(wd);
        x1a0[i] = static_cast<uint16_t>(wa);
        ++i;
        return static_cast<uint16_t>(wa ^ wd);
    }

    // Key schedule over Words 16-bit words of the key area.
    void Round(int words) {
        x1a0[0] = static_cast<uint16_t>(key[0] * 256 + key[1]);
        inter = Pc1KeystreamStep();
        // Each word chains on the word before it, as already overwritten by the previous step,
        // XORed with the next two key bytes taken high byte first; inter collects the XOR of every
        // step's result.
        for (int j = 1; j < words; ++j) {
            x1a0[j] = static_cast<uint16_t>(x1a0[j - 1] ^ (key[2 * j] * 256 + key[2 * j + 1]));
            inter ^= Pc1KeystreamStep();
        }
        i = 0;
    }
    void Pc1Round128() { Round(8); }
    void Pc1Round256() { Round(16); }

    // XOR of inter's two bytes; for inter 0x1234 the mask is 0x12 ^ 0x34 = 0x26.
    uint8_t Mask() const { return static_cast<uint8_t>((inter >> 8) ^ (inter & 0xFF)); }

    void Feedback(uint8_t plain, int keyBytes) {
        for (int k = 0; k < keyBytes; ++k)
            key[k] ^= plain;
    }
};

bool UsableKey(const QByteArray &key, int max) { return !key.isEmpty() && key.size() <= max; }

QByteArray Pc1EncryptLetters(const QByteArray &key, const QByteArray &data) {
    Pc1State st(key);
    QByteArray out(data.size() * 2, Qt::Uninitialized);
    for (qsizetype n = 0; n < data.size(); ++n) {
        uint8_t c = static_cast<uint8_t>(data[n]);
        st.Pc1Round128();
        st.Feedback(c, kPc1TextKeyMax);
        c ^= st.Mask();
        // High nibble first: byte 0x3C gives 'd' ('a' + 3) then 'm' ('a' + 12).
        out[2 * n] = static_cast<char>('a' + (c >> 4));
        out[2 * n + 1] = static_cast<char>('a' + (c & 15));
    }
    return out;
}

QByteArray Pc1DecryptLetters(const QByteArray &key, const QByteArray &letters) {
    Pc1State st(key);
    QByteArray out;
    out.reserve(letters.size() / 2 + 1);
    for (qsizetype n = 0; n < letters.size(); n += 2) {
        const int h = static_cast<uint8_t>(letters[n]);
        // An odd last letter pairs with l = 0, and letters outside a..p are not rejected; the &
        // 0xFF keeps any pair to one byte.
        const int l = n + 1 < letters.size() ? static_cast<uint8_t>(letters[n + 1]) : 0;
        uint8_t c = static_cast<uint8_t>((16 * (h - 97) + (l - 97)) & 0xFF);
        st.Pc1Round128();
        c ^= st.Mask();
        // Feeds back the recovered plain byte, the same byte encryption fed back before masking.
        st.Feedback(c, kPc1TextKeyMax);
        if (c == 0)
            break; // the text ends at the first zero byte
        out.append(static_cast<char>(c));
    }
    return out;
}

} // namespace

QByteArray Pc1EncryptText(const QByteArray &data, const QByteArray &key) {
    if (data.isEmpty() || !UsableKey(key, kPc1TextKeyMax))
        return {};
    return Pc1EncryptLetters(key, data);
}

QByteArray Pc1DecryptText(const QByteArray &letters, const QByteArray &key) {
    if (letters.isEmpty() || !UsableKey(key, kPc1TextKeyMax))
        return {};
    return Pc1DecryptLetters(key, letters);
}

QByteArray Pc1EncryptWide(const QString &text, const QByteArray &key) {
    return Pc1EncryptText(text.toUtf8().toBase64(), key);
}

QString Pc1DecryptWide(const QByteArray &letters, const QByteArray &key) {
    return QString::fromUtf8(QByteArray::fromBase64(Pc1DecryptText(letters, key)));
}

void Pc1DecryptStream(QIODevice *source, QIODevice *dest, qint64 count, const QByteArray &key) {
    if (!source || count <= 0 || source->atEnd() || !UsableKey(key, kPc1StreamKeyMax))
        return;
    // The whole run is read first so that a short source leaves Dest alone;
    // memory follows the bytes actually present, not the stored Count.
    QByteArray plain;
    char block[65536];
    Pc1State st(key);
    for (qint64 left = count; left > 0;) {
        // Reads at most 64 KiB at a time into the stack block and deciphers it in place.
        const qint64 n = source->read(block, std::min<qint64>(left, sizeof block));
        // A source that ends early throws here, before Dest has been touched, though Source has
        // already moved past the bytes it gave.
        if (n <= 0)
            throw EReadError(QCoreApplication::translate("Pc1", "Stream read error"));
        for (qint64 k = 0; k < n; ++k) {
            uint8_t c = static_cast<uint8_t>(block[k]);
            st.Pc1Round256();
            c ^= st.Mask();
            st.Feedback(c, kPc1StreamKeyMax);
            block[k] = static_cast<char>(c);
        }
        plain.append(block, n);
        left -= n;
    }
    // Dest must take every byte; a short write counts as a failure.
    if (!dest || dest->write(plain) != plain.size())
        throw EWriteError(QCoreApplication::translate("Pc1", "Stream write error"));
}

QByteArray Pc1EncryptBytes(const QByteArray &data, const QByteArray &key) {
    if (data.isEmpty() || !UsableKey(key, kPc1StreamKeyMax))
        return {};
    Pc1State st(key);
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype n = 0; n < data.size(); ++n) {
        uint8_t c = static_cast<uint8_t>(data[n]);
        st.Pc1Round256();
        st.Feedback(c, kPc1StreamKeyMax);
        out[n] = static_cast<char>(c ^ st.Mask());
    }
    return out;
}
