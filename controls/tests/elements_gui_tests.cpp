// Elements on a real page view in English and Hebrew: placeholder texts,
// frames, hatch-free workspace frames and warning icons at three angles,
// right-to-left rich text at each vertical alignment (screenshots kept);
// the clipboard read and written by xclip and unrtf, and the editor's content
// copy of a rich text as xclip reads it.

#include "tests/support/gui_session.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

namespace {

class ElementsOnScreen : public vtest::DemoOnScreenTest, public ::testing::WithParamInterface<const char *> {
protected:
    ElementsOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
    void SetUp() override {
        DemoOnScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetLanguage(QLatin1String(GetParam()));
        app_ = Start({QStringLiteral("elements")});
        window_ = app_->WaitWindow(QStringLiteral("elements"));
        ASSERT_FALSE(window_.isEmpty()) << app_->Transcript().toStdString();
        app_->Send({QStringLiteral("size")});
        ASSERT_FALSE(app_->WaitLine(QStringLiteral("sized")).isEmpty()) << app_->Transcript().toStdString();
        vtest::SyncDisplay();
    }
    void TearDown() override {
        for (auto &p : xclips_) {
            p->kill();
            p->waitForFinished(2000);
        }
        if (app_ && !window_.isEmpty()) {
            EXPECT_EQ(app_->Finish(), 0) << app_->Transcript().toStdString();
        }
    }
    QProcessEnvironment Display() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), vtest::GuiDisplay());
        return env;
    }
    vtest::ToolResult XclipOut(const QString &type) {
        return vtest::RunToolIn(Display(), QStringLiteral("xclip"),
                                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                                 QStringLiteral("-o")},
                                10000);
    }
    // xclip serves the selection from the background until another owner
    // takes it or the test's display ends.
    void XclipIn(const QString &type, const QByteArray &input) {
        const vtest::ToolResult r = vtest::RunToolIn(
            Display(), QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$0\" | xclip -selection clipboard -t \"$1\" -i"),
             QString::fromLatin1(input), type},
            10000);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_;
    std::vector<std::unique_ptr<QProcess>> xclips_;
};

// Dark pixels (text, frames) inside a rectangle of the screenshot.
int Dark(const QImage &shot, const QRect &area) {
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 110;
    return n;
}

} // namespace

TEST_P(ElementsOnScreen, ElementsAtThreeAnglesAndRightToLeftTextAtEachAlignment) {
    const QImage shot = vtest::Screenshot(window_, QStringLiteral("elements-") + QLatin1String(GetParam()));
    ASSERT_FALSE(shot.isNull());
    // Both pages carry drawing: the placeholders on the left, the texts on the right.
    const int half = shot.width() / 2;
    EXPECT_GT(Dark(shot, QRect(0, 0, half, shot.height())), 300);
    EXPECT_GT(Dark(shot, QRect(half, 0, half, shot.height())), 300);
    app_->Send({QStringLiteral("warnings")});
    const QStringList w = app_->WaitLine(QStringLiteral("warnings"));
    ASSERT_EQ(w.size(), 8) << app_->Transcript().toStdString();
    // Empty texts warn of being empty; the one over the bleed also of that.
    EXPECT_TRUE(w[1].toUInt() & (1u << 4));
    EXPECT_TRUE(w[3].toUInt() & (1u << 3));
    // The right-to-left texts fit; the last one is cut.
    EXPECT_FALSE(w[4].toUInt() & (1u << 2));
    EXPECT_TRUE(w[7].toUInt() & (1u << 2));
}

TEST_P(ElementsOnScreen, ClipboardSpeaksRtfWithOtherPrograms) {
    if (QLatin1String(GetParam()) != QLatin1String("english"))
        GTEST_SKIP() << "once is enough";
    VTEST_REQUIRE_TOOL("xclip");
    VTEST_REQUIRE_TOOL("unrtf");
    app_->Send({QStringLiteral("copy")});
    ASSERT_FALSE(app_->WaitLine(QStringLiteral("copied")).isEmpty()) << app_->Transcript().toStdString();
    const vtest::ToolResult rtf = XclipOut(QStringLiteral("text/rtf"));
    ASSERT_EQ(rtf.exitCode, 0) << rtf.err.toStdString();
    EXPECT_TRUE(rtf.out.startsWith("{\\rtf")) << rtf.out.left(80).toStdString();
    const vtest::ToolResult text = vtest::RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text")}, rtf.out);
    EXPECT_TRUE(text.out.contains("that does not fit")) << text.out.toStdString();

    // RTF another program put on the clipboard pastes into an element.
    const QByteArray foreign("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs40 Pasted from xclip\\par}");
    XclipIn(QStringLiteral("text/rtf"), foreign);
    // Until xclip owns the clipboard.
    QByteArray served;
    for (int i = 0; i < vtest::ScaledWaitMs(50) && (served = XclipOut(QStringLiteral("text/rtf")).out) != foreign; ++i)
        QThread::msleep(100);
    ASSERT_EQ(served, foreign);
    app_->Send({QStringLiteral("paste")});
    const QStringList pasted = app_->WaitLine(QStringLiteral("pasted"));
    ASSERT_EQ(pasted.size(), 3) << app_->Transcript().toStdString();
    EXPECT_EQ(pasted[1], QLatin1String("rtf"));
    EXPECT_EQ(pasted[2], QLatin1String("Pasted from xclip"));
    vtest::Screenshot(window_, QStringLiteral("elements-pasted"));
}

// The editor's content copy of a rich text puts the element's own RTF on
// the clipboard, byte for byte, as another program reads it.
TEST_P(ElementsOnScreen, ContentCopyOfATextIsTheElementsRtf) {
    if (QLatin1String(GetParam()) != QLatin1String("english"))
        GTEST_SKIP() << "once is enough";
    VTEST_REQUIRE_TOOL("xclip");
    const QString file = Path(QStringLiteral("element.rtf"));
    app_->Send({QStringLiteral("copycontent"), file});
    const QStringList copied = app_->WaitLine(QStringLiteral("contentcopied"));
    ASSERT_EQ(copied, QStringList({QStringLiteral("contentcopied"), QStringLiteral("1")}))
        << app_->Transcript().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray element = f.readAll();
    ASSERT_TRUE(element.startsWith("{\\rtf")) << element.left(80).toStdString();
    const vtest::ToolResult rtf = XclipOut(QStringLiteral("text/rtf"));
    ASSERT_EQ(rtf.exitCode, 0) << rtf.err.toStdString();
    EXPECT_EQ(rtf.out, element);
}

INSTANTIATE_TEST_SUITE_P(Languages, ElementsOnScreen, ::testing::Values("english", "hebrew"));
