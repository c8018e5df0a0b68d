// Reading and writing of dBase III/IV tables and their .dbt memo files.
//
// Table file (.dbf), little-endian:
//   offset size  content
//   0      1     version: 0x03 no memo, 0x83 dBase III with memo, 0x8B dBase IV with memo
//   1      3     last update: year - 1900, month, day
//   4      4     record count
//   8      2     header length = 32 + 32 * fields + 1
//   10     2     record length = 1 + sum of field lengths
//   12     17    reserved (0)
//   29     1     language driver (code page hint)
//   30     2     reserved (0)
//   32     32*n  field descriptors:
//                  0  11  name, ASCII, zero-padded
//                  11 1   type: C character, N numeric, F float, D date (YYYYMMDD),
//                         L logical (T/F/?), M memo (block number as text)
//                  12 4   reserved
//                  16 1   length
//                  17 1   decimals
//                  18 14  reserved
//   header-1 1   0x0D, end of the descriptors
//   then the records: one byte ' ' (live) or '*' (deleted), the fields in
//   order at their fixed widths, text right-padded with blanks, numbers
//   right-aligned; after the last record the byte 0x1A.
//
// Memo file (.dbt), in blocks of 512 bytes:
//   block 0: 0 4 next free block; 8 8 table base name; 20 2 block length (level 4)
//   dBase IV memo: FF FF 08 00, 4-byte length (data + 8), the data, 0x1F, padding
//   dBase III memo: the data, 0x1A 0x1A, padding
//   A memo field holds its first block number right-aligned in 10 blanks
//   (blank: no memo).

#include "platform/dbf/dbf_table.h"

#include <QHash>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kMemoBlock = 512;
constexpr char kDb4MemoMark[4] = {'\xFF', '\xFF', '\x08', '\x00'};

quint16 U16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 U32(const char *p) { return qFromLittleEndian<quint32>(p); }

void PutU16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void PutU32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

[[noreturn]] void Bad(const QString &name, const QString &what) {
    throw EDbfError(QStringLiteral("%1: %2").arg(name, what));
}

bool IsKnownType(char c) {
    return std::strchr("CNFDLM", c) != nullptr && c != '\0';
}

// Memo blocks as the records name them. Every number comes from the
// files: a block is checked against the memo file before it is turned into
// an offset, and the distinct memos read may not add up to more than the
// memo file holds (overlapping or unterminated memos would otherwise let a
// small table make many copies of the same bytes).
class MemoReader {
public:
    MemoReader(const QByteArray &dbt, int blockSize, const QString &name)
        : dbt_(dbt), blockSize_(blockSize), name_(name) {}

    QByteArray Read(qint64 block) {
        if (dbt_.isEmpty())
            Bad(name_, QStringLiteral("the memo file is missing"));
        if (block <= 0 || block > (dbt_.size() - 1) / blockSize_)
            Bad(name_, QStringLiteral("memo block %1 lies outside the memo file").arg(block));
        if (const auto it = cache_.constFind(block); it != cache_.constEnd())
            return *it;
        const qint64 at = block * blockSize_;
        const char *p = dbt_.constData() + at;
        const qint64 left = dbt_.size() - at;
        QByteArray memo;
        if (left >= 8 && std::memcmp(p, kDb4MemoMark, 4) == 0) {
            const qint64 len = static_cast<qint64>(U32(p + 4)) - 8;
            if (len < 0 || len > left - 8)
                Bad(name_, QStringLiteral("memo block %1 has a bad length").arg(block));
            memo = QByteArray(p + 8, len);
        } else {
            const qsizetype end = QByteArray::fromRawData(p, left).indexOf('\x1A');
            memo = QByteArray(p, end < 0 ? left : end);
        }
        read_ += memo.size();
        if (read_ > dbt_.size())
            Bad(name_, QStringLiteral("memo blocks overlap"));
        cache_.insert(block, memo);
        return memo;
    }

private:
    const QByteArray &dbt_;
    const int blockSize_;
    const QString &name_;
    QHash<qint64, QByteArray> cache_;
    qint64 read_ = 0;
};

// A memo field's block number: blank or all zeros is none (0); anything
// but decimal digits is refused, and so is a number too large to hold.
qint64 MemoBlock(const QByteArray &field, quint32 record, const QString &name) {
    const QByteArray digits = field.trimmed();
    qint64 block = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || block > (std::numeric_limits<qint64>::max() - 9) / 10)
            Bad(name, QStringLiteral("record %1 has a bad memo reference").arg(record));
        block = block * 10 + (c - '0');
    }
    return block;
}

} // namespace

TDbfTable TDbfTable::FromBytes(const QByteArray &dbf, const QByteArray &dbt, const QString &name) {
    if (dbf.size() < kHeaderSize + 1)
        Bad(name, QStringLiteral("not a dBase table (too short)"));
    const char *h = dbf.constData();
    const quint8 version = static_cast<quint8>(h[0]);
    if ((version & 0x07) != 3)
        Bad(name, QStringLiteral("not a dBase III/IV table (version byte %1)").arg(version));

    TDbfTable t;
    t.level_ = version == 0x8B ? 4 : 3;
    t.lastUpdate_ = QDate(1900 + static_cast<quint8>(h[1]), static_cast<quint8>(h[2]),
                          static_cast<quint8>(h[3]));
    t.languageDriver_ = static_cast<quint8>(h[29]);
    const quint32 count = U32(h + 4);
    const int headerLen = U16(h + 8);
    const int recordLen = U16(h + 10);
    if (headerLen < kHeaderSize + 1 || headerLen > dbf.size() || recordLen < 1)
        Bad(name, QStringLiteral("damaged header"));

    int offset = 1;
    for (int at = kHeaderSize; at + kDescriptorSize <= headerLen && h[at] != '\x0D';
         at += kDescriptorSize) {
        const char *d = h + at;
        TDbfFieldDef f;
        f.Name = QString::fromLatin1(d, static_cast<int>(strnlen(d, 11))).trimmed().toUpper();
        if (!IsKnownType(d[11]))
            Bad(name, QStringLiteral("field %1 has the unknown type '%2'")
                          .arg(f.Name, QString::fromLatin1(d + 11, 1)));
        f.Type = static_cast<TDbfFieldType>(d[11]);
        f.Length = static_cast<quint8>(d[16]);
        f.Decimals = static_cast<quint8>(d[17]);
        if (f.Length == 0)
            Bad(name, QStringLiteral("field %1 has length 0").arg(f.Name));
        offset += f.Length;
        t.fields_.push_back(f);
    }
    if (t.fields_.empty())
        Bad(name, QStringLiteral("the table has no fields"));
    if (offset > recordLen)
        Bad(name, QStringLiteral("fields are longer than the record"));
    if (static_cast<qint64>(count) * recordLen > dbf.size() - headerLen)
        Bad(name, QStringLiteral("the file is shorter than its %1 records").arg(count));

    int blockSize = kMemoBlock;
    if (t.HasMemo() && t.level_ == 4 && dbt.size() >= 22 && U16(dbt.constData() + 20) >= 64)
        blockSize = U16(dbt.constData() + 20);

    MemoReader memos(dbt, blockSize, name);
    t.records_.resize(count);
    for (quint32 r = 0; r < count; ++r) {
        const char *rec = h + headerLen + static_cast<qint64>(r) * recordLen;
        Record &out = t.records_[r];
        out.deleted = rec[0] == '*';
        int at = 1;
        for (const TDbfFieldDef &f : t.fields_) {
            QByteArray raw(rec + at, f.Length);
            at += f.Length;
            if (f.Type == TDbfFieldType::Memo) {
                const qint64 block = MemoBlock(raw, r, name);
                raw = block == 0 ? QByteArray() : memos.Read(block);
            }
            out.values.push_back(raw);
        }
    }
    return t;
}

QByteArray TDbfTable::DbfBytes() const {
    int recordLen = 1;
    for (const TDbfFieldDef &f : fields_)
        recordLen += f.Length;
    const int headerLen = kHeaderSize + kDescriptorSize * static_cast<int>(fields_.size()) + 1;

    QByteArray out(headerLen, '\0');
    out[0] = static_cast<char>(HasMemo() ? (level_ == 4 ? 0x8B : 0x83) : 0x03);
    const QDate d = lastUpdate_.isValid() ? lastUpdate_ : QDate::currentDate();
    out[1] = static_cast<char>(qBound(0, d.year() - 1900, 255));
    out[2] = static_cast<char>(d.month());
    out[3] = static_cast<char>(d.day());
    PutU32(out, 4, static_cast<quint32>(records_.size()));
    PutU16(out, 8, static_cast<quint16>(headerLen));
    PutU16(out, 10, static_cast<quint16>(recordLen));
    out[29] = static_cast<char>(languageDriver_);
    int at = kHeaderSize;
    for (const TDbfFieldDef &f : fields_) {
        const QByteArray n = f.Name.toLatin1().left(10);
        std::memcpy(out.data() + at, n.constData(), static_cast<size_t>(n.size()));
        out[at + 11] = static_cast<char>(f.Type);
        out[at + 16] = static_cast<char>(f.Length);
        out[at + 17] = static_cast<char>(f.Decimals);
        at += kDescriptorSize;
    }
    out[headerLen - 1] = '\x0D';

    out.reserve(headerLen + recordLen * static_cast<qsizetype>(records_.size()) + 1);
    qint64 nextBlock = 1;
    for (const Record &r : records_) {
        out.append(r.deleted ? '*' : ' ');
        for (size_t i = 0; i < fields_.size(); ++i) {
            const TDbfFieldDef &f = fields_[i];
            QByteArray v = r.values[i];
            if (f.Type == TDbfFieldType::Memo) {
                // Blocks are handed out in record order, as DbtBytes writes them.
                if (v.isEmpty()) {
                    v.clear();
                } else {
                    v = QByteArray::number(nextBlock);
                    const qint64 bytes = r.values[i].size() + (level_ == 4 ? 9 : 2);
                    nextBlock += (bytes + kMemoBlock - 1) / kMemoBlock;
                }
            }
            const bool rightAlign = f.Type == TDbfFieldType::Numeric ||
                                    f.Type == TDbfFieldType::Float ||
                                    f.Type == TDbfFieldType::Memo;
            if (rightAlign)
                out.append(v.rightJustified(f.Length, ' ', true));
            else
                out.append(v.leftJustified(f.Length, ' ', true));
        }
    }
    out.append('\x1A');
    return out;
}

QByteArray TDbfTable::DbtBytes() const {
    if (!HasMemo())
        return {};
    QByteArray out(kMemoBlock, '\0');
    const QByteArray base = [this] {
        QString n = fileName_.section(QLatin1Char('/'), -1);
        n = n.left(n.lastIndexOf(QLatin1Char('.')) < 0 ? n.size() : n.lastIndexOf(QLatin1Char('.')));
        return n.toLatin1().left(8);
    }();
    std::memcpy(out.data() + 8, base.constData(), static_cast<size_t>(base.size()));
    if (level_ == 4)
        PutU16(out, 20, kMemoBlock);
    for (const Record &r : records_) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].Type != TDbfFieldType::Memo || r.values[i].isEmpty())
                continue;
            const QByteArray &data = r.values[i];
            QByteArray block;
            if (level_ == 4) {
                block = QByteArray(kDb4MemoMark, 4);
                block.append(4, '\0');
                PutU32(block, 4, static_cast<quint32>(data.size() + 8));
                block.append(data);
                block.append('\x1F');
            } else {
                block = data + QByteArray("\x1A\x1A", 2);
            }
            const qsizetype padded = (block.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock;
            block.append(padded - block.size(), '\0');
            out.append(block);
        }
    }
    PutU32(out, 0, static_cast<quint32>(out.size() / kMemoBlock));
    return out;
}
