// The drawn elements together on spreads of the demo edition: a cover with
// a tiled background and a coloured spine with its text, a middle spread
// with a photo across both pages, mirrored clip art with a text field and
// page numbers in two formats, and a Hebrew calendar page. The pictures are
// written to VOLUMBRA_SHOT_DIR when it is set, to be looked at.

#include "document/elements/tests/element_fixture.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_script.h"
#include "document/elements/background_object.h"
#include "document/elements/clipart_object.h"
#include "document/elements/spine_object.h"
#include "document/model/object_ini_keys.h"
#include "document/model/tests/fake_document.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// A test page that reports a fixed page number, so page-number elements placed on it have a known
// value to draw.
class NumberedPage : public etest::Page {
public:
    NumberedPage(TFBEdit &edit, float offset, int n) : etest::Page(edit, offset), number(n) {}
    int GetPageNumber() const override { return number; }
    int number;
};

// Two numbered pages side by side, numbered first and first + 1. The left page sits at offset 0
// and the right at pageWidth, and both hold the same place record.
class NumberedSpread : public TFBSpread {
public:
    NumberedSpread(TFBEdit &edit, int part, float pageWidth, int first)
        : left(edit, 0, first), right(edit, pageWidth, first + 1) {
        // The place names both pages and the book part, and gives the spread's width as twice the
        // page width (200 mm pages give 400).
        const TFBSpreadPlace p{&left, &right, part, false, 2 * pageWidth};
        left.place = p;
        right.place = p;
    }
    // Both pages hold equal copies of the place, so the left one stands for the spread.
    TFBSpreadPlace Place() const override { return left.place; }
    NumberedPage left;
    NumberedPage right;
};

// Resolves a path under the lib folder that sits beside the test data; cleanPath folds the "../"
// away.
QString Installed(const QString &relative) {
    return QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/")) + relative);
}

// Maps virtual folders onto the installed demo content and builds an editor view. Tests add
// spreads and records on it, make layers with Make, and paint them in creation order with Shoot.
class DemoScenes : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // The folders are saved before the skip check, because gtest still runs TearDown after
        // GTEST_SKIP in SetUp and TearDown restores from paths_.
        paths_ = VirtualPaths();
        if (!QFile::exists(Installed(QStringLiteral("00/210/background/tiles.image"))) ||
            !QFile::exists(Installed(QStringLiteral("common/photos/landscape.jpg"))))
            GTEST_SKIP() << "the demo edition's content is not built";
        RegisterVirtualPath(QStringLiteral("data"), vtest::DataPath(QString()), 0);
        RegisterVirtualPath(QStringLiteral("libroot"), Installed(QString()), 0);
        RegisterVirtualPath(QStringLiteral("background"), Installed(QStringLiteral("00/210/background")), 0);
        RegisterVirtualPath(QStringLiteral("common"), Installed(QStringLiteral("common")), 0);
        RegisterVirtualPath(QStringLiteral("clipart"), Installed(QStringLiteral("common/cliparts")), 0);
        home_ = std::make_unique<ftest::HomeFolder>(Path(QStringLiteral("home")));
        view_ = std::make_unique<etest::EditorView>();
        TFBEdit &e = *view_->edit;
        e.SetProjectOption(QStringLiteral("text_default"), QStringLiteral("DejaVu Sans;12;0;#FF000000;1"));
        e.PrepareTextEngine(false);
        // Part 0 serves the cover and part 2 the middle spreads in the tests below; both get 200 x
        // 200 mm pages.
        for (int part : {0, 2}) {
            e.BookFormat.Parts[static_cast<size_t>(part)].Width = 200;
            e.BookFormat.Parts[static_cast<size_t>(part)].Height = 200;
        }
        e.BookFormat.Parts[0].BleedX = 3;
    }
    // The next test finds the folders as they were, and no product settings
    // read from the demo edition's {data}.
    void TearDown() override {
        // The layers go first: each was built with pointers into view_'s editor and layer
        // collection, so they must not outlive the view.
        layers_.clear();
        view_.reset();
        home_.reset();
        RestoreVirtualPaths(paths_);
        ReleaseSettings();
    }
    // The static_cast is valid because the object just pushed is a NumberedSpread; every spread
    // made here has 200 mm pages.
    NumberedSpread &AddSpread(int part, int first) {
        view_->edit->Spreads.push_back(std::make_unique<NumberedSpread>(*view_->edit, part, 200, first));
        return static_cast<NumberedSpread &>(*view_->edit->Spreads.back());
    }
    // Positions read as centre x, centre y, width, height and turn in mm; "100;100;200;200;0"
    // fills a 200 mm page.
    TFBObjectIni &Add(NumberedPage &page, quint8 type, const QString &position) {
        TFBObjectIni &r = page.Add(type);
        r.WriteValue(objectkeys::Position, position);
        return r;
    }
    template <class T>
    T &Make(TFBObjectIni &r) {
        layers_.push_back(std::make_unique<T>(view_->edit.get(), 0, &r, &view_->image.Layers()));
        return static_cast<T &>(*layers_.back());
    }
    // The layers in the order made, on white; written out when asked.
    QImage Shoot(const QString &name) {
        // Two 200 mm pages side by side at 72 pixels per inch: 400 / 25.4 * 72 rounds to 1134 and
        // 200 / 25.4 * 72 to 567.
        Bitmap32 buffer(qRound(400 / 25.4 * 72), qRound(200 / 25.4 * 72));
        buffer.Clear(0xFFFFFFFFu);
        for (const auto &l : layers_)
            l->DoPaint(buffer);
        // QImage::copy gives img pixels of its own before buffer is destroyed at the end of the
        // method.
        const QImage img = buffer.Image().copy();
        const QString dir = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VOLUMBRA_SHOT_DIR"));
        if (!dir.isEmpty())
            img.save(QDir(dir).filePath(name + QStringLiteral(".png")));
        // Clearing leaves the next Shoot in the same test with no layers painted before it.
        layers_.clear();
        return img;
    }

    QList<TVirtualPath> paths_;
    std::unique_ptr<ftest::HomeFolder> home_;
    std::unique_ptr<etest::EditorView> view_;
    std::vector<std::unique_ptr<TFBLayoutObject>> layers_;
};

} // namespace

TEST_F(DemoScenes, CoverWithTiledBackgroundAndColouredSpine) {
    NumberedSpread &s = AddSpread(0, 0);
    // The spine entry is keyed by the page count GetPageCount reports for this one spread.
    view_->edit->StyleIni =
        TZuMemIniFile::FromText(QStringLiteral("[spine]\n%1=14;1;24\n").arg(view_->edit->GetPageCount()));
    for (NumberedPage *page : {&s.left, &s.right}) {
        TFBObjectIni &bg = Add(*page, otBackground, QStringLiteral("100;100;200;200;0"));
        bg.WriteValue(QStringLiteral("type"), QStringLiteral("tile"));
        bg.WriteValue(objectkeys::Data, QStringLiteral("{background}\\tiles"));
        bg.WriteValue(QStringLiteral("params"), 0);
        auto &b = Make<TFBBackgroundObject>(bg);
        // A tile background is expected to have loaded a picture into its bitmap renderer once it
        // is made.
        EXPECT_FALSE(static_cast<TFBBackgroundRendererBmp &>(*b.Renderer).Picture.Empty());
    }
    TFBObjectIni &sp = Add(s.left, otSpine, QStringLiteral("200;100;16;200;0"));
    auto &spine = Make<TFBSpineObject>(sp);
    spine.SetColor(0xFF1D3557);
    spine.SetSpineType(QStringLiteral("color"));
    spine.SetText(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red255\\green255\\blue255;}\\f0\\fs36\\cf1\\qc Our summer}"));
    // The spine's colour in its middle, away from the text; the tiles beside it.
    const QRect view = spine.GetViewRect(0, false);
    const QPoint mid(view.center().x(), view.top() + 10);
    // Subtracting (40, -10) lands 40 px left of the spine's left edge and 10 px down, on the left
    // page's tiles.
    const QPoint tiles = view.topLeft() - QPoint(40, -10);
    const QImage img = Shoot(QStringLiteral("cover"));
    // Exact equality: the spine is expected to be filled with the flat colour that SetColor gave
    // it.
    EXPECT_EQ(img.pixel(mid), 0xFF1D3557u);
    EXPECT_NE(img.pixel(tiles), 0xFFFFFFFFu);
}

TEST_F(DemoScenes, MiddleSpreadWithPhotoClipartAndPageNumbers) {
    // Two pages of 150 x 200 mm: the spread has the photo's shape.
    view_->edit->BookFormat.Parts[2].Width = 150;
    // Pushed directly rather than through AddSpread, because these pages are 150 mm wide; they are
    // numbered 12 and 13.
    view_->edit->Spreads.push_back(std::make_unique<NumberedSpread>(*view_->edit, 2, 150, 12));
    NumberedSpread &s = static_cast<NumberedSpread &>(*view_->edit->Spreads.back());
    // The photo becomes the home file that each background's data "{home}\photo" names.
    ASSERT_TRUE(QFile::copy(Installed(QStringLiteral("common/photos/landscape.jpg")), Path(QStringLiteral("home/photo.image"))));
    for (NumberedPage *page : {&s.left, &s.right}) {
        // Centred on a 150 x 200 mm page. Both pages carry the same photo settings, and the seam
        // check below expects the photo to run on across them.
        TFBObjectIni &bg = Add(*page, otBackground, QStringLiteral("75;100;150;200;0"));
        bg.WriteValue(QStringLiteral("type"), QStringLiteral("image"));
        bg.WriteValue(QStringLiteral("sourcetype"), QStringLiteral("image"));
        bg.WriteValue(objectkeys::Data, QStringLiteral("{home}\\photo"));
        bg.WriteValue(QStringLiteral("double"), QStringLiteral("1"));
        bg.WriteValue(QStringLiteral("single"), QStringLiteral("0"));
        Make<TFBBackgroundObject>(bg);
    }
    view_->edit->TextParams.SetValue(QStringLiteral("title"), QStringLiteral("Lake days"));
    TFBObjectIni &cl = Add(s.left, otClipart, QStringLiteral("70;50;0;0;-8"));
    auto &clip = Make<TFBClipartObject>(cl);
    // ASSERT, because the mirror and the drawing below need a loaded source.
    ASSERT_TRUE(clip.AssignSource(QStringLiteral("{clipart}\\banner.clp")));
    clip.ToggleMirror(1);
    TFBObjectIni &left = Add(s.left, otPageNumber, QString());
    TFBObjectIni &right = Add(s.right, otPageNumber, QString());
    // The right number gets format 1 and the circle style in its record; the left keeps the
    // defaults, so the two formats differ.
    right.WriteValue(QStringLiteral("format"), 1);
    right.WriteValue(QStringLiteral("style"), QStringLiteral("circle"));
    Make<TFBPageNumberObject>(left);
    Make<TFBPageNumberObject>(right).SetStyle(QStringLiteral("circle"));
    // The photo runs on across the middle: the columns beside the seam agree.
    const QRect page = layers_.front()->GetViewRect(0, false);
    const QImage img = Shoot(QStringLiteral("spread"));
    int differ = 0;
    // Two rows are skipped at the top and bottom edges of the page.
    for (int y = page.top() + 2; y < page.bottom() - 2; ++y) {
        // The two columns lie one pixel left and two pixels right of the left page's last column,
        // so they straddle the seam.
        const QRgb a = img.pixel(page.right() - 1, y), b = img.pixel(page.right() + 2, y);
        // A row counts when the summed channel difference exceeds 60; the bool adds as 0 or 1.
        differ += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60;
    }
    // Fewer than a tenth of the rows may differ; for a page about 567 px high that is at most 56
    // rows.
    EXPECT_LT(differ, page.height() / 10);
}

TEST_F(DemoScenes, HebrewCalendarPage) {
    // The style folder is mapped for this test only; TearDown restores the earlier mapping.
    RegisterVirtualPath(QStringLiteral("styledir"), Installed(QStringLiteral("03/240/style")), 0);
    TFBScript &engine = *view_->edit->ScriptEngine;
    // The order matters: the script is loaded and run, then the properties are set, and only then
    // is CalendarInit called, which reads them.
    ASSERT_TRUE(engine.LoadScriptFile(ExpandPath(QStringLiteral("{styledir}/calendar.scrp"))));
    ASSERT_TRUE(engine.Execute());
    engine.Properties.SetText(QStringLiteral("cal_year=2024|cal_month=2|cal_language=40D"));
    QVariant v;
    ASSERT_TRUE(engine.CallFunction(QStringLiteral("CalendarInit"), v));
    // The first spread holds pages 0 and 1, so the calendar goes on page 2, the left page of the
    // second spread.
    AddSpread(2, 0);
    NumberedSpread &s = AddSpread(2, 2);
    TFBObjectIni &cal = Add(s.left, otCalendarium, QStringLiteral("100;100;190;0;0"));
    // The calendar's data is named after the record's own id under {home}.
    cal.WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + cal.Id);
    auto &c = Make<TFBCalendariumObject>(cal);
    EXPECT_FALSE(c.IsEmpty());
    // No pixel is checked; the painting still runs, and the picture is written out when
    // VOLUMBRA_SHOT_DIR is set.
    Shoot(QStringLiteral("calendar"));
}
