#pragma once
// TChunkMgr: the one reader and writer of the chunk encoding that most of
// the program's own binary files are built from. It works on a seekable
// stream it does not own, keeps the current chunk header and a stack of
// positions for nesting, and reads and writes typed values and images.
//
// Chunk (all numbers little-endian):
//   offset  size  field
//   0       4     tag: ASCII letters, digits or blanks; shorter tags padded
//                 with zero bytes ("CNT" is 43 4E 54 00)
//   4       4     int32 Size: data bytes after this 8-byte header
//   8       Size  data: typed values, raw bytes or nested chunks
// Files searched with FindChunk start with a 10-byte file header (tag,
// int32, 16-bit version); their top-level chunks begin at offset 10.
//
// Typed values (no alignment, no type bytes):
//   Boolean      1 byte, written 0/1, any non-zero reads true
//   Word         uint16
//   Integer      int32
//   Single       IEEE 754 binary32
//   Double       IEEE 754 binary64
//   String       int32 n, then n ANSI bytes (no terminator); masked strings
//                store every byte XOR kChunkStringMask (the count never)
//   Wide string  int32 n UTF-16 code units, then 2n bytes UTF-16LE
//   Image        the image record, see chunk_image_io.cpp
//
// Reads raise EReadError when the stream holds fewer bytes than a value
// needs (a stored count is checked against the bytes left before anything
// is allocated) and EFormatError for a malformed count or image; writes
// raise EWriteError. ReadChunkHeader and SkipChunk never raise.

#include <QByteArray>
#include <QString>

#include <vector>

class Bitmap32;
class QIODevice;

// The byte every masked string byte is XORed with.
inline constexpr quint8 kChunkStringMask = 0xA7;

struct TChunkHeader {
    char Tag[4] = {};
    qint32 Size = 0;
};

// Image record forms of WriteBitmap32.
enum TChunkImageFormat { cifRaw = 0, cifBmp = 1, cifPng = 2, cifJpeg = 3 };

class TChunkMgr {
public:
    explicit TChunkMgr(QIODevice *stream);

    TChunkMgr(const TChunkMgr &) = delete;
    TChunkMgr &operator=(const TChunkMgr &) = delete;

    QIODevice *Stream() const { return stream_; }

    // The current chunk header (ReadChunkHeader, ReadHeader, FindChunk).
    TChunkHeader Header;

    // Copies min(size of S, Count) bytes of S into Field; the rest of Field
    // is left as it is (callers zero it first).
    static void StrToTag(char *field, const QByteArray &s, int count);
    // The Count bytes of Field up to the first zero byte.
    static QByteArray TagToStr(const char *field, int count);
    // True when Field starts with the bytes of S (an empty S matches all).
    static bool SameTag(const char *field, const QByteArray &s);

    void PushPosition();
    // Raises EZuError on an empty stack (a programming error).
    qint64 PopPosition();
    // Rewrites the 8-byte header at StartPos with Header's tag and the size
    // of everything written after it, then returns to the current position.
    void EndChunk(qint64 startPos, const TChunkHeader &header);

    // Reads the next header when position + 8 < stream size; false (and no
    // move) otherwise.
    bool ReadChunkHeader();
    void ReadHeader(TChunkHeader &record);
    // Moves past the current chunk's data when position + Size < stream
    // size; false (and no move) otherwise or for a negative Size.
    bool SkipChunk();
    // Searches the top-level chunks from offset 10 for Tag (at most four
    // characters); on success the position is at the chunk's first data byte.
    bool FindChunk(const QByteArray &tag);
    // Reads as many bytes as S has and compares them; consumed either way.
    bool ReadSignature(const QByteArray &s);

    void ReadBuffer(void *buffer, qint64 count);
    // Exactly Count bytes; a stored Count is checked against the bytes left
    // before anything is allocated.
    QByteArray ReadBytes(qint64 count);
    void WriteBuffer(const void *buffer, qint64 count);
    bool ReadBoolean();
    void WriteBoolean(bool value);
    void WriteWord(quint16 value);
    qint32 ReadInteger();
    void WriteInteger(qint32 value);
    float ReadSingle();
    void WriteSingle(float value);
    double ReadDouble();
    void WriteDouble(double value);
    // ANSI bytes; convert with core/util/codepage.h.
    QByteArray ReadString(bool masked);
    void WriteString(const QByteArray &s, bool masked);
    QString ReadWideString();
    void WriteWideString(const QString &s);

    // Reads one image record into Bitmap: its pixels (empty for the
    // no-bitmap record), the stored master alpha, and the blending draw mode.
    // Bitmap keeps what it had when the record cannot be read.
    void ReadBitmap32(Bitmap32 &bitmap);
    // Writes Bitmap (null or empty: the no-bitmap record) in Format with its
    // master alpha. WithAlpha keeps per-pixel alpha in PNG; Quality 1..100
    // is JPEG's.
    void WriteBitmap32(const Bitmap32 *bitmap, bool withAlpha, int format, int quality);

private:
    quint16 ReadWord();
    template <typename T> T ReadValue();
    template <typename T> void WriteValue(T value);
    // Bytes left after the position, or -1 when the stream cannot tell.
    qint64 Remaining() const;
    void Seek(qint64 pos);
    // The embedded files of image records, read to their exact end.
    QByteArray ReadEmbeddedPng();
    QByteArray ReadEmbeddedJpeg();
    QByteArray ReadEmbeddedBmp();

    QIODevice *stream_;
    std::vector<qint64> positionStack_;
};
