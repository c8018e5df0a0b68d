/*
 * Tests the message dialog. They cover the Enter and Escape answers of LngMessageDlg, the controls
 * and sizes CreateLngMessageDialog builds, the check box that enables OK, translation and
 * mirroring from a right-to-left language file, and that wrapped messages are never clipped. Each
 * fixture test starts with cleared language caches and widget language support installed. It
 * resets the dialog host, language applier and language ini file afterwards, so one test's
 * language choice does not reach the next. A last test checks numeric shortcuts against key
 * sequences.
 */
#include "controls/dialogs/lng_message_form.h"

#include "controls/i18n/form_language.h"
#include "core/i18n/language_source.h"
#include "core/util/ini_engine.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class MessageFormTest : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // Tests write their own language files, so earlier lists and sections must not be reused.
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        InstallWidgetLanguageSupport();
    }
    void TearDown() override {
        SetMessageDialogHost(nullptr);
        SetLanguageApplier(nullptr);
        SetLanguageIniFile({});
    }
};

// Presses a key in the active modal dialog once the event loop runs.
void PressLater(int key) {
    // A zero timeout fires inside the dialog's own exec loop, once it is the active modal widget.
    QTimer::singleShot(0, [key] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &press);
    });
}

TEST_F(MessageFormTest, EnterAndEscape) {
    // Return presses the default button, OK, giving mrOk. Escape gives Cancel with OK and Cancel
    // shown, and No with Yes and No shown.
    PressLater(Qt::Key_Return);
    EXPECT_EQ(LngMessageDlg("question", mtConfirmation, MsgButtons({mbOK, mbCancel}), 0), mrOk);
    PressLater(Qt::Key_Escape);
    EXPECT_EQ(LngMessageDlg("question", mtConfirmation, MsgButtons({mbOK, mbCancel}), 0), mrCancel);
    PressLater(Qt::Key_Escape);
    EXPECT_EQ(LngMessageDlg("question", mtConfirmation, MsgButtons({mbYes, mbNo}), 0), mrNo);
}

TEST_F(MessageFormTest, ControlsAndLayout) {
    TMessageDialogRequest q;
    // Four hundred words are far wider than half a screen, so the label has to wrap.
    q.Msg = QString("word ").repeated(400);
    q.DlgType = mtWarning;
    q.Buttons = MsgButtons({mbOK, mbCancel, mbHelp});
    q.ButtonCaptions = "OK;A much longer custom caption;?";
    q.Style = dsCheckBoxes;
    // The empty middle caption is dropped, leaving three boxes; mask 5 checks the first and the
    // third.
    q.ItemCaptions = "one;;two;three";
    q.CheckMask = 5;
    auto form = CreateLngMessageDialog(q);
    ASSERT_EQ(form->CheckBoxes().size(), 3);
    EXPECT_EQ(form->CheckBoxes()[2]->objectName(), "Checkbox3");
    EXPECT_TRUE(form->CheckBoxes()[0]->isChecked());
    EXPECT_FALSE(form->CheckBoxes()[1]->isChecked());
    EXPECT_TRUE(form->CheckBoxes()[2]->isChecked());
    // All buttons share the widest caption's width; long messages wrap.
    EXPECT_EQ(form->Button(mbOK)->width(), form->Button(mbCancel)->width());
    EXPECT_GE(form->Button(mbOK)->width(),
              form->fontMetrics().horizontalAdvance("A much longer custom caption"));
    EXPECT_LT(form->MessageLabel()->width(), 400 * form->fontMetrics().horizontalAdvance("word "));
    EXPECT_TRUE(form->Button(mbOK)->isDefault());
    form->CheckBoxes()[0]->setChecked(false);
    // With the first box cleared, only bit 2 remains: 4.
    EXPECT_EQ(form->Result().CheckMask, 4u);
}

TEST_F(MessageFormTest, ConfirmCheckEnablesOk) {
    TMessageDialogRequest q;
    q.Msg = "sure?";
    q.Buttons = MsgButtons({mbOK, mbCancel});
    q.Style = dsCheckBoxes;
    q.ItemCaptions = "yes";
    q.OkNeedsCheck = true;
    auto form = CreateLngMessageDialog(q);
    EXPECT_FALSE(form->Button(mbOK)->isEnabled());
    form->CheckBoxes()[0]->setChecked(true);
    EXPECT_TRUE(form->Button(mbOK)->isEnabled());
}

TEST_F(MessageFormTest, HebrewIsTranslatedAndMirrored) {
    // The expectations below give the text this code-page file must decode to for the OK caption
    // and the error title.
    const QByteArray lng = "$HEBREW\r\n[LANGUAGESOURCE]\r\nTxtOK=\"\xE0\xE9\xF9\xE5\xF8\"\r\n"
                           "TxtMsgDlgError=\"\xF9\xE2\xE9\xE0\xE4\"\r\n";
    vtest::WriteFileBytes(DefaultLanguageFileName(), lng);
    TZuMemIniFile ini(Path("user.ini"));
    ini.WriteString("common", "language", "hebrew");
    ini.UpdateFile();
    SetLanguageIniFile(Path("user.ini"));
    TMessageDialogRequest q;
    q.Msg = "x";
    q.DlgType = mtError;
    q.Buttons = MsgButtons({mbOK});
    q.Style = dsEdit;
    auto form = CreateLngMessageDialog(q);
    // Removing the file right after building shows the form already holds its translated text.
    QFile::remove(DefaultLanguageFileName());
    EXPECT_EQ(form->Button(mbOK)->text(), QStringLiteral("\u05D0\u05D9\u05E9\u05D5\u05E8"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("\u05E9\u05D2\u05D9\u05D0\u05D4"));
    EXPECT_EQ(form->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form->Edit()->layoutDirection(), Qt::LeftToRight);
    // The icon moved from the left edge to the right edge.
    const QLabel *image = form->findChild<QLabel *>("Image");
    ASSERT_NE(image, nullptr);
    // In a mirrored form, the icon's left edge lies past the middle.
    EXPECT_GT(image->x(), form->width() / 2);
}

// Dark pixels in the outermost columns of the rendered message: a cut line.
bool InkAtTheEdges(QLabel *label) {
    // The label is drawn onto white, and a pixel with gray below 160 in the first or last column
    // counts as ink.
    QImage img(label->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    label->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < img.height(); ++y)
        for (int x : {0, img.width() - 1})
            if (qGray(img.pixel(x, y)) < 160)
                return true;
    return false;
}

TEST_F(MessageFormTest, WrappedMessagesKeepEveryGlyphInside) {
    const QString hebrew = QStringLiteral(
        "מחשב זה אינו עומד "
        "בדרישות (512 מגה-בייט "
        "זיכרון, מסך ברוחב 1024 "
        "פיקסלים).\r\n\r\nלהפעיל?");
    for (const bool rightToLeft : {false, true}) {
        vtest::WriteFileBytes(DefaultLanguageFileName(), "$ENGLISH\r\n[LANGUAGESOURCE]\r\nTxtOK=\"OK\"\r\n"
                                                         "$HEBREW\r\n[LANGUAGESOURCE]\r\nTxtOK=\"OK\"\r\n");
        // The language file is rewritten for each direction, so the caches must be cleared again.
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        TZuMemIniFile ini(Path("user.ini"));
        ini.WriteString("common", "language", rightToLeft ? "hebrew" : "english");
        ini.UpdateFile();
        SetLanguageIniFile(Path("user.ini"));
        // Lengths of 1, 8, 15 and on to 57 move the line breaks to different places; the Hebrew
        // text repeats from 1 to 9 times.
        for (int words = 1; words < 60; words += 7) {
            TMessageDialogRequest q;
            q.Msg = rightToLeft ? hebrew.repeated(words / 7 + 1)
                                : QStringLiteral("Wide Words, MMM WWW (1024): ").repeated(words);
            q.DlgType = mtWarning;
            q.Buttons = MsgButtons({mbOK});
            auto form = CreateLngMessageDialog(q);
            QLabel *label = form->MessageLabel();
            EXPECT_EQ(label->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            // The label must be tall enough for the lines it wraps to at its own width.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << words;
            EXPECT_FALSE(InkAtTheEdges(label)) << words << (rightToLeft ? " right to left" : "");
        }
    }
    QFile::remove(DefaultLanguageFileName());
}

TEST(VclShortCuts, Mapping) {
    // Each expectation pairs a numeric shortcut with the key sequence it must become; a value with
    // no mapping gives an empty sequence.
    EXPECT_EQ(VclShortCutToKeySequence(0x4000 | 'S'), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(VclShortCutToKeySequence(0x70), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(VclShortCutToKeySequence(0x2000 | 0x8000 | 0x2E),
              QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Delete));
    EXPECT_TRUE(VclShortCutToKeySequence(0x07).isEmpty());
}

} // namespace
