/*
 * Tests the password envelope of EncryptStream and DecryptStream: round trips at many sizes, the
 * salt size chosen by password length, rejection of a wrong password or damaged bytes before
 * anything is written, sources that cannot seek back, and PBKDF2-HMAC-SHA1 output. The Encrypt and
 * Decrypt helpers wrap byte arrays in QBuffers so each test works on plain arrays. The WinZipAes
 * tests check that envelopes match the payloads of AES entries in ZIP files, running the 7z tool
 * and python3 when they are installed.
 */
#include "core/formats/crypt.h"

#include "core/formats/tests/ae2_zip.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

// Seeded, so every run and every failure report sees the same bytes; rng.bounded(256) gives each
// value from 0 to 255.
QByteArray RandomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = static_cast<char>(rng.bounded(256));
    return b;
}

// Encrypts all of Plain and also expects EncryptStream to have read the source to its end.
QByteArray Encrypt(const QByteArray &plain, const QByteArray &password) {
    QByteArray in = plain;
    QBuffer source(&in);
    source.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    EXPECT_TRUE(EncryptStream(&source, &dest, password));
    EXPECT_TRUE(source.atEnd());
    return out;
}

// The output of one Decrypt call: the result of DecryptStream, what reached the destination, and
// where the source stopped.
struct Decrypted {
    bool ok = false;
    QByteArray plain;
    qint64 sourcePos = 0;
};

// A negative Count means the whole array. A larger array with an explicit Count shows whether
// DecryptStream reads past the envelope, and sourcePos records where it stopped.
Decrypted Decrypt(QByteArray envelope, const QByteArray &password, qint64 count = -1) {
    QBuffer source(&envelope);
    source.open(QIODevice::ReadOnly);
    Decrypted d;
    QBuffer dest(&d.plain);
    dest.open(QIODevice::WriteOnly);
    d.ok = DecryptStream(&source, &dest, count < 0 ? envelope.size() : count, password);
    d.sourcePos = source.pos();
    return d;
}

// A device that cannot seek back, like a pipe.
class SequentialSource : public QIODevice {
public:
    explicit SequentialSource(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    // At most 777 bytes per call, so a reader must loop over short reads. At the end n is 0, which
    // tells QIODevice there is no more data.
    qint64 readData(char *out, qint64 max) override {
        const qint64 n = std::min<qint64>({max, data_.size() - at_, 777}); // short reads on purpose
        std::memcpy(out, data_.constData() + at_, static_cast<size_t>(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 at_ = 0;
};

TEST(Envelope, RoundTripsAcrossBlockAndBufferBoundaries) {
    // The sizes sit around 16 (an AES block) and around kCryptBufferSize, so partial blocks and
    // buffer refills are both covered. Size 0 checks an envelope with no data.
    for (qsizetype n : {0, 1, 3, 15, 16, 17, 1000, kCryptBufferSize - 1, kCryptBufferSize + 17}) {
        const QByteArray plain = RandomBytes(n, static_cast<quint32>(n));
        const QByteArray envelope = Encrypt(plain, "tw61bxn4qcv27h");
        // With this 14-byte password the overhead is 20 bytes: an 8-byte salt plus 12 bytes of
        // verifier and authentication code.
        ASSERT_EQ(envelope.size(), n + 20) << n;
        // The appended bytes must be left unread: sourcePos has to equal the envelope size.
        const Decrypted d = Decrypt(envelope + "trailing", "tw61bxn4qcv27h", envelope.size());
        EXPECT_TRUE(d.ok) << n;
        EXPECT_EQ(d.plain, plain) << n;
        EXPECT_EQ(d.sourcePos, envelope.size()) << "the source stops right after the envelope";
    }
}

TEST(Envelope, SaltIsRandom) {
    const QByteArray a = Encrypt("abc", "pw");
    const QByteArray b = Encrypt("abc", "pw");
    EXPECT_EQ(a.size(), 23);
    EXPECT_EQ(b.size(), 23);
    // With a short password the first 8 bytes are the salt, so two encryptions of the same text
    // under the same password differ there.
    EXPECT_NE(a.left(8), b.left(8));
    EXPECT_EQ(Decrypt(a, "pw").plain, "abc");
    EXPECT_EQ(Decrypt(b, "pw").plain, "abc");
}

// Nothing of a rejected envelope reaches the destination: a wrong password
// fails at the verifier, any damaged byte at the authentication code.
TEST(Envelope, RejectsWrongPasswordAndDamageBeforeWritingAnything) {
    const QByteArray plain = RandomBytes(100, 7);
    const QByteArray envelope = Encrypt(plain, "right");
    Decrypted d = Decrypt(envelope, "wrong");
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.plain.isEmpty());

    // The positions cover the first salt byte, the two bytes after the 8-byte salt, a byte inside
    // the data and the last byte of the authentication code.
    for (qsizetype at : {qsizetype(0), qsizetype(9), qsizetype(10), qsizetype(60), envelope.size() - 1}) {
        QByteArray damaged = envelope;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        d = Decrypt(damaged, "right");
        EXPECT_FALSE(d.ok) << "byte " << at;
        EXPECT_TRUE(d.plain.isEmpty()) << "byte " << at;
    }
}

// The expected salt lengths are 8 bytes below 32 password bytes, 12 from 32 to 47, and 16 from 48
// on. Each envelope is 3 data bytes plus the salt plus 12 bytes.
TEST(Envelope, ModeFollowsPasswordLength) {
    struct Case {
        int passwordLength;
        int saltLength;
    } cases[] = {{1, 8}, {31, 8}, {32, 12}, {40, 12}, {47, 12}, {48, 16}, {130, 16}};
    for (const Case &c : cases) {
        const QByteArray password(c.passwordLength, 'p');
        TCrypt crypt(password, 0, 0);
        EXPECT_EQ(crypt.SaltLength(), c.saltLength) << c.passwordLength;
        const QByteArray envelope = Encrypt("abc", password);
        EXPECT_EQ(envelope.size(), 3 + c.saltLength + 12);
        EXPECT_EQ(Decrypt(envelope, password).plain, "abc");
    }
    // Longer passwords are cut to 128 bytes.
    EXPECT_EQ(TCrypt(QByteArray(130, 'p'), 0, 0).Password().size(), kCryptPasswordMax);
    // This only works because the encryption side also cut the 130-byte password to 128 bytes.
    EXPECT_TRUE(Decrypt(Encrypt("abc", QByteArray(130, 'p')), QByteArray(128, 'p')).ok);
}

TEST(Envelope, CountOutsideTheSourceFailsWithoutHanging) {
    const QByteArray envelope = Encrypt("abc", "pw");
    // 15 is below the 20-byte minimum. One byte more than the source must fail rather than wait,
    // and one byte less cuts into the authentication code.
    EXPECT_FALSE(Decrypt(envelope, "pw", 15).ok);
    EXPECT_FALSE(Decrypt(envelope, "pw", envelope.size() + 1).ok);
    EXPECT_FALSE(Decrypt(envelope, "pw", envelope.size() - 1).ok);

    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    // A pipe-like source that ends 3 bytes early. Its reads return 0 at the end, so a reader that
    // looped until it got Count bytes would never stop.
    SequentialSource truncated(envelope.left(envelope.size() - 3));
    EXPECT_FALSE(DecryptStream(&truncated, &dest, envelope.size(), "pw"));
    EXPECT_TRUE(out.isEmpty());
}

TEST(Envelope, SequentialSourceIsCheckedBeforeDeciphering) {
    const QByteArray plain = RandomBytes(5000, 3);
    QByteArray envelope = Encrypt(plain, "pw");
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    SequentialSource good(envelope);
    EXPECT_TRUE(DecryptStream(&good, &dest, envelope.size(), "pw"));
    EXPECT_EQ(out, plain);

    out.clear();
    dest.seek(0);
    // Flips one bit in the data. A source that cannot seek back still has to be authenticated
    // before any plaintext is written.
    envelope[100] = static_cast<char>(envelope[100] ^ 0x80);
    SequentialSource bad(envelope);
    EXPECT_FALSE(DecryptStream(&bad, &dest, envelope.size(), "pw"));
    EXPECT_TRUE(out.isEmpty());
}

TEST(Envelope, NullDestinationOnlyChecks) {
    QByteArray envelope = Encrypt("abc", "pw");
    QBuffer source(&envelope);
    source.open(QIODevice::ReadOnly);
    EXPECT_TRUE(DecryptStream(&source, nullptr, envelope.size(), "pw"));
    // The first call read the whole buffer, so it must be rewound before the second check.
    source.seek(0);
    EXPECT_FALSE(DecryptStream(&source, nullptr, envelope.size(), "other"));
}

// The counter and the keystream position carry over between calls, so
// pieces of any size give the same bytes as one call.
TEST(Envelope, BlocksInOddPiecesMatchOneCall) {
    const QByteArray plain = RandomBytes(3000, 11);
    // The sizes include 1, 15, 16, 17 and 33, so pieces end both inside and on 16-byte block
    // edges.
    const int pieces[] = {1, 7, 15, 16, 17, 33, 2, 100, 511};

    // The header has to be written before the data and the trailer after it. EncryptBlock works in
    // place on work.
    TEncryption enc("pieces", 1000, 0);
    QByteArray envelope;
    QBuffer dest(&envelope);
    dest.open(QIODevice::WriteOnly);
    ASSERT_TRUE(enc.WriteHeader(&dest));
    QByteArray work = plain;
    auto *p = reinterpret_cast<unsigned char *>(work.data());
    for (qsizetype at = 0, k = 0; at < work.size(); ++k) {
        const qsizetype n = std::min<qsizetype>(pieces[k % std::size(pieces)], work.size() - at);
        enc.EncryptBlock(p + at, n);
        at += n;
    }
    dest.write(work);
    ASSERT_TRUE(enc.WriteTrailer(&dest));
    EXPECT_EQ(Decrypt(envelope, "pieces").plain, plain);

    TEncryption dec("pieces", 1000, 0);
    QBuffer source(&envelope);
    source.open(QIODevice::ReadOnly);
    ASSERT_TRUE(dec.ReadHeader(&source));
    QByteArray cipher = source.read(plain.size());
    auto *c = reinterpret_cast<unsigned char *>(cipher.data());
    // Decryption starts at k = 3, so its piece edges differ from those used for encryption.
    for (qsizetype at = 0, k = 3; at < cipher.size(); ++k) {
        const qsizetype n = std::min<qsizetype>(pieces[k % std::size(pieces)], cipher.size() - at);
        dec.DecryptBlock(c + at, n);
        at += n;
    }
    EXPECT_EQ(cipher, plain);
    // The trailer can only be checked after every data byte has gone through DecryptBlock.
    EXPECT_TRUE(dec.CheckTrailer(&source));
}

TEST(Envelope, Pbkdf2MatchesRfc6070) {
    struct Case {
        QByteArray password, salt;
        int iterations;
        const char *hex;
    } cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case &c : cases) {
        const QByteArray expected = QByteArray::fromHex(c.hex);
        // The output length is taken from the expected value: 40 hex digits give 20 bytes, 50 give
        // 25 and 32 give 16.
        EXPECT_EQ(Pbkdf2HmacSha1(c.password, c.salt, c.iterations, static_cast<int>(expected.size())).toHex(),
                  QByteArray(c.hex));
    }
}

// --- WinZip AES (AE-2) ZIP entries: the envelope is their payload ---------

class WinZipAes : public vtest::TempDirTest {};

TEST_F(WinZipAes, DecryptsPayloadsThat7ZipWrote) {
    VTEST_REQUIRE_TOOL("7z");
    VTEST_REQUIRE_TOOL("python3");
    const QList<qsizetype> sizes = {5, 1000, 300000};
    QStringList names;
    for (qsizetype n : sizes) {
        names << QStringLiteral("f%1").arg(n);
        vtest::WriteFileBytes(Path(names.last()), RandomBytes(n, static_cast<quint32>(n + 1)));
    }
    // -mx=0 stores the files uncompressed, so each entry's payload is the envelope of the file's
    // bytes exactly.
    const auto zipped = vtest::RunTool("7z", QStringList{"a", "-tzip", "-mem=AES128", "-mx=0", "-pS3cret pass", "a.zip"} + names,
                                       {}, 120000, tmp_.path());
    ASSERT_EQ(zipped.exitCode, 0) << zipped.out.constData() << zipped.err.constData();

    // Python finds each entry's raw payload: name, data offset, stored size.
    const char *script =
        "import zipfile,struct,sys\n"
        "z=zipfile.ZipFile(sys.argv[1]);f=open(sys.argv[1],'rb')\n"
        "for i in z.infolist():\n"
        "  f.seek(i.header_offset);h=f.read(30);n,m=struct.unpack('<HH',h[26:30])\n"
        "  print(i.filename,i.header_offset+30+n+m,i.compress_size,i.compress_type)\n";
    const auto listed = vtest::RunTool("python3", {"-c", script, Path("a.zip")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    const QByteArray zip = vtest::ReadFileBytes(Path("a.zip"));
    int seen = 0;
    for (const QByteArray &line : listed.out.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        ASSERT_EQ(f.size(), 4);
        ASSERT_EQ(f[3], "99") << "an AES entry";
        // Only the payload bytes are passed, so the default count is the stored size.
        const Decrypted d = Decrypt(zip.mid(f[1].toLongLong(), f[2].toLongLong()), "S3cret pass");
        EXPECT_TRUE(d.ok) << f[0].constData();
        EXPECT_EQ(d.plain, vtest::ReadFileBytes(Path(QString::fromUtf8(f[0])))) << f[0].constData();
        ++seen;
    }
    // Makes sure python listed exactly the three entries that were added.
    EXPECT_EQ(seen, sizes.size());
}

TEST_F(WinZipAes, SevenZipAcceptsOurEnvelopes) {
    VTEST_REQUIRE_TOOL("7z");
    for (qsizetype n : {1, 17, 300000}) {
        const QByteArray plain = RandomBytes(n, static_cast<quint32>(n + 5));
        const QString zip = Path(QStringLiteral("ours%1.zip").arg(n));
        // Ae2Zip wraps our envelope as a ZIP entry whose plain size is n.
        vtest::WriteFileBytes(zip, fixture::Ae2Zip("data.bin", Encrypt(plain, "S3cret pass"), n));

        const auto tested = vtest::RunTool("7z", {"t", "-pS3cret pass", zip});
        EXPECT_EQ(tested.exitCode, 0) << tested.out.constData() << tested.err.constData();
        const auto extracted = vtest::RunTool("7z", {"x", "-so", "-pS3cret pass", zip});
        EXPECT_EQ(extracted.exitCode, 0);
        EXPECT_EQ(extracted.out, plain);
        const auto wrong = vtest::RunTool("7z", {"t", "-pother", zip});
        EXPECT_NE(wrong.exitCode, 0) << "7-Zip must see a wrong password";
    }
}

} // namespace
