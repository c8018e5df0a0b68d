#pragma once
// Thumbnails of picture files decoded off the user-interface thread, on the
// shared picture pool (one worker per processor). JPEGs are decoded at the
// DCT scale that the picture's fitted size in the cell allows, other
// formats through the bitmap loader at that size; a photograph is shown
// upright as its camera's orientation tag says. Results go back to the
// loader's thread queued, tagged with the generation of the request: a new
// folder restarts the loader and whatever an older generation still
// delivers is dropped. Decoding in flight has a memory budget; a picture
// larger than the budget decodes alone.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class TThumbnailAlbum;
struct TImageFileEntry;

struct TThumbnailJob {
    quint64 Generation = 0;
    int Row = -1;
    QString Path;
    // A thumbnail from the disk cache (JPEG) with the picture's size:
    // decoded as it is, the file is not read.
    QByteArray Cached;
    int Width = 0;
    int Height = 0;
};

struct TThumbnailResult {
    quint64 Generation = 0;
    int Row = -1;
    QString Path;
    bool Ok = false;
    QImage Image;    // fitted into Side × Side, upright
    QByteArray Jpeg; // the same, encoded for the disk cache
    int Width = 0;   // the picture's own size, upright
    int Height = 0;
    bool FromCache = false;
};
Q_DECLARE_METATYPE(TThumbnailResult)

// The job of a listed picture, with the album's thumbnail when its size and
// time still match (Album may be null).
TThumbnailJob ThumbnailJobOf(const TImageFileEntry &Entry, int Row, quint64 Generation, const TThumbnailAlbum *Album);
// Keeps a thumbnail that was newly made for Entry in the album.
void RememberThumbnail(TThumbnailAlbum &Album, const TImageFileEntry &Entry, const TThumbnailResult &Result);
// Writes a changed album; a failure leaves a debug-log line and the album
// marked as changed.
void SaveChangedAlbum(TThumbnailAlbum &Album, const QString &FileName, const QString &Folder);

class TThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit TThumbnailLoader(QObject *parent = nullptr);
    ~TThumbnailLoader() override;

    // The longest side of a thumbnail.
    int Side() const;
    void SetSide(int value);
    // Off: JPEGs decode at full size (for comparison runs).
    void SetDctScaling(bool value);

    // Forgets every waiting job; older generations' results are dropped.
    void Restart(quint64 generation);
    quint64 Generation() const;
    void Post(std::vector<TThumbnailJob> jobs);
    // Moves the waiting jobs of these files to the front. By file, not by
    // row: the list sorts itself once listed, after its jobs were posted.
    void Prioritise(const QSet<QString> &paths);
    int Waiting() const;
    // Jobs taken by a worker whose result has not come back yet, plus waiting.
    int Pending() const;

    // The DCT scale (1, 2, 4 or 8) for a W × H JPEG fitted into Side × Side.
    static int JpegScaleDenom(int width, int height, int side);
    // One thumbnail at once on the calling thread.
    static bool DecodeThumbnail(const QString &path, int side, bool dctScaling, QImage &out, int &width,
                                int &height);

    // Bytes of decoded pixels all workers may hold at once.
    static qint64 MemoryBudget();
    static void SetMemoryBudget(qint64 bytes);
    // The most that was in flight at once since the last reset.
    static qint64 PeakInFlight();
    static void ResetPeakInFlight();

signals:
    void Ready(const TThumbnailResult &result);

private:
    struct TShared;
    std::shared_ptr<TShared> shared_;
};
