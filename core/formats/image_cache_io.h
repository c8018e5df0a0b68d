#pragma once
// The processed forms of one picture (the full bitmap and a filtered one)
// kept in a cache file, so that an element need not rebuild them from its
// source each time a project is opened. A key string tells whether the file
// still belongs to the current source.

#include "platform/graphics32/bitmap32.h"

#include <QString>

class QIODevice;

class TZuImageCache {
public:
    // Format as in image records: 0 raw, 1 BMP, 2 PNG, 3 JPEG.
    TZuImageCache(quint8 format, int quality, const QString &fileName);

    Bitmap32 Full;
    Bitmap32 Filtered;
    quint8 Format;
    int Quality;
    QString FileName;
    QString Info;        // the key string
    qint64 FileSize = -1; // of the cache file when last read or written

    // Remembers the file and, when it exists, its size and key. Neither
    // bitmap is read; nothing is reset when the file is missing.
    void OpenFile(const QString &fileName);
    // Makes Full ("FULL") or Filtered ("FILT") available when Key is the
    // stored key; false otherwise and on any error.
    bool LoadBitmap(const QByteArray &kind, const QString &key);
    // Empties both bitmaps; Info stays.
    void Clear();
    // Writes the whole cache file (atomically); false when anything fails.
    bool Save();
    // Writes the cache layout to a stream at 0; FileSize becomes its size.
    void SaveToStream(QIODevice *stream);

    // The chunks of Full and Filtered as a save writes them, for bitmaps
    // made on another thread (encoding them is most of a save's work).
    static QByteArray EncodeBitmaps(const Bitmap32 &full, const Bitmap32 &filtered, quint8 format, int quality);
    // Saves write Encoded (what EncodeBitmaps gave for the bitmaps the
    // cache holds now, in its format and quality) while those stay as they
    // are, instead of encoding them again.
    void TakeEncoded(const QByteArray &encoded);

private:
    // What TakeEncoded was given, and for which pixels.
    QByteArray encoded_;
    qint64 encodedFull_ = 0, encodedFiltered_ = 0;
    int encodedAlpha_[2] = {0, 0};
};
