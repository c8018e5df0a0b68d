#pragma once
// The image toolbox: load, probe, resample, convert and save pictures. The
// program's own stored-picture extensions ".image" and ".imagex" are JPEG
// files (".image" possibly PNG) under another name; a name that begins with a
// folder placeholder and has no extension means that name + ".image".
//
// A "GP image" or "GP bitmap" (the decoded picture these routines hand out)
// is a QImage; pictures we create are straight ARGB32.

#include "platform/graphics32/bitmap32.h"

#include <QImage>
#include <QString>

#include <memory>

// The header size (w, h) compared as w < Width + Width × Tolerance / 100 and
// likewise for h. A size that cannot be read counts as fitting.
bool ImageFitsSize(const QString &fileName, int width, int height, int tolerance);
// The picture is stored as CMYK or YCCK; False on any error.
bool IsCmykImage(const QString &fileName);
// For the extensions we decode ourselves: the header reads as a picture.
// Other extensions are True.
bool IsImageFileReadable(const QString &fileName);
// A JPEG or PNG picture (by content) whose format the product configuration's
// [settings] imageformats lists (default ".jpg.jpeg.jpe").
bool IsOriginalFormatAllowed(const QString &fileName);
// The picture fitted into MaxWidth × MaxHeight (it may enlarge), resampled
// with Lanczos and written to Destination as JPEG of quality 80, upright as
// its camera's orientation says.
bool MakeResampledJpegCopy(const QString &source, const QString &destination, int maxWidth,
                           int maxHeight);
bool ResampleBitmap32Checked(Bitmap32 &bitmap, int width, int height, TStretchFilter filter);
// The part Source of the bitmap resampled in its place, as if cropped first.
bool ResampleBitmap32Checked(Bitmap32 &bitmap, const QRect &source, int width, int height, TStretchFilter filter);

// By Extension ("jpg", without dot) or else the file name's extension:
// ".bmp" BMP, ".jpg.jpeg.jpe.image.imagex" JPEG with Quality, ".png" PNG,
// ".tif.tiff" TIFF with LZW; any other extension writes nothing. The file
// is replaced only by a complete picture.
bool SaveGPBitmap(const QImage &bitmap, const QString &fileName, int quality,
                  const QString &extension = QString());
bool SaveBitmapViaGdiPlus(const QImage &bitmap, const QString &fileName, int quality,
                          const QString &extension = QString());
bool SaveBitmap32ViaGdiPlus(const Bitmap32 &bitmap, const QString &fileName, int quality,
                            const QString &extension = QString());

// ".image": the size from the file's own PNG or JPEG header; others: the
// header size. (−1, −1) when unknown. Heights are positive (top-down BMP).
void GetImageFileSizeEx(const QString &fileName, int &width, int &height);
// The same in whole millimetres at Resolution (0: the screen's).
void GetImageFileSizeMm(const QString &fileName, double resolution, float &width, float &height);

// Bitmap sized to BitmapWidth × BitmapHeight (white first for a PNG), the
// picture drawn smoothly scaled to DrawWidth × DrawHeight at (−OffsetX,
// −OffsetY). False when the picture cannot be loaded or the bitmap is empty.
bool RenderImageFileToBitmap32(const QString &fileName, Bitmap32 &bitmap, int drawWidth,
                               int drawHeight, int offsetX, int offsetY, int bitmapWidth,
                               int bitmapHeight);

// Decoded pictures; the old Image is released first; False on any error.
bool LoadGPImageFile(const QString &fileName, QImage &image);
bool LoadGPImage(const QString &name, QImage &image);
// Any picture format we read, by its extension; Filter is set afterwards.
bool LoadBitmap32FromFileSafe(const QString &fileName, Bitmap32 &bitmap, TStretchFilter filter);
// Loader registry first, then JPEG with a decoder scale for MaxWidth ×
// MaxHeight (−1: full size), then the other formats. Empty and False on error.
bool LoadImageToBitmap32(const QString &name, Bitmap32 &bitmap, int maxWidth = -1, int maxHeight = -1);

// Copies of a decoded picture as 32-bit bitmaps; std::bad_alloc when the
// pixels cannot be had (CopyGPBitmapToBitmap32 empties Bitmap first).
std::unique_ptr<Bitmap32> GPImageToBitmap32(const QImage &image);
void CopyGPBitmapToBitmap32(const QImage &image, Bitmap32 &bitmap);
// A picture over the bitmap's own pixels, no copy (Format 0 ARGB, 1
// premultiplied ARGB): the bitmap must outlive it and keep its size.
QImage Bitmap32ToGPBitmap(Bitmap32 &bitmap, int format);
