// The demo edition's templates as the library panel loads them: the photo
// book's groups from its style's source lists, the user's own folder and a
// customisation; the clip-art libraries; and the previews checked by djpeg.

#include "controls/templatebox/template_box.h"
#include "core/environment/placeholders.h"
#include "core/util/file_utils.h"
#include "platform/codecs/jpeg_codec.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Resolves a path under the built library folder beside the test data; cleanPath folds the "../",
// and Lib(QString()) gives the library root itself.
QString Lib(const QString &relative) {
    return QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/")) + relative);
}

class DemoTemplates : public vtest::TempDirTest {
protected:
    // {group} names the shipped, read-only group folder of format 00/210. {_group} names a folder
    // of the same group inside the test's temporary directory, registered with vpCreate.
    void SetUp() override {
        const QString base = Lib(QStringLiteral("00/210"));
        ASSERT_TRUE(QFileInfo(base).isDir()) << "the demo edition is not built";
        RegisterVirtualPath(QStringLiteral("libroot"), Lib(QString()), 0);
        RegisterVirtualPath(QStringLiteral("clipart"), Lib(QStringLiteral("common/cliparts")), 0);
        RegisterVirtualPath(QStringLiteral("lib"), base, 0);
        RegisterVirtualPath(QStringLiteral("style"), base + QStringLiteral("/style/default.data"), 0);
        for (const char *group : {"cover", "background", "layout", "content"}) {
            RegisterVirtualPath(QLatin1String(group), base + u'/' + QLatin1String(group), 0);
            RegisterVirtualPath(u'_' + QLatin1String(group), Path(QLatin1String(group)), vpCreate);
        }
        // The cell pictures are checked right after a Show call below, so background loading is
        // off.
        box_.SetBackgroundLoading(false);
        // The page size sets the aspect of the colour swatches checked in the background test.
        box_.SetTemplateWidthMM(216);
        box_.SetTemplateHeightMM(303);
    }
    // As the library panel does for one tab.
    void LoadGroup(const QString &group) {
        // The customisation is loaded last, after both the shipped list and the user's folder have
        // brought in the templates it names.
        box_.BeginUpdate();
        box_.LoadFromList(u'{' + group + u'}', QStringLiteral("{style}"), QString(), group, group);
        box_.LoadFolder(QStringLiteral("{_") + group + u'}', group, QString(), true);
        box_.LoadCustomisation(QStringLiteral("{_") + group + QStringLiteral("}/default.data"));
        box_.EndUpdate(false);
    }
    // One "key=caption=count" string per category, in the box's list order.
    QStringList Listed() {
        QStringList out;
        for (const auto &[caption, item] : box_.CategoryList())
            out << item->Key + u'=' + caption + u'=' + QString::number(item->Count());
        return out;
    }
    TTemplateBox box_;
};

TEST_F(DemoTemplates, ThePhotoBookGroupsLoadFromTheirStyle) {
    // Index 1 selects the Hebrew captions that the expected strings use.
    box_.SetLanguageIndex(1);
    LoadGroup(QStringLiteral("cover"));
    EXPECT_EQ(Listed(), (QStringList{"01family=משפחה=2", "02travel=טיולים=2", "03classic=קלאסי=2"}));
    // The style lists "retro" hidden.
    const TZuTemplate *retro = box_.Categories().FindTemplate(QStringLiteral("retro"));
    ASSERT_TRUE(retro);
    EXPECT_FALSE(retro->Enabled);
    // 03classic counts 2 templates but shows one cell: with false, the disabled retro is left out.
    box_.ShowCategoryByKey(QStringLiteral("03classic"), false, QString());
    EXPECT_EQ(box_.CellCount(), 1);

    box_.SetLanguageIndex(0);
    LoadGroup(QStringLiteral("layout"));
    // The empty layout's category comes last: the first category's layouts
    // are what the quick assistant offers first.
    EXPECT_EQ(Listed(),
              (QStringList{"01one=One picture=2", "02two=Two pictures=2", "03many=Collage=1", "04other=Other=1"}));

    box_.SetLanguageIndex(1);
    LoadGroup(QStringLiteral("content"));
    EXPECT_EQ(Listed(), (QStringList{"01greetings=ברכות=2"}));
    box_.ShowCategory(0, false, QString());
    ASSERT_EQ(box_.CellCount(), 2);
    EXPECT_EQ(box_.Cells(0)->Picture().size(), QSize(60, 60));
}

// Every category of every group of the demo formats is named in the
// user's language from its format's category lines, none by its key.
TEST_F(DemoTemplates, EveryCategoryOfTheDemoFormatsIsNamedInHebrew) {
    box_.SetLanguageIndex(1);
    // Matches any letter of the Hebrew alphabet.
    const QRegularExpression hebrew(QStringLiteral("[\\x{05D0}-\\x{05EA}]"));
    for (const char *format : {"00/210", "03/240"}) {
        const QString base = Lib(QLatin1String(format));
        // Only {lib}, {style} and the group folders are re-registered per format; the user's
        // {_group} folders stay those of SetUp.
        RegisterVirtualPath(QStringLiteral("lib"), base, 0);
        RegisterVirtualPath(QStringLiteral("style"), base + QStringLiteral("/style/default.data"), 0);
        for (const char *group : {"cover", "background", "layout", "content"}) {
            // A format without this group's folder is skipped.
            if (!QFileInfo(base + u'/' + QLatin1String(group)).isDir())
                continue;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(format), QLatin1String(group)).toStdString());
            RegisterVirtualPath(QLatin1String(group), base + u'/' + QLatin1String(group), 0);
            LoadGroup(QLatin1String(group));
            EXPECT_FALSE(box_.CategoryList().empty());
            for (const auto &[caption, item] : box_.CategoryList())
                EXPECT_TRUE(caption.contains(hebrew)) << item->Key.toStdString() << " " << caption.toStdString();
        }
    }
}

TEST_F(DemoTemplates, BackgroundsWithTheUsersOwnAndACustomisation) {
    // The user saved a background and hid a shipped one.
    for (const char *ext : {".data", ".thumb"})
        ASSERT_TRUE(QFile::copy(Lib(QStringLiteral("00/210/background/forest")) + QLatin1String(ext),
                                Path(QStringLiteral("background/mine")) + QLatin1String(ext)));
    // Two categories ("key;visible;fixed;caption") come first: $ holds the hidden shipped sky and
    // U holds the user's mine.
    vtest::WriteFileBytes(Path(QStringLiteral("background/default.data")),
                          "[categories]\r\ncount=2\r\n0=$;1;1;Popular\r\n1=U;1;0;Mine\r\n"
                          "[templates]\r\nmine=U;1\r\nsky=$;0\r\n");
    LoadGroup(QStringLiteral("background"));
    // Popular counts 1 although its only template, sky, is disabled, so the counts include
    // disabled templates.
    EXPECT_EQ(Listed(), (QStringList{"$=Popular=1", "U=Mine=1", "01plain=Plain colours=2", "02nature=Nature=2",
                                     "03pattern=Patterns=3", "04textures=Textures=3"}));
    // True takes in the disabled templates too; the difference of one between 12 and 11 is sky
    // alone.
    box_.ShowCategory(-1, true, QString());
    // Every shipped picture and the user's own load.
    EXPECT_EQ(box_.CellCount(), 12);
    box_.ShowCategory(-1, false, QString());
    EXPECT_EQ(box_.CellCount(), 11);
    box_.ShowCategoryByKey(QStringLiteral("U"), false, QString());
    ASSERT_EQ(box_.CellCount(), 1);
    // The user's copy of forest comes from their own folder, not from the shipped list.
    EXPECT_FALSE(box_.Cells(0)->IsBuiltIn());
    box_.ShowCategoryByKey(QStringLiteral("01plain"), false, QString());
    ASSERT_EQ(box_.CellCount(), 2);
    // The solid backgrounds are swatches of the page's shape.
    EXPECT_EQ(box_.Cells(1)->Template()->Color, QStringLiteral("#806A8CAF"));
    // The 216 × 303 mm page is taller than wide, so the swatch is 64 high and 64 · 216 / 303 ≈
    // 45.6, that is 46, wide.
    EXPECT_EQ(box_.Cells(1)->Picture().size(), QSize(46, 64));
    EXPECT_TRUE(box_.Cells(1)->Template()->Single);
}

TEST_F(DemoTemplates, TheClipArtLibrariesAreNamedFromTheLibraryRoot) {
    box_.SetLanguageIndex(1);
    // The categories are named from the library root, and each count is the number of entries in
    // that category's libraries.
    box_.LoadClipartLibraries(QStringLiteral("{clipart}/*.lib"), QStringLiteral("{libroot}"));
    EXPECT_EQ(Listed(), (QStringList{"01cliparts=קליפ ארט=5", "02nature=טבע=3"}));
    box_.ShowCategory(1, false, QString());
    ASSERT_EQ(box_.CellCount(), 3);
    EXPECT_EQ(box_.Cells(0)->Template()->BaseName, QStringLiteral("leaf"));
    EXPECT_FALSE(box_.Cells(0)->Picture().isNull());
}

// Checks the decoder of this program against djpeg by comparing each preview's dimensions.
TEST(DemoTemplatePreviews, DjpegReadsEveryPreview) {
    VTEST_REQUIRE_TOOL("djpeg");
    QStringList previews;
    FindFilesByExt(Lib(QStringLiteral("00/210")), QStringLiteral("thumb"), true, previews);
    ASSERT_GE(previews.size(), 15);
    for (const QString &file : previews) {
        SCOPED_TRACE(file.toStdString());
        QImage ours;
        ASSERT_TRUE(DecodeJpeg(vtest::ReadFileBytes(file), 1, ours));
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // "P6\n<w> <h>\n255\n"
        const QList<QByteArray> head = r.out.left(32).split('\n');
        ASSERT_GE(head.size(), 2);
        EXPECT_EQ(head[0], "P6");
        EXPECT_EQ(head[1], QByteArray::number(ours.width()) + ' ' + QByteArray::number(ours.height()));
    }
}

} // namespace
