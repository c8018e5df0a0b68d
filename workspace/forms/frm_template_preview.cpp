/*
 * Unpacks the "preview/" part of a template archive into a scratch folder and shows it in a
 * borderless pop-up: the snapshots as a timed slideshow with the package's description below.
 * LoadTemplatePackage fills a TTemplatePackage with the extracted snapshot paths, the description
 * and the largest snapshot size. LoadArchive uses that size to lay out and size the window before
 * the first snapshot is shown. Execute then runs a local event loop until a click, a hide or the
 * application's deactivation ends it, and the destructor removes the scratch folder.
 */
#include "workspace/forms/frm_template_preview.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/startup/environment.h"
#include "core/util/files_ext.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "graphics/imaging/image_tools.h"
#include "platform/zip/zip_archive.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// kBox is the largest width and height a snapshot is fitted into; kMargin is the total border
// around the image, half of it (8 px) on each side.
constexpr int kBox = 500;
constexpr int kMargin = 16;
// Files larger than this are no preview.
constexpr qint64 kMaxPreviewFile = qint64(32) << 20;

// Every preview unpacks into this same folder: LoadTemplatePackage empties it first and the form's
// destructor deletes it.
QString PreviewFolder() { return ExpandPath(QStringLiteral("{wtmp}/preview")); }

} // namespace

bool LoadTemplatePackage(const QString &ArchiveName, const QString &Folder, TTemplatePackage &Package) {
    // Reset before any check, so every false return leaves Package empty; LoadArchive ignores the
    // result and relies on this.
    Package = {};
    // A name still holding '{' is refused before anything is created or emptied; EmptyFolder
    // clears what an earlier preview left there.
    if (Folder.contains(u'{') || !ForceFolder(Folder) || !EmptyFolder(Folder))
        return false;
    try {
        ZipArchive zip(ArchiveName, ZipArchive::OpenMode::Read);
        ZipLimits limits;
        // 32 << 20 is 33,554,432 bytes, so each entry may be up to 32 MiB and the whole extraction
        // up to 128 MiB.
        limits.maxEntrySize = kMaxPreviewFile;
        limits.maxTotalSize = kMaxPreviewFile * 4;
        zip.SetLimits(limits);
        ZipExtractOptions options;
        options.password = ProjectArchivePassword();
        options.mask = QStringLiteral("preview/*");
        // Names without their paths: nothing can land outside the folder.
        options.keepFolders = false;
        options.overwrite = true;
        zip.Extract(Folder, options);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Template preview: ") + ArchiveName + QStringLiteral(": ") +
                 QString::fromLocal8Bit(e.what()));
        // Files already written before the failure are removed, so a failed load leaves no
        // snapshots behind.
        EmptyFolder(Folder);
        return false;
    }
    const QDir dir(Folder);
    const QString localization = dir.filePath(QStringLiteral("localization.data"));
    // localization.data, when present, is used instead of description.txt; an error while reading
    // it leaves the description empty.
    if (QFileInfo(localization).isFile()) {
        try {
            Package.Description = TZuMemIniFile(localization)
                                      .ReadString(CurrentLanguage(), QStringLiteral("description"));
        } catch (const std::exception &) {
        }
    } else {
        QFile text(dir.filePath(QStringLiteral("description.txt")));
        // On a missing file size() is 0 and open() fails, so the description simply stays empty.
        if (text.size() <= kMaxPreviewFile && text.open(QIODevice::ReadOnly))
            Package.Description = QString::fromUtf8(text.readAll()).trimmed();
    }
    // In number order, gapless: 10 comes after 9.
    for (int n = 0; n < kMaxPreviewSnapshots; ++n) {
        const QString file = dir.filePath(QStringLiteral("snapshot%1.jpg").arg(n));
        if (!QFileInfo(file).isFile())
            break;
        Package.Snapshots << file;
        int w = -1, h = -1;
        // If the size cannot be read, w and h stay -1 and count as 0; snapshots of 40x30 and 41x30
        // give Largest 41x30.
        GetImageFileSizeEx(file, w, h);
        Package.Largest = Package.Largest.expandedTo(QSize(std::max(w, 0), std::max(h, 0)));
    }
    // True also when the package holds no snapshots and no description.
    return true;
}

TfrmTemplatePreview::TfrmTemplatePreview(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmTemplatePreview"));
    // Qt::WA_NoMouseReplay keeps the click that closes the pop-up from being replayed to the
    // widget underneath.
    setAttribute(Qt::WA_NoMouseReplay);
    setAutoFillBackground(true);
    if (RightToLeftLayout())
        setLayoutDirection(Qt::RightToLeft);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image"));
    image_->setAlignment(Qt::AlignCenter);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("labDescription"));
    description_->setWordWrap(true);
    // Descriptions come from the package: shown as plain text.
    description_->setTextFormat(Qt::PlainText);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    timer_->setInterval(3000);
    connect(timer_, &QTimer::timeout, this, &TfrmTemplatePreview::TimerTick);
    folder_ = PreviewFolder();
}

// Removes the extracted files when the form goes away.
TfrmTemplatePreview::~TfrmTemplatePreview() {
    if (!folder_.contains(u'{'))
        DeleteFolderTreeW(folder_);
}

void TfrmTemplatePreview::LoadArchive(const QString &ArchiveName) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadTemplatePackage(ArchiveName, folder_, package_);
    QApplication::restoreOverrideCursor();
    // An empty Largest (no readable snapshot) gives a 0x0 image area.
    const QSize fitted = package_.Largest.isEmpty()
                             ? QSize(0, 0)
                             : FitSizeInBox(package_.Largest.width(), package_.Largest.height(), kBox, kBox);
    imageSize_ = fitted;
    int w = fitted.width() + kMargin;
    int h = fitted.height() + kMargin;
    // The image sits at (8, 8). With a fitted size of 500x400 the window is 516x416 before any
    // description.
    image_->setGeometry(kMargin / 2, kMargin / 2, fitted.width(), fitted.height());
    description_->setText(package_.Description);
    description_->setVisible(!package_.Description.isEmpty());
    if (!package_.Description.isEmpty()) {
        // The text gets at least 200 px of width even beside a narrow image; its top is at y = h,
        // below the image's margin. With 500x400 and 60 px of text the window becomes 516x492.
        w = std::max(w, 200);
        const int textHeight = description_->heightForWidth(w - kMargin);
        description_->setGeometry(8, h - kMargin / 2 + 8, w - kMargin, textHeight);
        h += textHeight + kMargin;
    }
    // An empty package still gives a 16x16 window.
    resize(std::max(w, kMargin), std::max(h, kMargin));
    // One snapshot is shown still; the slideshow runs only with two or more.
    if (package_.Snapshots.size() >= 2)
        timer_->start();
    if (!package_.Snapshots.isEmpty())
        ShowSnapshot(0);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmTemplatePreview::ShowSnapshot(int Index) {
    current_ = Index;
    // Decoded at the size shown, never whole.
    QImageReader reader(package_.Snapshots.value(Index));
    if (reader.size().isValid())
        reader.setScaledSize(reader.size().scaled(imageSize_, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    // A file that cannot be read clears the picture rather than keeping the previous one.
    image_->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TfrmTemplatePreview::TimerTick() {
    if (package_.Snapshots.isEmpty())
        return;
    // Wraps around: with three snapshots the ticks show 1, 2, 0.
    ShowSnapshot((current_ + 1) % int(package_.Snapshots.size()));
}

void TfrmTemplatePreview::paintEvent(QPaintEvent *Event) {
    QWidget::paintEvent(Event);
    QPainter p(this);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // Shrunk by one pixel on the right and bottom so the pen's line stays inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QColor(0xC0, 0xC0, 0xC0, 0x60));
    // A faint frame just outside the image's top-left edge.
    p.drawRect(image_->geometry().adjusted(-1, -1, 0, 0));
}

void TfrmTemplatePreview::mousePressEvent(QMouseEvent *Event) {
    // Any click ends it, inside or out.
    Event->accept();
    close();
}

bool TfrmTemplatePreview::eventFilter(QObject *Watched, QEvent *Event) {
    // Execute installs this filter on the whole application, so this sees the application-wide
    // deactivation.
    if (Event->type() == QEvent::ApplicationDeactivate)
        close();
    return QWidget::eventFilter(Watched, Event);
}

void TfrmTemplatePreview::hideEvent(QHideEvent *Event) {
    timer_->stop();
    // Clearing running_ is what ends Execute's loop, however the pop-up was hidden.
    running_ = false;
    QWidget::hideEvent(Event);
}

void TfrmTemplatePreview::Execute() {
    // Remembered before the pop-up is shown, so focus can go back to it afterwards.
    QWidget *owner = QApplication::activeWindow();
    qApp->installEventFilter(this);
    running_ = true;
    show();
    QEventLoop loop;
    while (running_ && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    qApp->removeEventFilter(this);
    hide();
    if (owner)
        owner->activateWindow();
}

bool ShowTemplatePreview(const QString &ArchiveName) {
    // Lives on the stack: the destructor deletes the extracted files when the call returns. The
    // result is true in every case.
    TfrmTemplatePreview preview;
    preview.LoadArchive(ArchiveName);
    preview.Execute();
    return true;
}
