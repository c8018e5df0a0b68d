// The picture list's parts: which names are listed, the folder listing,
// the list model's filters and sorting, the thumbnail decoder's scale,
// upright camera photographs and memory budget, generations that cancel,
// and the disk cache's damage handling.

#include "controls/templatebox/template_picture_queue.h"
#include "controls/thumbnails/image_list_model.h"
#include "controls/thumbnails/image_listing.h"
#include "controls/thumbnails/thumbnail_album.h"
#include "controls/thumbnails/thumbnail_loader.h"
#include "controls/views/thumb_delegate.h"
#include "graphics/imaging/tests/camera_photos.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrl>

namespace {

// A JPEG of W × H in a colour of its own.
void WriteJpeg(const QString &path, int w, int h, QColor color = Qt::darkCyan) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QPainter(&img).fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    ASSERT_TRUE(img.save(path, "JPEG", 85)) << path.toStdString();
}

TThumbnailJob Job(quint64 generation, int row, const QString &path) {
    TThumbnailJob job;
    job.Generation = generation;
    job.Row = row;
    job.Path = path;
    return job;
}

bool WaitUntil(const std::function<bool()> &done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(ImageListing, NamesListedByExtension) {
    const QString formats = QStringLiteral(".jpg.jpeg.jpe");
    const struct {
        const char *name;
        bool listed;
    } cases[] = {
        {"a.jpg", true},  {"B.JPG", true},    {"c.Jpeg", true},  {"d.jpe", true}, {"e.jp", false},
        {"f.pg", false},  {"g.jpg.bak", false}, {"noext", false}, {"h.", false},   {".jpg", true},
        {"i.png", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsListedImage(QString::fromUtf8(c.name), formats), c.listed) << c.name;
    EXPECT_TRUE(IsListedImage(QStringLiteral("x.PNG"), QStringLiteral(".jpg.png.")));
    EXPECT_EQ(NormalizedExtensions(QStringLiteral(".JPG.Png")), QStringLiteral(".jpg.png."));
}

class ThumbnailFolder : public vtest::TempDirTest {};

TEST_F(ThumbnailFolder, ListingTakesPicturesWithDetailsOnly) {
    WriteJpeg(Path("one.JPG"), 64, 48);
    WriteJpeg(Path("two.jp"), 10, 10);
    ASSERT_TRUE(QDir(tmp_.path()).mkdir(QStringLiteral("folder.jpg")));
    vtest::WriteFileBytes(Path("broken.jpg"), "not a picture");
    const auto entries = ListImageFolder(tmp_.path(), QStringLiteral(".jpg.jpeg.jpe"));
    ASSERT_EQ(entries.size(), 2u);
    QStringList names;
    for (const auto &e : entries) {
        names << e.Name;
        if (e.Name == QLatin1String("one.JPG")) {
            EXPECT_EQ(e.Width, 64);
            EXPECT_EQ(e.Height, 48);
            EXPECT_GT(e.Size, 0);
            EXPECT_TRUE(e.Modified.isValid());
        } else {
            EXPECT_EQ(e.Width, 0); // no size in a broken header
        }
    }
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("broken.jpg"), QStringLiteral("one.JPG")}));

    // The same through the worker, in batches of one.
    TImageFolderLister lister;
    lister.BatchSize = 1;
    int batches = 0, got = 0;
    bool finished = false, ok = false;
    QObject::connect(&lister, &TImageFolderLister::Batch, [&](quint64 g, const std::vector<TImageFileEntry> &b) {
        EXPECT_EQ(g, 7u);
        ++batches;
        got += int(b.size());
    });
    QObject::connect(&lister, &TImageFolderLister::Finished, [&](quint64 g, bool o) {
        EXPECT_EQ(g, 7u);
        finished = true;
        ok = o;
    });
    lister.List(tmp_.path(), QStringLiteral(".jpg"), 7);
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(got, 2);

    // A folder that is not there finishes, not ok, with nothing.
    finished = false;
    got = 0;
    lister.List(Path("gone"), QStringLiteral(".jpg"), 7);
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, 0);
}

TEST(ImageListModel, FiltersAndSorting) {
    TImageListModel model;
    auto entry = [](const char *name, int w, int h, qint64 size) {
        TImageFileEntry e;
        e.Name = QString::fromUtf8(name);
        e.Path = QStringLiteral("/p/") + e.Name;
        e.Width = w;
        e.Height = h;
        e.Size = size;
        e.Modified = QDateTime::fromSecsSinceEpoch(1700000000 + size);
        return e;
    };
    model.Append({entry("b10.jpg", 799, 1200, 30), entry("b2.jpg", 800, 800, 10), entry("a.jpg", 4000, 3000, 20)});
    model.RefreshFlags([](const QString &f) { return f.endsWith(QLatin1String("b2.jpg")); }, kFilterSmall);
    auto hiddenOf = [&](const char *name) {
        return model.Item(model.RowOfPath(QStringLiteral("/p/") + QString::fromUtf8(name))).Hidden;
    };
    EXPECT_TRUE(hiddenOf("b10.jpg")); // 799 wide: too small to print well
    EXPECT_FALSE(hiddenOf("b2.jpg"));
    EXPECT_FALSE(hiddenOf("a.jpg"));
    model.RefreshFlags([](const QString &f) { return f.endsWith(QLatin1String("b2.jpg")); }, kFilterUsed);
    EXPECT_FALSE(hiddenOf("b10.jpg"));
    EXPECT_TRUE(hiddenOf("b2.jpg"));
    EXPECT_EQ(model.data(model.index(model.RowOfPath(QStringLiteral("/p/b2.jpg"))), ThumbStateRole).toString(),
              QStringLiteral("1"));

    auto order = [&] {
        QStringList names;
        for (int i = 0; i < model.Count(); ++i)
            names << model.Item(i).Entry.Name;
        return names.join(u' ');
    };
    model.Sort(0, false);
    EXPECT_EQ(order(), QStringLiteral("a.jpg b2.jpg b10.jpg")); // digits by value
    model.Sort(0, true);
    EXPECT_EQ(order(), QStringLiteral("b10.jpg b2.jpg a.jpg"));
    model.Sort(1, false);
    EXPECT_EQ(order(), QStringLiteral("b2.jpg a.jpg b10.jpg"));
    model.Sort(2, false);
    EXPECT_EQ(order(), QStringLiteral("b10.jpg b2.jpg a.jpg"));
    EXPECT_EQ(model.Caption(model.RowOfPath(QStringLiteral("/p/a.jpg"))), QStringLiteral("a.jpg|4000 x 3000"));
    // Drags carry the files as URLs.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0)}));
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls().first().toLocalFile(), QStringLiteral("/p/b10.jpg"));
}

TEST(ThumbnailLoader, JpegScaleFollowsTheFittedSize) {
    const struct {
        int w, h, side, denom;
    } cases[] = {
        {4000, 3000, 120, 8}, {800, 600, 120, 4}, {240, 180, 120, 2}, {100, 100, 120, 1},
        // A tall picture's fitted width is small, its height decides.
        {900, 3000, 120, 8}, {960, 960, 120, 8}, {953, 953, 120, 8}, {952, 952, 120, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TThumbnailLoader::JpegScaleDenom(c.w, c.h, c.side), c.denom) << c.w << "x" << c.h;
}

TEST_F(ThumbnailFolder, DecodesFittedWithTheOwnSize) {
    WriteJpeg(Path("big.jpg"), 1600, 1200);
    QImage png(300, 100, QImage::Format_ARGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(Path("wide.png")));
    QImage out;
    int w = 0, h = 0;
    ASSERT_TRUE(TThumbnailLoader::DecodeThumbnail(Path("big.jpg"), 120, true, out, w, h));
    EXPECT_EQ(QSize(w, h), QSize(1600, 1200));
    EXPECT_EQ(out.size(), QSize(120, 90));
    ASSERT_TRUE(TThumbnailLoader::DecodeThumbnail(Path("wide.png"), 120, true, out, w, h));
    EXPECT_EQ(QSize(w, h), QSize(300, 100));
    EXPECT_EQ(out.size(), QSize(120, 40));
    vtest::WriteFileBytes(Path("cut.jpg"), vtest::ReadFileBytes(Path("big.jpg")).left(300));
    // A cut file ends the decode, whatever it gives, without a crash.
    (void)TThumbnailLoader::DecodeThumbnail(Path("cut.jpg"), 120, true, out, w, h);
    EXPECT_FALSE(TThumbnailLoader::DecodeThumbnail(Path("missing.jpg"), 120, true, out, w, h));
}

// A photograph taken with the camera turned shows upright, with its size
// as shown, whatever its orientation tag says (0: none), whole or at a
// decoder scale.
TEST_F(ThumbnailFolder, CameraPhotographsShowUpright) {
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("exiftool");
    for (int orientation = 0; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file = Path(QStringLiteral("turned%1.jpg").arg(orientation));
        const QString fault = camtest::WriteTurnedPhoto(file, orientation);
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
        for (const int side : {120, 24}) {
            QImage out;
            int w = 0, h = 0;
            ASSERT_TRUE(TThumbnailLoader::DecodeThumbnail(file, side, true, out, w, h));
            EXPECT_EQ(QSize(w, h), QSize(camtest::kUprightWidth, camtest::kUprightHeight)) << side;
            EXPECT_EQ(camtest::UprightFault(out), "") << side;
        }
    }
}

TEST_F(ThumbnailFolder, NewGenerationDropsOlderResultsAndBudgetHolds) {
    for (int i = 0; i < 12; ++i)
        WriteJpeg(Path(QStringLiteral("p%1.jpg").arg(i)), 640, 480, QColor::fromHsv(i * 30, 200, 200));
    // Every picture needs more than the budget: each decodes alone.
    const qint64 oldBudget = TThumbnailLoader::MemoryBudget();
    TThumbnailLoader::SetMemoryBudget(1000);
    TThumbnailLoader::ResetPeakInFlight();
    TThumbnailLoader loader;
    loader.SetSide(120);
    std::vector<TThumbnailResult> got;
    QObject::connect(&loader, &TThumbnailLoader::Ready, [&](const TThumbnailResult &r) { got.push_back(r); });
    loader.Restart(1);
    std::vector<TThumbnailJob> jobs;
    for (int i = 0; i < 12; ++i)
        jobs.push_back(Job(1, i, Path(QStringLiteral("p%1.jpg").arg(i))));
    loader.Post(jobs);
    loader.Restart(2);
    loader.Post({Job(2, 0, Path("p3.jpg")), Job(2, 1, Path("p4.jpg")), Job(1, 2, Path("p5.jpg"))});
    ASSERT_TRUE(WaitUntil([&] { return loader.Pending() == 0 && got.size() >= 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 2u);
    for (const auto &r : got) {
        EXPECT_EQ(r.Generation, 2u);
        EXPECT_TRUE(r.Ok);
        EXPECT_FALSE(r.Jpeg.isEmpty());
        EXPECT_EQ(r.Image.size(), QSize(120, 90));
    }
    // 640 × 480 at a quarter: 160 × 120 pixels of 4 bytes, one at a time.
    EXPECT_EQ(TThumbnailLoader::PeakInFlight(), 160 * 120 * 4);
    TThumbnailLoader::SetMemoryBudget(oldBudget);

    // A cached thumbnail comes back without the file being read.
    got.clear();
    loader.Restart(3);
    TThumbnailJob cached = Job(3, 0, Path("gone.jpg"));
    {
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QBuffer buffer(&cached.Cached);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "JPEG");
    }
    cached.Width = 4000;
    cached.Height = 3000;
    loader.Post({cached});
    ASSERT_TRUE(WaitUntil([&] { return !got.empty(); }));
    EXPECT_TRUE(got[0].Ok);
    EXPECT_TRUE(got[0].FromCache);
    EXPECT_EQ(QSize(got[0].Width, got[0].Height), QSize(4000, 3000));
}

// The list sorts itself once the folder is listed, after its jobs were
// posted: the first screen's pictures are put first by file, whatever rows
// their jobs were posted with.
TEST_F(ThumbnailFolder, VisiblePicturesGoFirstByFileAfterTheListSorted) {
    for (int i = 0; i < 12; ++i)
        WriteJpeg(Path(QStringLiteral("q%1.jpg").arg(i)), 320, 240, QColor::fromHsv(i * 30, 200, 200));
    QThreadPool &pool = TTemplatePictureQueue::Pool();
    const int oldThreads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    // The one worker waits until the list is sorted: on a loaded machine it
    // would otherwise take more than the first job before the call.
    QSemaphore hold;
    pool.start([&hold] { hold.acquire(); });
    TThumbnailLoader loader;
    loader.SetSide(120);
    QStringList got;
    QObject::connect(&loader, &TThumbnailLoader::Ready, [&](const TThumbnailResult &r) { got << r.Path; });
    loader.Restart(1);
    std::vector<TThumbnailJob> jobs;
    for (int i = 0; i < 12; ++i)
        jobs.push_back(Job(1, i, Path(QStringLiteral("q%1.jpg").arg(i))));
    loader.Post(jobs);
    // Sorted, the last three files now stand in rows 0 to 2.
    const QStringList shown{Path("q9.jpg"), Path("q10.jpg"), Path("q11.jpg")};
    loader.Prioritise(QSet<QString>(shown.begin(), shown.end()));
    hold.release();
    const bool done = WaitUntil([&] { return loader.Pending() == 0 && got.size() == 12; });
    pool.setMaxThreadCount(oldThreads);
    ASSERT_TRUE(done) << got.join(u' ').toStdString();
    // One job may have been taken before the call.
    for (const QString &file : shown)
        EXPECT_LE(got.indexOf(file), 3) << got.join(u' ').toStdString();
}

TEST_F(ThumbnailFolder, AlbumRoundTripAndDamage) {
    const QString cache = Path("cache");
    const QString folder = Path("photos");
    QDir().mkpath(folder);
    const QString file = TThumbnailAlbum::AlbumFileName(cache, folder);
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Thumbnails.album"));
    EXPECT_EQ(TThumbnailAlbum::AlbumFileName(cache, folder + QStringLiteral("/")), file);

    TThumbnailAlbum album;
    EXPECT_FALSE(album.Load(file));
    EXPECT_FALSE(album.Damaged());
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000123);
    album.Put(QStringLiteral("a.jpg"), {10, t.toMSecsSinceEpoch(), 4000, 3000, QByteArray("jpegbytes")});
    album.Put(QStringLiteral("ü.jpg"), {11, t.toMSecsSinceEpoch(), 5, 6, QByteArray()});
    ASSERT_TRUE(album.Save(file, folder));
    ASSERT_TRUE(album.Save(file, folder)); // listed once
    const QByteArray list = vtest::ReadFileBytes(cache + QStringLiteral("/albumlist.txt"));
    EXPECT_EQ(list.count('\n'), 1) << list.toStdString();
    EXPECT_TRUE(list.startsWith(QDir::cleanPath(folder).toUtf8() + '\t'));

    TThumbnailAlbum back;
    ASSERT_TRUE(back.Load(file));
    ASSERT_NE(back.Find(QStringLiteral("a.jpg"), 10, t), nullptr);
    EXPECT_EQ(back.Find(QStringLiteral("a.jpg"), 10, t)->Width, 4000);
    EXPECT_EQ(back.Find(QStringLiteral("a.jpg"), 11, t), nullptr);            // size changed
    EXPECT_EQ(back.Find(QStringLiteral("a.jpg"), 10, t.addSecs(1)), nullptr); // time changed
    EXPECT_NE(back.Find(QStringLiteral("ü.jpg"), 11, t), nullptr);

    // Damage of every kind reads as empty, flagged, and a save rebuilds it.
    const QByteArray good = vtest::ReadFileBytes(file);
    QByteArray hugeCount = good;
    hugeCount[8] = char(0xFF);
    hugeCount[11] = char(0x7F);
    QByteArray hugeName = good;
    hugeName[12] = char(0xFF);
    hugeName[15] = char(0x7F);
    for (const QByteArray &bad : {good.left(good.size() - 3), QByteArray("XXXXXXXX") + good.mid(8), hugeCount, hugeName,
                                  good + "tail"}) {
        vtest::WriteFileBytes(file, bad);
        TThumbnailAlbum damaged;
        EXPECT_FALSE(damaged.Load(file));
        EXPECT_TRUE(damaged.Damaged());
        EXPECT_EQ(damaged.Count(), 0);
        damaged.Put(QStringLiteral("new.jpg"), {1, 2, 3, 4, QByteArray("x")});
        ASSERT_TRUE(damaged.Save(file, folder));
        TThumbnailAlbum rebuilt;
        EXPECT_TRUE(rebuilt.Load(file));
        EXPECT_EQ(rebuilt.Count(), 1);
    }
    // Entries of files gone from the folder leave.
    back.Retain({{QStringLiteral("a.jpg"), true}});
    EXPECT_EQ(back.Count(), 1);
    EXPECT_TRUE(back.Modified());
}

} // namespace
