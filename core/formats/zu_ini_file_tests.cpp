#include "core/formats/zu_ini_file.h"

#include "core/formats/cryp_file.h"
#include "core/formats/crypt.h"
#include "core/util/errors.h"
#include "tests/support/test_support.h"

#include <QBuffer>

namespace {

class CrypIniTest : public vtest::TempDirTest {
protected:
    void TearDown() override { qunsetenv("VOLUMBRA_SECRET_CRYP_PASSWORD"); }
};

// The "CRYP" form enciphers the bytes after the magic with the one password.
QByteArray DecipherWith(const QByteArray &file, const QByteArray &password) {
    QByteArray envelope = file.mid(4);
    QBuffer source(&envelope);
    source.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer dest(&plain);
    dest.open(QIODevice::WriteOnly);
    EXPECT_TRUE(DecryptStream(&source, &dest, envelope.size(), password));
    return plain;
}

TEST_F(CrypIniTest, EncryptedFileStaysEncryptedAcrossSave) {
    const QString file = Path("product.ini");
    vtest::WriteFileBytes(file, "[settings]\r\ntitle=Volumbra\r\nzoom=1.5\r\n");
    EncryptIniFile(file);

    const QByteArray stored = vtest::ReadFileBytes(file);
    ASSERT_TRUE(stored.startsWith("CRYP"));
    EXPECT_EQ(DecipherWith(stored, "tw61bxn4qcv27h"), "[settings]\r\ntitle=Volumbra\r\nzoom=1.5\r\n\r\n");
    EXPECT_EQ(LoadCrypFileText(file), "[settings]\r\ntitle=Volumbra\r\nzoom=1.5\r\n\r\n");

    {
        TZuIniFile ini(file);
        EXPECT_TRUE(ini.Encrypted());
        EXPECT_EQ(ini.ReadString("settings", "title"), "Volumbra");
        EXPECT_EQ(ini.ReadFloat("settings", "zoom", 0), 1.5);
        ini.WriteString("settings", "title", "Changed");
        ini.Save();
    }
    ASSERT_TRUE(vtest::ReadFileBytes(file).startsWith("CRYP"));
    // Every INI reader of the program opens the enciphered form.
    TZuMemIniFile plainReader(file);
    EXPECT_EQ(plainReader.ReadString("settings", "title"), "Changed");

    // Enciphering an enciphered file again keeps its contents.
    EncryptIniFile(file);
    EXPECT_EQ(TZuIniFile(file).ReadString("settings", "title"), "Changed");
}

TEST_F(CrypIniTest, PlainFileStaysPlain) {
    const QString file = Path("user.ini");
    vtest::WriteFileBytes(file, "[common]\r\nlang=en\r\n");
    TZuIniFile ini(file);
    EXPECT_FALSE(ini.Encrypted());
    ini.WriteString("common", "lang", "he");
    ini.Save();
    EXPECT_EQ(vtest::ReadFileBytes(file), "[common]\r\nlang=he\r\n\r\n");
    EXPECT_EQ(LoadCrypFileText(file), "[common]\r\nlang=he\r\n\r\n");
}

// A damaged or foreign "CRYP" file is an error, never an empty INI that a
// later save would write over the good data.
TEST_F(CrypIniTest, DamagedOrForeignFilesRaiseAndStayUntouched) {
    const QString file = Path("cfg.ini");
    vtest::WriteFileBytes(file, "[a]\r\nb=c\r\n");
    EncryptIniFile(file);
    const QByteArray good = vtest::ReadFileBytes(file);

    QByteArray flipped = good;
    flipped[20] = static_cast<char>(flipped[20] ^ 0x04);
    const QByteArray cases[] = {flipped, good.left(good.size() - 1), good.left(4), good.left(23)};
    for (const QByteArray &bad : cases) {
        vtest::WriteFileBytes(file, bad);
        EXPECT_THROW(TZuIniFile ini(file), EFormatError) << bad.size();
        EXPECT_THROW(LoadCrypFileText(file), EFormatError) << bad.size();
        EXPECT_EQ(vtest::ReadFileBytes(file), bad);
    }

    vtest::WriteFileBytes(file, good);
    qputenv("VOLUMBRA_SECRET_CRYP_PASSWORD", "another edition");
    EXPECT_THROW(TZuIniFile ini(file), EFormatError);
}

TEST_F(CrypIniTest, ConfiguredPasswordIsUsedBothWays) {
    qputenv("VOLUMBRA_SECRET_CRYP_PASSWORD", "lab password");
    const QString file = Path("lab.ini");
    {
        TZuIniFile ini(file);
        ini.WriteString("s", "k", "v");
        ini.SetEncrypted(true);
        ini.Save();
    }
    EXPECT_EQ(DecipherWith(vtest::ReadFileBytes(file), "lab password"), "[s]\r\nk=v\r\n\r\n");
    EXPECT_EQ(TZuIniFile(file).ReadString("s", "k"), "v");
}

TEST_F(CrypIniTest, LoadCrypFileTextRaisesOnShortOrMissingFiles) {
    vtest::WriteFileBytes(Path("short.txt"), "abc");
    EXPECT_THROW(LoadCrypFileText(Path("short.txt")), EReadError);
    EXPECT_THROW(LoadCrypFileText(Path("none.txt")), EFOpenError);
    vtest::WriteFileBytes(Path("four.txt"), "abcd");
    EXPECT_EQ(LoadCrypFileText(Path("four.txt")), "abcd");
}

} // namespace
