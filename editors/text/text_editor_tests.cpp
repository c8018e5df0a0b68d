// The text editor form on the demo edition: loading elements, the format
// commands and what the tool bar shows, paste, files, find and replace,
// the pop-up, the OK flow and what reaches the document.

#include "editors/text/tests/text_editor_fixture.h"

#include "controls/combos/zu_font_combo_box.h"
#include "controls/common/zu_beep.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/splitter/splitter_ex.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/util/clipboard.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "editors/text/find_replace.h"
#include "editors/text/format_template_box.h"
#include "editors/text/format_templates.h"
#include "editors/text/rs_ruler.h"
#include "editors/text/spell_check.h"
#include "editors/text/text_editor_entry.h"
#include "editors/text/text_editor_io.h"
#include "editors/text/text_editor_view.h"
#include "graphics/richtext/rtf_io.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// SimpleTextToRtf writes RTF bytes, and they become a QString through Latin-1 because AddText and
// the editor take the RTF as text. The argument 0 is passed as it stands.
QString Simple(const QString &text, const char *font = "DejaVu Sans", int size = 12, bool rtl = false,
               int alignment = 0, int style = 0) {
    QByteArray rtf;
    SimpleTextToRtf(text, QLatin1String(font), size, rtf, rtl, alignment, 0, style);
    return QString::fromLatin1(rtf);
}

// Only the plain text survives the round trip through a QTextDocument, so comparisons with it
// ignore formatting. toLatin1 undoes the fromLatin1 done by Simple.
QString PlainOf(const QString &rtf) {
    QTextDocument doc;
    ReadRtf(rtf.toLatin1(), doc);
    return doc.toPlainText();
}

class TextEditor : public ttest::TextEditorTest {
protected:
    // A form on Text, shown (not modal), ready to be driven, sized for a
    // screen of the GUI tests' size.
    std::unique_ptr<TfrmTextEditor> Open(TFBTextObject *Text, const QRect &Screen = QRect(0, 0, 1280, 1024)) {
        // processEvents lets the show and the layout settle before a test reads formats, geometry
        // or button states.
        auto form = Form();
        form->LoadTextElement(*Text);
        form->SizeForm(Screen);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The anchor goes to from and the cursor to to, so a from larger than to gives a backwards
    // selection over the same characters.
    static void Select(TfrmTextEditor &f, int from, int to) {
        QTextCursor c = f.Editor()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        f.Editor()->setTextCursor(c);
    }
    // QTextCursor::charFormat gives the format of the character before the cursor, so pos + 1
    // reads the character at pos. For example, FormatAt(f, 0) reads the first character.
    static QTextCharFormat FormatAt(TfrmTextEditor &f, int pos) {
        QTextCursor c(f.Editor()->document());
        c.setPosition(pos + 1);
        return c.charFormat();
    }
    int Spelling() const { return UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("spellcheck")); }
};

// What the bars show follows the selection: a style is down only when the
// whole selection has it, font and size only when uniform, "?" for mixed
// colours.
TEST_F(TextEditor, BarsShowWhatIsUniformOverTheSelection) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
    plain.setFontPointSize(12);
    QTextCharFormat marked = plain;
    marked.setFontUnderline(true);
    marked.setFontWeight(QFont::Bold);
    marked.setForeground(QColor(200, 0, 0));
    marked.setFontFamilies({QStringLiteral("DejaVu Serif")});
    // "Hello " fills positions 0 to 5 in the plain format and "world" fills 6 to 10 in the marked
    // one. The selections below are counted on these positions.
    c.insertText(QStringLiteral("Hello "), plain);
    c.insertText(QStringLiteral("world"), marked);
    TFBTextObject *text = AddText(QString::fromLatin1(WriteRtf(doc)));
    ASSERT_TRUE(text);
    auto f = Open(text);
    TZuToolbarButton *underline = f->Button(QStringLiteral("tbUnderline"));
    TZuToolbarButton *bold = f->Button(QStringLiteral("tbBold"));
    TZuToolbarButton *color = f->Button(QStringLiteral("tbColor"));

    // Positions 3 to 8 take "lo " from the plain run and "wor" from the marked one. So underline
    // and bold are up, the font box has no index, the shared size 12 still shows and the colour is
    // unknown.
    Select(*f, 3, 9); // "lo wor": partly underlined
    EXPECT_FALSE(underline->Down());
    EXPECT_FALSE(bold->Down());
    EXPECT_EQ(f->cbFont()->currentIndex(), -1);
    EXPECT_EQ(f->cbFontSize()->currentText(), QStringLiteral("12"));
    EXPECT_FALSE(color->property("ColorKnown").toBool());

    Select(*f, 6, 11); // "world"
    EXPECT_TRUE(underline->Down());
    EXPECT_TRUE(bold->Down());
    EXPECT_EQ(f->cbFont()->FontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(color->property("ColorKnown").toBool());
    EXPECT_EQ(color->property("Color").value<QColor>(), QColor(200, 0, 0));

    // The button sets the style on the whole mixed selection, the next click clears it.
    Select(*f, 3, 9);
    // Position 3 is the "l" of the plain run, so the first click must have underlined text that
    // had none. Positions 3 and 7 after the second click cover one character from each original
    // run.
    underline->Click();
    EXPECT_TRUE(underline->Down());
    EXPECT_TRUE(FormatAt(*f, 3).fontUnderline());
    underline->Click();
    EXPECT_FALSE(FormatAt(*f, 3).fontUnderline());
    EXPECT_FALSE(FormatAt(*f, 7).fontUnderline());
}

// Sizes: "300" becomes 256, nothing or letters 24; the box takes digits only.
TEST_F(TextEditor, FontSizeBoxRules) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("Some words")));
    auto f = Open(text);
    QComboBox *box = f->cbFontSize();
    // Each typed size is confirmed with Return. 300 is capped at 256, an empty box gives 24, 9
    // stays, and 0 is raised to 1. Both the selected text and the box then show the resulting
    // number.
    const std::pair<const char *, double> cases[] = {{"300", 256}, {"", 24}, {"9", 9}, {"0", 1}};
    for (const auto &[typed, size] : cases) {
        SCOPED_TRACE(typed);
        f->Editor()->selectAll();
        box->setEditText(QLatin1String(typed));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->lineEdit(), &enter);
        EXPECT_EQ(FormatAt(*f, 2).fontPointSize(), size);
        EXPECT_EQ(box->currentText(), QString::number(size));
    }
    box->setEditText(QString());
    box->lineEdit()->setFocus();
    // The letters and the minus are dropped, and 4, 8 and 1 are taken. The final 2 is refused
    // because the box already holds three digits, which leaves "481".
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("4"), QStringLiteral("8"),
                               QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(box->lineEdit(), &press);
    }
    EXPECT_EQ(box->currentText(), QStringLiteral("481")); // three digits at most
}

// Formatting commands apply to the selection or to the text typed next, and
// the template of the current format is selected again.
TEST_F(TextEditor, FormatCommandsAndTheMatchingTemplate) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("Title")));
    auto f = Open(text);
    TFormatTemplateBox *box = f->cbFormatTemplates();
    // The fixture provides exactly three templates; index 0 is the Heading and index 2 is aligned
    // right, as the later tests use them.
    ASSERT_EQ(box->TemplateCount(), 3);
    f->Editor()->selectAll();
    // Emitting activated stands for a user choice, and the whole selection takes the template's
    // format.
    box->activated(0); // Heading: DejaVu Serif 20 bold, #1D3557, centred
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(CurrentFormatText(f->Editor()), QStringLiteral("DejaVu Serif;20;1;#1D3557;1"));
    EXPECT_TRUE(f->Button(QStringLiteral("tbBold"))->Down());
    EXPECT_TRUE(f->Button(QStringLiteral("tbAlignCenter"))->Down());
    // Any change that leaves the template's format: none matches.
    f->Button(QStringLiteral("tbAlignLeft"))->Click();
    EXPECT_EQ(box->currentIndex(), -1);
    f->Button(QStringLiteral("tbAlignCenter"))->Click();
    EXPECT_EQ(box->currentIndex(), 0);

    // With nothing selected the format waits for the next text.
    f->Editor()->moveCursor(QTextCursor::End);
    // With no selection the click changes only the format for text typed next. So the old "T" at 0
    // stays upright while the "a" at 6, just after "Title ", comes out italic.
    f->Button(QStringLiteral("tbItalic"))->Click();
    f->Editor()->insertPlainText(QStringLiteral(" and more"));
    EXPECT_FALSE(FormatAt(*f, 0).fontItalic());
    EXPECT_TRUE(FormatAt(*f, 6).fontItalic());

    // The current format becomes a template of its own.
    f->Action(QStringLiteral("mnuEditAddTemplate"))->trigger();
    ASSERT_EQ(box->TemplateCount(), 4);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(ReadFormatTemplateEntries().value(3),
              QStringLiteral("0;New template;DejaVu Serif;20;3;#1D3557;1"));
}

// Right-to-left paragraphs take the templates' sides of the page: a
// template aligned right puts Hebrew on the right and says so in its RTF.
TEST_F(TextEditor, TemplatesKeepTheirSideInRightToLeftParagraphs) {
    // Alignment 0 is passed with rtl true, so only the template can move the paragraph to the
    // right side.
    TFBTextObject *text = AddText(Simple(QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
                                         "David CLM", 16, true, 0));
    auto f = Open(text);
    f->Editor()->selectAll();
    f->cbFormatTemplates()->activated(2); // aligned right
    const QTextBlock block = f->Editor()->document()->begin();
    EXPECT_EQ(block.textDirection(), Qt::RightToLeft);
    // TemplateAlignmentCode reads the block's Qt alignment together with its right-to-left
    // direction and must give back code 2, the template's own.
    EXPECT_EQ(TemplateAlignmentCode(block.blockFormat().alignment(), block.textDirection()), 2);
    EXPECT_TRUE(f->Button(QStringLiteral("tbAlignRight"))->Down());
    EXPECT_TRUE(f->EditorRtf().contains("\\rtlpar\\qr"));
    EXPECT_EQ(f->cbFormatTemplates()->currentIndex(), 2);
}

// OK: the question about spelling errors and its four answers.
TEST_F(TextEditor, OkAsksAboutSpellingErrors) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    // One row per case: the spellcheck setting and the element's options before OK, the text, and
    // the dialog's modal result and radio index. Then whether the dialog was asked and whether OK
    // closes, followed by the warning, options and setting expected afterwards.
    const struct {
        const char *name;
        int spellcheck;  // [settings] spellcheck
        quint8 options;  // the element's
        const char *text;
        int answer;      // of the choice dialog
        int choice;
        bool asked, closes;
        TSpellingWarning warning;
        quint8 optionsAfter;
        int spellcheckAfter;
    } cases[] = {
        {"no errors", 3, 0, "A good text", mrOk, 0, false, true, TSpellingWarning::Clear, 0, 3},
        {"not asked by the settings", 2, 0, "A txet", mrOk, 0, false, true, TSpellingWarning::Clear, 0, 2},
        {"not asked for this text", 3, kTextOptionNoSpellCheck, "A txet", mrOk, 0, false, true,
         TSpellingWarning::Clear, kTextOptionNoSpellCheck, 3},
        {"closed without a choice", 3, 0, "A txet", mrCancel, 0, true, false, TSpellingWarning::Keep, 0, 3},
        {"keep and mark", 3, 0, "A txet", mrOk, 1, true, true, TSpellingWarning::Set, 0, 3},
        {"never for this text", 3, 0, "A txet", mrOk, 2, true, true, TSpellingWarning::Clear,
         kTextOptionNoSpellCheck, 3},
        {"never again", 3, 0, "A txet", mrOk, 3, true, true, TSpellingWarning::Clear, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written before the element and form are made, so each case starts from
        // its own value rather than one left by the previous case.
        UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("spellcheck"), c.spellcheck, true);
        TFBTextObject *text = AddText(Simple(QLatin1String(c.text)));
        text->Options = c.options;
        auto f = Open(text);
        // Requests are cleared per case, so the count checked below belongs to this case only.
        host.requests.clear();
        // Whatever the case, the question must be a radio-button dialog with four captions
        // separated by semicolons.
        host.Answer = [&](const TMessageDialogRequest &r, TMessageDialogResult &out) {
            out.ModalResult = c.answer;
            out.RadioIndex = c.choice;
            EXPECT_EQ(r.Style, dsRadioButtons);
            EXPECT_EQ(r.ItemCaptions.split(u';').size(), 4);
        };
        // Cancel on the question keeps the form open with the warning untouched. Choice 2 sets
        // kTextOptionNoSpellCheck on this text, and choice 3 lowers the setting from 3 to 2.
        EXPECT_EQ(f->ConfirmOk(), c.closes);
        EXPECT_EQ(host.requests.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(f->SpellingWarning, c.warning);
        EXPECT_EQ(f->TextOptions, c.optionsAfter);
        EXPECT_EQ(Spelling(), c.spellcheckAfter);
    }
    // After "never again" the next OK does not ask.
    TFBTextObject *text = AddText(Simple(QStringLiteral("Another txet")));
    auto f = Open(text);
    host.requests.clear();
    EXPECT_TRUE(f->ConfirmOk());
    EXPECT_TRUE(host.requests.empty());
}

// The entry point: OK hands the text to the element as one undo step, with
// alignment, options and the spelling warning; Cancel changes nothing.
TEST_F(TextEditor, OkIsOneUndoStepOfTextAlignmentAndWarning) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    TFBTextObject *text = AddText(Simple(QStringLiteral("Before")));
    // The element is looked up again by this id after each command, and the old pointer is not
    // reused.
    const QString id = text->Ini->Id;
    text->SetVerticalAlignment(1);
    ASSERT_EQ(text->Ini->Warnings & WarningBit(wlSpelling), 0u);

    // Radio index 1 is the "keep and mark" answer of the previous test, which gives
    // TSpellingWarning::Set for the misspelt "Aftr".
    host.Answer = [](const TMessageDialogRequest &, TMessageDialogResult &out) { out.RadioIndex = 1; };
    // WhenShown runs the lambda once the modal form is up. It replaces the text, switches to
    // bottom alignment, toggles the window colour and then presses OK, so exec returns Accepted.
    WhenShown([](TfrmTextEditor &f) {
        f.Editor()->selectAll();
        f.Editor()->insertPlainText(QStringLiteral("Aftr the storm"));
        f.Button(QStringLiteral("tbAlignBottom"))->Click();
        f.mnuExtrasWindowColorClick();
        f.btOKClick();
    });
    ASSERT_TRUE(EditTextObject(E(), text));
    text = dynamic_cast<TFBTextObject *>(E().FindObjectOnSpread(id));
    ASSERT_TRUE(text);
    EXPECT_EQ(PlainOf(text->Text), QStringLiteral("Aftr the storm"));
    EXPECT_EQ(text->VerticalAlignment, 2);
    // The window colour command is what turns kTextOptionInverse on here.
    EXPECT_EQ(text->Options, kTextOptionInverse);
    // ApplyTextEditResult sets the bit after TextCommand, so the command's own warning update does
    // not undo the Set answer.
    EXPECT_NE(text->Ini->Warnings & WarningBit(wlSpelling), 0u); // survived the command's update

    // One Undo brings back text, vertical alignment 1, options 0 and the cleared bit together,
    // which shows that all four were recorded in the same scope.
    E().Undo();
    text = dynamic_cast<TFBTextObject *>(E().FindObjectOnSpread(id));
    ASSERT_TRUE(text);
    EXPECT_EQ(PlainOf(text->Text), QStringLiteral("Before"));
    EXPECT_EQ(text->VerticalAlignment, 1);
    EXPECT_EQ(text->Options, 0);
    EXPECT_EQ(text->Ini->Warnings & WarningBit(wlSpelling), 0u);

    // Cancel leaves it all.
    WhenShown([](TfrmTextEditor &f) {
        f.Editor()->insertPlainText(QStringLiteral("ignored"));
        f.btCancelClick();
    });
    EXPECT_FALSE(EditTextObject(E(), text));
    EXPECT_EQ(PlainOf(text->Text), QStringLiteral("Before"));
}

// OK on an empty editor clears the element; an empty element opens in its
// own simple format.
TEST_F(TextEditor, EmptyTextsBothWays) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("Some text")));
    ASSERT_FALSE(text->IsEmpty());
    // With everything deleted, EditorRtf is empty. Through ApplyTextEditResult that empty RTF
    // clears the element instead of storing an empty document.
    WhenShown([](TfrmTextEditor &f) {
        f.Editor()->selectAll();
        f.Editor()->textCursor().removeSelectedText();
        EXPECT_TRUE(f.EditorRtf().isEmpty());
        f.btOKClick();
    });
    ASSERT_TRUE(EditTextObject(E(), text));
    EXPECT_TRUE(text->IsEmpty());
    EXPECT_TRUE(text->Text.isEmpty());

    // An empty element has no RTF formats of its own, so the form falls back to SimpleFormat. The
    // assertions below expect Style 2 to show as italic and Alignment 2 as right.
    text->SimpleFormat.FontName = QStringLiteral("Liberation Serif");
    text->SimpleFormat.Size = 18;
    text->SimpleFormat.Style = 2;
    text->SimpleFormat.Alignment = 2;
    auto f = Open(text);
    f->Editor()->insertPlainText(QStringLiteral("typed"));
    const QTextCharFormat typed = FormatAt(*f, 1);
    EXPECT_EQ(typed.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(typed.fontPointSize(), 18);
    EXPECT_TRUE(typed.fontItalic());
    EXPECT_TRUE(f->Button(QStringLiteral("tbAlignRight"))->Down());
}

// Select all and delete, by key or menu: what is typed next keeps the
// element's font, size and colour, not the editor's own font.
TEST_F(TextEditor, TypingAfterDeletingEverythingKeepsTheFormat) {
    QTextDocument doc;
    QTextCharFormat own;
    own.setFontFamilies({QStringLiteral("DejaVu Serif")});
    own.setFontPointSize(20);
    own.setForeground(QColor(200, 0, 0));
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("First line"), own);
    c.insertBlock();
    c.insertText(QStringLiteral("Second line"), own);
    const QString rtf = QString::fromLatin1(WriteRtf(doc));
    // The key event carries its text, so Qt::Key_X with "x" types a character while Delete and
    // Backspace carry none.
    const auto key = [](TfrmTextEditor &f, int code, const QString &text = {}) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(f.Editor(), &press);
    };
    struct Way {
        const char *name;
        std::function<void(TfrmTextEditor &)> clear;
    };
    // Each way selects all and then deletes by a different path; all three must leave the same
    // insertion format behind.
    const Way ways[] = {
        {"delete key", [&key](TfrmTextEditor &f) { f.mnuEditSelectAllClick(); key(f, Qt::Key_Delete); }},
        {"backspace", [&key](TfrmTextEditor &f) { f.mnuEditSelectAllClick(); key(f, Qt::Key_Backspace); }},
        {"menu", [](TfrmTextEditor &f) { f.mnuEditSelectAllClick(); f.mnuEditDeleteClick(); }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        TFBTextObject *text = AddText(rtf);
        ASSERT_TRUE(text);
        auto f = Open(text);
        w.clear(*f);
        ASSERT_TRUE(f->Editor()->toPlainText().isEmpty());
        key(*f, Qt::Key_X, QStringLiteral("x"));
        ASSERT_EQ(f->Editor()->toPlainText(), QStringLiteral("x"));
        // After deletion the document holds only the typed "x", and it must carry the element's
        // serif 20 pt red format. The font box must also show that font rather than the editor's
        // own.
        const QTextCharFormat typed = FormatAt(*f, 0);
        EXPECT_EQ(typed.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(typed.fontPointSize(), 20);
        EXPECT_EQ(typed.foreground().color(), QColor(200, 0, 0));
        EXPECT_EQ(f->cbFont()->FontName(), QStringLiteral("DejaVu Serif"));
    }
}

// The spine: an empty one takes the first template (without templates it
// keeps the project's default format); no vertical alignment.
TEST_F(TextEditor, EmptySpineTakesTheFirstTemplate) {
    E().Navigate(0);
    TFBSpineObject *spine = nullptr;
    // Both pages of spread 0 are searched for a spine record, and the first one found is used. A
    // page can be null, and it is skipped.
    for (TFBSinglePage *page : {S(0).Left.get(), S(0).Right.get()}) {
        if (!page)
            continue;
        for (const auto &r : page->Records)
            if (r->ObjectType == otSpine && !spine)
                spine = dynamic_cast<TFBSpineObject *>(r->Layer.get());
    }
    // A spine is added only when the spread has none.
    if (!spine)
        spine = dynamic_cast<TFBSpineObject *>(E().ObjectAdd(otSpine, QString(), -10000, 0, 10, 200, 0, 0));
    ASSERT_TRUE(spine);
    // Empty RTF through SpineCommand clears the spine, so the form below opens on an empty one.
    E().SpineCommand(0, QString(), spine);
    {
        // This form is neither sized nor shown; loading alone has to set up the format and hide
        // the vertical alignment buttons.
        auto f = Form();
        f->LoadSpineElement(*spine);
        f->Editor()->insertPlainText(QStringLiteral("Our book"));
        EXPECT_TRUE(CurrentFormatText(f->Editor()).startsWith(QStringLiteral("DejaVu Serif;20;1;")));
        EXPECT_EQ(f->cbFormatTemplates()->currentIndex(), 0);
        EXPECT_TRUE(f->Button(QStringLiteral("tbAlignTop"))->isHidden());
    }
    // A count of 0 leaves the editor without templates, so the empty spine falls back to its
    // SimpleFormat of Liberation Sans 11.
    UserIniWriteValue(QStringLiteral("texteditor"), QStringLiteral("count"), 0, true);
    spine->SimpleFormat.FontName = QStringLiteral("Liberation Sans");
    spine->SimpleFormat.Size = 11;
    auto f = Form();
    f->LoadSpineElement(*spine);
    f->Editor()->insertPlainText(QStringLiteral("Our book"));
    EXPECT_TRUE(CurrentFormatText(f->Editor()).startsWith(QStringLiteral("Liberation Sans;11;")));

    // The form opened by EditSpineText loads the still empty spine, so only "Summer" is stored.
    WhenShown([](TfrmTextEditor &form) {
        form.Editor()->insertPlainText(QStringLiteral("Summer"));
        form.btOKClick();
    });
    ASSERT_TRUE(EditSpineText(E(), spine));
    EXPECT_EQ(PlainOf(spine->Text), QStringLiteral("Summer"));
}

// Paste in its three steps: cleaned rich text in an allowed font, plain
// text with the information while rich text is refused, the edit's own.
TEST_F(TextEditor, PasteInThreeSteps) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The MIME data gets a text/rtf part only when RTF is given, and it always gets the plain
    // text. QClipboard::setMimeData takes ownership of the object.
    const auto offer = [clipboard](const QByteArray &rtf, const QString &text) {
        auto *m = new QMimeData;
        if (!rtf.isEmpty())
            m->setData(QStringLiteral("text/rtf"), rtf);
        m->setText(text);
        clipboard->setMimeData(m);
    };
    // The RTF names one font outside the allowed set and one inside it. \fs40 is in RTF
    // half-points, which is 20 pt.
    const QByteArray foreign = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Comic Sans MS;}{\\f1 DejaVu Serif;}}"
                               "\\f0\\fs40 Fancy \\f1 serif\\par}";
    TFBTextObject *text = AddText(QString());
    auto f = Open(text);

    offer(foreign, QStringLiteral("Fancy serif"));
    f->Paste();
    EXPECT_EQ(f->Editor()->toPlainText(), QStringLiteral("Fancy serif"));
    // The disallowed font becomes DejaVu Sans and keeps its 20 pt size. Position 7, the "e" of
    // "serif", keeps DejaVu Serif.
    EXPECT_EQ(FormatAt(*f, 0).fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(FormatAt(*f, 0).fontPointSize(), 20);
    EXPECT_EQ(FormatAt(*f, 7).fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
    // A single information message, the MsgRtfConversion text, goes with a paste whose RTF had to
    // be converted.
    EXPECT_EQ(host.Texts(), QStringList{f->LanguageSource()->GetTextW(QStringLiteral("MsgRtfConversion"))});

    // Rich text refused: plain text and the information on every paste
    // until its box is ticked.
    Product(QStringLiteral("engine"), QStringLiteral("nortfpaste"), QStringLiteral("1"));
    UserIniDeleteKey(QStringLiteral("messages"), QStringLiteral("rtfpaste"));
    f = Open(text);
    f->Editor()->clear();
    host.requests.clear();
    int pastes = 0;
    // The clipboard still offers the foreign RTF, and each paste inserts its plain text. The box
    // is ticked on the third question, so the fourth paste shows nothing, and three requests are
    // expected from four pastes.
    host.Answer = [&](const TMessageDialogRequest &r, TMessageDialogResult &out) {
        EXPECT_EQ(r.Style, dsCheckBoxes);
        out.CheckMask = pastes == 2 ? 1u : 0u; // ticked at the third
    };
    for (pastes = 0; pastes < 4; ++pastes)
        f->Paste();
    EXPECT_EQ(host.requests.size(), 3u);
    EXPECT_EQ(f->Editor()->toPlainText(), QStringLiteral("Fancy serifFancy serifFancy serifFancy serif"));
    EXPECT_EQ(FormatAt(*f, 0).fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Sans"));
    // Plain text takes the editor's current format, so the clipboard RTF's 20 pt must not appear.
    EXPECT_NE(FormatAt(*f, 0).fontPointSize(), 20);
    // Python reads the box's state as the settings keep it.
    VTEST_REQUIRE_TOOL("python3");
    // configparser with interpolation off has to read the settings file as plain INI and find the
    // ticked box stored under messages/rtfpaste.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import configparser,sys\n"
                                              "c=configparser.ConfigParser(interpolation=None)\n"
                                              "c.read(sys.argv[1],encoding='utf-8')\n"
                                              "print(c['messages']['rtfpaste'])"),
         UserIni()});
    EXPECT_EQ(r.out.trimmed(), "0") << r.err.toStdString();

    // Plain text alone: the edit's own paste.
    Product(QStringLiteral("engine"), QStringLiteral("nortfpaste"), QStringLiteral("0"));
    // A clipboard with plain text only goes through the edit's own paste, which shows no message
    // even with rich text allowed again.
    f = Open(text);
    f->Editor()->clear();
    host.requests.clear();
    offer(QByteArray(), QStringLiteral("just text"));
    f->Paste();
    EXPECT_EQ(f->Editor()->toPlainText(), QStringLiteral("just text"));
    EXPECT_TRUE(host.requests.empty());
}

// Open: RTF and text files (Unicode or the code page); anything else, or a
// file over 16 MiB, is refused with the message and the text stays.
TEST_F(TextEditor, OpenAndSaveFiles) {
    // The bytes FF FE are followed by the four Hebrew characters' UTF-16 code units as they lie in
    // memory.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) +
                             QByteArray(reinterpret_cast<const char *>(u"\u05E9\u05DC\u05D5\u05DD"), 8);
    const struct {
        const char *name;
        QByteArray bytes;
        bool ok;
        QString text;
    } cases[] = {
        {"utf8.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\nzwei", true, QStringLiteral("Gr\u00FC\u00DFe\nzwei")},
        {"bom.TXT", utf16, true, QStringLiteral("\u05E9\u05DC\u05D5\u05DD")},
        {"ansi.txt", "\xE9t\xE9", true, QStringLiteral("\u00E9t\u00E9")},
        {"text.rtf", Simple(QStringLiteral("From a file")).toLatin1(), true, QStringLiteral("From a file")},
        {"fake.rtf", "no rtf here", false, {}},
        {"letter.doc", "{\\rtf1 hidden}", false, {}},
        {"missing.txt", {}, false, {}},
    };
    TFBTextObject *text = AddText(Simple(QStringLiteral("Kept")));
    auto f = Open(text);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QLatin1String(c.name));
        // isNull tells the missing case apart from a written file; the other cases all carry
        // bytes.
        if (!c.bytes.isNull())
            vtest::WriteFileBytes(file, c.bytes);
        const QString before = f->Editor()->toPlainText();
        host.requests.clear();
        EXPECT_EQ(f->OpenFile(file), c.ok);
        if (c.ok) {
            EXPECT_EQ(f->Editor()->toPlainText(), c.text);
            EXPECT_TRUE(host.requests.empty());
        } else {
            // A refused file leaves the editor's text as it was and shows exactly one error
            // message, which names the file.
            EXPECT_EQ(f->Editor()->toPlainText(), before);
            ASSERT_EQ(host.requests.size(), 1u);
            EXPECT_EQ(host.requests[0].DlgType, mtError);
            EXPECT_TRUE(host.requests[0].Msg.contains(file));
        }
    }
    // Over 16 MiB: refused before it is read.
    const QString big = Path(QStringLiteral("big.txt"));
    {
        // resize makes a file one byte over kMaxEditorFileBytes without writing its content.
        // ReadEditorFile refuses it on the size it looks at before any read.
        QFile b(big);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        ASSERT_TRUE(b.resize(kMaxEditorFileBytes + 1));
    }
    EXPECT_FALSE(f->OpenFile(big));

    // Save writes the editor's RTF; a place that cannot be written says so.
    f->Editor()->setPlainText(QStringLiteral("Saved text"));
    const QString saved = Path(QStringLiteral("saved.rtf"));
    // The older content must be replaced by the editor's RTF, and PlainOf shows only the new text.
    vtest::WriteFileBytes(saved, "an older file");
    ASSERT_TRUE(f->SaveFile(saved));
    EXPECT_EQ(PlainOf(QString::fromLatin1(vtest::ReadFileBytes(saved))), QStringLiteral("Saved text"));
    host.requests.clear();
    // saved.rtf is a file, so a path below it cannot be created. One error is shown, and the
    // existing file keeps its content.
    EXPECT_FALSE(f->SaveFile(Path(QStringLiteral("saved.rtf/inside.rtf"))));
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].DlgType, mtError);
    EXPECT_EQ(PlainOf(QString::fromLatin1(vtest::ReadFileBytes(saved))), QStringLiteral("Saved text"));
}

// Find, find next (a beep at the end), replace and replace all, with case
// and whole words.
TEST_F(TextEditor, FindAndReplace) {
    // Positions: "One" 0, "two" 4, "one" 8, "Two" 12, "onetwo" 16.
    TFBTextObject *text = AddText(Simple(QStringLiteral("One two one Two onetwo")));
    auto f = Open(text);
    int beeps = 0;
    // SetBeepHook returns the previous hook, so beeps are counted here and the old hook is put
    // back at the end.
    const auto restore = SetBeepHook([&beeps] { ++beeps; });
    f->Editor()->moveCursor(QTextCursor::Start);
    const auto found = [&] { return f->Editor()->textCursor().selectionStart(); };
    ASSERT_TRUE(f->FindText(QStringLiteral("one"), {}));
    EXPECT_EQ(found(), 0);
    // The search continues after the selection at 0 and, now case-sensitive, skips nothing until
    // the lowercase "one" at 8.
    ASSERT_TRUE(f->FindText(QStringLiteral("one"), QTextDocument::FindCaseSensitively));
    EXPECT_EQ(found(), 8);
    // Find next repeats the last case-sensitive search and finds "one" inside "onetwo" at 16. The
    // next call finds nothing more and beeps once.
    f->mnuEditFindNextClick();
    EXPECT_EQ(found(), 16);
    f->mnuEditFindNextClick();
    EXPECT_EQ(beeps, 1);
    f->Editor()->moveCursor(QTextCursor::Start);
    // With whole words only, "two" at 4 and "Two" at 12 match, since case is ignored. The "two"
    // inside "onetwo" does not count, so the third search fails.
    ASSERT_TRUE(f->FindText(QStringLiteral("two"), QTextDocument::FindWholeWords));
    EXPECT_EQ(found(), 4);
    ASSERT_TRUE(f->FindText(QStringLiteral("two"), QTextDocument::FindWholeWords));
    EXPECT_EQ(found(), 12);
    EXPECT_FALSE(f->FindText(QStringLiteral("two"), QTextDocument::FindWholeWords));

    // Without flags, all three "one"s are replaced, including the capital one and the one inside
    // "onetwo".
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("one"), QStringLiteral("1"), {}), 3);
    EXPECT_EQ(f->Editor()->toPlainText(), QStringLiteral("1 two 1 Two 1two"));
    f->Editor()->moveCursor(QTextCursor::Start);
    ASSERT_TRUE(f->FindText(QStringLiteral("two"), {}));
    // FindText selects "two" at 2, and ReplaceText swaps that selection alone, leaving "Two" and
    // "1two" as they were.
    EXPECT_TRUE(f->ReplaceText(QStringLiteral("two"), QStringLiteral("2"), {}));
    EXPECT_EQ(f->Editor()->toPlainText(), QStringLiteral("1 2 1 Two 1two"));

    // The dialog: primed with the selection; nothing found says so.
    f->Editor()->moveCursor(QTextCursor::Start);
    // NextWord with KeepAnchor selects "1 ", the word with its trailing space. The find dialog
    // opens primed with it, without the replace field.
    f->Editor()->moveCursor(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    f->mnuEditFindClick();
    ASSERT_TRUE(f->FindDialog());
    EXPECT_EQ(f->FindDialog()->editFind()->text(), QStringLiteral("1 "));
    EXPECT_TRUE(f->FindDialog()->editReplace()->isHidden());
    f->FindDialog()->editFind()->setText(QStringLiteral("zebra"));
    host.requests.clear();
    // With nothing found, the dialog shows the MsgSearchEnd text as its one message.
    f->FindDialog()->FindNext();
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].Msg, f->LanguageSource()->GetTextW(QStringLiteral("MsgSearchEnd")));
    SetBeepHook(restore);
}

// The pop-up: over a misspelt word its suggestions (hunspell's first five)
// on top, ignore and add; over the database tree only its two entries.
TEST_F(TextEditor, PopupOffersTheWordsSuggestions) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    TFBTextObject *text = AddText(Simple(QStringLiteral("Our hosue by the sea")));
    auto f = Open(text);
    ASSERT_TRUE(f->SpellCheck());
    QTextCursor c = f->Editor()->textCursor();
    // Position 6 is inside "hosue", so the pop-up is prepared over the misspelt word.
    c.setPosition(6);
    f->Editor()->setTextCursor(c);
    f->PreparePopup(QPoint(), false);
    QStringList suggestions;
    // visible512 starts true, so the check below fails if the 512 item is missing from the menu.
    bool visible256 = false, visible512 = true;
    for (QAction *a : f->PopupMenu()->actions()) {
        if (MenuTag(a) == 768 && !a->isSeparator())
            suggestions << a->data().toString();
        if (MenuTag(a) == 256)
            visible256 = a->isVisible();
        if (MenuTag(a) == 512)
            visible512 = a->isVisible();
    }
    EXPECT_TRUE(visible256);
    EXPECT_FALSE(visible512);
    VTEST_REQUIRE_TOOL("hunspell");
    // hunspell -a answers a misspelt word with a line "& word count offset: s1, s2, ...". The
    // suggestions after the colon, trimmed and limited to five, must equal the tag-768 items in
    // the same order.
    const vtest::ToolResult h = vtest::RunTool(QStringLiteral("hunspell"), {QStringLiteral("-a"), QStringLiteral("-d"),
                                                                            QStringLiteral("en_US")},
                                               "hosue\n");
    QString line;
    for (const QString &l : QString::fromUtf8(h.out).split(u'\n'))
        if (l.startsWith(QLatin1String("& hosue")))
            line = l;
    ASSERT_FALSE(line.isEmpty()) << h.out.toStdString();
    const QStringList theirs = line.section(u':', 1).split(u',', Qt::SkipEmptyParts);
    QStringList firstFive;
    for (const QString &s : theirs.mid(0, 5))
        firstFive << s.trimmed();
    EXPECT_EQ(suggestions, firstFive);

    // A suggestion replaces the word.
    for (QAction *a : f->PopupMenu()->actions())
        if (MenuTag(a) == 768 && a->data().toString() == QStringLiteral("house"))
            a->trigger();
    EXPECT_EQ(f->Editor()->toPlainText(), QStringLiteral("Our house by the sea"));

    // A correct word: no suggestions, no ignore or add.
    f->PreparePopup(QPoint(), false);
    for (QAction *a : f->PopupMenu()->actions()) {
        EXPECT_NE(MenuTag(a), 768);
        if (MenuTag(a) == 256 || MenuTag(a) == 257) {
            EXPECT_FALSE(a->isVisible());
        }
    }
    // With the second argument true, only the items tagged 512 and 513 remain visible.
    f->PreparePopup(QPoint(), true);
    QStringList shown;
    for (QAction *a : f->PopupMenu()->actions())
        if (a->isVisible())
            shown << QString::number(MenuTag(a));
    EXPECT_EQ(shown, (QStringList{"512", "513"}));
}

// The words underlined are the words hunspell flags, in English and Hebrew.
TEST_F(TextEditor, UnderlinedWordsAreHunspellsWords) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")) ||
        !QFileInfo::exists(QStringLiteral("/usr/share/hunspell/he_IL.dic")))
        GTEST_SKIP() << "Debian's hunspell dictionaries are not installed";
    VTEST_REQUIRE_TOOL("hunspell");
    const struct {
        const char *language;
        const char *dictionaries;
        QString words;
    } runs[] = {
        {"english", "en_US", QStringLiteral("The hosue stood by teh sea and the wavs came in.\nSo it did.")},
        {"hebrew", "he_IL", QStringLiteral("\u05D4\u05D1\u05D9\u05EA \u05E2\u05DE\u05D3 \u05DC\u05D9\u05D3 "
                                           "\u05D4\u05D9\u05DD\u05DD\u05DD \u05D5\u05D4\u05D2\u05DC\u05D9\u05DD "
                                           "\u05D1\u05D0\u05D5\u05D5\u05D5")},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.language);
        // The language is switched before the form opens, so its spell checker uses that
        // language's dictionary.
        Language(QLatin1String(run.language));
        TFBTextObject *text = AddText(QString());
        auto f = Open(text);
        const QString &words = run.words;
        f->Editor()->setPlainText(words);
        // processEvents lets the highlighter mark the new text before the layouts are read.
        QApplication::processEvents();
        QStringList underlined;
        // Only ranges with SpellCheckUnderline count, and each one is cut from its block's text,
        // so the lists compare words in document order.
        for (QTextBlock b = f->Editor()->document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange &r : b.layout()->formats())
                if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                    underlined << b.text().mid(r.start, r.length);
        const vtest::ToolResult h =
            vtest::RunTool(QStringLiteral("hunspell"),
                           {QStringLiteral("-a"), QStringLiteral("-d"), QLatin1String(run.dictionaries)},
                           words.toUtf8() + '\n');
        QStringList flagged;
        // Lines starting with "&" (a miss with suggestions) or "#" (a miss without any) flag a
        // word, which is the second space-separated field. The test fails if hunspell flags
        // nothing, so an empty pair of lists cannot pass.
        for (const QString &l : QString::fromUtf8(h.out).split(u'\n'))
            if (l.startsWith(u'&') || l.startsWith(u'#'))
                flagged << l.section(u' ', 1, 1);
        EXPECT_FALSE(flagged.isEmpty());
        EXPECT_EQ(underlined, flagged);
    }
}

// A 100 mm box in a narrower editor zooms out, the ruler at the same scale
// and its 100 mm mark at the box's edge.
TEST_F(TextEditor, NarrowEditorZoomsWithTheRuler) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("Wide")), 100);
    auto f = Open(text);
    auto *splitter = f->findChild<TZuSplitter *>(QStringLiteral("Splitter1"));
    // The panel is expanded and given 300 px, which leaves the editor too narrow for the box at
    // printed size.
    splitter->SplitterHandle(1)->SetMaximized(false);
    f->Notebook()->show();
    splitter->setSizes({300, splitter->width() - 300});
    QApplication::processEvents();
    const int zoom = f->EditorPage()->Zoom();
    EXPECT_LT(zoom, 100);
    EXPECT_GE(zoom, kMinTextZoom);
    // The ruler must be drawn at the editor's zoom. Its 0 and 100 marks, mapped into form
    // coordinates, must meet the box's left and right edges within one pixel.
    EXPECT_EQ(f->Ruler()->Scale(), zoom);
    const QRectF box = f->EditorPage()->BoxRect();
    const QPoint page = f->EditorPage()->mapTo(f.get(), QPoint(0, 0));
    const QPoint ruler = f->Ruler()->mapTo(f.get(), QPoint(0, 0));
    EXPECT_NEAR(ruler.x() + f->Ruler()->PositionOf(100), page.x() + box.right(), 1.0);
    EXPECT_NEAR(ruler.x() + f->Ruler()->PositionOf(0), page.x() + box.left(), 1.0);
    // Room enough again: printed size.
    splitter->setSizes({splitter->width() - 200, 200});
    QApplication::processEvents();
    EXPECT_EQ(f->EditorPage()->Zoom(), 100);
    EXPECT_EQ(f->Ruler()->Scale(), 100);
}

// A spine as long as a large book fits the screen: the form is capped, the
// zoom fits the box, OK stays on the screen.
TEST_F(TextEditor, LongBoxFitsTheScreen) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("Spine-like")), 303, 20);
    const QRect screen(0, 0, 1024, 740);
    // The small screen rect forces the size limits. The form's geometry must lie inside it, and
    // after WidthSetup the zoom must drop below 100 so the box fits.
    auto f = Open(text, screen);
    EXPECT_TRUE(screen.contains(f->geometry())) << f->geometry().width() << " in " << screen.width();
    f->WidthSetup();
    EXPECT_LT(f->EditorPage()->Zoom(), 100);
    const QWidget *ok = f->findChild<QWidget *>(QStringLiteral("btOK"));
    ASSERT_TRUE(ok);
    // The OK button's rect, mapped into the form, must lie wholly inside the form.
    EXPECT_TRUE(f->rect().contains(QRect(ok->mapTo(f.get(), QPoint(0, 0)), ok->size())));
}

// Splitters are kept as "%d;%d" while the user's settings keep windows;
// a missing value collapses the panel.
TEST_F(TextEditor, SplittersAreKept) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("Text")));
    {
        // The first form finds no stored splitter value and opens collapsed. The panel is then
        // expanded to 260 px, and the value is stored when the form is destroyed at the end of the
        // block.
        auto f = Open(text);
        auto *splitter = f->findChild<TZuSplitter *>(QStringLiteral("Splitter1"));
        ASSERT_TRUE(splitter);
        // Nothing stored yet: collapsed.
        EXPECT_TRUE(splitter->SplitterHandle(1)->Maximized());
        splitter->SplitterHandle(1)->SetMaximized(false);
        splitter->SplitterHandle(1)->ResizeNeighbour(260);
    }
    VTEST_REQUIRE_TOOL("python3");
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import configparser,sys\n"
                                              "c=configparser.ConfigParser(interpolation=None)\n"
                                              "c.read(sys.argv[1],encoding='utf-8')\n"
                                              "print(c['texteditor']['splitter1'])\n"
                                              "print(c['texteditor']['splitter2'].split(';')[0])"),
         UserIni()});
    // splitter1 holds "1;260". The first field of splitter2 is 0, since that splitter was never
    // opened.
    EXPECT_EQ(r.out, "1;260\n0\n") << r.err.toStdString(); // the preview was never opened
    {
        // As sized for the screen (this platform's own screen is smaller).
        auto f = Form();
        f->LoadTextElement(*text);
        f->SizeForm(QRect(0, 0, 1280, 1024));
        auto *splitter = f->findChild<TZuSplitter *>(QStringLiteral("Splitter1"));
        EXPECT_FALSE(splitter->SplitterHandle(1)->Maximized());
        EXPECT_EQ(f->Notebook()->width(), 260);
    }
    // Without savedialogs nothing is written.
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("savedialogs"), false, true);
    UserIniWriteValue(QStringLiteral("texteditor"), QStringLiteral("splitter1"), QStringLiteral("0;150"), true);
    {
        auto f = Open(text);
        f->findChild<TZuSplitter *>(QStringLiteral("Splitter1"))->SplitterHandle(1)->SetMaximized(false);
    }
    EXPECT_EQ(UserIniReadString(QStringLiteral("texteditor"), QStringLiteral("splitter1")), QStringLiteral("0;150"));
}

// The product's switches: no spell checking at all, no justified text.
TEST_F(TextEditor, ProductSwitches) {
    Product(QStringLiteral("engine"), QStringLiteral("nospellcheck"), QStringLiteral("1"));
    Product(QStringLiteral("engine"), QStringLiteral("notextjustify"), QStringLiteral("1"));
    TFBTextObject *text = AddText(Simple(QStringLiteral("A txet with erors")));
    auto f = Open(text);
    // With nospellcheck set, the form has no spell checker, and its button, the Extras menu and
    // the tag-258 pop-up item are hidden. OK also passes misspelt text without a question.
    EXPECT_EQ(f->SpellCheck(), nullptr);
    EXPECT_TRUE(f->Button(QStringLiteral("tbSpellCheck"))->isHidden());
    EXPECT_FALSE(f->findChild<QMenu *>(QStringLiteral("mnuExtras"))->menuAction()->isVisible());
    // notextjustify hides the justify button.
    EXPECT_TRUE(f->Button(QStringLiteral("tbAlignJustify"))->isHidden());
    host.requests.clear();
    EXPECT_TRUE(f->ConfirmOk());
    EXPECT_TRUE(host.requests.empty());
    f->PreparePopup(QPoint(), false);
    for (QAction *a : f->PopupMenu()->actions())
        if (MenuTag(a) == 258) {
            EXPECT_FALSE(a->isVisible());
        }
}

// Status bar and command states.
TEST_F(TextEditor, StatusBarAndCommandStates) {
    TFBTextObject *text = AddText(Simple(QStringLiteral("First line\nSecond")));
    auto f = Open(text);
    f->Editor()->moveCursor(QTextCursor::End);
    EXPECT_EQ(f->StatusPanel(0)->text(), QStringLiteral("    2:     7"));
    EXPECT_EQ(f->StatusPanel(1)->text(), f->LanguageSource()->GetTextW(QStringLiteral("TxtInsert")));
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    // The Insert key toggles the editor into overwrite mode, and the status panel follows.
    QApplication::sendEvent(f->Editor(), &insert);
    EXPECT_EQ(f->StatusPanel(1)->text(), f->LanguageSource()->GetTextW(QStringLiteral("TxtOverwrite")));

    const auto enabled = [&](const char *name) { return f->Action(QLatin1String(name))->isEnabled(); };
    // A fresh form has no selection and no undo history, so copy, undo and the copy button start
    // disabled.
    EXPECT_FALSE(enabled("mnuEditCopy"));
    EXPECT_FALSE(enabled("mnuEditUndo"));
    EXPECT_FALSE(f->Button(QStringLiteral("tbCopy"))->isEnabled());
    f->Editor()->selectAll();
    EXPECT_TRUE(enabled("mnuEditCopy"));
    EXPECT_TRUE(enabled("mnuEditCut"));
    EXPECT_TRUE(f->Button(QStringLiteral("tbCopy"))->isEnabled());
    f->Editor()->moveCursor(QTextCursor::End);
    f->Editor()->insertPlainText(QStringLiteral("!"));
    EXPECT_TRUE(enabled("mnuEditUndo"));
    f->mnuEditUndoClick();
    // After one undo the test accepts either an enabled redo or an unmodified document.
    EXPECT_TRUE(enabled("mnuEditRedo") || !f->Editor()->document()->isModified());
    // On an empty editor, find and select all have nothing to act on and are disabled.
    f->Editor()->clear();
    EXPECT_FALSE(enabled("mnuEditFind"));
    EXPECT_FALSE(enabled("mnuEditSelectAll"));
}

} // namespace
