#pragma once
// The disk cache of a folder's thumbnails: one album file per folder,
// "Thumbnails.album" in its own folder under the cache folder, listed in
// "albumlist.txt" there (folder, tab, album folder name) so that the cache
// can be cleared as a whole. Entries are keyed by file name, size and time;
// a picture changed since is decoded again. The album is written through a
// temporary file; a damaged album reads as empty and is written anew.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

struct TAlbumEntry {
    qint64 Size = 0;
    qint64 ModifiedMs = 0;
    int Width = 0; // the picture's own size, upright
    int Height = 0;
    QByteArray Jpeg; // the thumbnail, JPEG
};

class TThumbnailAlbum {
public:
    // Limits of what a read accepts.
    static constexpr int kMaxEntries = 200000;
    static constexpr int kMaxNameBytes = 4096;
    static constexpr int kMaxThumbBytes = 2 * 1024 * 1024;

    // The album file of Folder under CacheFolder (made when missing by Save).
    static QString AlbumFileName(const QString &cacheFolder, const QString &folder);

    // False (and empty) when the file is missing or damaged; Damaged tells which.
    bool Load(const QString &fileName);
    bool Damaged() const { return damaged_; }
    // Writes the album atomically and lists it in albumlist.txt beside its folder.
    bool Save(const QString &fileName, const QString &folder) const;

    // The entry of Name when its size and time still match.
    const TAlbumEntry *Find(const QString &name, qint64 size, const QDateTime &modified) const;
    void Put(const QString &name, TAlbumEntry entry);
    // Keeps only the names given (files gone from the folder leave the album).
    void Retain(const QHash<QString, bool> &names);
    int Count() const { return int(entries_.size()); }
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    static QByteArray Serialize(const QHash<QString, TAlbumEntry> &entries);
    // False on any fault; Entries then empty.
    static bool Parse(const QByteArray &bytes, QHash<QString, TAlbumEntry> &entries);

private:
    QHash<QString, TAlbumEntry> entries_;
    bool damaged_ = false;
    bool modified_ = false;
};
