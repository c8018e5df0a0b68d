// The spelling word lists on disk.
//
//   user dictionary, ignore list   UTF-8 text, one word per line ("\n"; a
//                                  "\r" before it is dropped on reading),
//                                  no count line: what `hunspell -p` reads
//   automatic corrections          UTF-8 text, one "word\treplacement" line
//                                  each; lines without a tab are skipped
//
// Empty lines are skipped. Files are replaced whole through an atomic write.

#include "platform/files/atomic_file.h"
#include "platform/spell/spell_checker.h"
#include "platform/spell/spell_lists_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Files larger than 16 MiB (16777216 bytes) are refused on reading, word lists and corrections
// alike.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;

// Clears Lines first; a missing file is an empty list and succeeds. An open failure or a size over
// the cap fails with "name: reason", the reason being "too large" when the file did open.
bool ReadLines(const QString &fileName, QStringList &lines, QString *error) {
    lines.clear();
    if (!QFileInfo::exists(fileName))
        return true;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxListBytes) {
        if (error)
            *error = fileName + QStringLiteral(": ") + (f.isOpen() ? QStringLiteral("too large") : f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Splitting text that ends in "\n" leaves a last empty piece, dropped with the empty lines;
    // Line is a copy, so chop does not touch Bytes.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    }
    return true;
}

// Each line gets its own "\n", the last included, so an empty list writes an empty file. Success
// needs open, a write of every byte and commit, in that order.
bool WriteLines(const QString &fileName, const QStringList &lines, QString *error) {
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    AtomicFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = fileName + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

} // namespace

// A read failure leaves Words as it was. Words are trimmed and only the first of repeats kept:
// "a", " a", "b" gives {"a", "b"}.
bool ReadSpellWordList(const QString &fileName, QStringList &words, QString *error) {
    QStringList lines;
    if (!ReadLines(fileName, lines, error))
        return false;
    words.clear();
    // A set beside the list: a long dictionary must not cost a scan per line.
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QString w = line.trimmed();
        if (!w.isEmpty() && !seen.contains(w)) {
            seen.insert(w);
            words << w;
        }
    }
    return true;
}

bool WriteSpellWordList(const QString &fileName, const QStringList &words, QString *error) {
    return WriteLines(fileName, words, error);
}

// Splits at the first tab only, so a replacement may hold further tabs or be empty; a line with no
// tab, or starting with one, has no word and is skipped.
bool ReadAutoCorrections(const QString &fileName, QStringList &words, QStringList &replacements,
                         QString *error) {
    QStringList lines;
    if (!ReadLines(fileName, lines, error))
        return false;
    words.clear();
    replacements.clear();
    for (const QString &line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        words << line.left(tab);
        replacements << line.mid(tab + 1);
    }
    return true;
}

// Pairs stop at the shorter of the two lists.
bool WriteAutoCorrections(const QString &fileName, const QStringList &words, const QStringList &replacements,
                          QString *error) {
    QStringList lines;
    for (int i = 0; i < words.size() && i < replacements.size(); ++i)
        lines << words[i] + QLatin1Char('\t') + replacements[i];
    return WriteLines(fileName, lines, error);
}

// An empty name reads nothing and gives an empty in-memory list. On a read failure the old name
// and words stay.
bool TSpellWordList::Load(const QString &fileName, QString *error) {
    QStringList words;
    if (!fileName.isEmpty() && !ReadSpellWordList(fileName, words, error))
        return false;
    fileName_ = fileName;
    words_ = words;
    set_ = QSet<QString>(words.begin(), words.end());
    return true;
}

// With no file name there is nothing to write, and it succeeds.
bool TSpellWordList::Write(const QStringList &words, QString *error) const {
    return fileName_.isEmpty() || WriteSpellWordList(fileName_, words, error);
}

// An empty word fails; a word already present succeeds without a write. The new list is written
// before the members change.
bool TSpellWordList::Add(const QString &word, QString *error) {
    if (word.isEmpty() || set_.contains(word))
        return !word.isEmpty();
    QStringList words = words_;
    words << word;
    if (!Write(words, error))
        return false;
    words_ = words;
    set_.insert(word);
    return true;
}

// A word not in the list succeeds without a write.
bool TSpellWordList::Remove(const QString &word, QString *error) {
    if (!set_.contains(word))
        return true;
    QStringList words = words_;
    words.removeAll(word);
    if (!Write(words, error))
        return false;
    words_ = words;
    set_.remove(word);
    return true;
}
