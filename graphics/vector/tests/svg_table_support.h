#pragma once
// Text tables for vector documents, made as the program's tables are: id
// (text 20), text (memo, UTF-8), style (text 128).

#include "graphics/vector/tests/svg_test_support.h"

#include "core/util/codepage.h"
#include "platform/dbf/dbf_table.h"

#include <QDir>
#include <QFileInfo>

namespace svgtest {

struct TextRow {
    QString id, text, style;
};

inline void WriteTextTable(const QString &path, const std::vector<TextRow> &rows) {
    QDir().mkpath(QFileInfo(path).path());
    TDbfTable table = TDbfTable::CreateNew(path, {{QStringLiteral("id"), TDbfFieldType::Character, 20, 0},
                                                  {QStringLiteral("text"), TDbfFieldType::Memo, 0, 0},
                                                  {QStringLiteral("style"), TDbfFieldType::Character, 128, 0}});
    for (const TextRow &row : rows) {
        const int r = table.Append();
        table.SetBytes(r, 0, WideToAnsi(row.id));
        table.SetBytes(r, 1, row.text.toUtf8());
        table.SetBytes(r, 2, WideToAnsi(row.style));
    }
    table.Save();
}

} // namespace svgtest
