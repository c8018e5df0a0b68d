/*
 * A modeless find and replace dialog that holds a search text, an optional replacement and two
 * options, and only reports what the user asks for. Its three action buttons are wired straight to
 * the FindNext, Replace and ReplaceAll signals, so the receiver does the searching and reads
 * FindText, ReplaceText and Flags back from the dialog. Open switches between the find and replace
 * layouts, primes the search text and brings the window up. UpdateStates keeps every action button
 * disabled while the search field is empty.
 */
#include "editors/text/find_replace.h"

#include "core/i18n/language_source.h"
#include "ui_find_replace.h"

TfrmFindReplace::TfrmFindReplace(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmFindReplace>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Not modal, so the editor stays usable and can answer each signal while the dialog is open.
    setModal(false);
    connect(ui_->btFindNext, &QPushButton::clicked, this, &TfrmFindReplace::FindNext);
    connect(ui_->btReplace, &QPushButton::clicked, this, &TfrmFindReplace::Replace);
    connect(ui_->btReplaceAll, &QPushButton::clicked, this, &TfrmFindReplace::ReplaceAll);
    // Cancel only hides the dialog, so its texts and options are still there at the next Open.
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(ui_->editFind, &QLineEdit::textChanged, this, &TfrmFindReplace::UpdateStates);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    // The language source has to exist before Open, which reads the window title from it.
    lng_->Loaded();
    UpdateStates();
}

TfrmFindReplace::~TfrmFindReplace() = default;

QLineEdit *TfrmFindReplace::editFind() const { return ui_->editFind; }
QLineEdit *TfrmFindReplace::editReplace() const { return ui_->editReplace; }
QCheckBox *TfrmFindReplace::chkMatchCase() const { return ui_->chkMatchCase; }
QCheckBox *TfrmFindReplace::chkWholeWord() const { return ui_->chkWholeWord; }
// Looks a button up by its object name; findChild gives null when no child push button has that
// name.
QPushButton *TfrmFindReplace::Button(const char *Name) const { return findChild<QPushButton *>(QLatin1String(Name)); }

void TfrmFindReplace::Open(bool Replace, const QString &Text) {
    replace_ = Replace;
    // The replace label, field and both replace buttons are shown only in replace mode.
    for (QWidget *w : {static_cast<QWidget *>(ui_->labReplace), static_cast<QWidget *>(ui_->editReplace),
                       static_cast<QWidget *>(ui_->btReplace), static_cast<QWidget *>(ui_->btReplaceAll)})
        w->setVisible(Replace);
    setWindowTitle(lng_->GetTextW(Replace ? QStringLiteral("TxtReplaceCaption") : QStringLiteral("TxtFindCaption")));
    // A selection over several lines is no search text.
    if (!Text.isEmpty() && !Text.contains(QChar::ParagraphSeparator) && !Text.contains(QChar::LineSeparator))
        ui_->editFind->setText(Text);
    // Called explicitly because a rejected or unchanged Text emits no textChanged.
    UpdateStates();
    show();
    raise();
    activateWindow();
    ui_->editFind->setFocus();
    // Selecting the whole field means the next keystroke replaces the primed text.
    ui_->editFind->selectAll();
}

QString TfrmFindReplace::FindText() const { return ui_->editFind->text(); }
QString TfrmFindReplace::ReplaceText() const { return ui_->editReplace->text(); }

// With neither box checked the flags are empty, which QTextDocument reads as a case-insensitive
// search that also matches inside words.
QTextDocument::FindFlags TfrmFindReplace::Flags() const {
    QTextDocument::FindFlags f;
    if (ui_->chkMatchCase->isChecked())
        f |= QTextDocument::FindCaseSensitively;
    if (ui_->chkWholeWord->isChecked())
        f |= QTextDocument::FindWholeWords;
    return f;
}

void TfrmFindReplace::UpdateStates() {
    const bool any = !ui_->editFind->text().isEmpty();
    ui_->btFindNext->setEnabled(any);
    ui_->btReplace->setEnabled(any);
    ui_->btReplaceAll->setEnabled(any);
}
