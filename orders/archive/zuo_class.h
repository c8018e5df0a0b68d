#pragma once
// The header of an order archive: its ZIP comment holds the scrambled
// "[order]" description. Version 1 stores the description as ANSI text in a
// code page; later versions store it as UTF-8 through Base64.

#include <QString>

#include <memory>

class TZuMemIniFile;

class TZuOClassBase {
public:
    // Reads the header; raises EFormatError when it cannot be read.
    explicit TZuOClassBase(const QString &FileName);
    virtual ~TZuOClassBase();

    TZuOClassBase(const TZuOClassBase &) = delete;
    TZuOClassBase &operator=(const TZuOClassBase &) = delete;

    const QString &FileName() const { return fileName_; }
    const QString &Name() const { return name_; }
    int Version() const { return version_; }
    int CodePage() const { return codePage_; }

    // The description's value; empty when missing.
    void ReadValue(const QString &Section, const QString &Key, QString &Value) const;
    // The description as lines joined by CR LF; empty on any error.
    virtual void GetText(QString &Text) const;
    // Replaces the description by the lines of Text.
    virtual void SetText(const QString &Text);
    // Writes the header back into the archive.
    virtual bool Save();

    bool ReadHeader();
    // True only when the comment read back from the archive is the one written.
    bool WriteHeader();

private:
    QString fileName_;
    QString name_ = QStringLiteral("ZUO Base");
    int version_ = 0;
    int codePage_ = 0;
    std::unique_ptr<TZuMemIniFile> ini_;
};

// True when the header reads and the description is not empty.
bool IsValidZuo(const QString &FileName);
// The header's version; 0 when it cannot be read.
int GetZuoVersion(const QString &FileName);
