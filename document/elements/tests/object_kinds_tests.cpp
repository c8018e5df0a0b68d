// The kind registry and the file and list helpers around it.

#include "document/elements/object_kinds.h"

#include "core/util/tests/qt_print.h"
#include "document/model/tests/fake_document.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Each row gives a kind's expected prefix, class name and flag word, and the loop checks them
// against the registry. A null class name marks kinds with no object class; for those, ObjectType
// is not compared.
TEST(ObjectKinds, RegistryRows) {
    struct Row {
        quint8 type;
        const char *prefix;
        const char *className;
        quint32 flags;
    } rows[] = {
        {otBackground, "bgd", "TFBBackgroundObject", 0x181000},
        {otImage, "img", "TFBImageObject", 0x110000},
        {otText, "txt", "TFBTextObject", 0x110000},
        {otSpine, "spi", "TFBSpineObject", 0x081000},
        {otClipart, "clp", "TFBClipartObject", 0x100000},
        {otLine, "", nullptr, 0},
        {otCalendarium, "cal", "TFBCalendariumObject", 0x081000},
        {otDynamic, "dyn", "TFBDynamicObject", 0},
        {otShape, "shp", "TFBShapeObject", 0x100000},
        {otPageNumber, "pno", "TFBPageNumberObject", 0x0E1000},
        {otStaticImage, "sta", "TFBStaticImageObject", 0x181000},
        {otUnknown, "", nullptr, 0x010000},
    };
    // The size must equal ObjectTypeCount before rows are used as indexes. Otherwise indexing by a
    // row's type could run past the registry's end.
    ASSERT_EQ(ObjectKinds().size(), ObjectTypeCount);
    for (const Row &row : rows) {
        // The registry is indexed directly by the type value, so each kind's position must equal
        // its type constant.
        const TFBObjectInfo &info = ObjectKinds()[row.type];
        EXPECT_EQ(info.Prefix, QLatin1String(row.prefix)) << int(row.type);
        EXPECT_EQ(info.Flags, row.flags) << int(row.type);
        // Only kinds that have a class are expected to record their own type in ObjectType.
        if (row.className) {
            ASSERT_NE(info.ObjectClass, nullptr) << int(row.type);
            EXPECT_EQ(info.ObjectClass->Name, QLatin1String(row.className));
            EXPECT_EQ(info.ObjectType, row.type);
        } else {
            EXPECT_EQ(info.ObjectClass, nullptr) << int(row.type);
        }
    }
    // Checks the page-number flag word a second time, against the named flag constants. This keeps
    // the numeric table above and the flag names in step.
    EXPECT_EQ(ObjectKinds()[otPageNumber].Flags,
              quint32(okfStaysOnPage | okfSharedDataName | okfDeleteAll | okfKeepOnClear));
}

// Matching is exact and case-sensitive, so "PNO" and "img " with a trailing space both give
// otUnknown. Each case first seeds ObjectType with otBackground, so a lookup that leaves the info
// untouched would show up as a wrong type (except for the "bgd" row).
TEST(ObjectKinds, FindObjectInfo) {
    struct Case {
        const char *prefix;
        quint8 type;
    } cases[] = {{"pno", otPageNumber}, {"PNO", otUnknown}, {"", otUnknown}, {"xyz", otUnknown},
                 {"bgd", otBackground}, {"sta", otStaticImage}, {"img ", otUnknown}};
    for (const Case &c : cases) {
        TFBObjectInfo info;
        info.ObjectType = otBackground;
        FindObjectInfo(QLatin1String(c.prefix), info);
        EXPECT_EQ(info.ObjectType, c.type) << c.prefix;
    }
    // A null prefix copies out an entry that has no class and only okfLayoutElement set.
    TFBObjectInfo info;
    FindObjectInfo(QString(), info);
    EXPECT_EQ(info.ObjectClass, nullptr);
    EXPECT_EQ(info.Flags, quint32(okfLayoutElement));
}

// Lookup by class name returns the same pointer the registry holds. An unknown name gives null,
// and SetObjectClassFactory returns false for it.
TEST(ObjectKinds, ClassFactoriesByName) {
    EXPECT_EQ(FindObjectClass(QStringLiteral("TFBNoSuchObject")), nullptr);
    EXPECT_FALSE(SetObjectClassFactory(QStringLiteral("TFBNoSuchObject"), nullptr));
    const TFBObjectClass *shape = FindObjectClass(QStringLiteral("TFBShapeObject"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape, ObjectKinds()[otShape].ObjectClass);
    // No factory has been installed for the shape class here, so its Create is still null.
    EXPECT_EQ(shape->Create, nullptr);
}

// A two-digit suffix after an underscore is cut ("abc_01"), and so is a lone trailing underscore
// ("a_b_"). A one-digit suffix is kept ("abc_1"). Only the last suffix goes ("x_1_01" gives
// "x_1"), folder parts are left alone, and empty stays empty.
TEST(ObjectKinds, StripCopySuffix) {
    const char *cases[][2] = {{"abc_01", "abc"}, {"abc", "abc"},     {"ab", "ab"},
                              {"x_1_01", "x_1"}, {"a_b_", "a_b"},    {"abc_1", "abc_1"},
                              {"/f/abc_99", "/f/abc"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(StripCopySuffix(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];
}

// Fixture that writes one-byte files under the test's temporary folder.
class ImageData : public vtest::TempDirTest {
protected:
    void Make(const QString &name) {
        // Creating the parent folder first lets a nested name such as "lib/bg_01.image" be written
        // in one call.
        QDir().mkpath(QFileInfo(Path(name)).path());
        vtest::WriteFileBytes(Path(name), "x");
    }
};

// Names use a braced virtual folder and backslashes. The extension given does not have to match:
// "abc.data" is found through abc.image.
TEST_F(ImageData, LinkFilesAndCopySuffixes) {
    ftest::HomeFolder home(Path(QStringLiteral("home")));
    Make(QStringLiteral("home/abc.image"));
    Make(QStringLiteral("home/own_02.image"));
    // There is no abc_01.image, so the name is found only after its copy suffix is stripped to
    // abc.
    EXPECT_TRUE(ImageDataExists(QStringLiteral("{home}\\abc_01")));
    EXPECT_TRUE(ImageDataExists(QStringLiteral("{home}\\abc.data")));
    // own_02.image exists, so the name as written is tried before any stripping.
    EXPECT_TRUE(ImageDataExists(QStringLiteral("{home}\\own_02"))); // as named first
    EXPECT_FALSE(ImageDataExists(QStringLiteral("{home}\\none")));

    // A "link" file names the folder that holds the pictures.
    Make(QStringLiteral("lib/bg_01.image"));
    Make(QStringLiteral("lib/plain.image"));
    QDir().mkpath(Path(QStringLiteral("linked")));
    // The link file's first line, a virtual path ending in CRLF, sends lookups in "background" to
    // lib. lib must also be registered for that path to resolve.
    vtest::WriteFileBytes(Path(QStringLiteral("linked/link")), "{lib}\r\n");
    RegisterVirtualPath(QStringLiteral("background"), Path(QStringLiteral("linked")), 0);
    RegisterVirtualPath(QStringLiteral("lib"), Path(QStringLiteral("lib")), 0);
    EXPECT_TRUE(ImageDataExists(QStringLiteral("{background}\\bg_01")));   // as named
    EXPECT_TRUE(ImageDataExists(QStringLiteral("{background}\\plain_07"))); // stripped
    // abc exists only under home, so a lookup through the link does not find it.
    EXPECT_FALSE(ImageDataExists(QStringLiteral("{background}\\abc")));
    // Resolving through the link gives the path inside lib, with no extension and without the
    // "_blue" suffix.
    EXPECT_EQ(ResolveImageDataPath(QStringLiteral("{background}\\plain_blue")), Path(QStringLiteral("lib/plain")));
    // Neither a record nor a link file leads out of the program's folders.
    Make(QStringLiteral("outside/pic.image"));
    // The file exists, but an absolute path outside the registered folders is not accepted.
    EXPECT_FALSE(ImageDataExists(Path(QStringLiteral("outside/pic"))));
    // ".." segments that climb out of home are rejected.
    EXPECT_FALSE(ImageDataExists(QStringLiteral("{home}\\..\\outside\\pic")));
    // A link file that names an existing folder outside the registered ones is not followed.
    vtest::WriteFileBytes(Path(QStringLiteral("linked/link")), Path(QStringLiteral("outside")).toUtf8());
    EXPECT_FALSE(ImageDataExists(QStringLiteral("{background}\\pic")));
}

// JoinObjectIds replaces the target rather than appending to it. Ids are joined with semicolons
// and no trailing one, and an empty list gives an empty string.
TEST(ObjectKinds, JoinObjectIds) {
    ftest::FakeEditor edit;
    ftest::FakePage page(edit);
    QList<TFBObjectIni *> records;
    for (const char *id : {"a1", "b2", "c3"})
        records << &page.Add(otText, QLatin1String(id));
    QString list = QStringLiteral("old");
    JoinObjectIds(records, list);
    EXPECT_EQ(list, QStringLiteral("a1;b2;c3"));
    JoinObjectIds({}, list);
    EXPECT_EQ(list, QString());
}

} // namespace
