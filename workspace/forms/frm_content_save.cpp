/*
 * Saves the editor's page content as a new content file. The dialog asks for a source entry, a
 * category taken from a template box and an optional thumbnail picture, and OK is enabled only
 * when both combos have a choice. On OK it takes the first writable content folder, builds a
 * unique time-based file name and calls the editor's SavePageContent with the side mapped from the
 * source entry. ShowContentSave fills the categories through InitDialog before exec and returns
 * whether the save went through.
 */
#include "workspace/forms/frm_content_save.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/dialogs/key_preview.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/templatebox/template_box.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "document/editor/fb_edit.h"
#include "graphics/imaging/image_tools.h"
#include "platform/graphics32/bitmap32.h"
#include "ui_frm_content_save.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

bool WritableFolder(const QString &Folder) {
    // A path still holding a brace is a placeholder that ExpandPath left unexpanded, so it is
    // refused. QTemporaryFile removes the probe file when it leaves scope.
    if (Folder.isEmpty() || Folder.contains(u'{') || !ForceFolder(Folder))
        return false;
    // Permissions alone do not tell (read-only mounts): a probe file does.
    QTemporaryFile probe(QDir(Folder).filePath(QStringLiteral("probe_XXXXXX")));
    return probe.open();
}

} // namespace

// Maps a combo entry to the side passed to SavePageContent: entry 0 gives 2, entry 3 gives 1 and
// entry 4 gives 4. No selection (-1) or any entry past 4 gives -1.
int ContentSourceSide(int Entry) {
    static const int sides[] = {2, 3, 0, 1, 4};
    return Entry >= 0 && Entry < 5 ? sides[Entry] : -1;
}

QString ContentSaveFolder() {
    // The {content} folder is tried first and {_content} second. An empty result means neither is
    // writable, which btOKClick reports.
    for (const char *folder : {"{content}", "{_content}"}) {
        const QString path = ExpandPath(QLatin1String(folder));
        if (WritableFolder(path))
            return path;
    }
    return {};
}

// The name carries the time down to the millisecond. If base.cnt or its .data twin already exists,
// it tries base_1.cnt, then base_2.cnt and so on, so neither file of an earlier save is
// overwritten.
QString ContentFileName(const QString &Folder, qint64 NowMSecsSinceEpoch) {
    const QString base = QDir(Folder).filePath(
        QStringLiteral("cnt_") + QDateTime::fromMSecsSinceEpoch(NowMSecsSinceEpoch).toString(QStringLiteral("yyMMddhhmmsszzz")));
    QString name = base + QStringLiteral(".cnt");
    for (int n = 1; QFileInfo::exists(name) || QFileInfo::exists(ChangeFileExt(name, QStringLiteral(".data"))); ++n)
        name = base + u'_' + QString::number(n) + QStringLiteral(".cnt");
    return name;
}

TfrmContentSave::TfrmContentSave(TFBEdit &Edit, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmContentSave>()), edit_(Edit) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(width(), height());
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmContentSave::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, [] { ShowHelp(QStringLiteral("savecontent")); });
    // Both combos re-run DialogChange, so OK follows their selections.
    connect(ui_->cbSource, &QComboBox::currentIndexChanged, this, &TfrmContentSave::DialogChange);
    connect(ui_->cbCategory, &QComboBox::currentIndexChanged, this, &TfrmContentSave::DialogChange);
    ui_->cbeThumb->OnButtonClick = [this](TZuCustomComboEdit *) { BrowseThumb(); };
    openDialog_ = new TZuImageOpenDialog(this);
    openDialog_->setObjectName(QStringLiteral("OpenDialog"));
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    const QString sources = lng_->GetTextW(QStringLiteral("TxtSource"));
    // A missing TxtSource leaves the combo empty, so OK can never be enabled. Index -1 makes the
    // user pick a source.
    ui_->cbSource->addItems(IsMissingText(sources) ? QStringList() : sources.split(u';'));
    ui_->cbSource->setCurrentIndex(-1);
    InstallDialogKeys(*this, *ui_->btHelp);
    DialogChange();
}

TfrmContentSave::~TfrmContentSave() = default;

void TfrmContentSave::InitDialog(TTemplateBox &Box) {
    ui_->cbCategory->clear();
    // Categories with a null item are skipped. Each entry stores its Key as item data, which
    // btOKClick passes to SavePageContent.
    for (const auto &[caption, item] : Box.CategoryList())
        if (item)
            ui_->cbCategory->addItem(caption, item->Key);
    ui_->cbCategory->setCurrentIndex(-1);
    DialogChange();
}

void TfrmContentSave::DialogChange() {
    ui_->btOK->setEnabled(ui_->cbSource->currentIndex() >= 0 && ui_->cbCategory->currentIndex() >= 0);
}

void TfrmContentSave::BrowseThumb() {
    openDialog_->SetFileName(ui_->cbeThumb->Text());
    if (openDialog_->Execute(this))
        ui_->cbeThumb->SetText(openDialog_->FileName());
}

void TfrmContentSave::btOKClick() {
    // Returns at once while either combo lacks a choice.
    if (!ui_->btOK->isEnabled())
        return;
    Bitmap32 thumb;
    const QString thumbFile = ui_->cbeThumb->Text().trimmed();
    // A picture that cannot be read leaves the content without it.
    const bool hasThumb = !thumbFile.isEmpty() && QFileInfo(thumbFile).isFile() &&
                          LoadBitmap32FromFileSafe(thumbFile, thumb, TStretchFilter::sfLanczos);
    const QString folder = ContentSaveFolder();
    if (folder.isEmpty()) {
        LngMessageDlg(lng_->GetTextW(QStringLiteral("MsgNoContentFolder")), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    const QString name = ContentFileName(folder, QDateTime::currentMSecsSinceEpoch());
    // The thumbnail is passed only when it loaded. On failure the editor's LastError is shown if
    // it has one, and the dialog stays open.
    if (!edit_.SavePageContent(name, ContentSourceSide(ui_->cbSource->currentIndex()), hasThumb ? &thumb : nullptr,
                               ui_->cbCategory->currentData().toString())) {
        if (!edit_.LastError.isEmpty())
            LngMessageDlg(edit_.LastError, mtError, MsgButtons({mbOK}), 0);
        return;
    }
    savedFile_ = name;
    accept();
}

bool ShowContentSave(TFBEdit &Edit, TTemplateBox &Box) {
    auto dialog = std::make_unique<TfrmContentSave>(Edit, QApplication::activeWindow());
    dialog->InitDialog(Box);
    const bool ok = dialog->exec() == QDialog::Accepted;
    // The dialog is destroyed before pending events run.
    dialog.reset();
    QCoreApplication::processEvents();
    return ok;
}
