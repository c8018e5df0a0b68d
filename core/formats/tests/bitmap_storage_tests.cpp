/*
 * GoogleTest cases for TZuBitmapStorage, which keeps a picture's 32-bit pixels either in memory or
 * in a temporary file, and for saving to and loading from such files. The fixture restores the
 * default pixel-storage folder after each test so one test's folder setting does not leak into the
 * next. The tests cover file lifetime, folder choice and permissions, failed allocation, every
 * transfer between memory and file, and damaged files.
 */
#include "core/formats/bitmap_storage.h"

#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <new>

namespace {

class BitmapStorageTest : public vtest::TempDirTest {
protected:
    void TearDown() override { SetPixelStorageFolder(QLatin1String(kDefaultPixelStorageFolder)); }
    // Pixel values depend on both x and y, so a shifted, swapped or mirrored pixel changes the
    // compared image.
    static Bitmap32 Picture(int w, int h) {
        Bitmap32 b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.SetPixel(x, y, Color32(x, y, x ^ y, 255 - x));
        return b;
    }
};

TEST_F(BitmapStorageTest, FileModeKeepsPixelsInATemporaryFile) {
    const Bitmap32 picture = Picture(100, 50);
    QString temp;
    {
        TZuBitmapStorage storage(TZuBitmapStorage::smFile);
        storage.Assign(&picture);
        temp = storage.TempFile();
        EXPECT_FALSE(storage.Bits());
        // An 8-byte header before 100 × 50 × 4 = 20,000 pixel bytes.
        EXPECT_EQ(QFileInfo(temp).size(), 8 + 20000);
        Bitmap32 back;
        storage.AssignTo(back);
        EXPECT_EQ(back.Image(), picture.Image());
    }
    // Leaving the scope destroys the storage, which deletes its temporary file.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

// Without the working folder the files go to a private folder of ours.
TEST_F(BitmapStorageTest, TemporaryFilesLiveInAPrivateFolderUnderUniqueIds) {
    // An empty setting and an unregistered placeholder both fall back to the private folder.
    for (const QString &setting : {QString(), QStringLiteral("{storagetestunknown}")}) {
        SetPixelStorageFolder(setting);
        TZuBitmapStorage storage(TZuBitmapStorage::smFile);
        storage.ChangeSize(3, 2);
        const QFileInfo file(storage.TempFile());
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(file.fileName()).hasMatch()) << file.fileName().toStdString();
        EXPECT_EQ(file.absolutePath(), QFileInfo(PixelStorageFolder()).absoluteFilePath());
        EXPECT_TRUE(file.absolutePath().startsWith(QFileInfo(QDir::tempPath()).absoluteFilePath()));
        // 0x0077 covers the group and other bits of QFile::Permissions, so only the owner may
        // read, write or enter.
        EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & 0x0077, 0) << "owner only";
        EXPECT_EQ(file.permissions() & 0x0077, 0) << "owner only";
        // A new size is zeroed pixels, in a file as in memory.
        Bitmap32 back(3, 2);
        // Filled with all ones first, so a zero afterwards shows the storage zeroed its pixels
        // rather than leaving them alone.
        back.Clear(0xFFFFFFFF);
        storage.AssignTo(back);
        EXPECT_EQ(back.Pixel(2, 1), 0u);
    }

    RegisterVirtualPath(QStringLiteral("storagetestwtmp"), Path("wtmp"), vpCreate);
    SetPixelStorageFolder(QStringLiteral("{storagetestwtmp}"));
    TZuBitmapStorage storage(TZuBitmapStorage::smFile);
    const Bitmap32 picture = Picture(4, 4);
    storage.Assign(&picture);
    EXPECT_EQ(QFileInfo(storage.TempFile()).absolutePath(), QFileInfo(Path("wtmp")).absoluteFilePath());
    SetPixelStorageFolder(QString());
}

// Nothing to set up: the files go to the working folder once start-up has
// registered it.
TEST_F(BitmapStorageTest, TheWorkingFolderIsTheDefault) {
    // Keeps any earlier wtmp registration so that it can be put back at the end.
    QString before;
    for (const TVirtualPath &e : VirtualPaths())
        if (e.Name == QLatin1String("wtmp"))
            before = e.Path;
    RegisterVirtualPath(QStringLiteral("wtmp"), Path("wtmp"), vpCreate);
    {
        TZuBitmapStorage storage(TZuBitmapStorage::smFile);
        storage.ChangeSize(2, 2);
        EXPECT_EQ(QFileInfo(storage.TempFile()).absolutePath(), QFileInfo(Path("wtmp")).absoluteFilePath());
    }
    if (!before.isEmpty())
        RegisterVirtualPath(QStringLiteral("wtmp"), before, 0);
}

TEST_F(BitmapStorageTest, NotEnoughDiskSpaceIsTheOutOfMemoryError) {
    TZuBitmapStorage storage(TZuBitmapStorage::smFile);
    // (1 << 20) × (1 << 20) pixels × 4 bytes is 4 TiB; the failure must leave the storage empty
    // with no temporary file.
    EXPECT_THROW(storage.ChangeSize(1 << 20, 1 << 20), std::bad_alloc); // 4 TiB
    EXPECT_TRUE(storage.Empty());
    EXPECT_TRUE(storage.TempFile().isEmpty());
    EXPECT_THROW(SaveBitmapToTempFile(Picture(2, 2), Path("no/such/folder/pixels")), EFCreateError);
}

TEST_F(BitmapStorageTest, EveryTransferBetweenMemoryAndFile) {
    const Bitmap32 picture = Picture(13, 7);
    for (quint8 from : {TZuBitmapStorage::smMemory, TZuBitmapStorage::smFile}) {
        for (quint8 to : {TZuBitmapStorage::smMemory, TZuBitmapStorage::smFile}) {
            TZuBitmapStorage a(from), b(to);
            a.Assign(&picture);
            b.Assign(&a);
            EXPECT_EQ(b.Width(), 13);
            Bitmap32 back;
            b.AssignTo(back);
            EXPECT_EQ(back.Image(), picture.Image()) << int(from) << int(to);
        }
    }
    // A picture this small stays in memory in this mode, so Bits is non-null.
    TZuBitmapStorage memory(TZuBitmapStorage::smMemoryOrFile);
    memory.Assign(&picture);
    EXPECT_TRUE(memory.Bits());
    SaveBitmapToTempFile(memory, Path("pixels"));
    TZuBitmapStorage loaded(TZuBitmapStorage::smMemory);
    loaded.LoadFromTempFile(Path("pixels"));
    EXPECT_EQ(loaded.Height(), 7);
    // The width is 13, so index 12 is the last pixel of the first row: the bits are stored row by
    // row.
    EXPECT_EQ(loaded.Bits()[12], picture.Pixel(12, 0));
}

TEST_F(BitmapStorageTest, EmptySizesAndDamagedFiles) {
    TZuBitmapStorage storage(TZuBitmapStorage::smFile);
    const Bitmap32 picture = Picture(4, 4);
    storage.Assign(&picture);
    const QString temp = storage.TempFile();
    // A zero size empties the storage and deletes its file.
    storage.ChangeSize(0, 0);
    EXPECT_TRUE(storage.Empty());
    EXPECT_FALSE(storage.Bits());
    EXPECT_TRUE(storage.TempFile().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp));
    const Bitmap32 none;
    storage.Assign(&none); // a zero side changes nothing
    EXPECT_TRUE(storage.Empty());

    // A header whose pixel bytes run short, a header with an all-ones first field, and a file
    // shorter than any header.
    const QByteArray damaged[] = {QByteArray("\x02\0\0\0\x02\0\0\0abc", 11),
                                  QByteArray("\xff\xff\xff\xff\x01\0\0\0", 8), QByteArray("x")};
    for (const QByteArray &bytes : damaged) {
        vtest::WriteFileBytes(Path("bad"), bytes);
        TZuBitmapStorage s(TZuBitmapStorage::smMemory);
        EXPECT_THROW(s.LoadFromTempFile(Path("bad")), EFormatError);
    }
    TZuBitmapStorage s;
    EXPECT_THROW(s.LoadFromTempFile(Path("missing")), EFOpenError);
}

} // namespace
