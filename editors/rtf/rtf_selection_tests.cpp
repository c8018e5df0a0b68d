/*
 * Exercises the two selection-replacing functions on an editor that holds "Hello world" with
 * "world" selected. Each test checks the text that results, where the caret ends, and that one
 * undo brings back the original text, which shows the insertion was a single step. The RTF test
 * also covers input that is not RTF, input that is too deeply nested, and a null editor.
 */
#include "editors/rtf/rtf_selection.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// An editor holding "Hello world" with "world" selected.
std::unique_ptr<QTextEdit> EditorWithSelection() {
    auto edit = std::make_unique<QTextEdit>();
    edit->setPlainText(QStringLiteral("Hello world"));
    QTextCursor c = edit->textCursor();
    // Anchor at 6 and position at 11, which selects the five letters of "world".
    c.setPosition(6);
    c.setPosition(11, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    return edit;
}

TEST(RtfSelection, RtfReplacesTheSelectionAsOneStep) {
    auto edit = EditorWithSelection();
    // The RTF holds "dear ", a bold "bold", a paragraph break and "second", which should replace
    // "world".
    ASSERT_TRUE(InsertRtfAtSelection(edit.get(), "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 dear {\\b bold}\\par second}"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello dear bold\nsecond"));
    QTextCursor probe(edit->document());
    // charFormat reports the character before position 13. That is inside "bold", since "Hello
    // dear " takes positions 0 to 10.
    probe.setPosition(13);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    // 6 + 5 + 4 + 1 + 6 = 22: "Hello ", "dear ", "bold", the break and "second".
    EXPECT_EQ(edit->textCursor().position(), 22); // after the inserted text
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello world"));
    // Text that is not RTF comes in as plain text.
    auto other = EditorWithSelection();
    ASSERT_TRUE(InsertRtfAtSelection(other.get(), "plain {x}"));
    EXPECT_EQ(other->toPlainText(), QStringLiteral("Hello plain {x}"));
    // RTF nested too deep is refused and changes nothing.
    auto deep = EditorWithSelection();
    // 5000 opening braces after the RTF header. The read fails, so the call returns false and the
    // text stays as it was.
    EXPECT_FALSE(InsertRtfAtSelection(deep.get(), "{\\rtf1 " + QByteArray(5000, '{')));
    EXPECT_EQ(deep->toPlainText(), QStringLiteral("Hello world"));
    EXPECT_FALSE(InsertRtfAtSelection(nullptr, "{\\rtf1 x}"));
}

TEST(RtfSelection, UnicodeTextReplacesTheSelection) {
    auto edit = EditorWithSelection();
    // The CRLF between the two runs of non-ASCII text must give exactly one paragraph break, hence
    // two blocks.
    ASSERT_TRUE(InsertTextAtSelection(edit.get(), QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd\r\n\u00e9")));
    EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("Hello \u05e9\u05dc\u05d5\u05dd\n\u00e9"));
    EXPECT_EQ(edit->document()->blockCount(), 2);
    // A single undo returns to the original text, so the CRLF handling and the insertion form one
    // step.
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello world"));
}

} // namespace
