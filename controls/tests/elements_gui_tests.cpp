// Elements on a real page view in English and Hebrew: placeholder texts,
// frames, hatch-free workspace frames and warning icons at three angles,
// right-to-left rich text at each vertical alignment (screenshots kept);
// the clipboard read and written by xclip and unrtf.

#include "tests/support/gui_session.h"

#include <QImage>
#include <QProcess>
#include <QThread>

namespace {

class ElementsOnScreen : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        VTEST_REQUIRE_GUI();
        ASSERT_TRUE(app_.Start({QStringLiteral("elements"), QLatin1String(GetParam())}));
        window_ = app_.WaitWindow(QStringLiteral("elements"));
        ASSERT_FALSE(window_.isEmpty()) << app_.Transcript().toStdString();
    }
    void TearDown() override {
        if (!window_.isEmpty()) {
            EXPECT_EQ(app_.Finish(), 0) << app_.Transcript().toStdString();
        }
    }
    vtest::ToolResult Xclip(const QStringList &args, const QByteArray &input = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), vtest::GuiDisplay());
        if (input.isEmpty())
            return vtest::RunToolIn(env, QStringLiteral("xclip"), args, 10000);
        // xclip stays to serve the selection: started, fed and left running
        // until the paste took it.
        auto *p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("xclip"), args);
        p->waitForStarted();
        p->write(input);
        p->closeWriteChannel();
        xclips_.emplace_back(p);
        vtest::ToolResult r;
        r.started = true;
        r.exitCode = 0;
        return r;
    }

    vtest::TGuiDriver app_{vtest::GuiDriverPath(QStringLiteral("controls"))};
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
    app_.Send({QStringLiteral("warnings")});
    const QStringList w = app_.WaitLine(QStringLiteral("warnings"));
    ASSERT_EQ(w.size(), 8) << app_.Transcript().toStdString();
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
    app_.Send({QStringLiteral("copy")});
    ASSERT_FALSE(app_.WaitLine(QStringLiteral("copied")).isEmpty()) << app_.Transcript().toStdString();
    const vtest::ToolResult rtf =
        Xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
               QStringLiteral("text/rtf"), QStringLiteral("-o")});
    ASSERT_EQ(rtf.exitCode, 0) << rtf.err.toStdString();
    EXPECT_TRUE(rtf.out.startsWith("{\\rtf")) << rtf.out.left(80).toStdString();
    const vtest::ToolResult text = vtest::RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text")}, rtf.out);
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QStringLiteral("\u05E9\u05DC\u05D5\u05DD")) ||
                text.out.contains("&#"))
        << text.out.toStdString();

    // RTF another program put on the clipboard pastes into an element.
    Xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("text/rtf"),
           QStringLiteral("-i")},
          QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs40 Pasted from xclip\\par}"));
    QThread::msleep(300);
    app_.Send({QStringLiteral("paste")});
    const QStringList pasted = app_.WaitLine(QStringLiteral("pasted"));
    ASSERT_EQ(pasted.size(), 3) << app_.Transcript().toStdString();
    EXPECT_EQ(pasted[1], QLatin1String("rtf"));
    EXPECT_EQ(pasted[2], QLatin1String("Pasted from xclip"));
    vtest::Screenshot(window_, QStringLiteral("elements-pasted"));
    for (auto &p : xclips_) {
        p->kill();
        p->waitForFinished(2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ElementsOnScreen, ::testing::Values("english", "hebrew"));
