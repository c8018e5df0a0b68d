// The image editor window headless: undo and redo of the pixel steps,
// reset, the size check, the modal actions and their rules, the crop frame
// under the mouse, the resample presets, new pictures, saving, the help
// pane and the settings it keeps.

#include "editors/image/tests/image_edit_fixture.h"

#include "controls/views/img_view32.h"
#include "editors/magnifier/frm_magnifier.h"
#include "core/util/clipboard.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/imaging/image_tools.h"
#include "platform/codecs/image_limits.h"
#include "ui_frm_image_edit.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextBrowser>

#include <functional>

namespace {

using ietest::PixelBytes;

// Drives the image editor form headless through a fixture that opens a generated photo, exposes
// the form (F) and its widgets (U), and records every message shown while answering questions with
// a chosen reply. Each test clicks or triggers the real widgets and then checks the working
// bitmap, the properties record, the undo state, the status bar, the help page or the element's
// stored picture. Several tests reopen the form in a loop so that each case starts from the same
// loaded picture. Tests that change the pixel limit or a product setting put the old value back
// before they end.
class ImageEditor : public ietest::ImageEditorTest {};

// Each step that changes pixels is undone and redone byte for byte; undo
// twice is the state after the first undo (undo and redo alternate).
TEST_F(ImageEditor, PixelStepsUndoAndRedoExactly) {
    // One generated file serves every step; Open in the loop reloads it so each step starts from
    // the same pixels.
    const QString photo = Photo(300, 200);
    struct Step {
        const char *name;
        std::function<void(ImageEditor &)> run;
    };
    const Step steps[] = {
        {"crop",
         [](ImageEditor &t) {
             t.U().seditCropWidth->SetValue(120);
             t.U().seditCropHeight->SetValue(90);
             t.U().sbtCropApply->click();
         }},
        {"resample",
         [](ImageEditor &t) {
             // The last resample entry is the free size, which enables the width box.
             Choose(t.U().cbResample, t.U().cbResample->count() - 1);
             t.U().seditResampleWidth->SetValue(210);
             t.U().sbtResampleApply->click();
         }},
        {"straighten",
         [](ImageEditor &t) {
             t.U().seditFRotate->SetValue(9);
             // Setting the spin box alone starts the modal action; Apply then ends it.
             ASSERT_EQ(t.F().Action(), maFreeRotation);
             t.U().btActionApply->click();
         }},
        {"despeckle",
         [](ImageEditor &t) {
             t.U().seditDespeckleSize->SetValue(4);
             ASSERT_EQ(t.F().Action(), maDespeckle);
             t.U().btActionApply->click();
         }},
        {"noise",
         [](ImageEditor &t) {
             t.U().seditNoiseSize->SetValue(6);
             ASSERT_EQ(t.F().Action(), maNoise);
             t.U().btActionApply->click();
         }},
        {"red eye",
         [](ImageEditor &t) {
             t.U().sbtRedEye->click();
             ASSERT_EQ(t.F().Action(), maRedEye);
             t.U().btActionApply->click();
         }},
    };
    // Each step is checked the same way: the step changes pixels and marks the picture edited, the
    // undo state becomes 1, undo restores the bytes and makes it 2, redo brings the changed bytes
    // back, and a second undo leaves the undo button with nothing to do.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        Open(photo);
        const QByteArray before = PixelBytes(F().WorkingBitmap());
        s.run(*this);
        EXPECT_EQ(F().Action(), maNone);
        const QByteArray after = PixelBytes(F().WorkingBitmap());
        ASSERT_NE(after, before) << "the step changed nothing";
        EXPECT_TRUE(F().Properties().EditedFlag);
        ASSERT_EQ(F().UndoState(), 1);
        U().mnuEditUndo->trigger();
        EXPECT_EQ(PixelBytes(F().WorkingBitmap()), before);
        EXPECT_EQ(F().UndoState(), 2);
        U().mnuEditRedo->trigger();
        EXPECT_EQ(PixelBytes(F().WorkingBitmap()), after);
        U().mnuEditUndo->trigger();
        // After the undo the toolbar button is disabled, so this click must not redo or undo
        // anything further.
        U().tbUndo->click(); // disabled: nothing happens
        EXPECT_EQ(PixelBytes(F().WorkingBitmap()), before);
        // Once back at the loaded bytes the picture no longer counts as edited.
        EXPECT_FALSE(F().Properties().EditedFlag);
    }
}

TEST_F(ImageEditor, ResetReturnsToThePictureAsLoaded) {
    Open(Photo(300, 200));
    const QByteArray loaded = PixelBytes(F().WorkingBitmap());
    U().seditCropWidth->SetValue(100);
    U().sbtCropApply->click();
    U().sbtRotateRight->click();
    U().seditBrightness->SetValue(40);
    const QByteArray changed = PixelBytes(F().WorkingBitmap());
    // The fixture answers the reset question with the reply set here and records its text.
    log_->answer = mrCancel;
    U().btActionReset->click();
    EXPECT_EQ(log_->texts.value(0), Text("MsgReset"));
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), changed) << "Cancel keeps everything";
    log_->answer = mrOk;
    U().mnuEditReset->trigger();
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), loaded);
    // The quarter turn to the right had set the corner order to "3012"; reset restores "0123".
    EXPECT_EQ(F().Properties().CornerOrder, "0123");
    EXPECT_EQ(F().Properties().Brightness, 0);
    EXPECT_EQ(U().seditBrightness->GetValue(), 0);
    EXPECT_EQ(F().Properties().CropRect, (TRect32{0, 0, 300, 200}));
    EXPECT_FALSE(F().Properties().EditedFlag) << "the element's own picture is back";
    // Undoing the reset brings back the crop, turn and brightness together.
    U().mnuEditUndo->trigger();
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), changed) << "reset is a step of its own";
    EXPECT_EQ(F().Properties().CornerOrder, "3012");
}

TEST_F(ImageEditor, SizeCheckAgainstTheProductsLimit) {
    Open(Photo(120, 80));
    // The limit comes from the product's settings file, so the test writes its own value and
    // restores the old one at the end.
    ASSERT_TRUE(ProductConfig());
    const QString old = ReadProductSetting(QStringLiteral("imageresample"));
    ProductConfig()->WriteString(QStringLiteral("settings"), QStringLiteral("imageresample"), QStringLiteral("3000"));
    struct Case {
        int w, h;
        bool applied;
    };
    // With a setting of 3000 the edge lies between 3149 and 3150 (3150 is 3000 plus 5 percent); a
    // 3150 side is refused as width or as height.
    for (const Case c : {Case{3149, 2000, true}, Case{3150, 2000, false}, Case{1000, 3150, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        QImage big(c.w, c.h, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        log_->texts.clear();
        // The refusal must switch away from the effects tab, so the test starts there each time.
        U().PageControl->setCurrentWidget(U().tsEffects);
        ASSERT_TRUE(F().InitFromPicture(big));
        EXPECT_EQ(F().ApplyToObject(), c.applied);
        if (!c.applied) {
            ASSERT_FALSE(log_->texts.isEmpty());
            EXPECT_TRUE(log_->texts.last().contains(QStringLiteral("3000 pixels")))
                << log_->texts.last().toStdString();
            // The refusal message names the 3000 limit twice.
            EXPECT_EQ(log_->texts.last().count(QStringLiteral("3000")), 2);
            EXPECT_EQ(U().PageControl->currentWidget(), U().tsSize);
        }
    }
    ProductConfig()->WriteString(QStringLiteral("settings"), QStringLiteral("imageresample"), old);
}

// A modal action must be applied or cancelled first: Escape, closing and
// other commands wait for it; changing tabs asks.
TEST_F(ImageEditor, ModalActionsKeepTheWindowAndTheirTools) {
    Open(Photo(300, 200));
    // Checks the idle layout: Apply and Cancel of an action hidden in the buttons and the tools
    // menu, Undo and Select all shown.
    const auto idle = [this] {
        // Apply and Cancel of an action only while one runs.
        EXPECT_FALSE(U().btActionApply->isVisible());
        EXPECT_FALSE(U().btActionCancel->isVisible());
        EXPECT_FALSE(U().pmnuToolsApply->isVisible());
        EXPECT_FALSE(U().pmnuToolsCancel->isVisible());
        EXPECT_TRUE(U().btActionUndo->isVisible());
        EXPECT_TRUE(U().pmnuToolsSelectAll->isVisible());
    };
    idle();
    U().PageControl->setCurrentWidget(U().tsOptimize);
    U().sbtRedEye->click();
    ASSERT_EQ(F().Action(), maRedEye);
    EXPECT_TRUE(U().sbtRedEye->isChecked());
    EXPECT_TRUE(U().btActionApply->isVisible());
    EXPECT_FALSE(U().btActionUndo->isVisible());
    EXPECT_FALSE(U().btApply->isEnabled());
    // While the action runs, only its own controls stay enabled; the main Apply and File Save wait
    // too.
    EXPECT_FALSE(U().seditSharpness->isEnabled()) << "only the action's controls stay";
    EXPECT_TRUE(U().sbtRedEye->isEnabled());
    EXPECT_FALSE(U().mnuFileSave->isEnabled());
    EXPECT_TRUE(U().pmnuToolsApply->isVisible());
    EXPECT_FALSE(U().pmnuToolsSelectAll->isVisible());
    EXPECT_EQ(F().ToolLayerKind(), TfrmImageEdit::tlRedEye);
    EXPECT_EQ(F().HelpPage(), "ie_redeye");
    // The red-eye frame starts centred on the picture as shown.
    EXPECT_EQ(F().FrameLayer()->PictureRect(), QRectF(118, 68, 64, 64));

    // Escape is sent to a disabled spin box and to the form; neither closes the form, and its
    // result stays 0.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(U().seditSharpness, &escape);
    QApplication::sendEvent(&F(), &escape);
    EXPECT_TRUE(F().isVisible());
    EXPECT_EQ(F().result(), 0);
    ASSERT_EQ(log_->texts.size(), 2);
    EXPECT_EQ(log_->texts.last(), Text("MsgFilterActive"));
    // Closing is refused as well while the action runs.
    F().close();
    EXPECT_TRUE(F().isVisible());

    // Cancel on the question stays on the tab, Ignore cancels the action.
    const int tab = U().PageControl->currentIndex();
    log_->answer = mrCancel;
    // The modulo assumes five tabs; with Cancel the tab change is undone and the action keeps
    // running.
    U().PageControl->setCurrentIndex((tab + 1) % 5);
    EXPECT_EQ(U().PageControl->currentIndex(), tab);
    EXPECT_EQ(F().Action(), maRedEye);
    EXPECT_EQ(log_->texts.last(), Text("MsgFilterApply"));
    const QByteArray before = PixelBytes(F().WorkingBitmap());
    // Ignore cancels the action without applying it, so the pixels stay as they were.
    log_->answer = mrIgnore;
    U().PageControl->setCurrentIndex((tab + 1) % 5);
    EXPECT_EQ(U().PageControl->currentIndex(), (tab + 1) % 5);
    EXPECT_EQ(F().Action(), maNone);
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), before);
    EXPECT_FALSE(U().sbtRedEye->isChecked());
    // With no action the frame layer goes back to the crop frame and the idle layout returns.
    EXPECT_EQ(F().ToolLayerKind(), TfrmImageEdit::tlCrop);
    idle();
    EXPECT_TRUE(U().btApply->isEnabled());
    EXPECT_TRUE(U().seditSharpness->isEnabled());
    EXPECT_EQ(F().HelpPage(), "ie_effects") << "the new tab's page";

    // Escape without an action closes with Cancel and hands nothing back.
    QApplication::sendEvent(&F(), &escape);
    EXPECT_EQ(F().result(), QDialog::Rejected);
    EXPECT_FALSE(F().Applied());
}

TEST_F(ImageEditor, DespecklePreviewOfSizeZeroChangesNothing) {
    Open(Photo(300, 200));
    // The shown bitmap is the preview, separate from the working bitmap.
    const QByteArray shown = PixelBytes(F().View().Bitmap());
    U().seditDespeckleSize->SetValue(3);
    EXPECT_NE(PixelBytes(F().View().Bitmap()), shown);
    // A despeckle size of 0 makes the preview equal the shown picture again.
    U().seditDespeckleSize->SetValue(0);
    EXPECT_EQ(PixelBytes(F().View().Bitmap()), shown);
    const QByteArray working = PixelBytes(F().WorkingBitmap());
    // Apply with size 0 leaves the working pixels unchanged, and the size box keeps 0.
    U().btActionApply->click();
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), working) << "radius 0 keeps the picture";
    EXPECT_EQ(U().seditDespeckleSize->GetValue(), 0);
    // Cancel gives the shown picture back.
    U().seditNoiseSize->SetValue(9);
    U().btActionCancel->click();
    EXPECT_EQ(PixelBytes(F().View().Bitmap()), shown);
    EXPECT_EQ(U().seditNoiseSize->GetValue(), 0);
}

// The crop frame under the mouse: moved past the right edge it keeps its
// size; locked, its top-left corner dragged above the picture keeps the ratio.
TEST_F(ImageEditor, CropFrameStaysOnThePicture) {
    Open(Photo(300, 200));
    TImage32 &view = F().View();
    auto *frame = F().FrameLayer();
    ASSERT_TRUE(frame);
    frame->SetPictureRect(QRectF(100, 50, 100, 50));
    // Drag helper: a press, four evenly spaced moves and a release, rounded to whole view pixels
    // as the mouse calls take integers.
    const auto drag = [&view](const QPointF &from, const QPointF &to) {
        view.MouseDown(TMouseButton::mbLeft, ssLeft, qRound(from.x()), qRound(from.y()));
        for (int i = 1; i <= 4; ++i) {
            const QPointF p = from + (to - from) * i / 4.0;
            view.MouseMove(ssLeft, qRound(p.x()), qRound(p.y()));
        }
        view.MouseUp(TMouseButton::mbLeft, 0, qRound(to.x()), qRound(to.y()));
    };
    const QRect bitmap = view.GetBitmapRect();
    std::array<QPointF, 4> c = frame->ViewCorners();
    // The midpoint of corners 0 and 2 is the frame's centre; moving it a whole bitmap width right
    // would leave the picture, so the 100-wide frame stops with its right edge at 300 and its left
    // at 200.
    drag((c[0] + c[2]) / 2, (c[0] + c[2]) / 2 + QPointF(bitmap.width(), 0));
    EXPECT_EQ(frame->PictureRect(), QRectF(200, 50, 100, 50));
    // The crop rectangle's right and bottom are exclusive (300, 100), while the status bar shows
    // the last pixel inclusively (299, 99).
    EXPECT_EQ(F().Properties().CropRect, (TRect32{200, 50, 300, 100}));
    EXPECT_EQ(F().StatusText(0), "(200, 50) - (299, 99) = (100, 50)");
    EXPECT_EQ(U().seditCropLeft->GetValue(), 200);

    // A picture not fitted to its box starts with the proportions kept.
    EXPECT_TRUE(F().Properties().ExtraFlag);
    EXPECT_TRUE(U().mnuEditLockAR->isChecked());
    EXPECT_EQ(frame->Handles() & ImageEdit::hsSides, 0u);
    // The frame is fetched again and set back to 100 x 50 at (100, 50), a 2 : 1 ratio.
    frame = F().FrameLayer();
    frame->SetPictureRect(QRectF(100, 50, 100, 50));
    c = frame->ViewCorners();
    // Dragging the top-left corner above the picture clamps its top at 0; with the bottom-right
    // fixed at (200, 100) and the 2 : 1 ratio kept, the frame becomes about 200 x 100.
    drag(c[0], c[0] + QPointF(-bitmap.width() / 6.0, -bitmap.height()));
    const QRectF kept = frame->PictureRect();
    EXPECT_EQ(kept.top(), 0);
    EXPECT_EQ(kept.bottomRight(), QPointF(200, 100));
    EXPECT_NEAR(kept.width() / kept.height(), 2.0, 0.02);
    // Unlocking clears the flag, unchecks the tools menu copy of the item and brings the side
    // handles back.
    U().mnuEditLockAR->trigger();
    EXPECT_FALSE(F().Properties().ExtraFlag);
    EXPECT_FALSE(U().pmnuToolsLockAR->isChecked());
    EXPECT_NE(frame->Handles() & ImageEdit::hsSides, 0u);

    // Select all shows the whole picture in the status bar.
    U().mnuEditSelectAll->trigger();
    EXPECT_EQ(F().StatusText(0), "(0, 0) - (299, 199) = (300, 200)");
    EXPECT_FALSE(U().sbtCropApply->isEnabled()) << "nothing to crop";
    U().mnuEditSelectAR->trigger();
    // The 80 x 60 mm box gives 4 : 3; at the full height of 200 the width is 267, and centring on
    // 300 puts the left at 16 and the right at 283.
    EXPECT_EQ(F().Properties().CropRect, (TRect32{16, 0, 283, 200})) << "80 x 60 mm, centred";
    EXPECT_TRUE(U().sbtCropApply->isEnabled());
}

TEST_F(ImageEditor, PresetsAndTheFreeSize) {
    Open(Photo(120, 80));
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(F().InitFromPicture(picture));
    // The first preset entry names the box's own size.
    EXPECT_EQ(U().cbResample->itemText(0), "The box's size (mm): 80 x 60");
    int preset = -1;
    for (int i = 0; i < U().cbResample->count(); ++i)
        if (U().cbResample->itemText(i) == QLatin1String("Photo 100 x 150 mm"))
            preset = i;
    ASSERT_GE(preset, 0);
    Choose(U().cbResample, preset);
    // 2658 x 1772 keeps the 3 : 2 proportion of both the preset and the 3000 x 2000 picture.
    EXPECT_EQ(U().seditResampleWidth->GetValue(), 2658);
    EXPECT_EQ(U().seditResampleHeight->GetValue(), 1772);
    EXPECT_FALSE(U().seditResampleWidth->isEnabled());

    // Turned a quarter: the free size holds the size as shown, follows its
    // proportions, and the stored picture is resampled turned back.
    U().sbtRotateLeft->click();
    // After a quarter turn left the shown size is 2000 x 3000, which the free size takes over.
    Choose(U().cbResample, U().cbResample->count() - 1);
    EXPECT_TRUE(U().seditResampleWidth->isEnabled());
    EXPECT_EQ(U().seditResampleWidth->GetValue(), 2000);
    EXPECT_EQ(U().seditResampleHeight->GetValue(), 3000);
    U().seditResampleWidth->SetValue(1000);
    // Halving the shown width halves the height too, 3000 to 1500.
    EXPECT_EQ(U().seditResampleHeight->GetValue(), 1500);
    U().sbtResampleApply->click();
    // The stored bitmap stays unturned, so the shown 1000 x 1500 is kept as 1500 x 1000.
    EXPECT_EQ(F().WorkingBitmap().Width(), 1500);
    EXPECT_EQ(F().WorkingBitmap().Height(), 1000);
    EXPECT_EQ(F().ShownSize(), QSize(1000, 1500));
    // 84.67 and 127.00 mm are 1000 and 1500 px at 300 px per inch.
    EXPECT_EQ(F().StatusText(1), "1000 x 1500 px  =  84.67 x 127.00 mm");

    // Enlarging asks first; Cancel changes nothing and records nothing.
    const int undo = F().UndoState();
    U().mnuEditUndo->trigger();
    log_->answer = mrCancel;
    log_->texts.clear();
    // The undo brought back the 3000 x 2000 picture, shown 2000 wide; a width of 2100 enlarges it,
    // which asks first.
    U().seditResampleWidth->SetValue(2100);
    U().sbtResampleApply->click();
    EXPECT_EQ(log_->texts, QStringList{Text("MsgResample")});
    EXPECT_EQ(F().WorkingBitmap().Width(), 3000);
    EXPECT_EQ(F().UndoState(), undo == 1 ? 2 : 1);
    // A target beyond the picture limit is refused without an undo step.
    log_->answer = mrOk;
    const qint64 limit = MaxImagePixels();
    // The target 2100 x 3150 is 6,615,000 pixels, above the lowered limit of 4,000,000.
    SetMaxImagePixels(4000000);
    U().sbtResampleApply->click();
    SetMaxImagePixels(limit);
    EXPECT_EQ(log_->texts.last(), Text("MsgNotEnoughMemory"));
    EXPECT_EQ(F().WorkingBitmap().Width(), 3000);
    EXPECT_EQ(F().UndoState(), undo == 1 ? 2 : 1);
}

TEST_F(ImageEditor, NewPicturesAndWhatCannotBeRead) {
    Open(Photo(300, 200));
    const QByteArray old = PixelBytes(F().WorkingBitmap());
    // A file named .png whose bytes are not a readable picture must be refused with one message
    // and leave the current picture in place.
    vtest::WriteFileBytes(Path("broken.png"), QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    log_->texts.clear();
    EXPECT_FALSE(F().InitFromFile(Path("broken.png")));
    EXPECT_EQ(log_->texts, QStringList{Text("MsgImageInvalid")});
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), old);
    // Too many pixels for the limit: refused before it is held.
    const qint64 limit = MaxImagePixels();
    // 200 x 100 is 20,000 pixels, twice the lowered limit, so the file is refused and the limit is
    // put back at once.
    SetMaxImagePixels(10000);
    EXPECT_FALSE(F().InitFromFile(Photo(200, 100, QStringLiteral("other.png"))));
    SetMaxImagePixels(limit);
    EXPECT_EQ(PixelBytes(F().WorkingBitmap()), old);

    ASSERT_TRUE(F().InitFromFile(Photo(90, 150, QStringLiteral("portrait.png"))));
    EXPECT_EQ(F().WorkingBitmap().Width(), 90);
    // A new picture counts as edited and starts with no undo history.
    EXPECT_TRUE(F().Properties().EditedFlag);
    EXPECT_EQ(F().UndoState(), 0);
    // Loading passes through a temporary PNG that must not remain afterwards.
    EXPECT_FALSE(QFileInfo::exists(Path("wtmp/image.png"))) << "the passing PNG is gone";
    // Reset returns to the new picture, still marked as new.
    U().sbtRotate180->click();
    // Reset goes back to the newly loaded picture, not to the element's earlier one, and it stays
    // marked as new.
    F().Reset(false);
    EXPECT_TRUE(F().Properties().EditedFlag);
    EXPECT_EQ(F().WorkingBitmap().Width(), 90);
}

// Only the editor's own extensions are written, over white; anything else
// reports the failure and writes nothing.
TEST_F(ImageEditor, SaveWritesTheEditorsFormatsOnly) {
    Open(Photo(300, 200));
    U().seditCropWidth->SetValue(150);
    U().seditCropHeight->SetValue(100);
    struct Case {
        const char *name;
        bool written;
    };
    // Only the png, jpg, jpe, tiff and bmp extensions are written, in any letter case; a near miss
    // such as "jp", another format, no extension or a trailing extra extension fails.
    const Case cases[] = {{"a.png", true},  {"b.JPG", true},  {"c.jpe", true},  {"d.tiff", true}, {"e.bmp", true},
                          {"f.jp", false},  {"g.gif", false}, {"h.psd", false}, {"noext", false}, {"i.png.x", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log_->texts.clear();
        const QString file = Path(QLatin1String(c.name));
        EXPECT_EQ(F().SaveResult(file), c.written);
        EXPECT_EQ(QFileInfo::exists(file), c.written);
        EXPECT_EQ(log_->texts, c.written ? QStringList() : QStringList{Text("MsgSaveError")});
        if (c.written) {
            int w = 0, h = 0;
            GetImageFileSizeEx(file, w, h);
            // The written file has the crop's size, 150 x 100.
            EXPECT_EQ(QSize(w, h), QSize(150, 100));
        }
    }
    // A file in a folder that does not exist cannot be written.
    EXPECT_EQ(F().SaveResult(Path("missing/folder/x.png")), false);
}

TEST_F(ImageEditor, ApplyHandsThePictureToTheElement) {
    Open(Photo(300, 200));
    U().mnuEditSelectAll->trigger();
    U().seditCropWidth->SetValue(200);
    U().sbtCropApply->click();
    U().seditBrightness->SetValue(25);
    U().btApply->click();
    EXPECT_EQ(F().result(), QDialog::Accepted);
    EXPECT_TRUE(F().Applied());
    QImage edited;
    // The element's edited copy is read back as JPEG; the crop to width 200 of a 300 x 200 picture
    // gives 200 x 200.
    ASSERT_TRUE(edited.load(picture_->HomeFile(QStringLiteral(".imagex")), "JPEG"));
    EXPECT_EQ(edited.size(), QSize(200, 200));
    EXPECT_EQ(picture_->Properties.Brightness, 25);
    // After the hand-over the element's record no longer counts as edited.
    EXPECT_FALSE(picture_->Properties.EditedFlag);
}

// After File > Apply the element holds the applied pixels: a later undo,
// redo or reset hands its own pixels back with OK, so the element's picture
// and its record describe the same picture.
TEST_F(ImageEditor, StepsBackAfterAnApplyHandTheirPixelsBack) {
    const QString photo = Photo(300, 200);
    struct Case {
        const char *name;
        std::function<void(ImageEditor &)> back;
        QSize handed;
    };
    const Case cases[] = {
        {"undo", [](ImageEditor &t) { t.U().mnuEditUndo->trigger(); }, QSize(300, 200)},
        {"reset", [](ImageEditor &t) { t.F().Reset(false); }, QSize(300, 200)},
        {"undo, apply, redo",
         [](ImageEditor &t) {
             t.U().mnuEditUndo->trigger();
             // In the third case the undone picture is applied again, so the redo brings the
             // 200-wide crop back as the newer state.
             t.U().mnuFileApply->trigger();
             t.U().mnuEditRedo->trigger();
         },
         QSize(200, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(photo);
        U().mnuEditSelectAll->trigger();
        U().seditCropWidth->SetValue(200);
        U().sbtCropApply->click();
        U().mnuFileApply->trigger();
        c.back(*this);
        ASSERT_EQ(F().WorkingBitmap().Width(), c.handed.width());
        U().btApply->click();
        ASSERT_EQ(F().result(), QDialog::Accepted);
        Bitmap32 held;
        ASSERT_TRUE(picture_->LoadRawBitmap(&held));
        EXPECT_EQ(QSize(held.Width(), held.Height()), c.handed);
        EXPECT_EQ(QSize(picture_->Properties.Width, picture_->Properties.Height), c.handed);
        // The crop in the element's record must fit inside the pixels it holds.
        EXPECT_LE(picture_->Properties.CropRect.Right, held.Width());
    }
}

TEST_F(ImageEditor, EmptyElementShowsTheAssistant) {
    // The clipboard is emptied first so that the paste command starts disabled.
    QGuiApplication::clipboard()->clear();
    Open(QString());
    EXPECT_FALSE(F().HasPicture());
    EXPECT_FALSE(U().splView->isVisible());
    EXPECT_EQ(F().HelpPage(), "ie_assistant");
    EXPECT_FALSE(U().PageControl->isEnabled());
    EXPECT_FALSE(U().mnuFileSave->isEnabled());
    EXPECT_FALSE(U().btApply->isEnabled());
    EXPECT_TRUE(U().mnuFileOpen->isEnabled());
    EXPECT_FALSE(U().mnuFileClipboard->isEnabled());
    QString html = U().Viewer->toHtml();
    // Without a picture on the clipboard the assistant page shows the 0 image of the paste button
    // and no link.
    EXPECT_TRUE(html.contains("ie_btn_clipboard0.gif")) << html.toStdString();
    EXPECT_FALSE(html.contains("button:clipboard"));
    EXPECT_EQ(F().StatusText(0), QString());

    // A picture on the clipboard lights the paste button; its link pastes.
    QImage copied(40, 30, QImage::Format_RGB32);
    copied.fill(Qt::magenta);
    QGuiApplication::clipboard()->setImage(copied);
    // Processing events lets the form see the clipboard change before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(U().mnuFileClipboard->isEnabled());
    F().ShowHelpPage(QStringLiteral("ie_assistant"));
    html = U().Viewer->toHtml();
    EXPECT_TRUE(html.contains("ie_btn_clipboard1.gif"));
    EXPECT_TRUE(html.contains("button:clipboard"));
    // The link is given in capitals while the page holds it in lower case; the click must still
    // paste.
    F().ViewerHotSpotClick(QUrl(QStringLiteral("BUTTON:Clipboard")));
    ASSERT_TRUE(F().HasPicture());
    EXPECT_EQ(F().WorkingBitmap().Width(), 40);
    EXPECT_TRUE(U().splView->isVisible());
    EXPECT_EQ(F().HelpPage(), "ie_size");
    // Pasting into an empty box asks nothing, so the log stays empty.
    EXPECT_TRUE(log_->texts.isEmpty()) << "no question over an empty box";
    QGuiApplication::clipboard()->clear();
}

TEST_F(ImageEditor, SettingsAreKeptAndReadBack) {
    // The settings file is read with the crudini tool; the test is skipped without it.
    VTEST_REQUIRE_TOOL("crudini");
    Open(Photo(300, 200));
    U().PageControl->setCurrentIndex(2);
    U().mnuWindowTools->trigger();
    EXPECT_FALSE(U().mnuWindowTools->isChecked());
    // Destroying the form makes it store its settings; UpdateFile then writes them so the tool can
    // read them.
    form_.reset();
    UserSettings()->UpdateFile();
    const auto get = [this](const char *key) {
        return QString::fromUtf8(vtest::RunTool(QStringLiteral("crudini"), {"--get", ExpandPath("{_ini}"), "imageeditor", key})
                                     .out)
            .trimmed();
    };
    EXPECT_EQ(get("activetab"), "2");
    // The tools pane was hidden by the menu item, so the bottom splitter starts with 0.
    EXPECT_TRUE(get("splitter_bottom").startsWith("0;")) << get("splitter_bottom").toStdString();
    EXPECT_TRUE(get("splitter_right").startsWith("1;"));
    EXPECT_EQ(get("imageformat"), "1");

    // Reopening must restore the tab, the hidden tools and the help page of tab 2.
    Open(Photo(300, 200));
    EXPECT_EQ(U().PageControl->currentIndex(), 2);
    EXPECT_FALSE(U().mnuWindowTools->isChecked());
    EXPECT_EQ(F().HelpPage(), "ie_colors");
}

// The page draws a picture without its record's mask or frame, and so does
// the preview, on the first opening and on later ones (with the splitter
// sizes the earlier one stored).
TEST_F(ImageEditor, PreviewShowsThePictureAsThePageDoes) {
    const QString photo = Photo(300, 200);
    TMaskFrameData round;
    round.Kind = mfRoundMask;
    round.Name = QStringLiteral("roundmask");
    TMaskFrameData frame;
    frame.Kind = mfFrame;
    frame.Name = QStringLiteral("roundframe");
    // The second opening starts from the splitter sizes the first one stored, so the view may have
    // another size.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        QByteArray plain;
        for (const TMaskFrameData &effect : {TMaskFrameData{}, round, frame}) {
            SCOPED_TRACE(effect.Name.toStdString());
            Open(photo, effect);
            const QByteArray shown = PixelBytes(F().View().Bitmap());
            // The first effect is empty; its shown bytes are the reference for the mask and the
            // frame.
            if (effect.Name.isEmpty())
                plain = shown;
            else
                EXPECT_EQ(shown, plain);
            // The form is destroyed after each case so that it stores its splitter sizes for the
            // next opening.
            form_.reset();
        }
    }
}

// A picture carrying the style's white frame, which the page does not draw:
// the saved file, the editor's copy and the element's own copy are the
// picture as the page shows it, with no white band at its edges.
TEST_F(ImageEditor, SavedAndCopiedPictureIsWhatThePageShows) {
    const QString photo = Photo(300, 200);
    TMaskFrameData styleFrame;
    styleFrame.Kind = mfFrame;
    styleFrame.Name = QStringLiteral("roundframe");
    // The style frame is white and 3 wide, so a drawn frame would leave white at the edges.
    styleFrame.Colour = 0xFFFFFFFF;
    styleFrame.Size = 3;
    Open(photo);
    const QImage plain = F().RenderResult();
    ASSERT_FALSE(plain.isNull());

    Open(photo, styleFrame);
    {
        // The fixture's frame does draw, white along the edge, where it is drawn.
        Bitmap32 framed(plain.convertToFormat(QImage::Format_ARGB32));
        TFBImageProperties p = F().GetProperties();
        p.CornerOrder = QStringLiteral("0123");
        p.MaskRect = {0, 0, framed.Width(), framed.Height()};
        p.MaskFrame.Resolution = 300;
        p.MaskFrame.Scale = 1;
        ASSERT_TRUE(ApplyImageProperties(framed, p, 0));
        FlattenOntoWhite(framed);
        ASSERT_EQ(framed.Image().pixel(framed.Width() / 2, 1), qRgb(255, 255, 255));
    }
    const QString saved = Path(QStringLiteral("framed.png"));
    ASSERT_TRUE(F().SaveResult(saved));
    // Both sides pass through Bitmap32 so that pictures of different formats compare by their
    // pixels.
    const auto pixels = [](const QImage &picture) { return PixelBytes(Bitmap32(picture)); };
    EXPECT_EQ(pixels(QImage(saved)), pixels(plain));
    QGuiApplication::clipboard()->clear();
    U().mnuEditClipboardCopy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull()) << "the copy reached the clipboard";
    EXPECT_EQ(pixels(copied), pixels(plain));
    // The element's Copy shows the same part with the same adjustments.
    EXPECT_EQ(pixels(picture_->ClipboardPicture()), pixels(plain));
}

// Copy puts the full-size result on the clipboard over white; the
// magnifier follows its menu item; the crop's dimming shows only outside a
// crop smaller than the picture.
TEST_F(ImageEditor, CopyMagnifierAndDimming) {
    Open(Photo(300, 200));
    U().mnuEditSelectAll->trigger();
    U().seditCropWidth->SetValue(120);
    U().sbtToningGray->click();
    QGuiApplication::clipboard()->clear();
    U().mnuEditClipboardCopy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    // The copy has the crop's full size, 120 x 200, and matches the rendered result once both are
    // RGB32.
    EXPECT_EQ(copied.size(), QSize(120, 200));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), F().RenderResult());
    EXPECT_TRUE(copied.allGray()) << "the toning is in the copy";

    U().mnuWindowMagnifier->trigger();
    ASSERT_TRUE(frmMagnifier);
    EXPECT_TRUE(frmMagnifier->isVisible());
    EXPECT_TRUE(U().tbMagnifier->isChecked());
    frmMagnifier->close();
    // Closing posts a deferred delete; processing it lets the close finish before the menu item
    // and toolbar button are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(U().mnuWindowMagnifier->isChecked()) << "hidden: the item follows";
    EXPECT_FALSE(U().tbMagnifier->isChecked());

    TImage32 &view = F().View();
    const QRect bitmap = view.GetBitmapRect();
    // Samples a pixel 2 in from the bitmap's bottom-right corner, after redrawing the buffer.
    const auto corner = [&view, &bitmap] {
        view.UpdateBuffer();
        return view.Buffer().Pixel(bitmap.right() - 2, bitmap.bottom() - 2);
    };
    // With the crop 120 wide that corner lies outside the crop and is dimmed; Select all then
    // removes the dimming.
    const TColor32 dimmed = corner();
    U().mnuEditSelectAll->trigger();
    const TColor32 whole = corner();
    EXPECT_NE(dimmed, whole);
    // The dimming darkens and blues: the whole crop shows the picture itself.
    EXPECT_LT(RedComponent(dimmed), RedComponent(whole));
    // The gray toning makes red and blue nearly equal when the corner is not dimmed.
    EXPECT_LT(std::abs(RedComponent(whole) - BlueComponent(whole)), 3) << "grey, not dimmed";
}

} // namespace
