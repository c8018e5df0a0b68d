// The text editor's commands: edit, paste, find and replace, files, the
// pop-up menu, extras and the OK flow.

#include "editors/text/text_editor.h"

#include "controls/colors/zu_color_popup.h"
#include "controls/combos/zu_font_combo_box.h"
#include "controls/common/zu_beep.h"
#include "controls/menus/zu_menu.h"
#include "controls/menus/zu_popup_helpers.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/clipboard.h"
#include "core/util/colors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "editors/rtf/rtf_selection.h"
#include "editors/text/find_replace.h"
#include "editors/text/format_template_box.h"
#include "editors/text/format_templates.h"
#include "editors/text/format_templates_edit.h"
#include "editors/text/spell_check.h"
#include "editors/text/text_database.h"
#include "editors/text/text_database_panel.h"
#include "editors/text/text_editor_io.h"
#include "editors/text/text_editor_view.h"
#include "graphics/richtext/rtf_io.h"
#include "graphics/richtext/rtf_tools.h"
#include "graphics/richtext/zu_rtf_parser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTreeView>

#include <memory>

namespace {

// Tags of the pop-up menu.
constexpr int ptIgnore = 256, ptAdd = 257, ptSpellCheck = 258, ptCut = 259, ptCopy = 260, ptPaste = 261,
              ptDelete = 262, ptSelectAll = 263, ptSeparator = 256 + 99, ptInsertText = 512, ptDeleteText = 513,
              ptSuggestion = 768, ptSuggestionSeparator = 768 + 99;

// Puts With in place of each "%s" in the text; the message texts take a file name this way, so
// "%s" in a loading error becomes the path that failed.
QString Replaced(QString text, const QString &with) { return text.replace(QStringLiteral("%s"), with); }

} // namespace

// Reads the RTF into a scratch document and gives every character whose font is not in Fonts the
// default font, then writes the scratch document back as RTF. The result is therefore newly
// written RTF, not the input bytes with edits. When nothing is foreign, or Fonts is empty, the
// input comes back unchanged.
QByteArray TfrmTextEditor::AllowedFontsOnly(const QByteArray &Rtf) const {
    // The clean-up names Arial for fonts it does not know; a book here
    // takes only the fonts of [fonts], so those become the default one.
    QTextDocument doc;
    ReadRtf(Rtf, doc);
    // Character ranges [start, end) of foreign runs. They are gathered first and changed
    // afterwards, because changing formats while walking the fragments splits and merges the
    // fragments being walked.
    std::vector<std::pair<int, int>> foreign;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Only the first family of a run counts. A run with no family of its own has an empty
            // name here and is left alone, since it takes the document's default.
            const QString family = fr.charFormat().fontFamilies().toStringList().value(0);
            if (!family.isEmpty() && !Fonts.contains(family, Qt::CaseInsensitive))
                foreign.emplace_back(fr.position(), fr.position() + fr.length());
        }
    // With an empty Fonts list every named family would count as foreign, so the text is passed
    // through as it is rather than setting it all in the default font.
    if (foreign.empty() || Fonts.isEmpty())
        return Rtf;
    QTextCharFormat f;
    f.setFontFamilies({defaultFont_});
    // Merging changes only the family; bold, size, colour and the other properties of each range
    // stay as they were.
    for (const auto &[from, to] : foreign) {
        QTextCursor c(&doc);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    return WriteRtf(doc);
}

// Uses the same test as AllowedFontsOnly but stops at the first foreign run. Only fonts that
// characters are actually set in count, not every name in the font table. Unlike AllowedFontsOnly,
// an empty Fonts list makes any named family foreign.
bool TfrmTextEditor::UsesForeignFonts(const QByteArray &Rtf) const {
    QTextDocument doc;
    ReadRtf(Rtf, doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QString family = it.fragment().charFormat().fontFamilies().toStringList().value(0);
            if (!family.isEmpty() && !Fonts.contains(family, Qt::CaseInsensitive))
                return true;
        }
    return false;
}

// An empty editor gives an empty array, not an empty RTF document. The work is done on a clone, so
// the editor's own document and its undo history are untouched.
QByteArray TfrmTextEditor::EditorRtf() const {
    if (IsTextEmpty())
        return {};
    const QTextDocument *doc = Editor()->document();
    // Paragraphs without a reading order of their own take the one the edit
    // shows them in, so that the page sets them alike.
    std::unique_ptr<QTextDocument> copy(doc->clone());
    QTextBlock source = doc->begin();
    // The clone has the same blocks as the original, so walking both in step pairs each copy with
    // the paragraph it came from.
    for (QTextBlock b = copy->begin(); b.isValid() && source.isValid(); b = b.next(), source = source.next()) {
        if (b.blockFormat().layoutDirection() != Qt::LayoutDirectionAuto)
            continue;
        QTextCursor c(b);
        QTextBlockFormat f;
        // textDirection() is the direction the editor's layout resolved for that paragraph.
        // Writing it as an explicit direction stops the page from resolving Auto in a different
        // way.
        f.setLayoutDirection(source.textDirection());
        c.mergeBlockFormat(f);
    }
    return WriteRtf(*copy);
}

// True when the document holds no text at all; a single empty paragraph counts as empty.
bool TfrmTextEditor::IsTextEmpty() const { return Editor()->document()->isEmpty(); }

// ---------------------------------------------------------------------------
// Edit

void TfrmTextEditor::mnuEditUndoClick() {
    // Undo can change the format at the caret, so the toolbar and status bar are refreshed.
    Editor()->undo();
    EditorSelectionChange();
}

// Refreshes the toolbar and status bar for the same reason as after undo.
void TfrmTextEditor::mnuEditRedoClick() {
    Editor()->redo();
    EditorSelectionChange();
}

void TfrmTextEditor::mnuEditCutClick() { Editor()->cut(); }
void TfrmTextEditor::mnuEditCopyClick() { Editor()->copy(); }

// Delete acts only on a selection; with a bare caret it does nothing, unlike the Delete key.
void TfrmTextEditor::mnuEditDeleteClick() {
    QTextCursor c = Editor()->textCursor();
    if (c.hasSelection())
        c.removeSelectedText();
}

void TfrmTextEditor::mnuEditSelectAllClick() { Editor()->selectAll(); }

// Takes one of three paths. Rich text is used when the clipboard offers it and the nortfpaste
// engine setting is not "1". Plain text is used when that setting is "1". Otherwise the editor's
// own paste runs when there is text. Any exception is logged and swallowed, and the formatting
// display is refreshed on every path.
void TfrmTextEditor::Paste() {
    try {
        TRichEdit *editor = Editor();
        // Only the exact value "1" switches rich-text pasting off; an empty or other value leaves
        // it on.
        const bool noRtf = ReadProductSetting(QStringLiteral("nortfpaste"), QStringLiteral("engine")) == u"1";
        if (ClipboardHasRtf() && !noRtf) {
            QByteArray rtf;
            GetClipboardRtfText(rtf);
            // Only a change to the text is worth a word: the font table
            // may name fonts nothing uses (our own RTF names its default).
            const bool foreign = UsesForeignFonts(rtf);
            quint8 flags = 0;
            // A failed parse is reported only when it matters: foreign fonts are in use, or some
            // flag other than FlagFontReplaced is set. A failure whose only flag is a font
            // replacement stays silent.
            if (!ParseRtfText(Fonts, rtf, flags) && (foreign || (flags & ~TZuRtfParser::FlagFontReplaced)))
                LngMessageDlg(Text("MsgRtfConversion"), mtInformation, MsgButtons({mbOK}), 0);
            // Clipboard content that does not start with "{\rtf" is inserted as UTF-8 plain text
            // rather than as RTF.
            if (rtf.startsWith("{\\rtf"))
                InsertRtfAtSelection(editor, AllowedFontsOnly(rtf));
            else
                InsertTextAtSelection(editor, QString::fromUtf8(rtf));
        } else if (noRtf && (ClipboardHasText() || ClipboardHasRtf())) {
            // An empty messages/rtfpaste key is seeded with "1" before the dialog that can turn
            // the notice off reads the key.
            if (UserSettings() && UserIniReadString(QStringLiteral("messages"), QStringLiteral("rtfpaste")).isEmpty())
                UserIniWriteValue(QStringLiteral("messages"), QStringLiteral("rtfpaste"), QStringLiteral("1"), true);
            LngMessageDlgIniCheck(Text("MsgRtfConversion"), mtInformation, MsgButtons({mbOK}), 0, UserSettings(),
                                  QStringLiteral("messages"), QStringLiteral("rtfpaste"), Text("TxtDontShowAgain"));
            // UpdateFile writes the settings out, so the "don't show again" choice is kept on
            // disk.
            if (UserSettings())
                UserSettings()->UpdateFile();
            QString text;
            GetClipboardWideText(text);
            // A program may offer its text as rich text alone.
            if (text.isEmpty() && ClipboardHasRtf()) {
                QByteArray rtf;
                GetClipboardRtfText(rtf);
                RtfToPlainText(rtf, false, text);
            }
            InsertTextAtSelection(editor, text);
        } else if (ClipboardHasText()) {
            // With no rich text at all, the editor's own paste handles plain text.
            editor->paste();
        }
    } catch (const std::exception &e) {
        // Nothing pasted; the text stays as it was.
        DebugLog(QStringLiteral("TextEditor: paste failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("TextEditor: paste failed"));
    }
    // Runs after every path, including a failed paste.
    EditorSelectionChange();
}

// ---------------------------------------------------------------------------
// Find and replace

bool TfrmTextEditor::FindText(const QString &Text, QTextDocument::FindFlags Flags) {
    // An empty search fails at once and leaves the remembered search as it was.
    if (Text.isEmpty())
        return false;
    // Remembered for Find Next, which uses it once the dialog has been used.
    lastSearch_ = Text;
    lastFlags_ = Flags;
    TRichEdit *editor = Editor();
    const QTextCursor from = editor->textCursor();
    // The search starts at the selection's end, so a match that is already selected is not found
    // again. For example, with "cat" selected at 10..13 the next search starts at 13. The search
    // does not wrap round, so it returns null past the last match.
    QTextCursor found = editor->document()->find(Text, from.selectionEnd(), Flags);
    if (found.isNull())
        return false;
    editor->setTextCursor(found);
    return true;
}

// Replaces only when the selection is exactly Text, with case compared as the flags ask, and then
// searches for the next match. The result is the search's, so replacing the last match returns
// false.
bool TfrmTextEditor::ReplaceText(const QString &Text, const QString &With, QTextDocument::FindFlags Flags) {
    QTextCursor c = Editor()->textCursor();
    const Qt::CaseSensitivity cs = Flags & QTextDocument::FindCaseSensitively ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (c.hasSelection() && c.selectedText().compare(Text, cs) == 0) {
        c.insertText(With);
        // After insertText the cursor sits after the new text with no selection, so the next
        // search starts past it. Replacing "a" with "aa" therefore does not find its own "a"
        // again.
        Editor()->setTextCursor(c);
    }
    return FindText(Text, Flags);
}

// Every replacement falls inside one edit block, so a single undo takes all of them back. It does
// not change the remembered search used by Find Next.
int TfrmTextEditor::ReplaceAll(const QString &Text, const QString &With, QTextDocument::FindFlags Flags) {
    if (Text.isEmpty())
        return 0;
    QTextDocument *doc = Editor()->document();
    // This cursor serves only to open and close the edit block; the edit block groups all document
    // changes until endEditBlock.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int count = 0;
    QTextCursor found = doc->find(Text, 0, Flags);
    while (!found.isNull()) {
        found.insertText(With);
        ++count;
        // Searching on from the end of the inserted text keeps the loop finite even when With
        // contains Text. For example, "a" replaced by "ab" over "aa" gives "abab" and a count of
        // 2.
        found = doc->find(Text, found.position(), Flags);
    }
    edit.endEditBlock();
    return count;
}

// Creates the find dialog once, as a child of the form, and connects its three requests. A failed
// find, a failed replace or a replace-all that changed nothing each show the end-of-search
// message.
TfrmFindReplace *TfrmTextEditor::EnsureFindDialog() {
    if (find_)
        return find_;
    find_ = new TfrmFindReplace(this);
    const auto searchEnd = [this] { LngMessageDlg(Text("MsgSearchEnd"), mtInformation, MsgButtons({mbOK}), 0); };
    connect(find_, &TfrmFindReplace::FindNext, this, [this, searchEnd] {
        if (!FindText(find_->FindText(), find_->Flags()))
            searchEnd();
    });
    connect(find_, &TfrmFindReplace::Replace, this, [this, searchEnd] {
        if (!ReplaceText(find_->FindText(), find_->ReplaceText(), find_->Flags()))
            searchEnd();
    });
    connect(find_, &TfrmFindReplace::ReplaceAll, this, [this, searchEnd] {
        if (ReplaceAll(find_->FindText(), find_->ReplaceText(), find_->Flags()) == 0)
            searchEnd();
    });
    return find_;
}

// Opens the find dialog with the selected text as the search text; Replace differs only in passing
// true.
void TfrmTextEditor::mnuEditFindClick() { EnsureFindDialog()->Open(false, Editor()->textCursor().selectedText()); }

void TfrmTextEditor::mnuEditReplaceClick() { EnsureFindDialog()->Open(true, Editor()->textCursor().selectedText()); }

// Uses the remembered search and flags. Before any search has run, it takes the open dialog's text
// and flags instead. With no text from either, it opens Find. A miss only beeps, unlike the
// dialog's message.
void TfrmTextEditor::mnuEditFindNextClick() {
    const QString text = lastSearch_.isEmpty() && find_ ? find_->FindText() : lastSearch_;
    if (text.isEmpty()) {
        mnuEditFindClick();
        return;
    }
    if (!FindText(text, lastSearch_.isEmpty() && find_ ? find_->Flags() : lastFlags_))
        ZuBeep();
}

// ---------------------------------------------------------------------------
// Files

bool TfrmTextEditor::AskChanged() {
    // An unmodified text gives true without asking; otherwise only Yes allows the text to be
    // discarded.
    if (!Editor()->document()->isModified())
        return true;
    return LngMessageDlg(Text("MsgChanged"), mtConfirmation, MsgButtons({mbYes, mbNo}), 0) == mrYes;
}

// After clearing, the modified flag is reset so that a fresh text counts as unchanged and the next
// New or Open does not ask.
void TfrmTextEditor::mnuFileNewClick() {
    if (!AskChanged())
        return;
    Updating = true;
    ClearText();
    Updating = false;
    Editor()->document()->setModified(false);
    Editor()->moveCursor(QTextCursor::Start);
    EditorSelectionChange();
}

void TfrmTextEditor::mnuFileOpenClick() {
    if (!AskChanged())
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The filters come from one language text split at ";;"; SkipEmptyParts drops the empty piece
    // a trailing ";;" would give.
    dialog.setNameFilters(Text("TxtOpenFilter").split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenFile(dialog.selectedFiles().constFirst());
}

// Nothing in the editor changes until the file has been read and, for RTF, parsed into a scratch
// document. A read error or an unreadable RTF shows the loading error and returns false. The
// conversion notice comes after the text is shown.
bool TfrmTextEditor::OpenFile(const QString &FileName) {
    TEditorFile file;
    if (!ReadEditorFile(FileName, file)) {
        DebugLog(QStringLiteral("TextEditor: cannot open ") + FileName);
        LngMessageDlg(Replaced(Text("MsgLoadingError"), FileName), mtError, MsgButtons({mbOK}), 0);
        return false;
    }
    bool converted = false;
    QString plain = file.Text;
    bool rtf = file.IsRtf;
    if (rtf) {
        quint8 flags = 0;
        const bool foreign = UsesForeignFonts(file.Rtf);
        // Uses the same rule as pasting: a failed parse counts as a conversion only with foreign
        // fonts or a flag other than a font replacement.
        converted = !ParseRtfText(Fonts, file.Rtf, flags) && (foreign || (flags & ~TZuRtfParser::FlagFontReplaced));
        // When ParseRtfText sets FlagStarWriter, the file's bytes are loaded as plain UTF-8 text
        // instead of RTF.
        if (flags & TZuRtfParser::FlagStarWriter) {
            rtf = false;
            plain = QString::fromUtf8(file.Rtf);
        } else {
            // Read aside first: a text that cannot be read leaves the editor's.
            QTextDocument check;
            if (!file.Rtf.startsWith("{\\rtf") || !ReadRtf(file.Rtf, check)) {
                LngMessageDlg(Replaced(Text("MsgLoadingError"), FileName), mtError, MsgButtons({mbOK}), 0);
                return false;
            }
        }
    }
    // Both flags stay raised for the whole load and are lowered before the selection handlers run.
    Loading = Updating = true;
    if (rtf) {
        // Foreign fonts become the default font as the text is loaded.
        LoadRtf(AllowedFontsOnly(file.Rtf));
    } else {
        ClearText();
        InsertTextAtSelection(Editor(), plain);
    }
    Loading = Updating = false;
    if (spell_)
        ApplySpellLanguageMenu(SpellLanguageMenu(), spell_);
    // A freshly opened file counts as unchanged, and the caret starts at the top.
    Editor()->document()->setModified(false);
    Editor()->moveCursor(QTextCursor::Start);
    EditorSelectionChange();
    if (converted)
        LngMessageDlg(Text("MsgRtfConversion"), mtInformation, MsgButtons({mbOK}), 0);
    return true;
}

void TfrmTextEditor::mnuFileSaveClick() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    dialog.setNameFilters(Text("TxtSaveFilter").split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveFile(dialog.selectedFiles().constFirst());
}

// The RTF comes from EditorRtf, so an empty editor writes an empty file. Success clears the
// modified flag and refreshes the command states.
bool TfrmTextEditor::SaveFile(const QString &FileName) {
    // Through a file beside it: a failed save leaves the old file whole.
    if (WriteFileAtomically(FileName, EditorRtf())) {
        Editor()->document()->setModified(false);
        UpdateCommandStates();
        return true;
    }
    DebugLog(QStringLiteral("TextEditor: cannot save ") + FileName);
    LngMessageDlg(Replaced(Text("MsgSaveError"), FileName), mtError, MsgButtons({mbOK}), 0);
    return false;
}

// Does nothing when no text database was set up.
void TfrmTextEditor::mnuFileSaveDatabaseClick() {
    if (database_)
        TextDatabasePanel()->SaveToDatabase(EditorRtf());
}

// ---------------------------------------------------------------------------
// Templates, colour, extras

void TfrmTextEditor::mnuEditAddTemplateClick() {
    // The detailed error goes to the log only; the user sees the general template message.
    QString error;
    if (!AddFormatTemplate(Editor(), Text("TxtFormatTemplate"), &error)) {
        DebugLog(QStringLiteral("TextEditor: format template not added: ") + error);
        LngMessageDlg(Text("MsgTemplateError"), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    // The template box is reloaded so that the new template can be chosen at once.
    cbFormatTemplates_->LoadTemplates();
    EditorSelectionChange();
}

void TfrmTextEditor::mnuEditTemplatesClick() {
    // The box is reloaded only when the templates editor returns true.
    if (ShowFormatTemplatesEditor(this))
        cbFormatTemplates_->LoadTemplates();
    EditorSelectionChange();
}

// The current colour comes from the button's properties. When it is not known, the popup starts
// with no choice. Cancelling, or closing with no choice, changes nothing. clNone stands for the
// automatic colour and removes the text's own colour.
void TfrmTextEditor::tbColorClick() {
    TZuToolbarButton *button = Button(QStringLiteral("tbColor"));
    const QColor current = button->property("Color").value<QColor>();
    TColor color = button->property("ColorKnown").toBool() ? RgbToWinColor(current.rgb()) : kNoColorChoice;
    if (!ShowColorPopup(button, color, cpoNoPipette) || color == kNoColorChoice)
        return;
    QTextCharFormat f;
    if (color == clNone)
        f.clearForeground(); // automatic
    else
        f.setForeground(QColor::fromRgb(WinColorToRgb(color)));
    // Only the automatic choice leaves no brush, because a set colour always gives a solid one.
    if (f.foreground().style() == Qt::NoBrush) {
        // Merging cannot take a property away: set the format without it.
        QTextCursor c = Editor()->textCursor();
        if (!c.hasSelection()) {
            // With no selection, only the format for the next typed characters loses its colour.
            QTextCharFormat typed = Editor()->currentCharFormat();
            typed.clearForeground();
            Editor()->setCurrentCharFormat(typed);
        } else {
            c.beginEditBlock();
            const int start = c.selectionStart(), end = c.selectionEnd();
            // Goes one character at a time so that each keeps its own other properties. A
            // selection of 5..8 becomes three cursors, at 5, 6 and 7. The edit block makes this
            // one undo step.
            for (int pos = start; pos < end;) {
                QTextCursor run(Editor()->document());
                run.setPosition(pos);
                run.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                QTextCharFormat one = run.charFormat();
                one.clearForeground();
                run.setCharFormat(one);
                ++pos;
            }
            c.endEditBlock();
        }
        EditorSelectionChange();
        return;
    }
    // A real colour is merged onto the selection.
    MergeCharFormat(f);
}

void TfrmTextEditor::mnuExtrasSpellCheckClick() {
    if (!spell_)
        return;
    // A false result beeps and shows the "check done" message.
    const bool met = spell_->CheckText();
    EditorSelectionChange();
    if (!met) {
        ZuBeep();
        LngMessageDlg(Text("MsgSpellCheckDone"), mtInformation, MsgButtons({mbOK}), 0);
    }
}

void TfrmTextEditor::mnuExtrasSpellOptionsClick() {
    if (spell_)
        spell_->ShowOptions();
}

void TfrmTextEditor::mnuExtrasWordCountClick() {
    if (!spell_)
        return;
    QString msg = Text("MsgWordCount");
    // The message's "%d" becomes the count of words.
    msg.replace(QStringLiteral("%d"), QString::number(spell_->WordCount()));
    LngMessageDlg(msg, mtInformation, MsgButtons({mbOK}), 0);
}

void TfrmTextEditor::mnuExtrasWindowColorClick() {
    // Flips only the inverse bit; the other option bits stay, and the background is redrawn.
    TextOptions ^= kTextOptionInverse;
    ApplyWindowColor();
}

void TfrmTextEditor::mnuHelpIndexClick() { ShowHelp(QStringLiteral("texteditor")); }

// ---------------------------------------------------------------------------
// Pop-up menu

void TfrmTextEditor::ShowPopup(const QPoint &LocalPos, const QPoint &GlobalPos, bool OverTree) {
    // Over the editor with no selection, the caret moves to the clicked character. Negative
    // coordinates leave the caret where it is.
    if (!OverTree) {
        TRichEdit *editor = Editor();
        // Without a selection the caret goes to the clicked character first.
        if (!editor->textCursor().hasSelection() && LocalPos.x() >= 0 && LocalPos.y() >= 0)
            editor->setTextCursor(editor->cursorForPosition(LocalPos));
    }
    PreparePopup(LocalPos, OverTree);
    QPoint at = GlobalPos;
    // A negative screen point shows the menu 50 pixels inside the form's left edge, half the
    // form's height down.
    if (at.x() < 0 || at.y() < 0)
        at = QPoint(frameGeometry().left() + 50, frameGeometry().top() + height() / 2);
    PopupMenuFor(popup_, OverTree ? static_cast<QObject *>(TextDatabasePanel()->VST()) : Editor(), at);
}

// Suggestion entries from the last time are removed first, so they do not pile up. Over the
// database tree, only the insert and delete entries show, enabled like the panel's buttons. Over
// the editor, the spelling entries show only for a misspelt word outside the simple spell-check
// mode, and the edit entries copy the enabled state of the main menu's actions.
void TfrmTextEditor::PreparePopup(const QPoint &, bool OverTree) {
    // The suggestions of the last time go.
    for (QAction *a : popup_->actions())
        if (MenuTag(a) == ptSuggestion || MenuTag(a) == ptSuggestionSeparator) {
            popup_->removeAction(a);
            a->deleteLater();
        }
    const auto item = [this](int tag) { return FindPopupItemByTag(popup_, tag); };
    // An entry whose tag is not in the menu is skipped without error.
    const auto show = [&](int tag, bool visible, bool enabled = true) {
        if (QAction *a = item(tag)) {
            a->setVisible(visible);
            a->setEnabled(enabled);
        }
    };
    // This list is taken after the old suggestions are gone, so its first entry is where the new
    // ones go.
    const QList<QAction *> all = popup_->actions();
    if (OverTree) {
        for (QAction *a : all)
            a->setVisible(false);
        show(ptInsertText, true, TextDatabasePanel()->tbTextInsert()->isEnabled());
        show(ptDeleteText, true, TextDatabasePanel()->tbTextDelete()->isEnabled());
        return;
    }
    show(ptInsertText, false);
    show(ptDeleteText, false);
    QStringList suggestions;
    const bool simple = ReadProductSetting(QStringLiteral("simplespellcheck"), QStringLiteral("engine")) == u"1";
    const bool misspelt = spell_ && !simple && spell_->GetSuggestions(suggestions);
    show(ptIgnore, misspelt);
    show(ptAdd, misspelt);
    show(ptSpellCheck, spell_ != nullptr);
    // The separators after the word's entries and after the check.
    int separators = 0;
    for (QAction *a : all)
        if (MenuTag(a) == ptSeparator)
            a->setVisible(separators++ == 0 ? misspelt : spell_ != nullptr);
    const std::pair<int, const char *> edits[] = {{ptCut, "mnuEditCut"},       {ptCopy, "mnuEditCopy"},
                                                  {ptPaste, "mnuEditPaste"},   {ptDelete, "mnuEditDelete"},
                                                  {ptSelectAll, "mnuEditSelectAll"}};
    for (const auto &[tag, name] : edits)
        show(tag, true, Action(QLatin1String(name))->isEnabled());
    if (!misspelt)
        return;
    // The word's suggestions on top, each replacing the word.
    QAction *before = all.value(0);
    QList<QAction *> added;
    if (suggestions.isEmpty()) {
        // An empty list of suggestions still shows one disabled entry, so the top block never
        // appears empty.
        auto *none = new QAction(Text("TxtNoSuggestions"), popup_);
        none->setEnabled(false);
        SetMenuTag(none, ptSuggestion);
        added << none;
    }
    for (const QString &s : suggestions) {
        // A '&' is doubled so that it shows as itself rather than marking a shortcut; "R&D" is
        // shown as "R&&D". The data keeps the word unchanged for the replacement.
        auto *a = new QAction(QString(s).replace(u'&', QStringLiteral("&&")), popup_);
        a->setData(s);
        SetMenuTag(a, ptSuggestion);
        connect(a, &QAction::triggered, this, [this, a] { PopupClick(a); });
        added << a;
    }
    auto *separator = new QAction(popup_);
    separator->setSeparator(true);
    SetMenuTag(separator, ptSuggestionSeparator);
    added << separator;
    popup_->insertActions(before, added);
}

// Acts by the entry's tag. The three spelling entries act on SuggestionWord; a suggestion replaces
// that word with the entry's stored text. The formatting display is refreshed after every click,
// including an unknown tag.
void TfrmTextEditor::PopupClick(QAction *Item) {
    const int tag = MenuTag(Item);
    switch (tag) {
    case ptIgnore:
        if (spell_)
            spell_->IgnoreWord(spell_->SuggestionWord());
        break;
    case ptAdd:
        if (spell_)
            spell_->AddWord(spell_->SuggestionWord());
        break;
    case ptSpellCheck: mnuExtrasSpellCheckClick(); break;
    case ptCut: mnuEditCutClick(); break;
    case ptCopy: mnuEditCopyClick(); break;
    case ptPaste: Paste(); break;
    case ptDelete: mnuEditDeleteClick(); break;
    case ptSelectAll: mnuEditSelectAllClick(); break;
    case ptInsertText: TextDatabasePanel()->tbTextInsertClick(); break;
    case ptDeleteText: TextDatabasePanel()->tbTextDeleteClick(); break;
    case ptSuggestion:
        if (spell_)
            spell_->ReplaceWord(spell_->SuggestionWord(), Item->data().toString());
        break;
    default: break;
    }
    EditorSelectionChange();
}

// ---------------------------------------------------------------------------
// OK

bool TfrmTextEditor::ConfirmOk() {
    // Without a spell checker OK always passes and the warning stays Keep.
    if (!spell_)
        return true;
    // With no user settings the options are 0, so no question is asked.
    const int options = UserSettings() ? UserIniReadInteger(QStringLiteral("settings"), QStringLiteral("spellcheck")) : 0;
    // The question comes only when bit 1 of settings/spellcheck is set, the element has not opted
    // out, and errors remain; otherwise the warning is cleared.
    if (!(options & 1) || (TextOptions & kTextOptionNoSpellCheck) || !spell_->HasErrors()) {
        SpellingWarning = TSpellingWarning::Clear;
        return true;
    }
    int choice = 0;
    const int result = LngRadioDlg(Text("MsgSpellError"), mtWarning, MsgButtons({mbOK, mbCancel}), 0, QString(),
                                   Text("TxtSpellError"), choice);
    // Closed without a choice: the text stays open for editing.
    if (result != mrOk)
        return false;
    // Choice 0 checks again and sets the warning only if errors remain. Choice 1 sets the warning.
    // Choice 2 clears it and marks this element as opted out. Any other choice clears bit 1 for
    // every text, so options 5 is written as 4.
    switch (choice) {
    case 0:
        spell_->CheckText();
        EditorSelectionChange();
        SpellingWarning = spell_->HasErrors() ? TSpellingWarning::Set : TSpellingWarning::Clear;
        break;
    case 1: SpellingWarning = TSpellingWarning::Set; break;
    case 2:
        SpellingWarning = TSpellingWarning::Clear;
        TextOptions |= kTextOptionNoSpellCheck;
        break;
    default:
        UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("spellcheck"), options & ~1, true);
        SpellingWarning = TSpellingWarning::Clear;
        break;
    }
    return true;
}
