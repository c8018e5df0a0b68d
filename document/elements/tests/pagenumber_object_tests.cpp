// Page numbers: their place on the page, the six number formats (Roman
// numerals judged by python3-roman), the shared drawing from the page-number
// library and its one rebuild per batch.

#include "document/elements/tests/drawn_fixture.h"
#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "document/elements/clipart_object.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "graphics/vector/svg_kinds.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using eltest::ElementDocument;

namespace {

// Builds a small SVG, sized in points, whose single text element carries the given id and holds
// "1". Elements look for the id "pno", so any other id gives a drawing with no slot for the
// number.
QByteArray NumberDrawing(int W, int H, const char *Id = "pno") {
    return "<?xml version=\"1.0\"?><svg width=\"" + QByteArray::number(W) + "\" height=\"" + QByteArray::number(H) +
           "\"><style>.n{font-family:'DejaVu Sans';font-size:12;fill:#000000;}</style><text id=\"" + Id +
           "\" class=\"n\" x=\"0\" y=\"0\">1</text></svg>";
}

// A page with a printed number.
class NumberedPage : public etest::Page {
public:
    using etest::Page::Page;
    // Overridden so each test sets the printed number directly through the field.
    int GetPageNumber() const override { return number; }
    int number = 0;
};

class PageNumbers : public vtest::TempDirTest {
protected:
    // Every test gets its own home folder and a "common" virtual folder holding pagenumber.lib
    // with three styles. "wide" is twice as wide, and "blank" gives its text a different id.
    void SetUp() override {
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        QDir().mkpath(Path(QStringLiteral("common")));
        RegisterVirtualPath(QStringLiteral("common"), Path(QStringLiteral("common")), 0);
        // 60 x 40 points: 21.17 x 14.11 mm.
        drawntest::WriteClipLibrary(Path(QStringLiteral("common/pagenumber.lib")),
                                    {{"default", NumberDrawing(60, 40)},
                                     {"wide", NumberDrawing(120, 40)},
                                     {"blank", NumberDrawing(60, 40, "other")}});
    }
    // Maps "common" to an empty path so later tests do not see this temporary folder.
    void TearDown() override { RegisterVirtualPath(QStringLiteral("common"), QString(), 0); }
    // The returned reference stays valid while elements_ grows, because the unique_ptr keeps each
    // element at a fixed address.
    TFBPageNumberObject &Make(TFBObjectIni &r) {
        elements_.push_back(std::make_unique<TFBPageNumberObject>(d_.view.edit.get(), 0, &r, d_.Layers()));
        return *elements_.back();
    }

    ElementDocument d_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::vector<std::unique_ptr<TFBPageNumberObject>> elements_;
};

} // namespace

// Arguments are alignment, whether the outer edge is on the left, horizontal and vertical
// distance, number size and page size. Going by the expected values, 0 to 8 run top outer, top
// centre, top inner, middle inner, bottom inner, bottom centre, bottom outer, middle outer,
// centre. An out-of-range value such as 42 lands on the centre.
TEST(PageNumberPlace, NineAlignmentsFromTheOuterOrInnerEdge) {
    // 210 x 297 mm page, 10 x 6 mm number, distance 5;5.
    const struct {
        int alignment;
        bool outerIsLeft;
        float x, y;
    } cases[] = {
        {5, true, 105, 286},  {5, false, 105, 286}, {0, true, 13, 11},    {0, false, 197, 11},
        {2, true, 197, 11},   {2, false, 13, 11},   {3, true, 197, 148.5f}, {4, false, 13, 286},
        {6, true, 13, 286},   {7, false, 197, 148.5f}, {1, true, 105, 11}, {8, true, 105, 148.5f},
        {42, false, 105, 148.5f},
    };
    for (const auto &c : cases) {
        // For alignment 0 with the outer edge on the left, x = 5 + 10/2 + 3 = 13 and y = 5 + 6/2 +
        // 3 = 11. With the outer edge on the right, x = 210 - 13 = 197.
        const QPointF p = TFBPageNumberObject::NumberPosition(c.alignment, c.outerIsLeft, 5, 5, 10, 6, 210, 297);
        EXPECT_FLOAT_EQ(p.x(), c.x) << c.alignment << " " << c.outerIsLeft;
        EXPECT_FLOAT_EQ(p.y(), c.y) << c.alignment << " " << c.outerIsLeft;
    }
}

// Formats are 0 plain, 1 dashed, 2 and 3 lower and upper Roman, and 4 and 5 lower and upper
// letters. Letters repeat rather than count in base 26: 28 is the second pass of "b", giving "bb",
// and 53 is the third pass of "a", giving "aaa". Format 9 falls back to digits.
TEST(PageNumberText, SixFormats) {
    const struct {
        int n, format;
        const char *text;
    } cases[] = {
        {12, 0, "12"}, {12, 1, "- 12 -"}, {12, 2, "xii"}, {12, 3, "XII"}, {28, 4, "bb"}, {1, 4, "a"},
        {26, 5, "Z"},  {27, 5, "AA"},     {53, 4, "aaa"}, {1994, 3, "MCMXCIV"}, {7, 9, "7"},
        // No letters or Roman numerals below 1.
        {0, 2, "0"}, {0, 4, "0"}, {-1, 5, "-1"}, {-3, 3, "-3"}, {0, 1, "- 0 -"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFBPageNumberObject::NumberText(c.n, c.format), QLatin1String(c.text)) << c.n << "/" << c.format;
}

// Checks both Roman formats for every number from 1 to 3999 against roman.toRoman. The test is
// skipped when the interpreter or the module is missing.
TEST(PageNumberText, RomanNumeralsAgreeWithPythonRoman) {
    // Debian's own interpreter, whose packages hold roman.
    const QString python = QStringLiteral("/usr/bin/python3");
    VTEST_REQUIRE_TOOL("/usr/bin/python3");
    // A non-zero exit from the bare import means the module is not installed.
    const vtest::ToolResult probe = vtest::RunTool(python, {QStringLiteral("-c"), QStringLiteral("import roman")});
    if (probe.exitCode != 0)
        GTEST_SKIP() << "python3-roman is not installed";
    const vtest::ToolResult r = vtest::RunTool(
        python,
        {QStringLiteral("-c"), QStringLiteral("import roman\nfor n in range(1, 4000): print(roman.toRoman(n))")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Trimming drops the final newline, so line n-1 holds the numeral for n.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3999);
    for (int n = 1; n <= 3999; ++n) {
        // ASSERT stops at the first mismatch, so a broken numeral reports one number rather than
        // thousands.
        ASSERT_EQ(TFBPageNumberObject::NumberText(n, 3), QString::fromLatin1(lines[n - 1].trimmed())) << n;
        ASSERT_EQ(TFBPageNumberObject::NumberText(n, 2), QString::fromLatin1(lines[n - 1].trimmed()).toLower()) << n;
    }
}

TEST_F(PageNumbers, LoadPlacesTheNumberAndWritesItsKeys) {
    TFBObjectIni &left = d_.Record(otPageNumber, QString());
    TFBObjectIni &right = d_.Record(otPageNumber, QString(), true);
    right.WriteValue(QStringLiteral("alignment"), 0);
    // A comma decimal is accepted: DistanceX reads 7.5 mm and the vertical distance is 2 mm.
    right.WriteValue(QStringLiteral("distance"), QStringLiteral("7,5;2"));
    auto &l = Make(left);
    auto &r = Make(right);
    EXPECT_FALSE(l.IsEmpty());
    EXPECT_EQ(l.States, 5684);
    // On load, defaults are written back into the record. The distance is written with three
    // decimals.
    EXPECT_EQ(left.ReadString(QStringLiteral("distance")), QStringLiteral("5.000;5.000"));
    EXPECT_EQ(left.ReadString(QStringLiteral("style")), QStringLiteral("default"));
    EXPECT_EQ(left.ReadString(objectkeys::Data), QStringLiteral("{home}\\pagenumber"));
    // Points convert to millimetres by /72*25.4: 60 pt is about 21.17 mm and 40 pt about 14.11 mm.
    const float w = 60 / 72.0f * 25.4f, h = 40 / 72.0f * 25.4f;
    EXPECT_NEAR(l.Width, w, 1e-3);
    EXPECT_NEAR(l.Height, h, 1e-3);
    // The test pages are 200 x 300 mm; bottom centre on the left page.
    EXPECT_NEAR(l.X, 100, 1e-3);
    // The default is bottom centre: y = 300 - h/2 - 5 - 3, with the same extra 3 mm as in
    // NumberPosition.
    EXPECT_NEAR(l.Y, 300 - h / 2 - 5 - 3, 1e-3);
    // Top outer on a right page: near its right edge.
    EXPECT_FLOAT_EQ(r.DistanceX, 7.5f);
    // Alignment 0 on a right page puts the outer edge on the right: x = 200 - 10.58 - 7.5 - 3 ≈
    // 178.92.
    EXPECT_NEAR(r.X, 200 - w / 2 - 7.5f - 3, 1e-3);
    EXPECT_NEAR(r.Y, h / 2 + 2 + 3, 1e-3);
    // One shared drawing for both.
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("home/pagenumber.clp"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("home/pagenumber.clpc"))));
    // Alignment 2 is the inner edge, which on a right page is the left one.
    r.SetAlignment(2);
    EXPECT_NEAR(r.X, w / 2 + 7.5f + 3, 1e-3);
    r.SetDistance(1, 1);
    EXPECT_EQ(right.ReadString(QStringLiteral("distance")), QStringLiteral("1.000;1.000"));
    r.SetFormat(3);
    EXPECT_EQ(right.ReadString(QStringLiteral("format")), QStringLiteral("3"));
}

// The first of a batch rebuilds the shared drawing from the library; the
// others load what it wrote.
TEST_F(PageNumbers, ABatchOfStyleChangesRebuildsTheSharedDrawingOnce) {
    TFBObjectIni &a = d_.Record(otPageNumber, QString());
    TFBObjectIni &b = d_.Record(otPageNumber, QString(), true);
    auto &pa = Make(a);
    auto &pb = Make(b);
    const QString lib = Path(QStringLiteral("common/pagenumber.lib"));
    // BatchIndex 0 marks the first element of a batch, which rebuilds the shared drawing from the
    // library.
    pa.BatchIndex = 0;
    pa.SetStyle(QStringLiteral("wide"));
    EXPECT_DOUBLE_EQ(pa.Clipart->Width, 120);
    // The library goes: the second element can only have the rebuilt file.
    QFile::remove(lib);
    pb.BatchIndex = 1;
    pb.SetStyle(QStringLiteral("wide"));
    EXPECT_DOUBLE_EQ(pb.Clipart->Width, 120);
    EXPECT_EQ(b.ReadString(QStringLiteral("style")), QStringLiteral("wide"));
    // Outside a batch the drawing is rebuilt, and a style the library lacks
    // leaves the element empty.
    pb.BatchIndex = -1;
    pb.SetStyle(QStringLiteral("missing"));
    EXPECT_TRUE(pb.IsEmpty());
}

TEST_F(PageNumbers, PaintsTheNumberOnlyIntoTheObjectWithItsId) {
    auto *page = new NumberedPage(*d_.view.edit, 0);
    std::unique_ptr<NumberedPage> own(page);
    page->place = d_.spread->left.place;
    // Page 28 in format 4 should paint "bb".
    page->number = 28;
    TFBObjectIni &r = page->Add(otPageNumber);
    r.WriteValue(QStringLiteral("format"), 4);
    auto &p = Make(r);
    Bitmap32 buffer(800, 600);
    buffer.Clear(0);
    // Painting writes the number into the "pno" text object, which the test then reads back from
    // the clipart.
    p.DoPaint(buffer);
    auto *text = dynamic_cast<TSVGObjectText *>(p.Clipart->FindObjectById(QStringLiteral("pno")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, QStringLiteral("bb"));
    // Right-to-left middle spreads exchange the numbers of their pages.
    SetRightToLeftLayout(true);
    p.DoPaint(buffer);
    EXPECT_EQ(text->Text, QStringLiteral("cc"));
    // Restored so that later tests start in left-to-right layout.
    SetRightToLeftLayout(false);
    // A style without the "pno" object draws nothing.
    p.SetStyle(QStringLiteral("blank"));
    Bitmap32 empty(800, 600);
    empty.Clear(0);
    p.DoPaint(empty);
    // The expected image is a fresh Bitmap32, so this assumes a new bitmap is cleared to 0.
    EXPECT_EQ(empty.Image(), Bitmap32(800, 600).Image());
    // The elements are destroyed here, before `own` deletes the page they were made on; the
    // fixture would otherwise free them only after the test body.
    elements_.clear();
}
