// The image editor's tabs: size (crop and resample), rotate and mirror
// (quarter turns, mirrors, straightening), colour, optimise (sharpen,
// despeckle, noise, red eyes) and effects (toning), and the optimisation
// after a scan.

#include "editors/image/frm_image_edit.h"

#include "controls/combos/zu_combo_box.h"
#include "controls/progress/progress_window.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "core/diagnostics/debug_log.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/numbers.h"
#include "core/util/progress_window.h"
#include "core/util/wait_cursor.h"
#include "document/editor/fb_edit.h"
#include "document/editor/book_format.h"
#include "document/elements/image_object.h"
#include "editors/image/image_edit_model.h"
#include "editors/imagefilters/noise_filters.h"
#include "editors/imagefilters/red_eye.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_orientation.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/image_limits.h"
#include "ui_frm_image_edit.h"

#include <QCoreApplication>

#include <cmath>

namespace {

int Whole(const TZuNumberEdit *e) { return RoundHalfEvenInt(e->GetValue()); }

// The filters' progress goes to the progress window, whose Cancel stops them.
void FilterProgress(QObject *, int Percent, bool &Cancel) {
    ProgressWindowSetPosition(Percent, 0);
    Cancel = ProgressWindowCancelled();
}

// The modeless progress window and the filters' hook for a scope.
class TFilterProgress {
public:
    TFilterProgress(const QString &Caption, const QString &Status, bool CanCancel) {
        ShowProgressWindow(Caption, Status, nullptr, CanCancel);
        shown_ = HasProgressWindow();
        NoiseProgressHook = FilterProgress;
        NoiseProgressSender = nullptr;
    }
    ~TFilterProgress() {
        NoiseProgressHook = nullptr;
        if (shown_ && HasProgressWindow())
            FreeProgressWindow();
    }
    TFilterProgress(const TFilterProgress &) = delete;
    TFilterProgress &operator=(const TFilterProgress &) = delete;

private:
    bool shown_ = false;
};

} // namespace

// --- Size -----------------------------------------------------------------------

void TfrmImageEdit::FillResampleList() {
    Ui::TfrmImageEdit &u = *ui_;
    TResampleBook book;
    if (image_) {
        if (TFBEdit *edit = image_->Editor()) {
            if (const TFBSpread *spread = edit->GetCurrentDoublePage())
                book.Part = spread->Place().Part;
            const TFBBookPart &page = edit->BookFormat.Parts[size_t(std::clamp(book.Part, 1, 3))];
            const TFBBookPart &cover = edit->BookFormat.Parts[spCover];
            book.PageWidth = page.Width;
            book.PageHeight = page.Height;
            book.CoverWidth = cover.Width;
            book.CoverHeight = cover.Height;
        }
    }
    const QList<TResampleEntry> entries =
        ResampleEntries(Text(QStringLiteral("TxtResample")).split(u';'), context_.Measure, context_.MeasureUnit,
                        image_ ? image_->Width : 0, image_ ? image_->Height : 0, book);
    {
        const TImageEditScope guard(*this);
        u.cbResample->clear();
        for (const TResampleEntry &e : entries)
            u.cbResample->addItem(e.Caption, e.Data());
        u.cbResample->SetEntryIndex(0);
        u.seditResampleWidth->clear();
        u.seditResampleHeight->clear();
    }
    ResampleSelected();
}

void TfrmImageEdit::ResampleSelected() {
    Ui::TfrmImageEdit &u = *ui_;
    if (!HasPicture())
        return;
    const QSize shown = ShownSize();
    const bool free = u.cbResample->count() > 0 && u.cbResample->currentIndex() == u.cbResample->count() - 1;
    QSize fields = shown;
    if (!free) {
        const int data = u.cbResample->currentData().toInt();
        fields = PresetFieldSize(shown, data & 0xFFFF, data >> 16);
    }
    const TImageEditScope guard(*this);
    u.seditResampleWidth->SetValue(fields.width());
    u.seditResampleHeight->SetValue(fields.height());
    u.seditResampleWidth->setEnabled(free);
    u.seditResampleHeight->setEnabled(free);
}

void TfrmImageEdit::ResampleFieldChanged(bool Width) {
    Ui::TfrmImageEdit &u = *ui_;
    const QSize shown = ShownSize();
    const TImageEditScope guard(*this);
    if (Width)
        u.seditResampleHeight->SetValue(CoupledHeight(Whole(u.seditResampleWidth), shown));
    else
        u.seditResampleWidth->SetValue(CoupledWidth(Whole(u.seditResampleHeight), shown));
}

void TfrmImageEdit::CropFieldsChanged() {
    Ui::TfrmImageEdit &u = *ui_;
    const QSize shown = ShownSize();
    const TRect32 crop = CropFromFields(u.seditCropLeft->GetValue(), u.seditCropTop->GetValue(),
                                        u.seditCropWidth->GetValue(), u.seditCropHeight->GetValue(), shown.width(),
                                        shown.height());
    if (auto *layer = FrameLayer(); layer && toolKind_ == tlCrop) {
        const TImageEditScope guard(*this);
        layer->SetPictureRect(QRectF(QPointF(crop.Left, crop.Top), QPointF(crop.Right, crop.Bottom)));
    }
    props_.CropRect = crop;
    UpdateStatus();
    View().Changed();
}

void TfrmImageEdit::ApplyCrop() {
    const WaitCursor wait;
    RecordUndo();
    const TRect32 stored = GetOrientedCropRect(props_);
    CropBitmap32ToRect(*working_, stored.ToQRect());
    TFBImageProperties p = GetProperties();
    p.Width = working_->Width();
    p.Height = working_->Height();
    const bool turned = IsQuarterTurned(p.CornerOrder);
    p.SourceWidth = turned ? p.Height : p.Width;
    p.SourceHeight = turned ? p.Width : p.Height;
    p.EditedFlag = true;
    p.CropRect = {0, 0, p.SourceWidth, p.SourceHeight};
    SetProperties(p);
}

void TfrmImageEdit::ApplyResample() {
    Ui::TfrmImageEdit &u = *ui_;
    const bool turned = IsQuarterTurned(props_.CornerOrder);
    const QSize target = ResampleTarget(QSize(Whole(u.seditResampleWidth), Whole(u.seditResampleHeight)), turned);
    if (target.width() <= 0 || target.height() <= 0)
        return;
    if ((target.width() > working_->Width() || target.height() > working_->Height()) &&
        LngMessageDlg(Text(QStringLiteral("MsgResample")), mtWarning, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
        return;
    Bitmap32 resampled;
    bool ok = CheckImageSize(target.width(), target.height(), nullptr);
    {
        const WaitCursor wait;
        if (ok) {
            resampled.Assign(*working_);
            ok = !resampled.Empty() && ResampleBitmap32Checked(resampled, target.width(), target.height(),
                                                               TStretchFilter::sfLanczos);
        }
    }
    if (!ok) {
        ShowMessage(QStringLiteral("MsgNotEnoughMemory"), mtError);
        return;
    }
    RecordUndo();
    working_->Assign(resampled);
    resampled.SetEmpty();
    TFBImageProperties p = GetProperties();
    p.Width = working_->Width();
    p.Height = working_->Height();
    p.SourceWidth = turned ? p.Height : p.Width;
    p.SourceHeight = turned ? p.Width : p.Height;
    p.EditedFlag = true;
    p.CropRect = {0, 0, p.SourceWidth, p.SourceHeight};
    SetProperties(p);
}

void TfrmImageEdit::SizeClick(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    if (loading_ || guard_ || !HasPicture())
        return;
    if (Sender == u.seditCropLeft || Sender == u.seditCropTop || Sender == u.seditCropWidth ||
        Sender == u.seditCropHeight)
        CropFieldsChanged();
    else if (Sender == u.sbtCropApply)
        ApplyCrop();
    else if (Sender == u.cbResample)
        ResampleSelected();
    else if (Sender == u.seditResampleWidth || Sender == u.seditResampleHeight)
        ResampleFieldChanged(Sender == u.seditResampleWidth);
    else if (Sender == u.sbtResampleApply)
        ApplyResample();
    UpdateCommands();
}

// --- Rotate and mirror -----------------------------------------------------------------

void TfrmImageEdit::RotateClick(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    if (loading_ || !HasPicture() || action_ != maNone)
        return;
    DebugLogSender(QStringLiteral("ImageEditor: RotateClick"), Sender);
    TFBImageProperties p = GetProperties();
    QCoreApplication::processEvents();
    RecordUndo();
    if (const auto *layer = FrameLayer(); layer && toolKind_ == tlCrop) {
        const QRectF r = layer->PictureRect();
        p.CropRect = {qint32(std::lround(r.left())), qint32(std::lround(r.top())), qint32(std::lround(r.right())),
                      qint32(std::lround(r.bottom()))};
    }
    if (Sender == u.sbtRotateLeft)
        TurnImageProperties(p, 1);
    else if (Sender == u.sbtRotate180)
        TurnImageProperties(p, 2);
    else if (Sender == u.sbtRotateRight)
        TurnImageProperties(p, 3);
    else if (Sender == u.sbtMirrorHorz)
        MirrorImageProperties(p, 1);
    else if (Sender == u.sbtMirrorVert)
        MirrorImageProperties(p, 2);
    SetProperties(p);
}

void TfrmImageEdit::RotationChange(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    if (loading_ || guard_ || !HasPicture())
        return;
    DebugLogSender(QStringLiteral("ImageEditor: RotationChange"), Sender);
    const bool turned = u.seditFRotate->GetValue() != 0 || u.seditFRotateFine->GetValue() != 0;
    if (action_ == maNone && (u.chkbFFit->isChecked() || turned)) {
        ShowHelpPage(QStringLiteral("ie_freerotation"));
        SetAction(maFreeRotation, [this](bool Apply) { EndFreeRotation(Apply); });
        RenderPreview();
        SetPaintStages(pmRotation);
        SetToolLayer(tlRotation);
    }
    View().Changed();
}

void TfrmImageEdit::EndFreeRotation(bool Apply) {
    Ui::TfrmImageEdit &u = *ui_;
    DebugLog(QStringLiteral("ImageEditor: ModalActionRotate"));
    if (Apply) {
        const WaitCursor wait;
        RecordUndo();
        double angle = u.seditFRotate->GetValue() + u.seditFRotateFine->GetValue();
        // The working bitmap keeps its stored orientation: under a mirroring
        // corner order the same turn on the screen is the other way round.
        int turns = 0, flips = 0;
        LookupCornerOrder(props_.CornerOrder, turns, flips);
        if (flips == 1 || flips == 2)
            angle = -angle;
        if (RotateBitmap32(*working_, u.chkbFFit->isChecked(), false, float(angle)))
            props_.EditedFlag = true;
        else
            ShowMessage(QStringLiteral("MsgNotEnoughMemory"), mtError);
    }
    {
        const TImageEditScope guard(*this);
        u.seditFRotate->SetValue(0);
        u.seditFRotateFine->SetValue(0);
        u.chkbFFit->setChecked(true);
    }
    // The end of the action renders without it: the mask and frame return.
    action_ = maNone;
    SetPaintStages(pmNormal);
    RebuildPreview();
    SetToolLayer(tlCrop);
}

// --- Colour ----------------------------------------------------------------------

void TfrmImageEdit::ColorChange(QObject *Sender, bool BeforeSpin) {
    if (loading_ || guard_ || !HasPicture())
        return;
    DebugLogSender(QStringLiteral("ImageEditor: ColorChange"), Sender);
    if (BeforeSpin) {
        // A slider gesture is one step, recorded as it starts.
        RecordUndo();
        sliding_ = true;
        UpdateCommands();
        return;
    }
    const auto *slider = qobject_cast<TJvxSliderSpinEdit *>(Sender);
    const bool slideEnds = !(slider && slider->PopupForm() && slider->PopupForm()->isVisible());
    const TFBImageProperties now = GetProperties();
    if (SameImageProperties(now, props_) && now.Gamma == props_.Gamma) {
        if (slideEnds)
            sliding_ = false;
        return;
    }
    // Typed values and spin buttons are steps of their own.
    if (!sliding_)
        RecordUndo();
    props_ = now;
    if (slideEnds)
        sliding_ = false;
    RenderPreview();
    UpdateCommands();
}

void TfrmImageEdit::ColorClick() {
    if (loading_ || guard_ || !HasPicture())
        return;
    DebugLogSender(QStringLiteral("ImageEditor: ColorChange"), ui_->cbColorAutoCorrect);
    RecordUndo();
    props_ = GetProperties();
    RenderPreview();
    UpdateCommands();
}

// --- Optimise ------------------------------------------------------------------------

void TfrmImageEdit::OptimizeClick(QObject *Sender, bool BeforeSpin) {
    Ui::TfrmImageEdit &u = *ui_;
    if (loading_ || guard_ || !HasPicture())
        return;
    DebugLogSender(QStringLiteral("ImageEditor: OptimizeClick"), Sender);
    if (Sender == u.seditSharpness) {
        if (BeforeSpin) {
            RecordUndo();
            sliding_ = true;
            UpdateCommands();
            return;
        }
        const int value = Whole(u.seditSharpness);
        const bool slideEnds = !u.seditSharpness->PopupForm() || !u.seditSharpness->PopupForm()->isVisible();
        if (value == props_.Sharpen) {
            if (slideEnds)
                sliding_ = false;
            return;
        }
        if (!sliding_)
            RecordUndo();
        props_.Sharpen = value;
        if (slideEnds)
            sliding_ = false;
        RenderPreview();
        UpdateCommands();
        return;
    }
    if (Sender == u.sbtRedEye) {
        if (action_ == maNone) {
            ShowHelpPage(QStringLiteral("ie_redeye"));
            SetAction(maRedEye, [this](bool Apply) { EndRedEye(Apply); });
            SetToolLayer(tlRedEye);
        }
        const TImageEditScope guard(*this);
        u.sbtRedEye->setChecked(action_ == maRedEye);
        return;
    }
    if (Sender != u.seditDespeckleSize && Sender != u.seditNoiseSize)
        return;
    const bool despeckle = Sender == u.seditDespeckleSize;
    if (action_ == maNone) {
        ShowHelpPage(despeckle ? QStringLiteral("ie_dust") : QStringLiteral("ie_noise"));
        SetAction(despeckle ? maDespeckle : maNoise, [this](bool Apply) { EndNoiseAction(Apply); });
        actionCopy_.Assign(View().Bitmap());
        if (toolLayer_)
            toolLayer_->SetVisible(false);
    }
    if (BeforeSpin || action_ != (despeckle ? maDespeckle : maNoise))
        return;
    RunNoisePreview();
}

void TfrmImageEdit::RunNoisePreview() {
    Ui::TfrmImageEdit &u = *ui_;
    const bool despeckle = action_ == maDespeckle;
    const int value = Whole(despeckle ? u.seditDespeckleSize : u.seditNoiseSize);
    int &last = despeckle ? props_.DespeckleSize : props_.NoiseSize;
    if (value == last)
        return;
    QCoreApplication::processEvents();
    Bitmap32 &shown = View().Bitmap();
    shown.Assign(actionCopy_);
    {
        const WaitCursor wait;
        if (despeckle)
            Despeckle(shown, value, -1, 256);
        else
            NoiseFilter(shown, value, 20);
    }
    last = value;
    View().Changed();
}

void TfrmImageEdit::EndNoiseAction(bool Apply) {
    Ui::TfrmImageEdit &u = *ui_;
    const bool despeckle = action_ == maDespeckle;
    DebugLog(despeckle ? QStringLiteral("ImageEditor: ModalActionDespeckle")
                       : QStringLiteral("ImageEditor: ModalActionNoise"));
    const double value = (despeckle ? u.seditDespeckleSize : u.seditNoiseSize)->GetValue();
    if (Apply) {
        RecordUndo();
        {
            const TImageEditBusy busy(this);
            const TFilterProgress progress(Text(QStringLiteral("TxtApply")), Text(QStringLiteral("TxtFiltering")), true);
            if (despeckle)
                Despeckle(*working_, RoundHalfEvenInt(value * working_->Width() / 400.0), -1, 256);
            else
                NoiseFilter(*working_, RoundHalfEvenInt(value), 20);
        }
        // A cancelled filter keeps the rows it did.
        props_.EditedFlag = true;
        RebuildPreview();
    } else {
        View().Bitmap().Assign(actionCopy_);
        View().Changed();
    }
    actionCopy_.SetEmpty();
    {
        const TImageEditScope guard(*this);
        (despeckle ? u.seditDespeckleSize : u.seditNoiseSize)->SetValue(0);
    }
    props_.DespeckleSize = props_.NoiseSize = 0;
    if (toolLayer_)
        toolLayer_->SetVisible(HasPicture());
    View().Changed();
}

void TfrmImageEdit::EndRedEye(bool Apply) {
    Ui::TfrmImageEdit &u = *ui_;
    DebugLog(QStringLiteral("ImageEditor: ModalActionRedEye"));
    {
        const TImageEditScope guard(*this);
        u.sbtRedEye->setChecked(false);
    }
    if (Apply) {
        if (const auto *layer = FrameLayer()) {
            const WaitCursor wait;
            RecordUndo();
            const QRectF r = layer->PictureRect();
            const TRect32 shown{qint32(std::lround(r.left())), qint32(std::lround(r.top())),
                                qint32(std::lround(r.right())), qint32(std::lround(r.bottom()))};
            const TRect32 stored = TransformRectByCornerOrder(props_, shown);
            RemoveRedEye(*working_, TRect{stored.Left, stored.Top, stored.Right, stored.Bottom});
            props_.EditedFlag = true;
            RebuildPreview();
        }
    }
    SetToolLayer(tlCrop);
}

// --- Effects ----------------------------------------------------------------------

void TfrmImageEdit::EffectClick(QObject *Sender) {
    Ui::TfrmImageEdit &u = *ui_;
    if (loading_ || guard_ || !HasPicture())
        return;
    DebugLogSender(QStringLiteral("ImageEditor: EffectClick"), Sender);
    // One group that may have all buttons up.
    if (auto *button = qobject_cast<QAbstractButton *>(Sender); button && button->isChecked()) {
        const TImageEditScope guard(*this);
        for (QToolButton *b : {u.sbtToningGray, u.sbtToningSepia, u.sbtToningBrown, u.sbtToningCold})
            if (b != button)
                b->setChecked(false);
    }
    RecordUndo();
    props_ = GetProperties();
    RenderPreview();
    UpdateCommands();
}

// --- After a scan ---------------------------------------------------------------------

void TfrmImageEdit::OptimizeScan() {
    DebugLog(QStringLiteral("ImageEditor: DoScanOptimize"));
    if (!HasPicture())
        return;
    const TImageEditBusy busy(this);
    const TFilterProgress progress(Text(QStringLiteral("TxtOptimizingScan")), Text(QStringLiteral("TxtDespeckle")),
                                   false);
    RecordUndo();
    const QSize target = ScanOptimizeTarget(WorkingSize(), image_ ? image_->Width : 0, image_ ? image_->Height : 0);
    const auto clean = [this] {
        Despeckle(*working_, 1, -1, 256);
        if (ProgressWindow)
            ProgressWindow->SetStatus(Text(QStringLiteral("TxtNoise")));
        NoiseFilter(*working_, 8, 20);
    };
    const auto resample = [&] {
        if (target.width() > 0 && target.height() > 0 && CheckImageSize(target.width(), target.height(), nullptr) &&
            !ResampleBitmap32Checked(*working_, target.width(), target.height(), TStretchFilter::sfLanczos))
            DebugLog(QStringLiteral("ImageEditor: the scan keeps its size (no memory to resample)"));
    };
    if (working_->Width() < target.width()) {
        clean();
        resample();
    } else {
        resample();
        clean();
    }
    TFBImageProperties p = props_;
    p.Width = p.SourceWidth = working_->Width();
    p.Height = p.SourceHeight = working_->Height();
    p.ColourMode = cmAutoLevels;
    p.Sharpen = 1;
    p.EditedFlag = true;
    p.CropRect = {0, 0, p.SourceWidth, p.SourceHeight};
    SetProperties(p);
}
