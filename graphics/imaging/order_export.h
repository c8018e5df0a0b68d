#pragma once
// Print files of an order: every picture once more, oriented, cropped to the
// shape it has on the page, resampled to the print resolution, adjusted, with
// its overlay and alpha channel, as a JPEG-coded ".image" file; and a plain
// cropped copy.

#include "graphics/imaging/image_properties.h"

#include <QString>

class TZuMemIniFile;

// Writes TargetFolder/<picture name in lower case>.image from the picture and
// its filter file (the picture's name with ".flt", when there is one). The
// print file is WidthMm × HeightMm at Dpi: the picture cropped to that
// aspect around its centre, or with FitToSize fitted whole, in which case
// the size it then has on the page goes to the section's "fitsize" as
// "width;height" in millimetres. An empty CropRect means the whole picture.
// The section's "effect2" and "effectp2" name an overlay (<picture>.e2.image)
// whose blue becomes the print file's alpha; translucent pixels also go to
// <name>.ach, an 8-bit PNG with a grey palette. Grayscale writes a grey JPEG.
// False when the picture or its (existing) filter file does not load, the
// picture cannot be oriented, cropped or resampled, or the print file cannot
// be written; a failed adjustment, overlay or alpha file is logged and skipped.
bool RenderOrderImage(TZuMemIniFile &ini, const QString &section, const QString &fileName,
                      const QString &targetFolder, float widthMm, float heightMm, int dpi, bool grayscale);

// What RenderOrderImage reads of the order's index, and what it writes there.
struct TOrderImageRequest {
    QString fileName;
    QString targetFolder;
    float widthMm = 0, heightMm = 0;
    int dpi = 0;
    bool grayscale = false;
    // The record a picture without a filter file of its own starts from.
    TFBImageProperties defaults;
    // The overlay's corner order ("effectp2"), when the section has one
    // ("effect2").
    bool overlay = false;
    QString overlayCornerOrder;
};
TOrderImageRequest OrderImageRequest(const TZuMemIniFile &ini, const QString &section, const QString &fileName,
                                     const QString &targetFolder, float widthMm, float heightMm, int dpi,
                                     bool grayscale);
// The print file a request writes.
QString OrderImageOutput(const TOrderImageRequest &request);
// RenderOrderImage without the index, on any thread: FitSize gets the
// section's "fitsize" value when the picture is fitted (empty otherwise).
bool RenderOrderImageFile(const TOrderImageRequest &request, QString &fitSize);
// The bytes of pixels rendering the request holds at most (0 when the
// picture's size cannot be read).
qint64 OrderImageBytes(const TOrderImageRequest &request);

// Writes TargetFolder/<picture name in lower case> (extension kept): the
// picture flattened onto white and cropped to CropRect when that does not
// cover it all (an empty CropRect means the whole picture); a grey JPEG
// with Grayscale, otherwise the format of the extension with JPEG quality
// 90. False on any failure.
bool ExportCroppedImage(const QString &fileName, const QString &targetFolder, const TRect32 &cropRect,
                        bool grayscale);
