#pragma once
// One hunspell dictionary (an .aff/.dic pair). Words go in and come out as
// UTF-16; they are converted to the dictionary's own encoding (its SET line)
// at this boundary. A word the encoding cannot hold is misspelt.

#include <QString>
#include <QStringList>

#include <memory>

struct Hunhandle;

class THunspellDictionary {
public:
    ~THunspellDictionary();
    THunspellDictionary(const THunspellDictionary &) = delete;
    THunspellDictionary &operator=(const THunspellDictionary &) = delete;

    // Null when either file is missing or hunspell refuses them.
    static std::unique_ptr<THunspellDictionary> Open(const QString &affFile, const QString &dicFile);

    bool Spell(const QString &word) const;
    // At most Max suggestions, best first.
    QStringList Suggest(const QString &word, int max) const;
    // Accepts the word for this run (the user's own words).
    void Add(const QString &word);
    void Remove(const QString &word);
    QString Encoding() const { return encoding_; }

private:
    THunspellDictionary() = default;
    bool Encode(const QString &word, QByteArray &bytes) const;
    QString Decode(const char *bytes) const;

    Hunhandle *handle_ = nullptr;
    QString encoding_;
    QByteArray iconvName_; // empty: UTF-8
};
