/*
 * Exercises the tip dialog end to end inside a temporary settings tree: a data folder with English
 * pages, a picture and a shared style sheet, plus user settings opened from a file. Each modal
 * call is driven by OnTip, which queues a zero-delay action that finds the active modal tip, acts
 * on it and rejects it if it is still open, so no test hangs in the event loop. The cases cover
 * what closing stores, which stored values suppress a tip, how Checked travels, texts per kind,
 * mirroring, token replacement, decoding, which resources the viewer loads and which links open
 * outside.
 */
#include "controls/dialogs/frm_tips.h"

#include "controls/dialogs/html_info_viewer.h"
#include "controls/i18n/form_language.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/codepage.h"
#include "core/util/ini_engine.h"
#include "tests/support/test_support.h"
#include "tests/support/url_catcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include <functional>

namespace {

class TipsTest : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        // Language lists and sections are cached globally, so both caches are cleared first;
        // otherwise texts from an earlier test could leak in.
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        InstallWidgetLanguageSupport();
        QDir().mkpath(Path("data/lang/english"));
        // Registers the test's data folder, which ExpandPath's {data} then resolves to for the
        // pages, the picture and ViewerAnchorClick.
        RegisterVirtualPath("data", Path("data"), 0);
        // English is the language, and the reminder tip starts switched on with the value 1.
        UseSettingsFiles(
            "[common]\r\ntag=1\r\nlanguage=english\r\n[messages]\r\nzuoreminder=1\r\n");
        ASSERT_TRUE(OpenUserSettings());
        // The chosen language is read from the same user settings file.
        SetLanguageIniFile(UserIni());
        // This colour is the marker later checks look for to prove the shared sheet was applied.
        vtest::WriteFileBytes(Path("data/lang/tips.css"), "p { color: #123456; }\n");
        QImage tip(32, 32, QImage::Format_ARGB32);
        tip.fill(Qt::yellow);
        ASSERT_TRUE(tip.save(Path("data/tip.png")));
        // The page links its style sheet through {ROOT} in upper case, so token replacement must
        // ignore letter case.
        WritePage(
            "english/tip_zuoreminder.html",
            "<html><head><link rel=\"stylesheet\" type=\"text/css\" "
            "href=\"{ROOT}/tips.css\"></head>"
            "<body><p>Saved.</p><p><a href=\"https://lab.example/x\">more</a></p></body></html>");
    }
    void TearDown() override {
        // The base class tears down first; the global language and message hooks are then reset so
        // later tests start without them.
        SettingsFilesTest::TearDown();
        SetLanguageIniFile({});
        SetLanguageApplier(nullptr);
        SetMessageDialogHost(nullptr);
    }
    QString UserIni() const { return Path("user/volumbra.ini"); }
    void WritePage(const QString &name, const QByteArray &html) {
        vtest::WriteFileBytes(Path("data/lang/" + name), html);
    }
    // Reads the file directly, past the open settings, to see only what has actually been flushed.
    static QString StoredOnDisk(const QString &file, const char *section, const char *key) {
        return TZuMemIniFile(file).ReadString(section, key);
    }
    // Runs Act on the tip window once the modal call below has opened it;
    // counts the windows seen.
    int shown_ = 0;
    void OnTip(std::function<void(TfrmTips &)> act) {
        // A zero-delay timer fires inside the modal call's own event loop; exec blocks, so the
        // action has to be queued before the call.
        QTimer::singleShot(0, [this, act] {
            // When no tip window is modal the action does nothing, and shown_ stays unchanged.
            auto *form = qobject_cast<TfrmTips *>(QApplication::activeModalWidget());
            if (!form)
                return;
            ++shown_;
            act(*form);
            // A failing action must not leave the test in the modal loop.
            if (form->isVisible())
                form->reject();
        });
    }
    // Sent synchronously; a key the widget ignores, such as Escape on a button, travels on to the
    // dialog's keyPressEvent.
    static void Press(QWidget *w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // The demo edition's language file, for the texts of the kinds.
    static void UseEditionTexts(TfrmTips &form) {
        // Turns off the default language file and reloads from the edition's file, so the per-kind
        // texts exist.
        TLanguageSource *src = form.LanguageSource();
        src->SetDefaultLanguageFile(false);
        src->SetLanguageFile(vtest::DataPath("../volumbra.lng"));
        src->ReloadLanguage();
    }
};

TEST_F(TipsTest, CloseStoresTheInverseOfTheBoxFlushed) {
    // A ticked box must store "0" and an unticked one "1".
    for (bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        OnTip([tick](TfrmTips &f) {
            f.chkbCheck()->setChecked(tick);
            f.btClose()->click();
        });
        EXPECT_TRUE(ShowTip(5, "tip_zuoreminder", "messages", "zuoreminder"));
        const QString expected = tick ? "0" : "1";
        EXPECT_EQ(UserIniReadString("messages", "zuoreminder"), expected);
        // Written through the open settings and flushed: the file holds it already.
        EXPECT_EQ(StoredOnDisk(UserIni(), "messages", "zuoreminder"), expected);
        // Reset, otherwise the second round's ShowTip would read "0" and show nothing.
        UserIniWriteValue("messages", "zuoreminder", "1", true);
    }
    // Both rounds reached the window, so neither result came from a suppressed tip.
    EXPECT_EQ(shown_, 2);
}

TEST_F(TipsTest, OnlyAStoredZeroSuppressesTheTip) {
    // A stored "0" hides the tip; a missing key, "1", an empty string and "no" all show it.
    const struct {
        const char *stored; // null: the key is missing
        bool shown;
    } cases[] = {{"0", false}, {nullptr, true}, {"1", true}, {"", true}, {"no", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        if (c.stored)
            UserIniWriteValue("messages", "spine", QString::fromLatin1(c.stored), false);
        else
            UserIniDeleteKey("messages", "spine");
        WritePage("english/tip_spine.html", "<p>Spine</p>");
        shown_ = 0;
        OnTip([](TfrmTips &f) { f.btClose()->click(); });
        EXPECT_EQ(ShowTip(4, "tip_spine", "messages", "spine"), c.shown);
        // Runs a queued action that a suppressed tip never consumed; it then finds no modal
        // window, so shown_ stays 0.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown_, c.shown ? 1 : 0);
    }
}

TEST_F(TipsTest, EscapeClosesWithOkAndWritesNothingTheCloseBoxCancels) {
    // The file's bytes are kept, to prove that neither Escape nor the close box writes anything.
    UserIniWriteValue("messages", "zuoreminder", "1", true);
    const QByteArray before = vtest::ReadFileBytes(UserIni());
    OnTip([](TfrmTips &f) {
        f.chkbCheck()->setChecked(true);
        // Escape reaches the dialog through the button and accepts, leaving the ticked box
        // unstored.
        Press(f.btClose(), Qt::Key_Escape);
    });
    EXPECT_TRUE(ShowTip(5, "tip_zuoreminder", "messages", "zuoreminder"));
    // Closing through the window rejects, so ShowTip returns false.
    OnTip([](TfrmTips &f) { f.close(); });
    EXPECT_FALSE(ShowTip(5, "tip_zuoreminder", "messages", "zuoreminder"));
    EXPECT_EQ(UserIniReadString("messages", "zuoreminder"), "1");
    // Releasing the settings writes back any pending change; the file must still equal its earlier
    // bytes.
    ReleaseSettings(); // writes back whatever the run changed
    EXPECT_EQ(vtest::ReadFileBytes(UserIni()), before);
}

TEST_F(TipsTest, ShowTipCheckedStartsFromCheckedAndReturnsTheBox) {
    // Each case gives the start value, whether to toggle, whether to cancel with the close box,
    // and then the expected result and Checked.
    const struct {
        bool start, toggle, closeBox;
        bool result, checked;
    } cases[] = {
        {false, false, false, true, false},
        {true, false, false, true, true},
        {false, true, false, true, true},
        {true, true, false, true, false},
        // Cancelled: Checked is left as it was.
        {false, true, true, false, false},
    };
    for (const auto &c : cases) {
        OnTip([c](TfrmTips &f) {
            EXPECT_EQ(f.chkbCheck()->isChecked(), c.start);
            // Toggling flips the starting value, so the expected Checked is start XOR toggle
            // unless the dialog is cancelled.
            if (c.toggle)
                f.chkbCheck()->toggle();
            if (c.closeBox)
                f.close();
            else
                Press(f.Viewer(), Qt::Key_Escape);
        });
        bool checked = c.start;
        // ShowTipChecked has no Section or Key, so the setting stays at the "1" written in SetUp.
        EXPECT_EQ(ShowTipChecked(1, "tip_zuoreminder", checked), c.result);
        EXPECT_EQ(checked, c.checked);
    }
    // Nothing of it reaches the settings.
    EXPECT_EQ(UserIniReadString("messages", "zuoreminder"), "1");
}

TEST_F(TipsTest, AMissingPageShowsNothing) {
    // The queued action only runs at processEvents below, and it finds no modal tip because none
    // was opened.
    OnTip([](TfrmTips &f) { f.btClose()->click(); });
    EXPECT_FALSE(ShowTip(5, "tip_none", "messages", "zuoreminder"));
    bool checked = true;
    // A missing information page returns false and leaves Checked at true.
    EXPECT_FALSE(ShowHtmlInfo(8, Path("nowhere/index.html"), checked));
    EXPECT_TRUE(checked);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_, 0);
}

TEST_F(TipsTest, CaptionHeaderAndCheckBoxFollowTheKind) {
    for (const char *name : {"tip_creativemode", "tip_bleed"})
        vtest::WriteFileBytes(
            Path(QStringLiteral("data/lang/english/%1.html").arg(QLatin1String(name))), "<p>x</p>");
    vtest::WriteFileBytes(Path("update/index.html"), "<p>New</p>");
    // Expected texts come straight from the edition's language file; each is a semicolon list read
    // with a zero-based section, so kind k uses k - 1.
    const QString captions =
        GetLngTextW(vtest::DataPath("../volumbra.lng"), "ENGLISH", "frmTips", "TxtCaption");
    const QString labels =
        GetLngTextW(vtest::DataPath("../volumbra.lng"), "ENGLISH", "frmTips", "TxtLabel");
    const QString checks =
        GetLngTextW(vtest::DataPath("../volumbra.lng"), "ENGLISH", "frmTips", "TxtCheckState");
    ASSERT_FALSE(IsMissingText(captions));
    const QString formCheck =
        GetLngTextW(vtest::DataPath("../volumbra.lng"), "ENGLISH", "frmTips", "chkbCheck-Caption");
    // Kinds 1 and 7 keep the form's caption: kind 1 because its page is the creative-mode tip, and
    // kind 7 because among information pages only kind 8 is overridden.
    const struct {
        int kind;
        const char *page; // null: the information page
        QString check;
    } cases[] = {
        {1, "tip_creativemode", formCheck},          // keeps the form's own caption
        {2, "tip_bleed", checks.section(';', 0, 0)}, // "don't show again"
        {5, "tip_zuoreminder", checks.section(';', 0, 0)},
        {8, nullptr, checks.section(';', 1, 1)},
        {7, nullptr, formCheck},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        TfrmTips form;
        UseEditionTexts(form);
        ASSERT_TRUE(c.page ? form.SetupTip(c.kind, QLatin1String(c.page))
                           : form.SetupHtml(c.kind, Path("update/index.html")));
        EXPECT_EQ(form.windowTitle(), captions.section(';', c.kind - 1, c.kind - 1));
        EXPECT_EQ(form.labHeader()->text(), labels.section(';', c.kind - 1, c.kind - 1));
        // Kind 8 must get the second entry; tips other than creative mode get the first.
        EXPECT_EQ(form.chkbCheck()->text(), c.check);
        EXPECT_FALSE(form.chkbCheck()->text().isEmpty());
    }
}

TEST_F(TipsTest, HebrewWindowIsMirrored) {
    // With the language switched to Hebrew in the settings, the form must come out right to left.
    UserIniWriteValue("common", "language", "hebrew", true);
    QDir().mkpath(Path("data/lang/hebrew"));
    WritePage("hebrew/tip_zuoreminder.html", "<p dir=\"rtl\">\xD7\xA0\xD7\xA9\xD7\x9E\xD7\xA8</p>");
    TfrmTips form;
    UseEditionTexts(form);
    ASSERT_TRUE(form.SetupTip(5, "tip_zuoreminder"));
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    form.show();
    QCoreApplication::processEvents();
    // Mirrored layout puts the close button left of the check box and the picture right of the
    // header.
    EXPECT_LT(form.btClose()->x(), form.chkbCheck()->x());
    EXPECT_GT(form.Image()->x(), form.labHeader()->x());
    // The button caption and the page text must match the given UTF-8 strings exactly.
    EXPECT_EQ(form.btClose()->text(), QString::fromUtf8("\xD7\xA1\xD7\x92\xD7\x95\xD7\xA8"));
    EXPECT_EQ(form.Viewer()->toPlainText(), QString::fromUtf8("\xD7\xA0\xD7\xA9\xD7\x9E\xD7\xA8"));
}

TEST_F(TipsTest, PagesReplaceTheirTokensAndReadTheSharedStyleSheet) {
    // Tokens in any letter case, every occurrence.
    vtest::WriteFileBytes(Path("p.html"), "{root}|{ROOT}|{Root}x|{cssroot}|{other}");
    // Every spelling of a known token is replaced, including one followed by more text; the
    // unknown {other} stays as written.
    const std::optional<QString> page =
        ReadHtmlPage(Path("p.html"), {{"{cssroot}", "C"}, {"{root}", "R"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, "R|R|Rx|C|{other}");

    // A tip's {root} is the language folders: its style sheet applies.
    TfrmTips form;
    // A tip's {root} is the language root, so the shared colour shows on the first paragraph.
    ASSERT_TRUE(form.SetupTip(5, "tip_zuoreminder"));
    const QTextBlock first = form.Viewer()->document()->begin();
    EXPECT_EQ(first.text(), "Saved.");
    EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), QColor("#123456"));

    // An information page: {cssroot} the language folders, {root} its own folder.
    vtest::WriteFileBytes(
        Path("update/index.html"),
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"{CSSROOT}/tips.css\"></head>"
        "<body><p>New <img src=\"{root}/pic.png\"></p></body></html>");
    // An image of 3 by 2 is distinct enough to prove the {root} reference resolved to this page's
    // own picture.
    QImage pic(3, 2, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(Path("update/pic.png")));
    TfrmTips info;
    ASSERT_TRUE(info.SetupHtml(8, Path("update/index.html")));
    const QTextBlock block = info.Viewer()->document()->begin();
    EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor("#123456"));
    bool image = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.isImageFormat()) {
            const QVariant r = info.Viewer()->document()->resource(QTextDocument::ImageResource,
                                                                   QUrl(f.toImageFormat().name()));
            image = r.value<QImage>().size() == QSize(3, 2);
        }
    }
    EXPECT_TRUE(image);
}

TEST_F(TipsTest, PagesAreDecodedAsTheyDeclareElseInTheLanguagesCodePage) {
    const QString shalom = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    // The code page is global, so the old value is kept and restored after the loop.
    const int saved = AnsiCodePage();
    SetAnsiCodePage(1255);
    // The UTF-16 case is a byte order mark followed by the text's code units: (size + 7) * 2
    // bytes, where 7 counts the characters of "<p>" and "</p>".
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"utf8", "<p>" + shalom.toUtf8() + "</p>"},
        {"ansi", "<p>" + WideToCodePage(shalom, 1255) + "</p>"},
        {"utf16",
         QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char *>(QString("<p>" + shalom + "</p>").utf16()),
                        (shalom.size() + 7) * 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vtest::WriteFileBytes(Path(c.name), c.bytes);
        const std::optional<QString> page = ReadHtmlPage(Path(c.name), {});
        ASSERT_TRUE(page);
        // Each encoding must decode back to the same text.
        EXPECT_TRUE(page->contains(shalom));
    }
    SetAnsiCodePage(saved);
    // Far beyond any page: not read at all.
    vtest::WriteFileBytes(Path("huge.html"), QByteArray(5 << 20, 'x'));
    EXPECT_FALSE(ReadHtmlPage(Path("huge.html"), {}));
}

// Pictures and style sheets of a page come from its own folder or {data},
// never from elsewhere on the disk or the network.
TEST_F(TipsTest, ViewerLoadsOnlyFromThePageFolderOrData) {
    QDir().mkpath(Path("page/sub"));
    QDir().mkpath(Path("outside"));
    QImage pic(2, 2, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    for (const char *file :
         {"page/own.png", "page/sub/deep.png", "data/common.png", "outside/secret.png"})
        ASSERT_TRUE(pic.save(Path(QLatin1String(file))));
    vtest::WriteFileBytes(Path("outside/secret.css"), "p { color: red; }");
    vtest::WriteFileBytes(Path("page/next.html"), "<p>next</p>");
    // A symbolic link inside the page folder that points outside it must not be followed.
    ASSERT_TRUE(QFile::link(Path("outside/secret.png"), Path("page/link.png")));
    THtmlInfoViewer viewer;
    // References resolve against Path("page"), the folder given here.
    viewer.SetPage("<p>x</p>", Path("page"));
    // Loaded: relative paths inside the page folder, file addresses into the page folder or data,
    // and a plain path into data. Refused: parent escapes, other paths, outbound links, network
    // and other-host addresses, data: URLs, missing files and HTML pages.
    const struct {
        QString reference;
        int type;
        bool loaded;
    } cases[] = {
        {"own.png", QTextDocument::ImageResource, true},
        {"sub/deep.png", QTextDocument::ImageResource, true},
        {FolderAddress(Path("page")) + "/own.png", QTextDocument::ImageResource, true},
        {FolderAddress(Path("data")) + "/common.png", QTextDocument::ImageResource, true},
        {Path("data/common.png"), QTextDocument::ImageResource, true},
        {"../outside/secret.png", QTextDocument::ImageResource, false},
        {Path("outside/secret.png"), QTextDocument::ImageResource, false},
        {FolderAddress(Path("outside")) + "/secret.png", QTextDocument::ImageResource, false},
        {"link.png", QTextDocument::ImageResource, false}, // a link out of the folder
        {"../outside/secret.css", QTextDocument::StyleSheetResource, false},
        {"http://127.0.0.1:9/own.png", QTextDocument::ImageResource, false},
        {"https://lab.example/own.png", QTextDocument::ImageResource, false},
        {"file://otherhost" + Path("page/own.png"), QTextDocument::ImageResource, false},
        {"data:image/png;base64,AAAA", QTextDocument::ImageResource, false},
        {"missing.png", QTextDocument::ImageResource, false},
        {"next.html", QTextDocument::HtmlResource, false}, // pages are not followed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference.toStdString());
        // Through the document, which reads local files itself when the
        // viewer gives it nothing.
        const QVariant r = viewer.document()->resource(c.type, QUrl(c.reference));
        // Any of an image, text or bytes counts as loaded, which covers both image and style sheet
        // resources.
        const bool loaded =
            !r.value<QImage>().isNull() || !r.toString().isEmpty() || !r.toByteArray().isEmpty();
        EXPECT_EQ(loaded, c.loaded);
    }
}

TEST_F(TipsTest, LinksOpenOutsideOnlyWebMailAndInstallationFiles) {
    // One file inside the language folder and one outside the installation.
    vtest::WriteFileBytes(Path("data/lang/english/help.pdf"), "%PDF");
    vtest::WriteFileBytes(Path("outside/run.sh"), "#!/bin/sh\n");
    TfrmTips form;
    ASSERT_TRUE(form.SetupTip(5, "tip_zuoreminder"));
    // Web and mail addresses open as given, and a relative file opens only when it resolves inside
    // data. Parent escapes, outside paths, script and ftp schemes, a bare fragment and an http
    // address without a host all open nothing.
    const struct {
        QString link;
        QString opened; // empty: nothing opened
    } cases[] = {
        {"https://lab.example/help?a=1&b=2", "https://lab.example/help?a=1&b=2"},
        {"http://127.0.0.1:8731/x", "http://127.0.0.1:8731/x"},
        {"mailto:lab@example.org", "mailto:lab@example.org"},
        {"help.pdf", Path("data/lang/english/help.pdf")},
        {"../../../outside/run.sh", ""},
        {Path("outside/run.sh"), ""},
        {"file://" + Path("outside/run.sh"), ""},
        {"javascript:alert(1)", ""},
        {"ftp://lab.example/file", ""},
        {"#top", ""},
        {"http:///nohost", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // A fresh catcher for each case, so Texts holds only what this click opened.
        vtest::TUrlCatcher catcher;
        form.ViewerAnchorClick(QUrl(c.link));
        EXPECT_EQ(catcher.Texts(), c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
    }
    // Clicking does not navigate: the page stays.
    EXPECT_TRUE(form.Viewer()->toPlainText().startsWith("Saved."));
    // An empty back history shows that the viewer itself never followed a link.
    EXPECT_FALSE(form.Viewer()->isBackwardAvailable());
}

} // namespace
