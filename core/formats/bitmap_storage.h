#pragma once
// The pixels of a 32-bit bitmap held in memory or, when memory is short or
// by choice, in a temporary file in the working folder; the image editor
// keeps its bitmaps in it.
//
// Temporary pixel file (little-endian), named after a new unique id, no extension:
//   offset  size           field
//   0       4              int32 width
//   4       4              int32 height
//   8       width×height×4 pixels (bytes B, G, R, A), rows from the top

#include <QString>

#include <memory>

class Bitmap32;

// The folder of the temporary pixel files: the working folder "{wtmp}"
// unless set otherwise; placeholders are expanded each time a file is made,
// so it follows start-up's registration. While it is empty, or names no
// existing folder, a private folder of ours (mode 0700) under the system's
// temporary folder is used, made on first use and deleted when the program ends.
inline constexpr char kDefaultPixelStorageFolder[] = "{wtmp}";
void SetPixelStorageFolder(const QString &folder);
QString PixelStorageFolder();

class TZuBitmapStorage {
public:
    enum : quint8 {
        smMemoryOrFile = 0, // memory, a temporary file when memory cannot be had
        smMemory = 1,
        smFile = 2,
    };

    explicit TZuBitmapStorage(quint8 storageMode = smMemoryOrFile);
    // Frees the memory and deletes the temporary file.
    ~TZuBitmapStorage();

    TZuBitmapStorage(const TZuBitmapStorage &) = delete;
    TZuBitmapStorage &operator=(const TZuBitmapStorage &) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    quint32 *Bits() { return bits_.get(); }
    const quint32 *Bits() const { return bits_.get(); }
    const QString &TempFile() const { return tempFile_; }
    quint8 StorageMode() const { return storageMode_; }

    // Drops the old pixels and makes room for the new size: zeroed memory,
    // or a new temporary file of zeroed pixels. Lack of memory (mode 1) or of
    // disk space raises std::bad_alloc; a file that cannot be made, EFCreateError.
    void ChangeSize(int newWidth, int newHeight);
    // Null empties the storage; a bitmap with a zero side changes nothing.
    void Assign(const Bitmap32 *source);
    void Assign(const TZuBitmapStorage *source);
    void AssignTo(Bitmap32 &dest) const;
    // Reads a temporary pixel file into this storage; a damaged one raises EFormatError.
    void LoadFromTempFile(const QString &fileName);

private:
    void Release();

    quint8 storageMode_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<quint32[]> bits_;
    QString tempFile_;
};

// Writes a temporary pixel file of a bitmap (or of a storage that holds its
// pixels in memory), replacing FileName only when the whole file is written.
// A failed write (a full disk) raises std::bad_alloc.
void SaveBitmapToTempFile(const Bitmap32 &source, const QString &fileName);
void SaveBitmapToTempFile(const TZuBitmapStorage &source, const QString &fileName);
