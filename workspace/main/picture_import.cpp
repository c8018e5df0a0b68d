/*
 * Decides whether a picture file may be placed in the project and tells the user the reason for
 * each refusal. CheckImageImport runs its checks in a fixed order and stops at the first that
 * fails: free space under the personal folder, the file itself, its readability, format and size,
 * its colour model, and last the product's resample limit. If a picture is over the limit and the
 * user agrees, a resampled JPEG copy is made at one fixed temporary path and the caller's FileName
 * is switched to that copy. THoverKeeper records the editor's hovered element at the start and
 * sets it back only when the file is accepted.
 */
#include "workspace/main/picture_import.h"

#include "controls/progress/progress_window.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/files_ext.h"
#include "core/util/progress_window.h"
#include "document/editor/fb_edit.h"
#include "graphics/imaging/image_tools.h"
#include "platform/graphics32/layers.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

constexpr qint64 kMinFreeBytes = 0x40000000;

// Shows the drops message for Key with a single OK button and returns the dialog's result.
int Say(const QString &Key, int Type) { return LngMessageDlg(DropsText(Key), Type, MsgButtons({mbOK}), 0); }

// The hovered element as it was, set again only while it is still one of
// the view's layers (a dialog may have let the view change meanwhile).
class THoverKeeper {
public:
    explicit THoverKeeper(TFBEdit *Edit) : edit_(Edit) {
        if (edit_)
            hover_ = edit_->Hover;
    }
    // An empty hover is left alone. A hover on an object is set again only if that object is still
    // in the view's layer collection. A hover without an object is set again as it is.
    void Restore() const {
        if (!edit_ || hover_.IsEmpty())
            return;
        if (hover_.Object) {
            TLayerCollection *layers = edit_->LayerCollection();
            if (!layers || layers->IndexOf(hover_.Object) < 0)
                return;
        }
        edit_->SetHoverObject(hover_);
    }

private:
    TFBEdit *edit_;
    TFBHover hover_;
};

} // namespace

QString DropsText(const QString &Key) {
    return GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("FRMMAINDROPS"), Key);
}

QString ResampledCopyName() { return QDir::cleanPath(ExpandPath(QStringLiteral("{wtmp}/resample.jpg"))); }

bool CheckImageImport(QString &FileName, TFBEdit *Edit) {
    const THoverKeeper keeper(Edit);
    const QString personal = ExpandPath(QStringLiteral("{personal}"));
    // Free space is measured on the drive of the personal folder, not on the drive of the picture
    // or of the temporary copy.
    if (GetDriveFreeSpace(personal) < kMinFreeBytes) {
        Say(QStringLiteral("MsgLowDiskSpace2"), mtError);
        return false;
    }
    const QFileInfo info(FileName);
    if (!info.exists() || info.isDir() || IsFileInUse(FileName)) {
        Say(QStringLiteral("MsgImageReadError"), mtError);
        return false;
    }
    int width = -1, height = -1;
    GetImageFileSizeEx(FileName, width, height);
    // A size that cannot be read would place the picture at no size at all.
    if (!IsImageFileReadable(FileName) || !IsOriginalFormatAllowed(FileName) || width <= 0 || height <= 0) {
        Say(QStringLiteral("MsgImageInvalid"), mtError);
        return false;
    }
    if (IsCmykImage(FileName)) {
        Say(QStringLiteral("MsgImageCMYKError"), mtError);
        return false;
    }
    bool numeric = false;
    // A missing or non-numeric setting counts as 0, and a limit of 0 or less lets every size
    // through without a question.
    int limit = ReadProductSetting(QStringLiteral("imageresample"), QStringLiteral("settings")).trimmed().toInt(&numeric);
    if (!numeric)
        limit = 0;
    // Up to 5 % above the limit still prints well enough.
    const qint64 allowed = limit + qint64(limit) * 5 / 100;
    // With a limit of 3000, allowed is 3000 + 150 = 3150. A 3100×2000 picture passes. A 3150×2000
    // picture goes on to the question, because both sides must be strictly below allowed.
    if (limit <= 0 || (width < allowed && height < allowed)) {
        keeper.Restore();
        return true;
    }
    const QString question =
        FillTextArgs(DropsText(QStringLiteral("MsgImageTooBig")), {QString::number(limit)}, u"d");
    const int answer = LngMessageDlgIniCheck(question, mtWarning, MsgButtons({mbOK, mbCancel}), 0, UserSettings(),
                                             QStringLiteral("messages"), QStringLiteral("imagetoobig"),
                                             DropsText(QStringLiteral("TxtDontShowAgain")));
    if (answer != mrOk)
        return false;
    const QString copy = ResampledCopyName();
    bool made = false;
    {
        ShowWaitWindow(DropsText(QStringLiteral("MsgResample1")), DropsText(QStringLiteral("MsgResample2")));
        // The wait window is freed when this block ends, even if the resampling throws.
        const auto freeWindow = qScopeGuard([] { FreeProgressWindow(); });
        // The folder of the temporary copy may not exist yet.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // Both the width and the height bounds are the same limit.
        made = MakeResampledJpegCopy(FileName, copy, limit, limit);
    }
    if (!made) {
        DebugLog(QStringLiteral("Picture import: no resampled copy of ") + FileName);
        Say(QStringLiteral("MsgResampleError"), mtError);
        return false;
    }
    FileName = copy;
    keeper.Restore();
    return true;
}
