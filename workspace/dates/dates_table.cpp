/*
 * Defines the four fields of the dates table and creates an empty table with them only when no
 * file exists at the given path.
 */
#include "workspace/dates/dates_table.h"

#include "core/environment/placeholders.h"
#include "platform/dbf/dbf_table.h"

#include <QFileInfo>

std::vector<TDbfFieldDef> DatesTableFields() {
    return {{QStringLiteral("id"), TDbfFieldType::Character, 20, 0},
            {QStringLiteral("text"), TDbfFieldType::Memo, 0, 0},
            {QStringLiteral("style"), TDbfFieldType::Character, 128, 0},
            {QStringLiteral("type"), TDbfFieldType::Numeric, 11, 0}};
}

void CreateDatesTable(const QString &fileName) {
    // An empty name means the default table, {_data}/dates.dbf, with its placeholder expanded.
    const QString name = ExpandPath(fileName.isEmpty() ? QStringLiteral("{_data}/dates.dbf") : fileName);
    if (!QFileInfo::exists(name))
        TDbfTable::CreateNew(name, DatesTableFields(), 4).Save();
}
