/*
 * Holds a whole dBase table in memory and moves it between memory and disk. CreateNew checks and
 * normalises field definitions without touching disk. Open and OpenOrCreate read the .dbf and its
 * memo file only after RecoverPair has finished any interrupted save. Save writes them back with a
 * single WriteAll when there are no memo fields; otherwise it writes both under pending names and
 * renames them, memo first and table last. Each value getter and setter checks its indexes through
 * CheckedField, and setters then write through Store. Typed getters parse the trimmed text that
 * GetBytes returns.
 */
#include "platform/dbf/dbf_table.h"

#include "platform/files/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace {

// Used only when a definition gives a length of zero or less. CreateNew then overwrites the Date,
// Logical and Memo lengths with fixed ones, so only the Character (10), Numeric (11) and Float
// (20) defaults last. The final return covers a type value outside the enumerators.
int DefaultLength(TDbfFieldType type) {
    switch (type) {
    case TDbfFieldType::Character: return 10;
    case TDbfFieldType::Numeric: return 11;
    case TDbfFieldType::Float: return 20;
    case TDbfFieldType::Date: return 8;
    case TDbfFieldType::Logical: return 1;
    case TDbfFieldType::Memo: return 10;
    }
    return 10;
}

// Reads the file whole. A file that cannot be opened raises EDbfError carrying Qt's reason.
QByteArray ReadAll(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EDbfError(QStringLiteral("Cannot open %1: %2").arg(fileName, f.errorString()));
    return f.readAll();
}

// Raises EDbfError when opening, writing all of Bytes or commit fails; a write shorter than Bytes
// counts as a failure.
void WriteAll(const QString &fileName, const QByteArray &bytes) {
    AtomicFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EDbfError(QStringLiteral("Cannot write %1: %2").arg(fileName, f.errorString()));
}

} // namespace

// Builds the field list one definition at a time, so the duplicate check through FieldIndex sees
// only earlier fields and compares names without case.
TDbfTable TDbfTable::CreateNew(const QString &fileName, const std::vector<TDbfFieldDef> &fields,
                               int level) {
    if (level != 3 && level != 4)
        throw EDbfError(QStringLiteral("%1: unsupported table level %2").arg(fileName).arg(level));
    if (fields.empty())
        throw EDbfError(QStringLiteral("%1: a table needs at least one field").arg(fileName));
    TDbfTable t;
    t.fileName_ = fileName;
    t.level_ = level;
    // Starts at 1 for the byte each record carries besides its fields; C20 + M10 + C128 + N11
    // gives 170.
    int recordLen = 1;
    // Each definition is taken by value, so normalising Name and Length never changes the caller's
    // vector.
    for (TDbfFieldDef f : fields) {
        f.Name = f.Name.toUpper();
        const QByteArray ascii = f.Name.toLatin1();
        // Names must be 1 to 10 characters long and must survive a round trip through Latin-1, so
        // a character outside Latin-1 comes back changed and is refused. Upper-casing first makes
        // "a" and "A" the same name.
        if (f.Name.isEmpty() || f.Name.size() > 10 || QString::fromLatin1(ascii) != f.Name ||
            t.FieldIndex(f.Name) >= 0)
            throw EDbfError(QStringLiteral("%1: bad or repeated field name \"%2\"").arg(fileName, f.Name));
        if (f.Length <= 0)
            f.Length = DefaultLength(f.Type);
        // These three types get fixed lengths whatever the definition asked for: a Date given 0 or
        // 12 ends up with 8.
        switch (f.Type) {
        case TDbfFieldType::Date: f.Length = 8; break;
        case TDbfFieldType::Logical: f.Length = 1; break;
        case TDbfFieldType::Memo: f.Length = 10; break;
        default: break;
        }
        // Character fields may be up to 254 bytes long, every other type up to 20.
        if (f.Length > 254 || (f.Type != TDbfFieldType::Character && f.Length > 20))
            throw EDbfError(QStringLiteral("%1: field %2 is too long").arg(fileName, f.Name));
        // Zero decimals always pass; otherwise at most Length - 2 are allowed, so a length-4 field
        // takes 2 decimals but refuses 3.
        if (f.Decimals < 0 || (f.Decimals > 0 && f.Decimals > f.Length - 2))
            throw EDbfError(QStringLiteral("%1: field %2 has bad decimals").arg(fileName, f.Name));
        recordLen += f.Length;
        t.fields_.push_back(f);
    }
    // The sum must fit 65535, the largest value of the two-byte record length in the header.
    if (recordLen > 65535)
        throw EDbfError(QStringLiteral("%1: the record is too long").arg(fileName));
    return t;
}

// RecoverPair runs before anything is read, so a save that stopped after writing both pending
// files is completed. The new pair is then read, never the old table with a new memo.
TDbfTable TDbfTable::Open(const QString &fileName) {
    RecoverPair(fileName);
    const QByteArray dbf = ReadAll(fileName);
    const QString memo = MemoFileName(fileName);
    // A missing memo file reaches FromBytes as empty bytes, and FromBytes refuses that when the
    // table has memo fields.
    const QByteArray dbt = QFileInfo::exists(memo) ? ReadAll(memo) : QByteArray();
    TDbfTable t = FromBytes(dbf, dbt, fileName);
    // Set after parsing, because FromBytes uses its name only in messages; Save needs the real
    // path.
    t.fileName_ = fileName;
    return t;
}

// Only the .dbf's existence decides. An existing table is opened as it is, and Fields and Level
// are then ignored even if they differ from its layout.
TDbfTable TDbfTable::OpenOrCreate(const QString &fileName, const std::vector<TDbfFieldDef> &fields,
                                  int level) {
    if (QFileInfo::exists(fileName))
        return Open(fileName);
    TDbfTable t = CreateNew(fileName, fields, level);
    t.Save();
    return t;
}

// Replaces the extension after the last dot of the final path component, or appends one when there
// is none. "a/B.DBF" gives "a/B.DBT". "v1.2/table" has its last dot before the slash, so it gives
// "v1.2/table.dbt". A digits-only suffix such as "001" counts as upper case.
QString TDbfTable::MemoFileName(const QString &dbfFileName) {
    const QFileInfo fi(dbfFileName);
    // Keep the case style of the table's extension (".DBF" -> ".DBT").
    const bool upper = fi.suffix() == fi.suffix().toUpper() && !fi.suffix().isEmpty();
    const QString ext = upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt");
    const int dot = dbfFileName.lastIndexOf(QLatin1Char('.'));
    const int slash = dbfFileName.lastIndexOf(QLatin1Char('/'));
    return (dot > slash ? dbfFileName.left(dot) : dbfFileName) + ext;
}

void TDbfTable::Save() const {
    if (fileName_.isEmpty())
        throw EDbfError(QStringLiteral("The table has no file name"));
    // With no memo fields there is one file and a single WriteAll, and no pending names are used.
    if (!HasMemo()) {
        WriteAll(fileName_, DbfBytes());
        return;
    }
    const QString memo = MemoFileName(fileName_);
    const QString pendingMemo = PendingName(memo), pendingTable = PendingName(fileName_);
    // A pair that an earlier save left half-done is brought in first, so
    // that the pending names are free.
    RecoverPair(fileName_);
    // The memo goes first, so a pending table on disk proves that both new files are complete,
    // which is the rule RecoverPair relies on.
    WriteAll(pendingMemo, DbtBytes());
    try {
        WriteAll(pendingTable, DbfBytes());
    } catch (const EDbfError &) {
        QFile::remove(pendingMemo);
        throw;
    }
    QString error;
    if (!RenameOverReleasingLater(pendingMemo, memo, &error)) {
        // Nothing of the pair changed yet.
        QFile::remove(pendingTable);
        QFile::remove(pendingMemo);
        throw EDbfError(error);
    }
    // The new memo is in place: from here only the table's rename is left,
    // which RecoverPair completes should it fail now.
    if (!RenameOverReleasingLater(pendingTable, fileName_, &error))
        throw EDbfError(error);
}

// Handles three disk states. With no pending table, a lone pending memo is deleted. With a pending
// table and a pending memo, both are renamed, memo first. With a pending table whose memo was
// already renamed, only the table is renamed. The pending table is tested with isFile, so a
// directory at that name is not taken for a written table.
void TDbfTable::RecoverPair(const QString &fileName) {
    const QString memo = MemoFileName(fileName);
    const QString pendingMemo = PendingName(memo), pendingTable = PendingName(fileName);
    if (!QFileInfo(pendingTable).isFile()) {
        if (QFileInfo(pendingMemo).isFile())
            QFile::remove(pendingMemo);
        return;
    }
    QString error;
    if (QFileInfo::exists(pendingMemo) && !RenameOverReleasingLater(pendingMemo, memo, &error))
        throw EDbfError(error);
    if (!RenameOverReleasingLater(pendingTable, fileName, &error))
        throw EDbfError(error);
}

// The new name stays even when Save throws.
void TDbfTable::SaveAs(const QString &fileName) {
    fileName_ = fileName;
    Save();
}

bool TDbfTable::HasMemo() const {
    for (const TDbfFieldDef &f : fields_)
        if (f.Type == TDbfFieldType::Memo)
            return true;
    return false;
}

// Returns the first match. CreateNew keeps names unique without case, so a table it built has at
// most one.
int TDbfTable::FieldIndex(const QString &name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Every value starts empty: GetBytes returns it empty, the typed getters give nullopt and GetDate
// gives an invalid date.
int TDbfTable::Append() {
    Record r;
    r.values.resize(fields_.size());
    records_.push_back(std::move(r));
    return RecordCount() - 1;
}

// Only the record index matters here, but CheckedField needs a field too, so on a table with no
// fields this throws as well.
void TDbfTable::Delete(int record) {
    CheckedField(record, 0);
    records_[static_cast<size_t>(record)].deleted = true;
}

bool TDbfTable::IsDeleted(int record) const {
    CheckedField(record, 0);
    return records_[static_cast<size_t>(record)].deleted;
}

// Surviving records keep their order, but their indexes shift down: deleting record 0 of three
// moves record 2 to index 1.
void TDbfTable::Pack() {
    std::erase_if(records_, [](const Record &r) { return r.deleted; });
}

// The field definitions stay.
void TDbfTable::Zap() { records_.clear(); }

const TDbfFieldDef &TDbfTable::CheckedField(int record, int field) const {
    if (record < 0 || record >= RecordCount() || field < 0 || field >= static_cast<int>(fields_.size()))
        throw EDbfError(QStringLiteral("%1: no record %2 / field %3").arg(fileName_).arg(record).arg(field));
    return fields_[static_cast<size_t>(field)];
}

// No range check here; each caller runs CheckedField first.
void TDbfTable::Store(int record, int field, QByteArray value) {
    records_[static_cast<size_t>(record)].values[static_cast<size_t>(field)] = std::move(value);
}

// Memo bytes come back untouched. Character values lose trailing blanks and NULs but keep leading
// ones, so "ab  " reads "ab". Other types are trimmed on both ends, so a right-aligned "   -42"
// reads "-42".
QByteArray TDbfTable::GetBytes(int record, int field) const {
    const TDbfFieldDef &f = CheckedField(record, field);
    QByteArray v = records_[static_cast<size_t>(record)].values[static_cast<size_t>(field)];
    if (f.Type == TDbfFieldType::Memo)
        return v;
    if (f.Type == TDbfFieldType::Character) {
        qsizetype n = v.size();
        while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == '\0'))
            --n;
        v.truncate(n);
        return v;
    }
    return v.trimmed();
}

void TDbfTable::SetBytes(int record, int field, const QByteArray &value) {
    const TDbfFieldDef &f = CheckedField(record, field);
    // A non-memo value is cut to the field length without padding: "abcdef" in a length-3 field
    // stores "abc". Memo values keep any length.
    Store(record, field, f.Type == TDbfFieldType::Memo ? value : value.left(f.Length));
}

// Parses the trimmed text as a decimal integer after skipping one leading '+', which from_chars
// does not accept. Empty text, text that does not start as a number, and values outside qint64
// give nullopt.
std::optional<qint64> TDbfTable::GetInteger(int record, int field) const {
    const QByteArray v = GetBytes(record, field);
    qint64 out = 0;
    const char *end = v.constData() + v.size();
    const char *start = v.constData() + (v.startsWith('+') ? 1 : 0);
    auto [p, ec] = std::from_chars(start, end, out);
    if (ec != std::errc() || v.isEmpty())
        return std::nullopt;
    if (p != end) {
        // "12.00" in a numeric field with decimals still reads as an integer.
        const std::optional<double> d = GetFloat(record, field);
        // Values beyond 9.2e18 lie outside qint64. nearbyint rounds under the current rounding
        // mode, so "12.50" reads 12 in the default mode. Text like "12abc" fails in GetFloat and
        // gives nullopt.
        if (!d || std::fabs(*d) > 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::nearbyint(*d));
    }
    return out;
}

// Writes the digits, then a point and one zero per decimal, so 12 with 2 decimals becomes "12.00".
// The whole text must fit Length: a 4-byte field takes 9999 but not 10000.
void TDbfTable::SetInteger(int record, int field, qint64 value) {
    const TDbfFieldDef &f = CheckedField(record, field);
    QByteArray text = QByteArray::number(value);
    if (f.Decimals > 0)
        text += '.' + QByteArray(f.Decimals, '0');
    if (text.size() > f.Length)
        throw EDbfError(QStringLiteral("%1: %2 does not fit field %3").arg(fileName_).arg(value).arg(f.Name));
    Store(record, field, text);
}

// Unlike GetInteger, the whole trimmed text must parse. "3,5" reads 3.5 once the comma becomes a
// point, while "3.5x" gives nullopt.
std::optional<double> TDbfTable::GetFloat(int record, int field) const {
    QByteArray v = GetBytes(record, field);
    v.replace(',', '.');
    double out = 0;
    const char *start = v.constData() + (v.startsWith('+') ? 1 : 0);
    auto [p, ec] = std::from_chars(start, v.constData() + v.size(), out);
    if (ec != std::errc() || v.isEmpty() || p != v.constData() + v.size())
        return std::nullopt;
    return out;
}

// Formats with exactly Decimals digits after the point, rounding the value, so 2.125 with 2
// decimals gives "2.12". If the fixed form needs more than 64 characters, as 1e300 does, to_chars
// fails. A text longer than Length or a value that is not finite is refused as well.
void TDbfTable::SetFloat(int record, int field, double value) {
    const TDbfFieldDef &f = CheckedField(record, field);
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, f.Decimals);
    if (ec != std::errc() || p - buf > f.Length || !std::isfinite(value))
        throw EDbfError(QStringLiteral("%1: %2 does not fit field %3").arg(fileName_).arg(value).arg(f.Name));
    Store(record, field, QByteArray(buf, p - buf));
}

// Only one-letter values count, in either case: T or Y is true and F or N is false. Anything else,
// the empty value included, gives nullopt.
std::optional<bool> TDbfTable::GetBool(int record, int field) const {
    const QByteArray v = GetBytes(record, field).toUpper();
    if (v == "T" || v == "Y")
        return true;
    if (v == "F" || v == "N")
        return false;
    return std::nullopt;
}

void TDbfTable::SetBool(int record, int field, bool value) {
    CheckedField(record, field);
    Store(record, field, value ? "T" : "F");
}

// Empty or malformed text gives an invalid QDate.
QDate TDbfTable::GetDate(int record, int field) const {
    return QDate::fromString(QString::fromLatin1(GetBytes(record, field)), QStringLiteral("yyyyMMdd"));
}

// An invalid date stores an empty value, as Clear does.
void TDbfTable::SetDate(int record, int field, const QDate &value) {
    CheckedField(record, field);
    Store(record, field, value.isValid() ? value.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray());
}

void TDbfTable::Clear(int record, int field) {
    CheckedField(record, field);
    Store(record, field, {});
}

// Skips deleted records and compares the trimmed bytes exactly, so "22" does not find "229". With
// no records, an out-of-range field returns -1 instead of throwing, because GetBytes is never
// called.
int TDbfTable::Locate(int field, const QByteArray &value) const {
    for (int r = 0; r < RecordCount(); ++r)
        if (!records_[static_cast<size_t>(r)].deleted && GetBytes(r, field) == value)
            return r;
    return -1;
}
