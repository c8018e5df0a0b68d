#pragma once
// The one INI engine of the program. Every INI-style file (product
// configuration, user settings, project index, templates, undo files, ...)
// is read and written through TZuMemIniFile: the whole file is held in
// memory as ordered sections of ordered key=value lines; section and key
// names compare without regard to case.
//
// File form, as read:
//   - optional byte-order mark: FF FE (UTF-16LE) or EF BB BF (UTF-8);
//     without one, UTF-8 when the bytes are valid UTF-8, else the ANSI
//     code page (core/util/codepage.h);
//   - or the 4 bytes "CRYP" and an enciphered INI text (core/formats/cryp_file.h);
//   - lines end in CR LF, LF or CR; each line is trimmed; empty lines and
//     lines starting with ';' are dropped; "[name]" opens a section; other
//     lines belong to the current section as key=value (blanks around the
//     first '=' removed) or as a bare line without '='. Lines before the
//     first section are dropped. A repeated section continues the first one.
// File form, as written (UpdateFile): each section as "[name]", its lines,
// then an empty line; CR LF line ends; the same encoding (and "CRYP" form)
// the file was read in; new files are UTF-8 without a mark. Writes are atomic.
//
// Files larger than kMaxIniFileSize are refused (no settings, index,
// template or undo file comes near it). The text read is held once; lines
// read from it point into it until they are changed, so that memory stays
// near twice the file's size.

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

// Failures the INI routines turn into a default value or a result.
Q_DECLARE_LOGGING_CATEGORY(lcIni)

inline constexpr qint64 kMaxIniFileSize = qint64(64) << 20; // 64 MiB

enum class TIniEncoding {
    Utf8,     // no byte-order mark (plain ASCII files read as this)
    Utf8Bom,
    Utf16LE,  // with byte-order mark FF FE
    Ansi,     // a Windows code page, see CodePage()
};

// The text of plain INI bytes, decoded as the engine reads files (mark,
// valid UTF-8, else the ANSI code page); what it found when asked.
QString IniBytesToText(const QByteArray &bytes, TIniEncoding *encoding = nullptr, int *codePage = nullptr);

class TZuMemIniFile {
public:
    // Reads FileName when it exists; a missing file gives an empty INI.
    // An existing file that cannot be read, a damaged "CRYP" file or one
    // larger than kMaxIniFileSize raises EFOpenError / EFormatError: a later
    // save must never replace good data with an empty file.
    explicit TZuMemIniFile(const QString &fileName = {});
    virtual ~TZuMemIniFile();

    TZuMemIniFile(const TZuMemIniFile &) = delete;
    TZuMemIniFile &operator=(const TZuMemIniFile &) = delete;

    // An INI held only in memory, filled from text.
    static std::unique_ptr<TZuMemIniFile> FromText(const QString &text);
    // An INI held only in memory, read from a file's bytes as the
    // constructor reads the file, and refused as it would be.
    static std::unique_ptr<TZuMemIniFile> FromBytes(const QByteArray &bytes);

    const QString &FileName() const { return fileName_; }
    // Points the object at another file; with Reload its contents are read.
    void Rename(const QString &fileName, bool reload);

    QString ReadString(const QString &section, const QString &ident, const QString &def = {}) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    // Decimal, "$1F" or "0x1F"; Default when missing or malformed.
    int ReadInteger(const QString &section, const QString &ident, int def = 0) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Any non-zero integer is true; written as "1" / "0".
    bool ReadBool(const QString &section, const QString &ident, bool def = false) const;
    void WriteBool(const QString &section, const QString &ident, bool value);
    // "." decimals whatever the locale; Default when missing, empty or malformed.
    virtual double ReadFloat(const QString &section, const QString &ident, double def = 0) const;
    void WriteFloat(const QString &section, const QString &ident, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSections() const;
    // The key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    // The lines of a section as "key=value" (bare lines as they are).
    QStringList ReadSectionValues(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    // Renames a key in place, keeping its value and position.
    void RenameKey(const QString &section, const QString &from, const QString &to);
    void Clear();

    // The whole INI as text (CR LF line ends) and back.
    QString GetText() const;
    void SetText(const QString &text);
    QStringList GetStrings() const;
    void SetStrings(const QStringList &lines);

    // Writes the file (atomically) in its encoding and form. Raises
    // EFCreateError "Unable to write to <file>" on failure.
    virtual void UpdateFile();
    // UpdateFile when something changed since the last read or write.
    void Flush();
    bool Modified() const { return modified_; }

    TIniEncoding Encoding() const { return encoding_; }
    int CodePage() const { return codePage_; }
    void SetEncoding(TIniEncoding encoding, int codePage = 0);

    // True when the file was read from, and will be written in, the "CRYP" form.
    bool Encrypted() const { return encrypted_; }
    void SetEncrypted(bool value) { encrypted_ = value; }

    // Writes back on destruction when modified (failures go to the debug log).
    void SetAutoSave(bool value) { autoSave_ = value; }

protected:
    void LoadFromFile();

private:
    // One line of a section. Text is the trimmed line; for a key=value line
    // the key is Text's first KeyEnd characters and the value starts at
    // ValueStart; a bare line has KeyEnd -1. Lines read from a file hold Text
    // as raw data inside text_; only views or copies of it leave the object.
    struct Line {
        QString text;
        qint32 keyEnd = -1;
        qint32 valueStart = 0;

        bool HasEquals() const { return keyEnd >= 0; }
        QStringView Key() const { return QStringView(text).left(std::max(keyEnd, 0)); }
        QStringView Value() const { return HasEquals() ? QStringView(text).mid(valueStart) : QStringView(text); }
        // "key=value", or the bare line; always a copy.
        QString Text() const;
        static Line Pair(const QString &key, const QString &value);
        static Line Parsed(QStringView trimmed, bool raw);
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    Section *FindSection(const QString &section);
    const Section *FindSection(const QString &section) const;
    Section &AddSection(const QString &section);
    static const Line *FindLine(const Section &s, const QString &ident);
    static Line *FindLine(Section &s, const QString &ident);
    void ReindexSections();
    QByteArray EncodeText() const;
    // The text of a whole file image by its form (BOM, UTF-8, else ANSI);
    // sets the encoding it was read in.
    QString DecodeText(const QByteArray &bytes);
    // The UTF-8 text of File from From on, read in pieces of a megabyte;
    // false when Strict and the bytes are no valid UTF-8.
    static bool ReadUtf8Pieces(QFile &file, qint64 from, bool strict, QString &text);

    // Adds the lines of Text, split at CR LF, LF or CR: one pass counts the
    // lines of each section so that each gets its room once, a second adds
    // them. Raw lines point into Text, which must outlive them.
    void ParseLines(QStringView text, bool raw);
    // One trimmed line: a section opens (and becomes Current), a comment or
    // an empty line is dropped, anything else joins Current (or, when
    // Counts is given, only counts there).
    void AddLine(QStringView trimmed, bool raw, Section *&current, std::vector<qsizetype> *counts = nullptr);

    QString fileName_;
    QString text_; // the text read; raw lines point into it
    std::vector<Section> sections_;
    QHash<QString, size_t> index_; // case-folded name -> position in sections_
    TIniEncoding encoding_ = TIniEncoding::Utf8;
    int codePage_ = 65001;
    bool encrypted_ = false;
    bool modified_ = false;
    bool autoSave_ = false;
};
