// Spreads: sizes and kinds, thumbnails and JPEG pictures judged by
// identify, jpeginfo and ImageMagick's Lanczos, captions in both
// directions, spread-wide layouts, redistribution, saving by spread
// number, defaults from the style (script defaults too) and the editor's
// new spread, clear and paint modes.

#include "document/model/tests/pages_fixture.h"

#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_script.h"
#include "document/model/object_ini_keys.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/files/atomic_file.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using ftest::LayerFactory;
using ptest::Ids;
using ptest::PagesTest;
using ptest::RightToLeft;

namespace {

// Gradients with hard edges, as a function of the place in the buffer, so
// that the same picture can be made at any size.
TColor32 PatternAt(int x, int y, int w, int h) {
    const double u = (x + 0.5) / w, v = (y + 0.5) / h;
    const int edge = (static_cast<int>(u * 14) + static_cast<int>(v * 10)) % 2;
    return Color32(static_cast<int>(255 * u), static_cast<int>(255 * v), edge ? 230 : 20);
}

// An element layer that paints the pattern over the whole buffer.
class PatternLayer : public TFBLayoutObject {
public:
    using TFBLayoutObject::TFBLayoutObject;

protected:
    void Paint(Bitmap32 &buffer) override {
        for (int y = 0; y < buffer.Height(); ++y)
            for (int x = 0; x < buffer.Width(); ++x)
                buffer.SetPixel(x, y, PatternAt(x, y, buffer.Width(), buffer.Height()));
    }
};

std::unique_ptr<TFBLayoutObject> MakePatternLayer(TFBObjectHost *edit, quint8 mode, TFBLayerImage *image,
                                                  TFBObjectIni *ini) {
    return std::make_unique<PatternLayer>(edit, mode, ini, image ? image->Layers(mode) : nullptr);
}

QSize IdentifySize(const QString &file) {
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), file});
    const QStringList f = QString::fromLatin1(r.out).split(u' ');
    return f.size() == 2 ? QSize(f[0].toInt(), f[1].toInt()) : QSize();
}

} // namespace

TEST_F(PagesTest, SpreadSizesAndKindsFollowTheProjectLayout) {
    const struct {
        int layout, part;
        quint8 kind;
        float width;
    } cases[] = {
        {0, spCover, skTwoPages, 420}, {0, spMiddle, skTwoPages, 414}, {1, spCover, skOnePageCover, 420},
        {1, spFirst, skOnePage, 210},  {1, spMiddle, skTwoPages, 414}, {2, spMiddle, skOnePage, 210},
        {3, spCover, skOnePageCover, 420}, {3, spLast, skOnePage, 210},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " part " << c.part);
        SetFormat(c.layout, 210, 297, 3);
        TFBDoublePage &s = AddSpread(c.part);
        EXPECT_EQ(s.SpreadKind, c.kind);
        EXPECT_EQ(s.Width, c.width);
        EXPECT_EQ(s.Height, 297);
        EXPECT_EQ(s.Left->Width, c.part == spCover ? 420 : 210);
    }
}

TEST_F(PagesTest, ThumbnailsFitTheBoxAndHatchTheMissingPage) {
    VTEST_REQUIRE_TOOL("identify");
    const struct {
        int layout, part;
        float w, h;
        bool rtl;
        QSize size;
        int hatchedHalf; // -1 none, 0 left, 1 right
    } cases[] = {
        {0, spMiddle, 210, 297, false, {100, 71}, -1},
        {2, spMiddle, 297, 420, false, {50, 71}, -1},
        {0, spFirst, 210, 297, false, {100, 71}, 0},
        {0, spFirst, 210, 297, true, {100, 71}, 1},
        {0, spLast, 210, 297, false, {100, 71}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " part " << c.part << " rtl " << c.rtl);
        RightToLeft direction(c.rtl);
        SetFormat(c.layout, c.w, c.h, 0);
        Edit().Spreads.clear();
        TFBDoublePage &s = AddSpread(c.part);
        const QImage &thumb = s.GetThumbnail(true);
        EXPECT_EQ(thumb.size(), c.size);
        TZuMemIniFile index;
        s.SaveToFile(index, -1);
        const QString file = home_ + QStringLiteral("/0.bmp");
        EXPECT_EQ(IdentifySize(file), c.size);
        // Inside the frame: the hatch's grey shows only in the empty half.
        const auto grey = [&](int x) {
            for (int y = 1; y < thumb.height() - 1; ++y)
                if (qRed(thumb.pixel(x, y)) < 250)
                    return true;
            return false;
        };
        EXPECT_EQ(grey(c.size.width() / 4), c.hatchedHalf == 0);
        EXPECT_EQ(grey(c.size.width() * 3 / 4), c.hatchedHalf == 1);
        // A stored thumbnail is taken as it is; a damaged one is made again.
        s.Thumbnail = QImage();
        EXPECT_EQ(s.GetThumbnail(false).size(), c.size);
        vtest::WriteFileBytes(file, "BM broken");
        s.Thumbnail = QImage();
        EXPECT_EQ(s.GetThumbnail(false).size(), c.size);
    }
}

// A pending thumbnail (the strip renders it when idle) shows the spread as it
// was: a reader and a save get a fresh render, never the old image nor the
// file stored for it, whether there was an old image or none.
TEST_F(PagesTest, PendingThumbnailIsRenderedForReadersAndTheSave) {
    TFBDoublePage &s = AddSpread(spMiddle);
    const QImage fresh = s.GetThumbnail(true);
    QImage old(fresh.size(), QImage::Format_RGB32);
    old.fill(Qt::red);
    const QString file = home_ + u'/' + QString::number(s.GetIndex()) + QStringLiteral(".bmp");
    for (const bool hadImage : {true, false}) {
        SCOPED_TRACE(hadImage ? "old image" : "no image");
        TZuMemIniFile index;
        s.Thumbnail = old;
        s.SaveToFile(index, -1); // the stored file is the old image
        s.Thumbnail = hadImage ? old : QImage();
        s.ThumbnailPending = true;
        int before = SpreadRenderCount();
        EXPECT_EQ(s.GetThumbnail(false), fresh);
        EXPECT_EQ(SpreadRenderCount() - before, 1);
        EXPECT_FALSE(s.ThumbnailPending);
        before = SpreadRenderCount();
        s.GetThumbnail(false);
        EXPECT_EQ(SpreadRenderCount(), before) << "rendered once";

        s.Thumbnail = hadImage ? old : QImage();
        s.ThumbnailPending = true;
        EXPECT_TRUE(s.SaveToFile(index, -1));
        EXPECT_FALSE(s.ThumbnailPending);
        EXPECT_EQ(QImage(file, "BMP").convertToFormat(QImage::Format_RGB32), fresh) << "the save wrote the render";
    }
}

// A save that finds the thumbnail and its file as it left them writes
// nothing; a file changed by anyone else, or a changed thumbnail, is
// written again.
TEST_F(PagesTest, SavedThumbnailIsWrittenAgainOnlyWhenItOrItsFileChanged) {
    TFBDoublePage &s = AddSpread(spMiddle);
    s.GetThumbnail(true);
    const QString file = home_ + u'/' + QString::number(s.GetIndex()) + QStringLiteral(".bmp");
    const auto save = [&] {
        TZuMemIniFile index;
        AtomicFileBatch batch;
        QString error;
        EXPECT_TRUE(s.SaveToFile(index, -1, &batch));
        EXPECT_EQ(batch.Targets(), QStringList{file});
        EXPECT_TRUE(batch.Commit(&error)) << error.toStdString();
    };
    const auto encoded = [&] {
        QByteArray bytes;
        EXPECT_TRUE(EncodeBmp(s.Thumbnail, bytes));
        return bytes;
    };
    save();
    save(); // compared with the file, found the same
    const QDateTime written = QFileInfo(file).lastModified();
    save();
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    EXPECT_EQ(vtest::ReadFileBytes(file), encoded());

    QByteArray other = encoded();
    other[other.size() - 1] = char(other[other.size() - 1] ^ 0x55); // same size, other bytes
    vtest::WriteFileBytes(file, other);
    save();
    EXPECT_EQ(vtest::ReadFileBytes(file), encoded()) << "the file changed under the save";

    s.Thumbnail.fill(Qt::red);
    save();
    EXPECT_EQ(vtest::ReadFileBytes(file), encoded()) << "the thumbnail changed";
    QImage red(s.Thumbnail.size(), QImage::Format_RGB32);
    red.fill(Qt::red);
    EXPECT_EQ(QImage(file, "BMP").convertToFormat(QImage::Format_RGB32), red);
}

TEST_F(PagesTest, JpegPicturesAreLanczosReductionsOfTheDoubleSizePainting) {
    VTEST_REQUIRE_TOOL("jpeginfo");
    VTEST_REQUIRE_TOOL("identify");
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("compare");
    LayerFactory pattern("TFBClipartObject", MakePatternLayer);
    SetFormat(0, 210, 297, 3);
    TFBDoublePage &s = AddSpread(spMiddle);
    AddWithData(*s.Left, otClipart, QStringLiteral("50;50;20;20;0"));
    s.Changed = 1;

    QString jpeg;
    s.RenderToJpeg(300, 85, jpeg);
    ASSERT_FALSE(jpeg.isEmpty());
    EXPECT_EQ(s.Changed, 0);
    EXPECT_TRUE(jpeg.startsWith(QDir::tempPath())) << jpeg.toStdString();
    EXPECT_EQ(QFileInfo(jpeg).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const vtest::ToolResult check = vtest::RunTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), jpeg});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    const vtest::ToolResult quality =
        vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%Q %w %h"), jpeg});
    const int h = static_cast<int>(std::lround(300 / (static_cast<double>(s.WidthPx()) / s.HeightPx())));
    EXPECT_EQ(QString::fromLatin1(quality.out), QStringLiteral("85 300 %1").arg(h));
    QFile::remove(jpeg);

    // Our reduction against ImageMagick's of the same double-size painting.
    Bitmap32 ours;
    ASSERT_TRUE(s.RenderSpread(ours, 150, 106, 2));
    QImage twice(300, 212, QImage::Format_RGB32);
    for (int y = 0; y < twice.height(); ++y)
        for (int x = 0; x < twice.width(); ++x)
            twice.setPixel(x, y, PatternAt(x, y, twice.width(), twice.height()));
    const QString source = Path(QStringLiteral("twice.png")), theirs = Path(QStringLiteral("theirs.png"));
    const QString mine = Path(QStringLiteral("ours.png"));
    ASSERT_TRUE(twice.save(source));
    ASSERT_TRUE(ours.Image().convertToFormat(QImage::Format_RGB32).save(mine));
    ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"), {source, QStringLiteral("-filter"), QStringLiteral("Lanczos"),
                                                         QStringLiteral("-resize"), QStringLiteral("50%"), theirs})
                  .exitCode,
              0);
    EXPECT_GT(vtest::MagickPsnr(mine, theirs), 30.0);
}

TEST_F(PagesTest, CaptionsInBothDirections) {
    // Fields 1..28 named after their number; 12 to 23 are the months.
    QStringList fields;
    for (int k = 1; k <= 28; ++k)
        fields << QStringLiteral("F%1").arg(k);
    const QString captions = fields.join(u';');
    const struct {
        int layout, part, type, index, pages, month;
        bool rtl;
        const char *caption;
    } cases[] = {
        {0, spCover, 0, 0, 24, 0, false, "F9"},
        {0, spFirst, 0, 1, 24, 0, false, "F10 1"},
        {0, spFirst, 0, 1, 24, 0, true, "1 F10"},
        {0, spMiddle, 0, 2, 24, 0, false, "F10 2+3"},
        {0, spMiddle, 0, 2, 24, 0, true, "3+2 F10"},
        {0, spLast, 0, 13, 24, 0, false, "F10 24"},
        {0, spLast, 0, 13, 24, 0, true, "24 F10"},
        {1, spCover, 0, 0, 24, 0, false, ""},
        {1, spFirst, 0, 0, 24, 0, false, "F3"},
        {1, spMiddle, 0, 1, 24, 0, true, "2+3 F10"},
        {1, spLast, 0, 12, 24, 0, false, "F4"},
        {2, spMiddle, 2, 5, 12, 0, false, "F10 5"},
        {2, spMiddle, 3, 1, 12, 0, false, "F12"},
        {2, spCover, 3, 0, 12, 0, false, "F23"}, // before the first month: December
        {2, spMiddle, 3, 3, 12, 11, false, "F13"},
        {2, spMiddle, 7, 3, 12, 0, false, "F13"},
        {2, spMiddle, 6, 4, 12, 0, false, "F27 4"},
        {2, spMiddle, 4, 4, 12, 0, false, ""},
        {3, spMiddle, 8, 2, 12, 0, false, "F24"},
        {3, spLast, 0, 2, 12, 0, false, "F4"},
    };
    for (const auto &c : cases) {
        TCaptionPlace p;
        p.ProjectLayout = c.layout;
        p.Part = c.part;
        p.Type = c.type;
        p.Index = c.index;
        p.PageCount = c.pages;
        p.FirstMonth = c.month;
        p.RightToLeft = c.rtl;
        EXPECT_EQ(SpreadCaption(captions, p), QLatin1String(c.caption))
            << "layout " << c.layout << " part " << c.part << " type " << c.type << " index " << c.index;
    }
}

TEST_F(PagesTest, PageNumbersByLayout) {
    SetFormat(0, 210, 297, 3);
    AddSpread(spCover);
    AddSpread(spFirst);
    TFBDoublePage &middle = AddSpread(spMiddle);
    TFBDoublePage &last = AddSpread(spLast);
    EXPECT_EQ(middle.GetPageNumber(false), 2);
    EXPECT_EQ(middle.Right->GetPageNumber(), 3);
    EXPECT_EQ(last.GetPageNumber(false), Edit().GetPageCount());
    Edit().BookFormat.ProjectLayout = 1;
    EXPECT_EQ(middle.GetPageNumber(true), 5);
    Edit().BookFormat.ProjectLayout = 2;
    EXPECT_EQ(middle.GetPageNumber(true), 2);
}

TEST_F(PagesTest, SpreadWideLayoutSplitsAtTheLeftPagesInnerEdge) {
    SetFormat(0, 210, 297, 3);
    TFBDoublePage &s = AddSpread(spMiddle);
    // 207 = Left.Width - BleedX: still the left page; beyond it the right.
    const QString file = WriteFile(QStringLiteral("lib/wide.data"),
                                   "[common]\n"
                                   "[0;img;a]\nposition=207.000;100.000;20.000;20.000;0.000\n"
                                   "[0;img;b]\nposition=300.000;100.000;20.000;20.000;0.000\n");
    s.ApplySpreadLayout(file);
    ASSERT_EQ(s.Left->RecordList().size(), 1);
    ASSERT_EQ(s.Right->RecordList().size(), 1);
    EXPECT_EQ(s.Left->RecordList()[0]->GetPosition().X, 207);
    EXPECT_EQ(s.Right->RecordList()[0]->GetPosition().X, 300 - 204);
    // The template file itself is never written.
    EXPECT_TRUE(vtest::ReadFileBytes(file).contains("207.000"));
    EXPECT_TRUE(vtest::ReadFileBytes(file).contains("300.000"));
}

TEST_F(PagesTest, RedistributionMovesElementsAcrossTheMiddleButNotPageNumbers) {
    LayerFactory clips("TFBClipartObject", MakePatternLayer);
    LayerFactory numbers("TFBPageNumberObject", MakePatternLayer);
    SetFormat(0, 210, 297, 3);
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBObjectIni &moving = AddWithData(*s.Left, otClipart, QStringLiteral("100;50;20;20;0"));
    TFBObjectIni &number = AddWithData(*s.Left, otPageNumber, QStringLiteral("100;50;20;20;0"));
    TFBObjectIni &staying = AddWithData(*s.Right, otClipart, QStringLiteral("100;50;20;20;0"));
    for (TFBObjectIni *r : {&moving, &number, &staying})
        ASSERT_NE(r->CreateLayer(&Edit().LayerImage, 0), nullptr);
    moving.Layer->X = 250;
    number.Layer->X = 250;
    staying.Layer->X = 100;
    s.RedistributeByPosition();
    EXPECT_EQ(moving.Page, s.Right.get());
    EXPECT_EQ(moving.GetPosition().X, 100 - 204);
    EXPECT_EQ(moving.Layer->X, 250 - 204);
    EXPECT_EQ(number.Page, s.Left.get());
    EXPECT_EQ(staying.Page, s.Right.get());
}

TEST_F(PagesTest, SavingSpreadFourWritesPagesEightAndNine) {
    for (int i = 0; i < 5; ++i)
        AddSpread(i == 0 ? spCover : spMiddle);
    auto &s = static_cast<TFBDoublePage &>(*Edit().Spreads[4]);
    AddWithData(*s.Left, otText, QStringLiteral("1;1;1;1;0"));
    AddWithData(*s.Right, otImage, QStringLiteral("1;1;1;1;0"));
    s.GetThumbnail(true);
    TZuMemIniFile index;
    s.SaveToFile(index, -1);
    const QStringList sections = index.ReadSections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_TRUE(sections[0].startsWith(QLatin1String("8;txt;")));
    EXPECT_TRUE(sections[1].startsWith(QLatin1String("9;img;")));
    EXPECT_TRUE(QFileInfo::exists(home_ + QStringLiteral("/4.bmp")));

    // Read back into a fresh spread of the same place.
    Edit().Spreads.push_back(std::make_unique<TFBDoublePage>(&Edit()));
    std::swap(Edit().Spreads[4], Edit().Spreads.back());
    auto &loaded = static_cast<TFBDoublePage &>(*Edit().Spreads[4]);
    loaded.Part = spMiddle;
    loaded.LoadFromFile(index, false);
    EXPECT_EQ(loaded.Left->RecordList().size(), 1);
    EXPECT_EQ(loaded.Right->RecordList().size(), 1);
    EXPECT_FALSE(loaded.IsLayoutModified());
    loaded.Left->RecordList()[0]->WriteValue(objectkeys::Position, QStringLiteral("2;2;2;2;0"));
    EXPECT_TRUE(loaded.IsLayoutModified());
}

TEST_F(PagesTest, StyleDefaultsFillNewSpreadsAndScriptDefaultsRunWhereverTheyStand) {
    ptest::Placeholder layouts(QStringLiteral("layout"), Path(QStringLiteral("lib/layout")));
    ptest::Placeholder backgrounds(QStringLiteral("background"), Path(QStringLiteral("lib/background")));
    WriteFile(QStringLiteral("lib/layout/two.data"), "[common]\n[0;img;a]\nposition=50;50;20;20;0\n"
                                                      "[0;img;b]\nposition=80;50;20;20;0\n");
    WriteFile(QStringLiteral("lib/layout/one.data"), "[common]\n[0;txt;a]\nposition=50;50;20;20;0\n");
    WriteFile(QStringLiteral("lib/background/paper.data"), "[common]\ntype=solid\ncolor=#FFEEDDCC\noptions=4\n");
    Edit().StyleIni = TZuMemIniFile::FromText(QStringLiteral("[background]\ndefault_middle=paper\n"
                                                              "[layout]\ndefault_middle=x{script:PickLayout(1)}\n"
                                                              "default_first=one\n"));
    TFBScript &script = *Edit().ScriptEngine;
    script.GetScriptLines() = QStringList{
        QStringLiteral("function PickLayout(n: Integer): String;"),
        QStringLiteral("begin if GetPropertyInt('doublepagepart') = 1 then Result := 'one' else Result := 'two'; end;"),
        QStringLiteral("begin end.")};
    ASSERT_TRUE(script.Compile()) << script.Messages.join(u'\n').toStdString();
    SetFormat(0, 210, 297, 3);
    Edit().AddSpread(0, spFirst);
    Edit().AddSpread(1, spMiddle);
    ASSERT_EQ(Edit().Spreads.size(), 2u);
    auto &first = static_cast<TFBDoublePage &>(*Edit().Spreads[0]);
    auto &middle = static_cast<TFBDoublePage &>(*Edit().Spreads[1]);
    EXPECT_TRUE(first.Left->RecordList().isEmpty());
    EXPECT_EQ(Ids(first.Right->RecordList()), QStringLiteral("txt"));
    EXPECT_EQ(Ids(middle.Left->RecordList()), QStringLiteral("bgd,img,img"));
    EXPECT_EQ(Ids(middle.Right->RecordList()), QStringLiteral("bgd,txt"));
    EXPECT_EQ(middle.Left->TemplateName, QStringLiteral("{background}\\paper"));
    EXPECT_EQ(middle.Left->RecordList()[0]->ReadString(QStringLiteral("color")), QStringLiteral("#FFEEDDCC"));
    EXPECT_EQ(middle.Left->EffectiveOptions, poNoCreativeMode);
    EXPECT_EQ(middle.Thumbnail.height(), 71);
    EXPECT_FALSE(middle.LayoutSignature.isEmpty());
    EXPECT_EQ(script.Properties.GetValue(QStringLiteral("doublepageindex")), QStringLiteral("1"));
}

TEST_F(PagesTest, ClearEmptiesTheProjectAndItsWorkFolderTree) {
    AddSpread(spMiddle);
    WriteFile(QStringLiteral("home/a.image"), "x");
    WriteFile(QStringLiteral("home/lib/00/210/layout/one.data"), "x");
    Edit().NoProject = false;
    Edit().CurrentSpread = 0;
    Edit().Clear();
    EXPECT_TRUE(Edit().Spreads.empty());
    EXPECT_TRUE(Edit().NoProject);
    EXPECT_EQ(Edit().CurrentSpread, -1);
    EXPECT_TRUE(QDir(home_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo(home_).isDir());
}

TEST_F(PagesTest, PaintModesBuildTheirStageLists) {
    const auto stages = [&](quint8 mode) {
        Edit().SetPaintMode(mode);
        QStringList out;
        const TPaintStages &list = view_->image.PaintStages();
        for (int i = 0; i < list.Count(); ++i)
            out << (list[i].Stage == PST_CUSTOM ? QString::number(list[i].Parameter)
                                                : QStringLiteral("s%1").arg(list[i].Stage));
        return out.join(u',');
    };
    Edit().ProductNumber = 0;
    Edit().WorkspaceMode = 0;
    EXPECT_EQ(stages(0), QStringLiteral("s2,0"));
    EXPECT_EQ(stages(1), QStringLiteral("s2,0,20,30,40,50,60,61"));
    EXPECT_EQ(stages(2), QStringLiteral("s5"));
    EXPECT_EQ(stages(3), QString());
    EXPECT_EQ(stages(4), QStringLiteral("s2,1,10,20"));
    EXPECT_EQ(Edit().PaintMode, 4);
    Edit().StyleIni = TZuMemIniFile::FromText(QStringLiteral("[layers]\ncount=2\ntype=canvas\nnodefault=1\n"));
    Edit().ProductNumber = 5;
    Edit().WorkspaceMode = 2;
    EXPECT_EQ(stages(1), QStringLiteral("s2,10,20,11,31,12,60"));
    EXPECT_EQ(stages(2), QStringLiteral("10,s5,11"));
    EXPECT_EQ(stages(4), QStringLiteral("s2,10,20"));
}

TEST_F(PagesTest, UpdateThumbnailRendersTheViewAndPutsItsModeAndLayersBack) {
    LayerFactory pattern("TFBClipartObject", MakePatternLayer);
    SetFormat(0, 210, 297, 0);
    TFBDoublePage &s = AddSpread(spMiddle);
    TFBObjectIni &clip = AddWithData(*s.Left, otClipart, QStringLiteral("50;50;20;20;0"));
    TFBEdit &e = Edit();
    e.SetWorkspaceSize(50, 60, s.Height, s.Width);
    e.CurrentSpread = 0;
    s.CreateLayers(&e, &e.LayerImage, 0);
    ASSERT_TRUE(clip.Layer);
    e.SetPaintMode(1);
    const int stages = view_->image.PaintStages().Count();
    int pages = 0;
    e.OnChange = [&](TZuProject &, quint32 parts, qint32) { pages += (parts & pcPages) != 0; };
    e.BeginUpdate();
    e.EndUpdateAndRefresh(1);
    EXPECT_EQ(s.Thumbnail.size(), QSize(100, 71));
    // The pattern's colours, not the white page.
    EXPECT_NE(s.Thumbnail.pixel(50, 35), qRgb(255, 255, 255));
    EXPECT_EQ(e.PaintMode, 1);
    EXPECT_EQ(view_->image.PaintStages().Count(), stages);
    EXPECT_FALSE(clip.Layer->LayerOptions() & LOB_OFFSCREEN);
    EXPECT_EQ(pages, 1);
}
