// The template save dialog on the demo photo book: the sources it offers,
// the kinds and source types it saves, free file names, and a layout saved
// from the left page as configparser, ImageMagick and the template box see
// it, applied again to another page.

#include "workspace/templates/frm_template_save.h"

#include "controls/templatebox/template_box.h"
#include "core/environment/placeholders.h"
#include "document/editor/book_format.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "workspace/tests/main_window_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

TEST(TemplateSaveRules, SourcesByGroupLayoutAndPart) {
    const struct {
        int group, layout, part;
        bool rtl, spans;
        int layers;
        std::vector<int> positions;
    } cases[] = {
        {tgCover, 0, spCover, false, false, 3, {1}},
        {tgCover, 0, spCover, false, false, 7, {0, 1, 2}},
        {tgCover, 2, spCover, false, false, 9, {9, 10, 11}},
        {tgCover, 1, spCover, false, false, 9, {}},
        {tgBackground, 0, spFirst, false, false, 2, {5}},
        {tgBackground, 0, spFirst, true, false, 2, {4}},
        {tgBackground, 0, spLast, true, false, 2, {5}},
        {tgBackground, 0, spMiddle, false, true, 2, {3}},
        {tgBackground, 1, spMiddle, false, false, 2, {4, 5}},
        {tgBackground, 1, spLast, false, false, 2, {12}},
        {tgBackground, 3, spMiddle, false, false, 2, {12}},
        {tgBackground, 0, spCover, false, false, 2, {}},
        {tgLayout, 0, spFirst, false, false, 2, {8}},
        {tgLayout, 0, spFirst, true, false, 2, {7}},
        {tgLayout, 0, spLast, false, false, 2, {7}},
        {tgLayout, 0, spMiddle, true, false, 2, {6, 7, 8}},
        {tgLayout, 1, spFirst, false, false, 2, {13}},
        {tgLayout, 2, spMiddle, false, false, 2, {13}},
    };
    for (const auto &c : cases) {
        // Labels any failure with the row's group, layout, part and direction, since the rows have
        // no names.
        SCOPED_TRACE(testing::Message() << c.group << ' ' << c.layout << ' ' << c.part << ' ' << c.rtl);
        EXPECT_EQ(TemplateSaveSources(c.group, c.layout, c.part, c.rtl, c.spans, c.layers), c.positions);
    }
}

TEST(TemplateSaveRules, KindsSourceTypesAndNames) {
    // Right to left, the first and last spreads swap their halves.
    EXPECT_EQ(TemplateSaveKind(7, false, spFirst, true), 8);
    EXPECT_EQ(TemplateSaveKind(5, false, spLast, true), 4);
    EXPECT_EQ(TemplateSaveKind(7, false, spMiddle, true), 7);
    EXPECT_EQ(TemplateSaveKind(7, false, spFirst, false), 7);
    // Single-page kinds are mapped before the right-to-left step, so passing true here must not
    // swap them.
    const std::pair<int, int> single[] = {{100, 0}, {101, 1}, {102, 2}, {103, 4}, {104, 7}};
    for (const auto &[from, to] : single)
        EXPECT_EQ(TemplateSaveKind(from, true, spFirst, true), to) << from;

    // Mixed case, a missing prefix, a doubled prefix and an empty type all end with one lower-case
    // "custom" in front.
    const std::pair<const char *, const char *> types[] = {
        {"CustomLib", "customlib"}, {"lib", "customlib"}, {"file", "customfile"},
        {"", "custom"},             {"customCUSTOMFile", "customfile"}, {"Solid", "customsolid"}};
    for (const auto &[from, to] : types)
        EXPECT_EQ(TemplateSourceType(QLatin1String(from)), QLatin1String(to)) << from;

    // Two saves in one millisecond get two names.
    QTemporaryDir dir;
    // A fixed local time gives a known stamp; the temporary folder starts empty, so the first name
    // is free.
    const qint64 now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)).toMSecsSinceEpoch();
    const QString prefix = dir.path() + QStringLiteral("/lt_");
    const QString first = FreeTemplateFileName(prefix, now);
    EXPECT_EQ(QFileInfo(first).fileName(), QLatin1String("lt_260304050607089.data"));
    // Creating the file takes that name, so the same time now steps one millisecond on.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(FreeTemplateFileName(prefix, now)).fileName(), QLatin1String("lt_260304050607090.data"));
}

class TemplateSave : public wtest::MainWindowTest {
protected:
    // Spread i of the editor as a double page, for reaching its Left and Right pages.
    TFBDoublePage &S(int i) { return *dynamic_cast<TFBDoublePage *>(E().Spreads.at(size_t(i)).get()); }
    // Loads a group's bundled templates and then the user's own folder for it into the fixture's
    // box, as the library does.
    void LoadBox(const QString &group) {
        box_.LoadFromList(u'{' + group + u'}', ExpandPath(QStringLiteral("{style}")), QString(), group, group);
        box_.LoadFolder(QStringLiteral("{_") + group + u'}', group, QString(), true);
    }
    static QComboBox *Combo(QWidget *f, const char *name) { return f->findChild<QComboBox *>(QLatin1String(name)); }
    // The data numbers of the source entries offered, in order.
    static QList<int> Kinds(QWidget *f) {
        QList<int> out;
        for (int i = 0; i < Combo(f, "cbSource")->count(); ++i)
            out << Combo(f, "cbSource")->itemData(i).toInt();
        return out;
    }
    // "x;y" of the centre of every layout element of a page, in order.
    static QStringList Positions(const TFBSinglePage &page) {
        QStringList out;
        // Records are taken in sorted order and fields 0-3 of each layout element's position are
        // kept, so two pages compare element by element.
        for (const TFBObjectIni *r : page.GetSortedRecords())
            if (r->GetKindFlags() & okfLayoutElement)
                out << r->ReadString(objectkeys::Position).section(u';', 0, 3);
        return out;
    }
    TTemplateBox box_;
};

// The left page's layout saved (kind 7), read back by configparser, its
// thumbnail by ImageMagick, listed by the library box in its category, and
// applied to another left page with the same element positions.
TEST_F(TemplateSave, LeftPageLayoutRoundTrip) {
    // Skipped when python3 or ImageMagick's convert is not installed.
    VTEST_REQUIRE_TOOL("python3");
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2);
    // A two-page layout on the left page of spread 2 gives elements to save there.
    E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), S(2).Left.get());
    LoadBox(QStringLiteral("layout"));
    TfrmTemplateSave f(E());
    f.InitDialog(tgLayout, box_);
    EXPECT_EQ(Kinds(&f), (QList<int>{6, 7, 8}));
    QComboBox *source = Combo(&f, "cbSource");
    // Source 7 selects the left page: SavedHalf must be 1 and each emphasised layer must lie on
    // spread 2's left page.
    source->setCurrentIndex(source->findData(7));
    f.DialogChange();
    EXPECT_EQ(f.SavedHalf(), 1);
    ASSERT_FALSE(f.Emphasised().empty());
    for (const TFBLayoutObject *e : f.Emphasised())
        EXPECT_EQ(e->Ini->Page, S(2).Left.get());
    QComboBox *category = Combo(&f, "cbCategory");
    category->setCurrentIndex(category->findData(QStringLiteral("03many")));
    ASSERT_GE(category->currentIndex(), 0);
    // btOKClick saves without exec, so the result is read straight from the dialog.
    f.btOKClick();
    ASSERT_EQ(f.result(), QDialog::Accepted);
    const QString file = f.SavedFile();
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1String("lt_"))) << file.toStdString();
    // The file must lie in the folder ExpandPath gives for {_layout}.
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(ExpandPath(QStringLiteral("{_layout}/x"))).absolutePath());

    // Reads the descriptor as a strict INI file and prints the common keys and the number of
    // sections besides [common], which must equal the left page's layout elements.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\n"
                        "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                        "c.read(sys.argv[1],encoding='utf-8')\n"
                        "m=c['common']\n"
                        "print(m['template'],m['category'],m['single'],m['sourcetype'],len(c.sections())-1)\n"),
         file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(),
              QStringLiteral("layout 03many 1 custom %1").arg(Positions(*S(2).Left).size()));

    // The picture as made: 64 wide or high, framed in #808080.
    const QImage made = f.MakeThumbnail(7);
    // The longer side must be exactly 64 and both opposite corners must carry the outline colour.
    EXPECT_EQ(std::max(made.width(), made.height()), 64);
    EXPECT_LE(std::min(made.width(), made.height()), 64);
    for (const QPoint p : {QPoint(0, 0), QPoint(made.width() - 1, made.height() - 1)})
        EXPECT_EQ(made.pixel(p), 0xFF808080u);

    // As stored (JPEG): the size, and the corner's grey level (the JPEG's
    // colour planes are subsampled, so only its brightness is exact).
    const QString thumb = QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".thumb");
    const vtest::ToolResult id = vtest::RunTool(
        QStringLiteral("convert"), {thumb, QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-format"),
                                    QStringLiteral("%w %h %[fx:round(255*p{0,0}.r)]"), QStringLiteral("info:")});
    ASSERT_EQ(id.exitCode, 0) << id.err.toStdString();
    const QString out = QString::fromUtf8(id.out);
    const QStringList size = out.split(u' ');
    EXPECT_EQ(std::max(size.value(0).toInt(), size.value(1).toInt()), 64) << out.toStdString();
    EXPECT_LE(std::min(size.value(0).toInt(), size.value(1).toInt()), 64) << out.toStdString();
    // The outline grey is 128 on that scale; a tolerance of 2 allows for JPEG rounding.
    EXPECT_NEAR(size.value(2).trimmed().toInt(), 128, 2) << out.toStdString();

    // A fresh box loads the library the same way, so finding the name in 03many shows the library
    // will list it.
    TTemplateBox library;
    library.LoadFromList(QStringLiteral("{layout}"), ExpandPath(QStringLiteral("{style}")), QString(),
                         QStringLiteral("layout"), QStringLiteral("layout"));
    library.LoadFolder(QStringLiteral("{_layout}"), QStringLiteral("layout"), QString(), true);
    TTemplateCategoryItem *many = library.Categories().FindCategory(QStringLiteral("03many"));
    ASSERT_NE(many, nullptr);
    bool listed = false;
    for (int i = 0; i < many->Count(); ++i)
        listed |= many->Items(i)->Name == QFileInfo(file).completeBaseName();
    EXPECT_TRUE(listed);

    E().Navigate(3);
    // Applying the saved file to spread 3's left page must reproduce spread 2's element positions.
    E().ApplyLayout(file, S(3).Left.get());
    EXPECT_EQ(Positions(*S(3).Left).join(u' ').toStdString(), Positions(*S(2).Left).join(u' ').toStdString());
}

// With the library showing the uncategorised templates (the demo has none:
// one is added from a folder of its own), the dialog offers only categories
// a saved template is listed in again, and the saved layout is in the
// library's box once it loads the user's folder.
TEST_F(TemplateSave, OffersOnlyCategoriesTheLibraryListsAgain) {
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2);
    LoadBox(QStringLiteral("layout"));
    QTemporaryDir own;
    const QString uncategorised = own.filePath(QStringLiteral("plain.data"));
    // A minimal descriptor with no category key makes the box hold an uncategorised category.
    vtest::WriteFileBytes(uncategorised, "[common]\ntemplate=layout\nsingle=0\n");
    ASSERT_TRUE(box_.AddTemplateFile(uncategorised, QString(), true));
    ASSERT_NE(box_.Categories().FindCategory(QString()), nullptr);
    // The uncategorised category becomes the box's current one, yet InitDialog must still not
    // offer it.
    box_.ShowCategoryByKey(QString(), false, QString());
    ASSERT_EQ(box_.CellCount(), 1);
    TfrmTemplateSave f(E());
    f.InitDialog(tgLayout, box_);
    QComboBox *category = Combo(&f, "cbCategory");
    ASSERT_GT(category->count(), 0);
    // No entry has an empty key, and one category is still selected so OK is enabled.
    EXPECT_EQ(category->findData(QString()), -1);
    EXPECT_GE(category->currentIndex(), 0);
    const QString key = category->currentData().toString();
    f.btOKClick();
    ASSERT_EQ(f.result(), QDialog::Accepted);

    TTemplateBox library;
    library.LoadFromList(QStringLiteral("{layout}"), ExpandPath(QStringLiteral("{style}")), QString(),
                         QStringLiteral("layout"), QStringLiteral("layout"));
    library.LoadFolder(QStringLiteral("{_layout}"), QStringLiteral("layout"), QString(), true);
    // The saved template must appear under the key the dialog had selected.
    const TTemplateCategoryItem *saved = library.Categories().FindCategory(key);
    ASSERT_NE(saved, nullptr) << key.toStdString();
    bool listed = false;
    for (int i = 0; i < saved->Count(); ++i)
        listed |= saved->Items(i)->Name == QFileInfo(f.SavedFile()).completeBaseName();
    EXPECT_TRUE(listed) << key.toStdString();
}

class HebrewTemplateSave : public TemplateSave {
protected:
    // Hebrew is set before the window starts, so the dialog lays itself out right to left.
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

// Right to left, the left half of the first spread shows page 1, which the
// document keeps as the right page: that page's layout is what is saved.
TEST_F(HebrewTemplateSave, FirstSpreadLeftHalfSavesTheOtherKind) {
    VTEST_REQUIRE_TOOL("python3");
    ASSERT_TRUE(NewBook(12));
    E().Navigate(1);
    // The layout goes on the right page, the page that kind 8 saves after the swap.
    E().ApplyLayout(QStringLiteral("{layout}\\two_page.data"), S(1).Right.get());
    LoadBox(QStringLiteral("layout"));
    TfrmTemplateSave f(E());
    f.InitDialog(tgLayout, box_);
    EXPECT_EQ(f.layoutDirection(), Qt::RightToLeft);
    // The only entry carries 7; Save turns it into kind 8 on this first spread.
    ASSERT_EQ(Kinds(&f), QList<int>{7});
    f.btOKClick();
    ASSERT_EQ(f.result(), QDialog::Accepted);
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\n"
                        "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                        "c.read(sys.argv[1],encoding='utf-8')\n"
                        "print(len(c.sections())-1)\n"),
         f.SavedFile()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_FALSE(Positions(*S(1).Right).isEmpty());
    // The section count must match the right page's elements, showing the right page was written.
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed().toInt(), Positions(*S(1).Right).size());
}

TEST_F(TemplateSave, AFolderThatCannotBeMadeIsAnError) {
    ASSERT_TRUE(NewBook(12));
    E().Navigate(2);
    LoadBox(QStringLiteral("layout"));
    // {_layout} is a file: the folder cannot be made.
    const QString folder = ExpandPath(QStringLiteral("{_layout}"));
    // The parent folder is made so a plain file can take the folder's place; mkpath then fails and
    // isDir is false.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir(folder).removeRecursively();
    QFile block(folder);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    TfrmTemplateSave f(E());
    f.InitDialog(tgLayout, box_);
    f.btOKClick();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.SavedFile().isEmpty());
    // The first message shown must be the translated save error.
    EXPECT_EQ(dialogs_.shown.value(0), QLatin1String("The template could not be saved."));
}

} // namespace
