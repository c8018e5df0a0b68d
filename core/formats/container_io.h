#pragma once
// Containers (".cnt"): one exported piece of content with its preview
// images and the files it needs.

#include "core/formats/zu_file_stream.h"

#include <QString>
#include <QStringList>

#include <functional>

class Bitmap32;

inline constexpr int kContainerHeaderSize = 18;
inline constexpr int kContainerNameSize = 8;

class TZuContainerReader : public TZuFileStream {
public:
    // Raises EFOpenError when the file cannot be opened.
    explicit TZuContainerReader(const QString &fileName);

    // True when Name is empty or the header's name field starts with it;
    // the position is back at 0 afterwards.
    bool CheckName(const QString &name);
    // True when the header carries the container tag and the size its
    // writer patched in at the end: a cut-off file fails. The position is
    // back at 0 afterwards.
    bool CheckComplete();
    // Extracts every FILE chunk into Folder (base names only); adds the
    // written paths to List when given. True when at least one was written.
    // Raises EFormatError for a damaged or unsafe embedded file and when the
    // files breach the extraction budget (SetExtractLimits); the files this
    // call wrote are then removed again.
    bool ExtractFiles(const QString &folder, QStringList *list = nullptr);
    // The first image chunk with Tag into Bitmap; false when there is none.
    // A damaged image record raises.
    bool ReadImage(const QByteArray &tag, Bitmap32 &bitmap);
};

class TZuContainerWriter : public TZuFileStream {
public:
    // Creates the container with its header. The file appears under its
    // name only when the writer finishes (it is written beside it first).
    TZuContainerWriter(const QString &fileName, const QString &name);
    // Finishes the container.
    ~TZuContainerWriter() override;

    // A chunk with Tag holding the image as JPEG of quality 90, no alpha.
    // Raises when it cannot be written; nothing of the chunk is left then.
    void AddImage(const Bitmap32 &bitmap, const QByteArray &tag);
    // The same for a picture of the program's resources (":/…"); a missing
    // one raises EFOpenError.
    void AddResourceImage(const QString &resourceName, const QByteArray &tag);
    // A FILE chunk with the file's base name and its content compressed and
    // enciphered; false (and nothing added) when anything fails.
    bool AddFile(const QString &fileName);
    // AddFile for every file directly in Folder (FindFilesByExtW with "*": by
    // name, hidden files left out).
    void AddFolder(const QString &folder);
    // Patches the header's size and puts the file in place. Raises
    // EFCreateError when that fails; later calls do nothing.
    virtual void Finish();

private:
    // Appends a chunk with Tag whose data WriteData writes at the end of the
    // file, then patches its size. On failure the chunk is cut off again and
    // the error passed on.
    void AppendChunk(const QByteArray &tag, const std::function<void()> &writeData);

    QString target_;
    bool finished_ = false;
};

// Extracts the files of a container whose name starts with Name (any
// container when Name is empty) into Folder; false when the file does not
// exist or its name does not fit.
bool ExtractNamedContainer(const QString &containerFile, const QString &folder,
                           const QString &name);
