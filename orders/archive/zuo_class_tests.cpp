// The order-archive header: both stored forms, their code pages, writing back.

#include "orders/archive/zuo_class.h"

#include "core/formats/pc1.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/secrets.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Path, from the base fixture, resolves names inside the test's temporary directory.
class ZuoHeader : public vtest::TempDirTest {
protected:
    // An archive with one entry and the given raw comment.
    QString Archive(const QByteArray &comment, const QString &name = QStringLiteral("order.zuo")) {
        const QString file = Path(name);
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        // Every archive gets one entry because WriteHeader refuses an archive without entries, and
        // the save test reads this entry back.
        zip.AddData("picture", QStringLiteral("0001.jpg"), {});
        // An empty comment leaves the archive with no comment at all, which is the plain.zip case.
        if (!comment.isEmpty())
            zip.SetComment(comment);
        zip.Commit();
        return file;
    }
    static QByteArray Key() { return SecretBytes(TSecret::Pc1ArchiveKey); }
    // Wide builds the newer form and Ansi the old one, with the same key the class uses.
    static QByteArray Wide(const QString &text) { return Pc1EncryptWide(text, Key()); }
    static QByteArray Ansi(const QByteArray &bytes) { return Pc1EncryptText(bytes, Key()); }
};

// A version-3 description whose name has Hebrew letters, which only the wide form or a matching
// code page keeps.
const QString kOrder3 = QStringLiteral("[order]\r\nversion=3\r\nname=Noa \u05d0\u05d1\r\npages=24\r\n");

TEST_F(ZuoHeader, FilesWithoutAReadableHeaderAreRefused) {
    // A file that is not an archive at all.
    vtest::WriteFileBytes(Path(QStringLiteral("text.zuo")), "no archive at all");
    // The cases are: no comment, a comment that decrypts to nothing useful, a wide header with
    // another section, a non-archive, and a file that does not exist.
    const QString cases[] = {
        Archive({}, QStringLiteral("plain.zip")),
        Archive("not letters!", QStringLiteral("garbage.zuo")),
        Archive(Wide(QStringLiteral("[common]\r\nversion=5\r\n")), QStringLiteral("project.zuo")),
        Path(QStringLiteral("text.zuo")),
        Path(QStringLiteral("missing.zuo")),
    };
    for (const QString &file : cases) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(IsValidZuo(file));
        EXPECT_EQ(GetZuoVersion(file), 0);
        // Each case must also make the constructor throw, not only make the helpers return their
        // defaults.
        EXPECT_THROW(TZuOClassBase{file}, EFormatError);
    }
    // The refusal wrote nothing.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing.zuo"))));
}

TEST_F(ZuoHeader, WideFormReadsItsVersionAndIgnoresLineBreaks) {
    QByteArray broken = Wide(kOrder3);
    // Inserts CR LF at byte 76 and then every 78 bytes, the way a wrapped comment looks; reading
    // must ignore the breaks.
    for (int i = 76; i < broken.size(); i += 78)
        broken.insert(i, "\r\n");
    for (const QByteArray &comment : {Wide(kOrder3), broken}) {
        const QString file = Archive(comment);
        EXPECT_TRUE(IsValidZuo(file));
        EXPECT_EQ(GetZuoVersion(file), 3);
        TZuOClassBase zuo(file);
        EXPECT_EQ(zuo.Name(), QStringLiteral("ZUO Base"));
        QString value;
        zuo.ReadValue(QStringLiteral("order"), QStringLiteral("name"), value);
        EXPECT_EQ(value, QStringLiteral("Noa \u05d0\u05d1"));
        zuo.ReadValue(QStringLiteral("order"), QStringLiteral("missing"), value);
        EXPECT_TRUE(value.isEmpty());
        QString text;
        zuo.GetText(text);
        // Only the start is compared, so anything the INI engine adds after the given lines does
        // not fail the check.
        EXPECT_TRUE(text.startsWith(kOrder3)) << text.toStdString();
    }
    // Without a version key the header counts as version 1.
    EXPECT_EQ(GetZuoVersion(Archive(Wide(QStringLiteral("[ORDER]\r\nname=x\r\n")), QStringLiteral("v.zuo"))), 1);
}

TEST_F(ZuoHeader, AnsiFormTakesItsCodePage) {
    // Fixing the user's ANSI page to 1252 makes the decoding of byte F6 the same on every machine.
    SetAnsiCodePage(1252);
    struct Case {
        QByteArray description;
        int codePage;     // stored for writing back
        QString name;     // as decoded
    };
    // The Hebrew name as code page 1255 bytes, the way the old form stores it.
    const QByteArray hebrewName = WideToCodePage(QStringLiteral("\u05e9\u05e8\u05d4"), 1255);
    const Case cases[] = {
        // The Hebrew edition's licence id chooses 1255.
        {"[order]\r\nlicenseid=QJ\r\nname=" + hebrewName + "\r\n", 1255, QStringLiteral("\u05e9\u05e8\u05d4")},
        // Otherwise the user's ANSI code page.
        {"[order]\r\nlicenseid=DE\r\nname=K\xf6ln\r\n", 1252, QStringLiteral("K\u00f6ln")},
        // A codepage key overrides what is stored for writing, not the decoding.
        {"[order]\r\ncodepage=1251\r\nname=K\xf6ln\r\n", 1251, QStringLiteral("K\u00f6ln")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        // Encrypting the plain bytes selects the old branch, so the version must come out as 1
        // whatever the text says.
        const QString file = Archive(Ansi(c.description));
        TZuOClassBase zuo(file);
        EXPECT_EQ(zuo.Version(), 1);
        EXPECT_EQ(zuo.CodePage(), c.codePage);
        QString value;
        zuo.ReadValue(QStringLiteral("order"), QStringLiteral("name"), value);
        EXPECT_EQ(value, c.name);
        EXPECT_EQ(GetZuoVersion(file), 1);
        EXPECT_TRUE(IsValidZuo(file));
    }
}

TEST_F(ZuoHeader, SaveWritesEachFormBackAndKeepsTheEntries) {
    SetAnsiCodePage(1252);
    const QByteArray hebrew = WideToCodePage(QStringLiteral("\u05e9\u05e8\u05d4"), 1255);
    const QString v1 = Archive(Ansi("[order]\r\nlicenseid=QJ\r\nname=" + hebrew + "\r\n"), QStringLiteral("v1.zuo"));
    const QString v3 = Archive(Wide(kOrder3), QStringLiteral("v3.zuo"));
    for (const QString &file : {v1, v3}) {
        TZuOClassBase zuo(file);
        QString text;
        zuo.GetText(text);
        // A new section with Hebrew letters; in the old form they survive only because codePage_
        // is 1255 from the licence id.
        zuo.SetText(text + QStringLiteral("[upload]\r\nname=\u05d3\u05d5\u05d3\r\n"));
        ASSERT_TRUE(zuo.Save());
        TZuOClassBase again(file);
        // Saving keeps the form, so re-reading gives the same version.
        EXPECT_EQ(again.Version(), zuo.Version());
        QString value;
        again.ReadValue(QStringLiteral("upload"), QStringLiteral("name"), value);
        EXPECT_EQ(value, QStringLiteral("\u05d3\u05d5\u05d3"));
        ZipArchive zip(file, ZipArchive::OpenMode::Read);
        // The entry added by Archive is still there after the comment was replaced.
        EXPECT_EQ(zip.ReadEntry(0, {}), QByteArray("picture"));
    }
    // The old form stays ANSI letters in its code page.
    ZipArchive zip(v1, ZipArchive::OpenMode::Read);
    // Decrypting the stored comment as plain text still finds the 1255 bytes, which proves the old
    // form was written.
    EXPECT_TRUE(Pc1DecryptText(zip.Comment(), Key()).contains("name=" + hebrew));
}

TEST_F(ZuoHeader, UnzipReadsTheCommentWeWrite) {
    // The unzip program is required for this test.
    VTEST_REQUIRE_TOOL("unzip");
    const QString file = Archive(Wide(kOrder3));
    TZuOClassBase zuo(file);
    zuo.SetText(QStringLiteral("[order]\r\nversion=3\r\nname=second\r\n"));
    ASSERT_TRUE(zuo.Save());
    // unzip -z prints the archive comment, which checks that a standard tool sees the comment
    // WriteHeader stored.
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("unzip"), {QStringLiteral("-z"), file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The expected bytes are the wide encryption of the new text, the form a version-3 header is
    // saved in.
    EXPECT_TRUE(r.out.contains(Wide(QStringLiteral("[order]\r\nversion=3\r\nname=second\r\n"))));
}

} // namespace
