#pragma once
// The calendar dates table: a dBase IV table with its memo file holding
// one text per day of the year (id = month * 100 + day, text in UTF-8).
// The user's own table lies in {_data}; every calendar project has its
// copy in {home} (TFBEdit::PrepareDatesTable).

#include <QString>

#include <vector>

struct TDbfFieldDef;

std::vector<TDbfFieldDef> DatesTableFields();

// Creates an empty dates table when FileName (placeholders expanded; empty:
// {_data}/dates.dbf) does not exist. Table errors (EDbfError) reach the caller.
void CreateDatesTable(const QString &fileName);
