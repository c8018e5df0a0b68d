#include "controls/dialogs/zu_dialogs.h"

#include "controls/dialogs/preview_area.h"
#include "controls/dialogs/project_info.h"
#include "core/environment/placeholders.h"
#include "core/i18n/custom_strings.h"
#include "core/formats/archive_inspection.h"
#include "controls/i18n/form_language.h"
#include "core/i18n/language_source.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/geometry.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_probe.h"
#include "platform/codecs/bmp_codec.h"

#include "ui_zudlg_imageopen.h"
#include "ui_zudlg_open.h"
#include "ui_zudlg_save.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kSection = QStringLiteral("zudialog");

// A missing translation or custom string begins with "$".
bool Missing(const QString &text) { return text.startsWith(QLatin1Char('$')); }

// Language files break lines with CR LF; labels want LF.
QString LabelText(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// The first Token of Text replaced (exact case); nothing when there is none.
void ReplaceFirst(QString &text, QLatin1String token, const QString &value) {
    const qsizetype at = text.indexOf(token);
    if (at >= 0)
        text.replace(at, token.size(), value);
}

} // namespace

QStringList NameFiltersOf(const QString &filter) {
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1].trimmed();
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i].trimmed() + QStringLiteral(" (") + masks.simplified() + QLatin1Char(')');
    }
    return filters;
}

// ---------------------------------------------------------------------------

TZuFileDialog::TZuFileDialog(TKind kind, QObject *parent) : QObject(parent), kind_(kind) {
    auto *lng = new TLanguageSource(this);
    lng->setObjectName(QStringLiteral("LNGSource"));
    lng->SetReadLanguageFromIni(true);
    lng->SetSectionName(kSection);
    lng->Loaded();
    lngSource_ = lng;
}

TZuFileDialog::~TZuFileDialog() = default;

void TZuFileDialog::SetDefaultExt(const QString &value) {
    defaultExt_ = value.startsWith(QLatin1Char('.')) ? value.mid(1) : value;
}

void TZuFileDialog::Configure(QFileDialog *d) const {
    d->setAcceptMode(kind_ == TKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (kind_ == TKind::Open)
        d->setFileMode(options_ & ofAllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        d->setFileMode(QFileDialog::AnyFile);
    d->setOption(QFileDialog::HideNameFilterDetails, true);
    d->setOption(QFileDialog::DontConfirmOverwrite, !(options_ & ofOverwritePrompt));
    d->setOption(QFileDialog::DontResolveSymlinks, bool(options_ & ofNoDereferenceLinks));
    if (options_ & ofForceShowHidden)
        d->setFilter(d->filter() | QDir::Hidden);
    const QStringList filters = NameFiltersOf(filter_);
    if (!filters.isEmpty()) {
        d->setNameFilters(filters);
        d->selectNameFilter(filters.value(qBound(1, filterIndex_, int(filters.size())) - 1));
    }
    d->setDefaultSuffix(defaultExt_);
    QString folder = initialDir_;
    if (folder.isEmpty() && !fileName_.isEmpty())
        folder = QFileInfo(fileName_).absolutePath();
    if (!folder.isEmpty())
        d->setDirectory(folder);
    if (!fileName_.isEmpty())
        d->selectFile(QFileInfo(fileName_).fileName());
    if (!title_.isEmpty())
        d->setWindowTitle(title_);
}

void TZuFileDialog::TakeResult(QFileDialog *d) {
    files_ = d->selectedFiles();
    fileName_ = files_.value(0);
    const qsizetype filterIndex = d->nameFilters().indexOf(d->selectedNameFilter());
    if (filterIndex >= 0)
        filterIndex_ = int(filterIndex) + 1;
}

bool TZuFileDialog::ExecutePlain(QWidget *parent) {
    // Qt's own widgets of the dialog speak the dialog's language too.
    if (lngSource_)
        UseQtTranslation(lngSource_->Language());
    QFileDialog d(parent);
    Configure(&d);
    emit OnShow();
    const bool ok = d.exec() == QDialog::Accepted;
    if (ok)
        TakeResult(&d);
    emit OnClose();
    return ok;
}

bool TZuFileDialog::Execute(QWidget *parent) {
    if (options_ & ofOldStyleDialog)
        return ExecutePlain(parent);

    BeforeExecute();
    QDialog form(parent);
    form.setObjectName(kind_ == TKind::Open ? QStringLiteral("ZuOpenDialog") : QStringLiteral("ZuSaveDialog"));
    form.setSizeGripEnabled(true);
    form_ = &form;

    if (lngSource_)
        UseQtTranslation(lngSource_->Language());
    auto *fd = new QFileDialog(&form);
    fd->setObjectName(QStringLiteral("FileDialog"));
    fd->setWindowFlags(Qt::Widget);
    fd->setOption(QFileDialog::DontUseNativeDialog, true);
    fd->setSizeGripEnabled(false);
    Configure(fd);
    fileDialog_ = fd;
    form.setWindowTitle(fd->windowTitle());

    QWidget *panel = CreatePanel(&form);
    panel_ = panel;
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(fd, 1);
    if (panel)
        layout->addWidget(panel);

    connect(fd, &QDialog::finished, &form, &QDialog::done);
    connect(fd, &QFileDialog::currentChanged, this, &TZuFileDialog::SelectionChanged);
    connect(fd, &QFileDialog::directoryEntered, this, &TZuFileDialog::OnFolderChange);
    connect(fd, &QFileDialog::filterSelected, this,
            [this, fd](const QString &f) { emit OnTypeChange(int(fd->nameFilters().indexOf(f)) + 1); });
    // Typed names and selections made without moving the current item.
    QSet<QItemSelectionModel *> selections;
    for (QAbstractItemView *view : fd->findChildren<QAbstractItemView *>())
        if (view->selectionModel() && view->objectName() != QLatin1String("sidebar"))
            selections.insert(view->selectionModel());
    for (QItemSelectionModel *selection : std::as_const(selections))
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                [this, fd] { SelectionChanged(fd->selectedFiles().value(0)); });

    if (lngSource_ && lngSource_->IsRightToLeft())
        form.setLayoutDirection(Qt::RightToLeft);
    lastSelection_.clear();
    PanelShown();
    emit OnShow();
    const bool ok = form.exec() == QDialog::Accepted;
    if (ok)
        TakeResult(fd);
    PanelClosed(ok);
    emit OnClose();
    AfterExecute();
    return ok;
}

void TZuFileDialog::SelectionChanged(const QString &path) {
    if (path == lastSelection_)
        return;
    lastSelection_ = path;
    PanelSelectionChanged(path);
    emit OnSelectionChange(path);
}

// ---------------------------------------------------------------------------

TZuOpenDialog::TZuOpenDialog(QObject *parent) : TZuFileDialog(TKind::Open, parent) {
    timer_.setInterval(100);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TZuOpenDialog::LoadThumbnails);
}

TZuOpenDialog::~TZuOpenDialog() {
    if (!tempFolder_.isEmpty())
        DeleteFolderTree(tempFolder_);
}

QString TZuOpenDialog::GetCustomString(const QString &name) const {
    const QString language = LanguageSource() ? LanguageSource()->Language() : QString();
    const QString text = GetCustomStringW(name, language);
    if (!Missing(text) || !LanguageSource())
        return text;
    return LanguageSource()->GetTextW(name);
}

QWidget *TZuOpenDialog::CreatePanel(QWidget *parent) {
    ui_ = std::make_unique<Ui::ZUDLG_OPEN>();
    auto *panel = new QWidget(parent);
    ui_->setupUi(panel);
    connect(ui_->id103, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
    connect(ui_->id104, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
    return panel;
}

void TZuOpenDialog::BeforeExecute() {
    QString folder;
    if (CreateUniqueTempFolder(QStringLiteral("tessarine"), folder))
        tempFolder_ = folder;
    archive_.clear();
    page_ = 0;
}

void TZuOpenDialog::AfterExecute() {
    timer_.stop();
    if (!tempFolder_.isEmpty())
        DeleteFolderTree(tempFolder_);
    tempFolder_.clear();
    archive_.clear();
    ui_.reset();
}

void TZuOpenDialog::PanelShown() {
    ui_->id101->setTitle(LanguageSource()->GetTextW(QStringLiteral("Preview")));
    ui_->id105->setText(LabelText(GetCustomString(QStringLiteral("Info"))));
    ClearPreview();
}

void TZuOpenDialog::ClearPreview() {
    if (!ui_)
        return;
    ui_->id103->setEnabled(false);
    ui_->id104->setEnabled(false);
    ui_->id102->Clear();
}

void TZuOpenDialog::PanelSelectionChanged(const QString &path) {
    if (!ui_)
        return;
    timer_.stop();
    QString info = EmptyProjectInfo(GetCustomString(QStringLiteral("InfoValue")));
    bool shown = false;
    try {
        shown = QFileInfo(path).isFile() && ReadProjectInfo(path, info);
    } catch (const std::exception &) {
        shown = false;
    }
    if (!shown) {
        archive_.clear();
        ClearPreview();
    }
    ui_->id106->setText(LabelText(info));
}

bool TZuOpenDialog::ReadProjectInfo(const QString &file, QString &info) {
    if (DefaultExt().isEmpty() || QFileInfo(file).suffix().compare(DefaultExt(), Qt::CaseInsensitive) != 0)
        return false;
    const QString comment = ReadArchiveComment(file);
    if (comment.isEmpty())
        return false;
    info = FillProjectInfo(GetCustomString(QStringLiteral("InfoValue")), ProjectCommentLines(comment),
                           [this](const QString &name) { return GetCustomString(name); });
    archive_ = file;
    timer_.start();
    return true;
}

void TZuOpenDialog::LoadThumbnails() {
    timer_.stop();
    if (tempFolder_.isEmpty() || archive_.isEmpty()) {
        ClearPreview();
        return;
    }
    EmptyFolder(tempFolder_);
    ExtractArchiveThumbnails(archive_, tempFolder_);
    ShowPage(0);
}

void TZuOpenDialog::ShowPage(int n) {
    if (!ui_ || tempFolder_.isEmpty())
        return;
    const QDir folder(tempFolder_);
    const auto bitmap = [&](int page) { return folder.filePath(QString::number(page) + QStringLiteral(".bmp")); };
    ui_->id103->setEnabled(n > 0 && QFileInfo::exists(bitmap(n - 1)));
    ui_->id104->setEnabled(QFileInfo::exists(bitmap(n + 1)));
    page_ = n;
    TZuPreviewArea *area = ui_->id102;
    const QSize size = area->Area().size() - QSize(2, 2);
    if (size.isEmpty())
        return;
    QImage page(size, QImage::Format_ARGB32);
    page.fill(area->palette().color(QPalette::Base));
    QFile file(bitmap(n));
    QImage thumb;
    if (file.size() <= kMaxArchiveThumbnailSize && file.open(QIODevice::ReadOnly) && DecodeBmp(file.readAll(), thumb)) {
        QPainter p(&page);
        p.drawImage((page.width() - thumb.width()) / 2, (page.height() - thumb.height()) / 2, thumb);
    }
    area->Show(page, QPoint(1, 1));
}

// ---------------------------------------------------------------------------

TZuSaveDialog::TZuSaveDialog(QObject *parent) : TZuFileDialog(TKind::Save, parent) {}
TZuSaveDialog::~TZuSaveDialog() = default;

QWidget *TZuSaveDialog::CreatePanel(QWidget *parent) {
    ui_ = std::make_unique<Ui::ZUDLG_SAVE>();
    auto *panel = new QWidget(parent);
    ui_->setupUi(panel);
    return panel;
}

void TZuSaveDialog::PanelShown() {
    TLanguageSource *lng = LanguageSource();
    ui_->id101->setTitle(lng->GetTextW(QStringLiteral("Options")));
    ui_->id102->setText(lng->GetTextW(QStringLiteral("Comment")));
    ui_->id103->setText(lng->GetTextW(QStringLiteral("SaveAsArchive")));
    ui_->id107->setPlainText(comment_);
    ui_->id103->setChecked(asArchive_);
    ui_->id103->setHidden(hideArchive_);
}

void TZuSaveDialog::PanelClosed(bool) {
    comment_ = ui_->id107->toPlainText();
    asArchive_ = ui_->id103->isChecked();
    ui_.reset();
}

// ---------------------------------------------------------------------------

TZuImageOpenDialog::TZuImageOpenDialog(QObject *parent) : TZuFileDialog(TKind::Open, parent) {}
TZuImageOpenDialog::~TZuImageOpenDialog() = default;

QWidget *TZuImageOpenDialog::CreatePanel(QWidget *parent) {
    ui_ = std::make_unique<Ui::ZUDLG_IMAGEOPEN>();
    auto *panel = new QWidget(parent);
    ui_->setupUi(panel);
    connect(ui_->id103, &QCheckBox::clicked, this, &TZuImageOpenDialog::DrawPreview);
    connect(panel, &QObject::destroyed, this, [this] { ui_.reset(); });
    return panel;
}

void TZuImageOpenDialog::PanelShown() {
    TLanguageSource *lng = LanguageSource();
    ui_->id101->setTitle(lng->GetTextW(QStringLiteral("Preview")));
    ui_->id103->setText(lng->GetTextW(QStringLiteral("ShowPreview")));
    ui_->id105->setText(LabelText(lng->GetTextW(QStringLiteral("Info2"))));
    selected_.clear();
    ui_->id102->Clear();
}

void TZuImageOpenDialog::PanelSelectionChanged(const QString &path) {
    if (!ui_)
        return;
    QString info = LanguageSource()->GetTextW(QStringLiteral("InfoValue2"));
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    selected_.clear();
    if (fi.isFile() && !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        selected_ = path;
        int w = -1, h = -1;
        GetImageFileSize(path, w, h);
        const qint64 bytes = FileSizeByName(path);
        if (w < 0 || h < 0 || bytes < 0) {
            info.clear();
        } else {
            ReplaceFirst(info, QLatin1String("{width}"), QString::number(w));
            ReplaceFirst(info, QLatin1String("{height}"), QString::number(h));
            ReplaceFirst(info, QLatin1String("{filesize}"), QString::number(bytes));
        }
    } else {
        info.clear();
    }
    DrawPreview();
    ui_->id106->setText(LabelText(info));
}

void TZuImageOpenDialog::DrawPreview() {
    if (!ui_)
        return;
    TZuPreviewArea *area = ui_->id102;
    if (selected_.isEmpty() || !ui_->id103->isChecked()) {
        area->Clear();
        return;
    }
    try {
        Bitmap32 picture;
        LoadBitmap32ByExtension(picture, selected_);
        if (picture.Empty()) {
            area->Clear();
            return;
        }
        const QRect a = area->Area();
        const QSize fit = FitSizeInBox(picture.Width(), picture.Height(), a.width() - 2, a.height() - 2);
        Bitmap32 preview;
        if (fit.width() <= 0 || fit.height() <= 0 || !preview.SetSize(fit.width(), fit.height())) {
            area->Clear();
            return;
        }
        CheckerboardFill(preview, Color32(255, 255, 255), 0xFFCCCCCC, 3);
        picture.DrawMode = TDrawMode::dmBlend;
        picture.StretchFilter = TStretchFilter::sfLinear;
        picture.DrawTo(preview, preview.BoundsRect(), picture.BoundsRect());
        area->Show(preview.Image(), QPoint(a.left() + (a.width() - fit.width()) / 2,
                                           a.top() + (a.height() - fit.height()) / 2));
    } catch (const std::exception &) {
        area->Clear();
    }
}
