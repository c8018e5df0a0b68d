#include "core/formats/container_io.h"

#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "platform/codecs/image_codecs.h"
#include "platform/files/atomic_file.h"
#include "platform/graphics32/bitmap32.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <limits>

// Container file (numbers little-endian):
//
//   offset  size  field
//   0       4     tag "CNT" and a zero byte
//   4       4     int32: file size - 18 (the bytes after the header); 0 until finished
//   8       2     version: 1
//   10      8     container name: up to 8 ANSI characters, zero-padded (written all zero,
//                 so that it reads as an empty chunk header for a search from offset 10)
//   18      ...   chunks to the end of the file:
//                 image chunks (any tag, "THUM" for the preview): one image record, JPEG 90
//                 "FILE": int32 name length n, n ANSI bytes (base name), then the embedded
//                 run (compressed, then enciphered with the container password) to the
//                 end of the chunk
//
// Chunk sizes are outside input: a negative one, or one past the end of the
// file, ends the walk there.

namespace {

QString Tr(const char *text) { return QCoreApplication::translate("Container", text); }

constexpr char kContainerTag[4] = {'C', 'N', 'T', '\0'};

// The writer's file: created exclusively beside the target under a name of
// its own, never through a link planted under a fixed name.
TZuFileStream::TCreatedFile TempBeside(const QString &target) {
    QString name, error;
    const int fd = CreateAtomicTemp(target, name, &error);
    if (fd < 0)
        throw EFCreateError(Tr("Cannot write \"%1\". %2").arg(target, error));
    return {name, fd};
}

} // namespace

TZuContainerReader::TZuContainerReader(const QString &fileName)
    : TZuFileStream(fileName, TMode::Read) {}

bool TZuContainerReader::CheckName(const QString &name) {
    seek(0);
    const QByteArray header = read(kContainerHeaderSize);
    seek(0);
    if (name.isEmpty())
        return true;
    const QByteArray wanted = WideToAnsi(name);
    if (header.size() != kContainerHeaderSize || wanted.size() > kContainerNameSize)
        return false;
    return std::memcmp(header.constData() + 10, wanted.constData(), size_t(wanted.size())) == 0;
}

bool TZuContainerReader::CheckComplete() {
    seek(0);
    const QByteArray header = read(kContainerHeaderSize);
    seek(0);
    return header.size() == kContainerHeaderSize && std::memcmp(header.constData(), kContainerTag, 4) == 0 &&
           qFromLittleEndian<qint32>(header.constData() + 4) == size() - kContainerHeaderSize;
}

bool TZuContainerReader::ExtractFiles(const QString &folder, QStringList *list) {
    if (!seek(kContainerHeaderSize))
        return false;
    ExtractBudget budget(GetExtractLimits());
    QStringList written;
    try {
        while (NextChunk(size())) {
            const qint64 data = pos();
            const qint64 chunkSize = Chunk().Header.Size;
            if (TChunkMgr::SameTag(Chunk().Header.Tag, QByteArrayLiteral("FILE"))) {
                const QString target = ReadEmbeddedFileName(chunkSize, folder);
                ExtractToFile(target, data + chunkSize - pos(), ContainerPassword(), kExtractFlags, budget);
                written << target;
            }
            seek(data + chunkSize);
        }
    } catch (...) {
        RemoveExtracted(written);
        throw;
    }
    if (list)
        *list << written;
    return !written.isEmpty();
}

bool TZuContainerReader::ReadImage(const QByteArray &tag, Bitmap32 &bitmap) {
    if (!FindChunkFrom(kContainerHeaderSize, tag))
        return false;
    Chunk().ReadBitmap32(bitmap);
    return true;
}

// The writer works on a file beside the target and renames it into place
// when it finishes, so a failed export never replaces a good container.
TZuContainerWriter::TZuContainerWriter(const QString &fileName, const QString &name)
    : TZuFileStream(TempBeside(AtomicTargetName(fileName))), target_(AtomicTargetName(fileName)) {
    QByteArray header(kContainerHeaderSize, '\0');
    std::memcpy(header.data(), kContainerTag, 4);
    qToLittleEndian<quint16>(1, header.data() + 8);
    const QByteArray ansi = WideToAnsi(name).left(kContainerNameSize);
    std::memcpy(header.data() + 10, ansi.constData(), size_t(ansi.size()));
    Chunk().PushPosition();
    if (write(header) != header.size())
        throw EFCreateError(Tr("Cannot write \"%1\". %2").arg(target_, errorString()));
}

TZuContainerWriter::~TZuContainerWriter() {
    try {
        Finish();
    } catch (const std::exception &) {
        // Finish has taken the unfinished file away; the old container stays.
    }
}

void TZuContainerWriter::AppendChunk(const QByteArray &tag, const std::function<void()> &writeData) {
    const qint64 start = size();
    if (!seek(start))
        throw EWriteError(Tr("Cannot write \"%1\". %2").arg(target_, errorString()));
    QByteArray header(8, '\0');
    std::memcpy(header.data(), tag.constData(), size_t(std::min<qsizetype>(tag.size(), 4)));
    Chunk().PushPosition();
    try {
        if (write(header) != header.size())
            throw EWriteError(Tr("Cannot write \"%1\". %2").arg(target_, errorString()));
        writeData();
        const qint64 end = size();
        QByteArray length(4, '\0');
        qToLittleEndian<qint32>(qint32(end - start - 8), length.data());
        if (end - start - 8 > std::numeric_limits<qint32>::max() || !seek(start + 4) || write(length) != 4 ||
            !seek(end))
            throw EWriteError(Tr("Cannot write \"%1\". %2").arg(target_, errorString()));
        Chunk().PopPosition();
    } catch (...) {
        // Take the half-written chunk back out: the sizes stay true and the
        // header's position is the last one on the stack again.
        Chunk().PopPosition();
        resize(start);
        seek(start);
        throw;
    }
}

void TZuContainerWriter::AddImage(const Bitmap32 &bitmap, const QByteArray &tag) {
    AppendChunk(tag, [&] { Chunk().WriteBitmap32(&bitmap, false, cifJpeg, 90); });
}

void TZuContainerWriter::AddResourceImage(const QString &resourceName, const QByteArray &tag) {
    QByteArray data;
    QImage image;
    QString error;
    if (!ReadImageFileBytes(resourceName, data, &error) || !DecodeImage(data, ImageKind::Unknown, image, &error))
        throw EFOpenError(Tr("The picture \"%1\" cannot be loaded. %2").arg(resourceName, error));
    AddImage(Bitmap32(image), tag);
}

bool TZuContainerWriter::AddFile(const QString &fileName) {
    try {
        const QByteArray name = WideToAnsi(QFileInfo(fileName).fileName());
        AppendChunk(QByteArrayLiteral("FILE"), [&] {
            QByteArray length(4, '\0');
            qToLittleEndian<qint32>(qint32(name.size()), length.data());
            if (write(length) != 4 || write(name) != name.size())
                throw EWriteError(Tr("Cannot write \"%1\". %2").arg(target_, errorString()));
            TZuFileStream::AddFile(fileName, kEmbedFlags, ContainerPassword());
        });
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TZuContainerWriter::AddFolder(const QString &folder) {
    QStringList files;
    FindFilesByExtW(folder, QStringLiteral("*"), false, files);
    for (const QString &file : files)
        AddFile(file);
}

void TZuContainerWriter::Finish() {
    if (finished_)
        return;
    finished_ = true;
    const qint64 start = Chunk().PopPosition();
    const qint64 end = size();
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(qint32(end - start - kContainerHeaderSize), length.data());
    const bool written = end - start - kContainerHeaderSize <= std::numeric_limits<qint32>::max() &&
                         seek(start + 4) && write(length) == 4;
    QString error;
    if (written && CommitAtomicTemp(*this, FileName(), target_, &error))
        return;
    if (!written)
        error = Tr("Cannot write \"%1\". %2").arg(target_, errorString()).trimmed();
    close();
    QFile::remove(FileName());
    throw EFCreateError(error);
}

bool ExtractNamedContainer(const QString &containerFile, const QString &folder,
                           const QString &name) {
    if (!QFileInfo(containerFile).isFile())
        return false;
    TZuContainerReader reader(containerFile);
    return reader.CheckName(name) && reader.ExtractFiles(folder);
}
