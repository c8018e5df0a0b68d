// Pages and spreads of the demo photo book saved as cover, background and
// layout templates: the descriptor's keys by kind, element sections
// numbered after the sections a file already held, the right page's
// elements in spread coordinates, the background picture beside the
// descriptor, and a preview that ImageMagick's identify reads as a JPEG of
// quality 100.

#include "document/editor/tests/demo_book.h"

#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// Fixture that builds the demo book, gives spreads 2 and 3 the same two layouts and makes the
// "saved" directory that every test writes into; the middle spread's right page then gets its own
// background picture.
class PageTemplates : public etest::DemoBookTest {
protected:
    // The base SetUp runs first, and a fatal failure there ends this SetUp before anything is
    // built on a broken book.
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        Build(2);
        // The pictures and texts the style script gives the middle spreads.
        for (int i : {2, 3}) {
            S(i).Left->AssignLayout(QStringLiteral("{layout}\\two_page.data"), true);
            S(i).Right->AssignLayout(QStringLiteral("{layout}\\one_page.data"), true);
        }
        // mkpath also creates any missing parents; without this directory every SaveAsTemplate
        // below would have nowhere to write.
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("saved"))));
        // The right page of the first middle spread gets a photo of its own,
        // so that the two pages' pictures differ.
        std::mt19937 rng(7);
        // The fixed seed 7 makes the generated picture the same on every run. Without this step
        // both pages could hold the same bytes and the background cases could not tell which
        // picture was copied.
        ASSERT_TRUE(Middle().Right->AssignBackground(PictureFile(rng) + QStringLiteral("|image"), 1));
    }
    // Spread 2 is the one every test saves from; spread 3 has the same layouts and receives the
    // applied layout.
    TFBDoublePage &Middle() { return S(2); }
    // Keeps only records flagged okfLayoutElement, in GetSortedRecords order, which the spread
    // test relies on when it numbers sections.
    static QList<TFBObjectIni *> LayoutElements(const TFBSinglePage &page) {
        QList<TFBObjectIni *> out;
        for (TFBObjectIni *r : page.GetSortedRecords())
            if (r->GetKindFlags() & okfLayoutElement)
                out << r;
        return out;
    }
    // Reads the Data key of the page's first record, the background, resolves it to a path and
    // appends ".image". It needs at least one record on the page.
    static QString PictureOf(const TFBSinglePage &page) {
        const QString data = page.RecordList().first()->ReadString(objectkeys::Data);
        return ResolveImageDataPath(data) + QStringLiteral(".image");
    }
    // Element sections are the ones whose names start with ';', such as ";img;0"; "common" and any
    // other section are not counted.
    static QStringList ElementSections(const TZuMemIniFile &ini) {
        QStringList out;
        for (const QString &s : ini.ReadSections())
            if (s.startsWith(u';'))
                out << s;
        return out;
    }
};

// Saves the middle spread once for each of kinds 0 to 8 and checks the descriptor, the element
// sections, the picture copy and the preview.
TEST_F(PageTemplates, EveryKindWritesItsKeysElementsAndFiles) {
    VTEST_REQUIRE_TOOL("identify");
    const TFBSinglePage &left = *Middle().Left;
    const TFBSinglePage &right = *Middle().Right;
    // Both pictures must be non-empty and different, or a copied picture could not be matched to
    // its page.
    const QByteArray leftPicture = vtest::ReadFileBytes(PictureOf(left));
    const QByteArray rightPicture = vtest::ReadFileBytes(PictureOf(right));
    ASSERT_FALSE(leftPicture.isEmpty());
    ASSERT_FALSE(rightPicture.isEmpty());
    ASSERT_NE(leftPicture, rightPicture);
    // Both counts must be above zero so that the left-only, right-only and both-pages cases give
    // different expected section counts.
    const qsizetype nLeft = LayoutElements(left).size(), nRight = LayoutElements(right).size();
    ASSERT_GT(nLeft, 0);
    ASSERT_GT(nRight, 0);

    // For example, kind 1 reads "1-|-": nolayout starts with 1, nobackground is missing and single
    // is missing. A null picture means no .image file may exist.
    const struct {
        int kind;
        const char *templ;
        const char *flags;   // nolayout, nobackground and single as written ("-": none)
        bool background;     // background keys, source and the picture
        bool split;
        qsizetype elements;
        const QByteArray *picture;
    } cases[] = {
        {0, "cover", "--|-", true, false, nLeft, &leftPicture},
        {1, "cover", "1-|-", true, false, 0, &leftPicture},
        {2, "cover", "-1|-", false, false, nLeft, nullptr},
        {3, "background", "--|0", true, true, 0, &rightPicture},
        {4, "background", "--|1", true, true, 0, &leftPicture},
        {5, "background", "--|1", true, true, 0, &rightPicture},
        {6, "layout", "--|0", false, false, nLeft + nRight, nullptr},
        {7, "layout", "--|1", false, false, nLeft, nullptr},
        {8, "layout", "--|1", false, false, nRight, nullptr},
    };
    // The preview's size is checked later as "64 45", so these dimensions must match that
    // expectation.
    QImage thumb(64, 45, QImage::Format_RGB32);
    thumb.fill(qRgb(40, 120, 200));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind gets its own base name, so one case's files cannot satisfy another case's
        // checks.
        const QString base = Path(QStringLiteral("saved/kind%1").arg(c.kind));
        Middle().SaveAsTemplate(base + QStringLiteral(".data"), QStringLiteral("mine"), &thumb, c.kind,
                                QStringLiteral("customlib"), QStringLiteral("{_background}\\mine"));
        const TZuMemIniFile ini(base + QStringLiteral(".data"));
        // A missing key reads as "-", which is the same placeholder the flags column uses.
        const auto common = [&](const char *key) {
            return ini.ValueExists(QStringLiteral("common"), QLatin1String(key))
                       ? ini.ReadString(QStringLiteral("common"), QLatin1String(key))
                       : QStringLiteral("-");
        };
        EXPECT_EQ(common("version"), QLatin1String("3"));
        EXPECT_EQ(common("template"), QLatin1String(c.templ));
        EXPECT_EQ(common("sourcetype"), QLatin1String("customlib"));
        EXPECT_EQ(common("category"), QLatin1String("mine"));
        // Kind 2, for example: nolayout is missing ("-"), nobackground begins with "1" and single
        // is missing, which gives "-1|-".
        EXPECT_EQ(common("nolayout").left(1) + common("nobackground").left(1) + u'|' + common("single"),
                  QLatin1String(c.flags));
        EXPECT_EQ(common("source") != QLatin1String("-"), c.background);
        EXPECT_EQ(common("type") != QLatin1String("-"), c.background);
        EXPECT_EQ(common("transparency") != QLatin1String("-"), c.background);
        EXPECT_EQ(common("split") != QLatin1String("-"), c.split);
        const QStringList sections = ElementSections(ini);
        EXPECT_EQ(sections.size(), c.elements);
        // Each element section must hold exactly the keys template and position, in that order.
        for (const QString &s : sections)
            EXPECT_EQ(ini.ReadSection(s), (QStringList{QStringLiteral("template"), QStringLiteral("position")}));
        // The picture beside the descriptor must match the page's picture byte for byte.
        if (c.picture)
            EXPECT_EQ(vtest::ReadFileBytes(base + QStringLiteral(".image")), *c.picture);
        else
            EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".image")));
        // The format "%m %Q %w %h" prints the image format, its quality, its width and its height.
        const vtest::ToolResult q = vtest::RunTool(
            QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %Q %w %h"), base + QStringLiteral(".thumb")});
        EXPECT_EQ(q.out.trimmed(), QByteArray("JPEG 100 64 45"));
    }
}

TEST_F(PageTemplates, SpreadLayoutNumbersAfterTheFilesSectionsInSpreadCoordinates) {
    const QString file = Path(QStringLiteral("saved/both.data"));
    // The file already holds three sections, only one of which (";img;0") is an element section.
    // Its lines end in CRLF.
    vtest::WriteFileBytes(file, "[common]\r\nnote=kept\r\n[;img;0]\r\nposition=1;2;3;4;0\r\n[extra]\r\nx=1\r\n");
    Middle().SaveAsTemplate(file, QStringLiteral("two"), nullptr, TFBDoublePage::tkSpreadLayout,
                            QStringLiteral("customlib"), QStringLiteral("{_layout}\\both"));
    const TZuMemIniFile ini(file);
    // Keys and sections that the file already held survive the save.
    EXPECT_EQ(ini.ReadString(QStringLiteral("common"), QStringLiteral("note")), QLatin1String("kept"));
    EXPECT_EQ(ini.ReadString(QStringLiteral(";img;0"), QStringLiteral("position")), QLatin1String("1;2;3;4;0"));
    // No source for a layout.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("common"), QStringLiteral("source")));
    // A null thumbnail writes no .thumb file.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("saved/both.thumb"))));

    // Three sections were there: the elements are numbered from 2, left
    // page first, each page in z-order; the right page's are shifted by its
    // offset in the spread.
    int n = 2;
    // After this loop n equals 2 + nLeft + nRight. With nLeft = 2 and nRight = 1 it ends at 5, and
    // the file holds 4 element sections, including the old one.
    for (const TFBSinglePage *page : {Middle().Left.get(), Middle().Right.get()}) {
        const float offset = page->GetOffset();
        for (const TFBObjectIni *r : LayoutElements(*page)) {
            // The section name is ';', the record's prefix, ';' and then the running number.
            const QString section = u';' + r->Prefix() + u';' + QString::number(n++);
            ASSERT_TRUE(ini.SectionExists(section)) << section.toStdString();
            const TFBPosition p = r->GetPosition();
            EXPECT_EQ(ini.ReadString(section, QStringLiteral("position")),
                      PositionToStr(TFBPosition::Shifted(p.X, offset), p.Y, p.W, p.H, p.Angle));
            EXPECT_EQ(ini.ReadString(section, QStringLiteral("template")), r->ReadString(QStringLiteral("template")));
        }
    }
    // An offset above 100 makes shifted and unshifted x values clearly differ, so a missing shift
    // would fail the position check.
    EXPECT_GT(Middle().Right->GetOffset(), 100.f);
    EXPECT_EQ(ElementSections(ini).size(), n - 1);

    // Applied to the other middle spread, each box goes back to its own
    // page; the box the file held before (x = 1) is a box of the left page.
    S(3).ApplySpreadLayout(file);
    using Boxes = QList<std::pair<QString, TFBPosition>>;
    // Starts from the extra boxes and appends the page's boxes. Sorting by prefix, then X, then Y
    // lets the comparison ignore record order.
    const auto boxes = [](const TFBSinglePage &page, Boxes out) {
        for (const TFBObjectIni *r : LayoutElements(page))
            out.append({r->Prefix(), r->GetPosition()});
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
            return std::tie(a.first, a.second.X, a.second.Y) < std::tie(b.first, b.second.X, b.second.Y);
        });
        return out;
    };
    // This is the box from the section the file held before the save; at x = 1 it lands on the
    // left page.
    const Boxes held{{QStringLiteral("img"), TFBPosition{1, 2, 3, 4, 0}}};
    // Each source page is paired with its counterpart on spread 3, together with any boxes that
    // only the target should also have.
    for (const auto &[from, to, extra] : {std::tuple{Middle().Left.get(), S(3).Left.get(), held},
                                          std::tuple{Middle().Right.get(), S(3).Right.get(), Boxes{}}}) {
        const auto want = boxes(*from, extra), got = boxes(*to, {});
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, want[i].first);
            // The 0.002 tolerance allows for rounding when positions go through text and are
            // shifted back. Angle is not compared.
            EXPECT_NEAR(got[i].second.X, want[i].second.X, 0.002);
            EXPECT_NEAR(got[i].second.Y, want[i].second.Y, 0.002);
            EXPECT_NEAR(got[i].second.W, want[i].second.W, 0.002);
            EXPECT_NEAR(got[i].second.H, want[i].second.H, 0.002);
        }
    }
}

TEST_F(PageTemplates, ABackgroundWithoutItsPictureStillWritesTheDescriptor) {
    // The first record is the background; its Data is pointed at a picture that does not exist.
    TFBObjectIni &bg = *Middle().Left->RecordList().first();
    bg.WriteValue(objectkeys::Data, QStringLiteral("{background}\\nothing_here"));
    const QString file = Path(QStringLiteral("saved/plain.data"));
    // Uses an empty category, no thumbnail and an empty path.
    Middle().SaveAsTemplate(file, QString(), nullptr, TFBDoublePage::tkLeftBackground, QStringLiteral("lib"), QString());
    const TZuMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("common"), QStringLiteral("template")), QLatin1String("background"));
    // A left background is written with single set to 1.
    EXPECT_EQ(ini.ReadString(QStringLiteral("common"), QStringLiteral("single")), QLatin1String("1"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("common"), QStringLiteral("source")));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("saved/plain.image"))));

    // A kind we do not know writes nothing.
    EXPECT_THROW(Middle().SaveAsTemplate(Path(QStringLiteral("saved/bad.data")), QString(), nullptr, 9,
                                         QStringLiteral("lib"), QString()),
                 EZuError);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("saved/bad.data"))));
}

} // namespace
