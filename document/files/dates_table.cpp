/*
 * Makes the calendar dates table and keeps each project's copy in its home folder.
 * CreateDatesTable writes an empty table with the four fields of DatesTableFields, but only where
 * none exists yet. PrepareDatesTable copies the user's table from {_data} into {home} when
 * UseDates is set, making it first if it is missing. It then rebuilds the home copy whenever its
 * .dbf or .dbt is absent, and logs copy failures rather than raising them.
 */
#include "document/files/dates_table.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/files_ext.h"
#include "document/editor/fb_edit.h"
#include "platform/dbf/dbf_table.h"

#include <QFileInfo>

std::vector<TDbfFieldDef> DatesTableFields() {
    return {{QStringLiteral("id"), TDbfFieldType::Character, 20, 0},
            {QStringLiteral("text"), TDbfFieldType::Memo, 0, 0},
            {QStringLiteral("style"), TDbfFieldType::Character, 128, 0},
            {QStringLiteral("type"), TDbfFieldType::Numeric, 11, 0}};
}

void CreateDatesTable(const QString &fileName) {
    const QString name = ExpandPath(fileName.isEmpty() ? QStringLiteral("{_data}/dates.dbf") : fileName);
    // An existing table is never overwritten.
    if (!QFileInfo::exists(name))
        TDbfTable::CreateNew(name, DatesTableFields(), 4).Save();
}

namespace {

bool HasDatesTable(const QString &Folder) {
    return QFileInfo(Folder + QStringLiteral("/dates.dbf")).isFile() &&
           QFileInfo(Folder + QStringLiteral("/dates.dbt")).isFile();
}

} // namespace

void TFBEdit::PrepareDatesTable(bool UseDates) {
    const QString home = ExpandPath(QStringLiteral("{home}"));
    // An unexpanded placeholder means there is no project home, so nothing is done.
    if (home.startsWith(u'{'))
        return;
    if (UseDates) {
        try {
            const QString data = ExpandPath(QStringLiteral("{_data}"));
            if (!HasDatesTable(data))
                CreateDatesTable({});
            // The "dates.*" pattern takes the .dbf together with its .dbt.
            if (!CopyFileSet(data + QStringLiteral("/dates.*"), home + u'/', cfsClearAttributes))
                DebugLog(QStringLiteral("Dates table not copied into ") + home);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Dates table: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!HasDatesTable(home)) {
        // A table without its memo file cannot be read: the project's copy
        // is made afresh.
        DeleteFilesByExt(home + QStringLiteral("/dates"), {QStringLiteral(".dbf"), QStringLiteral(".dbt")});
        CreateDatesTable(home + QStringLiteral("/dates.dbf"));
    }
}
