/*
 * Checks that GetClipboardRtfText and GetClipboardWideText read the offered clipboard formats
 * under the ANSI code page 1252. Rich text is read from text/rtf or application/rtf, and without
 * it the text is taken in ANSI form; both results stop at the first zero byte. With no rich text
 * the wide result keeps its old value, and with no data at all the rich text becomes empty.
 */
#include "core/util/clipboard.h"
#include "core/util/codepage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ClipboardText : public ::testing::Test {
protected:
    // Cleared so later tests do not see data offered here.
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
    static void Offer(std::initializer_list<std::pair<const char *, QByteArray>> formats) {
        // setMimeData takes ownership of the object, so it is not deleted here.
        auto *data = new QMimeData;
        for (const auto &[type, bytes] : formats)
            data->setData(QLatin1String(type), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

TEST_F(ClipboardText, RichTextFirstThenTextCutAtZero) {
    // Eighteen bytes with a zero after the closing brace; the expected result ends at that zero.
    const QByteArray rtf("{\\rtf1 Hello}\0junk", 18);
    const struct {
        const char *name;
        std::function<void()> offer;
        QByteArray rtf;
        QString wide;
    } cases[] = {
        {"rtf and text", [&] { Offer({{"text/rtf", rtf}, {"text/plain;charset=utf-8", "Hello \xC3\xA9"}}); },
         "{\\rtf1 Hello}", QStringLiteral("Hello \u00E9")},
        {"application/rtf", [&] { Offer({{"application/rtf", "{\\rtf1 x}"}}); }, "{\\rtf1 x}", QStringLiteral("kept")},
        {"UTF-8 text only", [&] { Offer({{"text/plain", QByteArray("Gr\xC3\xBC\xC3\x9F" "e\0x", 9)}}); },
         WideToAnsi(QStringLiteral("Gr\u00FC\u00DFe")), QStringLiteral("Gr\u00FC\u00DFe")},
        {"ANSI text", [&] { Offer({{"text/plain", "caf\xE9"}}); }, "caf\xE9", QStringLiteral("caf\u00E9")},
        {"nothing", [&] { QGuiApplication::clipboard()->clear(); }, "", QStringLiteral("kept")},
    };
    const int codePage = AnsiCodePage();
    // Fixed so the ANSI expectations do not depend on the machine; the old page is put back after
    // the loop.
    SetAnsiCodePage(1252);
    for (const auto &c : cases) {
        c.offer();
        // Seeded so each case shows whether the getter overwrote or kept the value.
        QByteArray gotRtf = "old";
        GetClipboardRtfText(gotRtf);
        EXPECT_EQ(gotRtf, c.rtf) << c.name;
        QString gotWide = QStringLiteral("kept");
        GetClipboardWideText(gotWide);
        EXPECT_EQ(gotWide, c.wide) << c.name;
    }
    SetAnsiCodePage(codePage);
}

} // namespace
