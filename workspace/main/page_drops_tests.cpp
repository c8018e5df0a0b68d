// Drops onto the page view and double clicks on the lists: the rules that
// choose what happens, the import checks of a picture (files made by
// ImageMagick, the resampled copy judged by identify), the placing of a
// picture and file drops sent to the page view as another program's.

#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/image_cache_io.h"
#include "core/util/ini_engine.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "graphics/imaging/tests/camera_photos.h"
#include "workspace/main/page_drops.h"
#include "workspace/main/picture_import.h"
#include "workspace/tests/main_window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

using wtest::MainWindowTest;
using A = TDropAction;
using K = TTargetKind;
using S = TDragSource;

// Builds a drag item that carries only a source, its files and a picture tab. Every other field
// keeps its default, so HasTemplate and HasLibraryItem are false. With Files empty, HasPicture is
// false too, which the "no current picture" and "no current item" rows below rely on.
TDragItem Item(S Source, QStringList Files = {}, int Tab = 0) {
    TDragItem i;
    i.Source = Source;
    i.Files = Files;
    i.PictureTab = Tab;
    return i;
}
// The template path keeps its "{libroot}" placeholder because the rule functions only ask
// HasTemplate and never open the file. Single picks the single-page or the spread variant: a
// background box gives mode 2 when true and mode 3 when false.
TDragItem Template(S Source, bool Single) {
    TDragItem i;
    i.Source = Source;
    i.TemplateFile = QStringLiteral("{libroot}/t.data");
    i.Single = Single;
    return i;
}
// Library and Entry are both non-empty, so HasLibraryItem holds. Entry is the number "7", which an
// effect box passes on as the drag parameter (mode 10, param 7). Tab 1 makes a preview item count
// as clip art in the drop table.
TDragItem Library(S Source, int Tab = 0) {
    TDragItem i;
    i.Source = Source;
    i.Library = QStringLiteral("{clipart}/a.lib");
    i.Entry = QStringLiteral("7");
    i.PictureTab = Tab;
    return i;
}

// Each row gives an item and the drag mode and parameter DragModeOf must return. The mode depends
// on the file count as well as the source: one picture from the list gives 6, two give 7, and
// three outside files also give 7. A preview on tab 1 with no files gives 8, the clip-art mode. A
// background box without a template gives 0, no drag.
TEST(PageDropRules, DragModesOfTheSources) {
    // An effect row's slot count becomes the drag parameter: 4 slots give mode 11, param 4.
    TDragItem row = Item(S::EffectRow);
    row.EffectSlots = 4;
    // The same effect library with a non-numeric entry ("frame") is expected to give param -1 in
    // place of a number.
    TDragItem effectByName = Library(S::EffectBox);
    effectByName.Entry = QStringLiteral("frame");
    const struct {
        TDragItem item;
        quint8 mode;
        qint32 param;
    } cases[] = {
        {Item(S::PictureList, {"a.jpg"}), 6, 0},
        {Item(S::PictureList, {"a.jpg", "b.jpg"}), 7, 0},
        {Item(S::Outside, {"a.jpg", "b.jpg", "c.jpg"}), 7, 0},
        {Item(S::PicturePreview, {"a.jpg"}), 6, 0},
        {Item(S::PicturePreview, {}, 1), 8, 0},
        {Template(S::CoverBox, false), 1, 0},
        {Template(S::BackgroundBox, true), 2, 0},
        {Template(S::BackgroundBox, false), 3, 0},
        {Item(S::BackgroundBox), 0, 0}, // no current item
        {Template(S::LayoutBox, true), 4, 0},
        {Template(S::LayoutBox, false), 5, 0},
        {Template(S::ContentBox, false), 9, 0},
        {Library(S::EffectBox), 10, 7},
        {effectByName, 10, -1},
        {Library(S::ClipartBox), 8, 0},
        {row, 11, 4},
    };
    // The trace prints the source's enum value, so a failing row can be traced back to its source.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.item.Source));
        const TDragMode m = DragModeOf(c.item);
        EXPECT_EQ(m.Mode, c.mode);
        EXPECT_EQ(m.Param, c.param);
    }
}

// Each row is an item, the editor's drag mode, the target kind under the mouse and whether the
// spread is the cover. The mode is given directly, not taken from DragModeOf. For example, one
// list picture in mode 6 gives SetPicture onto a picture, AddPicture onto the free page area and
// Nothing onto a text. The same picture onto a whole cover spread gives PictureCover. A cover
// template onto that spread gives Nothing; it acts only on a background.
TEST(PageDropRules, DropsFollowTheFirstMatchingRule) {
    const QStringList one = {QStringLiteral("a.jpg")};
    const QStringList three = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
    // The row's element id and slot set are filled in, but the expected RowEffect onto a text
    // depends only on the source and mode 11.
    TDragItem row = Item(S::EffectRow);
    row.EffectSlots = 2;
    row.EffectElement = QStringLiteral("id1");
    const struct {
        const char *name;
        TDragItem item;
        TDropCase c;
        A expected;
    } cases[] = {
        {"list onto a picture", Item(S::PictureList, one), {6, K::Picture, false}, A::SetPicture},
        {"clip-art preview onto a picture", Library(S::PicturePreview, 1), {8, K::Picture, false}, A::AddClipart},
        {"list without a current picture", Item(S::PictureList), {6, K::Picture, false}, A::Nothing},
        {"several from the list", Item(S::PictureList, three), {7, K::WholeSpread, false}, A::InsertPictures},
        {"list onto the free page area", Item(S::PictureList, one), {6, K::PageArea, false}, A::AddPicture},
        {"list onto a background", Item(S::PictureList, one), {6, K::Background, false}, A::PictureBackground},
        {"list onto the cover", Item(S::PictureList, one), {6, K::WholeSpread, true}, A::PictureCover},
        {"list onto a text", Item(S::PictureList, one), {6, K::Text, false}, A::Nothing},
        {"cover template onto a background", Template(S::CoverBox, false), {1, K::Background, true}, A::CoverTemplate},
        {"cover template onto the spread", Template(S::CoverBox, false), {1, K::WholeSpread, true}, A::Nothing},
        {"background onto the spread", Template(S::BackgroundBox, false), {3, K::WholeSpread, false},
         A::BackgroundTemplate},
        {"single background onto a page", Template(S::BackgroundBox, true), {2, K::Background, false},
         A::BackgroundTemplate},
        {"layout onto a background", Template(S::LayoutBox, true), {4, K::Background, false}, A::Layout},
        {"layout onto a picture", Template(S::LayoutBox, true), {4, K::Picture, false}, A::Nothing},
        {"content anywhere", Template(S::ContentBox, false), {9, K::WholeSpread, false}, A::Content},
        {"library effect onto a picture", Library(S::EffectBox), {10, K::Picture, false}, A::LibraryEffect},
        {"library effect onto nothing", Library(S::EffectBox), {10, K::None, false}, A::Nothing},
        {"effect row onto a text", row, {11, K::Text, false}, A::RowEffect},
        {"clip art onto the spread", Library(S::ClipartBox), {8, K::WholeSpread, false}, A::AddClipart},
        {"one outside file onto a picture", Item(S::Outside, one), {6, K::Picture, false}, A::SetPicture},
        {"one outside file onto a background", Item(S::Outside, one), {6, K::Background, false},
         A::PictureBackground},
        {"one outside file onto the cover", Item(S::Outside, one), {6, K::Background, true}, A::PictureCover},
        {"one outside file onto a text", Item(S::Outside, one), {6, K::Text, false}, A::Nothing},
        // Several files go to the picture frame, whatever is under the mouse.
        {"three outside files onto a picture", Item(S::Outside, three), {7, K::Picture, false}, A::InsertPictures},
    };
    // The trace carries the row's name, because several rows share a source.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseDropAction(c.item, c.c), c.expected);
    }
}

// Each double-click case is copied from creative and changes one or two fields. picture,
// background and text set the selection, coverBackground adds the cover spread, locked adds
// NoBackgroundEdit and middle marks a middle spread. The table shows cover templates and contents
// act even with plain. A picture needs creative mode or a selection. A single background needs a
// selected background, a spread background or layout needs a middle spread, and clip art needs
// creative mode.
TEST(PageDropRules, DoubleClicksFollowTheFirstMatchingRule) {
    const QStringList one = {QStringLiteral("a.jpg")};
    TDblClickCase creative;
    creative.CreativeMode = true;
    TDblClickCase picture = creative;
    picture.Selected = K::Picture;
    TDblClickCase background = creative;
    background.Selected = K::Background;
    TDblClickCase coverBackground = background;
    coverBackground.CoverSpread = true;
    TDblClickCase locked = background;
    locked.NoBackgroundEdit = true;
    TDblClickCase middle = creative;
    middle.MiddleSpread = true;
    TDblClickCase plain; // nothing selected, creative mode off
    TDblClickCase text = creative;
    text.Selected = K::Text;
    const struct {
        const char *name;
        TDragItem item;
        TDblClickCase c;
        A expected;
    } cases[] = {
        {"picture onto the selected picture", Item(S::PictureList, one), picture, A::SetPicture},
        {"picture with nothing selected", Item(S::PictureList, one), creative, A::AddPicture},
        {"nothing selected, creative mode off", Item(S::PictureList, one), plain, A::Nothing},
        {"picture onto the selected background", Item(S::PicturePreview, one), background, A::PictureBackground},
        {"picture onto the cover's background", Item(S::PictureList, one), coverBackground, A::PictureCover},
        {"background editing forbidden", Item(S::PictureList, one), locked, A::Nothing},
        {"cover template", Template(S::CoverBox, false), plain, A::CoverTemplate},
        {"single background on a selected background", Template(S::BackgroundBox, true), background,
         A::BackgroundTemplate},
        {"single background, nothing selected", Template(S::BackgroundBox, true), creative, A::Nothing},
        {"spread background on a middle spread", Template(S::BackgroundBox, false), middle, A::BackgroundTemplate},
        {"spread background elsewhere", Template(S::BackgroundBox, false), creative, A::Nothing},
        {"spread layout on a middle spread", Template(S::LayoutBox, false), middle, A::Layout},
        {"content", Template(S::ContentBox, false), plain, A::Content},
        {"effect onto the selected text", Library(S::EffectBox), text, A::LibraryEffect},
        {"effect onto a background", Library(S::EffectBox), background, A::Nothing},
        {"clip art in creative mode", Library(S::ClipartBox), creative, A::AddClipart},
        {"clip art, creative mode off", Library(S::ClipartBox), plain, A::Nothing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseDblClickAction(c.item, c.c), c.expected);
    }
}

// ---------------------------------------------------------------------------

class PictureImportTest : public MainWindowTest {
protected:
    // The base fixture's window comes first; on its fatal failure nothing else is set up. The
    // resample limit of 3000 written here is the number the large-picture test finds in its
    // question and in the copy's size.
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ProductConfig()->WriteString(QStringLiteral("settings"), QStringLiteral("imageresample"),
                                     QStringLiteral("3000"));
    }
    // A picture made by ImageMagick's convert.
    QString Make(const QString &Name, const QStringList &Args) {
        // The file goes last in convert's arguments, so ImageMagick chooses the format from Name's
        // extension. The exit code is checked without stopping the test, so a caller can still get
        // a path to a file that was never written.
        const QString file = Path(Name);
        const auto r = vtest::RunTool(QStringLiteral("convert"), Args + QStringList{file});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return file;
    }
    // A red-to-blue gradient of W by H pixels. Despite this helper's name, the format follows the
    // extension: "large.png" below is a PNG.
    QString Jpeg(const QString &Name, int W, int H) {
        return Make(Name, {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(W).arg(H),
                           QStringLiteral("gradient:red-blue")});
    }
    // Returns "width x height, format, quality" on one line, for example "3000x1875 JPEG 80" for
    // the resampled copy.
    QString Identify(const QString &File) {
        const auto r = vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"),
                                                                    QStringLiteral("%wx%h %m %Q"), File});
        return QString::fromUtf8(r.out).trimmed();
    }
};

// For each file, CheckImageImport must return true only when accepted and leave the name as it
// was. A refusal must show exactly one dialog whose text is the named message.
TEST_F(PictureImportTest, ChecksRefuseWhatCannotBePrinted) {
    VTEST_REQUIRE_TOOL("convert");
    const QString cmyk = Make(QStringLiteral("cmyk.jpg"), {QStringLiteral("-size"), QStringLiteral("64x48"),
                                                           QStringLiteral("xc:orange"), QStringLiteral("-colorspace"),
                                                           QStringLiteral("CMYK")});
    // ImageMagick writes its CMYK JPEGs as YCCK (Adobe transform 2); with
    // the transform byte at 0 the same file is plain CMYK.
    QByteArray bytes = vtest::ReadFileBytes(cmyk);
    // The patch is made at offset 11 from the "Adobe" marker. The two asserts stop the test if the
    // marker is missing or that byte is not 2, so an unrelated byte is never overwritten.
    const qsizetype adobe = bytes.indexOf("Adobe");
    ASSERT_GT(adobe, 0);
    ASSERT_EQ(bytes[adobe + 11], 2);
    bytes[adobe + 11] = 0;
    const QString plainCmyk = Path(QStringLiteral("plain-cmyk.jpg"));
    vtest::WriteFileBytes(plainCmyk, bytes);
    const QString ok = Jpeg(QStringLiteral("ok.jpg"), 64, 48);
    const QString bmp = Make(QStringLiteral("plain.bmp"), {QStringLiteral("-size"), QStringLiteral("8x8"),
                                                           QStringLiteral("xc:white")});
    // A file of four leading bytes followed by 200 zero bytes. It is expected to get
    // MsgImageInvalid, not the read error, so it is opened but refused.
    const QString broken = Path(QStringLiteral("broken.jpg"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(200, '\0'));
    }
    // A directory with a picture extension is expected to fail like a missing file, with
    // MsgImageReadError.
    QDir().mkpath(Path(QStringLiteral("folder.jpg")));
    const struct {
        QString file;
        const char *message; // null: accepted
    } cases[] = {
        {ok, nullptr},
        {Path(QStringLiteral("missing.jpg")), "MsgImageReadError"},
        {Path(QStringLiteral("folder.jpg")), "MsgImageReadError"},
        {broken, "MsgImageInvalid"},
        {cmyk, "MsgImageCMYKError"},
        {plainCmyk, "MsgImageCMYKError"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The dialog list is cleared for every case, so the count of 1 below refers to this file
        // only.
        dialogs_.shown.clear();
        QString name = c.file;
        EXPECT_EQ(CheckImageImport(name, &E()), c.message == nullptr);
        // The name is passed by reference. Staying equal shows that small accepted pictures are
        // not replaced by a copy.
        EXPECT_EQ(name, c.file);
        if (c.message) {
            ASSERT_EQ(dialogs_.shown.size(), 1);
            EXPECT_EQ(dialogs_.shown[0], DropsText(QLatin1String(c.message)));
        } else {
            EXPECT_TRUE(dialogs_.shown.isEmpty());
        }
    }
    // A format the product does not take as an original.
    ProductConfig()->WriteString(QStringLiteral("settings"), QStringLiteral("imageformats"), QStringLiteral(".jpg"));
    // The formats setting is written only after the loop, so the cases above ran with the
    // product's default formats. value(0) gives an empty string when no dialog was shown, so the
    // comparison fails without reading past the list.
    QString name = bmp;
    dialogs_.shown.clear();
    EXPECT_FALSE(CheckImageImport(name, &E()));
    EXPECT_EQ(dialogs_.shown.value(0), DropsText(QStringLiteral("MsgImageInvalid")));
}

// Uses the limit of 3000 set in SetUp. 3100 by 2000 is within 5 % (3100 ≤ 3150), so it passes
// unchanged without a question.
TEST_F(PictureImportTest, LargePicturesAreReducedToACopy) {
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("identify");
    // Within 5 % of the limit a picture passes as it is.
    const QString within = Jpeg(QStringLiteral("within.jpg"), 3100, 2000);
    QString name = within;
    EXPECT_TRUE(CheckImageImport(name, &E()));
    EXPECT_EQ(name, within);
    EXPECT_TRUE(dialogs_.shown.isEmpty());

    // 3200 is beyond 3150, so a question is asked. Cancel refuses the import, and no copy is
    // written.
    const QString large = Jpeg(QStringLiteral("large.png"), 3200, 2000);
    dialogs_.answers = {mrCancel};
    name = large;
    EXPECT_FALSE(CheckImageImport(name, &E()));
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(dialogs_.shown[0].contains(QStringLiteral("3000"))) << dialogs_.shown[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(ResampledCopyName()));

    // OK replaces the name with the resampled copy. Its longer side is cut to 3000 and the other
    // side scaled alike (2000 × 3000 / 3200 = 1875). The copy is a JPEG at quality 80, though the
    // source was a PNG.
    dialogs_.answers = {mrOk};
    name = large;
    EXPECT_TRUE(CheckImageImport(name, &E()));
    EXPECT_EQ(name, ResampledCopyName());
    EXPECT_TRUE(name.endsWith(QStringLiteral("/resample.jpg")));
    EXPECT_EQ(Identify(name), QStringLiteral("3000x1875 JPEG 80"));

    // Switched off: no question, the answer counts as OK; the copy is
    // written again under the same name.
    UserIniWriteValue(QStringLiteral("messages"), QStringLiteral("imagetoobig"), false, false);
    dialogs_.shown.clear();
    name = Jpeg(QStringLiteral("tall.jpg"), 1000, 3400);
    EXPECT_TRUE(CheckImageImport(name, &E()));
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    EXPECT_EQ(name, ResampledCopyName());
    EXPECT_EQ(Identify(name), QStringLiteral("882x3000 JPEG 80"));
}

// ---------------------------------------------------------------------------

class PageDropsTest : public PictureImportTest {
protected:
    // A drag of another program's files over a point of the page view (its
    // centre when none), then dropped there; whether the page view accepted it.
    bool DropFiles(const QStringList &Files, QPoint At = QPoint(-1, -1)) {
        // Local-file URLs are the only payload, as a file manager's drag would carry.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &f : Files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        QWidget *viewport = M().PageView()->viewport();
        // A point with a negative x means the viewport's centre, so callers pass a found point
        // only when they need a particular target.
        const QPointF at = At.x() >= 0 ? QPointF(At) : QPointF(viewport->width() / 2.0, viewport->height() / 2.0);
        // Enter, move and drop are sent in that order, as a real drag does. The drag is refused as
        // soon as the page view declines enter or move, so a refused drag is never dropped.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        // The drop is handled once the drag has ended.
        QCoreApplication::sendPostedEvents(M().Drops(), QEvent::MetaCall);
        return drop.isAccepted();
    }
};

// Size -9999 keeps the picture's own size and X -10000 centres it. A 600 by 300 picture is
// expected at 100 by 50, keeping its 2:1 shape. The new element becomes the selection.
TEST_F(PageDropsTest, PlacedPicturesAreNewElementsOrFillTheirTarget) {
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(NewBook());
    HandleModals();
    M().show();
    E().Navigate(1, true);
    E().SetCreativeMode(true);
    const QString wide = Jpeg(QStringLiteral("wide.jpg"), 600, 300);
    M().PlaceImageFile(wide, nullptr, 1, -9999, -9999, -10000, -10000);
    auto *image = dynamic_cast<TFBImageObject *>(E().Selected);
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->Width, 100.0f);
    EXPECT_FLOAT_EQ(image->Height, 50.0f);
    EXPECT_EQ(PictureFileOf(*image->Ini), wide);

    // The "|" in the name checks that such a character survives in the picture record unchanged.
    const QString other = Jpeg(QStringLiteral("other|name.jpg"), 300, 300);
    // With a target, no element is added: the same image element now shows the other file.
    M().PlaceImageFile(other, image, 1, -9999, -9999, -10000, -10000);
    EXPECT_EQ(PictureFileOf(*image->Ini), other);
    // The slot the other dialogs place their pictures with.
    M().PlaceImageFile(Path(QStringLiteral("missing.jpg")), nullptr, 1, 30, 30, -10000, -10000);
    EXPECT_EQ(dialogs_.shown.value(0), DropsText(QStringLiteral("MsgImageReadError")));
    EXPECT_EQ(E().Selected, image);
}

// Places a dropped file onto the background of the left page of a middle spread and checks that
// the right page is untouched.
TEST_F(PageDropsTest, AFileDroppedBesideThePicturesBecomesThatPagesBackground) {
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(NewBook());
    HandleModals();
    M().show();
    // The scan below needs a laid-out viewport, so the test waits up to 5 s for it to be wider
    // than 100 pixels.
    ASSERT_TRUE(WaitFor([this] { return M().PageView()->viewport()->width() > 100; }, 5000));
    E().Navigate(2, true);
    E().SetCreativeMode(true);
    auto *spread = dynamic_cast<TFBDoublePage *>(E().GetCurrentDoublePage());
    ASSERT_NE(spread, nullptr);
    ASSERT_TRUE(spread->Left && spread->Right);
    TFBLayoutObject *left = spread->Left->GetBackground();
    ASSERT_NE(left, nullptr);
    // A point of the left page where only its background lies.
    QPoint point(-1, -1);
    const QSize size = M().PageView()->viewport()->size();
    // Tool mode 6 is the single-picture drag mode of the rules, so UpdateDropTarget judges each
    // point as such a drag would. The scan runs in 10-pixel steps over the left third of the
    // viewport. It stops at the first point whose hover is the left background itself, with no
    // pseudo part.
    E().SetToolMode(6, 0);
    for (int y = 10; y < size.height() && point.x() < 0; y += 10)
        for (int x = 10; x < size.width() / 3 && point.x() < 0; x += 10)
            if (E().UpdateDropTarget(x, y, 0) && E().Hover.Object == left && E().Hover.Pseudo == TFBHover::None)
                point = QPoint(x, y);
    // The tool mode and hover are reset, so the real drop below starts from an idle editor.
    E().SetToolMode(0, 0);
    E().SetHoverObject(TFBHover());
    ASSERT_GE(point.x(), 0) << "no point of the left page's background";
    // Reads the "data" value of a page's first record, or an empty string when the page has none.
    const auto data = [](const TFBSinglePage &Page) {
        const TFBObjectIni *b = Page.RecordList().value(0);
        return b ? b->ReadString(QStringLiteral("data")) : QString();
    };
    const QString leftBefore = data(*spread->Left);
    const QString rightBefore = data(*spread->Right);
    const QString a = Jpeg(QStringLiteral("beside.jpg"), 320, 240);
    EXPECT_TRUE(DropFiles({a}, point));
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << dialogs_.shown.join(u'\n').toStdString();
    // The picture is copied into the project as the page's own background.
    EXPECT_NE(data(*spread->Left), leftBefore);
    EXPECT_TRUE(data(*spread->Left).startsWith(QStringLiteral("{home}"))) << data(*spread->Left).toStdString();
    EXPECT_EQ(data(*spread->Right), rightBefore);
    EXPECT_EQ(E().ToolMode, 0);
}

TEST_F(PageDropsTest, FilesOfOtherProgramsDroppedOnThePage) {
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(NewBook());
    HandleModals();
    M().show();
    ASSERT_TRUE(WaitFor([this] { return M().PageView()->viewport()->width() > 100; }, 5000));
    QStringList inserted;
    // Captures the files handed to the picture frame in place of inserting them.
    MainEntries().InsertImageFiles = [&inserted](const QStringList &Files) { inserted = Files; };
    const QString a = Jpeg(QStringLiteral("a.jpg"), 320, 240);
    const QString b = Jpeg(QStringLiteral("b.jpg"), 320, 240);
    const QString c = Jpeg(QStringLiteral("c.jpg"), 320, 240);
    // A text file with a picture extension. The page view refuses it at once, so the extension
    // alone is not enough for a file to be taken.
    QFile text(Path(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    // Nothing usable: refused at once.
    EXPECT_FALSE(DropFiles({text.fileName()}));
    // Three go to the picture frame.
    EXPECT_TRUE(DropFiles({a, text.fileName(), b, c}));
    // The text file is left out and the others keep their order. Three outside files go to the
    // frame whatever lies under the mouse.
    EXPECT_EQ(inserted, QStringList({a, b, c}));
    EXPECT_EQ(E().ToolMode, 0);

    // One on the cover spread becomes the cover.
    E().Navigate(0, true);
    ASSERT_EQ(E().GetCurrentDoublePage()->Place().Part, spCover);
    EXPECT_TRUE(DropFiles({a}));
    EXPECT_TRUE(dialogs_.shown.isEmpty()) << dialogs_.shown.join(u'\n').toStdString();
    const auto *cover = dynamic_cast<TFBDoublePage *>(E().GetCurrentDoublePage());
    ASSERT_NE(cover, nullptr);
    // Searches every record of both pages, because the test does not depend on which record holds
    // the cover picture.
    bool found = false;
    for (const TFBSinglePage *page : {cover->Left.get(), cover->Right.get()})
        if (page)
            for (const TFBObjectIni *record : page->RecordList())
                found = found || PictureFileOf(*record) == a;
    EXPECT_TRUE(found);
    EXPECT_EQ(E().ToolMode, 0);

    // A CMYK one is refused there too.
    const QString cmyk = Make(QStringLiteral("cmyk.jpg"), {QStringLiteral("-size"), QStringLiteral("64x48"),
                                                           QStringLiteral("xc:orange"), QStringLiteral("-colorspace"),
                                                           QStringLiteral("CMYK")});
    // The accept result is ignored; only the CMYK refusal message is checked.
    DropFiles({cmyk});
    EXPECT_EQ(dialogs_.shown.value(0), DropsText(QStringLiteral("MsgImageCMYKError")));
}

} // namespace
namespace {

// A picture placed where nothing says where (a QR code, a new empty
// picture) lands centred on one page: the page the user clicked on (its
// background or an element on it), else the spread's own page; never
// across the fold of a two-page spread.
TEST_F(PageDropsTest, PicturesAtTheDefaultPlaceLandOnOnePage) {
    // Each case names a spread, what is selected or added before placing, and whether the right
    // page should receive the picture. Elements placed in earlier rounds stay on their spreads.
    VTEST_REQUIRE_TOOL("convert");
    ASSERT_TRUE(NewBook());
    HandleModals();
    const QString code = Jpeg(QStringLiteral("code.jpg"), 300, 300);
    enum TClick { None, LeftBackground, RightBackground, RightElement };
    const struct {
        const char *name;
        int spread;
        TClick click;
        bool right;
    } cases[] = {
        {"middle, nothing clicked", 2, None, false},
        {"middle, right page clicked", 2, RightBackground, true},
        {"middle, left page clicked", 2, LeftBackground, false},
        {"middle, element on the right page", 3, RightElement, true},
        {"first spread", 1, None, true},
        {"last spread", 4, None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        E().Navigate(c.spread, true);
        auto *spread = dynamic_cast<TFBDoublePage *>(E().GetCurrentDoublePage());
        ASSERT_NE(spread, nullptr);
        TFBSinglePage *page = c.right ? spread->Right.get() : spread->Left.get();
        switch (c.click) {
        case None: E().SetSelectedObject(nullptr); break;
        case LeftBackground: E().SetSelectedObject(spread->Left->GetBackground()); break;
        case RightBackground: E().SetSelectedObject(spread->Right->GetBackground()); break;
        case RightElement: {
            // 40 past the right page's offset puts the new text element on the right page, which
            // the next assert confirms.
            float x = spread->Right->GetOffset() + 40;
            TFBLayoutObject *e = E().ObjectAdd(otText, QString(), x, 40, 30, 20, 0, StateBit(losSelected));
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->Ini->Page, spread->Right.get());
            break;
        }
        }
        // The QR code's way and the Object menu's new picture.
        M().PlaceImageFile(code, nullptr, StateBit(losSelected), 30, 30, -10000, -10000);
        TFBLayoutObject *placed = E().Selected;
        TFBLayoutObject *added = E().ObjectAdd(otImage, QString(), -10000, -10000, 130, 90, 0, 0);
        for (TFBLayoutObject *e : {placed, added}) {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Ini->Page, page);
            EXPECT_FLOAT_EQ(e->X, page->Width / 2);
            EXPECT_LE(e->X + e->Width / 2, page->Width) << "across the fold";
        }
    }
}

// A photograph taken with the camera turned is placed upright: its box
// has the upright shape, the page and everything that reads the record's
// adjustments (the copy, the image editor, the order) show it upright, and
// the user's file stays as it was.
TEST_F(PageDropsTest, CameraPhotographsArePlacedUpright) {
    // For each orientation value from 0 to 8 that WriteTurnedPhoto takes, the placed box must be
    // wider than tall. The page image and the clipboard picture must have no upright fault, and
    // the file's bytes must stay the same.
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("exiftool");
    ASSERT_TRUE(NewBook());
    HandleModals();
    E().Navigate(2, true);
    for (int orientation = 0; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file = Path(QStringLiteral("camera%1.jpg").arg(orientation));
        const QString fault = camtest::WriteTurnedPhoto(file, orientation);
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
        const QByteArray before = vtest::ReadFileBytes(file);
        // At its own size, as a double click places it.
        M().PlaceImageFile(file, nullptr, StateBit(losSelected), -9999, -9999, -10000, -10000);
        auto *image = dynamic_cast<TFBImageObject *>(E().Selected);
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->Width, image->Height);
        EXPECT_EQ(camtest::UprightFault(image->ImageCache->Filtered.Image()), "") << "the page";
        EXPECT_EQ(camtest::UprightFault(image->ClipboardPicture()), "") << "the adjustments";
        EXPECT_EQ(vtest::ReadFileBytes(file), before);
        // The image is deleted, so the next round's Selected is the newly placed picture and not
        // an earlier one.
        E().DeleteObject(false, image);
    }
}

} // namespace
