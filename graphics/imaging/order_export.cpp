/*
 * Builds print files for an order: the picture is loaded, turned by its corner order, cut to the
 * record's crop and the page's aspect, Lanczos-resampled to the print's pixel size at the given
 * dpi, adjusted, overlaid and saved into the target folder. Picture settings start from the
 * defaults and are overridden by a ".flt" file beside the picture; the overlay flag and its corner
 * order come from the order's ini section. RenderOrderImage builds the request and writes a fitted
 * size back to the ini, OrderImageBytes estimates memory for the same request beforehand, and
 * ExportCroppedImage makes a plain cropped copy. Failures are logged as warnings and return false,
 * while failures in adjustments, overlay or alpha file only skip that step.
 */
#include "graphics/imaging/order_export.h"

#include "core/formats/byte_map.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "graphics/imaging/image_tools.h"
#include "graphics/imaging/imaging_log.h"
#include "graphics/imaging/pixel_blend.h"
#include "platform/codecs/image_limits.h"
#include "platform/codecs/png_codec.h"

#include <QFileInfo>

#include <cmath>

namespace {

constexpr int kPrintQuality = 90;

// LoadGPImageFile normalises the pixel format; the copy may throw std::bad_alloc.
bool LoadPicture(const QString &fileName, Bitmap32 &bitmap) {
    QImage image;
    if (!LoadGPImageFile(fileName, image))
        return false;
    CopyGPBitmapToBitmap32(image, bitmap);
    return !bitmap.Empty();
}

// The crop step: the record's crop, then the page's aspect unless fitted.
// Gives the part of the picture to print, which the resampling reads in
// place; an empty rectangle when the crop does not lie inside the picture.
QRect CropForPrint(const Bitmap32 &bitmap, const TFBImageProperties &props, int pageWidth, int pageHeight) {
    QRect area = bitmap.BoundsRect();
    const QRect crop = props.CropRect.ToQRect();
    // A crop that covers the whole picture counts as no crop.
    if (!props.CropRect.IsEmpty() && !crop.contains(area)) {
        if (!area.contains(crop)) {
            qCWarning(lcImaging) << "print file: the crop" << crop << "does not lie inside the picture";
            return {};
        }
        area = crop;
    }
    // A fitted print keeps the whole crop; the output size is shrunk to its aspect later instead.
    if (props.FitToSize || area.isEmpty())
        return area;
    const int w = area.width(), h = area.height();
    const double ratio = double(pageWidth) / pageHeight;
    // A page relatively wider than the area keeps the width and cuts the height, centred. Example:
    // area 3000 × 2000 and page 2000 × 1000 give ch = 1500 from top + 250; a 1200 × 1200 page
    // gives cw = 2000 from left + 500.
    if (ratio >= double(w) / h) {
        const int ch = std::max(1, RoundHalfEvenInt(w / ratio));
        return {area.left(), area.top() + h / 2 - ch / 2, w, ch};
    }
    const int cw = std::max(1, RoundHalfEvenInt(ratio * h));
    return {area.left() + w / 2 - cw / 2, area.top(), cw, h};
}

void DrawOverlay(Bitmap32 &bitmap, const TOrderImageRequest &request) {
    if (!request.overlay)
        return;
    QString cornerOrder = request.overlayCornerOrder;
    // "0123" is the order used when the ini section gives none.
    if (cornerOrder.isEmpty())
        cornerOrder = QStringLiteral("0123");
    // The overlay is the ".e2.image" file beside the order's picture.
    const QString file = ChangeFileExt(request.fileName, QStringLiteral(".e2.image"));
    Bitmap32 overlay;
    // An unreadable overlay only warns; the print goes on without it.
    if (!LoadPicture(file, overlay) || !ApplyCornerOrder(overlay, cornerOrder)) {
        qCWarning(lcImaging) << "print file: the overlay" << file << "cannot be read";
        return;
    }
    // Drawn with the custom pixel combine over the whole target bitmap.
    overlay.DrawMode = TDrawMode::dmCustom;
    overlay.OnPixelCombine = AlphaFromBlueCombine;
    overlay.DrawTo(bitmap, bitmap.BoundsRect());
}

void WriteAlphaFile(const Bitmap32 &bitmap, const QString &fileName) {
    TByteMap alpha;
    alpha.LoadFromBitmapChannel(bitmap, ccAlpha);
    // The QImage reads the byte map's buffer without copying, one byte a pixel, so alpha must
    // outlive grey, as it does here.
    QImage grey(alpha.Bits(), alpha.Width(), alpha.Height(), alpha.Width(), QImage::Format_Indexed8);
    QList<QRgb> palette;
    // An identity grey palette, so an alpha value i is written as grey i.
    for (int i = 0; i < 256; ++i)
        palette << qRgb(i, i, i);
    grey.setColorTable(palette);
    QByteArray png;
    QString error;
    if (!EncodePng(grey, png, &error) || !WriteFileAtomically(fileName, png))
        qCWarning(lcImaging) << "print file: the alpha file" << fileName << "cannot be written" << error;
}

// Greyscale pictures are JPEG whatever the name; others take the format of
// the output's extension.
bool SavePrintPicture(const Bitmap32 &bitmap, const QString &output, bool grayscale) {
    if (grayscale) {
        // Greyscale output goes through the JPEG writer with its greyscale flag set, whatever the
        // output's extension.
        SaveBitmapAsJpeg(bitmap.Image(), output, kPrintQuality, true);
        return true;
    }
    if (!SaveBitmap32ViaGdiPlus(bitmap, output, kPrintQuality)) {
        qCWarning(lcImaging) << output << "cannot be written";
        return false;
    }
    return true;
}

} // namespace

TOrderImageRequest OrderImageRequest(const TZuMemIniFile &ini, const QString &section, const QString &fileName,
                                     const QString &targetFolder, float widthMm, float heightMm, int dpi,
                                     bool grayscale) {
    TOrderImageRequest r;
    r.fileName = fileName;
    r.targetFolder = targetFolder;
    r.widthMm = widthMm;
    r.heightMm = heightMm;
    r.dpi = dpi;
    r.grayscale = grayscale;
    r.defaults = DefaultPictureSettings();
    // The overlay is on whenever "effect2" holds any text.
    r.overlay = !ini.ReadString(section, QStringLiteral("effect2")).isEmpty();
    if (r.overlay)
        r.overlayCornerOrder = ini.ReadString(section, QStringLiteral("effectp2")).section(QLatin1Char(';'), 0, 0);
    return r;
}

bool RenderOrderImage(TZuMemIniFile &ini, const QString &section, const QString &fileName,
                      const QString &targetFolder, float widthMm, float heightMm, int dpi, bool grayscale) {
    QString fitSize;
    const bool ok = RenderOrderImageFile(
        OrderImageRequest(ini, section, fileName, targetFolder, widthMm, heightMm, dpi, grayscale), fitSize);
    // The ini is written only when a fitted print produced a size.
    if (!fitSize.isEmpty())
        ini.WriteString(section, QStringLiteral("fitsize"), fitSize);
    return ok;
}

qint64 OrderImageBytes(const TOrderImageRequest &request) {
    int w = -1, h = -1;
    try {
        GetImageFileSizeEx(request.fileName, w, h);
    } catch (const std::exception &) {
        return 0;
    }
    // An unreadable size gives 0.
    if (w <= 0 || h <= 0)
        return 0;
    // The picture as decoded, the resampler's rows (16 bits a channel, the
    // print's columns for each row of the picture, however turned) and the
    // print file twice.
    const double pw = double(request.widthMm) / 25.4 * request.dpi, ph = double(request.heightMm) / 25.4 * request.dpi;
    // A print size past any picture's fails before anything is made.
    if (!(pw > 0 && ph > 0) || pw > (1 << 29) || ph > (1 << 29) ||
        (pw + 1) * (ph + 1) > double(MaxImagePixels()))
        return qint64(w) * h * 4;
    const qint64 print = qint64(pw + 1) * qint64(ph + 1) * 4;
    const qint64 rows = qint64(std::max(w, h)) * qint64(std::max(pw, ph) + 1) * 8;
    // Example: 6000 × 4000 printed 100 × 150 mm at 300 dpi gives 96,000,000 + 6000 × 1772 × 8 + 2
    // × 1182 × 1772 × 4 = 197,812,032 bytes.
    return qint64(w) * h * 4 + rows + 2 * print;
}

QString OrderImageOutput(const TOrderImageRequest &request) {
    // The output is the lower-cased file name with ".image", so two pictures differing only in
    // case or extension share one output.
    return AddTrailingBackslash(request.targetFolder) +
           ChangeFileExt(QFileInfo(request.fileName).fileName().toLower(), QStringLiteral(".image"));
}

bool RenderOrderImageFile(const TOrderImageRequest &request, QString &fitSize) {
    fitSize.clear();
    const QString &fileName = request.fileName;
    const float widthMm = request.widthMm, heightMm = request.heightMm;
    const int dpi = request.dpi;
    try {
        const QString output = OrderImageOutput(request);
        TFBImageProperties props = request.defaults;
        const QString filterFile = ChangeFileExt(fileName, QStringLiteral(".flt"));
        // A damaged filter file would print the picture without its crop.
        if (QFileInfo(filterFile).exists() && !LoadImageProperties(filterFile, props)) {
            qCWarning(lcImaging) << "print file: the filter file" << filterFile << "does not read";
            return false;
        }

        Bitmap32 bitmap;
        if (!LoadPicture(fileName, bitmap)) {
            qCWarning(lcImaging) << "print file: the picture" << fileName << "cannot be read";
            return false;
        }

        int turns = 0, flips = 0;
        LookupCornerOrder(props.CornerOrder, turns, flips);
        const int storedWidth = bitmap.Width(), storedHeight = bitmap.Height();
        // An odd number of turns must swap width and height; the check confirms the turn really
        // happened.
        if (!ApplyCornerOrder(bitmap, props.CornerOrder) ||
            (turns % 2 == 1 && (bitmap.Width() != storedHeight || bitmap.Height() != storedWidth))) {
            qCWarning(lcImaging) << "print file: the picture" << fileName << "cannot be oriented";
            return false;
        }

        // Example: 100 mm at 300 dpi is 1181.1, giving 1181 pixels.
        const double pw = double(widthMm) / 25.4 * dpi, ph = double(heightMm) / 25.4 * dpi;
        const int pageWidth = RoundHalfEvenInt(pw), pageHeight = RoundHalfEvenInt(ph);
        QString error;
        if (!std::isfinite(pw) || !std::isfinite(ph) || pageWidth <= 0 || pageHeight <= 0 ||
            !CheckImageSize(pageWidth, pageHeight, &error)) {
            qCWarning(lcImaging) << "print file: no print size for" << widthMm << "×" << heightMm << "mm at" << dpi
                                 << "dpi" << error;
            return false;
        }
        const QRect area = CropForPrint(bitmap, props, pageWidth, pageHeight);
        if (area.isEmpty())
            return false;

        int width = pageWidth, height = pageHeight;
        // The output is shrunk to the area's aspect inside the page, and fitSize records the
        // printed size in mm.
        if (props.FitToSize) {
            const double aspect = double(area.width()) / area.height();
            double fitWidthMm, fitHeightMm;
            // Example: page 1200 × 1800 for a 100 × 150 mm print and area 3000 × 2000 (aspect
            // 1.5): height becomes 800 and fitSize "100.000;66.667".
            if (double(pageWidth) / pageHeight > aspect) {
                width = std::max(1, RoundHalfEvenInt(pageHeight * aspect));
                fitWidthMm = aspect * heightMm;
                fitHeightMm = heightMm;
            } else {
                height = std::max(1, RoundHalfEvenInt(pageWidth / aspect));
                fitWidthMm = widthMm;
                fitHeightMm = widthMm / aspect;
            }
            fitSize = FloatToFixedDot(fitWidthMm, 3) + QLatin1Char(';') + FloatToFixedDot(fitHeightMm, 3);
        }
        // Resampling reads only area from the bitmap in place, so the crop needs no separate copy.
        if (!ResampleBitmap32Checked(bitmap, area, width, height, TStretchFilter::sfLanczos)) {
            qCWarning(lcImaging) << "print file: the picture" << fileName << "cannot be resampled to" << width
                                 << "×" << height;
            return false;
        }

        // Adjustments, overlay and alpha file are each guarded, so a failure in one skips that
        // step only.
        try {
            ApplyImageAdjustments(bitmap, props);
        } catch (const std::exception &e) {
            qCWarning(lcImaging) << "print file: adjustments skipped for" << fileName << e.what();
        }
        try {
            DrawOverlay(bitmap, request);
        } catch (const std::exception &e) {
            qCWarning(lcImaging) << "print file: overlay skipped for" << fileName << e.what();
        }
        try {
            // Checked after the overlay so its transparency counts; the ".ach" greyscale alpha
            // file is written only when some pixel is translucent.
            if (HasTranslucentPixel(bitmap.Image()))
                WriteAlphaFile(bitmap, ChangeFileExt(output, QStringLiteral(".ach")));
        } catch (const std::exception &e) {
            qCWarning(lcImaging) << "print file: alpha file skipped for" << fileName << e.what();
        }

        return SavePrintPicture(bitmap, output, request.grayscale);
    } catch (const EZuError &e) {
        qCWarning(lcImaging) << "RenderOrderImage:" << fileName << e.Message();
    } catch (const std::exception &e) {
        qCWarning(lcImaging) << "RenderOrderImage:" << fileName << e.what();
    }
    return false;
}

bool ExportCroppedImage(const QString &fileName, const QString &targetFolder, const TRect32 &cropRect,
                        bool grayscale) {
    try {
        // The output keeps the picture's lower-cased name and extension, which chooses the format
        // when not greyscale.
        const QString output = AddTrailingBackslash(targetFolder) + QFileInfo(fileName).fileName().toLower();
        Bitmap32 bitmap;
        if (!LoadPicture(fileName, bitmap)) {
            qCWarning(lcImaging) << "cropped copy: the picture" << fileName << "cannot be read";
            return false;
        }
        // Translucent pictures are flattened onto white before the crop.
        if (HasTranslucentPixel(bitmap.Image()))
            FlattenOntoWhite(bitmap);
        // An empty crop (a background without one stores -1 in every field)
        // means the whole picture, as for the print file.
        if (!cropRect.IsEmpty() && (cropRect.Left > 0 || cropRect.Top > 0 || cropRect.Right < bitmap.Width() ||
                                    cropRect.Bottom < bitmap.Height())) {
            const QRect crop = cropRect.ToQRect();
            CropBitmap32ToRect(bitmap, crop);
            // CropBitmap32ToRect gives a smaller bitmap when the crop reaches past the picture;
            // that size mismatch is what fails here.
            if (bitmap.Width() != crop.width() || bitmap.Height() != crop.height()) {
                qCWarning(lcImaging) << "cropped copy: the crop" << crop << "does not lie inside" << fileName;
                return false;
            }
        }
        return SavePrintPicture(bitmap, output, grayscale);
    } catch (const EZuError &e) {
        qCWarning(lcImaging) << "ExportCroppedImage:" << fileName << e.Message();
    } catch (const std::exception &e) {
        qCWarning(lcImaging) << "ExportCroppedImage:" << fileName << e.what();
    }
    return false;
}
