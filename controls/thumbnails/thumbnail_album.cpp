#include "controls/thumbnails/thumbnail_album.h"

#include "core/util/file_utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// 02: thumbnails upright by their camera's orientation (01 ones are made again).
constexpr char kMagic[8] = {'V', 'L', 'B', 'A', 'L', 'B', '0', '2'};

void PutU32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void PutI64(QByteArray &out, qint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

class TReader {
public:
    explicit TReader(const QByteArray &b) : b_(b) {}
    bool U32(quint32 &v) {
        if (b_.size() - pos_ < 4)
            return false;
        v = qFromLittleEndian<quint32>(b_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    bool I64(qint64 &v) {
        if (b_.size() - pos_ < 8)
            return false;
        v = qFromLittleEndian<qint64>(b_.constData() + pos_);
        pos_ += 8;
        return true;
    }
    bool Bytes(qsizetype n, QByteArray &v) {
        if (n < 0 || b_.size() - pos_ < n)
            return false;
        v = b_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == b_.size(); }

private:
    const QByteArray &b_;
    qsizetype pos_ = 0;
};

} // namespace

QString TThumbnailAlbum::AlbumFileName(const QString &cacheFolder, const QString &folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(clean.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return QDir(cacheFolder).filePath(QString::fromLatin1(hash) + QStringLiteral("/Thumbnails.album"));
}

QByteArray TThumbnailAlbum::Serialize(const QHash<QString, TAlbumEntry> &entries) {
    QByteArray out;
    out.append(kMagic, 8);
    PutU32(out, quint32(entries.size()));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        PutU32(out, quint32(name.size()));
        out.append(name);
        PutI64(out, it->Size);
        PutI64(out, it->ModifiedMs);
        PutU32(out, quint32(it->Width));
        PutU32(out, quint32(it->Height));
        PutU32(out, quint32(it->Jpeg.size()));
        out.append(it->Jpeg);
    }
    return out;
}

bool TThumbnailAlbum::Parse(const QByteArray &bytes, QHash<QString, TAlbumEntry> &entries) {
    entries.clear();
    if (bytes.size() < 12 || memcmp(bytes.constData(), kMagic, 8) != 0)
        return false;
    TReader r(bytes);
    QByteArray skip;
    quint32 count = 0;
    if (!r.Bytes(8, skip) || !r.U32(count) || count > quint32(kMaxEntries))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 nameLen = 0, w = 0, h = 0, dataLen = 0;
        QByteArray name;
        TAlbumEntry e;
        if (!r.U32(nameLen) || nameLen == 0 || nameLen > quint32(kMaxNameBytes) || !r.Bytes(nameLen, name) ||
            !r.I64(e.Size) || !r.I64(e.ModifiedMs) || !r.U32(w) || !r.U32(h) || !r.U32(dataLen) ||
            dataLen > quint32(kMaxThumbBytes) || w > 1000000 || h > 1000000 || e.Size < 0 ||
            !r.Bytes(dataLen, e.Jpeg)) {
            entries.clear();
            return false;
        }
        e.Width = int(w);
        e.Height = int(h);
        entries.insert(QString::fromUtf8(name), std::move(e));
    }
    if (!r.AtEnd()) {
        entries.clear();
        return false;
    }
    return true;
}

bool TThumbnailAlbum::Load(const QString &fileName) {
    entries_.clear();
    damaged_ = false;
    modified_ = false;
    QFile f(fileName);
    if (!f.exists())
        return false;
    // An album is thumbnails only; anything far larger is not one of ours.
    if (f.size() > qint64(kMaxEntries) * 64 * 1024 || !f.open(QIODevice::ReadOnly)) {
        damaged_ = true;
        modified_ = true;
        return false;
    }
    if (!Parse(f.readAll(), entries_)) {
        damaged_ = true;
        modified_ = true;
        return false;
    }
    return true;
}

bool TThumbnailAlbum::Save(const QString &fileName, const QString &folder) const {
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    if (!WriteFileAtomically(fileName, Serialize(entries_)))
        return false;
    // The list of albums beside their folders.
    const QString listName = QDir(info.absoluteDir().absolutePath() + QStringLiteral("/..")).absoluteFilePath(
        QStringLiteral("albumlist.txt"));
    const QString line = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('\t') +
                         info.absoluteDir().dirName();
    QFile list(listName);
    QByteArray text;
    if (list.open(QIODevice::ReadOnly)) {
        text = list.read(16 * 1024 * 1024);
        list.close();
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.contains(line.toUtf8()))
        return true;
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += line.toUtf8() + '\n';
    return WriteFileAtomically(QDir::cleanPath(listName), text);
}

const TAlbumEntry *TThumbnailAlbum::Find(const QString &name, qint64 size, const QDateTime &modified) const {
    auto it = entries_.constFind(name);
    if (it == entries_.cend() || it->Size != size || it->ModifiedMs != modified.toMSecsSinceEpoch())
        return nullptr;
    return &*it;
}

void TThumbnailAlbum::Put(const QString &name, TAlbumEntry entry) {
    entries_.insert(name, std::move(entry));
    modified_ = true;
}

void TThumbnailAlbum::Retain(const QHash<QString, bool> &names) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!names.contains(it.key())) {
            it = entries_.erase(it);
            modified_ = true;
        } else {
            ++it;
        }
    }
}
