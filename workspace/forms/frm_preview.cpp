/*
 * Runs the preview dialog, which draws the editor's spreads on the form's image view through a
 * TFBPreview and lays a zoom layer over them. Toolbar buttons and keys both go through
 * ButtonClick. ButtonClick drops the zoom layer, asks PreviewTarget for the spread, navigates,
 * then builds a fresh zoom layer fitted to the new spread. UpdateButtons then enables the buttons
 * and sets the page caption, and busy_ keeps a click from re-entering that sequence. ShowPreview
 * runs the dialog modally and reads the spread it ended on before destroying it. Afterwards it
 * moves the editor there when that spread differs.
 */
#include "workspace/forms/frm_preview.h"

#include "controls/dialogs/key_preview.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "document/editor/preview_edit.h"
#include "document/model/double_page.h"
#include "graphics/views/tool_layers.h"
#include "ui_frm_preview.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <iterator>

namespace {

// Button codes in screen order, matching the order the constructor connects the four toolbar
// buttons; ButtonEnabled and PreviewTarget compare against them only after mirroring.
enum : int { pbFirst = 0, pbPrev = 1, pbNext = 2, pbLast = 3 };

// Right to left the book runs the other way: First means the last spread.
int MirroredButton(int Button, bool RightToLeft) {
    if (!RightToLeft)
        return Button;
    // 3 - Button swaps 0 with 3 and 1 with 2, so Previous (1) becomes Next (2) and one switch in
    // PreviewTarget serves both directions.
    return 3 - Button;
}

} // namespace

// Returns -1 only for an empty book; otherwise the result always lies in 0..Count-1. Example: Next
// from 4 of 5 gives 5, which is clamped back to 4; right to left, First from 2 of 5 mirrors to
// Last and gives 4.
int PreviewTarget(int Button, int Current, int Count, bool RightToLeft) {
    if (Count <= 0)
        return -1;
    // An unknown button code keeps Current, which is still clamped below.
    int target = Current;
    switch (MirroredButton(Button, RightToLeft)) {
    case pbFirst: target = 0; break;
    case pbPrev: target = Current - 1; break;
    case pbNext: target = Current + 1; break;
    case pbLast: target = Count - 1; break;
    default: break;
    }
    // std::clamp needs a low bound not above the high one, which the Count <= 0 return guarantees.
    return std::clamp(target, 0, Count - 1);
}

TfrmPreview::TfrmPreview(TFBEdit &Edit, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmPreview>()), edit_(Edit) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmPreview::btHelpClick);
    // The array follows pbFirst..pbLast, so the index each lambda captures is the code ButtonClick
    // expects.
    const TZuToolbarButton *buttons[] = {ui_->tbFirst, ui_->tbPrev, ui_->tbNext, ui_->tbLast};
    for (int i = 0; i < 4; ++i)
        connect(buttons[i], &TZuToolbarButton::clicked, this, [this, i] { ButtonClick(i); });
    // The bounds first: a right-to-left language mirrors them as they are.
    PlaceControls();
    // Parented to the dialog, so Qt deletes it with the dialog; Text() reads its loaded strings.
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    // Keys reach FormKeyDown first, and its return value tells whether the key was taken.
    InstallKeyPreview(*this, [this](int Key) { return FormKeyDown(Key); });
    // Runs last because it needs the placed controls and the loaded language source.
    FormCreate();
}

TfrmPreview::~TfrmPreview() {
    // The zoom layer and the preview's layers leave the view first; the
    // editor's spreads stay.
    View().OnResize = nullptr;
    // The resize handler was cleared just before because it reads zoom_ and could otherwise reach
    // a layer being destroyed.
    zoom_.reset();
    preview_.reset();
}

// Every layer and the preview itself draw on this TImage32 inside the Image control.
TImage32 &TfrmPreview::View() { return ui_->Image->Image(); }

// A text that IsMissingText flags comes back empty, so no caption or message shows it.
QString TfrmPreview::Text(const QString &Key) const {
    const QString text = lng_->GetTextW(Key);
    return IsMissingText(text) ? QString() : text;
}

void TfrmPreview::PlaceControls() {
    // 1. Nearly the whole screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the layout falls back to a 1024x768 area.
    const QRect avail = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Leaves 40 px on each side, with a floor of 400x300; a 1920x1080 screen gives a 1840x1000
    // window at (40,40).
    const int w = std::max(avail.width() - 80, 400);
    const int h = std::max(avail.height() - 80, 300);
    setGeometry(avail.left() + 40, avail.top() + 40, w, h);
    ui_->ToolBar->setGeometry(0, 0, w, 36);
    ui_->labPage->setGeometry(150, 2, std::max(w - 300, 50), 32);
    // The bottom panel is 46 px high, with a 2 px bevel directly above it.
    ui_->Panel->setGeometry(0, h - 46, w, 46);
    ui_->Bevel->setGeometry(0, h - 48, w, 2);
    // Help sits 8 px from the right edge and Cancel 4 px to the left of Help, both keeping their
    // designed heights.
    ui_->btHelp->move(w - 8 - ui_->btHelp->width(), ui_->btHelp->y());
    ui_->btCancel->move(ui_->btHelp->x() - 4 - ui_->btCancel->width(), ui_->btCancel->y());
    // With a single spread there is nowhere to go, so the toolbar is hidden and the image takes
    // its 36 px.
    const bool manyPages = edit_.Spreads.size() > 1;
    ui_->ToolBar->setVisible(manyPages);
    const int top = manyPages ? 36 : 0;
    // The image fills the space from the toolbar (or the top) down to the bevel, so its height is
    // h - 48 - top.
    ui_->Image->setGeometry(0, top, w, h - 48 - top);
}

void TfrmPreview::FormCreate() {
    if (RightToLeftLayout()) {
        // The buttons stand mirrored; their hints follow their places.
        const QString first = ui_->tbFirst->Hint(), prev = ui_->tbPrev->Hint();
        ui_->tbFirst->SetHint(ui_->tbLast->Hint());
        ui_->tbLast->SetHint(first);
        ui_->tbPrev->SetHint(ui_->tbNext->Hint());
        ui_->tbNext->SetHint(prev);
        // The bar runs from the right: First outermost.
        for (TZuToolbarButton *b : {ui_->tbFirst, ui_->tbPrev, ui_->tbNext, ui_->tbLast})
            b->SetAlignRight(true);
    }

    // Two lists are loaded from the same resource: the enabled and the disabled look of the
    // toolbar icons.
    images_ = CreateImageList(24, 24);
    disabledImages_ = CreateImageList(24, 24);
    LoadImageListPair(images_.get(), disabledImages_.get(), QStringLiteral("ZU_IL_TOOLBAR"));
    ui_->ToolBar->SetImages(images_.get());
    ui_->ToolBar->SetDisabledImages(disabledImages_.get());
    ui_->ToolBar->SetButtonWidth(33);
    ui_->ToolBar->SetButtonHeight(32);
    ui_->tbFirst->SetImageIndex(5);
    ui_->tbPrev->SetImageIndex(6);
    ui_->tbNext->SetImageIndex(7);
    ui_->tbLast->SetImageIndex(8);

    // 2. The preview on the view, in the user's workspace look.
    TImage32 &view = View();
    // This is the viewport size the layout gives before showing; the real size arrives later
    // through OnResize.
    view.SetViewportSize(ui_->Image->viewport()->size());
    view.SetCentered(true);
    view.Bitmap().StretchFilter = TStretchFilter::sfLanczos;
    // The preview draws the editor's spreads on this view and is owned here; the destructor resets
    // it.
    preview_ = std::make_unique<TFBPreview>(edit_, 1, &view);
    // Every navigation of the preview refreshes the buttons and the caption.
    preview_->OnNavigate = [this](TFBEdit &) { UpdateButtons(); };
    // The stored workspace choice is clamped to 0..2 and then shifted by 2, so a stored 1 becomes
    // mode 3 and out-of-range values land on the ends.
    const int workspace = std::clamp(UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("workspace")), 0, 2);
    preview_->SetWorkspaceMode(static_cast<quint8>(workspace + 2));
    // When the editor shows no spread (negative index), the preview opens on spread 0.
    preview_->Navigate(std::max(edit_.CurrentSpread, 0), false);

    // 4.
    CreateZoomLayer();
    UpdateButtons();
    // The view has its size only once the window is shown: a fit before
    // that fits a spread into the view's default size.
    view.OnResize = [this](TImage32 &) {
        // Refits only while the zoom still equals the last fit, so a zoom the user picked survives
        // a resize.
        if (zoom_ && zoom_->Zoom() == fittedZoom_)
            FitZoom();
    };
}

void TfrmPreview::FitZoom() {
    // Records the zoom it chose so OnResize can tell a fitted view from one the user zoomed.
    zoom_->ZoomToFit(32);
    fittedZoom_ = zoom_->Zoom();
}

void TfrmPreview::CreateZoomLayer() {
    TImage32 &view = View();
    // The layer joins the view's layer list; it is recreated after every navigation.
    zoom_ = std::make_unique<TZoomLayer>(&view.Layers());
    zoom_->SetZoomLevels(QVector<double>(std::begin(kPreviewZoomLevels), std::end(kPreviewZoomLevels)));
    zoom_->OnChange = [this](TToolLayer &Tool) {
        auto &z = static_cast<TZoomLayer &>(Tool);
        TImage32 &v = View();
        v.BeginUpdate();
        // The zoom is in percent and the scale is a factor, so 300 gives a scale of 3.0.
        v.SetScale(z.Zoom() / 100);
        // With no zoom centre set, only the scale changes and the view does not scroll.
        if (z.ZoomCenterBitmap.x() != kUnsetCoordinate)
            v.ScrollToPoint(z.ZoomCenterBitmap, z.ZoomCenterControl);
        v.EndUpdate();
        v.Changed();
    };
    // Every new layer starts fitted, which also resets fittedZoom_.
    FitZoom();
}

bool TfrmPreview::ButtonEnabled(int Button) const {
    if (!preview_)
        return false;
    const int current = preview_->CurrentSpread;
    const int last = static_cast<int>(preview_->Spreads.size()) - 1;
    // After mirroring, First and Previous both lead toward spread 0, so they share one test. On
    // spread 0 of 5, left to right, First and Previous are disabled; right to left, Next and Last
    // are disabled instead.
    const bool towardsStart = MirroredButton(Button, RightToLeftLayout()) <= pbPrev;
    return towardsStart ? current > 0 : current < last;
}

void TfrmPreview::UpdateButtons() {
    TZuToolbarButton *buttons[] = {ui_->tbFirst, ui_->tbPrev, ui_->tbNext, ui_->tbLast};
    for (int i = 0; i < 4; ++i)
        buttons[i]->setEnabled(ButtonEnabled(i));
    QString caption;
    // The caption is set only for an in-range index whose spread is a TFBDoublePage; otherwise the
    // label is cleared.
    if (preview_ && preview_->CurrentSpread >= 0 &&
        preview_->CurrentSpread < static_cast<int>(preview_->Spreads.size()))
        if (auto *spread =
                dynamic_cast<const TFBDoublePage *>(preview_->Spreads[static_cast<size_t>(preview_->CurrentSpread)].get()))
            spread->GetCaption(caption);
    ui_->labPage->setText(caption);
}

void TfrmPreview::ButtonClick(int Button) {
    if (busy_ || !preview_)
        return;
    busy_ = true;
    try {
        // The old layer goes before navigating and a new one comes after, so the new spread opens
        // fitted instead of at the old zoom.
        zoom_.reset();
        const int target = PreviewTarget(Button, preview_->CurrentSpread, static_cast<int>(preview_->Spreads.size()),
                                         RightToLeftLayout());
        // A target of -1, or the spread already shown, skips Navigate.
        if (target >= 0 && target != preview_->CurrentSpread)
            preview_->Navigate(target, false);
    } catch (const std::exception &e) {
        // The error is logged and the steps below still run, so busy_ clears and a zoom layer
        // exists again.
        DebugLog(QStringLiteral("Preview: ") + QString::fromUtf8(e.what()));
    }
    busy_ = false;
    CreateZoomLayer();
    View().Changed();
    UpdateButtons();
}

bool TfrmPreview::FormKeyDown(int Key) {
    // Returns true even for a disabled button, so a key pressed at the end of the book is still
    // consumed.
    const auto press = [this](int Button) {
        if (ButtonEnabled(Button))
            ButtonClick(Button);
        return true;
    };
    switch (Key) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_F1: ui_->btHelp->click(); return true;
    // Keys pass button codes, so they mirror exactly as the buttons do: right to left, Space and
    // Right lead toward spread 0.
    case Qt::Key_Space: return press(pbNext);
    case Qt::Key_Home: return press(pbFirst);
    case Qt::Key_End: return press(pbLast);
    case Qt::Key_Left: return press(pbPrev);
    case Qt::Key_Right: return press(pbNext);
    // Unhandled keys return false and go on to the dialog.
    default: return false;
    }
}

void TfrmPreview::btHelpClick() { ShowHelp(QStringLiteral("preview")); }

void TfrmPreview::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The info is queued only once, however often the window is shown.
    if (infoPosted_)
        return;
    infoPosted_ = true;
    // The zero-delay timer opens the info after the show event returns, and processEvents lets the
    // window paint first.
    QTimer::singleShot(0, this, [this] {
        QCoreApplication::processEvents();
        ShowInfo();
    });
}

void TfrmPreview::ShowInfo() {
    // The section and key passed tie the info's check box to [messages] preview in the user
    // settings.
    LngMessageDlgIniCheck(Text(QStringLiteral("MsgInfo")), mtInformation, MsgButtons({mbOK}), 0, UserSettings(),
                          QStringLiteral("messages"), QStringLiteral("preview"), Text(QStringLiteral("TxtDontShowAgain")));
}

void ShowPreview(TFBEdit &Edit, QWidget *Parent) {
    // Without a project no window opens.
    if (Edit.NoProject)
        return;
    try {
        auto dialog = std::make_unique<TfrmPreview>(Edit, Parent ? Parent : QApplication::activeWindow());
        dialog->exec();
        // The shown spread is read before the dialog, and the preview it owns, is destroyed.
        const int shown = dialog->Preview() ? dialog->Preview()->CurrentSpread : -1;
        dialog.reset();
        // The editor navigates only to a different spread, so closing on the spread it already
        // shows triggers no navigation.
        if (shown >= 0 && shown != Edit.CurrentSpread) {
            QCoreApplication::processEvents();
            Edit.Navigate(shown);
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ShowPreview: ") + QString::fromUtf8(e.what()));
    }
    // Also runs after a logged error, before returning to the caller.
    QCoreApplication::processEvents();
}
