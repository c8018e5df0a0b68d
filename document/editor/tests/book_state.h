#pragma once
// What an undo step must give back of a book: every spread's sections, the
// options and the element files of {home} (spread thumbnails left out), and
// where two such states part.

#include "core/util/ini_engine.h"
#include "document/editor/fb_edit.h"
#include "document/model/double_page.h"
#include "document/model/element_files.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <map>
#include <ostream>
#include <string>

namespace etest {

struct BookState {
    QStringList spreads;
    QString options;
    std::map<QString, QByteArray> files;
    friend bool operator==(const BookState &, const BookState &) = default;
};

inline BookState CaptureBookState(TFBEdit &Edit) {
    BookState s;
    for (size_t i = 0; i < Edit.Spreads.size(); ++i) {
        TZuMemIniFile f;
        static_cast<TFBDoublePage &>(*Edit.Spreads[i]).SaveToFile(f, static_cast<int>(i));
        // The z-order is the "index" key, not the order of the list.
        QStringList blocks;
        for (const QString &section : f.ReadSections()) {
            // An empty "data" and none are the same record.
            QStringList values = f.ReadSectionValues(section);
            values.removeAll(QStringLiteral("data="));
            blocks << section + u'\n' + values.join(u'\n');
        }
        blocks.sort();
        s.spreads << blocks.join(QStringLiteral("\n\n"));
    }
    s.options = Edit.Options.GetText();
    const QString home = ElementHomeFolder();
    QDirIterator it(home, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        bool number = false;
        fi.completeBaseName().toInt(&number);
        if (number && fi.suffix() == QLatin1String("bmp"))
            continue;
        s.files[fi.fileName()] = vtest::ReadFileBytes(fi.filePath());
    }
    return s;
}

// Where two states part.
inline std::string Diff(const BookState &a, const BookState &b) {
    if (a.spreads.size() != b.spreads.size())
        return "spread count " + std::to_string(a.spreads.size()) + " vs " + std::to_string(b.spreads.size());
    for (qsizetype i = 0; i < a.spreads.size(); ++i)
        if (a.spreads[i] != b.spreads[i])
            return "spread " + std::to_string(i) + ":\n" + a.spreads[i].toStdString() + "\n--- vs ---\n" +
                   b.spreads[i].toStdString();
    if (a.options != b.options)
        return "options:\n" + a.options.toStdString() + "\n--- vs ---\n" + b.options.toStdString();
    std::string out = "files:";
    for (const auto &[name, bytes] : a.files)
        if (!b.files.count(name) || b.files.at(name) != bytes)
            out += " -" + name.toStdString();
    for (const auto &[name, bytes] : b.files)
        if (!a.files.count(name))
            out += " +" + name.toStdString();
    return out;
}

inline std::ostream &operator<<(std::ostream &o, const BookState &s) {
    o << s.spreads.size() << " spreads, " << s.files.size() << " files";
    return o;
}

} // namespace etest
