#pragma once
// The template insert dialog: to which pages or spreads a background or
// layout template of the library goes, whether pages are skipped and
// whether backgrounds are mirrored. The answer is an auto-fill request for
// the editor (TFBEdit::AutoFill).

#include "controls/templatebox/template_categories.h"
#include "document/editor/auto_fill.h"

#include <QDialog>

#include <memory>

class TFBEdit;
class TLanguageSource;
namespace Ui {
class TfrmTemplateInsert;
}

// Place kinds, kept as each cbType entry's data.
enum : int {
    tiLeftPage = 0,    // the left page of the current spread (the right one right to left)
    tiRightPage = 1,   // the right page (the left one right to left)
    tiPageRange = 2,
    tiSpread = 3,      // the current spread (double-page template)
    tiSpreadRange = 4, // double-page template
    tiSinglePage = 5,  // the current page of a single-page spread
    tiSingleRange = 6, // pages of a single-page project
};

// The kinds offered for a template on the current spread: by single or
// double page, the project layout (0-3) and the spread's part (0-3). Empty
// where nothing fits (the cover of layouts 0 and 1 with a single page).
QList<int> TemplateInsertKinds(bool Single, int ProjectLayout, int Part);

class TfrmTemplateInsert : public QDialog {
    Q_OBJECT
public:
    TfrmTemplateInsert(TFBEdit &Edit, QWidget *parent = nullptr);
    ~TfrmTemplateInsert() override;

    void InitDialog(const QString &Caption, const TZuTemplate &Template);
    // The request built by OK.
    const TZuAutoFillData &Data() const { return data_; }
    TLanguageSource *LanguageSource() const { return lng_; }

public slots:
    void btOKClick();
    void btHelpClick();
    void DialogChange();

private:
    void FormCreate();
    void UpdateControls();
    int Kind() const;
    // The bevel and the buttons go under Bottom; the form ends there.
    void EndFormBelow(const QWidget *Bottom);

    std::unique_ptr<Ui::TfrmTemplateInsert> ui_;
    TLanguageSource *lng_ = nullptr;
    TFBEdit &edit_;
    TZuTemplate template_;
    TZuAutoFillData data_;
};

// Asks where Template goes (Caption: the form's caption). True after OK,
// with the request in Data; False leaves Data as it was.
bool AskTemplateInsert(TFBEdit &Edit, const QString &Caption, const TZuTemplate &Template,
                       TZuAutoFillData &Data);
