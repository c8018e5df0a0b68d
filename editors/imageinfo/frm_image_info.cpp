/*
 * Shows a picture element's information in a two-tab dialog. FillInfo derives the stored picture's
 * path from the element's record, and FillInfoFromFiles does the rest from two paths. It measures
 * the stored picture, draws a framed thumbnail fitted into the view's designed size, and builds
 * seven info lines whose folder line is shortened to fit. It shows the Explorer button or the
 * not-found label, and rebuilds the EXIF rows from the language file, swapping each "$"
 * placeholder for a formatted value. UpdateInfoText runs again on show, once the label and tab
 * have real widths.
 */
#include "editors/imageinfo/frm_image_info.h"

#include "controls/dialogs/key_preview.h"
#include "controls/views/img_view32.h"
#include "core/environment/help.h"
#include "core/i18n/language_source.h"
#include "core/util/drawing.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "core/util/file_utils.h"
#include "graphics/imaging/image_tools.h"
#include "ui_frm_image_info.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

const QString kSourceKey = QStringLiteral("source");

// Scale against 96 dpi: at 144 dpi this gives 1.5, so rows are 24 px high and values start at 225
// px.
double ScreenScale(const QWidget *w) { return w->logicalDpiY() / 96.0; }

// A row "caption|value": the caption at 4 pixels, the value at 150 (both
// scaled, from the right in right-to-left forms).
class TExifRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // option.widget may be null; the parent is the list the delegate was created for.
        const QWidget *w = option.widget ? option.widget : qobject_cast<const QWidget *>(parent());
        const double scale = w ? ScreenScale(w) : 1.0;
        // Keeps the base width but fixes the height at one scaled 16-pixel line.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), qRound(16 * scale));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const QString row = index.data(Qt::DisplayRole).toString();
        // A row with no bar is drawn as a caption alone, with an empty value.
        const qsizetype bar = row.indexOf(u'|');
        const QString caption = bar < 0 ? row : row.left(bar);
        const QString value = bar < 0 ? QString() : row.mid(bar + 1);
        const double scale = option.widget ? ScreenScale(option.widget) : 1.0;
        const int captionAt = qRound(4 * scale), valueAt = qRound(150 * scale);
        // Text sits one pixel below the row's top.
        const QRect r = option.rect.adjusted(0, 1, 0, 0);
        if (option.direction == Qt::RightToLeft) {
            // Absolute: the painter of a mirrored view would flip the alignment back.
            const int flags = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextSingleLine;
            // Shrinking the right edge puts the text's right end captionAt (or valueAt) pixels
            // from the row's right side.
            painter->drawText(r.adjusted(0, 0, -captionAt, 0), flags, caption);
            painter->drawText(r.adjusted(0, 0, -valueAt, 0), flags, value);
        } else {
            painter->drawText(r.adjusted(captionAt, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
            painter->drawText(r.adjusted(valueAt, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, value);
        }
    }
};

// Missing texts become empty, so an absent TxtEXIF yields no rows and absent words show nothing.
QString Translated(const TLanguageSource &lng, const QString &key) {
    const QString text = lng.GetTextW(key);
    return IsMissingText(text) ? QString() : text;
}

// Zero or negative sizes, including the -1 of an unread picture, give an empty line; 400 gives
// "400 px".
QString PixelText(int v) { return v > 0 ? QString::number(v) + QStringLiteral(" px") : QString(); }

} // namespace

TfrmImageInfo::TfrmImageInfo(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmImageInfo>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Taken before any thumbnail sets a fixed size, so it keeps the designed box for fitting and
    // for resetting.
    imageBox_ = ui_->Image->minimumSize();
    ui_->Image->SetScrollBars(false);
    // White background behind the thumbnail.
    ui_->Image->Image().Color = 0xFFFFFFFF;
    ui_->Image->Image().SetScaleMode(TScaleMode::smResize);
    ui_->lbInfo->setItemDelegate(new TExifRowDelegate(ui_->lbInfo));
    connect(ui_->btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmImageInfo::btHelpClick);
    connect(ui_->btExplorer, &QPushButton::clicked, this, &TfrmImageInfo::btExplorerClick);
    // Parented to the dialog, so Qt deletes it; FormCreate needs it and therefore runs last.
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    // File names and numbers would otherwise start at the label's far side.
    if (layoutDirection() == Qt::RightToLeft)
        ui_->labInfo2->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    // The captions come as lines of the language file.
    ui_->labInfo1->setText(ui_->labInfo1->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The tests expect F1 here to click btHelp and Escape to reject the dialog.
    InstallDialogKeys(*this, *ui_->btHelp);
    FormCreate();
}

TfrmImageInfo::~TfrmImageInfo() = default;

QTabWidget *TfrmImageInfo::PageControl() const { return ui_->PageControl; }
QLabel *TfrmImageInfo::labInfo1() const { return ui_->labInfo1; }
QLabel *TfrmImageInfo::labInfo2() const { return ui_->labInfo2; }
QLabel *TfrmImageInfo::labNotFound() const { return ui_->labNotFound; }
TImgView32 *TfrmImageInfo::Image() const { return ui_->Image; }
QPushButton *TfrmImageInfo::btExplorer() const { return ui_->btExplorer; }
QPushButton *TfrmImageInfo::btHelp() const { return ui_->btHelp; }
QPushButton *TfrmImageInfo::btClose() const { return ui_->btClose; }
QListWidget *TfrmImageInfo::lbInfo() const { return ui_->lbInfo; }

// TxtEXIF is a ';'-separated list of "caption|value" rows; clearing first restores the
// placeholders an earlier fill replaced.
void TfrmImageInfo::FormCreate() {
    ui_->lbInfo->clear();
    const QString rows = Translated(*lng_, QStringLiteral("TxtEXIF"));
    for (const QString &row : rows.split(u';', Qt::SkipEmptyParts))
        ui_->lbInfo->addItem(row);
}

TExifTexts TfrmImageInfo::ExifTexts() const {
    return {Translated(*lng_, QStringLiteral("TxtSecond")), Translated(*lng_, QStringLiteral("TxtExifExposureProgram")),
            Translated(*lng_, QStringLiteral("TxtExifExposureBias")), Translated(*lng_, QStringLiteral("TxtExifMeteringMode"))};
}

// Returns the rows as shown, after placeholders were replaced.
QStringList TfrmImageInfo::Rows() const {
    QStringList rows;
    for (int i = 0; i < ui_->lbInfo->count(); ++i)
        rows << ui_->lbInfo->item(i)->text();
    return rows;
}

void TfrmImageInfo::FillInfo(TFBImageObject &Image) {
    // A record without Ini gives empty paths: no thumbnail, empty lines and the not-found label.
    const QString data = Image.Ini ? Image.Ini->ReadString(objectkeys::Data) : QString();
    // Only the extension changes: the stored picture is read from the ".image" file beside the
    // path in Data.
    const QString stored = data.isEmpty() ? QString() : ChangeFileExt(ExpandStoredPath(data), QStringLiteral(".image"));
    FillInfoFromFiles(stored, Image.Ini ? Image.Ini->ReadString(kSourceKey) : QString());
}

void TfrmImageInfo::FillInfoFromFiles(const QString &StoredFile, const QString &SourceFile) {
    sourceFile_ = SourceFile;
    // -1 marks a size that was not read, which PixelText and ShowThumbnail both treat as unknown.
    int width = -1, height = -1;
    if (!StoredFile.isEmpty())
        GetImageFileSizeEx(StoredFile, width, height);
    ShowThumbnail(StoredFile, width, height);

    const QFileInfo source(SourceFile);
    infoLines_ = {source.fileName(), SourceFile.isEmpty() ? QString() : QDir::toNativeSeparators(source.absolutePath()),
                  QString(), PixelText(width), PixelText(height), FileDateText(StoredFile),
                  StoredFile.isEmpty() ? QString() : FileSizeText(StoredFile)};
    UpdateInfoText();

    // The button needs an existing file; an empty path or a missing file shows labNotFound
    // instead.
    const bool found = !SourceFile.isEmpty() && source.isFile();
    ui_->btExplorer->setVisible(found);
    ui_->labNotFound->setVisible(!found);

    // Rebuilt so that filling a second time finds the "$" placeholders again.
    FormCreate();
    const TExifItems items = ReadExifItems(StoredFile);
    const TExifTexts texts = ExifTexts();
    for (int i = 0; i < ui_->lbInfo->count(); ++i) {
        QListWidgetItem *item = ui_->lbInfo->item(i);
        QString row = item->text();
        // The value is the text between the first and second bar; only values starting with "$"
        // are placeholders.
        const QString value = row.section(u'|', 1, 1);
        if (!value.startsWith(u'$'))
            continue;
        qint32 tag = 0;
        QString shown;
        // A placeholder that does not parse is replaced by an empty value.
        if (ParseIntText(value, tag)) {
            // These two tags show the size measured from the file, so a tag of 4000 on a 400-pixel
            // picture still shows "400 px".
            if (tag == 40962)
                shown = PixelText(width);
            else if (tag == 40963)
                shown = PixelText(height);
            else
                shown = FormatExifValue(tag, items, texts);
        }
        item->setText(row.replace(value, shown, Qt::CaseInsensitive));
    }
}

// Loads the picture at the fitted size, resamples it into the view's bitmap, and frames it with a
// one-pixel black border.
void TfrmImageInfo::ShowThumbnail(const QString &StoredFile, int Width, int Height) {
    TImage32 &image = ui_->Image->Image();
    // A picture whose size is unknown is not loaded at all.
    const QSize fit = Width > 0 && Height > 0 ? FitSizeInBox(Width, Height, imageBox_.width(), imageBox_.height())
                                              : QSize(-1, -1);
    Bitmap32 picture;
    if (fit.width() > 0 && fit.height() > 0 && LoadImageToBitmap32(StoredFile, picture, fit.width(), fit.height()) &&
        picture.Resampled(fit.width(), fit.height(), TStretchFilter::sfLinear, image.Bitmap())) {
        Bitmap32 &b = image.Bitmap();
        const int w = b.Width(), h = b.Height();
        // Top, bottom, left and right edges, in that order.
        b.FillRect(QRect(0, 0, w, 1), 0xFF000000);
        b.FillRect(QRect(0, h - 1, w, 1), 0xFF000000);
        b.FillRect(QRect(0, 0, 1, h), 0xFF000000);
        b.FillRect(QRect(w - 1, 0, 1, h), 0xFF000000);
        image.SetBitmapSize(w, h);
        ui_->Image->setFixedSize(w, h);
    } else {
        // On any failure the bitmap is emptied and the view goes back to the designed box.
        image.SetBitmapSize(0, 0);
        ui_->Image->setFixedSize(imageBox_);
    }
    // Tells the view its image changed.
    image.Changed();
}

void TfrmImageInfo::UpdateInfoText() {
    // Empty before the first fill, which leaves the label unchanged.
    if (infoLines_.size() < 2)
        return;
    QStringList lines = infoLines_;
    // The folder shortened to the tab's width less the label's left less 20.
    const QWidget *tab = ui_->tsCommon;
    const int left = ui_->labInfo2->mapTo(tab, QPoint(0, 0)).x();
    // Left-to-right, room runs from the label's left to the tab's right, so a 400 px tab with the
    // label at 120 leaves 280, less 20 = 260 px. Right-to-left, it runs from the label's right
    // edge back to the tab's left.
    const int room = layoutDirection() == Qt::RightToLeft ? ui_->labInfo2->mapTo(tab, QPoint(ui_->labInfo2->width(), 0)).x()
                                                           : tab->width() - left;
    // A one-pixel image only provides a painter with the label's font for measuring.
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    painter.setFont(ui_->labInfo2->font());
    lines[1] = EllipsizePath(&painter, lines[1], room - 20);
    ui_->labInfo2->setText(lines.join(u'\n'));
}

void TfrmImageInfo::showEvent(QShowEvent *event) {
    // Widths are final only once shown, so the folder is shortened again here.
    QDialog::showEvent(event);
    UpdateInfoText();
}

void TfrmImageInfo::btHelpClick() { ShowHelp(QStringLiteral("imageinfo")); }

void TfrmImageInfo::btExplorerClick() {
    if (sourceFile_.isEmpty())
        return;
    // Opens the folder holding the source, not the file itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(sourceFile_).absolutePath()));
}

void ShowImageInfo(TFBImageObject &Image) {
    auto dialog = std::make_unique<TfrmImageInfo>(QApplication::activeWindow());
    dialog->FillInfo(Image);
    dialog->exec();
    // Destroys the dialog, then runs pending events before returning.
    dialog.reset();
    QCoreApplication::processEvents();
}
