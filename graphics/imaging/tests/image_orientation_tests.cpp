// Photographs taken with the camera turned: the orientation their EXIF tag
// gives, the picture shown upright by it, the adjustment record that shows
// the stored picture upright, and the resampled copy written upright. The
// photographs are made by ImageMagick and tagged by exiftool; ImageMagick's
// own -auto-orient judges each one first.

#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/tests/camera_photos.h"

#include <QFile>

namespace {

class CameraOrientation : public vtest::TempDirTest {
protected:
    void SetUp() override {
        VTEST_REQUIRE_TOOL("convert");
        VTEST_REQUIRE_TOOL("exiftool");
    }
    // The photograph of Orientation, checked with ImageMagick.
    QString Photo(int orientation) {
        const QString file = Path(QStringLiteral("turned%1.jpg").arg(orientation));
        const QString fault = camtest::WriteTurnedPhoto(file, orientation);
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        const QString judged = Path(QStringLiteral("judged%1.png").arg(orientation));
        EXPECT_EQ(vtest::RunTool(QStringLiteral("convert"), {file, QStringLiteral("-auto-orient"), judged}).exitCode, 0);
        EXPECT_EQ(camtest::UprightFault(QImage(judged)), "") << "ImageMagick's view of " << orientation;
        return file;
    }
};

// Every orientation of the tag (0: none written) is read, and the picture,
// the record's corner order and the resampled copy show it upright.
TEST_F(CameraOrientation, EveryOrientationShowsUpright) {
    for (int orientation = 0; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file = Photo(orientation);
        const int read = PictureOrientation(file);
        EXPECT_EQ(read, std::max(1, orientation));
        QFile device(file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_EQ(PictureOrientation(device), read);

        Bitmap32 stored;
        ASSERT_TRUE(LoadImageToBitmap32(file, stored));
        EXPECT_EQ(camtest::UprightFault(OrientedPicture(stored.Image(), read)), "");

        // The record of a picture placed as stored: its corner order shows it upright.
        TFBImageProperties props;
        props.Width = props.SourceWidth = stored.Width();
        props.Height = props.SourceHeight = stored.Height();
        props.CropRect = {0, 0, stored.Width(), stored.Height()};
        OrientImageProperties(props, read);
        EXPECT_EQ(QSize(props.SourceWidth, props.SourceHeight), QSize(camtest::kUprightWidth, camtest::kUprightHeight));
        EXPECT_EQ(props.CropRect, (TRect32{0, 0, camtest::kUprightWidth, camtest::kUprightHeight}));
        Bitmap32 shown;
        shown.Assign(stored.Image());
        ASSERT_TRUE(ApplyCornerOrder(shown, props.CornerOrder));
        EXPECT_EQ(camtest::UprightFault(shown.Image()), "") << props.CornerOrder.toStdString();

        // The copy of a picture too large to place is upright without a tag.
        const QString copy = Path(QStringLiteral("copy%1.jpg").arg(orientation));
        ASSERT_TRUE(MakeResampledJpegCopy(file, copy, 48, 48));
        EXPECT_EQ(PictureOrientation(copy), 1);
        EXPECT_EQ(camtest::UprightFault(QImage(copy)), "");
    }
}

// A file that is no picture, or is missing, has no orientation to give.
TEST_F(CameraOrientation, NoPictureIsAsStored) {
    vtest::WriteFileBytes(Path(QStringLiteral("text.jpg")), "not a picture");
    EXPECT_EQ(PictureOrientation(Path(QStringLiteral("text.jpg"))), 1);
    EXPECT_EQ(PictureOrientation(Path(QStringLiteral("missing.jpg"))), 1);
}

} // namespace
