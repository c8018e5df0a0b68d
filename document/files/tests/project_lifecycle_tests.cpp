// New projects from the demo edition's styles, projects opened from archives
// of every kind (made here with our ZIP layer, with Python's zipfile and with
// zip -P), the side folder of the split form, obsolete formats and projects
// opened as templates.

#include "document/files/project_lifecycle.h"

#include "document/files/project_archive.h"
#include "document/files/tests/legacy_projects.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/i18n/language_source.h"
#include "core/util/codepage.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "document/editor/deferred_data_checks.h"
#include "document/editor/reading_direction.h"
#include "document/editor/tests/demo_book.h"
#include "document/model/tests/pages_fixture.h"
#include "document/elements/object_kinds.h"
#include "document/elements/rtf_render.h"
#include "document/model/double_page.h"
#include "platform/files/pending_files.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

// ---------------------------------------------------------------------------
// Rules

TEST(ProjectRules, SpreadTableByLayout) {
    const struct {
        int layout, pages;
        int spreads;           // spreads a new project gets
        const char *parts;     // their parts in order
    } cases[] = {
        {0, 24, 14, "01222222222223"},
        {1, 24, 13, "1222222222223"},
        {2, 3, 4, "0123"},
        {3, 3, 3, "123"},
        {0, 2, 3, "013"},
        {4, 24, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " pages " << c.pages);
        const int last = LastSpreadIndex(c.layout, c.pages);
        QString parts;
        for (int i = LayoutHasCover(c.layout) ? 0 : 1; i <= last; ++i)
            parts += QString::number(SpreadPartAt(i, last));
        EXPECT_EQ(parts.size(), c.spreads);
        EXPECT_EQ(parts, QLatin1String(c.parts));
    }
}

TEST(ProjectRules, ObsoleteFormatsAreWholeTokens) {
    const struct {
        const char *obsolete, *product;
        int format;
        bool refused;
    } cases[] = {
        {"0012", "00", 12, true},
        {"0012", "00", 1, false},        // "001" is a prefix only
        {"00120", "00", 12, false},
        {"0312;0012", "00", 12, true},
        {"03240, 0a5", "0A", 5, true},   // hexadecimal digits in either case
        {"", "00", 12, false},
        {"x0012y", "00", 12, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.obsolete);
        EXPECT_EQ(IsObsoleteFormat(QLatin1String(c.obsolete), QLatin1String(c.product), c.format), c.refused);
    }
}

TEST(ProjectRules, SaveOptionTokens) {
    EXPECT_TRUE(SavesSingleArchive(QStringLiteral("ver2a")));
    EXPECT_TRUE(SavesSingleArchive(QStringLiteral("ver3a")));
    EXPECT_TRUE(SavesSingleArchive(QStringLiteral("ver2a;export")));
    EXPECT_FALSE(SavesSingleArchive(QString()));
    EXPECT_FALSE(SavesSingleArchive(QStringLiteral("ver2ab")));
    EXPECT_TRUE(HasSaveOption(QStringLiteral("ver2a;export"), QStringLiteral("export")));
    EXPECT_FALSE(HasSaveOption(QStringLiteral("ver2a;exported"), QStringLiteral("export")));
}

class SideFolderRules : public vtest::TempDirTest {};

TEST_F(SideFolderRules, OnlyARealFolderNamedAfterTheArchive) {
    QDir().mkpath(Path(QStringLiteral("old/Summer Files")));
    QDir().mkpath(Path(QStringLiteral("old/Winter Files")));
    QDir().mkpath(Path(QStringLiteral("link")));
    QFile::link(Path(QStringLiteral("old/Summer Files")), Path(QStringLiteral("link/Summer Files")));
    const QString archive = Path(QStringLiteral("new/Summer.vbk"));
    EXPECT_EQ(SideFolderOf(archive), Path(QStringLiteral("new/Summer Files")));
    EXPECT_TRUE(IsProjectFilesFolderOf(Path(QStringLiteral("old/Summer Files")), archive));
    EXPECT_TRUE(IsProjectFilesFolderOf(Path(QStringLiteral("old/Summer Files/")), archive));
    EXPECT_FALSE(IsProjectFilesFolderOf(Path(QStringLiteral("old/Winter Files")), archive));
    EXPECT_FALSE(IsProjectFilesFolderOf(Path(QStringLiteral("old")), archive));
    EXPECT_FALSE(IsProjectFilesFolderOf(Path(QStringLiteral("link/Summer Files")), archive));
    EXPECT_FALSE(IsProjectFilesFolderOf(Path(QStringLiteral("gone/Summer Files")), archive));
    EXPECT_FALSE(IsProjectFilesFolderOf(QString(), archive));
}

TEST(ProjectRules, TextParameterValuesAreEscapedForRtf) {
    const int saved = AnsiCodePage();
    SetAnsiCodePage(1252);
    EXPECT_EQ(TextParamToRtf(QStringLiteral("Anna")), QStringLiteral("Anna"));
    EXPECT_EQ(TextParamToRtf(QStringLiteral("a\\b{c}")), QStringLiteral("a\\\\b\\{c\\}"));
    EXPECT_EQ(TextParamToRtf(QStringLiteral("M\u00fcller")), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(TextParamToRtf(QStringLiteral("\u05d3\u00fc{")), QStringLiteral("\\u1491.\u00fc\\{"));
    EXPECT_EQ(TextParamToRtf(QString(QChar(0xFF21))), QStringLiteral("\\u-223."));
    SetAnsiCodePage(saved);
}

// ---------------------------------------------------------------------------
// Archives

QString CommentText(int version, const QString &comment, const QString &projectFiles = QString()) {
    QString text = QStringLiteral("[common]\r\nversion=%1\r\nlicenseid=VLB-DEMO\r\nproductstr=photobook\r\n"
                                  "formatstr=\r\npages=24\r\nchanged=46000.5\r\ncomment=%2")
                       .arg(version)
                       .arg(comment);
    if (version == 4)
        text += QStringLiteral("\r\nprojectfiles=") + projectFiles;
    return text;
}

QByteArray Scrambled(const QString &text) { return Pc1EncryptWide(text, SecretBytes(TSecret::Pc1ArchiveKey)); }

// An archive of Folder's files with the project password; Comment empty:
// no comment.
void Pack(const QString &folder, const QString &archive, const QString &comment, bool keepFolders = true) {
    ZipArchive zip(archive, ZipArchive::OpenMode::Create);
    zip.AddFolder(folder, ProjectArchivePassword(), {QStringLiteral(".jpg"), QStringLiteral(".jpeg")}, true,
                  keepFolders);
    if (!comment.isEmpty())
        zip.SetComment(Scrambled(comment));
    zip.Commit();
}

// Every file under Folder with its bytes, by relative name (thumbnails
// left out: they are rendered again).
std::map<QString, QByteArray> FilesOf(const QString &folder) {
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.endsWith(QLatin1String(".bmp")))
            out[QDir(folder).relativeFilePath(f)] = vtest::ReadFileBytes(f);
    }
    return out;
}

// The demo book's editor with the user's data folder and {home} in the
// editor's work folder, as a project has them.
class Lifecycle : public etest::DemoBookTest {
protected:
    void SetUp() override {
        etest::DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
    }
    QString Tmp() const { return Path(QStringLiteral("user/tmp")); }

    // A new demo photo book.
    bool NewBook(int pages = 24) {
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.FormatStr = QStringLiteral("Demo 21 x 21");
        d.Style = QStringLiteral("default");
        d.Pages = pages;
        return E().NewProject(d);
    }

    // The open project's index written into {home} as the single archive
    // has it, and {home} copied to Stage.
    void StageProject(const QString &stage) {
        ASSERT_TRUE(E().WriteProjectDat(QString(), 2));
        ASSERT_TRUE(CopyFolderTree(Tmp(), stage));
    }

    // One record of every kind with a data file, on the last spread's left
    // page (the shown spread is the first).
    void AddEveryKind() {
        TFBSinglePage &page = *static_cast<TFBDoublePage &>(*E().Spreads.back()).Left;
        for (quint8 kind : {otBackground, otImage, otText, otSpine, otClipart, otCalendarium, otDynamic, otShape,
                            otPageNumber, otStaticImage}) {
            page.AddRecord(std::make_unique<TFBObjectIni>(&E(), QString(), kind, -1, &page));
            TFBObjectIni &r = *page.Records.back();
            r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + r.Id);
            r.WriteValue(QStringLiteral("position"), QStringLiteral("%1;40;30;20;0").arg(20 + 10 * kind));
            r.WriteValue(QStringLiteral("index"), 10 + kind);
            vtest::WriteFileBytes(Tmp() + u'/' + r.Id + (kind == otText || kind == otSpine ? QStringLiteral(".text")
                                                                                           : QStringLiteral(".image")),
                                  QByteArray("kind ") + QByteArray::number(kind));
        }
        // A picture in a sub-folder of {home}, stored as it is.
        QDir().mkpath(Tmp() + QStringLiteral("/photos"));
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkRed);
        ASSERT_TRUE(photo.save(Tmp() + QStringLiteral("/photos/beach.jpg"), "JPG"));
    }

    // The index as the open project writes it.
    QByteArray Index() {
        const QString file = Path(QStringLiteral("index-now.dat"));
        EXPECT_TRUE(E().WriteProjectDat(file, 1));
        return vtest::ReadFileBytes(file);
    }

    bool Load(const QString &file, quint8 action = 0) {
        TZuNewData d;
        d.FileName = file;
        d.Action = action;
        return E().LoadProject(d);
    }

    // Every spread's sections as the index writes them.
    QStringList Sections() {
        QStringList out;
        for (size_t i = 0; i < E().Spreads.size(); ++i) {
            TZuMemIniFile f;
            static_cast<TFBDoublePage &>(*E().Spreads[i]).SaveToFile(f, static_cast<int>(i));
            out << f.GetText();
        }
        return out;
    }
};

TEST_F(Lifecycle, NewDemoBookHasTheSpreadsOfItsPageCount) {
    ASSERT_TRUE(NewBook(24)) << E().LastError.toStdString();
    EXPECT_FALSE(E().NoProject);
    EXPECT_TRUE(E().Modified);
    EXPECT_TRUE(E().FileName.isEmpty());
    EXPECT_EQ(E().FileKind, 0);
    EXPECT_EQ(E().BusyState(), bsIdle);
    EXPECT_EQ(E().CurrentSpread, 0);
    const int layout = E().BookFormat.ProjectLayout;
    const int last = LastSpreadIndex(layout, 24);
    ASSERT_EQ(static_cast<int>(E().Spreads.size()), last + (LayoutHasCover(layout) ? 1 : 0));
    EXPECT_EQ(static_cast<TFBDoublePage &>(*E().Spreads.front()).Part, LayoutHasCover(layout) ? spCover : spFirst);
    EXPECT_EQ(static_cast<TFBDoublePage &>(*E().Spreads.back()).Part, spLast);
    EXPECT_FALSE(E().GetProjectOption(QStringLiteral("projectstarted")).isEmpty());
}

// A file the open would fail on is read whole and refused before the open
// project goes: the project, its files in {home} and its state stay as they
// were, and the refusal says why, naming the file.
TEST_F(Lifecycle, RefusedFilesLeaveTheOpenProjectAsItWas) {
    const etest::DemoTexts texts;
    RegisterTextObjectClass();
    ASSERT_TRUE(NewBook(4));
    AddEveryKind();
    // A photograph large enough to come out of the archive after the open.
    QRandomGenerator noise(3);
    QByteArray photo(400000, Qt::Uninitialized);
    for (char &c : photo)
        c = char(noise.generate());
    vtest::WriteFileBytes(Tmp() + QStringLiteral("/photos/grain.jpg"), photo);
    const QString stage = Path(QStringLiteral("stage"));
    StageProject(stage);
    const QString good = Path(QStringLiteral("Good.vbk"));
    Pack(stage, good, CommentText(5, QStringLiteral("kept")));
    const QByteArray bytes = vtest::ReadFileBytes(good);
    ASSERT_GT(bytes.size(), 400000);
    const QByteArray index = vtest::ReadFileBytes(stage + QStringLiteral("/project.dat"));

    // Damaged copies of the book: cut short, a byte of a picture or of the
    // index changed.
    auto damaged = vtest::CutShortCopies(bytes);
    damaged.emplace_back(QStringLiteral("crc"), vtest::WithEntryByteChanged(bytes, "photos/grain.jpg", 300000));
    damaged.emplace_back(QStringLiteral("crcindex"), vtest::WithEntryByteChanged(bytes, "project.dat", 10));
    for (const auto &[name, copy] : damaged) {
        ASSERT_FALSE(copy.isEmpty()) << name.toStdString();
        vtest::WriteFileBytes(Path(name + QStringLiteral(".vbk")), copy);
    }
    // Archives that are whole but hold no project to open.
    const auto packWith = [&](const char *name, const QByteArray *projectDat, const QString &comment) {
        const QString folder = Path(QStringLiteral("pack-") + QLatin1String(name));
        ASSERT_TRUE(CopyFolderTree(stage, folder));
        if (projectDat)
            vtest::WriteFileBytes(folder + QStringLiteral("/project.dat"), *projectDat);
        else
            QFile::remove(folder + QStringLiteral("/project.dat"));
        Pack(folder, Path(QLatin1String(name)), comment);
    };
    QByteArray garbled(3000, Qt::Uninitialized);
    for (char &c : garbled)
        c = char(noise.generate());
    const QByteArray cryp = QByteArray("CRYP") + garbled;
    const QByteArray printer = QByteArray(index).replace("printer=", "printer=dpi");
    const QByteArray pages = "[common]\r\nproduct=00\r\nformat=210\r\nstyle=default\r\npages=999999\r\n";
    const QByteArray plain = "[common]\r\nproduct=00\r\n";
    packWith("noindex.vbk", nullptr, CommentText(5, QString()));
    packWith("garbled.vbk", &garbled, CommentText(5, QString()));
    packWith("cryp.vbk", &cryp, CommentText(5, QString()));
    packWith("printer.vbk", &printer, CommentText(5, QString()));
    packWith("pages.vbk", &pages, CommentText(5, QString()));
    packWith("v1.vbk", &plain, QString());
    // A split-form archive whose folder of files is gone.
    QDir().mkpath(Path(QStringLiteral("plain")));
    vtest::WriteFileBytes(Path(QStringLiteral("plain/project.dat")), plain);
    Pack(Path(QStringLiteral("plain")), Path(QStringLiteral("split.vbk")), CommentText(4, QString()));
    {
        ZipArchive zip(Path(QStringLiteral("order.vbk")), ZipArchive::OpenMode::Create);
        zip.AddData("x", QStringLiteral("order.txt"), ProjectArchivePassword());
        zip.SetComment(Scrambled(QStringLiteral("[order]\r\nversion=9")));
        zip.Commit();
        // An entry whose name leaves the working folder.
        ZipArchive slip(Path(QStringLiteral("slip.vbk")), ZipArchive::OpenMode::Create);
        slip.AddData(index, QStringLiteral("project.dat"), ProjectArchivePassword());
        slip.AddData("x", QStringLiteral("../escaped.txt"), ProjectArchivePassword());
        slip.SetComment(Scrambled(CommentText(5, QString())));
        slip.Commit();
    }
    vtest::WriteFileBytes(Path(QStringLiteral("text.vbk")), "not an archive");

    ASSERT_TRUE(Load(good)) << E().LastError.toStdString();
    ASSERT_TRUE(E().WaitForProjectFiles());
    E().Navigate(2);
    ASSERT_NE(E().ObjectAdd(otText, QString(), 30, 30, 40, 20, 0, 0), nullptr);
    ASSERT_TRUE(E().Modified);
    const QStringList sections = Sections();
    const auto files = FilesOf(Tmp());
    ASSERT_TRUE(files.count(QStringLiteral("photos/grain.jpg")));
    const int current = E().CurrentSpread;

    const struct {
        const char *file;
        const char *reason;
        quint8 action;
    } cases[] = {
        {"cut30k.vbk", "MsgProjectDamaged", 0},
        {"cut30k.vbk", "MsgProjectDamaged", naAsTemplate},
        {"cuthalf.vbk", "MsgProjectDamaged", 0},
        {"nodirectory.vbk", "MsgProjectDamaged", 0},
        {"noend.vbk", "MsgProjectDamaged", 0},
        {"crc.vbk", "MsgProjectDamaged", 0},
        {"crcindex.vbk", "MsgProjectDamaged", 0},
        {"noindex.vbk", "MsgProjectDamaged", 0},
        {"garbled.vbk", "MsgProjectDamaged", 0},
        {"cryp.vbk", "MsgProjectDamaged", 0},
        {"printer.vbk", "MsgProjectDamaged", 0},
        {"pages.vbk", "MsgProjectDamaged", 0},
        {"slip.vbk", "MsgProjectDamaged", 0},
        {"split.vbk", "MsgProjectUnpacked", 0},
        {"v1.vbk", "MsgProjectUnknown", 0},
        {"order.vbk", "MsgProjectUnknown", 0},
        {"text.vbk", "MsgNotAProject", 0},
        {"missing.vbk", "MsgProjectMissing", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.action ? " as a template" : ""));
        EXPECT_FALSE(Load(Path(QLatin1String(c.file)), c.action));
        EXPECT_EQ(E().LastError, ObjectsTextFmt(QLatin1String(c.reason), {QString::fromLatin1(c.file)}));
        EXPECT_FALSE(E().LastError.contains(u'$')) << "a translated text";
        EXPECT_FALSE(E().NoProject);
        EXPECT_FALSE(E().Cancel);
        EXPECT_EQ(E().BusyState(), bsIdle);
        EXPECT_EQ(E().FileName, good);
        EXPECT_EQ(E().FileTitle, QStringLiteral("kept"));
        EXPECT_TRUE(E().Modified);
        EXPECT_EQ(E().CurrentSpread, current);
        EXPECT_EQ(Sections(), sections);
        EXPECT_EQ(FilesOf(Tmp()), files);
        EXPECT_EQ(ExpandPath(QStringLiteral("{home}")), ExpandPath(QStringLiteral("{_tmp}")));
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("escaped.txt"))));
    }
    // The damaged files are only read.
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("cut30k.vbk"))), bytes.left(30 * 1024));
    // What was kept saves, and opens again.
    const QString again = Path(QStringLiteral("Again.vbk"));
    ASSERT_TRUE(E().Save(again, QStringLiteral("ver2a"), QStringLiteral("kept"))) << E().LastError.toStdString();
    ASSERT_TRUE(Load(again)) << E().LastError.toStdString();
    EXPECT_EQ(Sections(), sections);
}

TEST_F(Lifecycle, SingleArchiveOpensWithItsCommentAndKeepsItsForm) {
    ASSERT_TRUE(NewBook(8));
    const QStringList sections = Sections();
    StageProject(Path(QStringLiteral("stage")));
    const auto files = FilesOf(Path(QStringLiteral("stage")));
    const QString archive = Path(QStringLiteral("Summer.vbk"));
    Pack(Path(QStringLiteral("stage")), archive, CommentText(5, QStringLiteral("For Anna")));
    // A side folder left by an earlier split-form save is not read.
    QDir().mkpath(Path(QStringLiteral("Summer Files")));
    vtest::WriteFileBytes(Path(QStringLiteral("Summer Files/stale.image")), "stale");

    // Twice: the second load frees the first one's records (and files)
    // before the same ids come back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
        EXPECT_FALSE(E().NoProject);
        EXPECT_FALSE(E().Modified);
        EXPECT_EQ(E().FileName, archive);
        EXPECT_EQ(E().FileKind, 5);
        EXPECT_EQ(E().SaveOptions, QStringLiteral("ver3a"));
        EXPECT_TRUE(SavesSingleArchive(E().SaveOptions));
        EXPECT_EQ(E().FileTitle, QStringLiteral("For Anna"));
        EXPECT_EQ(E().StyleName, QStringLiteral("default"));
        EXPECT_EQ(E().FormatNumber, 210);
        EXPECT_GT(E().PrinterDpi, 0);
        EXPECT_EQ(Sections(), sections);
        EXPECT_FALSE(QFileInfo::exists(QDir(Tmp()).filePath(QStringLiteral("project.dat"))));
        auto now = FilesOf(Tmp());
        auto want = files;
        want.erase(QStringLiteral("project.dat"));
        EXPECT_EQ(now, want);
        EXPECT_EQ(ExpandPath(QStringLiteral("{home}")), ExpandPath(QStringLiteral("{_tmp}")));
    }
}

// A wrap-around cover's front is its right half read left to right and its
// left half read right to left: a book opened in the other direction than
// the one it was saved in has its cover's elements mirrored about the fold
// and its thumbnails drawn anew, and keeps them so when saved; a book that
// names no direction opens as it was saved.
TEST_F(Lifecycle, TheCoversFrontStaysTheFrontInTheOtherReadingDirection) {
    ASSERT_TRUE(NewBook(24)) << E().LastError.toStdString();
    EXPECT_EQ(E().GetProjectOption(kDirectionOption), QStringLiteral("ltr"));
    const float width = S(0).Left->Width;
    const auto coverX = [&](const char *prefix) {
        for (const TFBObjectIni *r : S(0).Left->RecordList())
            if (r->Prefix() == QLatin1String(prefix))
                return r->GetPosition().X;
        ADD_FAILURE() << "no " << prefix << " on the cover";
        return 0.0f;
    };
    const float picture = coverX("img"), title = coverX("txt"), spine = width / 2;
    ASSERT_GT(picture, spine) << "the front read left to right";
    const QImage firstLaidOut = S(1).GetThumbnail(false);
    const QString english = Path(QStringLiteral("English.vbk")), hebrew = Path(QStringLiteral("Hebrew.vbk"));
    const QString older = Path(QStringLiteral("Older.vbk"));
    ASSERT_TRUE(E().Save(english, QStringLiteral("ver2a"), QString()));
    E().SetProjectOption(kDirectionOption, QString());
    ASSERT_TRUE(E().Save(older, QStringLiteral("ver2a"), QString()));

    const struct {
        const QString &file;
        bool rtl;
        bool mirrored;
        const QString *saveAs;
    } steps[] = {
        {english, true, true, &hebrew}, {hebrew, true, true, nullptr}, {hebrew, false, false, nullptr},
        {english, false, false, nullptr}, {older, true, false, nullptr},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << QFileInfo(step.file).fileName().toStdString() << " rtl " << step.rtl);
        const ptest::RightToLeft direction(step.rtl);
        ASSERT_TRUE(Load(step.file)) << E().LastError.toStdString();
        EXPECT_NEAR(coverX("img"), step.mirrored ? width - picture : picture, 0.01);
        EXPECT_NEAR(coverX("txt"), step.mirrored ? width - title : title, 0.01);
        EXPECT_EQ(E().GetProjectOption(kDirectionOption), step.rtl ? QStringLiteral("rtl") : QStringLiteral("ltr"));
        // Page 1's thumbnail hatches the other half.
        EXPECT_EQ(S(1).GetThumbnail(false) == firstLaidOut, !step.mirrored);
        if (step.saveAs) {
            ASSERT_TRUE(E().Save(*step.saveAs, QStringLiteral("ver2a"), QString()));
        }
    }
}

TEST_F(Lifecycle, EmptyCommentValueAndMissingVersionKey) {
    ASSERT_TRUE(NewBook(4));
    StageProject(Path(QStringLiteral("stage")));
    const QString archive = Path(QStringLiteral("a.vbk"));
    Pack(Path(QStringLiteral("stage")), archive, QStringLiteral("[common]\r\nversion=5\r\ncomment="));
    E().FileTitle = QStringLiteral("old");
    ASSERT_TRUE(Load(archive));
    EXPECT_TRUE(E().FileTitle.isEmpty());
    EXPECT_EQ(E().FileKind, 5);
}

// The split form: the archive holds project.dat and the thumbnails, the
// files lie in the side folder beside it, or where the comment says.
TEST_F(Lifecycle, SplitFormFindsItsSideFolder) {
    ASSERT_TRUE(NewBook(8));
    const QStringList sections = Sections();
    StageProject(Path(QStringLiteral("stage")));
    auto files = FilesOf(Path(QStringLiteral("stage")));
    files.erase(QStringLiteral("project.dat"));
    QDir().mkpath(Path(QStringLiteral("index")));
    QFile::copy(Path(QStringLiteral("stage/project.dat")), Path(QStringLiteral("index/project.dat")));
    QDir().mkpath(Path(QStringLiteral("new")));
    QDir().mkpath(Path(QStringLiteral("old")));
    QDir().mkpath(Path(QStringLiteral("elsewhere")));
    QFile::remove(Path(QStringLiteral("stage/project.dat")));
    ASSERT_TRUE(CopyFolderTree(Path(QStringLiteral("stage")), Path(QStringLiteral("old/Book Files"))));
    ASSERT_TRUE(CopyFolderTree(Path(QStringLiteral("stage")), Path(QStringLiteral("elsewhere/Other Files"))));
    QFile::link(Path(QStringLiteral("old/Book Files")), Path(QStringLiteral("elsewhere/Book Files")));

    const QString archive = Path(QStringLiteral("new/Book.vbk"));
    const struct {
        const char *name;
        const char *projectFiles; // the comment's side folder
        const char *beside;       // a side folder copied next to the archive
        bool loads;
    } cases[] = {
        {"beside", "", "new/Book Files", true},
        {"base name only", "", "new/Book", true},
        {"moved away", "old/Book Files", nullptr, true},
        {"another project's folder", "elsewhere/Other Files", nullptr, false},
        {"a link", "elsewhere/Book Files", nullptr, false},
        {"nothing", "", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFolderTreeW(Path(QStringLiteral("new/Book Files")));
        DeleteFolderTreeW(Path(QStringLiteral("new/Book")));
        if (c.beside) {
            ASSERT_TRUE(CopyFolderTree(Path(QStringLiteral("old/Book Files")), Path(QLatin1String(c.beside))));
        }
        const QString named = *c.projectFiles ? Path(QLatin1String(c.projectFiles)) : QString();
        Pack(Path(QStringLiteral("index")), archive, CommentText(4, QString(), named), false);
        ASSERT_EQ(GetArchiveVersion(archive), kArchiveProjectV4);
        EXPECT_EQ(Load(archive), c.loads);
        if (!c.loads) {
            // Refused before the book opened earlier goes.
            EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgProjectUnpacked"), {QStringLiteral("Book.vbk")}));
            EXPECT_FALSE(E().NoProject);
            EXPECT_EQ(Sections(), sections);
            continue;
        }
        EXPECT_EQ(E().FileKind, 4);
        EXPECT_EQ(Sections(), sections);
        EXPECT_EQ(FilesOf(Tmp()), files);
    }
    // The folder a comment named is read, never moved or changed.
    EXPECT_EQ(FilesOf(Path(QStringLiteral("old/Book Files"))), files);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("new/Book"))));
}

TEST_F(Lifecycle, ObsoleteFormatIsRefusedWithItsMessage) {
    ASSERT_TRUE(NewBook(4));
    StageProject(Path(QStringLiteral("stage")));
    const QString archive = Path(QStringLiteral("a.vbk"));
    Pack(Path(QStringLiteral("stage")), archive, CommentText(5, QString()));
    QByteArray licence = vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("edition/data/license.dat")));
    ASSERT_TRUE(licence.contains("[compatibility]"));
    for (const char *obsolete : {"0021;00210", "0021;002100"}) {
        SCOPED_TRACE(obsolete);
        QByteArray l = licence;
        l.replace("[compatibility]", QByteArray("[compatibility]\r\nobsolete=") + obsolete);
        etest::ProductConfigFolder config(l);
        const bool refused = QByteArray(obsolete).split(';').contains("00210");
        EXPECT_EQ(Load(archive), !refused);
        if (refused) {
            EXPECT_EQ(E().LastError, ObjectsText(QStringLiteral("MsgObsoleteFormat")));
            EXPECT_FALSE(E().LastError.isEmpty());
            EXPECT_TRUE(E().NoProject);
            EXPECT_TRUE(E().Spreads.empty());
        }
    }
}

// A page, and the two pages of a spread together, hold at most
// kMaxPageRecords records: a project with more is refused with its reason
// before its records are made, and the editor adds none to a full spread.
TEST_F(Lifecycle, RecordsOfASpreadAreCapped) {
    const etest::DemoTexts texts;
    RegisterTextObjectClass();
    ASSERT_TRUE(NewBook(8));
    const int spread = 2;
    TFBDoublePage &s = static_cast<TFBDoublePage &>(*E().Spreads[spread]);
    const int held = static_cast<int>(s.Left->RecordList().size() + s.Right->RecordList().size());
    StageProject(Path(QStringLiteral("stage")));
    const QByteArray index = vtest::ReadFileBytes(Path(QStringLiteral("stage/project.dat")));
    const QString archive = Path(QStringLiteral("full.vbk"));
    // Shapes added on the spread's left and right page (any kind counts;
    // shapes make no layers here, which keeps the full spread quick to show).
    const auto pack = [&](int left, int right) {
        QByteArray extra;
        int n = 0;
        for (const auto &[page, count] : {std::pair{2 * spread, left}, std::pair{2 * spread + 1, right}})
            for (int i = 0; i < count; ++i)
                extra += QStringLiteral("[%1;shp;%2]\r\nposition=60;60;20;10;0\r\n")
                             .arg(page)
                             .arg(++n, 32, 16, QLatin1Char('0'))
                             .toLatin1();
        vtest::WriteFileBytes(Path(QStringLiteral("stage/project.dat")), index + extra);
        Pack(Path(QStringLiteral("stage")), archive, CommentText(5, QString()));
    };
    const int room = kMaxPageRecords - held;
    const struct {
        const char *name;
        int left, right;
        bool opens;
    } cases[] = {
        {"full", room, 0, true},
        {"one page past", room + 1, 0, false},
        {"the spread past", room / 2 + 1, room - room / 2, false},
        {"far past", 20 * kMaxPageRecords, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pack(c.left, c.right);
        ASSERT_EQ(Load(archive), c.opens) << E().LastError.toStdString();
        if (!c.opens) {
            EXPECT_EQ(E().LastError,
                      ObjectsTextFmt(QStringLiteral("MsgTooManyElements"), {QStringLiteral("full.vbk"), kMaxPageRecords}));
            EXPECT_TRUE(E().NoProject);
            EXPECT_TRUE(E().Spreads.empty());
            continue;
        }
        // A full spread takes nothing more; the one beside it does.
        const TFBDoublePage &now = static_cast<TFBDoublePage &>(*E().Spreads[spread]);
        EXPECT_EQ(now.Left->RecordList().size() + now.Right->RecordList().size(), qsizetype(kMaxPageRecords));
        E().Navigate(spread);
        EXPECT_EQ(E().ObjectAdd(otText, QString(), 60, 60, 20, 10, 0, 0), nullptr);
        EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgSpreadFull"), {kMaxPageRecords}));
        E().Navigate(spread + 1);
        TFBLayoutObject *beside = E().ObjectAdd(otText, QString(), 60, 60, 20, 10, 0, 0);
        ASSERT_NE(beside, nullptr);
        // Nor is an element pasted there.
        E().CopyObject(beside);
        E().Navigate(spread);
        E().LastError.clear();
        E().PasteObject(true);
        EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgSpreadFull"), {kMaxPageRecords}));
        EXPECT_EQ(now.Left->RecordList().size() + now.Right->RecordList().size(), qsizetype(kMaxPageRecords));
    }
}

// A project opened as the template of a new one: its text parameters are
// filled in (escaped for RTF), and it is unnamed and modified.
TEST_F(Lifecycle, TemplateParametersFillTheTexts) {
    VTEST_REQUIRE_TOOL("unrtf");
    // The Hebrew letter lies outside the Western code page.
    struct CodePage {
        int saved = AnsiCodePage();
        CodePage() { SetAnsiCodePage(1252); }
        ~CodePage() { SetAnsiCodePage(saved); }
    } western;
    ASSERT_TRUE(NewBook(4));
    TFBObjectIni *text = nullptr;
    // A text of a spread not on show: no element holds its text in memory.
    for (TFBObjectIni *r : E().AllRecords())
        if (r->ObjectType == otText && !r->Layer)
            text = r;
    ASSERT_NE(text, nullptr) << "the demo style puts a text on its pages";
    const QString id = text->Id; // the record goes when the project is opened
    const QString side = QDir(Tmp()).filePath(id + QStringLiteral(".text"));
    text->WriteValue(QStringLiteral("data"), QStringLiteral("{home}/") + text->Id);
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Dear \\{Name\\}, from \\{CITY\\}.\\par}");
    ASSERT_TRUE(WriteTextSideFile(side, rtf));
    E().Options.SetValue(QStringLiteral("textp_name"), QStringLiteral(" Jo {x} \\ \u05d3 "));
    E().Options.SetValue(QStringLiteral("textp_city"), QStringLiteral("Haifa"));
    E().FormatTitle = QStringLiteral("Old title");
    StageProject(Path(QStringLiteral("stage")));
    const QString archive = Path(QStringLiteral("t.vbk"));
    Pack(Path(QStringLiteral("stage")), archive, CommentText(5, QStringLiteral("tpl")));

    TZuNewData d;
    d.FileName = archive;
    d.Action = naAsTemplate;
    d.FormatStr = QStringLiteral("New title");
    d.FormatSub = 7;
    ASSERT_TRUE(E().LoadProject(d));
    EXPECT_TRUE(E().FileName.isEmpty());
    EXPECT_TRUE(E().Modified);
    EXPECT_EQ(E().FormatTitle, QStringLiteral("New title"));
    EXPECT_EQ(E().FormatSubNumber, 7);

    QString now;
    ResolveTextValue(QStringLiteral("{home}/") + id, now);
    EXPECT_EQ(now.toStdString(), QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Dear Jo \\{x\\} \\\\ \\u1491., from Haifa.\\par}").toStdString());
    vtest::WriteFileBytes(Path(QStringLiteral("t.rtf")), now.toLatin1());
    // unrtf reads the escaped characters back as text and the Hebrew letter
    // as its code.
    const vtest::ToolResult r = vtest::RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), Path(QStringLiteral("t.rtf"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Dear Jo {x} \\ &#1491;")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("from Haifa.")) << r.out.constData();
}

// Filling the texts of a template writes only the records' own files in
// {home}: a "data" that names a file elsewhere or another record's file, or
// that holds the text itself, leaves every other file as it was; a text
// file that is missing leaves its text alone and the others are filled.
TEST_F(Lifecycle, TemplateTextsAreWrittenOnlyIntoTheirOwnFiles) {
    ASSERT_TRUE(NewBook(8));
    RegisterVirtualPath(QStringLiteral("outside"), Path(QStringLiteral("outside")), vpCreate);
    const QString rtf = QStringLiteral("{\\rtf1\\ansi Dear \\{Name\\}.\\par}");
    QList<TFBObjectIni *> texts;
    for (TFBObjectIni *r : E().AllRecords())
        if (r->ObjectType == otText && !r->Layer)
            texts << r;
    ASSERT_GE(texts.size(), 4) << "the demo style puts a text on its pages";
    // One names a text file that is not there.
    texts[3]->WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\missing"));
    const QString missingId = texts[3]->Id;
    // A file in {home} under another record's id, which no text owns.
    QString otherId;
    for (TFBObjectIni *r : E().AllRecords())
        if (r->ObjectType == otImage)
            otherId = r->Id;
    ASSERT_FALSE(otherId.isEmpty());
    const QString otherFile = Tmp() + u'/' + otherId + QStringLiteral(".text");
    const QString outside = Path(QStringLiteral("outside/notes.text"));
    ASSERT_TRUE(WriteTextSideFile(outside, rtf));
    ASSERT_TRUE(WriteTextSideFile(otherFile, rtf));
    const struct {
        const char *what;
        QString data;
    } cases[] = {
        {"a file outside {home}", QStringLiteral("{outside}\\notes")},
        {"another record's file", QStringLiteral("{home}\\") + otherId},
        {"the text itself", QStringLiteral("Dear \\{Name\\}.")},
    };
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        texts[i]->WriteValue(QStringLiteral("data"), cases[i].data);
        ids << texts[i]->Id;
    }
    E().Options.SetValue(QStringLiteral("textp_name"), QStringLiteral("Jo"));
    E().RebuildTextParams();
    const QByteArray outsideBefore = vtest::ReadFileBytes(outside), otherBefore = vtest::ReadFileBytes(otherFile);
    const QStringList workBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    E().FillTemplateTexts();

    EXPECT_EQ(vtest::ReadFileBytes(outside), outsideBefore);
    EXPECT_EQ(vtest::ReadFileBytes(otherFile), otherBefore);
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), workBefore)
        << "no file named after a text";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        TFBObjectIni *r = nullptr;
        ASSERT_TRUE(E().FindObjectIni(ids[i], r));
        EXPECT_EQ(r->ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + ids[i]);
        QString now;
        ResolveTextValue(r->ReadString(QStringLiteral("data")), now);
        EXPECT_TRUE(now.contains(QStringLiteral("Dear Jo."))) << now.toStdString();
    }
    TFBObjectIni *unread = nullptr;
    ASSERT_TRUE(E().FindObjectIni(missingId, unread));
    EXPECT_EQ(unread->ReadString(QStringLiteral("data")), QStringLiteral("{home}\\missing"));
    EXPECT_FALSE(QFileInfo::exists(Tmp() + QStringLiteral("/missing.text")));
}

// Entries that try to leave {_tmp} (by name or by link) or are far too
// large are refused before anything is written, and before the open book
// goes.
TEST_F(Lifecycle, HostileArchivesWriteNothingOutsideTheWorkFolder) {
    VTEST_REQUIRE_TOOL("python3");
    ASSERT_TRUE(NewBook(4));
    const QStringList sections = Sections();
    vtest::WriteFileBytes(Path(QStringLiteral("comment.bin")), Scrambled(CommentText(5, QString())));
    const QString script = QStringLiteral(R"(
import sys, zipfile, stat
kind, out, comment = sys.argv[1], sys.argv[2], open(sys.argv[3], 'rb').read()
with zipfile.ZipFile(out, 'w') as z:
    z.writestr('project.dat', '[common]\r\nproduct=00\r\nformat=210\r\npages=4\r\n')
    if kind == 'slip':
        z.writestr('../../escaped.txt', 'x')
    elif kind == 'absolute':
        z.writestr('/tmp/escaped-abs.txt', 'x')
    elif kind == 'link':
        info = zipfile.ZipInfo('evil')
        info.create_system = 3
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, '../../')
        z.writestr('evil/escaped.txt', 'x')
    elif kind == 'huge':
        # a bomb: deflated zeros unpack past any honest ratio
        z.writestr('big.image', b'\0' * (32 << 20), compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    z.comment = comment
)");
    for (const char *kind : {"slip", "absolute", "link", "huge"}) {
        SCOPED_TRACE(kind);
        const QString archive = Path(QLatin1String(kind) + QStringLiteral(".vbk"));
        const vtest::ToolResult made = vtest::RunTool(
            QStringLiteral("python3"), {QStringLiteral("-c"), script, QLatin1String(kind), archive, Path(QStringLiteral("comment.bin"))});
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        ASSERT_EQ(GetArchiveVersion(archive), kArchiveProjectV5);
        EXPECT_FALSE(Load(archive));
        EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgProjectDamaged"), {QFileInfo(archive).fileName()}));
        EXPECT_FALSE(E().NoProject);
        EXPECT_EQ(Sections(), sections);
        EXPECT_FALSE(QFileInfo::exists(Tmp() + QStringLiteral("/big.image")));
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("escaped.txt"))));
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("user/escaped.txt"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped-abs.txt")));
    }
}

// A folder packed by Info-ZIP with the password and given our comment opens
// as a single archive.
TEST_F(Lifecycle, FolderPackedByZipOpensAsSingleArchive) {
    VTEST_REQUIRE_TOOL("zip");
    VTEST_REQUIRE_TOOL("python3");
    ASSERT_TRUE(NewBook(8));
    const QStringList sections = Sections();
    StageProject(Path(QStringLiteral("stage")));
    auto files = FilesOf(Path(QStringLiteral("stage")));
    files.erase(QStringLiteral("project.dat"));
    vtest::WriteFileBytes(Path(QStringLiteral("password.bin")), ProjectArchivePassword());
    vtest::WriteFileBytes(Path(QStringLiteral("comment.bin")), Scrambled(CommentText(5, QStringLiteral("zip"))));
    const QString archive = Path(QStringLiteral("packed.vbk"));
    // Python hands the Windows-1252 password bytes to zip unchanged.
    const QString script = QStringLiteral(R"(
import subprocess, sys, os
pw = open(sys.argv[1], 'rb').read()
os.chdir(sys.argv[2])
subprocess.run([b'zip', b'-q', b'-P', pw, b'-r', os.fsencode(sys.argv[3]), b'.'], check=True)
subprocess.run([b'zip', b'-q', b'-z', os.fsencode(sys.argv[3])], input=open(sys.argv[4], 'rb').read(), check=True)
)");
    const vtest::ToolResult made = vtest::RunTool(
        QStringLiteral("python3"), {QStringLiteral("-c"), script, Path(QStringLiteral("password.bin")),
                                    Path(QStringLiteral("stage")), archive, Path(QStringLiteral("comment.bin"))});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ASSERT_EQ(GetArchiveVersion(archive), kArchiveProjectV5);
    ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
    EXPECT_EQ(E().FileKind, 5);
    EXPECT_EQ(E().FileTitle, QStringLiteral("zip"));
    EXPECT_EQ(Sections(), sections);
    EXPECT_EQ(FilesOf(Tmp()), files);
}

// A demo book with a record of every kind survives saving and opening in
// both forms unchanged, and a re-save keeps the form it was opened in.
TEST_F(Lifecycle, EveryKindSurvivesBothFormsAndReSavesKeepTheirForm) {
    ASSERT_TRUE(NewBook(8));
    AddEveryKind();
    E().Options.SetValue(QStringLiteral("textp_name"), QStringLiteral("Anna"));
    const QStringList sections = Sections();
    const QByteArray index = Index();
    const auto files = FilesOf(Tmp());
    const struct {
        const char *options;
        int kind;
    } forms[] = {{"", kArchiveProjectV4}, {"ver2a", kArchiveProjectV5}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.options);
        const QString archive = Path(QStringLiteral("Book%1.vbk").arg(f.kind));
        ASSERT_TRUE(E().Save(archive, QLatin1String(f.options), QStringLiteral("Für Anna")));
        EXPECT_FALSE(E().Modified);
        EXPECT_EQ(E().FileName, archive);
        EXPECT_EQ(E().FileKind, f.kind);
        ASSERT_EQ(GetArchiveVersion(archive), f.kind);

        ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
        EXPECT_EQ(E().FileKind, f.kind);
        EXPECT_EQ(E().FileTitle, QStringLiteral("Für Anna"));
        EXPECT_EQ(Sections().join(u'\n').toStdString(), sections.join(u'\n').toStdString());
        EXPECT_EQ(Index().toStdString(), index.toStdString());
        EXPECT_EQ(FilesOf(Tmp()), files);

        // The stored options save the form the archive has.
        ASSERT_TRUE(E().Save(E().FileName, E().SaveOptions, E().FileTitle));
        EXPECT_EQ(GetArchiveVersion(archive), f.kind);
        EXPECT_EQ(E().FileKind, f.kind);
        EXPECT_EQ(QFileInfo::exists(SideFolderOf(archive)), f.kind == kArchiveProjectV4);
    }
}

// The edition's demo book, made at build time in both forms, opens with
// its photos and leaves the edition's files as they were.
class EditionDemoProjects : public Lifecycle {
protected:
    void SetUp() override {
        folder_ = QDir::cleanPath(vtest::DataPath(QStringLiteral("projects")));
        if (!QFileInfo(folder_ + QStringLiteral("/Demo book.vbk")).isFile())
            GTEST_SKIP() << "the demo edition's projects are not built";
        Lifecycle::SetUp();
    }
    QString folder_;
};

TEST_F(EditionDemoProjects, BothFormsOpen) {
    const auto before = FilesOf(folder_);
    const struct {
        const char *name;
        int kind;
    } forms[] = {{"Demo book.vbk", kArchiveProjectV5}, {"Demo book (split).vbk", kArchiveProjectV4}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        const QString archive = folder_ + u'/' + QLatin1String(f.name);
        ASSERT_EQ(GetArchiveVersion(archive), f.kind);
        EXPECT_EQ(QFileInfo(SideFolderOf(archive)).isDir(), f.kind == kArchiveProjectV4);
        ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
        EXPECT_EQ(E().FileKind, f.kind);
        EXPECT_EQ(E().FileTitle, QStringLiteral("Demo photo book"));
        EXPECT_GE(E().Spreads.size(), 3u);
        int photos = 0;
        for (const auto &spread : E().Spreads) {
            const auto &s = static_cast<TFBDoublePage &>(*spread);
            for (const TFBSinglePage *page : {s.Left.get(), s.Right.get()}) {
                if (!page)
                    continue;
                for (const auto &r : page->Records)
                    if (r->ObjectType == otImage && QFileInfo::exists(r->HomeFile(QStringLiteral(".image")))) {
                        ++photos;
                        EXPECT_TRUE(r->CheckDataFiles(true)) << r->Id.toStdString();
                    }
            }
        }
        EXPECT_EQ(photos, 6); // the style's empty picture places have no file
    }
    EXPECT_EQ(FilesOf(folder_), before);
}

TEST_F(Lifecycle, BackupExportsWithoutAdoptingTheFile) {
    ASSERT_TRUE(NewBook(4));
    const QString backup = Path(QStringLiteral("backup.vbk"));
    ASSERT_TRUE(E().Save(backup, QStringLiteral("ver2a;export"), QStringLiteral("backup")));
    EXPECT_EQ(GetArchiveVersion(backup), kArchiveProjectV5);
    EXPECT_TRUE(E().FileName.isEmpty());
    EXPECT_TRUE(E().FileTitle.isEmpty());
    EXPECT_EQ(E().FileKind, 0);
    EXPECT_TRUE(E().Modified); // the project itself is not saved yet

    // A save that cannot write keeps the name it had and stays modified.
    const QString named = Path(QStringLiteral("named.vbk"));
    ASSERT_TRUE(E().Save(named, QStringLiteral("ver2a"), QStringLiteral("c")));
    EXPECT_FALSE(E().Modified);
    EXPECT_FALSE(E().Save(Path(QStringLiteral("no/such/folder/x.vbk")), QStringLiteral("ver2a"), QStringLiteral("d")));
    EXPECT_TRUE(E().Modified);
    EXPECT_EQ(E().FileName, named);
    EXPECT_EQ(E().FileTitle, QStringLiteral("c"));
    EXPECT_EQ(E().BusyState(), bsIdle);
}

// Archives of versions 2 (split) and 3 (single) as the older program left
// them: the format is mapped, the old masks and frames become effects of
// the libraries and the price list is enciphered anew.
TEST_F(Lifecycle, OlderVersionsAreConvertedWhileTheyOpen) {
    etest::ProductConfigFolder config(QDir::cleanPath(vtest::DataPath(QString())));
    QDir().mkpath(Path(QStringLiteral("effect")));
    vtest::WriteFileBytes(Path(QStringLiteral("effect/mask.lib")), legacy::MaskLibrary(Path(QStringLiteral("effect"))));
    vtest::WriteFileBytes(Path(QStringLiteral("effect/frame.lib")), legacy::FrameLibrary());
    QFile::remove(Path(QStringLiteral("effect/mask.jpg")));
    RegisterVirtualPath(QStringLiteral("effect"), Path(QStringLiteral("effect")), 0);
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        const QString home = Path(QStringLiteral("old%1/home").arg(version));
        legacy::WriteProject(home, version);
        const QString archive = Path(QStringLiteral("old%1/Trip.vbk").arg(version));
        if (version == 2) {
            QDir().mkpath(Path(QStringLiteral("old2/index")));
            ASSERT_TRUE(QFile::rename(home + QStringLiteral("/project.dat"), Path(QStringLiteral("old2/index/project.dat"))));
            Pack(Path(QStringLiteral("old2/index")), archive, QStringLiteral("[common]\r\nversion=2\r\ncomment=old"), false);
            ASSERT_TRUE(QDir().rename(home, SideFolderOf(archive)));
        } else {
            Pack(home, archive, QStringLiteral("[common]\r\nversion=3\r\ncomment=old"));
        }
        ASSERT_EQ(GetArchiveVersion(archive), version);
        ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
        EXPECT_EQ(E().FileKind, version);
        EXPECT_EQ(E().FormatNumber, 210); // 200 mapped by the demo edition
        // The cover's page holds the round and the square mask.
        TFBObjectIni *round = nullptr, *square = nullptr, *text = nullptr;
        ASSERT_TRUE(E().FindObjectIni(QStringLiteral("p1"), round));
        ASSERT_TRUE(E().FindObjectIni(QStringLiteral("p2"), square));
        ASSERT_TRUE(E().FindObjectIni(QStringLiteral("t1"), text));
        EXPECT_TRUE(round->ReadString(QStringLiteral("effect2")).contains(QLatin1String("mask.lib;roundmask")));
        EXPECT_TRUE(square->ReadString(QStringLiteral("effect2")).contains(QLatin1String("mask.lib;softa")));
        EXPECT_EQ(text->ReadString(QStringLiteral("transparency")), QStringLiteral("255"));
        EXPECT_TRUE(QFileInfo::exists(Tmp() + QStringLiteral("/p1.e2.image")));
        EXPECT_TRUE(vtest::ReadFileBytes(Tmp() + QStringLiteral("/data/prices.dat")).startsWith("CRYP"));
    }
    RegisterVirtualPath(QStringLiteral("effect"), QString(), 0);
}

// A book whose archive holds large pictures besides its index: they come
// out of it while the book opens, and whatever reads one gets it whole.
class LatePictures : public Lifecycle {
protected:
    static constexpr int kPictures = 12;
    std::map<QString, QByteArray> staged;
    QString archive;

    void SetUp() override {
        Lifecycle::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook(8));
        const QString stage = Path(QStringLiteral("stage"));
        StageProject(stage);
        QRandomGenerator noise(11);
        for (int i = 0; i < kPictures; ++i) {
            QByteArray bytes(300000 + i, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(noise.generate());
            vtest::WriteFileBytes(stage + QStringLiteral("/photo%1.jpg").arg(i), bytes);
        }
        // A large cache that deflates well: it comes out late too.
        vtest::WriteFileBytes(stage + QStringLiteral("/photo0.cac"), QByteArray("cached rows ").repeated(40000));
        staged = FilesOf(stage);
        staged.erase(QStringLiteral("project.dat"));
        archive = Path(QStringLiteral("Late.vbk"));
        Pack(stage, archive, CommentText(5, QStringLiteral("late")));
    }
    // Every file in {home} is one of the book's, whole.
    void ExpectOnlyWholeFiles() {
        for (const auto &[name, bytes] : FilesOf(Tmp())) {
            ASSERT_TRUE(staged.count(name)) << name.toStdString();
            EXPECT_EQ(bytes, staged[name]) << name.toStdString();
        }
    }
};

// The archive with one byte of photo9.jpg's data changed (its CRC fails).
QByteArray Damaged(const QString &archive) {
    return vtest::WithEntryByteChanged(vtest::ReadFileBytes(archive), "photo9.jpg", 200000);
}

// A damaged picture is found before the open book goes, while that book's
// own pictures are still coming out of its archive: they all come, whole.
TEST_F(LatePictures, ADamagedPictureIsFoundBeforeTheOpenBookGoes) {
    const QString damaged = Path(QStringLiteral("Damaged.vbk"));
    const QByteArray bytes = Damaged(archive);
    ASSERT_FALSE(bytes.isEmpty());
    vtest::WriteFileBytes(damaged, bytes);
    ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
    const QStringList sections = Sections();

    EXPECT_FALSE(Load(damaged));
    EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgProjectDamaged"), {QStringLiteral("Damaged.vbk")}));
    EXPECT_FALSE(E().NoProject);
    EXPECT_EQ(E().FileName, archive);
    EXPECT_EQ(Sections(), sections);
    ASSERT_TRUE(E().WaitForProjectFiles());
    EXPECT_EQ(FilesOf(Tmp()), staged);
    EXPECT_EQ(vtest::ReadFileBytes(damaged), bytes);
}

// The same failure after the open, whatever the timing: nothing is saved,
// under the book's name or another, and the message says why.
TEST_F(LatePictures, ALateFailureAfterTheOpenRefusesEverySave) {
    const QString damaged = Path(QStringLiteral("Damaged.vbk"));
    vtest::WriteFileBytes(damaged, Damaged(archive));
    ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
    ASSERT_TRUE(E().WaitForProjectFiles());
    const QByteArray before = vtest::ReadFileBytes(archive);
    {
        ZipArchive zip(damaged, ZipArchive::OpenMode::Read);
        ZipExtractOptions options;
        options.password = ProjectArchivePassword();
        options.keepFolders = true;
        E().LateFiles = zip.ExtractLater(Tmp(), options, [](const ZipEntry &e) { return e.name.endsWith(".jpg"); });
    }
    // The index came out again; the open had removed it.
    QFile::remove(Tmp() + QStringLiteral("/project.dat"));
    ASSERT_TRUE(E().LateFiles);
    const QString copy = Path(QStringLiteral("Copy.vbk"));
    for (const QString &target : {archive, copy}) {
        EXPECT_FALSE(E().Save(target, QStringLiteral("ver2a"), QStringLiteral("late")));
        EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgProjectFilesUnreadable"), {E().LateFiles->Failure()}));
        EXPECT_TRUE(E().LateFiles->Failure().contains(QLatin1String("CRC"))) << E().LateFiles->Failure().toStdString();
    }
    EXPECT_EQ(vtest::ReadFileBytes(archive), before);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // What was in place stays: no picture of the book is lost.
    ExpectOnlyWholeFiles();
    EXPECT_EQ(FilesOf(Tmp()), staged);
}

// The same book in both forms: the single archive, and the split form,
// whose side folder's large files are copied while the book opens.
class LateFilesOfBothForms : public LatePictures, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LatePictures::SetUp();
        if (HasFatalFailure() || !GetParam())
            return;
        const QString index = Path(QStringLiteral("index"));
        QDir().mkpath(index);
        ASSERT_TRUE(QFile::copy(Path(QStringLiteral("stage/project.dat")), index + QStringLiteral("/project.dat")));
        archive = Path(QStringLiteral("Split.vbk"));
        Pack(index, archive, CommentText(4, QStringLiteral("late"), SideFolderOf(archive)), false);
        ASSERT_TRUE(CopyFolderTree(Path(QStringLiteral("stage")), SideFolderOf(archive)));
        ASSERT_TRUE(QFile::remove(SideFolderOf(archive) + QStringLiteral("/project.dat")));
        ASSERT_EQ(GetArchiveVersion(archive), kArchiveProjectV4);
    }
};
INSTANTIATE_TEST_SUITE_P(Forms, LateFilesOfBothForms, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "split" : "single"; });

TEST_P(LateFilesOfBothForms, AReaderOfALateFileGetsItWholeAndSavingWaitsForAll) {
    ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
    EXPECT_TRUE(E().LateFiles) << "the large files come after the open returned";
    // The last picture, by the path a record names it with.
    const QString last = ExpandStoredPath(QStringLiteral("{home}\\photo%1.jpg").arg(kPictures - 1));
    EXPECT_EQ(vtest::ReadFileBytes(last), staged[QStringLiteral("photo%1.jpg").arg(kPictures - 1)]);
    EXPECT_EQ(vtest::ReadFileBytes(ExpandStoredPath(QStringLiteral("{home}\\photo0.cac"))),
              staged[QStringLiteral("photo0.cac")]);
    // The folder, as the save lists it: every file is there.
    ExpandPath(QStringLiteral("{home}"));
    EXPECT_EQ(FilesOf(Tmp()), staged);
    EXPECT_TRUE(E().WaitForProjectFiles());
    const QString copy = Path(QStringLiteral("Copy.vbk"));
    ASSERT_TRUE(E().Save(copy, QStringLiteral("ver2a"), QStringLiteral("late"))) << E().LastError.toStdString();
    ZipArchive zip(copy, ZipArchive::OpenMode::Read);
    EXPECT_GE(zip.FindEntry(QStringLiteral("photo0.jpg")), 0);
    EXPECT_NO_THROW(zip.Test(ProjectArchivePassword()));
}

TEST_P(LateFilesOfBothForms, ClosingWhileTheFilesComeLeavesOnlyWholeFiles) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
        if (round == 1)
            ExpandStoredPath(QStringLiteral("{home}\\photo5"));
        // Opening a book closes the open one first.
        if (round == 2) {
            ASSERT_TRUE(Load(archive)) << E().LastError.toStdString();
        }
        E().Clear();
        // Nothing is left behind, neither a whole file nor a part of one.
        EXPECT_TRUE(FilesOf(Tmp()).empty());
    }
    ASSERT_TRUE(Load(archive));
    ExpandPath(QStringLiteral("{home}"));
    EXPECT_EQ(FilesOf(Tmp()), staged);
}

// A picture's data check does not wait while its file is still coming out
// of the archive (an open would wait for every photograph): it is done once
// the file is in, and a picture that came damaged, or will not come at all,
// gets its warning then.
TEST_F(Lifecycle, DataChecksOfPicturesStillToComeArePutOffNotLost) {
    ASSERT_TRUE(NewBook(8));
    TFBSinglePage &page = *static_cast<TFBDoublePage &>(*E().Spreads.back()).Left;
    std::vector<TFBObjectIni *> records;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        page.AddRecord(std::make_unique<TFBObjectIni>(&E(), QString(), otImage, -1, &page));
        records.push_back(page.Records.back().get());
        files << records.back()->Id + QStringLiteral(".image");
    }
    auto pending = std::make_shared<PendingFolder>(Tmp(), files);
    RegisterPendingFolder(pending);
    // Should a check wait after all, the promise fails and the test with it.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished)
            pending->Fail(QStringLiteral("a check waited"));
    });
    for (TFBObjectIni *r : records) {
        r->WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + r->Id);
        r->UpdateDataWarnings();
    }
    EXPECT_TRUE(pending->Failure().isEmpty()) << "nothing waited";
    EXPECT_EQ(E().DataChecks()->Count(), 3u);
    for (TFBObjectIni *r : records)
        EXPECT_FALSE(r->Warnings & WarningBit(wlIntegrity));

    // The first comes whole, the second damaged (no picture in it).
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(Tmp() + u'/' + files[0], "JPG"));
    vtest::WriteFileBytes(Tmp() + u'/' + files[1], "damaged");
    pending->Done({files[0], files[1]});
    EXPECT_TRUE(E().DataChecks()->Run(false));
    EXPECT_FALSE(records[0]->Warnings & WarningBit(wlIntegrity));
    EXPECT_TRUE(records[1]->Warnings & WarningBit(wlIntegrity));
    EXPECT_FALSE(records[2]->Warnings & WarningBit(wlIntegrity)) << "still to come";
    ASSERT_EQ(E().DataChecks()->Count(), 1u);

    // The last will not come (its entry failed its checksum).
    pending->Fail(QStringLiteral("CRC error"));
    EXPECT_TRUE(E().DataChecks()->Run(false));
    EXPECT_TRUE(records[2]->Warnings & WarningBit(wlIntegrity));
    EXPECT_TRUE(E().DataChecks()->Count() == 0);
    // A record that goes takes its put-off check with it.
    finished = true;
    watchdog.join();
    UnregisterPendingFolder(pending.get());
    auto second = std::make_shared<PendingFolder>(Tmp(), QStringList{records[0]->Id + QStringLiteral(".imagex")});
    RegisterPendingFolder(second);
    records[0]->UpdateDataWarnings();
    EXPECT_EQ(E().DataChecks()->Count(), 1u);
    // (Its files will not come either: removing them waits for none.)
    second->Fail(QStringLiteral("stopped"));
    page.RemoveRecord(records[0]);
    EXPECT_TRUE(E().DataChecks()->Count() == 0);
    UnregisterPendingFolder(second.get());
}

// The same from a real archive: a photograph damaged inside it refuses the
// open before the book open in the editor goes, and that book keeps its own
// photograph, without a warning.
TEST_F(Lifecycle, APhotographDamagedInTheArchiveRefusesTheOpen) {
    ASSERT_TRUE(NewBook(8));
    TFBSinglePage &page = *static_cast<TFBDoublePage &>(*E().Spreads.back()).Left;
    page.AddRecord(std::make_unique<TFBObjectIni>(&E(), QString(), otImage, -1, &page));
    TFBObjectIni &r = *page.Records.back();
    const QString id = r.Id;
    r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + id);
    r.WriteValue(QStringLiteral("position"), QStringLiteral("20;20;60;40;0"));
    // Noise, so that the JPEG is as large as a photograph's.
    QImage photo(700, 700, QImage::Format_RGB32);
    QRandomGenerator noise(5);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, noise.generate() | 0xFF000000u);
    ASSERT_TRUE(photo.save(Tmp() + u'/' + id + QStringLiteral(".image"), "JPG", 95));
    ASSERT_GT(QFileInfo(Tmp() + u'/' + id + QStringLiteral(".image")).size(), 300000);
    r.UpdateDataWarnings();
    ASSERT_FALSE(r.Warnings & WarningBit(wlIntegrity));
    const QString stage = Path(QStringLiteral("stage"));
    StageProject(stage);
    const QString archive = Path(QStringLiteral("Photo.vbk"));
    {
        ZipArchive zip(archive, ZipArchive::OpenMode::Create);
        zip.AddFolder(stage, ProjectArchivePassword(), {QStringLiteral(".image")}, true, true);
        zip.SetComment(Scrambled(CommentText(5, QStringLiteral("photo"))));
        zip.Commit();
    }
    const QByteArray bytes =
        vtest::WithEntryByteChanged(vtest::ReadFileBytes(archive), (id + QStringLiteral(".image")).toUtf8(), 250000);
    ASSERT_FALSE(bytes.isEmpty());
    vtest::WriteFileBytes(archive, bytes);
    const QByteArray own = vtest::ReadFileBytes(Tmp() + u'/' + id + QStringLiteral(".image"));

    EXPECT_FALSE(Load(archive));
    EXPECT_EQ(E().LastError, ObjectsTextFmt(QStringLiteral("MsgProjectDamaged"), {QStringLiteral("Photo.vbk")}));
    TFBObjectIni *kept = nullptr;
    ASSERT_TRUE(E().FindObjectIni(id, kept));
    EXPECT_FALSE(kept->Warnings & WarningBit(wlIntegrity));
    EXPECT_EQ(vtest::ReadFileBytes(Tmp() + u'/' + id + QStringLiteral(".image")), own);
    EXPECT_TRUE(E().DataChecks()->Count() == 0);
}

} // namespace
