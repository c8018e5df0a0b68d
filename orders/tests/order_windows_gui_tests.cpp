// The order upload dialog, the two transfer windows, the disc writer, the
// share assistant and the support transfer as real windows on the test display, in English and
// Hebrew: shown, cancelled with Esc, and kept as screenshots.

#include "core/formats/pc1.h"
#include "core/util/secrets.h"
#include "orders/tests/demo_lab.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/gui_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

using otest::DemoLab;

class OrderWindowsOnScreen : public vtest::DemoOnScreenTest {
protected:
    OrderWindowsOnScreen() : DemoOnScreenTest(QStringLiteral("orders")) {}

    QString Archive() {
        const QString file = Path(QStringLiteral("Order 2026.zuo"));
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(300000, 'p'), QStringLiteral("0001.jpg"), {}, ZipMethod::Store);
        zip.SetComment(Pc1EncryptWide(QStringLiteral("[order]\r\nversion=3\r\n"), SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
        return file;
    }
    static QStringList LabArgs(const DemoLab &lab) {
        return {lab.Host(), lab.Password(), QString::number(lab.HttpPort())};
    }
    // Runs a scene, waits for its window, keeps a screenshot, presses Esc;
    // the scene's result.
    // ExitChecked false: the run's own exit code is not judged (the text
    // browser's pages leave strings of a library that is unloaded at exit,
    // which LeakSanitizer reports without a name to suppress).
    // Keys: pressed in the window before the screenshot; Awaited: a line
    // the scene reports before it.
    QString ShowAndEscape(const QStringList &scene, const QString &shot, bool progress = false,
                          bool exitChecked = true, const QString &keys = {}, const QString &awaited = {}) {
        const auto app = Start(scene);
        const QString w = app->WaitWindow(scene.first());
        EXPECT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        if (w.isEmpty())
            return {};
        if (!awaited.isEmpty()) {
            EXPECT_FALSE(app->WaitLine(awaited).isEmpty()) << app->Transcript().toStdString();
            vtest::SyncDisplay();
        }
        if (!keys.isEmpty()) {
            vtest::Key(w, keys);
            vtest::SyncDisplay();
        }
        if (progress) {
            app->Send({QStringLiteral("progress"), QStringLiteral("42"), QStringLiteral("135")});
            QThread::msleep(vtest::ScaledWaitMs(300));
            vtest::SyncDisplay();
        }
        const QImage image = vtest::Screenshot(w, shot);
        EXPECT_FALSE(image.isNull());
        vtest::Key(w, QStringLiteral("Escape"));
        const QString result = app->WaitLine(QStringLiteral("result")).value(1);
        const int exitCode = app->Finish();
        if (exitChecked) {
            EXPECT_EQ(exitCode, 0) << app->Transcript().toStdString();
        }
        return result;
    }
};

TEST_F(OrderWindowsOnScreen, UploadDialogAndTransferWindowsInEnglishAndHebrew) {
    DemoLab lab;
    OTEST_START_LAB(lab);
    const QString order = Archive();
    vtest::WriteFileBytes(lab.RootFile(QStringLiteral("content.bin")), QByteArray(300000, 'c'));
    const QStringList stall{QStringLiteral("--stall"), QStringLiteral("60")};
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SetLanguage(language);
        EXPECT_EQ(ShowAndEscape({QStringLiteral("upload"), QString()}, QStringLiteral("upload-choose-") + language),
                  QStringLiteral("0"));
        EXPECT_EQ(ShowAndEscape({QStringLiteral("upload"), order}, QStringLiteral("upload-given-") + language),
                  QStringLiteral("0"));
        // A stalled transfer keeps each window up; Esc cancels it.
        ASSERT_TRUE(lab.Start(stall));
        EXPECT_EQ(ShowAndEscape(QStringList{QStringLiteral("ftpupload")} + LabArgs(lab) + QStringList{order},
                                QStringLiteral("ftpupload-") + language, true),
                  QStringLiteral("1"));
        ASSERT_TRUE(lab.Start(stall));
        EXPECT_EQ(ShowAndEscape(QStringList{QStringLiteral("ftpdownload")} + LabArgs(lab) +
                                    QStringList{QStringLiteral("content.bin"), Path(QStringLiteral("content.bin"))},
                                QStringLiteral("ftptransfer-") + language, true),
                  QStringLiteral("1"));
    }
}

TEST_F(OrderWindowsOnScreen, DiscWriterShareAndSupportInEnglishAndHebrew) {
    const QString order = Archive();
    // An order whose project is gone: the support transfer offers it.
    const QString orders = inst_.Folder() + QStringLiteral("/home/Documents/Volumbra/Orders");
    ASSERT_TRUE(QDir().mkpath(orders));
    ASSERT_TRUE(QFile::copy(order, orders + QStringLiteral("/Order - Summer.zuo")));
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SetLanguage(language);
        // The image file the product names stands in for a writer.
        EXPECT_EQ(ShowAndEscape({QStringLiteral("cdburn"), order}, QStringLiteral("cdburn-") + language, false, true,
                                {}, QStringLiteral("burn")),
                  QStringLiteral("0"));
        EXPECT_EQ(ShowAndEscape({QStringLiteral("support")}, QStringLiteral("support-") + language, false, true,
                                QStringLiteral("Down")),
                  QStringLiteral("0"));
        EXPECT_EQ(ShowAndEscape({QStringLiteral("share")}, QStringLiteral("share-") + language, false, false),
                  QStringLiteral("0"));
    }
}

// An archive larger than the disc: Write says what it needs and what the
// disc has, and writes nothing.
TEST_F(OrderWindowsOnScreen, AFullDiscIsRefusedWithTheSizes) {
    const QString order = Path(QStringLiteral("Big order.zuo"));
    {
        ZipArchive zip(order, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(3 << 20, 'p'), QStringLiteral("0001.jpg"), {}, ZipMethod::Store);
        zip.SetComment(Pc1EncryptWide(QStringLiteral("[order]\r\nversion=3\r\n"), SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
    }
    const QString disc = inst_.Folder() + QStringLiteral("/home/Documents/Volumbra/Program Data/data/order-disc.iso");
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SCOPED_TRACE(language.toStdString());
        SetLanguage(language);
        const auto app = Start({QStringLiteral("cdburnsmall"), order});
        const QString w = app->WaitWindow(QStringLiteral("cdburnsmall"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        ASSERT_FALSE(app->WaitLine(QStringLiteral("burn")).isEmpty()) << app->Transcript().toStdString();
        vtest::Key(w, QStringLiteral("Return"));
        const QString refused = app->WaitWindow(QStringLiteral("message1"));
        ASSERT_FALSE(refused.isEmpty()) << app->Transcript().toStdString();
        EXPECT_FALSE(vtest::Screenshot(QStringLiteral("root"), QStringLiteral("cdburn-full-") + language).isNull());
        vtest::Key(refused, QStringLiteral("Return"));
        vtest::Key(w, QStringLiteral("Escape"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << app->Transcript().toStdString();
        app->Finish();
        EXPECT_FALSE(QFileInfo(disc).size() > 0) << "the disc was written";
    }
}

// The order written to the demo edition's image-file drive: the window says
// it was written and checked and names the file; Cancel opens nothing. The
// file turned into a folder before the next write is refused by name.
TEST_F(OrderWindowsOnScreen, TheWrittenImageFileIsToldByName) {
    const QString order = Archive();
    const QString disc = inst_.Folder() + QStringLiteral("/home/Documents/Volumbra/Program Data/data/order-disc.iso");
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SCOPED_TRACE(language.toStdString());
        SetLanguage(language);
        QFile::remove(disc);
        QDir(disc).removeRecursively();
        {
            const auto app = Start({QStringLiteral("cdburn"), order});
            const QString w = app->WaitWindow(QStringLiteral("cdburn"));
            ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
            ASSERT_FALSE(app->WaitLine(QStringLiteral("burn")).isEmpty()) << app->Transcript().toStdString();
            vtest::Key(w, QStringLiteral("Return"));
            const QString written = app->WaitWindow(QStringLiteral("message1"), 120000);
            ASSERT_FALSE(written.isEmpty()) << app->Transcript().toStdString();
            // The message itself: the screen's copy may miss a window that
            // follows the progress window.
            EXPECT_FALSE(vtest::Screenshot(written, QStringLiteral("cdburn-written-") + language).isNull());
            vtest::Key(written, QStringLiteral("Escape"));
            EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("1")) << app->Transcript().toStdString();
            EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
            EXPECT_GT(QFileInfo(disc).size(), 0) << "nothing was written";
        }
        // A blank disc again, which becomes a folder once Write is on.
        QFile::remove(disc);
        const auto app = Start({QStringLiteral("cdburn"), order});
        const QString w = app->WaitWindow(QStringLiteral("cdburn"));
        ASSERT_FALSE(w.isEmpty()) << app->Transcript().toStdString();
        ASSERT_FALSE(app->WaitLine(QStringLiteral("burn")).isEmpty()) << app->Transcript().toStdString();
        QFile::remove(disc);
        ASSERT_TRUE(QDir().mkpath(disc));
        // The window's next look at the drive, or Write, finds the folder.
        vtest::Key(w, QStringLiteral("Return"));
        const QString refused = app->WaitWindow(QStringLiteral("message1"));
        ASSERT_FALSE(refused.isEmpty()) << app->Transcript().toStdString();
        vtest::SyncDisplay();
        EXPECT_FALSE(vtest::Screenshot(QStringLiteral("root"), QStringLiteral("cdburn-refused-") + language).isNull());
        vtest::Key(refused, QStringLiteral("Return"));
        vtest::Key(w, QStringLiteral("Escape"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << app->Transcript().toStdString();
        app->Finish();
        EXPECT_TRUE(QDir(disc).isEmpty());
        QDir(disc).removeRecursively();
    }
}

// The share assistant's address field as it is left: the address asked once
// more with its text, and a second entry that differs refused with the
// reason. Right to left the field is not checked as it is left.
TEST_F(OrderWindowsOnScreen, ShareAddressAskedAgainAndRefusedWithAReason) {
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SCOPED_TRACE(language.toStdString());
        SetLanguage(language);
        const auto app = Start({QStringLiteral("share"), QStringLiteral("messages")});
        const QString share = app->WaitWindow(QStringLiteral("share"));
        ASSERT_FALSE(share.isEmpty()) << app->Transcript().toStdString();
        vtest::Key(share, QStringLiteral("Return"));
        vtest::TypeText(share, QStringLiteral("anna"));
        vtest::Key(share, QStringLiteral("Tab"));
        vtest::TypeText(share, QStringLiteral("anna@example.org"));
        vtest::Key(share, QStringLiteral("Tab"));
        if (language == u"hebrew") {
            // No question: the page stays as it is.
            vtest::SyncDisplay();
            EXPECT_FALSE(vtest::Screenshot(QStringLiteral("root"), QStringLiteral("share-address-") + language).isNull());
        } else {
            const QString again = app->WaitWindow(QStringLiteral("message1"));
            ASSERT_FALSE(again.isEmpty()) << app->Transcript().toStdString();
            vtest::TypeText(again, QStringLiteral("anna@example.com"));
            EXPECT_FALSE(vtest::Screenshot(QStringLiteral("root"), QStringLiteral("share-address-again-") + language).isNull());
            vtest::Key(again, QStringLiteral("Return"));
            const QString refused = app->WaitWindow(QStringLiteral("message2"));
            ASSERT_FALSE(refused.isEmpty()) << app->Transcript().toStdString();
            EXPECT_FALSE(vtest::Screenshot(QStringLiteral("root"), QStringLiteral("share-address-refused-") + language).isNull());
            vtest::Key(refused, QStringLiteral("Return"));
        }
        vtest::Key(share, QStringLiteral("Escape"));
        EXPECT_EQ(app->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << app->Transcript().toStdString();
        app->Finish();
        if (language == u"hebrew") {
            EXPECT_FALSE(app->Transcript().contains(QStringLiteral("message1"))) << app->Transcript().toStdString();
        }
    }
}

} // namespace
