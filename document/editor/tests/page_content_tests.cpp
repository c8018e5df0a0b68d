// Page content files in an editor of two-page spreads: a page saved and dropped on
// another spread (new ids, files, positions around the drop point, one undo
// step), the sides with and without the background as Python's
// configparser reads content.dat, the description file against printf's
// bytes, hostile and cut-off content files, boxes taken from another
// project packed by Info-ZIP's zip, the effects in use, and an element on
// every inner page under the progress window.

#include "document/editor/tests/demo_texts.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/editor/tests/recording_progress.h"

#include "core/environment/placeholders.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/container_io.h"
#include "core/util/drawing.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"
#include "core/util/unique_id.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "platform/graphics32/bitmap32.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>

namespace {

QStringList IdsOf(const QList<TFBObjectIni *> &Records) {
    QStringList out;
    for (const TFBObjectIni *r : Records)
        out << r->Id;
    return out;
}

// Every file below Folder, relative, sorted.
QStringList FilesBelow(const QString &Folder) {
    QStringList out;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(Folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// An editor with spreads of two 200 mm pages (a background record on each)
// in the order of a project layout, the document model's texts and working
// folders of the test's own; spread 2 shown.
class PageContent : public vtest::TempDirTest {
protected:
    void SetUp() override { Build(0); }
    // The view is destroyed before the texts it may still use, then the language and the "home"
    // path are put back so the next test starts from the same global state.
    void TearDown() override {
        v_.reset();
        texts_.reset();
        SetCurrentLanguage(language_);
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
    }
    // Layout picks the spread sequence: 0 and 2 start with a cover spread, 2 and 3 make one-page
    // spreads. Layout 0, for example, gives cover, first, middle, middle and last as spreads 0 to
    // 4, and layout 3 gives first, middle, middle and last as spreads 0 to 3.
    void Build(int Layout) {
        // The virtual folders all point inside the test's temporary directory, so files the editor
        // writes under {_tmp}, {home}, {wtmp} or {_libroot} land where the test can list and check
        // them.
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), vpCreate);
        // The language is saved here and restored in TearDown, so the switch to English does not
        // outlast the test.
        language_ = CurrentLanguage();
        SetCurrentLanguage(QStringLiteral("english"));
        texts_.emplace();
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        RegisterTextObjectClass();
        v_ = std::make_unique<etest::EditorView>();
        for (TFBBookPart &part : E().BookFormat.Parts) {
            part.Width = 200;
            part.Height = 200;
        }
        E().BookFormat.ProjectLayout = static_cast<quint8>(Layout);
        const bool cover = Layout == 0 || Layout == 2, onePage = Layout >= 2;
        QList<int> parts;
        if (cover)
            parts << spCover;
        parts << spFirst << spMiddle << spMiddle << spLast;
        for (const int part : parts) {
            etest::Spread &spread = v_->AddSpread(part, 200, onePage);
            for (etest::Page *page : {&spread.left, &spread.right}) {
                // Each page starts with exactly one background record at index 0, so the tests
                // that count added records see only what the action under test put there.
                TFBObjectIni &bg = page->Add(otBackground);
                bg.WriteValue(QStringLiteral("type"), QStringLiteral("color"));
                bg.WriteValue(objectkeys::Index, 0);
            }
        }
        E().SetProjectOption(QStringLiteral("text_default"), QStringLiteral("DejaVu Sans;12;0;#FF000000;1"));
        E().PrepareTextEngine(false);
        // Spread 2 is a middle spread in every layout, so both of its pages can be filled and
        // saved.
        E().Navigate(2);
    }
    TFBEdit &E() { return *v_->edit; }
    etest::Spread &S(int i) { return static_cast<etest::Spread &>(*E().Spreads[static_cast<size_t>(i)]); }
    etest::Page &Page(int Spread, bool Right) { return Right ? S(Spread).right : S(Spread).left; }
    QList<TFBObjectIni *> Records(int Spread, bool Right) { return Page(Spread, Right).RecordList(); }
    // The records of the page that Before did not hold.
    QList<TFBObjectIni *> Added(int Spread, bool Right, const QList<TFBObjectIni *> &Before) {
        QList<TFBObjectIni *> out;
        for (TFBObjectIni *r : Records(Spread, Right))
            if (!Before.contains(r))
                out << r;
        return out;
    }
    // A small photo, different for every call.
    QString PictureFile() {
        QImage img(96, 72, QImage::Format_RGB32);
        // Only the red channel comes from the seeded generator, so the pictures change from call
        // to call and the run still repeats exactly. Each file also gets its own number from
        // photos_.
        img.fill(qRgb(int(rng_() % 256), 120, 200));
        const QString f = Path(QStringLiteral("photo%1.jpg").arg(++photos_));
        EXPECT_TRUE(img.save(f, "JPEG", 90));
        return f;
    }
    // A picture and a text on the left page of spread 2, a picture on its right.
    void FillSpread2() {
        E().Navigate(2);
        // Positions are spread coordinates. Both left-page elements lie inside the 200 mm page,
        // and the text is turned by 10 degrees.
        ASSERT_TRUE(E().ObjectAdd(otImage, PictureFile(), 60, 90, 50, 40, 0, 0));
        ASSERT_TRUE(E().ObjectAdd(otText, QString(), 130, 150, 60, 30, 10, 0));
        // The right page's element is placed at its page offset plus 80, so it falls on the right
        // page and not on the left one.
        const float right = S(2).right.GetOffset();
        ASSERT_TRUE(E().ObjectAdd(otImage, PictureFile(), right + 80, 70, 40, 40, 0, 0));
    }
    void ForgetUndo() {
        // Removing snapshot 1 and resetting UndoState means a snapshot found later can only have
        // come from the action under test.
        QFile::remove(TFBEdit::SnapshotFile(1));
        E().UndoState = 0;
    }
    // [common] type and data of the undo file.
    QString UndoStep() {
        const TZuMemIniFile undo(TFBEdit::SnapshotFile(1));
        return undo.ReadString(QStringLiteral("common"), QStringLiteral("type")) + u' ' +
               undo.ReadString(QStringLiteral("common"), QStringLiteral("data"));
    }
    // The section names of a content file's content.dat as configparser
    // reads them, in order.
    QStringList ContentSections(const QString &Cnt) {
        // Each call extracts into a new folder x1, x2 and so on, so files from an earlier content
        // file never mix with the next one.
        const QString folder = Path(QStringLiteral("x%1").arg(++extracted_));
        EXPECT_TRUE(ExtractNamedContainer(Cnt, folder, QString()));
        // strict=True makes configparser fail on a repeated section or key, and interpolation=None
        // keeps a '%' in a value from raising. optionxform=str keeps keys as written, so the
        // Python reader checks the file as it is.
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
            "c.optionxform=str\n"
            "c.read(sys.argv[1],encoding='utf-8')\n"
            "print('|'.join(c.sections()))\n");
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("python3"),
                                                   {QStringLiteral("-c"), script, folder + QStringLiteral("/content.dat")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The sections come back in file order, joined by '|' and then split again. A stray
        // newline from print is trimmed first.
        return QString::fromUtf8(r.out).trimmed().split(u'|');
    }
    // A container of the given files (name, bytes), as our writer makes it.
    QString WriteContainer(const QString &Name, const QList<QPair<QString, QByteArray>> &Files) {
        // The source files are kept in Name.src next to the container, and the check at the end of
        // the hostile test allows these files.
        const QString folder = Path(Name + QStringLiteral(".src"));
        QDir().mkpath(folder);
        const QString cnt = Path(Name + QStringLiteral(".cnt"));
        TZuContainerWriter writer(cnt, QStringLiteral("content"));
        // Files are added in list order, so content.dat comes first whenever the caller lists it
        // first.
        for (const auto &[file, bytes] : Files) {
            vtest::WriteFileBytes(folder + u'/' + file, bytes);
            EXPECT_TRUE(writer.AddFile(folder + u'/' + file));
        }
        writer.Finish();
        return cnt;
    }

    std::unique_ptr<etest::EditorView> v_;
    std::optional<etest::DemoTexts> texts_;
    QString language_;
    std::mt19937 rng_{11};
    int photos_ = 0;
    int extracted_ = 0;
};

TEST_F(PageContent, SavedPageDropsOnAnotherSpreadAsOneUndoStep) {
    FillSpread2();
    QList<TFBObjectIni *> saved;
    // Only records flagged as page content are expected in the saved file. On the left page of
    // spread 2 these are the background, the picture and the text.
    for (TFBObjectIni *r : Records(2, false))
        if (r->GetKindFlags() & okfPageContent)
            saved << r;
    ASSERT_EQ(saved.size(), 3); // background, picture, text
    const QString cnt = Path(QStringLiteral("page.cnt"));
    ASSERT_TRUE(E().SavePageContent(cnt, 0, nullptr, QString()));
    // Without a category SavePageContent writes no description file beside the container.
    // DescriptionFileAndPreview checks the case with a category.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("page.data")))) << "no category, no description";
    EXPECT_TRUE(QDir(ExpandPath(QStringLiteral("{wtmp}/content"))).isEmpty(QDir::Files)) << "emptied after";

    // The placed records' common bounds: their centre is the stored origin.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const TFBObjectIni *r : saved) {
        // The background has no position, so it takes no part in the bounds and, after the drop,
        // keeps no position either.
        if (r->GetPosition().X == NoPosition)
            continue;
        const QRectF b = r->GetBounds();
        left = std::min(left, float(b.left()));
        top = std::min(top, float(b.top()));
        right = std::max(right, float(b.right()));
        bottom = std::max(bottom, float(b.bottom()));
    }
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;

    // Spread 3 is a different middle spread, so the content lands away from the one it was saved
    // from.
    E().Navigate(3);
    ForgetUndo();
    const QList<TFBObjectIni *> before = Records(3, false);
    const QString home = ElementHomeFolder();
    const QStringList homeBefore = FilesBelow(home);
    // The drop point (100, 120) is in spread coordinates. It becomes the new centre of the
    // content's bounds.
    ASSERT_TRUE(E().InsertContent(cnt, 100, 120)) << E().LastError.toStdString();
    EXPECT_EQ(E().ActionLevel(), 0);
    const QList<TFBObjectIni *> added = Added(3, false, before);
    ASSERT_EQ(added.size(), saved.size());
    const float offset = S(3).left.GetOffset();
    for (const TFBObjectIni *a : added) {
        SCOPED_TRACE(a->Prefix().toStdString());
        EXPECT_TRUE(IsValidObjectId(a->Id));
        EXPECT_FALSE(IdsOf(saved).contains(a->Id));
        EXPECT_FALSE(IdsOf(before).contains(a->Id));
        // The saved records are a background, an image and a text, one of each type, so matching
        // by type finds each added record's source.
        const auto source = std::find_if(saved.begin(), saved.end(),
                                         [&](const TFBObjectIni *s) { return s->ObjectType == a->ObjectType; });
        ASSERT_NE(source, saved.end());
        const TFBPosition was = (*source)->GetPosition(), is = a->GetPosition();
        if (was.X == NoPosition) {
            EXPECT_EQ(is.X, NoPosition);
        } else {
            // The offset moves the content by the drop point minus the old centre, and X is then
            // made relative to the page. For example, with cx = 110, was.X = 60 and a page offset
            // of 0, the element lands at X = 60 - 110 + 100 = 50.
            EXPECT_NEAR(is.X, was.X - cx + 100 - offset, 0.002);
            // Y has no page offset: with cy = 100 and was.Y = 90, the element lands at 90 - 100 +
            // 120 = 110.
            EXPECT_NEAR(is.Y, was.Y - cy + 120, 0.002);
        }
        EXPECT_NEAR(is.W, was.W, 0.002);
        EXPECT_NEAR(is.H, was.H, 0.002);
        EXPECT_NEAR(is.Angle, was.Angle, 0.002);
        // The files came with the element under its new id.
        const QStringList mine = ElementFiles(home, a->Id), theirs = ElementFiles(home, (*source)->Id);
        // An element with files in the home folder must bring files under its new id, and one
        // without files must not gain any.
        EXPECT_EQ(mine.size() > 0, theirs.size() > 0);
        if (a->ObjectType == otImage) {
            EXPECT_TRUE(QFileInfo::exists(home + u'/' + a->Id + QStringLiteral(".image")));
            EXPECT_TRUE(a->CheckDataFiles(true));
            // The image's data key points at the home folder under the new id, so nothing refers
            // back to the source element's files.
            EXPECT_EQ(a->ReadString(objectkeys::Data), QStringLiteral("{home}\\") + a->Id);
        }
    }
    QStringList ids = IdsOf(added);
    // The undo file's data holds the added ids joined by ';'. They are compared sorted because the
    // order they were recorded in is not checked.
    QStringList recorded = UndoStep().section(u' ', 1).split(u';');
    // The step's type is read as the first word of UndoStep and must be 8.
    EXPECT_EQ(UndoStep().section(u' ', 0, 0), QStringLiteral("8"));
    ids.sort();
    recorded.sort();
    EXPECT_EQ(recorded, ids);
    // One step takes all of it, with the files.
    E().Undo();
    EXPECT_EQ(IdsOf(Records(3, false)), IdsOf(before));
    EXPECT_EQ(FilesBelow(home), homeBefore);

    // Dropped twice: two sets with ids and files of their own.
    ASSERT_TRUE(E().InsertContent(cnt, 100, 120));
    const QList<TFBObjectIni *> once = Records(3, false);
    const QStringList first = IdsOf(Added(3, false, before));
    ASSERT_TRUE(E().InsertContent(cnt, 60, 60));
    const QList<TFBObjectIni *> second = Added(3, false, once);
    ASSERT_EQ(second.size(), saved.size());
    for (const TFBObjectIni *t : second) {
        EXPECT_FALSE(first.contains(t->Id));
        if (t->ObjectType == otImage) {
            EXPECT_TRUE(QFileInfo::exists(home + u'/' + t->Id + QStringLiteral(".image")));
        }
    }
}

TEST_F(PageContent, SidesChooseThePageAndTheBackground) {
    VTEST_REQUIRE_TOOL("python3");
    FillSpread2();
    // The side argument is tested as four cases: 0 saves the left page with its background, 1 the
    // right page with it, 2 the left page without it, and 3 the right page without it.
    const struct {
        int side;
        QStringList prefixes;
    } cases[] = {
        {0, {"bgd", "img", "txt"}},
        {1, {"bgd", "img"}},
        {2, {"img", "txt"}},
        {3, {"img"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.side);
        const QString cnt = Path(QStringLiteral("side%1.cnt").arg(c.side));
        ASSERT_TRUE(E().SavePageContent(cnt, c.side, nullptr, QString()));
        const QStringList sections = ContentSections(cnt);
        ASSERT_FALSE(sections.isEmpty());
        EXPECT_EQ(sections.first(), QStringLiteral("common"));
        QStringList prefixes;
        // After [common], each section name must be ';prefix;id', with an empty field before the
        // first ';'. The middle field is the kind, checked against the expected prefixes.
        for (const QString &s : sections.mid(1)) {
            EXPECT_EQ(s.count(u';'), 2) << s.toStdString();
            EXPECT_TRUE(s.startsWith(u';')) << s.toStdString();
            prefixes << s.section(u';', 1, 1);
        }
        prefixes.sort();
        EXPECT_EQ(prefixes, c.prefixes);
    }
}

TEST_F(PageContent, DescriptionFileAndPreview) {
    VTEST_REQUIRE_TOOL("cmp");
    FillSpread2();
    Bitmap32 thumb(40, 30);
    // A thumbnail filled with one colour is passed so the stored preview can be told by its size,
    // 40 by 30.
    thumb.Clear(0xFF336699);
    const QString cnt = Path(QStringLiteral("Card.cnt"));
    // A category makes SavePageContent write Card.data beside Card.cnt, and the thumbnail becomes
    // the container's THUM image.
    ASSERT_TRUE(E().SavePageContent(cnt, 2, &thumb, QStringLiteral("greetings")));
    const QString expected = Path(QStringLiteral("expected.data"));
    // printf writes the exact bytes expected: CRLF line ends and no line end after the category.
    // cmp then fails on any extra or missing byte.
    ASSERT_EQ(vtest::RunTool(QStringLiteral("sh"),
                             {QStringLiteral("-c"),
                              QStringLiteral("printf '[common]\\r\\nversion=3\\r\\ntemplate=content\\r\\ncategory=greetings' > \"$1\""),
                              QStringLiteral("sh"), expected})
                  .exitCode,
              0);
    const vtest::ToolResult cmp = vtest::RunTool(QStringLiteral("cmp"), {expected, Path(QStringLiteral("Card.data"))});
    EXPECT_EQ(cmp.exitCode, 0) << cmp.out.toStdString();

    TZuContainerReader reader(cnt);
    EXPECT_TRUE(reader.CheckComplete());
    Bitmap32 preview;
    ASSERT_TRUE(reader.ReadImage(QByteArrayLiteral("THUM"), preview));
    EXPECT_EQ(preview.Width(), 40);
    EXPECT_EQ(preview.Height(), 30);

    // Without a thumbnail the program's own picture is the preview.
    const QString plain = Path(QStringLiteral("plain.cnt"));
    ASSERT_TRUE(E().SavePageContent(plain, 0, nullptr, QString()));
    TZuContainerReader plainReader(plain);
    ASSERT_TRUE(plainReader.ReadImage(QByteArrayLiteral("THUM"), preview));
    const QImage resource = LoadBitmapResource(QStringLiteral("ZU_CONTENT"));
    ASSERT_FALSE(resource.isNull());
    EXPECT_EQ(preview.Width(), resource.width());

    // A target that cannot be written: false, a message, no file.
    const QString blocked = Path(QStringLiteral("no/such/folder/x.cnt"));
    // The folder does not exist, so the save must fail with a message and leave no partial file at
    // the target.
    EXPECT_FALSE(E().SavePageContent(blocked, 0, nullptr, QStringLiteral("greetings")));
    EXPECT_FALSE(E().LastError.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

// Names and ids from a content file never reach beyond the private folder
// the files are read into; the page takes nothing from a file it refuses.
TEST_F(PageContent, HostileContentFilesAddNothingOutside) {
    E().Navigate(3);
    const QString home = ElementHomeFolder();
    const QString common = QStringLiteral("[common]\r\nversion=3\r\ntemplate=content\r\n");
    const QString tmp = QDir::tempPath();
    const QList<TFBObjectIni *> before = Records(3, false);
    const QStringList homeBefore = FilesBelow(home);
    // Path(QString()) is the test's root directory, so this list covers everything written
    // anywhere in the test's own folders.
    const QStringList outsideBefore = FilesBelow(Path(QString()));

    // Stored names with folders land in the private folder under their base
    // names only (and go with it).
    const QString stamp = QString::number(QCoreApplication::applicationPid());
    // One name climbs out with "..", the other is an absolute path in the system temp folder.
    const QStringList hostileNames = {QStringLiteral("../../vx") + stamp + QStringLiteral(".image"),
                                      tmp + QStringLiteral("/vy") + stamp + QStringLiteral(".image")};
    {
        // Stand-ins of the same length, written by our writer, then replaced.
        const auto standIn = [&](int i) {
            // Each name has the same length as the path that replaces it: the path's length minus
            // 6 copies of 'p' or 'q', plus ".image" (6 characters). The byte swap below then keeps
            // every offset in the container valid.
            return QString(hostileNames[i].size() - 6, QChar(u'p' + i)) + QStringLiteral(".image");
        };
        QList<QPair<QString, QByteArray>> files = {{QStringLiteral("content.dat"), common.toUtf8()}};
        for (int i = 0; i < hostileNames.size(); ++i)
            files.append({standIn(i), "x"});
        const QString cnt = WriteContainer(QStringLiteral("names"), files);
        QByteArray bytes = vtest::ReadFileBytes(cnt);
        for (int i = 0; i < hostileNames.size(); ++i) {
            // Each name must occur exactly once in the container bytes, so the replace changes the
            // stored name and nothing else.
            ASSERT_EQ(bytes.count(standIn(i).toLatin1()), 1);
            bytes.replace(standIn(i).toLatin1(), hostileNames[i].toLatin1());
        }
        vtest::WriteFileBytes(cnt, bytes);
        // The insert itself may succeed. What matters is that neither path, nor the place the ".."
        // name would resolve to, gets a file.
        EXPECT_TRUE(E().InsertContent(cnt, 100, 100));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/vx") + stamp + QStringLiteral(".image")));
        EXPECT_FALSE(QFileInfo::exists(QDir(tmp).filePath(QStringLiteral("../vx") + stamp + QStringLiteral(".image"))));
        EXPECT_FALSE(QFileInfo::exists(hostileNames[1]));
    }

    const struct {
        const char *what;
        QList<QPair<QString, QByteArray>> files;
        // When set, the stored name "zz" is rewritten to ".." in the container bytes after
        // writing.
        bool patchDots; // the stored name ".."
    } refused[] = {
        {"a stored name \"..\"", {{QStringLiteral("content.dat"), common.toUtf8()}, {QStringLiteral("zz"), "x"}}, true},
        {"an id with folders",
         {{QStringLiteral("content.dat"), (common + QStringLiteral("[;img;../../evil]\r\ndata={home}\\../../evil\r\n")).toUtf8()},
          {QStringLiteral("evil.image"), "x"}},
         false},
        {"an absolute id",
         {{QStringLiteral("content.dat"), (common + QStringLiteral("[;img;/tmp/evil]\r\ndata={home}\\evil\r\n")).toUtf8()}},
         false},
        {"an id with a blank",
         {{QStringLiteral("content.dat"), (common + QStringLiteral("[;txt;a b]\r\nposition=1;1;1;1;0\r\n")).toUtf8()}},
         false},
        {"a section without an id",
         {{QStringLiteral("content.dat"), (common + QStringLiteral("[;img]\r\nposition=1;1;1;1;0\r\n")).toUtf8()}},
         false},
    };
    int n = 0;
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        const QString cnt = WriteContainer(QStringLiteral("refused%1").arg(++n), c.files);
        if (c.patchDots) {
            QByteArray bytes = vtest::ReadFileBytes(cnt);
            // The name is matched with the bytes right before it, so only the stored name "zz" is
            // swapped for "..".
            bytes.replace(QByteArrayLiteral("\x02\x00\x00\x00zz"), QByteArrayLiteral("\x02\x00\x00\x00.."));
            vtest::WriteFileBytes(cnt, bytes);
        }
        // LastError is cleared first, so a message from the case before cannot satisfy the check.
        E().LastError.clear();
        EXPECT_FALSE(E().InsertContent(cnt, 100, 100));
        EXPECT_TRUE(E().LastError.contains(cnt)) << E().LastError.toStdString();
        EXPECT_EQ(E().ActionLevel(), 0);
    }
    // After all refused files, spread 3's left page and the home folder are exactly as they were.
    EXPECT_EQ(IdsOf(Records(3, false)), IdsOf(before));
    EXPECT_EQ(FilesBelow(home), homeBefore);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("evil.image"))));

    // Kinds that are no page content are left out; the rest comes.
    const QString mixed = WriteContainer(
        QStringLiteral("mixed"),
        {{QStringLiteral("content.dat"),
          (common + QStringLiteral("[;pno;pagenumber]\r\ndata={home}\\pagenumber\r\n"
                                   "[;txt;abc]\r\nposition=10;10;20;20;0\r\n"))
              .toUtf8()},
         {QStringLiteral("pagenumber.clp"), "not ours"}});
    ASSERT_TRUE(E().InsertContent(mixed, 100, 100));
    const QList<TFBObjectIni *> added = Added(3, false, before);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0]->ObjectType, otText);
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/pagenumber.clp")));
    // Nothing outside the test's folders appeared but the containers' sources.
    for (const QString &f : FilesBelow(Path(QString()))) {
        if (!outsideBefore.contains(f)) {
            EXPECT_TRUE(f.contains(QStringLiteral(".src/")) || f.endsWith(QStringLiteral(".cnt")) ||
                        f.startsWith(QStringLiteral("user/tmp/")) || f.startsWith(QStringLiteral("wtmp/")))
                << f.toStdString();
        }
    }
}

TEST_F(PageContent, CutOffContainerLeavesTheSpreadAlone) {
    VTEST_REQUIRE_TOOL("diff");
    FillSpread2();
    const QString cnt = Path(QStringLiteral("whole.cnt"));
    ASSERT_TRUE(E().SavePageContent(cnt, 0, nullptr, QString()));
    const QByteArray whole = vtest::ReadFileBytes(cnt);
    E().Navigate(3);
    ForgetUndo();
    const QList<TFBObjectIni *> before = Records(3, false);
    const QString home = ElementHomeFolder();
    const QStringList homeBefore = FilesBelow(home);
    // The cut lengths run from one byte short down to an empty file, so truncation is tried at the
    // end, in the middle and inside the first bytes.
    for (const qsizetype keep : {whole.size() - 1, whole.size() / 2, qsizetype(30), qsizetype(10), qsizetype(0)}) {
        SCOPED_TRACE(keep);
        const QString cut = Path(QStringLiteral("cut%1.cnt").arg(keep));
        // Each cut copy gets its own name, so an earlier cut file is never read back by mistake.
        vtest::WriteFileBytes(cut, whole.left(keep));
        E().LastError.clear();
        EXPECT_FALSE(E().InsertContent(cut, 100, 100));
        EXPECT_FALSE(E().LastError.isEmpty());
        EXPECT_EQ(IdsOf(Records(3, false)), IdsOf(before));
        EXPECT_EQ(FilesBelow(home), homeBefore);
        // A refused insert leaves no snapshot file, so it makes no undo step.
        EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(1))) << "no undo step";
    }
    // A file that is not there fails the same way.
    EXPECT_FALSE(E().InsertContent(Path(QStringLiteral("missing.cnt")), 100, 100));
}

// Another project, packed by Info-ZIP's zip with the archive password.
TEST_F(PageContent, ImportObjectFramesScalesTheOtherProjectsBoxes) {
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("zip");
    const QString index = Path(QStringLiteral("other/project.dat"));
    QDir().mkpath(QFileInfo(index).path());
    // The index lists records as [page;kind;id] with position X;Y;W;H;angle. Pages 0 and 1, the
    // clp kind, and page 90, which no spread has, all add nothing. Only a3, a4 and a5 arrive, and
    // the uppercase IMG is still taken as an image.
    vtest::WriteFileBytes(index, "[common]\r\nversion=4\r\n"
                                 "[0;img;a0]\r\nposition=10;10;20;20;0\r\n"
                                 "[1;txt;a1]\r\nposition=10;10;20;20;0\r\n"
                                 "[3;IMG;a3]\r\nposition=50;60;40;30;0\r\n"
                                 "[4;txt;a4]\r\nposition=30;40;20;10;15\r\n"
                                 "[5;img;a5]\r\nposition=100;50;60;40;0\r\n"
                                 "[4;clp;a6]\r\nposition=30;40;20;10;0\r\n"
                                 "[90;img;a7]\r\nposition=30;40;20;10;0\r\n");
    const QString archive = Path(QStringLiteral("Other.vbk"));
    // The password is handed to zip as raw bytes, decoded from hex inside Python, so no byte of it
    // gets changed by the command line.
    const vtest::ToolResult zip = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import subprocess,sys\n"
                        "sys.exit(subprocess.run([b'zip',b'-q',b'-j',b'-P',bytes.fromhex(sys.argv[1]),"
                        "sys.argv[2].encode(),sys.argv[3].encode()]).returncode)\n"),
         QString::fromLatin1(ProjectArchivePassword().toHex()), archive, index});
    ASSERT_EQ(zip.exitCode, 0) << zip.err.toStdString();
    // The index is deleted after packing, so the import can only have read it from the archive.
    QFile::remove(index);

    const QString homeIndex = ElementHomeFolder() + QStringLiteral("/project.dat");
    ASSERT_FALSE(QFileInfo::exists(homeIndex));
    const QList<TFBObjectIni *> s1 = Records(1, true), s2l = Records(2, false), s2r = Records(2, true);
    const qsizetype cover = Records(0, false).size();
    // The factors 0.5 and 2.0 scale X and W, then Y and H. a3 at 50;60;40;30 becomes 25;120;20;60,
    // and a4's angle of 15 is kept unscaled.
    ASSERT_TRUE(E().ImportObjectFrames(archive, 0.5f, 2.0f));
    EXPECT_EQ(Records(0, false).size(), cover) << "pages 0 and 1 are skipped";
    const struct {
        QList<TFBObjectIni *> added;
        quint8 type;
        TFBPosition p;
    } expected[] = {
        {Added(1, true, s1), otImage, {25, 120, 20, 60, 0}},
        {Added(2, false, s2l), otText, {15, 80, 10, 20, 15}},
        {Added(2, true, s2r), otImage, {50, 100, 30, 80, 0}},
    };
    for (const auto &e : expected) {
        ASSERT_EQ(e.added.size(), 1);
        const TFBObjectIni &r = *e.added[0];
        EXPECT_EQ(r.ObjectType, e.type);
        // Only the frames are imported: the new records carry no data key, so no files come with
        // them.
        EXPECT_TRUE(r.ReadString(objectkeys::Data).isEmpty());
        const TFBPosition p = r.GetPosition();
        EXPECT_NEAR(p.X, e.p.X, 0.002);
        EXPECT_NEAR(p.Y, e.p.Y, 0.002);
        EXPECT_NEAR(p.W, e.p.W, 0.002);
        EXPECT_NEAR(p.H, e.p.H, 0.002);
        EXPECT_NEAR(p.Angle, e.p.Angle, 0.002);
    }
    EXPECT_FALSE(QFileInfo::exists(homeIndex)) << "the open project's folder keeps out of it";
    // A missing archive and a file that is not a zip both make the import return false.
    EXPECT_FALSE(E().ImportObjectFrames(Path(QStringLiteral("missing.vbk")), 1, 1));
    vtest::WriteFileBytes(Path(QStringLiteral("junk.vbk")), "not a zip");
    EXPECT_FALSE(E().ImportObjectFrames(Path(QStringLiteral("junk.vbk")), 1, 1));
}

TEST_F(PageContent, UsedEffectsAreDistinctFileAndNamePairs) {
    FillSpread2();
    TFBObjectIni *left = Records(2, false).last();
    TFBObjectIni *right = Records(2, true).last();
    TFBObjectIni *other = Records(1, true).first();
    // Left and right both use the same effect in slot 1, so CollectUsedEffects must list it once.
    left->WriteValue(objectkeys::Effect(1), QStringLiteral("{effect}\\frames.lib;ribbon;0"));
    right->WriteValue(objectkeys::Effect(1), QStringLiteral("{effect}\\frames.lib;ribbon;0"));
    other->WriteValue(objectkeys::Effect(1), QStringLiteral("{effect}\\frames.lib;stamp;2"));
    other->WriteValue(objectkeys::Effect(0), QStringLiteral("{effect}\\shadows.lib;soft;4"));
    // The list starts with frames.lib|stamp, which other's slot 1 also uses. It must not be added
    // a second time.
    QStringList list = {QStringLiteral("{effect}\\frames.lib|stamp")};
    E().CollectUsedEffects(1, list);
    // Entries are "file|name" pairs made from the first two fields of the effect value. The third
    // field is left out, and new pairs go after the ones already there.
    EXPECT_EQ(list, (QStringList{"{effect}\\frames.lib|stamp", "{effect}\\frames.lib|ribbon"}));
    list.clear();
    // Slot 0 is only set on other, so it gives shadows.lib|soft alone.
    E().CollectUsedEffects(0, list);
    EXPECT_EQ(list, QStringList{"{effect}\\shadows.lib|soft"});
    list.clear();
    // No record sets slot 4, so nothing is added.
    E().CollectUsedEffects(4, list);
    EXPECT_TRUE(list.isEmpty());
}

// A style script's element: only files of the program's own folders, a
// record on the page under edit above the spread's top element, no layer.
TEST_F(PageContent, ScriptElementsTakeOnlyTheProgramsFiles) {
    E().Navigate(1);
    etest::Page &page = Page(1, true); // the first spread edits its right page
    // The picture file is written in the test's root folder, and a copy goes into user/lib, which
    // {_libroot} points to.
    const QString outside = PictureFile();
    const QString inside = Path(QStringLiteral("user/lib/photo.jpg"));
    ASSERT_TRUE(QFile::copy(outside, inside));
    TFBObjectIni *top = nullptr;
    E().GetTopRecord(top);
    // With no top record, the new element's index is expected to be 1.
    const int topIndex = top ? top->ReadInteger(objectkeys::Index, 0) : 0;
    const qsizetype before = page.RecordList().size();
    const quint32 states = StateBit(losFixedAspectRatio);

    // The file outside the program's folders adds no record at all.
    E().ObjectAddFromScript(otImage, outside, 50, 60, 40, 30, 5, states);
    EXPECT_EQ(page.RecordList().size(), before) << "a file from elsewhere is refused";
    // The {_libroot} path is accepted, and the picture is copied into the home folder under the
    // new record's id.
    E().ObjectAddFromScript(otImage, QStringLiteral("{_libroot}/photo.jpg"), 50, 60, 40, 30, 5, states);
    ASSERT_EQ(page.RecordList().size(), before + 1);
    const TFBObjectIni &r = *page.RecordList().last();
    EXPECT_EQ(r.ObjectType, otImage);
    EXPECT_FALSE(r.Layer) << "the layers are made when the script has run";
    // The script's position is stored as given, angle 5 included.
    EXPECT_EQ(r.ReadString(objectkeys::Position), PositionToStr(50, 60, 40, 30, 5));
    EXPECT_EQ(r.ReadInteger(objectkeys::Index, -1), topIndex + 1);
    EXPECT_TRUE(QFileInfo::exists(ElementHomeFolder() + u'/' + r.Id + QStringLiteral(".image")));
    // The state passed as StateBit(losFixedAspectRatio) must show up as bit 4 of the stored state.
    EXPECT_TRUE(r.ReadInteger(QStringLiteral("state"), 0) & 4) << "fixed aspect ratio stored";
}

class AddInAllPages : public PageContent, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // The fixture's SetUp is replaced so that each parameter builds its own layout, and spread
        // 0 is shown before the action.
        Build(GetParam());
        E().Navigate(0);
    }
};

TEST_P(AddInAllPages, OneElementPerInnerPageAsOneUndoStep) {
    // (spread, right page) that take the element, by layout.
    const QList<QPair<int, bool>> pages[] = {
        {{1, true}, {2, false}, {2, true}, {3, false}, {3, true}},
        {{1, false}, {1, true}, {2, false}, {2, true}},
        {{1, false}, {2, false}, {3, false}},
        {{1, false}, {2, false}},
    };
    const int layout = GetParam();
    // The record lists are kept per side and spread, indexed as before[right][spread].
    std::vector<QList<TFBObjectIni *>> before[2];
    for (size_t i = 0; i < E().Spreads.size(); ++i)
        for (const bool right : {false, true})
            before[right].push_back(Records(int(i), right));
    ForgetUndo();
    // The progress recorder is set up before the call, so it sees every show, step and free made
    // during it.
    etest::RecordingProgress progress;
    const int shown = E().CurrentSpread;
    // The angle passed is 33, yet each stored position has angle 0.
    E().ObjectAddInAllPages(otText, QString(), 40, 50, 30, 20, 33, 0);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.freed, 1);
    EXPECT_EQ(progress.caption, QStringLiteral("Add to all pages"));
    EXPECT_EQ(progress.status, QStringLiteral("The element is added to every page..."));
    ASSERT_FALSE(progress.positions.isEmpty());
    // The progress reaches 100, and the window is shown once and freed once.
    EXPECT_EQ(progress.positions.last(), 100);
    EXPECT_EQ(E().CurrentSpread, shown) << "the spread shown before is shown again";
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().BusyState(), bsIdle);

    QStringList ids;
    for (size_t i = 0; i < E().Spreads.size(); ++i) {
        for (const bool right : {false, true}) {
            SCOPED_TRACE(QStringLiteral("spread %1 %2").arg(i).arg(right ? "right" : "left").toStdString());
            const QList<TFBObjectIni *> added = Added(int(i), right, before[right][i]);
            // A page that is not in the layout's list must gain no record at all.
            const bool takes = pages[layout].contains({int(i), right});
            ASSERT_EQ(added.size(), takes ? 1 : 0);
            if (!takes)
                continue;
            EXPECT_EQ(added[0]->ObjectType, otText);
            EXPECT_EQ(added[0]->ReadString(objectkeys::Position), PositionToStr(40, 50, 30, 20, 0));
            ids << added[0]->Id;
        }
    }
    // SkipEmptyParts drops empty parts, so an empty field in the data adds no empty id to the
    // comparison.
    QStringList recorded = UndoStep().section(u' ', 1).split(u';', Qt::SkipEmptyParts);
    EXPECT_EQ(UndoStep().section(u' ', 0, 0), QStringLiteral("8"));
    recorded.sort();
    ids.sort();
    EXPECT_EQ(recorded, ids);
    // A single Undo must remove the element from every page that took it.
    E().Undo();
    for (const QString &id : ids) {
        TFBObjectIni *gone = nullptr;
        EXPECT_FALSE(E().FindObjectIni(id, gone)) << id.toStdString();
    }
}

// Each of the four layouts is run as its own test.
INSTANTIATE_TEST_SUITE_P(Layouts, AddInAllPages, ::testing::Values(0, 1, 2, 3));

} // namespace
