// The auto-fill on the demo photo book: pictures over the boxes of a range
// until they run out, the page filters, backgrounds and layouts drawn from
// a seed, mirrored backgrounds, effect lists, the progress window and the
// one undo step that gives the book back; and the JPEG snapshots of the
// spreads as ImageMagick and jpeginfo read them.

#include "document/editor/tests/book_state.h"
#include "document/editor/tests/demo_book.h"
#include "document/editor/tests/recording_progress.h"

#include "core/startup/environment.h"
#include "core/util/errors.h"
#include "core/util/units.h"
#include "document/editor/auto_fill.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/picture_pool.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

namespace {

class AutoFillTest : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        // The element kinds and the model's texts: without them the pages'
        // records get no layers.
        texts_.emplace();
    }
    // Picture boxes of the demo layouts on the pages of middle spreads.
    void GiveBoxes(int Spread, const char *Left, const char *Right) {
        S(Spread).Left->AssignLayout(QStringLiteral("{layout}\\%1.data").arg(QLatin1String(Left)), true);
        S(Spread).Right->AssignLayout(QStringLiteral("{layout}\\%1.data").arg(QLatin1String(Right)), true);
    }
    static int Filled(const TFBSinglePage &Page) {
        int n = 0;
        for (const TFBObjectIni *r : Page.RecordList())
            n += r->ObjectType == otImage && !PictureFileOf(*r).isEmpty();
        return n;
    }
    static int Boxes(const TFBSinglePage &Page) {
        int n = 0;
        for (const TFBObjectIni *r : Page.RecordList())
            n += r->ObjectType == otImage;
        return n;
    }
    static QString Background(const TFBSinglePage &Page, const char *Key) {
        const TFBObjectIni *b = Page.RecordList().value(0);
        return b && b->ObjectType == otBackground ? b->ReadString(QLatin1String(Key)) : QStringLiteral("-");
    }
    // Page by page: the background and the kinds of the records.
    QString Look() {
        QStringList out;
        for (size_t i = 0; i < E().Spreads.size(); ++i)
            for (const TFBSinglePage *page : {S(static_cast<int>(i)).Left.get(), S(static_cast<int>(i)).Right.get()}) {
                QStringList kinds;
                for (const TFBObjectIni *r : page->RecordList())
                    kinds << r->Prefix();
                out << Background(*page, "data") + u':' + kinds.join(u',');
            }
        return out.join(u'\n');
    }
    QStringList Photos(int Count, unsigned Seed) {
        std::mt19937 rng(Seed);
        QStringList out;
        for (int i = 0; i < Count; ++i)
            out << PictureFile(rng);
        return out;
    }
    std::optional<etest::DemoTexts> texts_;
};

// Three pictures over pages holding five boxes: the first two pages take
// them in the list's order and the fill stops at the end of the page where
// the list ran out; the progress window counts the pictures.
TEST_F(AutoFillTest, ThreePicturesOverFiveBoxes) {
    Build(2);
    GiveBoxes(2, "two_page", "one_page");
    GiveBoxes(3, "two_page", "two_page");
    ASSERT_EQ(Boxes(*S(2).Left) + Boxes(*S(2).Right) + Boxes(*S(3).Left), 5);
    E().Navigate(1);
    etest::RecordingProgress progress;
    TZuAutoFillData data;
    data.Pictures = Photos(3, 1);
    data.FirstPage = 2;
    data.LastPage = 5;
    ASSERT_TRUE(E().AutoFill(data));
    EXPECT_TRUE(data.Pictures.isEmpty());
    EXPECT_EQ(Filled(*S(2).Left), 2);
    EXPECT_EQ(Filled(*S(2).Right), 1);
    EXPECT_EQ(Filled(*S(3).Left), 0) << "the fill ends with the page where the pictures ran out";
    EXPECT_EQ(Filled(*S(3).Right), 0);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.freed, 1);
    EXPECT_EQ(progress.positions, QList<int>({33, 67, 100, 100}));
    EXPECT_EQ(E().CurrentSpread, 1) << "the fill goes back to the spread it started on";
    EXPECT_EQ(E().BusyState(), bsIdle);
    EXPECT_EQ(E().UpdateLock, 0);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(nav_.depth, 0);
}

// Without pictures every page of the range takes a background (the fill
// goes on past the first page); mirror flag 2 turns them upside down and
// flag 4 those of right pages also sideways.
TEST_F(AutoFillTest, BackgroundsOnlyFillTheWholeRange) {
    Build(3);
    TZuAutoFillData data;
    data.Backgrounds = {QStringLiteral("{background}\\tiles.data")};
    data.MirrorFlags = 2 | 4;
    data.FirstPage = 2;
    data.ProgressMode = 1;
    QList<int> heard;
    E().OnProgress = [&](TZuProject &, int p) { heard << p; };
    // A page whose background may not be edited keeps it, unturned too.
    TFBSinglePage &kept = *S(5).Left;
    kept.EffectiveOptions = poNoBackgroundEdit;
    const QString keptBefore = Background(kept, "data") + u'|' + Background(kept, "alignment");
    data.LastPage = 8;
    ASSERT_TRUE(E().AutoFill(data));
    EXPECT_EQ(Background(kept, "data") + u'|' + Background(kept, "alignment"), keptBefore);
    for (int i : {2, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Background(*S(i).Left, "data"), QLatin1String("{background}\\tiles"));
        EXPECT_EQ(Background(*S(i).Right, "data"), QLatin1String("{background}\\tiles"));
        EXPECT_EQ(Background(*S(i).Left, "alignment").toInt(), 2);
        EXPECT_EQ(Background(*S(i).Right, "alignment").toInt(), 3);
    }
    EXPECT_NE(Background(*S(1).Right, "data"), QLatin1String("{background}\\tiles"));
    EXPECT_EQ(heard, QList<int>({0, 14, 29, 43, 57, 71, 86, 100}));
}

// Filter 1 in layout 2 (one page a spread, page n on spread n) fills only
// the even page numbers, filter 2 only the odd ones.
TEST_F(AutoFillTest, PageFiltersOfLayoutTwo) {
    for (quint8 filter : {1, 2}) {
        SCOPED_TRACE(filter);
        v_ = std::make_unique<etest::EditorView>();
        Build(5, 2);
        TZuAutoFillData data;
        data.Backgrounds = {QStringLiteral("{background}\\solid_mist.data")};
        data.FirstPage = 1;
        data.LastPage = E().GetPageCount();
        data.PageFilter = filter;
        ASSERT_TRUE(E().AutoFill(data));
        QString filled;
        for (int p = 1; p <= E().GetPageCount(); ++p) {
            ASSERT_EQ(S(p).Left->GetPageNumber(), p);
            if (Background(*S(p).Left, "data") == QLatin1String("{background}\\solid_mist"))
                filled += QString::number(p);
        }
        EXPECT_EQ(filled, filter == 1 ? QLatin1String("246") : QLatin1String("1357"));
    }
}

// Layout 0 by pages: filter 1 keeps to the left pages of the middle
// spreads and filter 2 to the right ones; with right-to-left page order the
// pages change sides and so do the filters. By spread, only the left pages.
TEST_F(AutoFillTest, FiltersAndSidesOfLayoutZero) {
    const bool rtl = RightToLeftLayout();
    const struct {
        bool rightToLeft, bySpread;
        quint8 filter;
        const char *filled; // per middle spread: L, R or both
    } cases[] = {
        {false, false, 0, "LR LR LR"}, {false, false, 1, "L L L"}, {false, false, 2, "R R R"},
        {true, false, 1, "R R R"},     {true, false, 2, "L L L"},  {false, true, 0, "L L L"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rightToLeft << c.bySpread << int(c.filter));
        SetRightToLeftLayout(c.rightToLeft);
        v_ = std::make_unique<etest::EditorView>();
        Build(3);
        TZuAutoFillData data;
        data.Backgrounds = {QStringLiteral("{background}\\tiles.data")};
        data.FirstPage = 2;
        data.LastPage = 7;
        data.PageFilter = c.filter;
        data.BySpread = c.bySpread;
        E().AutoFill(data);
        QStringList filled;
        for (int i : {2, 3, 4}) {
            QString sides;
            if (Background(*S(i).Left, "data") == QLatin1String("{background}\\tiles"))
                sides += u'L';
            if (Background(*S(i).Right, "data") == QLatin1String("{background}\\tiles"))
                sides += u'R';
            filled << sides;
        }
        EXPECT_EQ(filled.join(u' '), QLatin1String(c.filled));
    }
    SetRightToLeftLayout(rtl);
}

// A template that is not there raises, after the fill has ended: the
// progress window gone, no action or update left open, the book as it was
// once the undo step is applied.
TEST_F(AutoFillTest, AnErrorEndsTheFillFirst) {
    Build(2);
    E().Navigate(1);
    const etest::BookState before = etest::CaptureBookState(E());
    etest::RecordingProgress progress;
    TZuAutoFillData data;
    data.Backgrounds = {QStringLiteral("{background}\\nothere.data")};
    data.FirstPage = 2;
    data.LastPage = 5;
    data.RecordUndo = true;
    data.UndoFirst = 2;
    data.UndoLast = 3;
    EXPECT_THROW(E().AutoFill(data), EZuError);
    EXPECT_EQ(progress.freed, progress.shown);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().UpdateLock, 0);
    EXPECT_EQ(E().BusyState(), bsIdle);
    EXPECT_EQ(E().PaintMode, 1);
    EXPECT_EQ(E().CurrentSpread, 1);
    EXPECT_EQ(nav_.depth, 0);
    E().Undo();
    EXPECT_TRUE(etest::CaptureBookState(E()) == before);
}

// The same seed draws the same backgrounds and layouts; another seed other
// ones; over many pages every entry of a list comes up.
TEST_F(AutoFillTest, SeededDrawsRepeat) {
    const QStringList backgrounds = {QStringLiteral("{background}\\meadow.data"),
                                     QStringLiteral("{background}\\solid_mist.data"),
                                     QStringLiteral("{background}\\tiles.data"),
                                     QStringLiteral("{background}\\bands.data")};
    const QStringList layouts = {QStringLiteral("{layout}\\one_page.data"), QStringLiteral("{layout}\\two_page.data"),
                                 QStringLiteral("{layout}\\blank.data")};
    const auto fill = [&](quint32 seed) {
        v_ = std::make_unique<etest::EditorView>();
        Build(12);
        E().AutoFillSeed = seed;
        TZuAutoFillData data;
        data.Backgrounds = backgrounds;
        data.Layouts = layouts;
        data.FirstPage = 2;
        data.LastPage = 25;
        EXPECT_TRUE(E().AutoFill(data));
        return Look();
    };
    const QString first = fill(7);
    EXPECT_EQ(fill(7), first);
    EXPECT_NE(fill(8), first);
    for (const QString &b : backgrounds)
        EXPECT_TRUE(first.contains(QFileInfo(b).completeBaseName() + u':')) << b.toStdString();
    // The kinds each layout leaves on a page.
    const QStringList pages = first.split(u'\n');
    for (const char *kinds : {":bgd,img,img", ":bgd,img,txt", ":bgd"})
        EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const QString &p) { return p.endsWith(QLatin1String(kinds)); }))
            << kinds;
}

// Effect lists go to the elements of the kind asked for, and the progress
// counts the elements of the range.
TEST_F(AutoFillTest, EffectListsGoToOneKind) {
    Build(2);
    GiveBoxes(2, "two_page", "one_page");
    const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib/common/effects/effects.lib")));
    TZuAutoFillData data;
    data.ApplyEffects = true;
    data.EffectKind = otImage;
    data.EffectList = {lib + QStringLiteral("|ovalframe"), QString()};
    data.FirstPage = 2;
    data.LastPage = 3;
    data.ProgressMode = 2;
    etest::RecordingProgress progress;
    ASSERT_TRUE(E().AutoFill(data));
    int pictures = 0;
    for (const TFBSinglePage *page : {S(2).Left.get(), S(2).Right.get()})
        for (const TFBObjectIni *r : page->RecordList()) {
            bool effect = false;
            for (int slot = 0; slot < 4; ++slot)
                effect = effect || !r->ReadString(objectkeys::Effect(slot)).isEmpty();
            EXPECT_EQ(effect, r->ObjectType == otImage) << r->Prefix().toStdString();
            pictures += r->ObjectType == otImage;
        }
    EXPECT_EQ(pictures, 3);
    ASSERT_FALSE(progress.positions.isEmpty());
    EXPECT_EQ(progress.positions.back(), 100);
    EXPECT_LT(progress.positions.front(), 100);
}

// The whole 40-page book with 60 photographs and random backgrounds and
// layouts under the progress window; one undo gives the spreads back
// exactly, files included.
TEST_F(AutoFillTest, FortyPagesUnderTheProgressWindowAndOneUndo) {
    Build(19);
    ASSERT_EQ(E().GetPageCount(), 40);
    E().Navigate(2);
    const QStringList photos = Photos(60, 40);
    const etest::BookState before = etest::CaptureBookState(E());
    etest::RecordingProgress progress;
    TZuAutoFillData data;
    data.Pictures = photos;
    data.Backgrounds = {QStringLiteral("{background}\\meadow.data"), QStringLiteral("{background}\\forest.data"),
                        QStringLiteral("{background}\\bands.data"), QStringLiteral("{background}\\tiles.data")};
    data.Layouts = {QStringLiteral("{layout}\\one_page.data"), QStringLiteral("{layout}\\two_page.data"),
                    QStringLiteral("{layout}\\collage_four.data")};
    data.FirstPage = 1;
    data.LastPage = 40;
    data.ProgressMode = 1;
    data.RecordUndo = true;
    data.UndoFirst = 0;
    data.UndoLast = static_cast<int>(E().Spreads.size()) - 1;
    E().AutoFillSeed = 2026;
    ASSERT_TRUE(E().AutoFill(data));
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.freed, 1);
    ASSERT_FALSE(progress.positions.isEmpty());
    EXPECT_EQ(progress.positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    int filled = 0;
    for (size_t i = 0; i < E().Spreads.size(); ++i)
        filled += Filled(*S(static_cast<int>(i)).Left) + Filled(*S(static_cast<int>(i)).Right);
    EXPECT_EQ(filled, 60 - data.Pictures.size());
    EXPECT_GT(filled, 30);
    const etest::BookState after = etest::CaptureBookState(E());
    ASSERT_FALSE(after == before);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().CurrentSpread, 2);

    E().Undo();
    const etest::BookState undone = etest::CaptureBookState(E());
    EXPECT_TRUE(undone == before) << etest::Diff(undone, before);
}

// The book a fill leaves, with what is drawn from the clock put as its
// order: every spread's sections, its thumbnail's pixels and the files of
// its pictures, the element ids written as their order of appearance and
// the image caches' keys blanked.
std::map<QString, QByteArray> FilledBook(TFBEdit &Edit) {
    std::map<QString, QByteArray> out;
    QList<std::pair<QString, QString>> names; // id, its order
    QStringList keys, pictures;
    QString sections;
    for (size_t i = 0; i < Edit.Spreads.size(); ++i) {
        auto &spread = static_cast<TFBDoublePage &>(*Edit.Spreads[i]);
        for (const TFBSinglePage *page : {spread.Left.get(), spread.Right.get()})
            for (const TFBObjectIni *r : page->RecordList()) {
                names.append({r->Id, QStringLiteral("ID%1").arg(names.size(), 29, 10, QLatin1Char('0'))});
                if (r->ObjectType == otImage)
                    pictures << r->Id + u'.';
                if (const QString key = r->ReadString(QStringLiteral("cache")); !key.isEmpty())
                    keys << key;
            }
        TZuMemIniFile f;
        spread.SaveRecordsTo(f, static_cast<int>(i));
        sections += f.GetText();
        if (spread.ThumbnailPending)
            spread.GetThumbnail(false);
        const QImage thumbnail = spread.Thumbnail.convertToFormat(QImage::Format_ARGB32);
        out[QStringLiteral("thumbnail %1").arg(i)] =
            QByteArray(reinterpret_cast<const char *>(thumbnail.constBits()), thumbnail.sizeInBytes());
    }
    const auto normal = [&](QByteArray bytes) {
        for (const auto &[id, order] : names)
            bytes.replace(id.toUtf8(), order.toUtf8());
        for (const QString &key : keys)
            bytes.replace(key.toUtf8(), QByteArray(key.size(), '*'));
        return bytes;
    };
    out[QStringLiteral("sections")] = normal(sections.toUtf8());
    QDirIterator it(ElementHomeFolder(), QDir::Files);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        const auto ofPicture = [&](const QString &p) { return fi.fileName().startsWith(p); };
        if (!std::any_of(pictures.begin(), pictures.end(), ofPicture))
            continue;
        out[QString::fromUtf8(normal(fi.fileName().toUtf8()))] = normal(vtest::ReadFileBytes(fi.filePath()));
    }
    return out;
}

// A camera-like photograph of W x H: gradients with grain, so that a box
// asks for a smaller decoding of it.
QString CameraPhoto(const QString &File, int W, int H, unsigned Seed) {
    QImage img(W, H, QImage::Format_RGB32);
    std::mt19937 grain(Seed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int g = static_cast<int>(grain() % 24) - 12;
            img.setPixel(x, y, qRgb(std::clamp(x * 255 / W + g, 0, 255), std::clamp(y * 255 / H + g, 0, 255),
                                    std::clamp(static_cast<int>(Seed * 37 % 256) + g, 0, 255)));
        }
    EXPECT_TRUE(img.save(File, "JPEG", 90));
    return File;
}

// The photographs of a fill decoded, scaled and encoded on the picture pool
// ahead of their pages leave the book exactly as the fill on one thread
// does: the same records, pixels, picture files, caches and thumbnails; and
// the pool did make most of them.
TEST_F(AutoFillTest, PhotographsMadeAheadOnThePoolLeaveTheOneThreadBook) {
    QStringList photos;
    for (int i = 0; i < 6; ++i)
        photos << CameraPhoto(Path(QStringLiteral("camera%1.jpg").arg(i)), i % 2 ? 1800 : 2400, i % 2 ? 2400 : 1800,
                              unsigned(i + 1));
    const QStringList small = Photos(3, 77);
    QStringList list;
    for (int i = 0; i < 30; ++i)
        list << (i % 5 == 4 ? small[i % 3] : photos[i % 6]);
    // Each fill starts from the same picture defaults (a style read puts
    // its frame there).
    const TFBImageProperties defaults = DefaultPictureSettings();
    const auto fill = [&](int Threads) {
        TPicturePool::Threads().setMaxThreadCount(Threads);
        DefaultPictureSettings() = defaults;
        v_ = std::make_unique<etest::EditorView>();
        Build(9);
        E().AutoFillSeed = 4711;
        TZuAutoFillData data;
        data.Pictures = list;
        data.Backgrounds = {QStringLiteral("{background}\\meadow.data"), QStringLiteral("{background}\\forest.data"),
                            QStringLiteral("{background}\\bands.data")};
        data.Layouts = {QStringLiteral("{layout}\\one_page.data"), QStringLiteral("{layout}\\two_page.data"),
                        QStringLiteral("{layout}\\collage_four.data")};
        data.FirstPage = 1;
        data.LastPage = E().GetPageCount();
        data.RecordUndo = true;
        data.UndoLast = static_cast<int>(E().Spreads.size()) - 1;
        const qint64 taken = TPreparedPicture::Taken();
        EXPECT_TRUE(E().AutoFill(data));
        EXPECT_TRUE(data.Pictures.isEmpty());
        return std::make_pair(FilledBook(E()), TPreparedPicture::Taken() - taken);
    };
    const int threads = TPicturePool::Threads().maxThreadCount();
    const auto [alone, takenAlone] = fill(1);
    const auto [pooled, takenPooled] = fill(4);
    TPicturePool::Threads().setMaxThreadCount(threads);
    EXPECT_EQ(takenAlone, 0);
    EXPECT_GT(takenPooled, 20) << "the pool made the photographs";
    ASSERT_EQ(alone.size(), pooled.size());
    for (const auto &[name, bytes] : alone) {
        ASSERT_TRUE(pooled.count(name)) << name.toStdString();
        EXPECT_TRUE(pooled.at(name) == bytes) << name.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Snapshots

class SnapshotTest : public AutoFillTest {
protected:
    // "width height quality" as ImageMagick reads the file.
    static QString Identify(const QString &File) {
        const vtest::ToolResult r =
            vtest::RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %Q"), File});
        return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QStringLiteral("error");
    }
    static void ExpectSoundJpeg(const QString &File) {
        const vtest::ToolResult r = vtest::RunTool(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), File});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    // The height a spread's snapshot of Width has: trimmed by the part's
    // bleed (and the cover's dynamic bleed), or whole with it.
    int HeightOf(int Spread, int Width, bool WithBleed = false) {
        const TFBBookPart &part = E().BookFormat.Parts[static_cast<size_t>(S(Spread).Part)];
        const double bx = WithBleed ? 0 : part.BleedX + part.DynamicBleed, by = WithBleed ? 0 : part.BleedY;
        const int w = static_cast<int>(MMToPixels(WorkingResolution, S(Spread).Width - 2 * bx));
        const int h = static_cast<int>(MMToPixels(WorkingResolution, S(Spread).Height - 2 * by));
        return static_cast<int>(std::lround(Width / (static_cast<double>(w) / h)));
    }
    QStringList Files(const QString &Folder) { return QDir(Folder).entryList(QDir::Files, QDir::Name); }
};

// The cover is the asked width, every other spread its width scaled by the
// pages against the cover (2 x 306 - 2 x 3 over the cover's width, asked
// here); flag 2 keeps them all at the asked width; a subset numbers its
// spreads from 0.
TEST_F(SnapshotTest, WidthsByPartAndQuality) {
    VTEST_REQUIRE_TOOL("identify");
    VTEST_REQUIRE_TOOL("jpeginfo");
    Build(2);
    const int cover = static_cast<int>(E().BookFormat.Parts[spCover].Width);
    const QString folder = Path(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    etest::RecordingProgress progress;
    ShowProgressWindow(QString(), QString(), nullptr, false);
    ASSERT_TRUE(E().ExportSnapshots(folder, cover, 0, nullptr, 77));
    FreeProgressWindow();
    EXPECT_EQ(progress.positions, QList<int>({20, 40, 60, 80, 100}));
    ASSERT_EQ(Files(folder), QStringList({"snapshot0.jpg", "snapshot1.jpg", "snapshot2.jpg", "snapshot3.jpg",
                                          "snapshot4.jpg"}));
    const int widths[] = {cover, 606, 606, 606, 606};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const QString file = folder + QStringLiteral("/snapshot%1.jpg").arg(n);
        EXPECT_EQ(Identify(file), QStringLiteral("%1 %2 77").arg(widths[n]).arg(HeightOf(n, widths[n])));
        ExpectSoundJpeg(file);
    }

    const QString plain = Path(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(E().ExportSnapshots(plain, 200, 2, nullptr, 60));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(Identify(plain + QStringLiteral("/snapshot%1.jpg").arg(n)).section(u' ', 0, 0), QLatin1String("200"));

    // With the bleed: the same widths, each spread whole, so less high
    // against its width than trimmed.
    const QString whole = Path(QStringLiteral("whole"));
    ASSERT_TRUE(QDir().mkpath(whole));
    ASSERT_TRUE(E().ExportSnapshots(whole, cover, TFBEdit::esWithBleed, nullptr, 77));
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Identify(whole + QStringLiteral("/snapshot%1.jpg").arg(n)),
                  QStringLiteral("%1 %2 77").arg(widths[n]).arg(HeightOf(n, widths[n], true)));
        EXPECT_NE(HeightOf(n, widths[n], true), HeightOf(n, widths[n])) << "the demo book has a bleed";
    }

    // A subset in its own order, the folder given with its separator.
    const QString some = Path(QStringLiteral("some"));
    ASSERT_TRUE(QDir().mkpath(some));
    const QList<int> subset = {3, 0, 99};
    ASSERT_TRUE(E().ExportSnapshots(some + u'/', cover, 0, &subset, 90));
    EXPECT_EQ(Files(some), QStringList({"snapshot0.jpg", "snapshot1.jpg"}));
    EXPECT_EQ(Identify(some + QStringLiteral("/snapshot0.jpg")), QStringLiteral("606 %1 90").arg(HeightOf(3, 606)));
    EXPECT_EQ(Identify(some + QStringLiteral("/snapshot1.jpg")),
              QStringLiteral("%1 %2 90").arg(cover).arg(HeightOf(0, cover)));
}

// A book without a cover: the last and the first page joined into
// snapshot0.jpg, trimmed pages side by side, whole ones 2 x the last width -
// 2a wide (a = 3 when the cover's width is asked, their bleed overlapping),
// and the last spread's own snapshot gone; flag 1 keeps them apart.
TEST_F(SnapshotTest, LayoutOneJoinsFirstAndLast) {
    VTEST_REQUIRE_TOOL("identify");
    VTEST_REQUIRE_TOOL("jpeginfo");
    Build(1, 1);
    ASSERT_EQ(E().Spreads.size(), 3u);
    const int cover = static_cast<int>(E().BookFormat.Parts[spCover].Width);
    for (const char *separator : {"", "/"}) {
        SCOPED_TRACE(separator);
        const QString folder = Path(QStringLiteral("joined%1").arg(QLatin1String(separator).size()));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(E().ExportSnapshots(folder + QLatin1String(separator), cover, 0, nullptr, 85));
        EXPECT_EQ(Files(folder), QStringList({"snapshot0.jpg", "snapshot1.jpg"}));
        EXPECT_EQ(Identify(folder + QStringLiteral("/snapshot0.jpg")),
                  QStringLiteral("%1 %2 85").arg(2 * 306).arg(HeightOf(2, 306)));
        EXPECT_EQ(Identify(folder + QStringLiteral("/snapshot1.jpg")),
                  QStringLiteral("606 %1 85").arg(HeightOf(1, 606)));
        ExpectSoundJpeg(folder + QStringLiteral("/snapshot0.jpg"));
    }
    const QString whole = Path(QStringLiteral("whole"));
    ASSERT_TRUE(QDir().mkpath(whole));
    ASSERT_TRUE(E().ExportSnapshots(whole, cover, TFBEdit::esWithBleed, nullptr, 85));
    EXPECT_EQ(Files(whole), QStringList({"snapshot0.jpg", "snapshot1.jpg"}));
    EXPECT_EQ(Identify(whole + QStringLiteral("/snapshot0.jpg")),
              QStringLiteral("%1 %2 85").arg(2 * 306 - 2 * 3).arg(HeightOf(2, 306, true)));
    const QString apart = Path(QStringLiteral("apart"));
    ASSERT_TRUE(QDir().mkpath(apart));
    ASSERT_TRUE(E().ExportSnapshots(apart, cover, 1, nullptr, 85));
    EXPECT_EQ(Files(apart), QStringList({"snapshot0.jpg", "snapshot1.jpg", "snapshot2.jpg"}));
    EXPECT_EQ(Identify(apart + QStringLiteral("/snapshot2.jpg")).section(u' ', 0, 0), QLatin1String("306"));
}

// Snapshots are rendered into private temporary files; in their folder
// they get the mode the umask gives, the joined outside of a book without a
// cover too.
TEST_F(SnapshotTest, SnapshotsTakeTheUmasksMode) {
    Build(1, 1);
    const int cover = static_cast<int>(E().BookFormat.Parts[spCover].Width);
    for (const unsigned mask : {022u, 027u}) {
        SCOPED_TRACE(mask);
        const vtest::ScopedUmask umask(mask);
        const QString folder = Path(QStringLiteral("shots%1").arg(mask));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(E().ExportSnapshots(folder, cover, 0, nullptr, 85));
        ASSERT_EQ(Files(folder), QStringList({"snapshot0.jpg", "snapshot1.jpg"}));
        for (const QString &file : Files(folder))
            EXPECT_EQ(vtest::FileMode(folder + u'/' + file), int(0666 & ~mask)) << file.toStdString();
    }
}

// A folder that cannot take the files, or a format without a cover width,
// ends the export with false.
TEST_F(SnapshotTest, FailuresReportFalse) {
    Build(1);
    EXPECT_FALSE(E().ExportSnapshots(Path(QStringLiteral("missing/deeper")), 330, 0, nullptr, 80));
    const QString folder = Path(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    E().BookFormat.Parts[spCover].Width = 0;
    EXPECT_FALSE(E().ExportSnapshots(folder, 330, 0, nullptr, 80));
    EXPECT_TRUE(E().ExportSnapshots(folder, 330, 2, nullptr, 80)) << "no scaling needs no cover width";
}

} // namespace
