// Older projects and templates brought up to date: the format mapping and
// replacement rows, the conversion of version 2 and 3 projects (made by
// legacy_projects.h) to library effects, the price list and template
// descriptors, and the errors that stop a load.

#include "document/files/compatibility.h"
#include "document/files/tests/legacy_projects.h"

#include "core/environment/placeholders.h"
#include "core/formats/cryp_file.h"
#include "core/i18n/language_source.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/units.h"
#include "document/editor/tests/demo_texts.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/elements/fb_objects.h"
#include "document/model/tests/fake_document.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/script/zu_svg.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSizeF>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each call builds a new TZuMemIniFile from the file, so every check reads what the last
// conversion step wrote to disk, never a cached copy.
QString ReadKey(const QString &File, const QString &Section, const QString &Key) {
    return TZuMemIniFile(File).ReadString(Section, Key);
}

// The load is checked with EXPECT, not ASSERT: a missing or unreadable filter file is reported
// with the base path, and the test still goes on to compare whatever p.MaskFrame then holds.
TMaskFrameData FilterMask(const QString &Base) {
    TFBImageProperties p;
    EXPECT_TRUE(LoadImageProperties(Base + QStringLiteral(".flt"), p)) << Base.toStdString();
    return p.MaskFrame;
}

// The size of a drawing file, in points.
QSizeF DrawingSize(const QString &File) {
    // Width and Height of the loaded drawing are taken as points, which is why callers compare
    // them with MMToPoints values.
    TZuClipart drawing;
    drawing.LoadFromFile(File);
    return QSizeF(drawing.Width, drawing.Height);
}

// Each test gets a home folder under its temporary folder, the "wtmp" work folder and an "effect"
// folder holding a mask and a frame library built by legacy_projects.h. The product configuration
// is made per test by Licence.
class Compatibility : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        // WorkFiles looks under this folder, and the conversion tests expect nothing left there
        // once they are done.
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        UseLibraries(Path(QStringLiteral("effect")));
        // The mask library is built with the work folder's path passed in, while the frame library
        // needs none.
        vtest::WriteFileBytes(Path(QStringLiteral("effect/mask.lib")), legacy::MaskLibrary(Path(QStringLiteral("wtmp"))));
        vtest::WriteFileBytes(Path(QStringLiteral("effect/frame.lib")), legacy::FrameLibrary());
    }
    void TearDown() override {
        // The product configuration is dropped first, then both virtual paths are registered with
        // an empty path, so a later test never resolves "wtmp" or "effect" into this test's
        // removed folder.
        config_.reset();
        RegisterVirtualPath(QStringLiteral("wtmp"), QString(), 0);
        RegisterVirtualPath(QStringLiteral("effect"), QString(), 0);
    }
    // Also used by the demo-library cases to point "effect" at the built demo content instead of
    // the fixture's libraries.
    static void UseLibraries(const QString &Folder) {
        QDir().mkpath(Folder);
        RegisterVirtualPath(QStringLiteral("effect"), Folder, 0);
    }
    void Licence(const QByteArray &Compatibility) {
        // The previous configuration folder is released before the new one is made. The text
        // passed in becomes the body of the [compatibility] section.
        config_.reset();
        config_ = std::make_unique<etest::ProductConfigFolder>("[compatibility]\r\n" + Compatibility);
    }
    // With no Name this gives the home folder itself, with a trailing "/".
    QString Home(const QString &Name = {}) const { return Path(QStringLiteral("home/")) + Name; }
    QString Index() const { return Home(QStringLiteral("project.dat")); }
    QString Key(const char *Section, const char *Key) const {
        return ReadKey(Index(), QLatin1String(Section), QLatin1String(Key));
    }
    // Hidden files are listed too, so a leftover temporary file cannot pass unseen.
    QStringList WorkFiles() const {
        return QDir(Path(QStringLiteral("wtmp/effect"))).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<ftest::HomeFolder> home_;
    std::unique_ptr<etest::ProductConfigFolder> config_;
};

TEST_F(Compatibility, FormatMappingMapsOneWholeNumber) {
    // The row "14" has no target, ",7" has an empty source, and " 0013 , 9" has spaces around its
    // numbers.
    Licence("formatmapping=12,112;13,113; 0013 , 9;,7;14\r\n");
    const struct {
        const char *format, *expected;
    } cases[] = {{"13", "113"}, {"12", "112"}, {"14", "14"}, {"112", "112"}, {"0013", "9"}, {"", ""}, {"1", "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        // The index is written fresh for every case, so each mapping starts from the original
        // format.
        vtest::WriteFileBytes(Index(), QByteArray("[common]\r\nproduct=00\r\nformat=") + c.format + "\r\n");
        ApplyFormatMapping(Index());
        EXPECT_EQ(Key("common", "format"), QLatin1String(c.expected));
        EXPECT_EQ(Key("common", "product"), QStringLiteral("00"));
    }
}

TEST_F(Compatibility, ReplacementRowsRewriteTheElementsKeys) {
    // Row 0 swaps a library prefix in "data", and row 2 replaces "Old" in "caption". Row 3 has no
    // fields at all, and the conversion must not fail on it.
    Licence("count=4\r\n0=data;{OLDLIB}\\;{libroot}\\\r\n1=data;;x\r\n2=caption;Old;New\r\n3=broken\r\n");
    vtest::WriteFileBytes(Index(), "[common]\r\ndata={oldlib}\\c\r\n"
                                   "[0;bgd;a]\r\ndata={oldlib}\\a;{OldLib}\\a2\r\n"
                                   "[0;IMG;b]\r\ndata={OldLib}\\b\r\ncaption=old gold\r\n"
                                   "[1;txt;c]\r\ntext=x\r\n"
                                   "[1;cli;d]\r\ndata={oldlib}\\d\r\n");
    ApplyFormatMapping(Index());
    // "{oldlib}" and "{OldLib}" are both replaced, so matching ignores case and covers every
    // occurrence in a value.
    EXPECT_EQ(Key("0;bgd;a", "data"), QStringLiteral("{libroot}\\a;{libroot}\\a2"));
    // The section is read in lower case though it was written "0;IMG;b", so section lookup ignores
    // case as well.
    EXPECT_EQ(Key("0;img;b", "data"), QStringLiteral("{libroot}\\b"));
    // "old gold" becomes "New gNew": both occurrences are replaced, whatever their case.
    EXPECT_EQ(Key("0;img;b", "caption"), QStringLiteral("New gNew"));
    // Written also where it was missing.
    TZuMemIniFile ini(Index());
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("1;txt;c"), QStringLiteral("data")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1;txt;c"), QStringLiteral("data")), QString());
    // Other kinds and sections stay.
    EXPECT_EQ(Key("1;cli;d", "data"), QStringLiteral("{oldlib}\\d"));
    EXPECT_EQ(Key("common", "data"), QStringLiteral("{oldlib}\\c"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("1;cli;d"), QStringLiteral("caption")));
}

TEST_F(Compatibility, NoCompatibilitySectionLeavesTheIndexAlone) {
    // A [compatibility] section with neither formatmapping nor count rows must leave the index
    // byte for byte as it was, line ends included.
    Licence("movevbk=\r\n");
    const QByteArray index = "[common]\r\nformat=13\r\n[0;bgd;a]\r\ndata=x\r\n";
    vtest::WriteFileBytes(Index(), index);
    ApplyFormatMapping(Index());
    EXPECT_EQ(vtest::ReadFileBytes(Index()), index);
}

// version picks the legacy project that legacy::WriteProject writes (2 or 3). demoLibraries swaps
// the fixture's effect libraries for the built demo edition's.
struct LegacyCase {
    int version;
    bool demoLibraries;
};

class LegacyProjects : public Compatibility, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyProjects, ConvertToLibraryEffects) {
    if (GetParam().demoLibraries) {
        // If the demo content has not been built, the demo cases are skipped rather than failed.
        const QString demo = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects")));
        if (!QFileInfo(demo + QStringLiteral("/frame.lib")).isFile())
            GTEST_SKIP() << "the demo edition's content is not built";
        UseLibraries(demo);
    }
    legacy::WriteProject(Home(), GetParam().version);
    // The mapping runs before the conversion, so the conversion sees format 210 in place of 200.
    Licence("formatmapping=200,210;230,240\r\n");
    ApplyFormatMapping(Index());
    ASSERT_TRUE(ConvertLegacyEffects(Index()));
    EXPECT_EQ(Key("common", "format"), QStringLiteral("210"));

    // Backgrounds: a swatch becomes its colour, anything else a picture.
    EXPECT_EQ(Key("0;bgd;b1", "sourcetype"), QStringLiteral("picture"));
    EXPECT_EQ(Key("0;bgd;b1", "type"), QStringLiteral("solid"));
    EXPECT_EQ(Key("0;bgd;b1", "color"), QStringLiteral("#FF3366CC"));
    for (const char *s : {"1;bgd;b2", "2;bgd;b3"}) {
        EXPECT_EQ(Key(s, "type"), QStringLiteral("image")) << s;
        EXPECT_EQ(Key(s, "color"), QStringLiteral("#FFFFFFFF")) << s;
    }
    for (const char *s : {"0;bgd;b1", "1;bgd;b2", "2;bgd;b3", "2;img;p6", "0;txt;t1"})
        EXPECT_EQ(Key(s, "transparency"), QStringLiteral("255")) << s;

    // Masks, with "_sq" renamed, and their picture beside the element.
    EXPECT_EQ(Key("0;img;p1", "effect2"), QStringLiteral("{effect}/mask.lib;roundmask;3"));
    EXPECT_EQ(Key("0;img;p2", "effect2"), QStringLiteral("{effect}/mask.lib;softa;3"));
    for (const char *p : {"p1", "p2"}) {
        // Both masks get the same effect parameters and an ".e2.image" beside the element, and
        // their filter file no longer carries a mask (a default TMaskFrameData).
        EXPECT_EQ(Key(p[1] == '1' ? "0;img;p1" : "0;img;p2", "effectp2"), QStringLiteral("0123;255"));
        EXPECT_GT(QFileInfo(Home(QLatin1String(p) + QStringLiteral(".e2.image"))).size(), 0) << p;
        EXPECT_EQ(FilterMask(Home(QLatin1String(p))), TMaskFrameData{}) << p;
    }

    // Frames: the width raised to the table, the drawing made once for the
    // box fitted to the crop (400 x 100 in 80 x 60 mm: 80 x 20 mm).
    EXPECT_EQ(Key("1;img;p3", "effect3"), QStringLiteral("{effect}/frame.lib;roundframe_v2;1"));
    // The fourth field of effectp3 is the frame width, raised here to 2.500. p4 keeps 12.000 and
    // its drawing takes the whole 60 mm height of the box.
    EXPECT_EQ(Key("1;img;p3", "effectp3"), QStringLiteral("0123;255;#FF204060;2.500"));
    EXPECT_EQ(Key("1;img;p4", "effectp3"), QStringLiteral("0123;255;#FFFFFFFF;12.000"));
    EXPECT_TRUE(QFileInfo(Home(QStringLiteral("p3.e3.scrp"))).isFile());
    const QString drawing = Home(QStringLiteral("p3.e3.clp"));
    ASSERT_TRUE(QFileInfo(drawing).isFile());
    EXPECT_NEAR(DrawingSize(drawing).width(), MMToPoints(80), 0.01);
    EXPECT_NEAR(DrawingSize(drawing).height(), MMToPoints(20), 0.01);
    EXPECT_NEAR(DrawingSize(Home(QStringLiteral("p4.e3.clp"))).height(), MMToPoints(60), 0.01);
    EXPECT_EQ(FilterMask(Home(QStringLiteral("p3"))), TMaskFrameData{});

    // A mask no library has stays where the picture still draws it.
    EXPECT_EQ(Key("2;img;p5", "effect2"), QString());
    // The mask called "heart" has no library effect, so no effect2 key is written and the filter
    // file keeps the round mask by that name.
    EXPECT_EQ(FilterMask(Home(QStringLiteral("p5"))).Name, QStringLiteral("heart"));
    EXPECT_EQ(FilterMask(Home(QStringLiteral("p5"))).Kind, mfRoundMask);

    // The price list now in the "CRYP" form; a second pass leaves it.
    const QByteArray prices = vtest::ReadFileBytes(Home(QStringLiteral("data/prices.dat")));
    // After conversion the price list decodes back to the legacy text. A second ReencodePriceFile
    // must leave its bytes identical, which shows a price list already in the "CRYP" form is not
    // encoded twice.
    ASSERT_TRUE(HasCrypMagic(prices));
    EXPECT_EQ(DecodeCrypBytes(prices).value_or(QByteArray()), legacy::PriceListText());
    ReencodePriceFile();
    EXPECT_EQ(vtest::ReadFileBytes(Home(QStringLiteral("data/prices.dat"))), prices);
    EXPECT_TRUE(WorkFiles().isEmpty()) << WorkFiles().join(u' ').toStdString();
}

// The four cases are named V2, V3, V2Demo and V3Demo by the lambda below.
INSTANTIATE_TEST_SUITE_P(Versions, LegacyProjects,
                         ::testing::Values(LegacyCase{2, false}, LegacyCase{3, false}, LegacyCase{2, true},
                                           LegacyCase{3, true}),
                         [](const auto &info) {
                             return QStringLiteral("V%1%2")
                                 .arg(info.param.version)
                                 .arg(info.param.demoLibraries ? QStringLiteral("Demo") : QString())
                                 .toStdString();
                         });

TEST_F(Compatibility, FrameWidthsRiseToTheTable) {
    const struct {
        float old;
        const char *raised;
    } cases[] = {{0, "0.500"},  {0.3f, "0.500"}, {2, "2.500"},  {4.9f, "5.000"}, {5, "6.000"},
                 {9.5f, "10.000"}, {10, "10.000"}, {12, "12.000"}, {-3, "0.000"}};
    QByteArray index = "[common]\r\nformat=210\r\n";
    int n = 0;
    for (const auto &c : cases) {
        const QByteArray id = "w" + QByteArray::number(n++);
        legacy::WriteOldPicture(Home(QString::fromLatin1(id)), mfFrame, QStringLiteral("roundframe"), c.old);
        // Element ids run w0, w1, and so on in case order. The checking loop below rebuilds them
        // in the same order.
        index += "[0;img;" + id + "]\r\ndata={home}/" + id + "\r\nposition=50;50;40;30;0\r\n";
    }
    vtest::WriteFileBytes(Index(), index);
    ASSERT_TRUE(ConvertLegacyEffects(Index()));
    n = 0;
    for (const auto &c : cases) {
        const QString section = QStringLiteral("0;img;w") + QString::number(n++);
        // section(u';', 3) takes the fourth ";"-separated field of effectp3, which is the width.
        EXPECT_EQ(ReadKey(Index(), section, QStringLiteral("effectp3")).section(u';', 3),
                  QLatin1String(c.raised))
            << c.old;
    }
}

// Whatever cannot be converted keeps the old mask or frame in the filter
// file, gets no effect keys, and the load goes on.
TEST_F(Compatibility, UnknownDamagedOrUnsafeEffectsKeepTheOldOne) {
    const struct {
        const char *id;
        quint8 kind;
        const char *name;
    } cases[] = {{"unknown", mfRoundMask, "heart"},   {"damaged", mfSquareMask, "broken"},
                 {"noframe", mfFrame, "nosuch"},      {"prefix", mfRoundMask, "round"},
                 {"unsafe", mfRoundMask, "../roundmask"}};
    QByteArray index = "[common]\r\nformat=210\r\n";
    for (const auto &c : cases) {
        TFBImageProperties p;
        p.MaskFrame.Kind = c.kind;
        p.MaskFrame.Name = QLatin1String(c.name);
        legacy::WritePicture(Home(QLatin1String(c.id)), 4, 4, 0xFF000000);
        // A name that is not plain does not even enter a filter file.
        if (!SaveImageProperties(Home(QLatin1String(c.id)) + QStringLiteral(".flt"), p))
            ADD_FAILURE() << c.id;
        index += QByteArray("[0;img;") + c.id + "]\r\ndata={home}\\" + c.id + "\r\nposition=50;50;40;30;0\r\n";
    }
    // A picture outside the project is never rewritten.
    QDir().mkpath(Path(QStringLiteral("outside")));
    legacy::WriteOldPicture(Path(QStringLiteral("outside/o")), mfRoundMask, QStringLiteral("roundmask"));
    const QByteArray outside = vtest::ReadFileBytes(Path(QStringLiteral("outside/o.flt")));
    // The same outside picture is named twice: once by an absolute path and once by "{home}/../".
    // Neither may have its filter file rewritten or get effect files.
    index += "[0;img;o]\r\ndata=" + Path(QStringLiteral("outside/o")).toUtf8() + "\r\n";
    index += "[0;img;up]\r\ndata={home}/../outside/o\r\n";
    vtest::WriteFileBytes(Index(), index);

    ASSERT_TRUE(ConvertLegacyEffects(Index()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString section = QStringLiteral("0;img;") + QLatin1String(c.id);
        EXPECT_EQ(ReadKey(Index(), section, QStringLiteral("effect2")), QString());
        EXPECT_EQ(ReadKey(Index(), section, QStringLiteral("effect3")), QString());
        EXPECT_EQ(ReadKey(Index(), section, QStringLiteral("transparency")), QStringLiteral("255"));
        TFBImageProperties p;
        // Kind and name are compared only when a filter file exists and loads.
        if (LoadImageProperties(Home(QLatin1String(c.id)) + QStringLiteral(".flt"), p)) {
            EXPECT_EQ(p.MaskFrame.Kind, c.kind);
            EXPECT_EQ(p.MaskFrame.Name, QLatin1String(c.name));
        }
        // A picture left unconverted gets no ".e*" effect files beside it.
        EXPECT_TRUE(QDir(Home()).entryList({QLatin1String(c.id) + QStringLiteral(".e*")}, QDir::Files).isEmpty());
    }
    EXPECT_EQ(vtest::ReadFileBytes(Path(QStringLiteral("outside/o.flt"))), outside);
    EXPECT_EQ(ReadKey(Index(), QStringLiteral("0;img;o"), QStringLiteral("effect2")), QString());
    EXPECT_TRUE(QDir(Path(QStringLiteral("outside"))).entryList({QStringLiteral("o.e*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(WorkFiles().isEmpty());

    // Without the libraries at all the same holds.
    QFile::remove(Path(QStringLiteral("effect/mask.lib")));
    QFile::remove(Path(QStringLiteral("effect/frame.lib")));
    legacy::WriteProject(Home(), 2);
    ASSERT_TRUE(ConvertLegacyEffects(Index()));
    EXPECT_EQ(Key("0;img;p1", "effect2"), QString());
    EXPECT_EQ(Key("1;img;p3", "effect3"), QString());
    EXPECT_EQ(FilterMask(Home(QStringLiteral("p3"))).Kind, mfFrame);
    EXPECT_EQ(Key("0;bgd;b1", "type"), QStringLiteral("solid"));
}

// The effect is converted; its drawing is left to the effect, which runs
// the script again when the element is painted.
TEST_F(Compatibility, FailingFrameScriptStillConvertsTheFrame) {
    // A frame called "bad" with width 3. Its effect keys are still written, with the width raised
    // to 3.500.
    legacy::WriteOldPicture(Home(QStringLiteral("f")), mfFrame, QStringLiteral("bad"), 3);
    vtest::WriteFileBytes(Index(), "[common]\r\nformat=210\r\n[0;img;f]\r\ndata={home}\\f\r\nposition=50;50;40;30;0\r\n");
    ASSERT_TRUE(ConvertLegacyEffects(Index()));
    EXPECT_EQ(Key("0;img;f", "effect3"), QStringLiteral("{effect}/frame.lib;bad_v2;1"));
    EXPECT_EQ(Key("0;img;f", "effectp3"), QStringLiteral("0123;255;#FF204060;3.500"));
    EXPECT_TRUE(QFileInfo(Home(QStringLiteral("f.e3.scrp"))).isFile());
    // Only the script file is written. The drawing is not, because the script failed.
    EXPECT_FALSE(QFileInfo(Home(QStringLiteral("f.e3.clp"))).exists());
    EXPECT_EQ(FilterMask(Home(QStringLiteral("f"))), TMaskFrameData{});
}

TEST_F(Compatibility, PriceFileOnlyInItsOlderFormIsRewritten) {
    const QString file = Home(QStringLiteral("data/prices.dat"));
    QDir().mkpath(Home(QStringLiteral("data")));
    const QByteArray crypt = EncodeCrypBytes("[prices]\r\n");
    const struct {
        const char *what;
        QByteArray bytes;
    } kept[] = {{"already converted", crypt}, {"plain text", "[prices]\r\ncount=0\r\n"},
                {"odd letters", "abc"},       {"empty", ""}};
    for (const auto &c : kept) {
        SCOPED_TRACE(c.what);
        vtest::WriteFileBytes(file, c.bytes);
        ReencodePriceFile();
        EXPECT_EQ(vtest::ReadFileBytes(file), c.bytes);
    }
    // Line ends after the letters are no part of them.
    vtest::WriteFileBytes(file, Pc1EncryptText("a;b", SecretBytes(TSecret::Pc1SettingsKey)) + "\r\n");
    ReencodePriceFile();
    EXPECT_EQ(DecodeCrypBytes(vtest::ReadFileBytes(file)).value_or(QByteArray()), QByteArray("a;b"));
    QFile::remove(file);
    // A missing price file is not created.
    ReencodePriceFile();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(Compatibility, TemplateDescriptorsBelowVersion3AreUpgraded) {
    const struct {
        const char *before;
        const char *after; // empty: unchanged
    } cases[] = {
        {"[common]\r\nversion=2\r\ntype=cover\r\nsubtype=photo\r\nname=x\r\n",
         "[common]\r\nversion=3\r\ntemplate=cover\r\nsourcetype=photo\r\nname=x\r\ntype=image\r\n\r\n"},
        {"[common]\r\ntype=Background\r\n", "[common]\r\ntemplate=Background\r\nversion=3\r\ntype=image\r\n\r\n"},
        {"[common]\r\nversion=1\r\ntype=layout\r\n[;img;0]\r\ntype=x\r\n",
         "[common]\r\nversion=3\r\ntemplate=layout\r\n\r\n[;img;0]\r\ntype=x\r\n\r\n"},
        {"[common]\r\nversion=3\r\ntype=cover\r\n", ""},
        {"[common]\r\nversion=4\r\nsubtype=a\r\n", ""},
    };
    const QString file = Path(QStringLiteral("t.data"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        vtest::WriteFileBytes(file, c.before);
        UpgradeTemplateDescriptor(file);
        EXPECT_EQ(vtest::ReadFileBytes(file), QByteArray(*c.after ? c.after : c.before));
    }
    // A missing descriptor is not created.
    UpgradeTemplateDescriptor(Path(QStringLiteral("none.data")));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("none.data"))));
}

// The translation of Key in the demo edition's language source.
QString EditionText(const char *Language, const QString &Key) {
    QFile f(vtest::SourcePath(QStringLiteral("edition/tools/volumbra.lng.") + QLatin1String(Language)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Lines are split on "\n" only, and trimmed() removes any "\r". Two characters are skipped
    // after the key and the last one is chopped, so a line Key="text" yields text. A missing file
    // or key gives an empty string.
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (line.startsWith(Key + u'='))
            return line.mid(Key.size() + 2).trimmed().chopped(1);
    return {};
}

// A file that cannot be read stops the work with a translated message that
// names it, and stays as it was.
TEST_F(Compatibility, UnreadableFilesGiveATranslatedError) {
    etest::DemoTexts texts;
    TLanguageSource *source = ObjectsLanguageSource();
    // The current language is saved so that it can be put back, together with its section cache,
    // once the loop ends.
    const QString previous = source->Language();
    Licence("formatmapping=1,2\r\n");
    const QString damaged = Home(QStringLiteral("damaged.dat"));
    // The damaged file starts with the "CRYP" magic but has too few bytes after it. "folder.dat"
    // is a folder, and "none.dat" does not exist.
    vtest::WriteFileBytes(damaged, "CRYP\x01\x02\x03");
    QDir().mkpath(Home(QStringLiteral("folder.dat")));
    for (const char *language : {"english", "hebrew"}) {
        source->SelectLanguage(QLatin1String(language));
        // The cache is cleared and the section reloaded so that the messages come in the language
        // just selected.
        TLanguageSource::ClearSectionCache();
        source->LoadSection();
        const QString pattern = EditionText(language, QStringLiteral("MsgConvertOld"));
        ASSERT_TRUE(pattern.contains(QStringLiteral("%s"))) << language;
        for (const QString &file : {damaged, Home(QStringLiteral("folder.dat")), Home(QStringLiteral("none.dat"))}) {
            SCOPED_TRACE(file.toStdString() + ' ' + language);
            // Step 0 maps formats, step 1 converts effects and step 2 upgrades a descriptor. Step
            // 2 always reads the damaged file, so its expected message names that file whatever
            // file the loop is on.
            for (int step = 0; step < 3; ++step) {
                try {
                    if (step == 0)
                        ApplyFormatMapping(file);
                    else if (step == 1)
                        ConvertLegacyEffects(file);
                    else
                        UpgradeTemplateDescriptor(file == damaged ? file : damaged);
                    ADD_FAILURE() << "no error in step " << step;
                } catch (const EZuError &e) {
                    QString expected = pattern;
                    // The message names the file with the platform's native separators.
                    expected.replace(QStringLiteral("%s"), QDir::toNativeSeparators(step == 2 ? damaged : file));
                    EXPECT_EQ(e.Message().toStdString(), expected.toStdString()) << step;
                }
            }
        }
    }
    source->SelectLanguage(previous);
    TLanguageSource::ClearSectionCache();
    source->LoadSection();
    // After every failed step the damaged file is unchanged, and no step created the missing one.
    EXPECT_EQ(vtest::ReadFileBytes(damaged), QByteArray("CRYP\x01\x02\x03"));
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("none.dat"))));
}

} // namespace
