#pragma once
// Writing one file to a finalised data disc with libburn and libisofs, and
// reading it back for comparison. A drive is named by its libburn address:
// "/dev/sr0" for a real writer, "stdio:/path/disc.iso" for an image file
// that stands in for a blank disc.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct TCdDevice {
    QString Address;     // what Open takes
    QString Description; // vendor and product, for the list
};

class TCdBurner {
public:
    TCdBurner();
    ~TCdBurner();
    TCdBurner(const TCdBurner &) = delete;
    TCdBurner &operator=(const TCdBurner &) = delete;

    // Starts libburn and libisofs; false (with LastError) when the library
    // cannot reach any device at all.
    bool Initialize();
    QString LastError() const { return error_; }

    // The optical drives that can write CD-R, CD-RW or DVD media.
    QList<TCdDevice> ScanWriters();

    // The file an image-file drive ("stdio:" + Path) writes, its links
    // resolved: an existing regular file, or a new name in an existing
    // folder. Empty, with Why (for the debug log), for anything else: a
    // device, a pipe, a folder, a link to nothing, a relative path; libburn
    // would write over a device as readily as into a file.
    static QString ImageFileOf(const QString &Path, QString *Why = nullptr);

    // Takes the drive (loading the tray); false when it cannot be taken. An
    // image file is taken only where ImageFileOf accepts it.
    bool Open(const QString &Address);
    void Close();
    bool IsOpen() const;
    // True when the taken drive holds a blank, writable disc.
    bool IsBlankDiscLoaded();

    // The bytes the ISO 9660 image of SourceFile as NameOnDisc takes, as
    // StartWrite writes it; -1 when the image cannot be made.
    qint64 ImageSize(const QString &SourceFile, const QString &NameOnDisc, const QString &VolumeId);
    // The free space of the disc in the taken drive, in bytes, for a write
    // as StartWrite makes it (for an image file: the space of its file
    // system); -1 when no drive is taken or it cannot tell.
    qint64 AvailableSpace();

    // Starts writing SourceFile as NameOnDisc into a new ISO 9660 image
    // (Joliet and Rock Ridge names) on the taken drive: one session, closed,
    // underrun protection on, the drive's own speed. False when the write
    // could not start.
    bool StartWrite(const QString &SourceFile, const QString &NameOnDisc, const QString &VolumeId);
    enum class TWriteState { Writing, Done, Failed };
    // The state of the running write; Percent gets written / total blocks.
    TWriteState PollWrite(int &Percent);
    void CancelWrite();

    // Reads NameOnDisc from the disc in the taken drive and compares it with
    // SourceFile byte for byte; Progress gets 0..100 and may answer false to
    // stop (a stopped comparison is false).
    bool VerifyFile(const QString &SourceFile, const QString &NameOnDisc,
                    const std::function<bool(int Percent)> &Progress = {});

private:
    // The image as libisofs streams it; null (with LastError) when it
    // cannot be made. The caller frees it. SizeOnly: the image is only
    // measured and never read (no writer thread starts).
    struct burn_source *MakeImage(const QString &SourceFile, const QString &NameOnDisc, const QString &VolumeId,
                                  bool SizeOnly = false);

    struct Private;
    std::unique_ptr<Private> d_;
    QString error_;
};
