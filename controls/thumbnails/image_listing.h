#pragma once
// The picture files of one folder, read off the user-interface thread: the
// names that the accepted extensions allow, with file size, time, the
// picture size from the header and the EXIF date taken. A listing goes out
// in batches tagged with the folder's generation; a newer folder makes the
// older listing stop and its batches be dropped.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

struct TImageFileEntry {
    QString Path;
    QString Name;
    qint64 Size = 0;
    QDateTime Modified;
    int Width = 0; // 0: the header gave no size
    int Height = 0;
    QDateTime Taken; // invalid without an EXIF date
};

// Extensions: each with its dot and a final dot (".jpg.jpeg.jpe."); a name
// is listed when its lower-case extension followed by "." is among them.
bool IsListedImage(const QString &fileName, const QString &extensions);
// The accepted list made whole (the final dot added, lower case).
QString NormalizedExtensions(const QString &extensions);

// The date the picture was taken, from its EXIF block; invalid when none.
QDateTime ExifDateTaken(const QString &fileName);

// Reads one entry's details (sizes from the header, no decoding).
void ReadImageFileDetails(TImageFileEntry &entry);

// The listing of Folder at once, in directory order (also the worker's body).
// Stops early, returning what it has, when Cancelled turns true.
std::vector<TImageFileEntry> ListImageFolder(const QString &folder, const QString &extensions,
                                             const std::atomic<bool> *cancelled = nullptr);

class TImageFolderLister : public QObject {
    Q_OBJECT
public:
    explicit TImageFolderLister(QObject *parent = nullptr);
    ~TImageFolderLister() override;

    // Starts listing Folder as Generation; any listing before is cancelled.
    void List(const QString &folder, const QString &extensions, quint64 generation);
    void Cancel();
    int BatchSize = 64;

signals:
    void Batch(quint64 generation, const std::vector<TImageFileEntry> &entries);
    // Ok false when the folder could not be read.
    void Finished(quint64 generation, bool ok);

private:
    std::shared_ptr<std::atomic<bool>> cancel_;
};
