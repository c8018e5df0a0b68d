#pragma once
// The image editor window: the picture of one picture element, edited on a
// private copy (the working bitmap) with a copy of its adjustment record.
// Most tools change only the record; crop, resample, straightening,
// despeckle, noise, red eye and a new picture change the working bitmap.
// Apply hands both back to the element in one call. One level of undo
// covers the steps made here; Reset returns to the picture as loaded.
//
// The window: the picture view (with the crop frame, or the red-eye frame
// or the straightening guide while those run), the tool tabs below it, the
// help pane at the side, the tool bar, the menus and the status bar.
// Straightening, red eye, despeckle and noise are previewed "modal
// actions" that must be applied or cancelled before anything else.

#include "controls/imagelist/zu_image_list.h"
#include "controls/splitter/splitter_ex.h"
#include "editors/image/image_edit_layers.h"
#include "editors/image/image_editor.h"
#include "graphics/imaging/image_properties.h"
#include "platform/graphics32/bitmap32.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class TFBImageObject;
class TImgView32;
class TJvxSliderSpinEdit;
class TLanguageSource;
class TZuBitmapStorage;
class TZuComboBox;
class TZuMenu;
class TZuSpinEdit;
class TfrmMagnifier;
namespace Ui {
class TfrmImageEdit;
}

// The form's splitters as its form description makes them (the
// orientation is set afterwards).
class TImageEditSplitter : public TZuSplitter {
public:
    explicit TImageEditSplitter(QWidget *parent = nullptr) : TZuSplitter(Qt::Horizontal, parent) {}
};

// Modal actions.
enum : int { maNone = 0, maFreeRotation = 1, maRedEye = 2, maDespeckle = 3, maNoise = 4 };
// Paint modes of the view.
enum : int { pmNormal = 0, pmRotation = 1 };

class TfrmImageEdit : public QDialog, public ImageEdit::IImageEditHost {
    Q_OBJECT
public:
    explicit TfrmImageEdit(const TImageEditorContext &Context, QWidget *parent = nullptr);
    ~TfrmImageEdit() override;

    // --- Pictures ------------------------------------------------------------------
    void InitFromImageObject(TFBImageObject &Image);
    // A new picture from a file (decoded, kept as PNG in the working folder
    // on the way), from the clipboard or from a picture in memory. False
    // (with "MsgImageInvalid" shown, the old picture kept) when it cannot be
    // read or is too large.
    bool InitFromFile(const QString &FileName);
    bool InitFromClipboard();
    bool InitFromPicture(const QImage &Picture);
    // The scan: the user picks a source, the picture is scanned, loaded and
    // optimised. False ("MsgScanError" shown) on any failure or Cancel.
    bool InitFromScanner();

    // The record into the controls and the view; the controls into a record.
    void SetProperties(const TFBImageProperties &Props);
    TFBImageProperties GetProperties() const;
    // The record as the controls now show it (without reading them again).
    const TFBImageProperties &Properties() const { return props_; }
    const Bitmap32 &WorkingBitmap() const { return *working_; }
    TFBImageObject *ImageObject() const { return image_; }

    // --- Undo, reset, actions ----------------------------------------------------------
    // 0 nothing, 1 undo, 2 redo.
    int UndoState() const { return undoState_; }
    void RecordUndo();
    void UndoRedo();
    // Ask: "MsgReset" first.
    void Reset(bool Ask = true);
    int Action() const { return action_; }
    void SetAction(int Action, std::function<void(bool Apply)> End);
    void EndAction(bool Apply);

    // --- Apply, save, copy ---------------------------------------------------------
    bool SizeCheck();
    // Apply without closing (the menu's Apply); btApply also closes.
    bool ApplyToObject();
    // The element took an edit (OK or the menu's Apply).
    bool Applied() const { return applied_; }
    // The whole result as the page shows it: crop, orientation and
    // adjustments at full size, without the record's mask or frame, over white.
    QImage RenderResult();
    // Writes the result; False ("MsgSaveError" shown) when the extension is
    // not one the editor writes or writing fails.
    bool SaveResult(const QString &FileName);
    void CopyResultToClipboard();

    // --- View ----------------------------------------------------------------------
    void SetToolLayer(int Kind);
    enum : int { tlNone = 0, tlCrop = 1, tlRedEye = 2, tlRotation = 3 };
    int ToolLayerKind() const { return toolKind_; }
    ImageEdit::TRubberBandToolLayer *FrameLayer() const;
    ImageEdit::TRotationLayer *RotationLayer() const;
    void SetPaintStages(int Mode);
    int PaintMode() const { return paintMode_; }
    void RebuildPreview();
    void RenderPreview();
    const Bitmap32 &PreviewBitmap() const { return preview_; }

    void ShowHelpPage(const QString &Name);
    QString HelpPage() const { return helpPage_; }
    void UpdateCommands();
    void UpdateStatus();
    QString StatusText(int Panel) const;
    void FillResampleList();
    void OptimizeScan();

    // --- Components ------------------------------------------------------------------
    Ui::TfrmImageEdit *Form() const { return ui_.get(); }
    QMenuBar *MainMenu() const { return mainMenu_; }
    QMenu *ToolsMenu() const { return pmnuTools_; }
    TSplitterEx *SplitterBottom() const;
    TSplitterEx *SplitterRight() const;
    TLanguageSource *LanguageSource() const { return lng_; }

    // IImageEditHost
    TImage32 &View() override;
    bool HasPicture() const override;
    QSize ShownSize() const override;
    QSize WorkingSize() const override;
    void ToolLayerChanged() override;
    void CropChanged(const TRect32 &crop, const TRect32 &display) override;

public slots:
    void mnuFileClick(QObject *Sender);
    void mnuEditClick(QObject *Sender);
    void mnuWindowClick(QObject *Sender);
    void mnuHelpClick();
    // The magnifier window was hidden: its menu item and button follow.
    void MagnifierHidden();
    void ActionClick(QObject *Sender);
    void ViewerHotSpotClick(const QUrl &Link);
    // The tab handlers.
    void SizeClick(QObject *Sender);
    void RotateClick(QObject *Sender);
    void RotationChange(QObject *Sender);
    void ColorChange(QObject *Sender, bool BeforeSpin);
    void ColorClick();
    void OptimizeClick(QObject *Sender, bool BeforeSpin);
    void EffectClick(QObject *Sender);

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    friend class TImageEditScope;
    void FormCreate();
    void FormDestroy();
    bool FormCloseQuery();
    void CreateMenus();
    void ConnectControls();
    void SetupControlRanges();
    void LoadSettings();
    void SaveSettings();
    void MirrorForRightToLeft();
    void ImagePaintStage(Bitmap32 &Buffer, int StageIndex);
    void ImageResize();
    bool PageControlChanging(int NewIndex);
    void PageControlChange(int Index);
    void StatusBarDrawPanel(QPainter &Painter, int Panel, const QRect &Rect);
    // A new picture as working bitmap (new source or not).
    void TakeNewPicture(Bitmap32 &Picture);
    bool AskNewImage();
    void ShowMessage(const QString &Key, int DialogType);
    QString Text(const QString &Key) const;
    void ControlsFromProperties(const TFBImageProperties &Props);
    void EnableTabControls();
    // The action panel, the pop-up menu and OK and Cancel while an action runs or not.
    void ShowActionControls(bool Running);
    void CropFieldsChanged();
    void ResampleSelected();
    void ResampleFieldChanged(bool Width);
    void ApplyCrop();
    void ApplyResample();
    void EndFreeRotation(bool Apply);
    void EndRedEye(bool Apply);
    void EndNoiseAction(bool Apply);
    void RunNoisePreview();
    void SetToningButtons(int Toning);
    void SyncMagnifier(bool Show);
    QImage RotatedPreview();
    QString AssistantPage(const QString &Html) const;

    std::unique_ptr<Ui::TfrmImageEdit> ui_;
    TImageEditorContext context_;
    TLanguageSource *lng_ = nullptr;
    TZuMenu *menuStyle_ = nullptr;
    QMenuBar *mainMenu_ = nullptr;
    QMenu *pmnuTools_ = nullptr;
    std::unique_ptr<TZuImageList> images_, disabledImages_;
    std::unique_ptr<Bitmap32> working_;
    std::unique_ptr<TZuBitmapStorage> undoStore_, resetStore_;
    TFBImageProperties props_, undoProps_;
    Bitmap32 preview_;
    // Despeckle and noise preview over this copy of the view's picture.
    Bitmap32 actionCopy_;
    // The straightening preview, kept while angle and preview stay.
    Bitmap32 rotated_;
    QString rotatedKey_;
    // Counts the renderings of the preview.
    quint64 renderCount_ = 0;
    int undoState_ = 0;
    TFBImageObject *image_ = nullptr;
    std::unique_ptr<TCustomLayer> toolLayer_;
    int toolKind_ = tlNone;
    int action_ = maNone;
    std::function<void(bool)> endAction_;
    int guard_ = 0;
    bool loading_ = true;
    // A slider gesture runs: its step was recorded when it began.
    bool sliding_ = false;
    bool newSource_ = false;
    // An apply wrote the working pixels into the element.
    bool pixelsApplied_ = false;
    int paintMode_ = pmNormal;
    QString lastFolder_;
    QString helpPage_;
    QStringList helpPages_;
    int saveFilterIndex_ = 1;
    int bottomHeight_ = 0;
    int rightWidth_ = 190;
    bool applied_ = false;
    QString status_[3];
    QPointer<TfrmMagnifier> magnifier_;
};

// The window takes no input while long work runs under the modeless
// progress window (whose Cancel stays usable).
class TImageEditBusy {
public:
    explicit TImageEditBusy(QWidget *form) : form_(form), was_(form->isEnabled()) { form_->setEnabled(false); }
    ~TImageEditBusy() {
        if (form_)
            form_->setEnabled(was_);
    }
    TImageEditBusy(const TImageEditBusy &) = delete;
    TImageEditBusy &operator=(const TImageEditBusy &) = delete;

private:
    QPointer<QWidget> form_;
    bool was_;
};

// The re-entry guard: the handlers return at once while the form sets its
// own controls.
class TImageEditScope {
public:
    explicit TImageEditScope(TfrmImageEdit &f) : f_(f) { ++f_.guard_; }
    ~TImageEditScope() { --f_.guard_; }
    TImageEditScope(const TImageEditScope &) = delete;
    TImageEditScope &operator=(const TImageEditScope &) = delete;

private:
    TfrmImageEdit &f_;
};
