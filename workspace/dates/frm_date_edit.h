#pragma once
// The date table editor: the personal dates (birthdays, anniversaries) that
// calendar pages print, one text per day of the year, edited as a list of
// date and text rows over the dates table (document/files/dates_table.h).

#include "platform/dbf/dbf_table.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QTreeView;
class TDateRowModel;
class TDateRowDelegate;
class TLanguageSource;
namespace Ui {
class TfrmDateEdit;
}

// One row of the list; Record is the table record it was read from (-1 for
// a new row), whose style and type a save keeps.
struct TDateRow {
    int Month = 1;
    int Day = 1;
    QString Text; // lines separated by "\n"
    int Record = -1;
};

class TfrmDateEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateEdit(QWidget *parent = nullptr);
    ~TfrmDateEdit() override;

    // Reads the table FileName (placeholders expanded; empty: the default
    // table, and then no chkbDefault). A table whose memo file is missing
    // is made afresh. False, with the message shown, when the table cannot
    // be read: it is left as it is.
    bool LoadDates(const QString &FileName);
    // Writes the rows (sorted, one record per day) over the table. False,
    // with the message shown, when that failed: the files on disk are the
    // old ones and the rows stay as they are.
    bool SaveDates();

    std::vector<TDateRow> Rows() const;
    void SetRows(std::vector<TDateRow> Rows);
    QTreeView *VST() const;
    QCheckBox *chkbDefault() const;
    // Commits and closes an open cell editor.
    void EndEdit();

public slots:
    void ButtonClick();

private:
    void UpdateButtons();
    void ShowError(const QString &Key, const QString &Detail);

    std::unique_ptr<Ui::TfrmDateEdit> ui_;
    TLanguageSource *lng_ = nullptr;
    TDateRowModel *model_ = nullptr;
    TDateRowDelegate *delegate_ = nullptr;
    TDbfTable table_;     // as read: kept records and their fields
    std::vector<int> hidden_; // records whose id names no day, written back unchanged
};

// Shows the editor modally on FileName (empty: the default table); true
// when it was closed with OK and the table was saved.
bool ShowDateEdit(const QString &FileName);

// The rows as a save writes them: sorted by day, rows of one day merged into
// the first (texts joined by a line break). Exposed for the editor's tests.
std::vector<TDateRow> MergedDateRows(std::vector<TDateRow> Rows);
