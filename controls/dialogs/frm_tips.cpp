/*
 * Builds the tip dialog from its generated form, fills its viewer with an HTML page read with
 * token replacement, and takes the caption, header and check box texts from the form's language
 * source by kind. SetupTip or SetupHtml must succeed before the dialog is shown. The Show
 * functions create the form on the stack, run it modally and read back the check box. Closing with
 * the button stores the inverse of the box under Section and Key, and ShowTip reads that value to
 * suppress the tip. Link clicks never navigate the viewer: bare anchors scroll, web addresses and
 * files under {data} open outside, and anything else is only logged.
 */
#include "controls/dialogs/frm_tips.h"

#include "controls/dialogs/html_info_viewer.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/util/shell.h"

#include "ui_frm_tips.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

QString LanguageRoot() { return ExpandPath(QStringLiteral("{data}/lang")); }

} // namespace

TfrmTips::TfrmTips(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmTips>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Fixed at the size the generated form gives it, so the window cannot be resized.
    setFixedSize(size());
    const QPixmap tip(ExpandPath(QStringLiteral("{data}/tip.png")));
    // Without the picture file the label is hidden rather than left as an empty gap.
    if (!tip.isNull())
        ui_->Image->setPixmap(tip);
    else
        ui_->Image->hide();
    connect(ui_->btClose, &QPushButton::clicked, this, &TfrmTips::btCloseClick);
    connect(ui_->Viewer, &QTextBrowser::anchorClicked, this, &TfrmTips::ViewerAnchorClick);

    // Parented to the dialog, so it is deleted with the form; Field reads every per-kind text from
    // it.
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
}

TfrmTips::~TfrmTips() = default;

QLabel *TfrmTips::labHeader() const { return ui_->labHeader; }
QLabel *TfrmTips::Image() const { return ui_->Image; }
THtmlInfoViewer *TfrmTips::Viewer() const { return ui_->Viewer; }
QCheckBox *TfrmTips::chkbCheck() const { return ui_->chkbCheck; }
QPushButton *TfrmTips::btClose() const { return ui_->btClose; }

// Each key holds a semicolon-separated list with one entry per kind, counted from 1. Index 2 of
// "a;b;c" gives "b". QStringList::value gives an empty string when Index is below 1 or past the
// end.
QString TfrmTips::Field(const QString &Key, int Index) const {
    return lngSource_->GetTextW(Key).split(QLatin1Char(';')).value(Index - 1);
}

void TfrmTips::SetKindTexts(int Kind) {
    setWindowTitle(Field(QStringLiteral("TxtCaption"), Kind));
    ui_->labHeader->setText(Field(QStringLiteral("TxtLabel"), Kind));
}

bool TfrmTips::SetupTip(int Kind, const QString &TipName) {
    const QString folder = GetLanguageDataFolder();
    // {root} becomes the address of the language root, so a tip page can link the shared style
    // sheet kept there. Nothing on the form changes when the file cannot be read.
    const std::optional<QString> html = ReadHtmlPage(folder + TipName + QStringLiteral(".html"),
                                                     {{QStringLiteral("{root}"), FolderAddress(LanguageRoot())}});
    if (!html)
        return false;
    ui_->Viewer->SetPage(*html, folder);
    SetKindTexts(Kind);
    // The creative-mode tip, matched in any letter case, keeps the form's own check box caption;
    // every other tip takes the first TxtCheckState entry.
    if (TipName.compare(QLatin1String("tip_creativemode"), Qt::CaseInsensitive) != 0)
        ui_->chkbCheck->setText(Field(QStringLiteral("TxtCheckState"), 1));
    return true;
}

bool TfrmTips::SetupHtml(int Kind, const QString &HtmlFile) {
    // The file's own folder is both {root} and the base for the page's relative references.
    const QString folder = QFileInfo(HtmlFile).absolutePath();
    const std::optional<QString> html =
        ReadHtmlPage(HtmlFile, {{QStringLiteral("{cssroot}"), FolderAddress(LanguageRoot())},
                                {QStringLiteral("{root}"), FolderAddress(folder)}});
    if (!html)
        return false;
    ui_->Viewer->SetPage(*html, folder);
    SetKindTexts(Kind);
    // Only kind 8 takes the second TxtCheckState entry; every other kind keeps the form's caption.
    if (Kind == 8)
        ui_->chkbCheck->setText(Field(QStringLiteral("TxtCheckState"), 2));
    return true;
}

void TfrmTips::btCloseClick() {
    // Nothing is written when Section or Key is empty. A ticked box stores false, which ShowTip
    // later reads as "0" and uses to skip the tip.
    if (!Section.isEmpty() && !Key.isEmpty())
        UserIniWriteValue(Section, Key, !ui_->chkbCheck->isChecked(), true);
    accept();
}

void TfrmTips::ViewerAnchorClick(const QUrl &Link) {
    // A bare fragment such as "#top" scrolls within the page and opens nothing.
    if (Link.scheme().isEmpty() && Link.path().isEmpty() && Link.hasFragment()) {
        ui_->Viewer->scrollToAnchor(Link.fragment());
        return;
    }
    const QString address = Link.toString(QUrl::FullyEncoded);
    if (IsOpenableWebAddress(address)) {
        OpenUrlOrFile(address, false);
        return;
    }
    // Local files only from the installation: a page cannot start whatever
    // lies elsewhere on the disk.
    const std::optional<QString> target = ui_->Viewer->LocalTarget(Link);
    const QString data = ExpandPath(QStringLiteral("{data}"));
    // An expansion that still starts with '{' means {data} was not expanded; in that case no local
    // file is opened at all.
    if (target && QFileInfo(*target).isFile() && !data.startsWith(QLatin1Char('{')) &&
        THtmlInfoViewer::IsInsideFolder(*target, data)) {
        OpenUrlOrFile(*target, false);
        return;
    }
    // Other schemes, missing targets and files outside {data} end here and open nothing.
    DebugLog(QStringLiteral("Tip: link not opened ") + address);
}

void TfrmTips::keyPressEvent(QKeyEvent *event) {
    // Only a plain Escape is taken over. QDialog would reject on Escape; here the dialog accepts
    // instead, but skips btCloseClick and so stores nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// When no window is active this is null, and the dialog has no parent.
QWidget *DialogParent() { return QApplication::activeWindow(); }

bool ShowChecked(TfrmTips &form, bool &Checked) {
    form.chkbCheck()->setChecked(Checked);
    // Checked is written back only on acceptance; a cancelled dialog leaves it as it was.
    if (form.exec() != QDialog::Accepted)
        return false;
    Checked = form.chkbCheck()->isChecked();
    return true;
}

} // namespace

bool ShowTip(int Kind, const QString &TipName, const QString &Section, const QString &Key) {
    // Only a stored "0" suppresses the tip; a missing, empty or other value shows it.
    if (UserIniReadString(Section, Key) == QLatin1String("0"))
        return false;
    TfrmTips form(DialogParent());
    // A page that cannot be read returns false before anything is shown.
    if (!form.SetupTip(Kind, TipName))
        return false;
    // Set after setup, so btCloseClick knows where to write.
    form.Section = Section;
    form.Key = Key;
    return form.exec() == QDialog::Accepted;
}

bool ShowTipChecked(int Kind, const QString &TipName, bool &Checked) {
    TfrmTips form(DialogParent());
    return form.SetupTip(Kind, TipName) && ShowChecked(form, Checked);
}

bool ShowHtmlInfo(int Kind, const QString &HtmlFile, bool &Checked) {
    TfrmTips form(DialogParent());
    return form.SetupHtml(Kind, HtmlFile) && ShowChecked(form, Checked);
}
