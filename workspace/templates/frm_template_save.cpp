/*
 * Saves the current spread, or one page of it, as one of the user's own templates. Free functions
 * turn the group, project layout, spread part and reading direction into the source entries
 * offered, the kind saved and the stored source type, so they can be tested without a dialog.
 * TfrmTemplateSave puts an overview of the current spread into its image view. InitDialog fills
 * both combo boxes, and DialogChange picks the element layers that the custom paint stages draw.
 * On OK, Save resolves the kind and the record to cite, finds a free file name in the group's
 * folder, renders a thumbnail through the same stages and calls the spread's SaveAsTemplate;
 * InitDialog must run first, as it sets the group, part and single-page state Save reads.
 */
#include "workspace/templates/frm_template_save.h"

#include "controls/dialogs/key_preview.h"
#include "controls/misc/zu_paint_panel.h"
#include "controls/templatebox/template_box.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "document/editor/book_format.h"
#include "document/editor/preview_edit.h"
#include "document/editor/workspace_paint.h"
#include "document/elements/background_object.h"
#include "document/elements/layout_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "ui_frm_template_save.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// Looks a key up in the dialog's language source and turns a text reported missing into an empty
// string, so callers get either a real translation or nothing.
QString Translated(const TLanguageSource &lng, const QString &key) {
    const QString text = lng.GetTextW(key);
    return IsMissingText(text) ? QString() : text;
}

// Outline colour of every thumbnail; the tests check the thumbnail's corner pixels for this value.
constexpr TColor32 kThumbFrame = 0xFF808080;
constexpr TColor32 kShadow = 0xFF7F7F7F;

// Element layers of the view, bottom up; the spine is never saved.
std::vector<TFBLayoutObject *> ElementLayers(TImage32 &View) {
    std::vector<TFBLayoutObject *> out;
    // The view's layer order is kept, so index 0 of the result is the lowest element layer;
    // DialogChange relies on this for its i > 0 and i < 2 choices. Layers that are not layout
    // objects or have no record are skipped too.
    for (int i = 0; i < View.Layers().Count(); ++i)
        if (auto *e = dynamic_cast<TFBLayoutObject *>(View.Layers().Items(i));
            e && e->Ini && e->Ini->ObjectType != otSpine)
            out.push_back(e);
    return out;
}

// Returns the first background record in RecordList order, or null when Page is null or has none;
// Save then keeps the plain "custom" source type.
const TFBObjectIni *BackgroundRecord(const TFBSinglePage *Page) {
    if (!Page)
        return nullptr;
    for (const TFBObjectIni *r : Page->RecordList())
        if (r->ObjectType == otBackground)
            return r;
    return nullptr;
}

// These kinds get a thumbnail box twice as wide, and on two-page spreads MakeThumbnail keeps only
// one half of it.
bool IsWideKind(int Kind) { return Kind == 4 || Kind == 5 || Kind == 7 || Kind == 8; }

} // namespace

// Returns positions in the ';'-separated TxtType entries, not kinds; an empty list leaves the
// source box empty and OK disabled. Covers on layout 0 depend on the element layers: 3 give {1}, 7
// give {0, 1, 2}. On first and last spreads of layout 0 right to left shifts the single position
// by one: a background on the first spread gives 5, or 4 right to left; a layout gives 8, or 7.
std::vector<int> TemplateSaveSources(int Group, int ProjectLayout, int Part, bool RightToLeft,
                                     bool LeftSpansSpread, int LayerCount) {
    const int rtl = RightToLeft ? 1 : 0;
    switch (Group) {
    case tgCover:
        if (ProjectLayout == 0)
            return LayerCount < 7 ? std::vector<int>{1} : std::vector<int>{0, 1, 2};
        if (ProjectLayout == 2)
            return {9, 10, 11};
        return {};
    case tgBackground:
        // Layouts 2 and above offer one entry whatever the part; layout 1 does so only on first
        // and last spreads, since middle spreads are caught by the next test.
        if (ProjectLayout >= 2)
            return {12};
        // A middle spread whose left background covers the whole spread offers one entry,
        // otherwise one per page.
        if (Part == spMiddle)
            return LeftSpansSpread ? std::vector<int>{3} : std::vector<int>{4, 5};
        if (ProjectLayout == 0 && Part == spFirst)
            return {5 - rtl};
        if (ProjectLayout == 0 && Part == spLast)
            return {4 + rtl};
        if (ProjectLayout == 1 && (Part == spFirst || Part == spLast))
            return {12};
        return {};
    case tgLayout:
        if (ProjectLayout >= 2)
            return {13};
        if (Part == spMiddle)
            return {6, 7, 8};
        if (ProjectLayout == 0 && Part == spFirst)
            return {8 - rtl};
        if (ProjectLayout == 0 && Part == spLast)
            return {7 + rtl};
        if (ProjectLayout == 1 && (Part == spFirst || Part == spLast))
            return {13};
        return {};
    default: return {};
    }
}

// Single-page spreads map 100-104 to two-page kinds and return before the right-to-left step, so
// they never swap: 103 always gives 4. On two-page first and last spreads right to left, 4 and 5,
// and 7 and 8, trade places, e.g. source 7 on the first spread saves kind 8; all else passes
// through.
int TemplateSaveKind(int SourceKind, bool SinglePage, int Part, bool RightToLeft) {
    if (SinglePage) {
        switch (SourceKind) {
        case 100: return 0;
        case 101: return 1;
        case 102: return 2;
        case 103: return 4;
        case 104: return 7;
        default: return SourceKind;
        }
    }
    if (RightToLeft && (Part == spFirst || Part == spLast)) {
        switch (SourceKind) {
        case 4: return 5;
        case 5: return 4;
        case 7: return 8;
        case 8: return 7;
        default: break;
        }
    }
    return SourceKind;
}

// Every "custom", in any case, is removed before one is put in front and the whole is lowered:
// "CustomLib" becomes "Lib" and then "customlib", "customCUSTOMFile" becomes "customfile", and an
// empty type gives "custom".
QString TemplateSourceType(const QString &RecordSourceType) {
    QString rest = RecordSourceType;
    rest.remove(QStringLiteral("custom"), Qt::CaseInsensitive);
    return (QStringLiteral("custom") + rest).toLower();
}

// Steps on one millisecond at a time until no file has the name, so two saves in one millisecond
// get stamps ending 089 and 090. The stamp is the local time as year, month, day, hours, minutes,
// seconds and milliseconds; the loop ends only on a free name.
QString FreeTemplateFileName(const QString &Prefix, qint64 NowMSecsSinceEpoch) {
    for (qint64 t = NowMSecsSinceEpoch;; ++t) {
        const QString name = Prefix + QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyMMddhhmmsszzz")) +
                             QStringLiteral(".data");
        if (!QFileInfo::exists(name))
            return name;
    }
}

// Builds the widgets, wires the buttons and combo boxes, loads the dialog's texts and only then
// calls FormCreate, which needs the widgets from setupUi. Picking a source or category reruns
// DialogChange; Cancel rejects directly. The language source is a child of the dialog and goes
// with it.
TfrmTemplateSave::TfrmTemplateSave(TFBEdit &Edit, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmTemplateSave>()), edit_(Edit) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(332, 322);
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmTemplateSave::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmTemplateSave::btHelpClick);
    connect(ui_->cbSource, &QComboBox::activated, this, &TfrmTemplateSave::DialogChange);
    connect(ui_->cbCategory, &QComboBox::activated, this, &TfrmTemplateSave::DialogChange);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    InstallDialogKeys(*this, *ui_->btHelp);
    FormCreate();
}

TfrmTemplateSave::~TfrmTemplateSave() {
    // FormDestroy: the preview's layers leave the view first.
    preview_.reset();
}

// The image inside the Image widget; preview, paint stages and thumbnails all use this one view.
TImage32 &TfrmTemplateSave::View() { return ui_->Image->Image(); }

void TfrmTemplateSave::FormCreate() {
    ui_->Image->SetScrollBars(false);
    TImage32 &view = View();
    view.SetViewportSize(ui_->Image->size());
    view.SetCentered(true);
    view.Bitmap().StretchFilter = TStretchFilter::sfLanczos;
    preview_ = std::make_unique<TFBWorkspaceOverview>(edit_, &view);
    preview_->SetWorkspaceMode(0);
    preview_->Navigate(edit_.CurrentSpread, false);
    // Only what is saved is drawn, over the hatched page.
    view.PaintStages().Clear();
    view.PaintStages().Add(PST_CLEAR_BUFFER);
    // Parameters 1, 10 and 20 select the page, the emphasised layers and the surrounding frame in
    // ImagePaintStage; StagesChanged follows so the view takes up the new list.
    view.PaintStages().Add(PST_CUSTOM, 1);
    view.PaintStages().Add(PST_CUSTOM, 10);
    view.PaintStages().Add(PST_CUSTOM, 20);
    view.OnPaintStage = [this](TImage32 &Image, Bitmap32 &Buffer, int StageIndex) {
        ImagePaintStage(Image, Buffer, StageIndex);
    };
    view.StagesChanged();
    AdjustChineseFonts(CurrentLanguage(), {ui_->labCaption}, cfNoStyle);
}

// Records the group and the current spread's shape, fills both combo boxes and calls DialogChange
// so emphasis and the OK button match the first selections. Without a double-page spread the part
// defaults to the middle and the spread counts as two pages.
void TfrmTemplateSave::InitDialog(int Group, TTemplateBox &Box) {
    group_ = Group;
    const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_.GetCurrentDoublePage());
    singlePage_ = spread && spread->SpreadKind != skTwoPages;
    part_ = spread ? spread->Part : int(spMiddle);
    bool leftSpans = false;
    if (spread && spread->Left)
        if (auto *b = dynamic_cast<TFBBackgroundObject *>(spread->Left->GetBackground()))
            leftSpans = b->IsDoublePage();
    // Each entry is "caption|number": the caption is shown and the number after the bar is stored
    // as item data, which SourceKind returns.
    const QStringList entries = Translated(*lng_, QStringLiteral("TxtType")).split(u';');
    ui_->cbSource->clear();
    for (int position : TemplateSaveSources(Group, edit_.BookFormat.ProjectLayout, part_, RightToLeftLayout(),
                                            leftSpans, int(ElementLayers(View()).size()))) {
        const QString entry = entries.value(position);
        ui_->cbSource->addItem(entry.section(u'|', 0, 0), entry.section(u'|', 1).toInt());
    }
    // With no entry the index stays -1, so SourceKind returns -1 and OK stays disabled.
    ui_->cbSource->setCurrentIndex(ui_->cbSource->count() > 0 ? 0 : -1);

    ui_->cbCategory->clear();
    // The template box's current category is preselected by caption; when it is not offered, the
    // first category added stays selected.
    const QString current = Box.CurrentCategoryCaption();
    for (const auto &[caption, item] : Box.CategoryList()) {
        // The library skips the user's templates without a category: one
        // saved into "Other" would never be seen again.
        if (item->Key.isEmpty())
            continue;
        ui_->cbCategory->addItem(caption, item->Key);
        if (caption == current)
            ui_->cbCategory->setCurrentIndex(ui_->cbCategory->count() - 1);
    }
    DialogChange();
}

// Returns the data number of the selected source entry, or -1 when the box is empty.
int TfrmTemplateSave::SourceKind() const {
    return ui_->cbSource->currentIndex() < 0 ? -1 : ui_->cbSource->currentData().toInt();
}

// Chooses the layers the preview draws for the selected kind, by their bottom-up index i among
// ElementLayers and by their record's page, type and flags; kinds not listed emphasise nothing.
// Kind 7 sets the saved half to 1, kind 8 to 2, any other to 0. The view is repainted, and OK is
// enabled only with both a source and a category.
void TfrmTemplateSave::DialogChange() {
    const int kind = SourceKind();
    const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_.GetCurrentDoublePage());
    const TFBSinglePage *left = spread ? spread->Left.get() : nullptr;
    const TFBSinglePage *right = spread ? spread->Right.get() : nullptr;
    const std::vector<TFBLayoutObject *> layers = ElementLayers(View());
    emphasised_.clear();
    for (size_t i = 0; i < layers.size(); ++i) {
        const TFBObjectIni &r = *layers[i]->Ini;
        bool on = false;
        switch (kind) {
        case 0:
        case 100: on = true; break;
        case 2:
        // Kinds 2 and 102 skip the lowest layer; kind 3 keeps the two lowest; 1, 4, 101 and 103
        // keep only the lowest.
        case 102: on = i > 0; break;
        case 3: on = i < 2; break;
        case 1:
        case 4:
        case 101:
        case 103: on = i == 0; break;
        case 5:
            // On a middle spread kind 5 shows the right page's background record; elsewhere it
            // shows the lowest layer, like kind 4.
            on = part_ == spMiddle ? r.ObjectType == otBackground && r.Page == right : i == 0;
            break;
        case 6: on = (r.GetKindFlags() & okfLayoutElement) != 0; break;
        case 7: on = r.Page == left; break;
        case 8: on = r.Page == right; break;
        case 104: on = r.Page == left && (r.ObjectType == otImage || r.ObjectType == otText); break;
        default: break;
        }
        if (on)
            emphasised_.push_back(layers[i]);
    }
    half_ = kind == 7 ? 1 : kind == 8 ? 2 : 0;
    View().Changed();
    ui_->btOK->setEnabled(kind >= 0 && ui_->cbCategory->currentIndex() >= 0);
}

// Draws one custom stage into Buffer; page is the rectangle MakeThumbnail sets while it paints,
// otherwise the view's bitmap rectangle. Stage 1 fills the page white when the view has no bitmap
// and hatches it otherwise, stage 10 paints the emphasised layers bottom up, and stage 20 fills
// around the page with the button colour, then frames and shadows it.
void TfrmTemplateSave::ImagePaintStage(TImage32 &Image, Bitmap32 &Buffer, int StageIndex) {
    const QRect page = painting_ ? paintRect_ : Image.GetBitmapRect();
    switch (Image.PaintStages()[StageIndex].Parameter) {
    case 1:
        if (Image.Bitmap().Empty())
            Buffer.FillRect(page, 0xFFFFFFFF);
        else
            WorkspacePaint::Hatch(Buffer, page);
        break;
    case 10:
        for (TFBLayoutObject *layer : emphasised_)
            layer->DoPaint(Buffer);
        break;
    case 20:
        WorkspacePaint::FillOutside(Buffer, page, palette().color(QPalette::Button).rgba());
        WorkspacePaint::Frame(Buffer, page);
        WorkspacePaint::DropShadow(Buffer, page, 3, kShadow);
        break;
    default: break;
    }
}

// Renders the view through its paint stages into a bitmap fitted to 256 x 128 for wide kinds or
// 128 x 128 otherwise, keeps one half for wide kinds on two-page spreads, shrinks it to at most 64
// a side and outlines it. Returns a null image when the view has no bitmap.
QImage TfrmTemplateSave::MakeThumbnail(int Kind) {
    const Bitmap32 &shown = View().Bitmap();
    if (shown.Empty())
        return {};
    const int boxW = IsWideKind(Kind) ? 256 : 128, boxH = 128;
    // E.g. a 2000 x 1000 bitmap of a wide kind scales by 0.128 to 256 x 128, its half is 128 x 128
    // and a fit of 0.5 gives 64 x 64; for another kind it scales by 0.064 to 128 x 64, then 64 x
    // 32.
    const double scale = std::min(double(boxW) / shown.Width(), double(boxH) / shown.Height());
    const int w = std::max(1, int(std::lround(shown.Width() * scale)));
    const int h = std::max(1, int(std::lround(shown.Height() * scale)));
    Bitmap32 picture(w, h);
    paintRect_ = QRect(0, 0, w, h);
    // painting_ makes ImagePaintStage use paintRect_ for this one PaintTo, so the page fills the
    // thumbnail; it is cleared at once so screen paints use the view's rectangle again.
    painting_ = true;
    View().PaintTo(picture, paintRect_);
    painting_ = false;
    if (!singlePage_ && IsWideKind(Kind)) {
        bool left = Kind == 4 || Kind == 7;
        // Save passes the kind after TemplateSaveKind swapped it right to left, so this flip
        // brings the crop back to the half showing the chosen page: source 7 on the first spread
        // arrives as 8 and still crops the left half.
        if (RightToLeftLayout() && (part_ == spFirst || part_ == spLast))
            left = !left;
        const int halfW = std::max(1, w / 2);
        const QImage part = picture.Image().copy(left ? 0 : w - halfW, 0, halfW, h);
        picture = Bitmap32(part);
    }
    // Smaller pictures are not enlarged; only a side above 64 triggers the resample.
    const double fit = std::min(64.0 / picture.Width(), 64.0 / picture.Height());
    if (fit < 1.0)
        ResampleBitmap32(picture, std::max(1, int(std::lround(picture.Width() * fit))),
                         std::max(1, int(std::lround(picture.Height() * fit))), TStretchFilter::sfLanczos);
    WorkspacePaint::Outline(picture, picture.BoundsRect(), kThumbFrame);
    return picture.Image().copy();
}

// Returns false without a spread, source or category, when the group's folder cannot be made, or
// when SaveAsTemplate throws; savedFile_ is set only after success.
bool TfrmTemplateSave::Save() {
    auto *spread = dynamic_cast<TFBDoublePage *>(edit_.GetCurrentDoublePage());
    const int source = SourceKind();
    if (!spread || source < 0 || ui_->cbCategory->currentIndex() < 0)
        return false;
    const bool rtl = RightToLeftLayout();
    const int kind = TemplateSaveKind(source, singlePage_, part_, rtl);

    static const char *const folders[] = {"{_cover}", "{_background}", "{_layout}"};
    static const char *const prefixes[] = {"cv_", "bg_", "lt_"};
    // A group outside 0-2 uses the nearest folder and prefix.
    const int g = std::clamp(group_, 0, 2);
    QString sourceType = QStringLiteral("custom"), sourceValue;
    const TFBObjectIni *record = nullptr;
    // Covers cite the lowest element layer, backgrounds the background record of the page the kind
    // names: the left page for kind 4 or a single-page spread, else the right page. Layouts keep
    // "custom" with an empty value.
    if (group_ == tgCover) {
        const std::vector<TFBLayoutObject *> layers = ElementLayers(View());
        record = layers.empty() ? nullptr : layers.front()->Ini;
    } else if (group_ == tgBackground) {
        record = BackgroundRecord(kind == 4 || singlePage_ ? spread->Left.get() : spread->Right.get());
    }
    if (record) {
        sourceType = TemplateSourceType(record->ReadString(QStringLiteral("sourcetype")));
        // A library source is stored by its "data" value, any other by "source".
        sourceValue = record->ReadString(sourceType == QLatin1String("customlib") ? QStringLiteral("data")
                                                                                   : QStringLiteral("source"));
    }

    const QString folder = ExpandPath(QLatin1String(folders[g]));
    // The result of mkpath is not used; the check below catches both an empty expansion and a path
    // taken by a plain file.
    QDir().mkpath(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        DebugLog(QStringLiteral("Template save: no folder ") + folder);
        return false;
    }
    const QString fileName =
        FreeTemplateFileName(folder + u'/' + QLatin1String(prefixes[g]), QDateTime::currentMSecsSinceEpoch());
    const QImage thumbnail = MakeThumbnail(kind);
    try {
        // The category key, not its caption, is written; exceptions are logged and become a false
        // result so the caller can report the failure.
        spread->SaveAsTemplate(fileName, ui_->cbCategory->currentData().toString(), &thumbnail, kind, sourceType,
                               sourceValue);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Template save: ") + QString::fromUtf8(e.what()));
        return false;
    }
    savedFile_ = fileName;
    return true;
}

// The enabled check matters because the slot can also be called directly, as the tests do. A
// failed save shows the translated error and closes the dialog as rejected.
void TfrmTemplateSave::btOKClick() {
    if (!ui_->btOK->isEnabled())
        return;
    if (Save()) {
        accept();
        return;
    }
    LngMessageDlg(Translated(*lng_, QStringLiteral("MsgSaveTemplateError")), mtError, MsgButtons({mbOK}), 0);
    reject();
}

void TfrmTemplateSave::btHelpClick() { ShowHelp(QStringLiteral("savetemplate")); }

// Returns true only when the dialog was accepted, which btOKClick does only after a successful
// save; the dialog is deleted and pending events processed before returning.
bool ShowTemplateSave(TFBEdit &Edit, int Group, TTemplateBox &Box) {
    auto dialog = std::make_unique<TfrmTemplateSave>(Edit, QApplication::activeWindow());
    dialog->InitDialog(Group, Box);
    const bool ok = dialog->exec() == QDialog::Accepted;
    dialog.reset();
    QCoreApplication::processEvents();
    return ok;
}
