#pragma once
// dBase tables (levels III and IV) with their .dbt memo files: the date
// table, the text database and the data tables of vector documents.
//
// The whole table is held in memory; Save writes the .dbf and the .dbt
// through temporary files, so a failed write never leaves a half table in
// place of a good one. Field values are raw bytes; callers decode them
// (code pages live in core, above this layer).

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

enum class TDbfFieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
};

struct TDbfFieldDef {
    QString Name;          // at most 10 ASCII characters, stored upper-case
    TDbfFieldType Type = TDbfFieldType::Character;
    int Length = 0;        // 0: the type's usual length
    int Decimals = 0;
};

// A table that could not be read or written raises EDbfError; the message
// names the file and the fault.
class EDbfError : public std::runtime_error {
public:
    explicit EDbfError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &Message() const noexcept { return message_; }

private:
    QString message_;
};

class TDbfTable {
public:
    TDbfTable() = default;

    // A new empty table in memory; Save writes it. Level 3 or 4.
    static TDbfTable CreateNew(const QString &fileName, const std::vector<TDbfFieldDef> &fields,
                               int level = 4);
    // Reads FileName (and its memo file when the table has memo fields),
    // first bringing in a pair that a save left half-done (RecoverPair).
    // Raises EDbfError when a file is missing, unreadable or malformed.
    static TDbfTable Open(const QString &fileName);
    // Open, or CreateNew + Save when the .dbf does not exist yet.
    static TDbfTable OpenOrCreate(const QString &fileName, const std::vector<TDbfFieldDef> &fields,
                                  int level = 4);
    // Parses table bytes (memo bytes may be empty); Name is used in messages.
    static TDbfTable FromBytes(const QByteArray &dbf, const QByteArray &dbt,
                               const QString &name = QStringLiteral("table"));

    // Writes the table and its memo file so that both old or both new ones
    // are found, whatever fails or stops the program between the two: each
    // is written whole under its pending name (the memo first), then the
    // memo and last the table take their names. Raises EDbfError; the old
    // pair then stands, or the new one once RecoverPair has run.
    void Save() const;
    // Completes a pair that a save left half-done: a pending table means
    // both new files were written, and the two take their names; a pending
    // memo alone is dropped (the old pair stands). Raises EDbfError when a
    // rename fails.
    static void RecoverPair(const QString &fileName);
    // The name a file of the pair is written under before it takes its own.
    static QString PendingName(const QString &fileName) { return fileName + QStringLiteral(".pending"); }
    void SaveAs(const QString &fileName);
    // The file images Save writes.
    QByteArray DbfBytes() const;
    QByteArray DbtBytes() const;

    const QString &FileName() const { return fileName_; }
    static QString MemoFileName(const QString &dbfFileName);
    int Level() const { return level_; }
    bool HasMemo() const;

    const std::vector<TDbfFieldDef> &Fields() const { return fields_; }
    // -1 when there is no field of that name (compared without case).
    int FieldIndex(const QString &name) const;

    // Language driver byte (code page hint of the stored text).
    quint8 LanguageDriver() const { return languageDriver_; }
    void SetLanguageDriver(quint8 value) { languageDriver_ = value; }

    int RecordCount() const { return static_cast<int>(records_.size()); }
    int Append();                 // a blank record; returns its index
    void Delete(int record);      // marks it deleted (kept until Pack)
    bool IsDeleted(int record) const;
    void Pack();                  // drops deleted records
    void Zap();                   // drops all records

    // Values by record and field index (use FieldIndex). Out-of-range
    // indexes raise EDbfError.
    QByteArray GetBytes(int record, int field) const;   // C: right blanks trimmed
    void SetBytes(int record, int field, const QByteArray &value); // C: cut to length
    std::optional<qint64> GetInteger(int record, int field) const;
    void SetInteger(int record, int field, qint64 value);
    std::optional<double> GetFloat(int record, int field) const;
    void SetFloat(int record, int field, double value);
    std::optional<bool> GetBool(int record, int field) const;
    void SetBool(int record, int field, bool value);
    QDate GetDate(int record, int field) const;
    void SetDate(int record, int field, const QDate &value);
    void Clear(int record, int field);

    // First record (not deleted) whose field reads Value; -1 when none.
    int Locate(int field, const QByteArray &value) const;

private:
    struct Record {
        bool deleted = false;
        std::vector<QByteArray> values; // C/N/F/D/L: the stored text; M: the memo's bytes
    };
    const TDbfFieldDef &CheckedField(int record, int field) const;
    void Store(int record, int field, QByteArray value);

    QString fileName_;
    int level_ = 4;
    quint8 languageDriver_ = 0;
    QDate lastUpdate_;
    std::vector<TDbfFieldDef> fields_;
    std::vector<Record> records_;
};
