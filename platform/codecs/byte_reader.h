#pragma once
// Bounds-checked reading of a byte buffer for our own format readers: every
// read reports whether the bytes were there, nothing reads past the end.

#include <QByteArray>

#include <cstdint>

class ByteReader {
public:
    explicit ByteReader(const QByteArray &data) : data_(data) {}

    qint64 Pos() const { return pos_; }
    qint64 Size() const { return data_.size(); }
    qint64 Remaining() const { return data_.size() - pos_; }
    bool Seek(qint64 pos) {
        if (pos < 0 || pos > data_.size())
            return false;
        pos_ = pos;
        return true;
    }
    bool Skip(qint64 n) { return n >= 0 && n <= Remaining() && Seek(pos_ + n); }
    const uchar *Take(qint64 n) {
        if (n < 0 || n > Remaining())
            return nullptr;
        const auto *p = reinterpret_cast<const uchar *>(data_.constData()) + pos_;
        pos_ += n;
        return p;
    }
    bool U8(quint32 &v) { return Read(v, 1, false); }
    bool U16BE(quint32 &v) { return Read(v, 2, true); }
    bool U32BE(quint32 &v) { return Read(v, 4, true); }

private:
    bool Read(quint32 &v, int n, bool bigEndian) {
        const uchar *p = Take(n);
        if (!p)
            return false;
        v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint32(p[bigEndian ? i : n - 1 - i]) << (8 * (n - 1 - i));
        return true;
    }

    const QByteArray &data_;
    qint64 pos_ = 0;
};
