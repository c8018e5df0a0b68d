// Element records: ids, keys, warnings, the four save kinds, loading with
// offsets and renamed side files, shared page-number files, page moves.

#include "document/model/tests/fake_document.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/ini_engine.h"
#include "core/util/tests/german_locale.h"
#include "core/util/tests/qt_print.h"
#include "core/util/unique_id.h"
#include "document/elements/object_kinds.h"
#include "document/model/element_files.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ftest;

namespace {

// Set by the fixture's SetUp and cleared in TearDown. MakeFakeLayer reads it because a layer
// factory is passed as a plain function pointer and carries no state of its own, so every fake
// layer made during a test writes to that test's log.
LayerLog *g_log = nullptr;

// Takes the place of the real layer classes that SetUp registers. The layer image argument is
// ignored and each call yields a FakeLayer bound to the current log, so g_log must be set before
// any record creates a layer.
std::unique_ptr<TFBLayoutObject> MakeFakeLayer(TFBObjectHost *edit, quint8 mode, TFBLayerImage *,
                                               TFBObjectIni *ini) {
    return std::make_unique<FakeLayer>(edit, mode, ini, *g_log);
}

// Records what a record does to the picture it hands extra layers to. updates counts BeginUpdate
// minus EndUpdate, so zero means each begin was matched. adopted keeps the given layers alive
// until the image is destroyed or the test clears it.
class FakeImage : public TFBLayerImage {
public:
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    void AdoptLayer(std::unique_ptr<TFBLayoutObject> Layer) override {
        adopted.push_back(std::move(Layer));
    }
    int updates = 0;
    std::vector<std::unique_ptr<TFBLayoutObject>> adopted;
};

// A four-character tag followed by twelve zero bytes, sixteen bytes in all. CheckDataFilesByKind
// expects the deep check to accept this as a clip file, while a file holding other text fails it.
QByteArray ClipChunk() { return QByteArray("CLP ") + QByteArray(12, '\0'); }

// Encodes an 8 by 8 red picture as JPEG in memory. Tests can then put a file on disk that decodes
// as a real picture, unlike the plain text used for the broken ones.
QByteArray JpegBytes() {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
}

// Lists plain files only, sorted by name, so expectations can compare whole lists and any folders
// made inside are left out.
QStringList Names(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Each test gets a fresh temporary folder through Path, a registered home folder inside it, and
// fake layers for three layer classes.
class Records : public vtest::TempDirTest {
protected:
    // g_log is set before the factories are swapped, so no fake layer can be made without a log.
    // The home folder is registered before any record asks for a home file.
    void SetUp() override {
        g_log = &log;
        home = Path(QStringLiteral("home"));
        homeReg = std::make_unique<HomeFolder>(home);
        for (const char *name : {"TFBImageObject", "TFBTextObject", "TFBPageNumberObject"})
            factories.push_back(std::make_unique<LayerFactory>(name, &MakeFakeLayer));
    }
    // Clearing the factories puts back the factories the three classes had before, so later tests
    // see them again. The log pointer is dropped only after that.
    void TearDown() override {
        factories.clear();
        g_log = nullptr;
    }
    // Creates the parent folder first, so a file can be written straight under home or under a
    // nested source folder.
    void Make(const QString &file, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(file).path());
        vtest::WriteFileBytes(file, bytes);
    }
    QString HomeFile(const QString &name) const { return home + u'/' + name; }

    // Declared first among the members, so it is destroyed after the home registration, the
    // factories and the editor; live fake layers hold a reference to it.
    LayerLog log;
    QString home;
    std::unique_ptr<HomeFolder> homeReg;
    std::vector<std::unique_ptr<LayerFactory>> factories;
    // Pages made in a test add themselves to this editor and remove themselves on destruction.
    // Pages local to a test body are destroyed before the fixture, so the editor outlives them.
    FakeEditor edit;
};

// Fifty generated ids must each be 32 lowercase hex characters and all differ. An id passed to Add
// is kept exactly as given.
TEST_F(Records, NewIdsAreUniqueDigests) {
    FakePage page(edit);
    const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> ids;
    for (int i = 0; i < 50; ++i) {
        const TFBObjectIni &r = page.Add(otImage);
        EXPECT_TRUE(hex32.match(r.Id).hasMatch()) << r.Id.toStdString();
        ids.insert(r.Id);
    }
    EXPECT_EQ(ids.size(), 50);
    EXPECT_EQ(page.Add(otText, QStringLiteral("given")).Id, QStringLiteral("given"));
}

TEST_F(Records, KeysReadWithDefaults) {
    FakePage page(edit);
    TFBObjectIni &r = page.Add(otClipart);
    r.WriteValue(QStringLiteral("Count"), 7);
    r.WriteValue(QStringLiteral("ratio"), 1.5);
    r.WriteValue(QStringLiteral("bad"), QStringLiteral("12abc"));
    // Key names match without regard to case: "Count" is written and "count" is read. Integers and
    // floats both read back as text in their shortest form, 7 and 1.5.
    EXPECT_EQ(r.ReadInteger(QStringLiteral("count"), -1), 7);
    EXPECT_EQ(r.ReadString(QStringLiteral("count")), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(r.ReadFloat(QStringLiteral("ratio"), 0), 1.5);
    EXPECT_EQ(r.ReadString(QStringLiteral("ratio")), QStringLiteral("1.5"));
    // A value that is not wholly a number, such as "12abc", gives the default for both integer and
    // float reads, just as a missing key does.
    EXPECT_EQ(r.ReadInteger(QStringLiteral("bad"), -1), -1);
    EXPECT_DOUBLE_EQ(r.ReadFloat(QStringLiteral("bad"), 2.5), 2.5);
    EXPECT_EQ(r.ReadInteger(QStringLiteral("missing"), 3), 3);
    r.SetLink(QStringLiteral("abc"));
    r.SetLinkIndex(2);
    EXPECT_EQ(r.GetLink(), QStringLiteral("abc"));
    EXPECT_EQ(r.GetLinkIndex(), 2);
    r.DeleteKey(QStringLiteral("linkindex"));
    // Once the key is deleted the link index reads 0, so 0 is what GetLinkIndex returns when
    // nothing is stored.
    EXPECT_EQ(r.GetLinkIndex(), 0);
    EXPECT_EQ(r.GetKindFlags(), quint32(okfPageContent));
}

// The record is added to the right page, but index shifting covers the whole spread.
TEST_F(Records, SetIndexShiftsTheSpreadOnlyWhenIdle) {
    FakeSpread spread(edit, 190);
    for (int i = 0; i < 4; ++i)
        (i % 2 ? spread.right : spread.left).Add(otImage).WriteValue(QStringLiteral("index"), i);
    // Before this call the left page holds indices 0 and 2 and the right page 1 and 3. Inserting
    // at 2 shifts every record of the spread at 2 or above up by one, on both pages. In AllRecords
    // order (left page, then right) that gives 0, 3 | 1, 4 and the new 2.
    TFBObjectIni &added = spread.right.Add(otText, {}, 2);
    QList<int> indices;
    for (TFBObjectIni *r : edit.AllRecords())
        indices << r->ReadInteger(QStringLiteral("index"), -1);
    EXPECT_EQ(indices, (QList<int>{0, 3, 1, 4, 2}));
    EXPECT_EQ(added.ReadInteger(QStringLiteral("index"), -1), 2);

    // While the editor is busy nothing shifts. The new left record takes index 0 beside the
    // existing 0, and every other index stays as it was.
    edit.busy = 3;
    spread.left.Add(otText, {}, 0);
    indices.clear();
    for (TFBObjectIni *r : edit.AllRecords())
        indices << r->ReadInteger(QStringLiteral("index"), -1);
    EXPECT_EQ(indices, (QList<int>{0, 3, 0, 1, 4, 2}));
}

// Each case starts with two warnings set. UpdateDataWarnings recomputes the states that depend on
// content and files, and writes the result to the "warning" key as well.
TEST_F(Records, DataWarnings) {
    FakePage page(edit);
    const auto bits = [](std::initializer_list<TFBWarningState> ws) {
        TFBWarningStates s = 0;
        for (TFBWarningState w : ws)
            s |= WarningBit(w);
        return s;
    };
    struct Case {
        quint8 type;
        const char *data;
        bool effects;
        TFBWarningStates expected;
    } cases[] = {
        {otText, "", false, bits({wlEmpty})},
        {otText, "", true, bits({wlEmpty, wlEmptyButEffects})},
        {otImage, "", false, bits({wlEmpty})},
        {otSpine, "", true, bits({wlEmptySpine})},
        {otClipart, "", false, 0},
        {otText, "{home}\\missing", false, bits({wlIntegrity})},
        {otText, "{home}\\present", false, 0},
        {otDynamic, "{home}\\present", false, bits({wlIntegrity})},
    };
    // Only "present" gets a file, with the .text extension. So the missing text case finds nothing
    // and the present one finds its file. The dynamic case still expects an integrity warning with
    // that same data.
    Make(HomeFile(QStringLiteral("present.text")), QByteArray("\xFF\xFEh\0i\0", 6));
    for (const Case &c : cases) {
        TFBObjectIni &r = page.Add(c.type);
        r.SetWarnings(WarningBit(wlTextCut) | WarningBit(wlIntegrity));
        if (*c.data)
            r.WriteValue(QStringLiteral("data"), QString::fromLatin1(c.data));
        if (c.effects)
            r.WriteValue(QStringLiteral("effect2"), QStringLiteral("{effects}\\mask.clp;mask;0"));
        r.UpdateDataWarnings();
        // The empty states of pictures, texts and spines replace the set;
        // otherwise the warnings that do not come from the files stay.
        const bool replaces = !*c.data && (c.type == otSpine || c.type == otText || c.type == otImage);
        // Worked example: an empty text with effects ends with wlEmpty | wlEmptyButEffects and
        // nothing else. A clipart without data keeps wlTextCut and loses wlIntegrity, because its
        // data is found sound.
        const TFBWarningStates kept = replaces ? 0 : WarningBit(wlTextCut);
        EXPECT_EQ(r.Warnings, c.expected | kept) << int(c.type) << c.data;
        EXPECT_EQ(r.ReadInteger(QStringLiteral("warning"), -1), int(c.expected | kept));
    }
    // With wlEmpty ignored by the editor, a freshly added empty text has no warnings at all, so
    // ignored states are masked out when the record is made.
    edit.ignored = WarningBit(wlEmpty);
    TFBObjectIni &ignored = page.Add(otText);
    EXPECT_EQ(ignored.Warnings, 0u);
}

// The shallow check passes where the deep one fails for notclip and for the damaged effect
// drawing, so only the deep check is expected to reject files whose content does not suit the
// kind.
TEST_F(Records, CheckDataFilesByKind) {
    FakePage page(edit);
    Make(HomeFile(QStringLiteral("clip.clp")), ClipChunk());
    Make(HomeFile(QStringLiteral("notclip.clp")), "<svg/>");
    Make(HomeFile(QStringLiteral("photo.image")), JpegBytes());
    Make(HomeFile(QStringLiteral("broken.image")), "not a picture");
    Make(HomeFile(QStringLiteral("alt.image")), "not a picture");
    // alt.image holds text while alt.imagex holds a JPEG. The alt case is expected to pass both
    // checks.
    Make(HomeFile(QStringLiteral("alt.imagex")), JpegBytes());
    Make(HomeFile(QStringLiteral("bg.image")), JpegBytes());
    // A folder carrying the picture's file name must fail both checks, so a matching name alone is
    // not enough.
    ASSERT_TRUE(QDir().mkpath(HomeFile(QStringLiteral("folder.image"))));
    // fx.clp is a valid chunk but fx.e1.clp is damaged. Only the case that writes effect1 fails
    // deep, so effect side files are checked only for effects the record names.
    Make(HomeFile(QStringLiteral("fx.clp")), ClipChunk());
    Make(HomeFile(QStringLiteral("fx.e1.clp")), "damaged");
    struct Case {
        quint8 type;
        const char *data;
        const char *bgType;
        bool effect1;
        bool shallow, deep;
    } cases[] = {
        {otCalendarium, "notclip", "", false, true, true}, // calendars need no chunk file
        {otClipart, "notclip", "", false, true, false},
        {otClipart, "clip", "", false, true, true},
        {otPageNumber, "clip", "", false, true, true},
        {otClipart, "none", "", false, false, false},
        {otImage, "photo", "", false, true, true},
        {otImage, "broken", "", false, false, false},
        {otImage, "alt", "", false, true, true},
        {otImage, "folder", "", false, false, false},
        {otImage, "none", "", false, false, false},
        {otBackground, "bg", "image", false, true, true},
        {otBackground, "nothing", "image", false, false, false},
        {otBackground, "nothing", "color", false, true, true},
        {otStaticImage, "nothing", "", false, true, true},
        {otShape, "clip", "", false, false, false},
        {otClipart, "fx", "", true, true, false}, // a damaged effect drawing
        {otClipart, "fx", "", false, true, true},
    };
    for (const Case &c : cases) {
        TFBObjectIni &r = page.Add(c.type);
        r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + QLatin1String(c.data));
        if (*c.bgType)
            r.WriteValue(QStringLiteral("type"), QLatin1String(c.bgType));
        if (c.effect1)
            r.WriteValue(QStringLiteral("effect1"), QStringLiteral("{effects}\\frame.clp;frame;1"));
        EXPECT_EQ(r.CheckDataFiles(false), c.shallow) << int(c.type) << c.data;
        EXPECT_EQ(r.CheckDataFiles(true), c.deep) << int(c.type) << c.data;
    }
    EXPECT_TRUE(page.Add(otDynamic).CheckDataFiles(true)); // no data: nothing to check
}

// Without a cachehash key the check passes. With a hash stored it still passes while no .flt file
// sits beside the data. Once that file exists its content decides: the test expects one content to
// match and a one-byte change to break it.
TEST_F(Records, CacheHash) {
    FakePage page(edit);
    TFBObjectIni &r = page.Add(otImage);
    r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\pic"));
    EXPECT_TRUE(CacheHashMatches(r));
    r.WriteValue(QStringLiteral("cachehash"), QStringLiteral("5d41402abc4b2a76b9719d911017c592"));
    EXPECT_TRUE(CacheHashMatches(r)); // no filter file
    Make(HomeFile(QStringLiteral("pic.flt")), "hello");
    EXPECT_TRUE(CacheHashMatches(r));
    Make(HomeFile(QStringLiteral("pic.flt")), "hello!");
    EXPECT_FALSE(CacheHashMatches(r));
}

// Every save kind writes the section the way it is read back.
TEST_F(Records, SaveKinds) {
    // The right page sits at 187.5, the value the undo save is expected to write.
    FakeSpread spread(edit, 187.5f);
    TFBObjectIni &r = spread.right.Add(otImage, QStringLiteral("abc"));
    r.WriteValue(QStringLiteral("position"), QStringLiteral("50.000;60.000;40.000;30.000;0.000"));
    r.WriteValue(QStringLiteral("template"), QStringLiteral("box1"));
    r.WriteValue(QStringLiteral("linkindex"), 3);
    r.WriteValue(QStringLiteral("$temp"), QStringLiteral("x"));

    TZuMemIniFile ini;
    // A normal save names the section page;tag;id, here "3;img;abc". It leaves out link, linkindex
    // and every key starting with "$". The stored warning is the number the record computes, 16
    // here.
    r.SaveToFile(ini, QStringLiteral("3"), QStringLiteral("0;0"), skNormal);
    const QString section = QStringLiteral("3;img;abc");
    EXPECT_TRUE(ini.SectionExists(section));
    EXPECT_FALSE(ini.ValueExists(section, QStringLiteral("link")));
    EXPECT_FALSE(ini.ValueExists(section, QStringLiteral("linkindex")));
    EXPECT_FALSE(ini.ValueExists(section, QStringLiteral("$temp")));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("warning")), QStringLiteral("16"));

    TZuMemIniFile layout;
    // A layout template save writes an empty page part, uses the given id x1 in place of the
    // record's, and keeps only template and position. With "100;5", x 50 becomes 150 while y stays
    // 60.
    r.SaveToFile(layout, QString(), QStringLiteral("100;5"), skLayoutTemplate, QStringLiteral("x1"));
    EXPECT_EQ(layout.ReadSections(), QStringList{QStringLiteral(";img;x1")});
    EXPECT_EQ(layout.ReadSectionValues(QStringLiteral(";img;x1")),
              (QStringList{QStringLiteral("template=box1"),
                           QStringLiteral("position=150.000;60.000;40.000;30.000;0.000")}));

    TZuMemIniFile undo;
    // An undo save adds an offset key holding the page's offset, 187.5.
    r.SaveToFile(undo, QStringLiteral("3"), {}, skUndo);
    EXPECT_EQ(undo.ReadString(section, QStringLiteral("offset")), QStringLiteral("187.5"));

    TZuMemIniFile content;
    // A content export subtracts the offset text from the stored place: x 50 - 10.5 = 39.5 and y
    // 60 - 20 = 40. "10,5" is read with a comma decimal. The record's own position is left
    // unchanged.
    r.SaveToFile(content, QStringLiteral("3"), QStringLiteral("10,5;20"), skContentExport);
    EXPECT_EQ(content.ReadString(section, QStringLiteral("position")),
              QStringLiteral("39.500;40.000;40.000;30.000;0.000"));
    EXPECT_EQ(r.ReadString(QStringLiteral("position")), QStringLiteral("50.000;60.000;40.000;30.000;0.000"));

    // A layer writes its state first.
    FakeImage image;
    // Mode 0 makes the record's own layer, so later saves involve it.
    r.CreateLayer(&image, 0);
    log.calls.clear();
    TZuMemIniFile again;
    r.SaveToFile(again, QStringLiteral("3"), {}, skNormal);
    // The layer's SaveToIni runs during the save. Its "$layer" key still does not reach the file,
    // since "$" keys stay out of a normal save.
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("save")});
    EXPECT_FALSE(again.ValueExists(section, QStringLiteral("$layer")));
}

// A layer whose save throws, to drive the error path of SaveToFile.
class FailingLayer : public FakeLayer {
public:
    using FakeLayer::FakeLayer;
    void SaveToIni() override { throw EZuError(QStringLiteral("layer failed")); }
};

// A failed save leaves a line in the debug log and reaches the caller.
TEST_F(Records, SaveFailureIsLoggedAndRaised) {
    // wtmp is registered inside the test folder, with vpCreate, before InitDebugLog is called.
    RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
    InitDebugLog();
    FakePage page(edit);
    TFBObjectIni &r = page.Add(otText);
    // Assigned directly instead of through CreateLayer, so no registered factory is involved.
    r.Layer = std::make_unique<FailingLayer>(&edit, 0, &r, log);
    TZuMemIniFile ini;
    EXPECT_THROW(r.SaveToFile(ini, QStringLiteral("0"), {}, skNormal), EZuError);
    // The expected log line names the layer by its address in uppercase hexadecimal.
    const QByteArray line = QByteArray("TFBObjectIni.SaveToFile: LayoutObject ") +
                            QByteArray::number(reinterpret_cast<quintptr>(r.Layer.get()), 16).toUpper();
    EXPECT_TRUE(vtest::ReadFileBytes(DebugLogFile()->LogFile()).contains(line));
}

// The template key of [common] selects the file kind. An undo file accepts an uppercase tag.
// Clipboard and object sections get a fresh id. Unknown or empty tags give otUnknown but keep the
// id.
TEST_F(Records, CreateFromSectionByFileKind) {
    struct Case {
        const char *fileKind;
        const char *section;
        quint8 type;
        bool keepsId;
    } cases[] = {
        {"", "4;txt;abc", otText, true},
        {"undo", "4;TXT;abc", otText, true},
        {"clipboard", ";pno;abc", otPageNumber, false},
        {"object", "clp", otClipart, false},
        {"", "4;xyz;abc", otUnknown, true},
        {"", "4;;abc", otUnknown, true},
    };
    FakePage page(edit);
    for (const Case &c : cases) {
        auto ini = TZuMemIniFile::FromText(QStringLiteral("[common]\r\ntemplate=%1\r\n[%2]\r\nPosition=1;2;3;4;0\r\nindex=9\r\n")
                                               .arg(QLatin1String(c.fileKind), QLatin1String(c.section)));
        // The index argument 5 replaces the section's index=9, and the key written as "Position"
        // reads back as "position".
        auto r = TFBObjectIni::CreateFromSection(&edit, QLatin1String(c.section), *ini, 5, &page);
        EXPECT_EQ(r->ObjectType, c.type) << c.section;
        EXPECT_EQ(r->Id == QLatin1String("abc"), c.keepsId) << c.section;
        EXPECT_TRUE(IsValidObjectId(r->Id));
        EXPECT_EQ(r->ReadString(QStringLiteral("position")), QStringLiteral("1;2;3;4;0"));
        EXPECT_EQ(r->ReadInteger(QStringLiteral("index"), -1), 5);
    }
    // The stored warnings are the ones last stored: a text without content
    // is empty whatever the file said.
    auto ini = TZuMemIniFile::FromText(QStringLiteral("[4;txt;abc]\r\nwarning=4\r\n"));
    // The stored warning=4 is not kept. The section has no data, so the text is recomputed as
    // wlEmpty alone.
    auto text = TFBObjectIni::CreateFromSection(&edit, QStringLiteral("4;txt;abc"), *ini, -1, &page);
    EXPECT_EQ(text->Warnings, WarningBit(wlEmpty));
    EXPECT_EQ(text->ReadInteger(QStringLiteral("warning"), -1), int(WarningBit(wlEmpty)));
}

// Ids and shared names read from a file never become a path.
TEST_F(Records, BadNamesMakeUnknownRecordsWithoutFiles) {
    // Ids holding "..", a space, a slash or a wildcard, together with a data value that climbs out
    // of home, must each give an unknown record with a fresh valid id and no data.
    const QString src = Path(QStringLiteral("src"));
    Make(src + QStringLiteral("/ok.image"), JpegBytes());
    // This file lies one level above home, where "{home}\..\evil" would point. The empty home
    // checked at the end shows it was never copied in.
    Make(Path(QStringLiteral("evil.image")), JpegBytes());
    FakePage page(edit);
    const char *sections[] = {"0;img;../evil", "0;img;a b", "0;img;x/y", "0;img;*"};
    for (const char *name : sections) {
        auto ini = TZuMemIniFile::FromText(
            QStringLiteral("[%1]\r\ndata={home}\\..\\evil\r\n").arg(QLatin1String(name)));
        auto r = TFBObjectIni::CreateFromSection(&edit, QLatin1String(name), *ini, -1, &page);
        EXPECT_EQ(r->ObjectType, otUnknown) << name;
        EXPECT_TRUE(IsValidObjectId(r->Id)) << name;
        EXPECT_TRUE(r->ReadString(QStringLiteral("data")).isEmpty()) << name;
        // Loading the same section copies nothing either.
        TFBObjectIni &loaded = page.Add(otImage);
        loaded.LoadFromSection(QLatin1String(name), *ini, {}, src);
        EXPECT_EQ(loaded.ObjectType, otUnknown) << name;
    }
    // A page number whose shared data name contains a space is rejected the same way, both when
    // created and when loaded.
    auto pno = TZuMemIniFile::FromText(QStringLiteral("[0;pno;abc]\r\ndata={home}\\page number\r\n"));
    EXPECT_EQ(TFBObjectIni::CreateFromSection(&edit, QStringLiteral("0;pno;abc"), *pno, -1, &page)->ObjectType,
              otUnknown);
    TFBObjectIni &number = page.Add(otPageNumber);
    number.LoadFromSection(QStringLiteral("0;pno;abc"), *pno, {}, Path(QString()));
    EXPECT_EQ(number.ObjectType, otUnknown);
    EXPECT_TRUE(Names(home).isEmpty());
}

// A clipboard section's files arrive under the new record's id, found by
// their exact base name.
TEST_F(Records, LoadRenamesSideFiles) {
    const QString src = Path(QStringLiteral("clip"));
    Make(src + QStringLiteral("/abc.image"), JpegBytes());
    Make(src + QStringLiteral("/abc.flt"), "filter");
    Make(src + QStringLiteral("/abc.e1.clp"), ClipChunk());
    // abcd, ABC and a bare abc without extension share part of the name but must not be taken;
    // only files named exactly abc plus an extension arrive.
    Make(src + QStringLiteral("/abcd.image"), "other element");
    Make(src + QStringLiteral("/ABC.image"), "other element");
    Make(src + QStringLiteral("/abc"), "no extension");
    auto ini = TZuMemIniFile::FromText(QStringLiteral(
        "[common]\r\ntemplate=clipboard\r\n[;img;abc]\r\nposition=10.000;20.000;30.000;40.000;0.000\r\n"
        "data={home}\\abc\r\neffect1={effects}\\frame.clp;frame;1\r\n"));
    FakePage page(edit);
    auto made = TFBObjectIni::CreateFromSection(&edit, QStringLiteral(";img;abc"), *ini, -1, &page);
    TFBObjectIni &r = *made;
    // Moving the unique_ptr hands ownership to the page without moving the record, so the
    // reference r stays valid.
    page.AddRecord(std::move(made));
    FakeImage image;
    r.CreateLayer(&image, 0);
    log.calls.clear();
    // The offset "5;-2.5" moves x from 10 to 15 and y from 20 to 17.5. The initobject value
    // reaches the layer's LoadFromIni as "assign".
    r.LoadFromSection(QStringLiteral(";img;abc"), *ini,
                      QStringLiteral("offset=5;-2.5|initobject=assign"), src);
    EXPECT_NE(r.Id, QStringLiteral("abc"));
    // The three matching files arrive renamed to the new id, listed in name order.
    EXPECT_EQ(Names(home), (QStringList{r.Id + QStringLiteral(".e1.clp"), r.Id + QStringLiteral(".flt"),
                                        r.Id + QStringLiteral(".image")}));
    EXPECT_EQ(r.ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + r.Id);
    EXPECT_EQ(r.ReadString(QStringLiteral("position")), QStringLiteral("15.000;17.500;30.000;40.000;0.000"));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("load:assign")));
    EXPECT_EQ(r.Warnings, 0u);

    // A section without content or effects leaves no files behind.
    auto empty = TZuMemIniFile::FromText(QStringLiteral("[;img;abc]\r\nposition=1;2;3;4;0\r\n"));
    // Loading a section without data or effects removes the files the previous load brought. It
    // leaves a data key with an empty value.
    r.LoadFromSection(QStringLiteral(";img;abc"), *empty, {}, src);
    EXPECT_TRUE(Names(home).isEmpty());
    EXPECT_EQ(r.Keys.IndexOf(QStringLiteral("data")) >= 0, true);
    EXPECT_TRUE(r.ReadString(QStringLiteral("data")).isEmpty());
}

// Every save kind and back: the files follow the id, the keys survive.
TEST_F(Records, RoundTripThroughEverySaveKind) {
    FakeSpread spread(edit, 190);
    TFBObjectIni &r = spread.right.Add(otImage);
    r.WriteValue(QStringLiteral("position"), QStringLiteral("50.000;60.000;40.000;30.000;12.500"));
    r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + r.Id);
    r.WriteValue(QStringLiteral("effect0"), QStringLiteral("{effects}\\shadow.clp;shadow;0"));
    r.WriteValue(QStringLiteral("transparency"), 200);
    // Five side files, each holding its own extension as text, so every one exists under the
    // record's id.
    for (const char *ext : {".image", ".flt", ".cac", ".clpc", ".e0.clp"})
        Make(HomeFile(r.Id + QLatin1String(ext)), ext);

    struct Case {
        quint8 kind;
        const char *offsetText;
        const char *loadOptions;
        QStringList files;
    } cases[] = {
        {skNormal, "", "", {".cac", ".clpc", ".e0.clp", ".flt", ".image"}},
        {skUndo, "", "", {".cac", ".clpc", ".e0.clp", ".flt", ".image"}},
        {skContentExport, "190;0", "offset=190;0", {".e0.clp", ".flt", ".image"}},
    };
    // Normal and undo saves copy all five side files. A content export leaves .cac and .clpc
    // behind.
    for (const Case &c : cases) {
        const QString folder = Path(QStringLiteral("out%1").arg(c.kind));
        QDir().mkpath(folder);
        TZuMemIniFile file(folder + QStringLiteral("/index.dat"));
        // The index is written to disk with UpdateFile before the same file is read back into
        // another project.
        r.SaveWithFiles(file, folder, QLatin1String(c.offsetText), c.kind, QStringLiteral("3"));
        file.UpdateFile();
        QStringList expected;
        for (const QString &ext : c.files)
            expected << r.Id + ext;
        expected << QStringLiteral("index.dat");
        expected.sort();
        EXPECT_EQ(Names(folder), expected) << int(c.kind);

        // Back into another project.
        TZuMemIniFile read(folder + QStringLiteral("/index.dat"));
        const QString other = Path(QStringLiteral("home%1").arg(c.kind));
        // A second home is registered for the copy, and the old one comes back when the loop body
        // ends. That keeps r's files findable for the next case.
        HomeFolder otherHome(other);
        FakeEditor edit2;
        FakePage page2(edit2);
        TFBObjectIni &copy = page2.Add(otImage);
        // Loading with "offset=190;0" a content export saved with "190;0" gives back the original
        // position.
        copy.LoadFromSection(QStringLiteral("3;img;") + r.Id, read, QLatin1String(c.loadOptions), folder);
        for (const QString &ext : c.files)
            EXPECT_TRUE(QFileInfo::exists(other + u'/' + copy.Id + ext)) << int(c.kind) << ext.toStdString();
        EXPECT_EQ(copy.ReadString(QStringLiteral("position")), r.ReadString(QStringLiteral("position")));
        EXPECT_EQ(copy.ReadString(QStringLiteral("data")), QStringLiteral("{home}\\") + copy.Id);
        EXPECT_EQ(copy.ReadString(QStringLiteral("effect0")), r.ReadString(QStringLiteral("effect0")));
        EXPECT_EQ(copy.ReadString(QStringLiteral("transparency")), QStringLiteral("200"));
        // Only an undo save carries the offset key, so only that copy has one after loading.
        EXPECT_EQ(copy.ReadString(QStringLiteral("offset")).isEmpty(), c.kind != skUndo);
    }
    // Saving again into the same folder keeps what is there.
    const QString folder = Path(QStringLiteral("out0"));
    // The .flt already in out0 is given new content; saving again must not overwrite it.
    Make(folder + u'/' + r.Id + QStringLiteral(".flt"), "kept");
    TZuMemIniFile file;
    r.SaveWithFiles(file, folder, {}, skNormal, QStringLiteral("3"));
    EXPECT_EQ(vtest::ReadFileBytes(folder + u'/' + r.Id + QStringLiteral(".flt")), QByteArray("kept"));

    // The layout template carries position and template only.
    TZuMemIniFile layout;
    // The layout template keeps template and position only, even though the record has data,
    // effects and transparency.
    r.SaveWithFiles(layout, Path(QStringLiteral("layout")), QStringLiteral("-190;0"), skLayoutTemplate,
                    QString());
    EXPECT_EQ(layout.ReadSection(QStringLiteral(";img;") + r.Id),
              (QStringList{QStringLiteral("template"), QStringLiteral("position")}));
}

// Page numbers share "pagenumber" files, which go with the last of them.
TEST_F(Records, PageNumbersShareTheirFiles) {
    const QString src = Path(QStringLiteral("src"));
    Make(src + QStringLiteral("/pagenumber.clp"), ClipChunk());
    Make(src + QStringLiteral("/pagenumber.clpc"), "binary");
    auto ini = TZuMemIniFile::FromText(QStringLiteral(
        "[1;pno;n1]\r\ndata={home}\\pagenumber\r\n[2;pno;n2]\r\ndata={home}\\pagenumber\r\n"));
    FakeSpread spread(edit, 190);
    TFBObjectIni &a = spread.left.Add(otPageNumber, QStringLiteral("n1"));
    TFBObjectIni &b = spread.right.Add(otPageNumber, QStringLiteral("n2"));
    // Both records load the same shared files. Home ends with a single copy of each, named
    // pagenumber rather than after either id.
    a.LoadFromSection(QStringLiteral("1;pno;n1"), *ini, {}, src);
    b.LoadFromSection(QStringLiteral("2;pno;n2"), *ini, {}, src);
    EXPECT_EQ(Names(home), (QStringList{QStringLiteral("pagenumber.clp"), QStringLiteral("pagenumber.clpc")}));
    EXPECT_EQ(a.FileBaseName(), QStringLiteral("pagenumber"));
    EXPECT_EQ(a.ReadString(QStringLiteral("data")), QStringLiteral("{home}\\pagenumber"));
    EXPECT_EQ(a.Warnings, 0u);

    const QString out = Path(QStringLiteral("out"));
    TZuMemIniFile file;
    // Saving both into one folder also yields one copy of each shared file.
    a.SaveWithFiles(file, out, {}, skNormal, QStringLiteral("1"));
    b.SaveWithFiles(file, out, {}, skNormal, QStringLiteral("2"));
    EXPECT_EQ(Names(out), (QStringList{QStringLiteral("pagenumber.clp"), QStringLiteral("pagenumber.clpc")}));

    // Removing one page number keeps the shared files for the other. Removing the last one deletes
    // them.
    spread.left.RemoveRecord(&a);
    EXPECT_EQ(Names(home).size(), 2);
    spread.right.RemoveRecord(&b);
    EXPECT_TRUE(Names(home).isEmpty());
}

// HomeFile joins the home folder with the base name. For a page number that base comes from its
// data value, and a value of "{home}\.." gives an empty path.
TEST_F(Records, HomeFilesLieInTheProjectFolder) {
    FakePage page(edit);
    TFBObjectIni &text = page.Add(otText, QStringLiteral("t1"));
    EXPECT_EQ(text.HomeFile(QStringLiteral(".text")), home + QStringLiteral("/t1.text"));
    TFBObjectIni &number = page.Add(otPageNumber, QStringLiteral("n1"));
    number.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\pagenumber"));
    EXPECT_EQ(number.HomeFile(QStringLiteral(".clp")), home + QStringLiteral("/pagenumber.clp"));
    number.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\.."));
    EXPECT_TRUE(number.HomeFile(QStringLiteral(".clp")).isEmpty());
    // Without a project folder no element has a file (never one beside the
    // working directory).
    RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
    // Registering home as its own placeholder is the unset state HomeFolder puts back when no
    // earlier folder was found.
    EXPECT_TRUE(text.HomeFile(QStringLiteral(".text")).isEmpty());
}

TEST_F(Records, DestroyDeletesFilesAndLinkedRecords) {
    FakePage page(edit);
    TFBObjectIni &bg = page.Add(otBackground);
    TFBObjectIni &linked = page.Add(otStaticImage);
    linked.SetLink(bg.Id);
    page.Add(otClipart);
    Make(HomeFile(bg.Id + QStringLiteral(".image")), "bg");
    Make(HomeFile(bg.Id + QStringLiteral("x.image")), "another element");
    Make(HomeFile(linked.Id + QStringLiteral(".image")), "linked");
    // With this argument the test expects one record fewer, the static image linked to bg. Both
    // exact-name image files go, while bg.Id + "x.image" stays because its base name differs.
    bg.DeleteFiles(0x10);
    EXPECT_EQ(page.RecordList().size(), 2);
    EXPECT_EQ(Names(home), QStringList{bg.Id + QStringLiteral("x.image")});

    // The layer is gone before the files are: its cache is never touched then.
    TFBObjectIni &picture = page.Add(otImage);
    FakeImage image;
    picture.CreateLayer(&image, 0);
    log.calls.clear();
    // With a layer present, DeleteFiles(0) only asks the layer to free its cached picture; the
    // layer itself survives.
    picture.DeleteFiles(0);
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("freecache")});
    log.calls.clear();
    // Removing the record destroys its layer, and no fake layer is left alive.
    page.RemoveRecord(&picture);
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("destroy")});
    EXPECT_EQ(log.alive, 0);
}

TEST_F(Records, LayersByMode) {
    FakePage page(edit);
    TFBObjectIni &r = page.Add(otText);
    FakeImage image;
    TFBLayoutObject *live = r.CreateLayer(&image, 0);
    EXPECT_EQ(live, r.Layer.get());
    EXPECT_EQ(live->Ini, &r);
    // Mode 2 gives a layer that goes to the image, while r.Layer keeps the mode 0 layer. The
    // image's begin and end updates end balanced.
    TFBLayoutObject *preview = r.CreateLayer(&image, 2);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(r.Layer.get(), live);
    ASSERT_EQ(image.adopted.size(), 1u);
    EXPECT_EQ(image.adopted[0].get(), preview);
    EXPECT_EQ(image.updates, 0);
    // An unknown record has no class, so no layer is made.
    EXPECT_EQ(page.Add(otUnknown).CreateLayer(&image, 0), nullptr);
    EXPECT_EQ(page.Add(otShape).CreateLayer(&image, 0), nullptr); // class not filled in yet
    r.CopyContent();
    r.PasteContent();
    EXPECT_TRUE(log.calls.contains(QStringLiteral("copy")));
    EXPECT_TRUE(log.calls.contains(QStringLiteral("paste")));

    r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\a"));
    // StoreBackup keeps only the first stored state; a second call does not replace it.
    r.StoreBackup();
    r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\b"));
    r.StoreBackup(); // the first backup stays
    log.calls.clear();
    // RestoreBackup puts data a back, reloads the layer with empty parameters, and empties Backup.
    r.RestoreBackup();
    EXPECT_EQ(r.ReadString(QStringLiteral("data")), QStringLiteral("{home}\\a"));
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("load:")});
    EXPECT_TRUE(r.Backup.isEmpty());
    // Destroys the adopted preview layer here, while the record and page it was made for still
    // exist.
    image.adopted.clear();
}

// Defaults come from editor options keyed img_effectN and img_effectpN. The txt_ option is not
// applied to an image record.
TEST_F(Records, Effects) {
    FakePage page(edit);
    edit.options[QStringLiteral("img_effect0")] = QStringLiteral("{effects}\\shadow.clp;Shadow;0");
    edit.options[QStringLiteral("img_effectp0")] = QStringLiteral("4;4;128");
    edit.options[QStringLiteral("txt_effect3")] = QStringLiteral("{effects}\\deco.clp;Deco;3");
    TFBObjectIni &r = page.Add(otImage);
    r.ApplyDefaultEffects();
    EXPECT_EQ(r.ReadString(QStringLiteral("effect0")), QStringLiteral("{effects}\\shadow.clp;Shadow;0"));
    EXPECT_EQ(r.ReadString(QStringLiteral("effectp0")), QStringLiteral("4;4;128"));
    EXPECT_FALSE(r.HasEffects() == false);
    EXPECT_EQ(r.Keys.IndexOf(QStringLiteral("effect3")), -1);

    QStringList list;
    GetEffectList(r, list, 1 | 4, true);
    // The ';' between path and name in the stored value comes out as '|' in the list.
    EXPECT_EQ(list, (QStringList{QStringLiteral("{effects}\\shadow.clp|Shadow"), QStringLiteral("4;4;128"),
                                 QStringLiteral(";2"), QString()}));
    GetEffectList(r, list, 15, false);
    EXPECT_EQ(list.size(), 2);

    r.WriteValue(QStringLiteral("effect1"), QStringLiteral("{effects}\\bg.clp;Bg;1"));
    // Only effect0 and effect1 exist, so effect1 is stored, effect2 and effectp1 are not, and
    // SetModified is called once for the whole call.
    r.StoreEffectsAsDefault({0, 1, 2});
    EXPECT_EQ(edit.options.value(QStringLiteral("img_effect1")), QStringLiteral("{effects}\\bg.clp;Bg;1"));
    EXPECT_FALSE(edit.options.contains(QStringLiteral("img_effect2")));
    EXPECT_FALSE(edit.options.contains(QStringLiteral("img_effectp1")));
    EXPECT_EQ(edit.modified, 1);
}

TEST_F(Records, Geometry) {
    FakePage page(edit);
    TFBObjectIni &r = page.Add(otImage);
    // position holds centre x, centre y, width, height and angle.
    r.WriteValue(QStringLiteral("position"), QStringLiteral("50.000;100.000;40.000;20.000;90.000"));
    // At 90 degrees a 40 by 20 box centred at (50, 100) covers 20 by 40, so its left is 50 - 10 =
    // 40 and its top is 100 - 20 = 80.
    const QRectF b = r.GetBounds();
    EXPECT_NEAR(b.left(), 40, 1e-3);
    EXPECT_NEAR(b.top(), 80, 1e-3);
    EXPECT_NEAR(b.width(), 20, 1e-3);
    EXPECT_NEAR(b.height(), 40, 1e-3);
    // Scaling from 200 by 200 to 300 by 200 multiplies x and width by 1.5 (50 to 75, 40 to 60). y
    // and height keep their values, even at 90 degrees.
    r.ScalePosition(200, 200, 300, 200);
    EXPECT_EQ(r.ReadString(QStringLiteral("position")), QStringLiteral("75.000;100.000;60.000;20.000;90.000"));
    r.WriteValue(QStringLiteral("position"), QStringLiteral(";;40;30;0"));
    // Empty x and y stay empty; only the sizes scale.
    r.ScalePosition(200, 200, 300, 200);
    EXPECT_EQ(r.ReadString(QStringLiteral("position")), QStringLiteral(";;60.000;30.000;0.000"));
}

// x on the new page = x + offset(from) - offset(to): the element stays put on
// the spread, both ways, with or without a layer.
TEST_F(Records, MoveRecordToPageKeepsTheSpreadPlace) {
    FakeSpread spread(edit, 187);
    TFBObjectIni &r = spread.left.Add(otClipart);
    r.WriteValue(QStringLiteral("position"), QStringLiteral("250.000;60.000;40.000;30.000;0.000"));
    // x on the right page is 250 + 0 - 187 = 63.
    MoveRecordToPage(r, spread.left, spread.right);
    EXPECT_EQ(r.Page, &spread.right);
    EXPECT_EQ(spread.right.RecordList(), QList<TFBObjectIni *>{&r});
    EXPECT_TRUE(spread.left.RecordList().isEmpty());
    EXPECT_EQ(r.ReadString(QStringLiteral("position")), QStringLiteral("63.000;60.000;40.000;30.000;0.000"));

    FakeImage image;
    {
        // The clipart factory is swapped only for this block. The layer it makes survives after
        // the previous factory comes back.
        LayerFactory clips("TFBClipartObject", &MakeFakeLayer);
        r.CreateLayer(&image, 0);
    }
    r.Layer->X = 63;
    // Going back gives 63 + 187 - 0 = 250, both in the layer's X and in the stored position.
    MoveRecordToPage(r, spread.right, spread.left);
    EXPECT_EQ(r.Page, &spread.left);
    EXPECT_FLOAT_EQ(r.Layer->X, 250);
    EXPECT_EQ(r.ReadString(QStringLiteral("position")), QStringLiteral("250.000;60.000;40.000;30.000;0.000"));
}

TEST_F(Records, ReassignPageByPosition) {
    struct Case {
        int part;
        bool onePage;
        const char *x;
        float dx;
        bool toRight;
    } cases[] = {
        {2, false, "150", 60, true},  // 210 > 200
        {2, false, "150", 50, false}, // 200 is not beyond the middle
        {0, false, "350", 0, false},
        {1, false, "10", 0, true},
        {3, false, "350", 0, false},
        {2, true, "350", 0, false},
    };
    for (const Case &c : cases) {
        // A 400 wide spread with the right page at 190, so its middle lies at 200.
        FakeSpread spread(edit, 190, c.part, 400);
        spread.left.spread.ShowsOnePage = spread.right.spread.ShowsOnePage = c.onePage;
        FakePage &from = c.toRight ? spread.left : spread.right;
        TFBObjectIni &r = from.Add(otText);
        r.WriteValue(QStringLiteral("position"), QLatin1String(c.x) + QStringLiteral(";10;10;10;0"));
        // dx is added to the measured x. For 150 + 60 = 210, beyond 200, the record moves right
        // and is stored at 210 - 190 = 20.
        r.ReassignPageByPosition(c.dx);
        EXPECT_EQ(r.Page, c.toRight ? &spread.right : &spread.left) << c.part << c.x;
        EXPECT_EQ(r.Page->RecordList(), QList<TFBObjectIni *>{&r});
        // x was measured from the page at dx: the place on the spread stays.
        EXPECT_NEAR(r.Page->GetOffset() + r.GetPosition().X, QString::fromLatin1(c.x).toFloat() + c.dx, 0.01)
            << c.part << c.x;
    }
    FakeSpread spread(edit, 190);
    TFBObjectIni &centred = spread.right.Add(otText); // at its page's centre: stays
    centred.WriteValue(QStringLiteral("position"), QStringLiteral(";;10;10;0"));
    // Without an x the element counts as centred and stays, even with dx -300.
    centred.ReassignPageByPosition(-300);
    EXPECT_EQ(centred.Page, &spread.right);
    TFBObjectIni &bg = spread.left.Add(otBackground);
    bg.WriteValue(QStringLiteral("position"), QStringLiteral("390;10;10;10;0"));
    // A background at 390 stays on the left page.
    bg.ReassignPageByPosition(0);
    EXPECT_EQ(bg.Page, &spread.left);
}

// The index as written reads back with Python's configparser, sections and
// keys in order, with "." decimals under a German locale.
TEST_F(Records, IndexReadsBackWithConfigparser) {
    VTEST_REQUIRE_TOOL("python3");
    // The German locale writes commas for decimals, so this checks that the file still carries
    // points.
    GermanLocale german;
    FakeSpread spread(edit, 187.25f);
    TFBObjectIni &a = spread.left.Add(otImage);
    a.WriteValue(QStringLiteral("position"), QStringLiteral("12.500;60.125;40.000;30.000;-7.250"));
    a.WriteValue(QStringLiteral("ratio"), 0.25);
    TFBObjectIni &b = spread.right.Add(otPageNumber);
    b.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\pagenumber"));
    b.WriteValue(QStringLiteral("distance"), QStringLiteral("5.000;5.000"));
    // An empty link is not written, which the last expectation confirms.
    b.WriteValue(QStringLiteral("link"), QString());
    TFBObjectIni &c = spread.right.Add(otUnknown);
    c.WriteValue(QStringLiteral("note"), QStringLiteral("a=b"));

    const QString file = Path(QStringLiteral("project.dat"));
    {
        TZuMemIniFile ini(file);
        ini.WriteString(QStringLiteral("common"), QStringLiteral("version"), QStringLiteral("2"));
        a.SaveToFile(ini, QStringLiteral("2"), QStringLiteral("0;0"), skNormal);
        b.SaveToFile(ini, QStringLiteral("3"), QStringLiteral("0;0"), skUndo);
        // An empty page string gives the section ";;id" for an unknown record.
        c.SaveToFile(ini, QString(), QStringLiteral("0;0"), skNormal);
        ini.UpdateFile();
    }
    // configparser without interpolation, with '=' as the only delimiter and optionxform=str so
    // key case survives. It prints each section and key in file order.
    const char *script = R"(
import configparser, sys
p = configparser.ConfigParser(strict=False, interpolation=None, delimiters=('=',))
p.optionxform = str
p.read(sys.argv[1], encoding='utf-8')
for s in p.sections():
    print('[' + s + ']')
    for k, v in p.items(s):
        print(k + '=' + v)
)";
    const auto r = vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), QLatin1String(script), file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList expected{QStringLiteral("[common]"), QStringLiteral("version=2")};
    // Builds the expected lines from the record's own keys in stored order, then adds the extra
    // lines that the save writes.
    const auto section = [&](const QString &name, const TFBObjectIni &rec, const QStringList &extra) {
        expected << u'[' + name + u']';
        for (int i = 0; i < rec.Keys.Count(); ++i) {
            QString n, v;
            rec.Keys.GetPair(i, n, v);
            expected << n + u'=' + v;
        }
        expected << extra;
    };
    section(QStringLiteral("2;img;") + a.Id, a, {});
    // The undo save adds offset=187.25, the right page's offset.
    section(QStringLiteral("3;pno;") + b.Id, b, {QStringLiteral("offset=187.25")});
    section(QStringLiteral(";;") + c.Id, c, {});
    EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), expected);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("ratio=0.25")));
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("position=12.500;60.125;40.000;30.000;-7.250")));
    EXPECT_FALSE(QString::fromUtf8(r.out).contains(QStringLiteral("link=")));
}

// Only files named abc plus a non-empty extension count; "abc." and bare "abc" do not. An empty
// base name or "*" finds nothing.
TEST(ElementFiles, ExactBaseNames) {
    QTemporaryDir dir;
    for (const char *name : {"abc.image", "abc.e1.clp", "abcd.image", "ABC.image", "abc", "xabc.image", "abc."})
        vtest::WriteFileBytes(dir.filePath(QLatin1String(name)), "x");
    QStringList names;
    for (const QString &f : ElementFiles(dir.path(), QStringLiteral("abc")))
        names << QFileInfo(f).fileName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("abc.e1.clp"), QStringLiteral("abc.image")}));
    EXPECT_TRUE(ElementFiles(dir.path(), QString()).isEmpty());
    EXPECT_TRUE(ElementFiles(dir.path(), QStringLiteral("*")).isEmpty());
}

} // namespace
