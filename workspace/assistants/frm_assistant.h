#pragma once
// The start assistant: a new project (product, format and for calendars the
// year, month, language and date table), the last project, any project
// file, or a new project from a downloaded template package. It answers the
// main window's project commands with an action and the request.

#include "document/files/project_lifecycle.h"
#include "workspace/assistants/assistant_data.h"

#include <QDialog>
#include <QString>

#include <memory>

class QStandardItemModel;
class TZuClipart;
class TZuScriptEngine;
class TLanguageSource;
namespace Ui {
class TfrmAssistant;
}

// The assistant's answers.
enum TAssistantResult : int {
    arNewProject = 0,
    arOpenTemplate = 1,
    arOpenDialog = 2,
    arOpenLast = 3,
    arCancelled = 4,
};

class TfrmAssistant : public QDialog {
    Q_OBJECT
public:
    // Mode 0 start page, 1 product page, 2 template page.
    explicit TfrmAssistant(int Mode, QWidget *parent = nullptr);
    ~TfrmAssistant() override;

    int Result() const { return result_; }
    const TZuNewData &NewData() const { return newData_; }
    // The caller's record, filled further by the assistant.
    void SetNewData(const TZuNewData &Data) { newData_ = Data; }
    Ui::TfrmAssistant &Form() { return *ui_; }
    QString Text(const QString &Key) const;

    void sbtClick(QObject *Sender);
    void btOKClick();
    void UpdateButtons();
    void PrepareCalendarPage();
    // The calendar page's style button: the library browser of the format's
    // styles; a choice restyles the style picture.
    void CalendarStyleClick();
    // The chosen calendar style's text (empty before a choice).
    const QString &CalendarStyle() const { return calendarStyle_; }
    // The calendar picture the style button shows; null without one.
    TZuClipart *StyleClipart() const { return styleClipart_.get(); }
    void FinishNewProject();
    // The package list: reloaded from {_templates}, filtered by the two
    // combo boxes.
    void LoadTemplates();
    void FilterTemplates();
    const QList<TTemplateEntry> &Templates() const { return templates_; }
    // The entry of the selected row; null without one.
    const TTemplateEntry *SelectedTemplate() const;
    // The browser's link handler: true once the package the link names has
    // been fetched into {_templates}.
    bool DownloadLink(const QString &Link);
    void DownloadTemplates();
    // Esc and Cancel: the answer is "cancelled".
    void reject() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int Page() const;
    void ShowPage(int Page);
    void ShowProduct();
    void ShowFormat();
    QStringList List(const QString &Key) const;
    void LoadStyleClipart();
    void UpdateStyleButton();

    std::unique_ptr<Ui::TfrmAssistant> ui_;
    QStandardItemModel *templateModel_ = nullptr;
    TLanguageSource *lng_ = nullptr;
    int mode_ = 0;
    int result_ = arCancelled;
    bool infoShown_ = false;
    QList<TTemplateEntry> templates_;
    QString lastLink_;
    TZuNewData newData_;
    // The calendar style's base path (no extension), its picture drawn by
    // the calendar script, and the chosen style text.
    QString styleBase_;
    std::unique_ptr<TZuScriptEngine> styleEngine_;
    std::unique_ptr<TZuClipart> styleClipart_;
    QString calendarStyle_;
};

// The assistant as the main window's slot: fills Data for the answers 0 and
// 1 and returns the answer.
int ShowStartAssistant(TZuNewData &Data, int Mode);
