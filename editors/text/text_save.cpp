/*
 * Runs the title dialog for saving a text: an editable combo box offers the existing titles, and
 * OK is enabled only while the trimmed text is non-empty. Pressing OK cuts the typed title to the
 * stored byte length, then compares it with every existing title ignoring case; a match is
 * replaced only after a Yes. Enter in the combo box, in its line edit or in the dialog itself runs
 * the same OK handler. AskTextTitle fills the dialog from a database and returns the chosen text.
 */
#include "editors/text/text_save.h"

#include "core/environment/help.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "editors/text/text_database.h"
#include "ui_text_save.h"

#include <QKeyEvent>
#include <QLineEdit>

TfrmTextSave::TfrmTextSave(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmTextSave>()) {
    ui_->setupUi(this);
    // Keeps only a title bar and a close button, with no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmTextSave::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, [] { ShowHelp(QStringLiteral("textsave")); });
    // Re-enables or disables OK on every keystroke and every choice from the list.
    connect(ui_->cbTitle, &QComboBox::currentTextChanged, this, &TfrmTextSave::UpdateOk);
    // Key presses in an editable combo box go to its line edit, so both are filtered to catch
    // Enter; a combo box that is not editable has no line edit.
    ui_->cbTitle->installEventFilter(this);
    if (ui_->cbTitle->lineEdit())
        ui_->cbTitle->lineEdit()->installEventFilter(this);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    // The language source is a child of the dialog, so the dialog deletes it; its texts feed the
    // overwrite question.
    lng_->Loaded();
    // Starts with OK disabled, because the combo box is still empty.
    UpdateOk();
}

TfrmTextSave::~TfrmTextSave() = default;

QComboBox *TfrmTextSave::cbTitle() const { return ui_->cbTitle; }
QPushButton *TfrmTextSave::btOK() const { return ui_->btOK; }

// The list is cleared before the titles are added, and the edit text is set afterwards, so the
// preselected title is not replaced by the first item. Titles and byte length are kept for the
// check in btOKClick.
void TfrmTextSave::SetTitles(const QStringList &Titles, const QString &Title, int TitleBytes) {
    titles_ = Titles;
    titleBytes_ = TitleBytes;
    ui_->cbTitle->clear();
    ui_->cbTitle->addItems(Titles);
    ui_->cbTitle->setEditText(Title);
    UpdateOk();
}

QString TfrmTextSave::Title() const { return ui_->cbTitle->currentText(); }

// A title of spaces only, such as "  ", leaves OK disabled.
void TfrmTextSave::UpdateOk() { ui_->btOK->setEnabled(!Title().trimmed().isEmpty()); }

void TfrmTextSave::btOKClick() {
    // The Enter paths call this directly, so a disabled OK must still refuse to close the dialog.
    if (!ui_->btOK->isEnabled())
        return;
    // An existing title (in any case: the table finds it so) is replaced only on Yes.
    const QString stored = titleBytes_ > 0 ? QString::fromUtf8(TitleFieldBytes(Title(), titleBytes_)) : Title();
    for (const QString &t : titles_)
        if (t.compare(stored, Qt::CaseInsensitive) == 0) {
            // The message names the existing title as listed, which may differ in case from the
            // typed one.
            QString msg = lng_->GetTextW(QStringLiteral("MsgOverwrite"));
            msg.replace(QStringLiteral("%s"), t);
            // Any answer but Yes returns and leaves the dialog open for another title. The break
            // after Yes means only one question is ever asked.
            if (LngMessageDlg(msg, mtConfirmation, MsgButtons({mbYes, mbNo}), 0) != mrYes)
                return;
            break;
        }
    accept();
}

// Return and Enter are consumed so they do not also reach the combo box or trigger a default
// button. Other keys pass on.
bool TfrmTextSave::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTextSave::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelp(QStringLiteral("textsave"));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btOKClick();
        return;
    }
    // Escape is left to QDialog, which rejects.
    QDialog::keyPressEvent(event); // Escape cancels
}

// Title is both the preselected text and the result; on Cancel it is left unchanged and false is
// returned.
bool AskTextTitle(const TTextDatabase &Database, QString &Title, QWidget *parent) {
    TfrmTextSave dialog(parent);
    dialog.SetTitles(Database.OwnTitles(), Title, Database.TitleBytes());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Title = dialog.Title();
    return true;
}
