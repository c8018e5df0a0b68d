/*
 * GoogleTest cases for the PC1 functions: fixed known answers for text and stream, round trips
 * with each secret key, the empty results on refused arguments, the zero byte that ends a
 * deciphered text, UTF-8 text through Base64, and the limits of the stream reader.
 */
#include "core/formats/pc1.h"

#include "core/util/errors.h"
#include "core/util/secrets.h"

#include <QBuffer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Bytes 1 to 255: a zero byte would end a deciphered text early, so round-trip data leaves it out.
QByteArray AllBytesFrom1() {
    QByteArray b;
    for (int i = 1; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

// Stored archive comments and frame files must stay readable: these values
// were checked once against an independent implementation of the cipher.
TEST(Pc1, KnownAnswers) {
    EXPECT_EQ(Pc1EncryptText(QByteArray("Volumbra 1.0;\xE9"), "pq47tmrzv2b"), "mgoeplbhflkfkjmjmdgjonnekoej");
    EXPECT_EQ(Pc1EncryptText("x", "h2mqr61ob"), "gk");

    QByteArray enciphered = QByteArray::fromHex("78878dfb8d66a5a066e9840a");
    QBuffer source(&enciphered);
    source.open(QIODevice::ReadOnly);
    QByteArray plain("head");
    QBuffer dest(&plain);
    // Append mode, so the plain bytes land after "head" and the test also checks that the stream
    // reader appends rather than overwrites.
    dest.open(QIODevice::Append);
    Pc1DecryptStream(&source, &dest, enciphered.size(), "ke4zq7p");
    // Twelve enciphered bytes give twelve plain ones; unlike text decryption, the stream keeps its
    // zero byte and goes on to the last.
    EXPECT_EQ(plain, QByteArray("headframe data\x00\xFF", 16));
}

// Frame files are made by our content tools with the stream variant; the
// reader takes back what they wrote, including the known answer above.
TEST(Pc1, StreamEncryptionIsWhatTheReaderTakesBack) {
    EXPECT_EQ(Pc1EncryptBytes(QByteArray("frame data\x00\xFF", 12), "ke4zq7p").toHex(), "78878dfb8d66a5a066e9840a");
    // 255 × 300 = 76,500 bytes, more than one 64 KiB read block, so the reader's loop runs twice.
    const QByteArray plain = AllBytesFrom1().repeated(300);
    QByteArray enciphered = Pc1EncryptBytes(plain, SecretBytes(TSecret::Pc1FrameKey));
    ASSERT_EQ(enciphered.size(), plain.size());
    QBuffer source(&enciphered);
    source.open(QIODevice::ReadOnly);
    QBuffer dest;
    dest.open(QIODevice::WriteOnly);
    Pc1DecryptStream(&source, &dest, enciphered.size(), SecretBytes(TSecret::Pc1FrameKey));
    EXPECT_EQ(dest.data(), plain);
    // 33 bytes is one more than the stream key's limit.
    EXPECT_TRUE(Pc1EncryptBytes(plain, QByteArray(33, 'k')).isEmpty());
    EXPECT_TRUE(Pc1EncryptBytes(QByteArray(), "key").isEmpty());
}

TEST(Pc1, TextRoundTripsWithEveryKey) {
    const QByteArray texts[] = {"a", "order;4711;Photo book A4", AllBytesFrom1(), QByteArray(20000, 'z')};
    for (TSecret secret : {TSecret::Pc1ArchiveKey, TSecret::Pc1SettingsKey, TSecret::Pc1FrameKey}) {
        const QByteArray key = SecretBytes(secret);
        for (const QByteArray &text : texts) {
            const QByteArray letters = Pc1EncryptText(text, key);
            // Holds only for keys of 1 to 16 bytes, since any other key gives an empty result.
            ASSERT_EQ(letters.size(), 2 * text.size());
            EXPECT_TRUE(std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'a' && c <= 'p'; }));
            EXPECT_EQ(Pc1EncryptText(text, key), letters) << "no salt: the same input gives the same letters";
            EXPECT_EQ(Pc1DecryptText(letters, key), text);
        }
    }
    EXPECT_NE(Pc1EncryptText("same text", "pq47tmrzv2b"), Pc1EncryptText("same text", "h2mqr61ob"));
}

TEST(Pc1, BadArgumentsGiveEmptyResults) {
    const QByteArray key16(16, 'k');
    // 16 bytes is the largest accepted text key and 17 the smallest refused one.
    EXPECT_FALSE(Pc1EncryptText("abc", key16).isEmpty());
    EXPECT_TRUE(Pc1EncryptText("abc", QByteArray(17, 'k')).isEmpty());
    EXPECT_TRUE(Pc1EncryptText("abc", "").isEmpty());
    EXPECT_TRUE(Pc1EncryptText("", "key").isEmpty());
    // The key check applies to decryption too, even for well-formed letters.
    EXPECT_TRUE(Pc1DecryptText(Pc1EncryptText("abc", key16), QByteArray(17, 'k')).isEmpty());
    EXPECT_TRUE(Pc1DecryptText("", "key").isEmpty());
    EXPECT_TRUE(Pc1DecryptText("abcd", "").isEmpty());
    // Letters are not validated and an odd last letter pairs with a zero
    // byte: garbage in gives some bytes out, never a crash.
    EXPECT_NO_THROW(Pc1DecryptText("zz{\xFF~", "key"));
}

TEST(Pc1, PlainZeroByteEndsTheText) {
    const QByteArray letters = Pc1EncryptText(QByteArray("ab\0cd", 5), "pq47tmrzv2b");
    // Five bytes, the zero included, give ten letters; decryption stops at the zero and returns
    // the two bytes before it.
    EXPECT_EQ(letters.size(), 10);
    EXPECT_EQ(Pc1DecryptText(letters, "pq47tmrzv2b"), "ab");
}

TEST(Pc1, WideTextRoundTrips) {
    const QString texts[] = {QStringLiteral("Grüße"), QString::fromUtf8("שלום עולם"), QString::fromUtf8("日本語 ✓"),
                             QStringLiteral("x")};
    for (const QString &text : texts) {
        const QByteArray letters = Pc1EncryptWide(text, "h2mqr61ob");
        // The deciphered letters are the Base64 of the UTF-8, which Pc1DecryptWide decodes in
        // turn.
        EXPECT_EQ(Pc1DecryptText(letters, "h2mqr61ob"), text.toUtf8().toBase64());
        EXPECT_EQ(Pc1DecryptWide(letters, "h2mqr61ob"), text);
    }
    // An empty string gives empty UTF-8, which Pc1EncryptText refuses.
    EXPECT_TRUE(Pc1EncryptWide(QString(), "h2mqr61ob").isEmpty());
}

TEST(Pc1, StreamLimits) {
    QByteArray data("0123456789");
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);

    Pc1DecryptStream(&source, &dest, 0, "ke4zq7p");
    Pc1DecryptStream(&source, &dest, 5, QByteArray(33, 'k'));
    Pc1DecryptStream(&source, &dest, 5, "");
    EXPECT_TRUE(out.isEmpty());
    // All three refused calls return before reading, so the source stays at 0.
    EXPECT_EQ(source.pos(), 0);

    // 32 bytes is the largest accepted stream key.
    Pc1DecryptStream(&source, &dest, 5, QByteArray(32, 'k'));
    EXPECT_EQ(out.size(), 5);
    EXPECT_EQ(source.pos(), 5);

    // Six bytes asked for and five left: the read after those five returns nothing and the call
    // throws.
    EXPECT_THROW(Pc1DecryptStream(&source, &dest, 6, "ke4zq7p"), EReadError);
    EXPECT_EQ(out.size(), 5) << "a short source adds nothing";
    source.seek(data.size());
    Pc1DecryptStream(&source, &dest, 6, "ke4zq7p"); // at the end: nothing, no error
    EXPECT_EQ(out.size(), 5);
}

} // namespace
