// The text editor as a real window on the demo project, driven with
// xdotool in the English and the Hebrew interface: Hebrew typed into a
// text element, formatted by keyboard, template and pop-up, a text of the
// database, checked against unrtf and against the page; spelling on OK;
// rich text pasted from xclip.

#include "tests/support/gui_session.h"

#include "core/util/ini_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>

#include <functional>

namespace {

QRect Rect(const QStringList &f, int first = 1) {
    return QRect(f.value(first).toInt(), f.value(first + 1).toInt(), f.value(first + 2).toInt(),
                 f.value(first + 3).toInt());
}

// Rows of near-black ink (not the red of the spelling underline, not the
// page's coloured background), each band with its left and right.
struct Band {
    int top = 0, bottom = 0, left = 0, right = 0;
};
std::vector<Band> InkBands(const QImage &image) {
    std::vector<Band> bands;
    bool open = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::max({qRed(p), qGreen(p), qBlue(p)}) < 80) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left < 0) {
            open = false;
            continue;
        }
        if (!open)
            bands.push_back({y, y, left, right});
        open = true;
        Band &b = bands.back();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
    }
    // Specks (a dot of a letter, a caret) are no lines.
    std::vector<Band> lines;
    for (const Band &b : bands)
        if (b.bottom - b.top >= 3)
            lines.push_back(b);
    return lines;
}

// A program on the test display (xclip), its input from a file.
bool RunOnTestDisplay(const QString &program, const QStringList &args, const QString &input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), vtest::GuiDisplay());
    p.setProcessEnvironment(env);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    // xclip stays behind to serve the clipboard: nothing may wait for its output.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

QString DecodeEntities(QString html) {
    static const QRegularExpression entity(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        const uint code = m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16);
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        last = m.capturedEnd();
    }
    return out + html.mid(last);
}

class TextEditorOnScreen : public vtest::DemoOnScreenTest {
protected:
    TextEditorOnScreen() : DemoOnScreenTest(QStringLiteral("editors")) {}

    void SetUp() override {
        DemoOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFileInfo::exists(inst_.Folder() + QStringLiteral("/inst/data/projects/Demo book.vbk")))
            GTEST_SKIP() << "the demo project is not built";
    }
    // A value of the user's settings before the program starts.
    void UserValue(const QString &section, const QString &key, const QString &value) {
        QDir().mkpath(QFileInfo(inst_.UserIni()).absolutePath());
        const QString source = QFileInfo::exists(inst_.UserIni()) ? inst_.UserIni()
                                                                     : inst_.Folder() + QStringLiteral("/inst/volumbra.ini");
        TZuMemIniFile ini(source);
        ini.WriteString(section, key, value);
        ini.Rename(inst_.UserIni(), false);
        ini.UpdateFile();
    }
    void ProductValue(const QString &section, const QString &key, const QString &value) {
        TZuMemIniFile ini(inst_.Folder() + QStringLiteral("/inst/data/license.dat"));
        ini.WriteString(section, key, value);
        ini.UpdateFile();
    }
    static QStringList Ask(vtest::TGuiDriver &app, const QStringList &command) {
        app.Send(command);
        return app.WaitLine(command.value(0));
    }
    // The editor's state once Done holds of it (the keys and clicks sent
    // before reach the program on another way than the question).
    static QStringList StateWhen(vtest::TGuiDriver &app, const std::function<bool(const QStringList &)> &Done) {
        QStringList s;
        for (int i = 0; i < 60; ++i) {
            s = Ask(app, {QStringLiteral("state")});
            if (Done(s))
                break;
            QThread::msleep(100);
        }
        return s;
    }
    static void Keys(const QString &window, const QString &keys) {
        vtest::Key(window, keys);
        vtest::SyncDisplay();
    }

    static void ClickScreen(const QRect &r, int button = 1, int clicks = 1) {
        vtest::MouseMoveOnScreen(r.center().x(), r.center().y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                        QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
        vtest::SyncDisplay();
    }
    static void ClickIn(vtest::TGuiDriver &app, const QString &window, const QString &child, int clicks = 1) {
        const QRect r = Rect(Ask(app, {QStringLiteral("child"), child}), 2);
        ASSERT_FALSE(r.isEmpty()) << child.toStdString() << app.Transcript().toStdString();
        vtest::MouseMove(window, r.center().x(), r.center().y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        vtest::SyncDisplay();
    }
    // The rendered element cropped out of its spread with ImageMagick.
    QImage RenderedElement(vtest::TGuiDriver &app, const QString &name) {
        const QStringList r = Ask(app, {QStringLiteral("render")});
        const QRect box = Rect(r, 2);
        if (r.value(1).isEmpty() || box.isEmpty())
            return {};
        const QString crop = vtest::ScreenshotFile(name);
        const vtest::ToolResult c = vtest::RunTool(
            QStringLiteral("convert"), {r.value(1), QStringLiteral("-crop"),
                                        QStringLiteral("%1x%2+%3+%4").arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y()),
                                        QStringLiteral("+repage"), crop});
        EXPECT_EQ(c.exitCode, 0) << c.err.toStdString();
        QFile::copy(r.value(1), vtest::ScreenshotFile(name + QStringLiteral("-spread")));
        const QImage image(crop);
        EXPECT_FALSE(image.isNull()) << r.join(u' ').toStdString() << c.err.toStdString() << c.out.toStdString();
        return image.convertToFormat(QImage::Format_RGB32);
    }
};

// Compares the lines of the editor's box with the lines of the rendered
// element: as many, each as wide against its box.
void ExpectSameLines(const QImage &editor, const QImage &page) {
    const std::vector<Band> a = InkBands(editor), b = InkBands(page);
    ASSERT_GE(a.size(), 2u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((a[i].right - a[i].left + 1) / double(editor.width()),
                    (b[i].right - b[i].left + 1) / double(page.width()), 0.04);
    }
}

} // namespace

namespace {

const QString kTyped = QStringLiteral(
    "\u05E7\u05D9\u05E5 \u05DC\u05D9\u05D3 \u05D4\u05D9\u05DD \u05E2\u05DD \u05D9\u05DE\u05D9\u05DD "
    "\u05D0\u05E8\u05D5\u05DB\u05D9\u05DD \u05D5\u05E2\u05E8\u05D1\u05D9\u05DD \u05D7\u05DE\u05D9\u05DD "
    "\u05E2\u05DC \u05D4\u05D7\u05D5\u05E3 \u05D1\u05D9\u05EA\u05EA\u05EA \u05D5\u05E9\u05DE\u05E9 "
    "\u05D1\u05DB\u05DC \u05D1\u05D5\u05E7\u05E8 \u05D5\u05D9\u05D5\u05DD");
const QString kMisspelt = QStringLiteral("\u05D1\u05D9\u05EA\u05EA\u05EA");
const QString kLastWord = QStringLiteral("\u05D5\u05D9\u05D5\u05DD");
const QString kSaying = QStringLiteral("\u05D7\u05D1\u05E8 \u05D8\u05D5\u05D1");

// On the demo book's Hebrew text, in either interface: Hebrew typed with
// xdotool, the body template, the last word bold and the paragraphs right
// aligned by keyboard, a misspelt word corrected from the pop-up, a saying
// of the text database; unrtf reads the sent RTF back, the page breaks the
// lines as the editor did, and one undo brings the old text back.
TEST_F(TextEditorOnScreen, HebrewOnTheDemoText) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/he_IL.dic")))
        GTEST_SKIP() << "Debian's Hebrew dictionary is not installed";
    VTEST_REQUIRE_TOOL("unrtf");
    VTEST_REQUIRE_TOOL("convert");
    VTEST_REQUIRE_TOOL("setxkbmap");
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        QFile::remove(inst_.UserIni());
        SetLanguage(QLatin1String(language));
        UserValue(QStringLiteral("settings"), QStringLiteral("spellcheck"), QStringLiteral("2"));
        UserValue(QStringLiteral("texteditor"), QStringLiteral("splitter1"), QStringLiteral("1;240"));
        auto app = Start({QStringLiteral("texteditor"), QStringLiteral("hebrew")});
        const QString w = app->WaitWindow(QStringLiteral("texteditor"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        const QStringList opened = Ask(*app, {QStringLiteral("state")});
        const QString original = opened.value(1);
        vtest::Screenshot(w, QStringLiteral("texteditor-open-%1").arg(QLatin1String(language)));

        // Typed after deleting everything: still in the element's font.
        Keys(w, QStringLiteral("ctrl+a"));
        Keys(w, QStringLiteral("Delete"));
        ASSERT_TRUE(vtest::TypeText(w, kTyped, 90));
        const QStringList typed = StateWhen(*app, [](const QStringList &s) { return s.value(1) == kTyped; });
        ASSERT_EQ(typed.value(1), kTyped) << app->Transcript().toStdString();
        EXPECT_EQ(typed.value(5), opened.value(5));
        vtest::Screenshot(w, QStringLiteral("texteditor-retyped-%1").arg(QLatin1String(language)));

        // The body template on all of it.
        Keys(w, QStringLiteral("ctrl+a"));
        ClickIn(*app, w, QStringLiteral("cbFormatTemplates"));
        ClickScreen(Rect(Ask(*app, {QStringLiteral("templaterow"), QStringLiteral("1")})));
        EXPECT_EQ(StateWhen(*app, [](const QStringList &s) { return s.value(5) == u"DejaVu Sans"; }).value(5),
                  QStringLiteral("DejaVu Sans"));

        // The last word bold by keyboard: in a right-to-left line the word
        // before the caret lies to its right.
        Keys(w, QStringLiteral("ctrl+End"));
        Keys(w, QStringLiteral("ctrl+shift+Right"));
        QStringList s = StateWhen(*app, [](const QStringList &s) { return s.value(2) == kLastWord; });
        ASSERT_EQ(s.value(2), kLastWord) << app->Transcript().toStdString();
        Keys(w, QStringLiteral("ctrl+b"));
        EXPECT_EQ(StateWhen(*app, [](const QStringList &s) { return s.value(4) == u"1"; }).value(4), QStringLiteral("1"));

        // The misspelt word, corrected from the pop-up (with the Hebrew
        // dictionary, which the English interface does not check at first).
        Ask(*app, {QStringLiteral("dictionary"), QStringLiteral("hebrew")});
        const QStringList caret = Ask(*app, {QStringLiteral("caret"), QString::number(kTyped.indexOf(kMisspelt) + 2)});
        vtest::Click(w, caret.value(1).toInt(), caret.value(2).toInt(), 1); // no selection any more
        StateWhen(*app, [](const QStringList &s) { return s.value(2).isEmpty(); });
        vtest::Click(w, caret.value(1).toInt(), caret.value(2).toInt(), 3);
        QStringList popup;
        for (int i = 0; i < 50 && popup.value(1) != u"1"; ++i)
            popup = Ask(*app, {QStringLiteral("popup")});
        ASSERT_EQ(popup.value(1), QStringLiteral("1")) << app->Transcript().toStdString();
        vtest::Screenshot(QStringLiteral("root"), QStringLiteral("texteditor-popup-%1").arg(QLatin1String(language)));
        const QString suggestion = popup.value(2).section(u'|', 0, 0).section(u':', 1);
        ASSERT_TRUE(popup.value(2).startsWith(QStringLiteral("768:"))) << app->Transcript().toStdString();
        ClickScreen(Rect(Ask(*app, {QStringLiteral("popupitem"), QStringLiteral("0")})));
        QString expected = kTyped;
        expected.replace(kMisspelt, suggestion);
        EXPECT_EQ(StateWhen(*app, [&](const QStringList &s) { return s.value(1) == expected; }).value(1), expected);

        // A saying of the database at the end.
        Keys(w, QStringLiteral("ctrl+End"));
        const QRect node = Rect(Ask(*app, {QStringLiteral("node"), kSaying}), 1);
        ASSERT_FALSE(node.isEmpty()) << app->Transcript().toStdString();
        vtest::MouseMove(w, node.center().x(), node.center().y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        vtest::SyncDisplay();
        EXPECT_TRUE(StateWhen(*app, [](const QStringList &s) { return s.value(1).contains(kSaying); }).value(1).contains(kSaying))
            << app->Transcript().toStdString();

        // All of it right aligned, by keyboard.
        Keys(w, QStringLiteral("ctrl+a"));
        Keys(w, QStringLiteral("ctrl+r"));
        Keys(w, QStringLiteral("ctrl+Home"));
        s = StateWhen(*app, [](const QStringList &s) { return s.value(3) == u"2" && s.value(2).isEmpty(); });
        EXPECT_EQ(s.value(3), QStringLiteral("2"));
        const QRect box = QRectF(s.value(7).toDouble(), s.value(8).toDouble(), s.value(9).toDouble(),
                                 s.value(10).toDouble()).toAlignedRect();
        QThread::msleep(300); // the repaint after the last key
        vtest::SyncDisplay();
        const QImage shot = vtest::Screenshot(w, QStringLiteral("texteditor-hebrew-%1").arg(QLatin1String(language)));
        ASSERT_FALSE(shot.isNull());
        const QImage edited = shot.copy(box);
        edited.save(vtest::ScreenshotFile(QStringLiteral("texteditor-box-%1").arg(QLatin1String(language))));

        ClickIn(*app, w, QStringLiteral("btOK"));
        const QStringList result = app->WaitLine(QStringLiteral("result"));
        ASSERT_EQ(result.value(1), QStringLiteral("1")) << app->Transcript().toStdString();

        // unrtf reads what the text command got: the typed Hebrew, the bold word in <b>.
        const vtest::ToolResult html = vtest::RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), result.value(2)});
        ASSERT_EQ(html.exitCode, 0) << html.err.toStdString();
        QString decoded = DecodeEntities(QString::fromUtf8(html.out));
        decoded.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        const QString body = decoded;
        QString withoutTags = body;
        withoutTags.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString());
        for (const QString &word : expected.split(u' '))
            EXPECT_TRUE(withoutTags.contains(word)) << word.toStdString();
        EXPECT_TRUE(withoutTags.contains(kSaying));
        vtest::WriteFileBytes(vtest::ScreenshotFile(QStringLiteral("texteditor-unrtf-%1").arg(QLatin1String(language))) + QStringLiteral(".html"), html.out);
        // unrtf nests its font tags inside the bold one.
        const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"), QRegularExpression::DotMatchesEverythingOption);
        QStringList boldTexts;
        for (auto it = bold.globalMatch(body); it.hasNext();)
            boldTexts << it.next().captured(1).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed();
        EXPECT_TRUE(boldTexts.contains(kLastWord)) << boldTexts.join(u'|').toStdString();

        // The page breaks the text as the editor did.
        const QImage page = RenderedElement(*app, QStringLiteral("texteditor-element-%1").arg(QLatin1String(language)));
        ASSERT_FALSE(page.isNull()) << app->Transcript().toStdString();
        ExpectSameLines(edited, page);

        // One undo: the old text and its alignment.
        const QStringList undone = Ask(*app, {QStringLiteral("undo")});
        EXPECT_EQ(undone.value(1), original);
        EXPECT_EQ(undone.value(2), QStringLiteral("1"));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// OK with a spelling error: the question with its four choices; "never
// again" clears bit 1 of the settings (crudini reads it) and the next OK
// asks nothing.
TEST_F(TextEditorOnScreen, NeverAskAgainAboutSpelling) {
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "Debian's English dictionary is not installed";
    VTEST_REQUIRE_TOOL("crudini");
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        QFile::remove(inst_.UserIni());
        SetLanguage(QLatin1String(language));
        UserValue(QStringLiteral("settings"), QStringLiteral("spellcheck"), QStringLiteral("3"));
        auto app = Start({QStringLiteral("texteditor"), QStringLiteral("english")});
        const QString w = app->WaitWindow(QStringLiteral("texteditor"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        Keys(w, QStringLiteral("ctrl+End"));
        ASSERT_TRUE(vtest::TypeText(w, QStringLiteral(" Our hosue."), 90));
        ClickIn(*app, w, QStringLiteral("btOK"));
        const QString message = app->WaitWindow(QStringLiteral("modal MessageForm"));
        ASSERT_FALSE(message.isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(message, QStringLiteral("texteditor-spellerror-%1").arg(QLatin1String(language)));
        ClickIn(*app, message, QStringLiteral("Radiobutton4"));
        ClickIn(*app, message, QStringLiteral("OK"));
        const QStringList result = app->WaitLine(QStringLiteral("result"));
        EXPECT_EQ(result.value(1), QStringLiteral("1")) << app->Transcript().toStdString();
        const vtest::ToolResult get = vtest::RunTool(
            QStringLiteral("crudini"), {QStringLiteral("--get"), inst_.UserIni(), QStringLiteral("settings"),
                                        QStringLiteral("spellcheck")});
        EXPECT_EQ(get.out.trimmed(), "2") << get.err.toStdString();

        // Once more: OK closes at once.
        app->Send({QStringLiteral("again")});
        const QString again = app->WaitWindow(QStringLiteral("texteditor"));
        ASSERT_FALSE(again.isEmpty()) << app->Transcript().toStdString();
        ClickIn(*app, again, QStringLiteral("btOK"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("1"));
        EXPECT_EQ(app->Transcript().count(QStringLiteral("modal\tMessageForm")) +
                      app->Transcript().count(QStringLiteral("modal MessageForm")),
                  1)
            << app->Transcript().toStdString();
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

// Rich text from another program (xclip): in a font the book may not use
// it arrives in an allowed one, with the information; with rich paste off
// it arrives plain.
TEST_F(TextEditorOnScreen, PasteFromXclip) {
    VTEST_REQUIRE_TOOL("xclip");
    const QString rtf = Path(QStringLiteral("clip.rtf"));
    vtest::WriteFileBytes(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Comic Sans MS;}}\\f0\\fs36 Pasted words\\par}");
    const auto offer = [&rtf] {
        EXPECT_TRUE(RunOnTestDisplay(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                               QStringLiteral("-t"), QStringLiteral("text/rtf")},
                                     rtf));
    };
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain);
        QFile::remove(inst_.UserIni());
        SetLanguage(QStringLiteral("english"));
        UserValue(QStringLiteral("settings"), QStringLiteral("spellcheck"), QStringLiteral("0"));
        ProductValue(QStringLiteral("engine"), QStringLiteral("nortfpaste"), plain ? QStringLiteral("1") : QStringLiteral("0"));
        auto app = Start({QStringLiteral("texteditor"), QStringLiteral("english")});
        const QString w = app->WaitWindow(QStringLiteral("texteditor"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        Keys(w, QStringLiteral("ctrl+a"));
        Keys(w, QStringLiteral("Delete"));
        offer();
        Keys(w, QStringLiteral("ctrl+v"));
        const QString message = app->WaitWindow(QStringLiteral("modal MessageForm"));
        ASSERT_FALSE(message.isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(message, QStringLiteral("texteditor-paste-%1").arg(plain ? u"plain" : u"rich"));
        ClickIn(*app, message, QStringLiteral("OK"));
        const QStringList s = Ask(*app, {QStringLiteral("state")});
        EXPECT_EQ(s.value(1), QStringLiteral("Pasted words"));
        EXPECT_NE(s.value(5), QStringLiteral("Comic Sans MS"));
        // Rich text in the default font of [fonts]; plain text in the format at the caret.
        if (!plain) {
            EXPECT_EQ(s.value(5), QStringLiteral("DejaVu Sans"));
        }
        Keys(w, QStringLiteral("Escape"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0"));
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
}

} // namespace
