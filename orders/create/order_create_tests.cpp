// The order archive of a demo book, judged by unzip, zipinfo and Python's
// configparser; an element whose picture is gone stops the build and names
// itself in the order log; the order log's line.

#include "orders/create/order_create.h"

#include "orders/archive/zuo_class.h"
#include "orders/flow/order_flow.h"

#include "controls/progress/progress_window.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/util/ini_engine.h"
#include "core/util/progress_window.h"
#include "core/util/secrets.h"
#include "document/editor/tests/demo_book.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "graphics/imaging/picture_pool.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QImage>
#include <QMap>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

TEST(FormatOrderError, NamesTheElementOfTheFailure) {
    const struct {
        const char *message, *line;
    } cases[] = {
        {"no fields at all", "no fields at all"},
        {"4;img;abc; Image /h/abc.image does not exists",
         "Id: abc | Page: 2 | Object: Image | Error:  Image /h/abc.image does not exists"},
        {"0;bgd;b1; Background cannot get prepared",
         "Id: b1 | Page: Cover | Object: Background | Error:  Background cannot get prepared"},
        {"x;TXT;t; Text a;b;c", "Id: t | Page: Cover | Object: Text | Error:  Text a;b;c"},
        {"3;pno;pagenumber; x", "Id: pagenumber | Page: 1 | Object: Page Number | Error:  x"},
        {"5;clp;c", "Id: c | Page: 3 | Object: Clipart | Error: "},
        {"5;cal;c; y", "Id: c | Page: 3 | Object: cal | Error:  y"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatOrderError(QString::fromUtf8(c.message)), QString::fromUtf8(c.line))
            << c.message;
}

class OrderCreate : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        RegisterVirtualPath(QStringLiteral("personal"), Path(QStringLiteral("Documents")),
                            vpCreate);
        RegisterVirtualPath(QStringLiteral("_orders"), Path(QStringLiteral("Documents/Orders")), 0);
        InstallProgressWindowHost();
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        RegisterTextObjectClass();
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        d.Pages = 6;
        ASSERT_TRUE(E().NewProject(d)) << E().LastError.toStdString();
        E().Navigate(2);
        TFBLayoutObject *p = E().ObjectAdd(otImage, PictureFile(rng_), 60, 90, 80, 60, 0, 0);
        ASSERT_NE(p, nullptr);
        picture = p->Ini->Id;
        auto *t =
            dynamic_cast<TFBTextObject *>(E().ObjectAdd(otText, QString(), 200, 90, 80, 30, 0, 0));
        ASSERT_NE(t, nullptr);
        t->SetText(QStringLiteral("Summer at the harbour"), QStringLiteral("simple"));
        text = t->Ini->Id;
        ASSERT_TRUE(
            E().Save(Path(QStringLiteral("Summer 2010.vbk")), QStringLiteral("ver2a"), QString()));
    }
    QString Order() const {
        return Path(QStringLiteral("Documents/Orders/Order - Summer 2010.zuo"));
    }
    // What the packing leaves in the work folder: staging folders and
    // temporary archives.
    QStringList WorkLeft() const {
        return QDir(Path(QStringLiteral("wtmp")))
            .entryList({QStringLiteral("Volumbra*"), QStringLiteral("_$tmp$_*")},
                       QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    static QByteArray Password() { return SecretBytes(TSecret::ArchivePassword); }

    etest::AnsweringHost answers{mrOk};
    std::mt19937 rng_{7};
    QString picture, text;
};

TEST_F(OrderCreate, TheArchivePassesTheOutsideTools) {
    VTEST_REQUIRE_TOOL("unzip");
    VTEST_REQUIRE_TOOL("zipinfo");
    VTEST_REQUIRE_TOOL("python3");
    // An archive of that name is replaced.
    QDir().mkpath(QFileInfo(Order()).absolutePath());
    vtest::WriteFileBytes(Order(), "old");
    const QByteArray comment = "LETTERSONLYCOMMENT";
    ASSERT_TRUE(CreateOrderArchive(E(), Order(), comment));
    EXPECT_EQ(answers.last.DlgType, mtInformation);
    EXPECT_TRUE(WorkLeft().isEmpty()) << WorkLeft().join(u' ').toStdString();

    const QByteArray file = QFile::encodeName(Order());
    const vtest::ToolResult test = vtest::RunToolWithBytes({"unzip", "-t", "-P", Password(), file});
    ASSERT_EQ(test.exitCode, 0) << test.out.constData();
    EXPECT_TRUE(test.out.contains("project.dat")) << test.out.constData();

    // Traditional encryption everywhere; the print files are JPEGs, stored.
    const vtest::ToolResult info =
        vtest::RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-v"), Order()});
    ASSERT_EQ(info.exitCode, 0);
    const QString v = QString::fromUtf8(info.out);
    EXPECT_EQ(v.count(QStringLiteral("file security status:")),
              v.count(QStringLiteral("encrypted")));
    const QString image = picture.toLower() + QStringLiteral(".image");
    const qsizetype at =
        v.indexOf(QStringLiteral("Central directory entry #"), v.indexOf(image) - 300);
    ASSERT_GE(v.indexOf(image), 0) << info.out.constData();
    EXPECT_TRUE(v.mid(at, 1500).contains(
        QStringLiteral("compression method:                             none (stored)")))
        << v.mid(at, 1500).toStdString();

    ZipArchive zip(Order(), ZipArchive::OpenMode::Read);
    EXPECT_EQ(zip.Comment(), comment);
    for (const ZipEntry &e : zip.Entries())
        EXPECT_FALSE(e.name.contains(u'/')) << e.name.toStdString();

    // The index: texts arrive as RTF, in a UTF-16 file that begins FF FE.
    const QString index = Path(QStringLiteral("project.dat"));
    vtest::WriteFileBytes(index,
                          zip.ReadEntry(zip.FindEntry(QStringLiteral("project.dat")), Password()));
    const vtest::ToolResult py = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import configparser,sys\n"
             "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
             "c.read_string(open(sys.argv[1],'rb').read().decode('utf-8-sig','replace'))\n"
             "s=[n for n in c.sections() if n.lower().endswith(';'+sys.argv[2].lower())][0]\n"
             "print(c[s].get('type'),'simpletext' in c[s])\n"),
         index, text});
    ASSERT_EQ(py.exitCode, 0) << py.err.constData();
    EXPECT_EQ(py.out.trimmed(), QByteArray("rtf False"));
    const qint64 t = zip.FindEntry(text + QStringLiteral(".text"));
    ASSERT_GE(t, 0);
    const QByteArray rtf = zip.ReadEntry(t, Password());
    EXPECT_TRUE(rtf.startsWith("\xFF\xFE")) << rtf.left(8).toHex().constData();
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t *>(rtf.constData() + 2),
                                   (rtf.size() - 2) / 2)
                    .startsWith(QStringLiteral("{\\rtf")));
    // An outside RTF reader, after iconv, finds the text.
    VTEST_REQUIRE_TOOL("iconv");
    VTEST_REQUIRE_TOOL("unrtf");
    const QString staged = Path(QStringLiteral("staged.text"));
    vtest::WriteFileBytes(staged, rtf);
    const vtest::ToolResult plain = vtest::RunTool(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("set -o pipefail; iconv -f UTF-16 -t UTF-8 \"$1\" | unrtf --text"),
         QStringLiteral("bash"), staged});
    EXPECT_EQ(plain.exitCode, 0) << plain.err.constData();
    EXPECT_TRUE(plain.out.contains("Summer at the harbour")) << plain.out.constData();
}

// The order flow's archive: its header reads back as version 3 with the
// checkout's status.
TEST_F(OrderCreate, TheFlowsArchiveReadsAsVersion3) {
    TfrmOrder flow(E(), nullptr);
    const QByteArray comment = OrderArchiveComment(OrderDescription(E()) + "status=ok\r\n");
    QString name;
    ASSERT_TRUE(flow.BuildOrderArchive(comment, name));
    EXPECT_EQ(name, Order());
    EXPECT_EQ(GetZuoVersion(name), 3);
    TZuOClassBase zuo(name);
    QString status, original;
    zuo.ReadValue(QStringLiteral("order"), QStringLiteral("status"), status);
    zuo.ReadValue(QStringLiteral("order"), QStringLiteral("original_filename"), original);
    EXPECT_EQ(status, QStringLiteral("ok"));
    EXPECT_EQ(original, QStringLiteral("Summer 2010.vbk"));
}

// A picture deleted behind the editor's back: no archive, the element in
// the order log, nothing left in the work folder.
TEST_F(OrderCreate, AMissingPictureStopsTheBuildAndIsLogged) {
    for (const QString &f : QDir(Path(QStringLiteral("user/tmp")))
                                .entryList({picture + QStringLiteral(".*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(Path(QStringLiteral("user/tmp/")) + f));
    EXPECT_FALSE(CreateOrderArchive(E(), Order(), "LETTERS"));
    EXPECT_EQ(answers.last.DlgType, mtError);
    EXPECT_FALSE(QFileInfo::exists(Order()));
    EXPECT_TRUE(WorkLeft().isEmpty()) << WorkLeft().join(u' ').toStdString();
    const QString log =
        QString::fromLocal8Bit(vtest::ReadFileBytes(Path(QStringLiteral("Documents/log.txt"))));
    EXPECT_TRUE(log.startsWith(QStringLiteral("Id: ") + picture + QStringLiteral(" | Page: ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" | Object: Image | Error:  Image ")))
        << log.toStdString();
    EXPECT_FALSE(log.endsWith(u'\n'));
}

// The order's snapshots are rendered into private temporary files; in the
// staging folder they get the mode the umask gives, as the program's other
// files, and so does the archive.
TEST_F(OrderCreate, StagedSnapshotsAndTheArchiveTakeTheUmasksMode) {
    ReleaseSettings();
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
    const auto release = qScopeGuard([] { ReleaseSettings(); });
    ProductConfig()->WriteString(QStringLiteral("engine"), QStringLiteral("snapshots"), QStringLiteral("1"));
    // The staging folder is gone at the end: its snapshots are looked at as
    // the progress moves.
    struct StagingWatch : TProgressWindowHost {
        TProgressWindowHost *inner = ProgressWindowHost();
        QString work;
        QMap<QString, int> modes;
        StagingWatch() { SetProgressWindowHost(this); }
        ~StagingWatch() override { SetProgressWindowHost(inner); }
        void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *Animation,
                                bool CanCancel) override {
            inner->ShowProgressWindow(Caption, Status, Animation, CanCancel);
        }
        void SetPosition(int Value, int WaitMs) override {
            for (const QFileInfo &staging : QDir(work).entryInfoList({QStringLiteral("Volumbra*")}, QDir::Dirs))
                for (const QFileInfo &shot :
                     QDir(staging.filePath()).entryInfoList({QStringLiteral("snapshot*.jpg")}, QDir::Files))
                    modes[shot.fileName()] = vtest::FileMode(shot.filePath());
            inner->SetPosition(Value, WaitMs);
        }
        bool Cancelled() const override { return inner->Cancelled(); }
        void FreeProgressWindow() override { inner->FreeProgressWindow(); }
        bool HasProgressWindow() const override { return inner->HasProgressWindow(); }
    };
    for (const unsigned mask : {022u, 027u}) {
        SCOPED_TRACE(mask);
        const vtest::ScopedUmask umask(mask);
        StagingWatch watch;
        watch.work = Path(QStringLiteral("wtmp"));
        QFile::remove(Order());
        ASSERT_TRUE(CreateOrderArchive(E(), Order(), "LETTERS"));
        EXPECT_EQ(vtest::FileMode(Order()), int(0666 & ~mask));
        ASSERT_FALSE(watch.modes.isEmpty()) << "no snapshot was seen in the staging folder";
        for (auto it = watch.modes.cbegin(); it != watch.modes.cend(); ++it)
            EXPECT_EQ(it.value(), int(0666 & ~mask)) << it.key().toStdString();
    }
}

// The product's [engine] snapshot_withbleed: the archive's snapshots show
// the whole spreads with their bleed, or the spreads trimmed to the book's
// size; the widths stay, the heights follow the pictures' shapes.
TEST_F(OrderCreate, SnapshotsWithAndWithoutTheBleed) {
    VTEST_REQUIRE_TOOL("unzip");
    VTEST_REQUIRE_TOOL("identify");
    ReleaseSettings();
    RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), vpCreate);
    const auto release = qScopeGuard([] { ReleaseSettings(); });
    TZuMemIniFile *ini = ProductConfig();
    ASSERT_NE(ini, nullptr);
    const auto engine = [ini](const char *key, const char *value) {
        ini->WriteString(QStringLiteral("engine"), QLatin1String(key), QLatin1String(value));
    };
    engine("snapshots", "1");
    engine("snapshot_width", "400");
    const TFBBookFormat &format = E().BookFormat;
    ASSERT_GT(format.Parts[spMiddle].BleedX, 0) << "the demo book has a bleed";
    for (const bool withBleed : {false, true}) {
        SCOPED_TRACE(withBleed);
        engine("snapshot_withbleed", withBleed ? "1" : "0");
        ASSERT_TRUE(CreateOrderArchive(E(), Order(), "LETTERS"));
        const QString out = Path(QStringLiteral("snapshots%1").arg(withBleed));
        const vtest::ToolResult unzipped = vtest::RunToolWithBytes(
            {"unzip", "-o", "-P", Password(), QFile::encodeName(Order()), "snapshot*.jpg", "-d", QFile::encodeName(out)});
        ASSERT_EQ(unzipped.exitCode, 0) << unzipped.out.constData();
        // The cover at the asked width, a middle spread scaled by its pages.
        for (const int n : {0, 2}) {
            const auto &spread = static_cast<const TFBDoublePage &>(*E().Spreads[static_cast<size_t>(n)]);
            const TFBBookPart &part = format.Parts[static_cast<size_t>(spread.Part)];
            const double bx = withBleed ? 0 : part.BleedX + part.DynamicBleed, by = withBleed ? 0 : part.BleedY;
            const QStringList size = QString::fromUtf8(vtest::RunTool(QStringLiteral("identify"),
                                                                      {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                                                       out + QStringLiteral("/snapshot%1.jpg").arg(n)})
                                                           .out)
                                         .split(u' ');
            ASSERT_EQ(size.size(), 2) << n;
            const int width = size[0].toInt(), height = size[1].toInt();
            const double expected = width * (spread.Height - 2 * by) / (spread.Width - 2 * bx);
            EXPECT_EQ(width, n == 0 ? 400 : qRound(400 * (2.0 * part.Width - 2 * part.BleedX) /
                                                   format.Parts[spCover].Width))
                << n;
            EXPECT_NEAR(height, expected, 1.0) << n;
        }
    }
}

// Print files made on the picture pool while the walk over the index goes
// on are the ones the one-thread staging writes, each section's "fitsize"
// included; the pool made them.
TEST_F(OrderCreate, PrintFilesMadeOnThePoolAreTheOneThreadOnes) {
    E().Navigate(3);
    for (int i = 0; i < 6; ++i) {
        QImage photo(i % 2 ? 900 : 1400, i % 2 ? 1200 : 1000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 7 + i * 40) % 256, (y * 5) % 256, (x + y + i * 90) % 256));
        const QString file = Path(QStringLiteral("photo-%1.jpg").arg(i));
        ASSERT_TRUE(photo.save(file, "JPEG", 90));
        auto *p = dynamic_cast<TFBImageObject *>(
            E().ObjectAdd(otImage, file, 40 + 30 * (i % 3), 60 + 80 * (i / 3), 60 + 10 * i, 45, 0, 0));
        ASSERT_NE(p, nullptr);
        if (i == 2)
            E().ImageCommand(6, QStringLiteral("1"), p); // fitted: "fitsize" goes into the index
    }
    ASSERT_TRUE(E().Save(Path(QStringLiteral("Summer 2010.vbk")), QStringLiteral("ver2a"), QString()));
    const int threads = TPicturePool::Threads().maxThreadCount();
    TPicturePool::Threads().setMaxThreadCount(4);
    TPicturePool::ResetPeakInFlight();
    const bool built = CreateOrderArchive(E(), Order(), "LETTERS");
    const qint64 peak = TPicturePool::PeakInFlight();
    TPicturePool::Threads().setMaxThreadCount(threads);
    ASSERT_TRUE(built);
    EXPECT_GT(peak, 0) << "the print files were made on the pool";

    ZipArchive zip(Order(), ZipArchive::OpenMode::Read);
    const QByteArray indexBytes = zip.ReadEntry(zip.FindEntry(QStringLiteral("project.dat")), Password());
    const std::unique_ptr<TZuMemIniFile> index = TZuMemIniFile::FromText(QString::fromUtf8(indexBytes));
    // The same sections staged one by one, as one thread stages them.
    const QString stage = Path(QStringLiteral("one-thread"));
    QDir().mkpath(stage);
    ASSERT_TRUE(E().WriteProjectDat(Path(QStringLiteral("one-thread.dat")), 1));
    TZuMemIniFile alone(Path(QStringLiteral("one-thread.dat")));
    TfrmOrderCreate form(E());
    form.SetStaging(stage, &alone);
    int pictures = 0, fitted = 0;
    for (const QString &section : alone.ReadSections()) {
        if (section.section(u';', 1, 1) != QLatin1String("img") ||
            alone.ReadString(section, QStringLiteral("data")).isEmpty())
            continue;
        form.PrepareImageObject(section);
        const QString name = section.section(u';', 2).toLower() + QStringLiteral(".image");
        const qint64 entry = zip.FindEntry(name);
        ASSERT_GE(entry, 0) << name.toStdString();
        EXPECT_EQ(zip.ReadEntry(entry, Password()), vtest::ReadFileBytes(stage + u'/' + name)) << name.toStdString();
        EXPECT_EQ(index->ReadString(section, QStringLiteral("fitsize")),
                  alone.ReadString(section, QStringLiteral("fitsize")));
        ++pictures;
        fitted += !alone.ReadString(section, QStringLiteral("fitsize")).isEmpty();
    }
    EXPECT_EQ(pictures, 7);
    EXPECT_EQ(fitted, 1);
}

// While print files are made ahead, the element the build stops at is the
// first one in the index that fails, not the first failure to be noticed:
// a slow failure before a quick one is the one logged.
TEST_F(OrderCreate, TheFirstElementThatFailsIsLoggedWhilePrintFilesAreMadeAhead) {
    E().Navigate(3);
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(qRgb(40, 90, 160));
    const QString file = Path(QStringLiteral("large.jpg"));
    ASSERT_TRUE(photo.save(file, "JPEG", 90));
    // No print size for this box: found only once the picture is read.
    TFBLayoutObject *slow = E().ObjectAdd(otImage, file, 60, 60, 80, 60, 0, 0);
    TFBLayoutObject *quick = E().ObjectAdd(otImage, file, 160, 60, 80, 60, 0, 0);
    ASSERT_TRUE(slow && quick);
    slow->Width = 90000;
    slow->SaveToIni();
    const QString slowId = slow->Ini->Id, quickId = quick->Ini->Id;
    // A picture that is no picture fails at once.
    vtest::WriteFileBytes(Path(QStringLiteral("user/tmp/")) + quickId + QStringLiteral(".image"), "not a picture");
    ASSERT_TRUE(E().WriteProjectDat(Path(QStringLiteral("order.dat")), 1));
    const QStringList sections = TZuMemIniFile(Path(QStringLiteral("order.dat"))).ReadSections();
    const auto at = [&](const QString &id) {
        for (qsizetype i = 0; i < sections.size(); ++i)
            if (sections[i].endsWith(u';' + id))
                return i;
        return qsizetype(-1);
    };
    ASSERT_GE(at(slowId), 0);
    ASSERT_LT(at(slowId), at(quickId)) << "the slow failure comes first in the index";
    EXPECT_FALSE(CreateOrderArchive(E(), Order(), "LETTERS"));
    EXPECT_FALSE(QFileInfo::exists(Order()));
    const QString log = QString::fromLocal8Bit(vtest::ReadFileBytes(Path(QStringLiteral("Documents/log.txt"))));
    EXPECT_TRUE(log.startsWith(QStringLiteral("Id: ") + slowId + QStringLiteral(" | "))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("Error:  Image cannot get prepared"))) << log.toStdString();
    EXPECT_TRUE(WorkLeft().isEmpty()) << WorkLeft().join(u' ').toStdString();
}

// A description too long for a ZIP comment fails whole, never cut.
TEST_F(OrderCreate, ACommentBeyondTheZipLimitFails) {
    EXPECT_FALSE(CreateOrderArchive(E(), Order(), QByteArray(65536, 'A')));
    EXPECT_FALSE(QFileInfo::exists(Order()));
    EXPECT_TRUE(WorkLeft().isEmpty());
}

// Single sections staged by hand: what the lab reads in place of library
// references and placeholders, and files that are missing or outside the
// program's folders.
class OrderStaging : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("home")), vpCreate);
        QDir().mkpath(Path(QStringLiteral("stage")));
        QDir().mkpath(Path(QStringLiteral("outside")));
        vtest::WriteFileBytes(Path(QStringLiteral("home/t1.text")),
                              QByteArray("\xFF\xFEh\0i\0", 6));
        vtest::WriteFileBytes(Path(QStringLiteral("outside/t2.text")),
                              QByteArray("\xFF\xFEh\0i\0", 6));
        vtest::WriteFileBytes(Path(QStringLiteral("home/c1.clp")), "<svg/>");
        ini = TZuMemIniFile::FromText(
            QStringLiteral("[0;bgd;b1]\r\ndata={_tcover}\\x;{_TBackground}\\y\r\nsourcetype=lib\r\n"
                           "[2;bgd;b2]\r\ndata={home}\\b2\r\nsourcetype=extralib\r\n"
                           "source={libroot}\\z.jpg\r\n"
                           "[2;img;i1]\r\ndata={home}\\i1\r\nsource=C:\\p\\###MASK###a.jpg\r\n"
                           "[2;txt;t1]\r\ndata={home}\\t1\r\ntype=rtf\r\n"
                           "[2;txt;t2]\r\ndata=") +
            Path(QStringLiteral("outside/t2")) +
            QStringLiteral("\r\n[3;clp;c1]\r\ndata={home}\\c1\r\n"
                           "[3;clp;c2]\r\ndata={home}\\c2\r\n"));
        form = std::make_unique<TfrmOrderCreate>(E());
        form->SetStaging(Path(QStringLiteral("stage")), ini.get());
    }
    QString Staged(const char *name) const {
        return Path(QStringLiteral("stage/")) + QLatin1String(name);
    }
    // The message of the stager's exception, empty when it staged.
    template <class F> static QString Failure(F &&stage) {
        try {
            stage();
        } catch (const EOrderStaging &e) {
            return e.Message();
        }
        return {};
    }
    std::unique_ptr<TZuMemIniFile> ini;
    std::unique_ptr<TfrmOrderCreate> form;
};

TEST_F(OrderStaging, SectionsAreRewrittenForTheLab) {
    form->PrepareBackgroundObject(QStringLiteral("0;bgd;b1"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("0;bgd;b1"), QStringLiteral("data")),
              QStringLiteral("{cover}\\x;{background}\\y"));
    form->PrepareBackgroundObject(QStringLiteral("2;bgd;b2"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("2;bgd;b2"), QStringLiteral("data")),
              QStringLiteral("{libroot}\\z.jpg"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("2;bgd;b2"), QStringLiteral("type")),
              QStringLiteral("image"));
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("2;bgd;b2"), QStringLiteral("source")));
    form->PrepareImageObject(QStringLiteral("2;img;i1"));
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("2;img;i1"), QStringLiteral("data")));
    EXPECT_TRUE(ini->ReadString(QStringLiteral("2;img;i1"), QStringLiteral("data")).isEmpty());
    EXPECT_TRUE(ini->ReadString(QStringLiteral("2;img;i1"), QStringLiteral("source")).isEmpty());
    form->PrepareTextObject(QStringLiteral("2;txt;t1"));
    EXPECT_EQ(vtest::ReadFileBytes(Staged("t1.text")), QByteArray("\xFF\xFEh\0i\0", 6));
    form->PrepareClipartObject(QStringLiteral("3;clp;c1"));
    EXPECT_EQ(vtest::ReadFileBytes(Staged("c1.clp")), QByteArray("<svg/>"));
}

TEST_F(OrderStaging, MissingFilesAndFilesOutsideTheProgramFoldersFail) {
    EXPECT_EQ(Failure([&] { form->PrepareTextObject(QStringLiteral("2;txt;t2")); }),
              QStringLiteral("2;txt;t2; Text ") + Path(QStringLiteral("outside/t2.text")) +
                  QStringLiteral(" does not exists"));
    EXPECT_FALSE(QFileInfo::exists(Staged("t2.text")));
    EXPECT_EQ(Failure([&] { form->PrepareClipartObject(QStringLiteral("3;clp;c2")); }),
              QStringLiteral("3;clp;c2; Clipart ") + Path(QStringLiteral("home/c2.clp")) +
                  QStringLiteral(" does not exists"));
}

} // namespace
