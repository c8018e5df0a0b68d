// The project index, the archive comment and both archive forms, judged by
// what reads them: our own inspection, Info-ZIP's unzip and zipinfo, and
// Python's zipfile and configparser. Saving replaces an archive only with a
// whole, verified one, also when the saving process is killed, and a
// "<name> Files" folder is touched only when it is the project's own.

#include "document/files/project_archive.h"

#include "core/formats/archive_inspection.h"
#include "core/util/ini_engine.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/model/tests/pages_fixture.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kLicence[] = "[settings]\r\napplication=Volumbra\r\nversion=2.4.1\r\nlicenseid=VLB-TEST\r\n";

class ArchiveTest : public ptest::PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        config_ = std::make_unique<etest::ProductConfigFolder>(QByteArray(kLicence));
        TFBEdit &e = Edit();
        e.ProductNumber = 0;
        e.FormatNumber = 210;
        e.FormatSubNumber = 2;
        e.FormatTitle = QStringLiteral("21 × 29,7 cm");
        e.FormatDetails = QStringLiteral("hard;matt");
        e.ProductStr = QStringLiteral("Fotobuch Ä");
        e.StyleName = QStringLiteral("default");
        e.CoverTemplate = QStringLiteral("classic_linen");
        e.TemplateId = QStringLiteral("T-17");
        e.Options.SetValue(QStringLiteral("text_default"), QStringLiteral("Arial;12"));
        e.Options.SetValue(QStringLiteral("$session"), QStringLiteral("not stored"));
        e.Controls.SetValue(QStringLiteral("zoom"), QStringLiteral("2"));
    }
    void TearDown() override {
        config_.reset();
        PagesTest::TearDown();
    }

    // Layout 0: the cover, the first, Middles middle spreads and the last,
    // each with a picture (and its data file) and a thumbnail; the first
    // spread's picture also has a JPEG beside it in a sub-folder.
    void Build(int middles = 1) {
        for (int i = 0; i < middles + 3; ++i) {
            const int part = i == 0 ? spCover : i == 1 ? spFirst : i == middles + 2 ? spLast : spMiddle;
            TFBDoublePage &s = AddSpread(part);
            AddWithData(part == spFirst ? *s.Right : *s.Left, otImage, QStringLiteral("50;60;80;60;0"));
            s.Thumbnail = QImage(100, 71, QImage::Format_RGB32);
            s.Thumbnail.fill(QColor::fromHsv(i * 40 % 360, 200, 200));
        }
        QDir().mkpath(home_ + QStringLiteral("/photos"));
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        ASSERT_TRUE(photo.save(home_ + QStringLiteral("/photos/beach.jpg"), "JPG"));
    }

    TSaveData Data(const QString &name, const QString &comment = QStringLiteral("Summer 2026")) const {
        return {Path(name), QString(), comment};
    }

    static QStringList EntryNames(const QString &archive) {
        QStringList names;
        ZipArchive zip(archive, ZipArchive::OpenMode::Read);
        for (const ZipEntry &e : zip.Entries())
            names << e.name;
        names.sort();
        return names;
    }

    // The files of a folder tree, relative, sorted (dot files too).
    static QStringList Tree(const QString &folder) {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }

    QStringList FilesBeside() const {
        return QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Python with the archive password as raw bytes (QProcess would pass
    // UTF-8).
    static vtest::ToolResult Python(const QString &script, const QStringList &args) {
        return vtest::RunTool(QStringLiteral("python3"),
                              QStringList{QStringLiteral("-c"), script, QString::fromLatin1(ProjectArchivePassword().toHex())} +
                                  args);
    }

    std::unique_ptr<etest::ProductConfigFolder> config_;
};

TEST_F(ArchiveTest, ProjectDatKeepsTheKeyOrderAndReadsWithConfigparser) {
    VTEST_REQUIRE_TOOL("python3");
    Build(2);
    vtest::WriteFileBytes(home_ + QStringLiteral("/7.bmp"), "a thumbnail of a spread that went");
    const QString index = Path("out/project.dat");
    ASSERT_TRUE(Edit().WriteProjectDat(index, 1));
    EXPECT_FALSE(QFileInfo::exists(home_ + QStringLiteral("/project.dat"))); // mode 1 leaves {home}
    EXPECT_EQ(QDir(home_).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name),
              QStringList({"0.bmp", "1.bmp", "2.bmp", "3.bmp", "4.bmp"}));

    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[2], encoding='utf-8')\n"
        "print('|'.join(s.split(';')[0] for s in c.sections()))\n"
        "for s in ('common', 'options', 'controls', 'template'):\n"
        "    print(s + ':' + '|'.join(k + '=' + v for k, v in c[s].items()))\n");
    const vtest::ToolResult r = Python(script, {index});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // One section per record: the pages of spread n are 2n and 2n + 1.
    EXPECT_EQ(lines[0], QStringLiteral("common|options|controls|template|0|3|4|6|8"));
    const QString common = QStringLiteral("common:version=4|createdwith=Volumbra 2.4.1|product=00|productstr=Fotobuch Ä|"
                                          "format=210|formatsub=2|formatstr=21 × 29,7 cm|formatdetails=hard;matt|"
                                          "style=default|pages=6|projectlayout=0|cover=classic_linen|printer=");
    EXPECT_TRUE(lines[1].startsWith(common)) << lines[1].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+;")).match(lines[1].mid(common.size())).hasMatch());
    EXPECT_EQ(lines[2], QStringLiteral("options:text_default=Arial;12"));
    EXPECT_EQ(lines[3], QStringLiteral("controls:zoom=2"));
    EXPECT_EQ(lines[4], QStringLiteral("template:id=T-17"));
}

TEST_F(ArchiveTest, SubsetsEmptyProjectsAndFailuresOfTheIndex) {
    Build(3); // cover, first, three middles, last
    // A subset is numbered in its own order; its page count leaves out the cover.
    const QList<int> subset{4, 0, 2};
    ASSERT_TRUE(Edit().WriteProjectDat(Path("subset.dat"), 1, &subset));
    {
        TZuMemIniFile ini(Path("subset.dat"));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("common"), QStringLiteral("pages")), 2);
        QStringList pages;
        for (const QString &section : ini.ReadSections())
            if (section.contains(u';'))
                pages << section.section(u';', 0, 0);
        EXPECT_EQ(pages, QStringList({"0", "2", "4"})); // spreads 4, 0, 2 as 0, 1, 2: all left pages
        EXPECT_EQ(QDir(home_).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name),
                  QStringList({"0.bmp", "1.bmp", "2.bmp"}));
    }
    // Mode 2 puts the index into {home}.
    ASSERT_TRUE(Edit().WriteProjectDat(QString(), 2));
    EXPECT_TRUE(QFileInfo(home_ + QStringLiteral("/project.dat")).isFile());

    // A spread that is not there writes nothing at all.
    const QList<int> wrong{0, 9};
    EXPECT_FALSE(Edit().WriteProjectDat(Path("wrong.dat"), 1, &wrong));
    EXPECT_FALSE(QFileInfo::exists(Path("wrong.dat")));
    EXPECT_FALSE(Edit().WriteProjectDat(Path("no/such/folder/x.vbk"), 0));

    // No spreads: the header and the three lists, no spread, no thumbnail left.
    while (!Edit().Spreads.empty())
        Edit().Spreads.pop_back();
    Edit().Options.Clear();
    ASSERT_TRUE(Edit().WriteProjectDat(Path("empty.dat"), 1));
    TZuMemIniFile ini(Path("empty.dat"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"common", "options", "controls", "template"}));
    EXPECT_TRUE(QDir(home_).entryList({QStringLiteral("*.bmp")}, QDir::Files).isEmpty());
}

// The comment's lines as name/value pairs in order, and its raw text.
QStringList CommentLines(const QString &archive) {
    return ReadArchiveComment(archive).split(QStringLiteral("\r\n"));
}

TEST_F(ArchiveTest, BothFormsCarryTheirEntriesAndComment) {
    Build();
    const QStringList elementFiles = Tree(home_).filter(QRegularExpression(QStringLiteral("\\.(image|jpg)$")));
    ASSERT_EQ(elementFiles.size(), 5);

    // Thumbnails of no spread go and are not packed: one left over, a
    // hidden one, a link (only the link goes).
    vtest::WriteFileBytes(home_ + QStringLiteral("/7.bmp"), "a thumbnail of a spread that went");
    vtest::WriteFileBytes(home_ + QStringLiteral("/.8.bmp"), "hidden");
    vtest::WriteFileBytes(Path("outside.bmp"), "someone else's");
    ASSERT_TRUE(QFile::link(Path("outside.bmp"), home_ + QStringLiteral("/9.bmp")));
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Summer.vbk")));
    EXPECT_EQ(QDir(home_).entryList({QStringLiteral("*.bmp")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              QStringList({"0.bmp", "1.bmp", "2.bmp", "3.bmp"}));
    EXPECT_EQ(vtest::ReadFileBytes(Path("outside.bmp")), "someone else's");
    QFile::remove(Path("outside.bmp"));
    QString commentText;
    EXPECT_EQ(GetArchiveVersion(Path("Summer.vbk"), &commentText), kArchiveProjectV4);
    EXPECT_EQ(commentText, ReadArchiveComment(Path("Summer.vbk")));
    EXPECT_EQ(EntryNames(Path("Summer.vbk")), QStringList({"0.bmp", "1.bmp", "2.bmp", "3.bmp", "project.dat"}));
    const QString side = Path("Summer Files");
    for (const QString &f : elementFiles)
        EXPECT_TRUE(QFileInfo(side + u'/' + f).isFile()) << f.toStdString();
    EXPECT_TRUE(QFileInfo(side + u'/' + QLatin1String(kSideFolderMarker)).isFile());
    QStringList lines = CommentLines(Path("Summer.vbk"));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 6), QStringList({"[common]", "version=4", "licenseid=VLB-TEST", "productstr=Morandel",
                                            "formatstr=21 × 29,7 cm", "pages=4"}));
    EXPECT_TRUE(lines[6].startsWith(QLatin1String("changed=")));
    EXPECT_EQ(lines[7], QStringLiteral("comment=Summer 2026"));
    EXPECT_EQ(lines[8], QStringLiteral("projectfiles=") + side);

    // The single archive: the whole tree with the index, and no projectfiles
    // line, also with an empty comment.
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("Winter.vbk", QString())));
    EXPECT_EQ(GetArchiveVersion(Path("Winter.vbk")), kArchiveProjectV5);
    QStringList expected = Tree(home_);
    EXPECT_TRUE(expected.contains(QStringLiteral("project.dat")));
    EXPECT_EQ(EntryNames(Path("Winter.vbk")), expected);
    lines = CommentLines(Path("Winter.vbk"));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[1], QStringLiteral("version=5"));
    EXPECT_EQ(lines.last(), QStringLiteral("comment="));
    EXPECT_TRUE(VerifyProjectArchive(home_, Path("Winter.vbk")));
    ZipArchive zip(Path("Winter.vbk"), ZipArchive::OpenMode::Read);
    for (const ZipEntry &e : zip.Entries()) {
        EXPECT_TRUE(e.encrypted) << e.name.toStdString();
        EXPECT_EQ(e.stored, e.name.endsWith(QLatin1String(".jpg"))) << e.name.toStdString();
    }
    // Nothing but the archives, their folder and the project is left beside them.
    EXPECT_EQ(FilesBeside(), QStringList({"Summer.vbk", "Winter.vbk"}));
}

// The split form's comment goes in with its entries; on its own the
// comment is written into an existing archive and read back.
TEST_F(ArchiveTest, TheCommentAloneIsWrittenIntoAnExistingArchive) {
    Build();
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Summer.vbk")));
    const QStringList entries = EntryNames(Path("Summer.vbk"));
    ASSERT_TRUE(Edit().WriteArchiveComment(5, Path("Summer.vbk"), Data("Summer.vbk", QStringLiteral("Autumn"))));
    EXPECT_EQ(GetArchiveVersion(Path("Summer.vbk")), kArchiveProjectV5);
    EXPECT_EQ(CommentLines(Path("Summer.vbk")).last(), QStringLiteral("comment=Autumn"));
    EXPECT_EQ(EntryNames(Path("Summer.vbk")), entries);
    EXPECT_FALSE(Edit().WriteArchiveComment(4, Path("none.vbk"), Data("none.vbk")));
    EXPECT_FALSE(QFileInfo::exists(Path("none.vbk")));
}

TEST_F(ArchiveTest, OutsideToolsOpenOurArchivesOnlyWithThePassword) {
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("unzip");
    VTEST_REQUIRE_TOOL("zipinfo");
    Build();
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("single.vbk")));
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("split.vbk")));
    for (const char *name : {"single.vbk", "split.vbk"}) {
        SCOPED_TRACE(name);
        const QString archive = Path(QLatin1String(name));
        // unzip tests every entry with the Windows-1252 bytes; zipfile reads
        // none of them without the password.
        const QString script = QStringLiteral(
            "import subprocess, sys, zipfile\n"
            "pw = bytes.fromhex(sys.argv[1])\n"
            "r = subprocess.run([b'unzip', b'-t', b'-P', pw, sys.argv[2].encode()], capture_output=True)\n"
            "print('unzip', r.returncode)\n"
            "z = zipfile.ZipFile(sys.argv[2])\n"
            "opened = 0\n"
            "for n in z.namelist():\n"
            "    try:\n"
            "        z.read(n)\n"
            "        opened += 1\n"
            "    except RuntimeError:\n"
            "        pass\n"
            "print('without', opened)\n"
            "print('with', sum(len(z.read(n, pwd=pw)) > 0 for n in z.namelist()), len(z.namelist()))\n");
        const vtest::ToolResult r = Python(script, {archive});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const int entries = int(EntryNames(archive).size());
        EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
                  QStringList({"unzip 0", "without 0", QStringLiteral("with %1 %1").arg(entries)}));

        // zipinfo sees traditional encryption on every entry and stored JPEGs.
        const vtest::ToolResult info = vtest::RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive});
        ASSERT_EQ(info.exitCode, 0);
        const QStringList blocks = QString::fromUtf8(info.out).split(QStringLiteral("Central directory entry #")).mid(1);
        ASSERT_EQ(blocks.size(), entries);
        for (const QString &b : blocks) {
            QString entry; // the first line after the dashes but zipinfo's note on data descriptors
            for (const QString &line : b.split(u'\n').mid(2))
                if (entry.isEmpty() && !line.trimmed().startsWith(QLatin1String("There are an extra")))
                    entry = line.trimmed();
            EXPECT_TRUE(b.contains(QRegularExpression(QStringLiteral("file security status:\\s+encrypted"))))
                << entry.toStdString();
            const bool stored = b.contains(QRegularExpression(QStringLiteral("compression method:\\s+none \\(stored\\)")));
            EXPECT_EQ(stored, entry.endsWith(QLatin1String(".jpg"))) << entry.toStdString();
        }
    }
}

TEST_F(ArchiveTest, TheChangedDayNumberAgreesWithPython) {
    VTEST_REQUIRE_TOOL("python3");
    Build();
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("a.vbk")));
    const QString changed = CommentLines(Path("a.vbk")).filter(QRegularExpression(QStringLiteral("^changed="))).value(0).mid(8);
    ASSERT_FALSE(changed.isEmpty());
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import datetime, sys\n"
                        "d = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=float(sys.argv[1]))\n"
                        "print(abs((datetime.datetime.now() - d).total_seconds()) < 120, '.' in sys.argv[1])\n"),
         changed});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out.trimmed(), QByteArray("True True")) << changed.toStdString();
}

TEST_F(ArchiveTest, AFailedSaveLeavesThePreviousArchive) {
    Build();
    const QString picture = Tree(home_).filter(QStringLiteral(".image")).value(0);
    ASSERT_FALSE(picture.isEmpty());
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single archive" : "split form");
        const TSaveData data = Data(single ? QStringLiteral("one.vbk") : QStringLiteral("two.vbk"));
        ASSERT_TRUE(single ? Edit().SaveAsSingleArchive(data) : Edit().SaveAsSplitArchive(data));
        const QByteArray before = vtest::ReadFileBytes(data.FileName);
        const QStringList beside = FilesBeside();
        const QByteArray content = vtest::ReadFileBytes(home_ + u'/' + picture);
        // Single archive: a picture the index names is gone, so the new
        // archive does not verify. Split form: a folder stands where the
        // changed picture must be copied to.
        if (single) {
            QFile::remove(home_ + u'/' + picture);
        } else {
            vtest::WriteFileBytes(home_ + u'/' + picture, "changed");
            QFile::remove(SideFolderOf(data.FileName) + u'/' + picture);
            ASSERT_TRUE(QDir().mkpath(SideFolderOf(data.FileName) + u'/' + picture + QStringLiteral("/in the way")));
        }
        EXPECT_FALSE(single ? Edit().SaveAsSingleArchive(data) : Edit().SaveAsSplitArchive(data));
        EXPECT_EQ(vtest::ReadFileBytes(data.FileName), before);
        EXPECT_EQ(FilesBeside(), beside);
        vtest::WriteFileBytes(home_ + u'/' + picture, content);
    }
}

TEST_F(ArchiveTest, ProgressAndCancelReachTheZipWhileSaving) {
    Build();
    vtest::WriteFileBytes(home_ + QStringLiteral("/photos/big.jpg"), QByteArray(4 << 20, 'x'));
    Edit().SetBusyState(bsSaving);
    QList<int> heard;
    Edit().OnProgress = [&](TZuProject &, int percent) { heard << percent; };
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("p.vbk")));
    ASSERT_GE(heard.size(), 3);
    EXPECT_EQ(heard.first(), 0);
    EXPECT_EQ(heard.last(), 100);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));

    // Cancelled from the progress window: the previous archive stays.
    const QByteArray before = vtest::ReadFileBytes(Path("p.vbk"));
    Edit().OnProgress = [&](TZuProject &, int percent) {
        if (percent > 0)
            Edit().SetCancel(true);
    };
    EXPECT_FALSE(Edit().SaveAsSingleArchive(Data("p.vbk")));
    EXPECT_EQ(vtest::ReadFileBytes(Path("p.vbk")), before);
    EXPECT_EQ(FilesBeside(), QStringList({"p.vbk"}));
    EXPECT_FALSE(Edit().ZipCancel); // no hook outlives the save
    Edit().SetCancel(false);

    // The split form copies its files beside the packing of its index; what
    // the copy reports reaches the window on the saving thread.
    heard.clear();
    bool elsewhere = false;
    Edit().OnProgress = [&](TZuProject &, int percent) {
        heard << percent;
        elsewhere = elsewhere || QThread::currentThread() != QCoreApplication::instance()->thread();
    };
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("s.vbk")));
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.last(), 100);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_FALSE(elsewhere);
    Edit().OnProgress = nullptr;
    Edit().SetBusyState(bsIdle);
}

// Saved over an existing archive, the new one goes into one temporary file
// beside it, which takes the archive's name once whole; until then the
// previous archive stays as it was.
TEST_F(ArchiveTest, AResaveWritesOneTemporaryFileBesideThePreviousArchive) {
    Build();
    vtest::WriteFileBytes(home_ + QStringLiteral("/photos/big.jpg"), QByteArray(4 << 20, 'x'));
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("p.vbk")));
    const QByteArray before = vtest::ReadFileBytes(Path("p.vbk"));
    Edit().SetBusyState(bsSaving);
    QList<QStringList> seen;
    bool previousWhole = true;
    Edit().OnProgress = [&](TZuProject &, int percent) {
        if (percent > 0 && percent < 100) {
            seen << FilesBeside();
            previousWhole = previousWhole && vtest::ReadFileBytes(Path("p.vbk")) == before;
        }
    };
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("p.vbk")));
    Edit().OnProgress = nullptr;
    Edit().SetBusyState(bsIdle);
    ASSERT_FALSE(seen.isEmpty());
    for (const QStringList &files : std::as_const(seen)) {
        EXPECT_EQ(files.size(), 2) << files.join(u' ').toStdString();
        EXPECT_TRUE(files.contains(QStringLiteral("p.vbk")));
        EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^\\.p\\.vbk\\..*\\.vtmp$"))).size(), 1);
    }
    EXPECT_TRUE(previousWhole);
    EXPECT_EQ(FilesBeside(), QStringList({"p.vbk"}));
    ZipArchive zip(Path("p.vbk"), ZipArchive::OpenMode::Read);
    EXPECT_NO_THROW(zip.Test(ProjectArchivePassword()));
}

TEST_F(ArchiveTest, SideFoldersAreMirroredOrDeletedOnlyWhenTheyAreOurs) {
    Build();
    // Someone else's folder of that name: the split form refuses to write
    // into it, the single archive leaves it.
    const QString foreign = Path("Trip Files");
    vtest::WriteFileBytes(foreign + QStringLiteral("/letter.txt"), "mine");
    Edit().LastError.clear();
    EXPECT_FALSE(Edit().SaveAsSplitArchive(Data("Trip.vbk")));
    EXPECT_FALSE(Edit().LastError.isEmpty()); // says why
    EXPECT_FALSE(QFileInfo::exists(Path("Trip.vbk")));
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("Trip.vbk")));
    EXPECT_EQ(Tree(foreign), QStringList({"letter.txt"}));
    // ... also after a single archive of that name exists (version 5 names no folder).
    EXPECT_FALSE(Edit().SaveAsSplitArchive(Data("Trip.vbk")));
    EXPECT_EQ(Tree(foreign), QStringList({"letter.txt"}));
    EXPECT_EQ(GetArchiveVersion(Path("Trip.vbk")), kArchiveProjectV5);

    // A link in place of the folder is nobody's.
    QDir().mkpath(Path("elsewhere"));
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("Link Files")));
    EXPECT_FALSE(Edit().SaveAsSplitArchive(Data("Link.vbk")));
    EXPECT_TRUE(Tree(Path("elsewhere")).isEmpty());

    // Our folder from the archive's version-4 comment (a folder written
    // before the marker, or moved with its archive), then by the marker.
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Ours.vbk")));
    const QString ours = Path("Ours Files");
    QFile::remove(ours + u'/' + QLatin1String(kSideFolderMarker));
    vtest::WriteFileBytes(ours + QStringLiteral("/stale.image"), "gone from the project");
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Ours.vbk")));
    EXPECT_FALSE(QFileInfo::exists(ours + QStringLiteral("/stale.image")));
    EXPECT_TRUE(QFileInfo::exists(ours + u'/' + QLatin1String(kSideFolderMarker)));
    // Saved as a single archive, the project no longer needs its folder.
    ASSERT_TRUE(Edit().SaveAsSingleArchive(Data("Ours.vbk")));
    EXPECT_FALSE(QFileInfo::exists(ours));
}

TEST_F(ArchiveTest, ASplitResaveCopiesOnlyChangedFiles) {
    Build(3);
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Book.vbk")));
    const QString side = Path("Book Files");
    const auto inodes = [&] {
        QMap<QString, quint64> out;
        for (const QString &f : Tree(side)) {
            struct stat st {};
            if (::stat(QFile::encodeName(side + u'/' + f).constData(), &st) == 0)
                out.insert(f, quint64(st.st_ino));
        }
        return out;
    };
    const QMap<QString, quint64> before = inodes();
    const QString changed = Tree(home_).filter(QStringLiteral(".image")).value(0);
    ASSERT_FALSE(changed.isEmpty());
    vtest::WriteFileBytes(home_ + u'/' + changed, "new content of another size");
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Book.vbk")));
    const QMap<QString, quint64> after = inodes();
    ASSERT_EQ(after.keys(), before.keys());
    QStringList copied;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (it.value() != before.value(it.key()))
            copied << it.key();
    // The picture alone: thumbnails that did not change keep their files.
    EXPECT_EQ(copied, QStringList({changed}));
}

// A re-save keeps the thumbnails of unchanged spreads as the replaced index
// stores them (the same encryption header shows it) and writes the changed
// one anew; Python reads every thumbnail as the spread's current one.
TEST_F(ArchiveTest, ASplitResaveKeepsTheStoredThumbnailsOfUnchangedSpreads) {
    VTEST_REQUIRE_TOOL("python3");
    Build(2);
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Book.vbk")));
    const QByteArray before = vtest::ReadFileBytes(Path("Book.vbk"));
    auto &changed = static_cast<TFBDoublePage &>(*Edit().Spreads[2]);
    changed.Thumbnail.fill(Qt::yellow);
    ASSERT_TRUE(Edit().SaveAsSplitArchive(Data("Book.vbk")));
    const QByteArray after = vtest::ReadFileBytes(Path("Book.vbk"));
    // The bytes that follow an entry's local header.
    const auto stored = [](const QByteArray &archive, const QByteArray &name) {
        const qsizetype at = archive.indexOf(name);
        return at < 0 ? QByteArray() : archive.mid(at + name.size(), 32);
    };
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = QByteArray::number(i) + ".bmp";
        EXPECT_EQ(stored(after, name) == stored(before, name), i != 2) << name.constData();
    }
    const vtest::ToolResult r = Python(QStringLiteral("import sys, zipfile, os\n"
                                                      "pw = bytes.fromhex(sys.argv[1])\n"
                                                      "z = zipfile.ZipFile(sys.argv[2])\n"
                                                      "for n in sorted(z.namelist()):\n"
                                                      "    if n.endswith('.bmp'):\n"
                                                      "        same = z.read(n, pwd=pw) == open(os.path.join(sys.argv[3], n), 'rb').read()\n"
                                                      "        print(n, same)\n"),
                                       {Path("Book.vbk"), home_});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts),
              QStringList({"0.bmp True", "1.bmp True", "2.bmp True", "3.bmp True", "4.bmp True"}));
    QImage yellow;
    ASSERT_TRUE(yellow.loadFromData(vtest::ReadFileBytes(home_ + QStringLiteral("/2.bmp")), "BMP"));
    EXPECT_EQ(yellow.pixelColor(50, 35), QColor(Qt::yellow));
}

// Kills a process while it saves over an archive: the previous archive is
// still there, whole, and opens as before.
TEST_F(ArchiveTest, KillingASavingProcessLeavesThePreviousArchive) {
    Build();
    for (int i = 0; i < 12; ++i) // enough to be caught part way
        vtest::WriteFileBytes(home_ + QStringLiteral("/photos/p%1.jpg").arg(i), QByteArray(2 << 20, char('a' + i)));
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single archive" : "split form");
        const TSaveData data = Data(single ? QStringLiteral("killed1.vbk") : QStringLiteral("killed2.vbk"));
        ASSERT_TRUE(single ? Edit().SaveAsSingleArchive(data) : Edit().SaveAsSplitArchive(data));
        const QByteArray before = vtest::ReadFileBytes(data.FileName);
        vtest::WriteFileBytes(home_ + QStringLiteral("/photos/new.jpg"), QByteArray(1 << 20, 'n'));

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            // Tells the parent at the first progress and stops there, so
            // that the kill lands in the middle of the save (the split
            // form's files are copied by then, its index not yet in place).
            Edit().SetBusyState(bsSaving);
            Edit().OnProgress = [&](TZuProject &, int percent) {
                if (percent > 0) {
                    (void)!::write(ready[1], "p", 1);
                    for (;;)
                        ::pause();
                }
            };
            single ? Edit().SaveAsSingleArchive(data) : Edit().SaveAsSplitArchive(data);
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        const bool caught = ::read(ready[0], &c, 1) == 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ASSERT_TRUE(caught) << "the save ended before any progress";
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(vtest::ReadFileBytes(data.FileName), before);
        EXPECT_EQ(GetArchiveVersion(data.FileName), single ? kArchiveProjectV5 : kArchiveProjectV4);
        ZipArchive zip(data.FileName, ZipArchive::OpenMode::Read);
        EXPECT_NO_THROW(zip.Test(ProjectArchivePassword()));
        QFile::remove(home_ + QStringLiteral("/photos/new.jpg"));
    }
}

// A split-form save after files left the project, killed the moment the
// first of them leaves the side folder: as long as the previous index is in
// force, every file it had is still there.
TEST_F(ArchiveTest, KillingASplitSaveKeepsTheFilesOfTheIndexInForce) {
    Build();
    constexpr int kGoing = 300;
    for (int i = 0; i < kGoing; ++i)
        vtest::WriteFileBytes(home_ + QStringLiteral("/going/g%1.image").arg(i), QByteArray::number(i));
    const TSaveData data = Data(QStringLiteral("split.vbk"));
    ASSERT_TRUE(Edit().SaveAsSplitArchive(data));
    const QString side = Path("split Files");
    const QStringList saved = Tree(side);
    ASSERT_TRUE(saved.contains(QStringLiteral("going/g0.image")));
    const QByteArray before = vtest::ReadFileBytes(data.FileName);
    ASSERT_TRUE(QDir(home_ + QStringLiteral("/going")).removeRecursively());
    vtest::WriteFileBytes(home_ + QStringLiteral("/photos/new.jpg"), QByteArray(1 << 20, 'n'));

    const QByteArray going = QFile::encodeName(side + QStringLiteral("/going"));
    const auto count = [&] {
        int n = 0;
        if (DIR *d = ::opendir(going.constData())) {
            while (const dirent *e = ::readdir(d))
                n += e->d_name[0] != '.';
            ::closedir(d);
        }
        return n;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        Edit().SaveAsSplitArchive(data);
        ::_exit(0);
    }
    int status = 0;
    bool ended = false;
    while (count() == kGoing && !(ended = ::waitpid(child, &status, WNOHANG) == child)) {
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    const bool previous = vtest::ReadFileBytes(data.FileName) == before;
    if (previous) {
        const QStringList now = Tree(side);
        for (const QString &f : saved)
            EXPECT_TRUE(now.contains(f)) << f.toStdString() << " went while the index naming it was in force";
    } else if (ended) {
        EXPECT_EQ(count(), 0) << "a finished save leaves no file the index does not name";
    }
    EXPECT_EQ(GetArchiveVersion(data.FileName), kArchiveProjectV4);
    ZipArchive zip(data.FileName, ZipArchive::OpenMode::Read);
    EXPECT_NO_THROW(zip.Test(ProjectArchivePassword()));
}

} // namespace
