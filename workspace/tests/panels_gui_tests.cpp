// The main window of the demo installation, in English and in Hebrew: a
// photograph taken with the camera turned, placed where nothing says where,
// lands upright on one page and shows upright in the image browser; its
// frame effect shows in the effect rows with their pictures, the turn
// button drops the menu's turn and mirror items with theirs, a clip art
// fills the browser's preview, and the book opened again shows the effect
// in its chooser.

#include "graphics/imaging/tests/camera_photos.h"
#include "tests/support/gui_session.h"

#include <QDir>

namespace {

class PanelsOnScreen : public vtest::DemoOnScreenTest {
protected:
    PanelsOnScreen() : DemoOnScreenTest(QStringLiteral("workspace")) {}

    void Run(const QString &Language) {
        VTEST_REQUIRE_TOOL("convert");
        VTEST_REQUIRE_TOOL("exiftool");
        const QString tag = Language.left(2);
        const QString photos = Path(QStringLiteral("camera"));
        ASSERT_TRUE(QDir().mkpath(photos));
        const QString photo = photos + QStringLiteral("/phone.jpg");
        const QString fault = camtest::WriteTurnedPhoto(photo, 6);
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
        SetLanguage(Language);
        // The image browser's preview shown, 220 pixels high.
        inst_.SetUserSetting(QStringLiteral("imageview"), QStringLiteral("view"), QStringLiteral("1;0;1;1;1"));
        inst_.SetUserSetting(QStringLiteral("imageview"), QStringLiteral("splitter"), QStringLiteral("220"));
        const auto app = Start({QStringLiteral("panels")});
        const QString window = app->WaitWindow(QStringLiteral("main"));
        ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
        const auto command = [&](const QStringList &fields, const QString &answer) {
            app->Send(fields);
            return app->WaitLine(answer);
        };
        // Upright, centred on the left page of the middle spread (a page of
        // 306 mm with its bleed).
        const QStringList placed = command({QStringLiteral("place"), photo}, QStringLiteral("placed"));
        ASSERT_EQ(placed.size(), 6) << app->Transcript().toStdString();
        EXPECT_EQ(placed[2], QLatin1String("153.0"));
        EXPECT_GT(placed[3].toDouble(), placed[4].toDouble());
        EXPECT_EQ(placed[5], QLatin1String("3012"));
        EXPECT_EQ(command({QStringLiteral("effect")}, QStringLiteral("effect")).value(1), QLatin1String("1"));
        command({QStringLiteral("library")}, QStringLiteral("library"));
        command({QStringLiteral("browse"), photos}, QStringLiteral("browsing"));
        EXPECT_FALSE(app->AskUntil({QStringLiteral("thumbs")}, QStringLiteral("thumbs"),
                                   [](const QStringList &f) { return f.value(1) == u"1" && f.value(2) == u"1"; })
                         .isEmpty())
            << app->Transcript().right(600).toStdString();
        vtest::Screenshot(window, QStringLiteral("panels-") + tag);

        // The frame row's turn button drops the turn and mirror items.
        const QStringList at = command({QStringLiteral("turnbutton")}, QStringLiteral("turnat"));
        ASSERT_EQ(at.size(), 3) << app->Transcript().toStdString();
        command({QStringLiteral("menuwatch")}, QStringLiteral("watching"));
        ASSERT_TRUE(vtest::Click(window, at[1].toInt(), at[2].toInt()));
        ASSERT_FALSE(app->WaitWindow(QStringLiteral("effectmenu")).isEmpty()) << app->Transcript().toStdString();
        vtest::Screenshot(QStringLiteral("root"), QStringLiteral("panels-effectmenu-") + tag);
        ASSERT_TRUE(vtest::Key(window, QStringLiteral("Escape")));

        // A clip art fills the preview less 16 pixels each way.
        const QStringList clip = command({QStringLiteral("clipart")}, QStringLiteral("clipart"));
        ASSERT_EQ(clip.size(), 5) << app->Transcript().toStdString();
        EXPECT_TRUE(clip[1].toInt() == clip[3].toInt() - 32 || clip[2].toInt() == clip[4].toInt() - 32)
            << clip.join(u' ').toStdString();
        vtest::Screenshot(window, QStringLiteral("panels-clipart-") + tag);

        // Opened again, the chooser shows the frame.
        const QStringList reopened =
            command({QStringLiteral("reopen"), Path(QStringLiteral("again.vbk"))}, QStringLiteral("reopened"));
        EXPECT_EQ(reopened.mid(1), QStringList({"1", "1", "1"})) << app->Transcript().toStdString();
        vtest::Screenshot(window, QStringLiteral("panels-reopened-") + tag);
        app->Send({QStringLiteral("close")});
        EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
    }
};

TEST_F(PanelsOnScreen, EffectsAndCameraPhotoInEnglish) { Run(QStringLiteral("english")); }

TEST_F(PanelsOnScreen, EffectsAndCameraPhotoInHebrew) { Run(QStringLiteral("hebrew")); }

} // namespace
