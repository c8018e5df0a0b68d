#pragma once
// The quick assistant: the user gathers a picture collection from their
// folders and, for a quick fill, one background and one layout; the answer
// is the auto-fill request for the whole project. Modes: 0 quick fill, 1
// fill a template project (it needs ImageCount pictures), 2 edit the
// picture collection only.

#include "document/editor/auto_fill.h"

#include <QDialog>
#include <QString>

#include <memory>

class TFBEdit;
class TFBTempEdit;
class TLanguageSource;
class TTemplateBox;
class QComboBox;
class TfmQuickAssistant;
namespace Ui {
class TfrmQuickAssistant;
}

class TfrmQuickAssistant : public QDialog {
    Q_OBJECT
public:
    // Project: the open project the answer fills (its page count, product,
    // format and style for the preview).
    explicit TfrmQuickAssistant(TFBEdit &Project, QWidget *parent = nullptr);
    ~TfrmQuickAssistant() override;

    void InitDialog(const TZuAutoFillData &Data);
    void WriteResult(TZuAutoFillData &Data) const;
    // True when Count more pictures may join the collection; else the
    // message and false.
    bool CheckImageLimit(int Count);
    void ButtonClick(QObject *Sender);
    void UpdateButtons();
    void UpdateStatus();
    int Page() const;
    void ShowPage(int Page);

    Ui::TfrmQuickAssistant &Form() { return *ui_; }
    TfmQuickAssistant *Images() const;
    TfmQuickAssistant *Collection() const;
    TFBTempEdit *Preview() const { return preview_.get(); }
    QString Text(const QString &Key) const;

    // The introduction page's text: every "{root}", "{template}",
    // "{description}", "{pages}" and "{images}" (in any letter case)
    // replaced.
    static QString IntroText(QString Html, const QString &Root, const TZuAutoFillData &Data);

    // OK in mode 1 with fewer pictures than needed asks first.
    void done(int Result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LoadTemplateBox(TTemplateBox *Box, QComboBox *Combo, const QString &Group);
    void SelectCategory(TTemplateBox *Box, QComboBox *Combo);
    void SelectTemplate(TTemplateBox *Box);
    void NotebookPageChanged();
    void AddToCollection(const QStringList &Files);
    void CreatePreview();

    std::unique_ptr<Ui::TfrmQuickAssistant> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &project_;
    TZuAutoFillData data_;
    int lastPage_ = 2;
    std::unique_ptr<TFBTempEdit> preview_;
    QString nextCaption_;
};

// The assistant on Data for the open project: true after OK with the
// answer written into Data.
bool ShowQuickAssistant(TFBEdit &Project, TZuAutoFillData &Data);
