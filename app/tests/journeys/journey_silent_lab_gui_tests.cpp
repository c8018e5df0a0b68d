// A lab that takes the connection and never answers (a stopped server
// behind a live port), in English and in Hebrew: Order > Send order
// archive, an archive chosen, OK. The wait window shows over the upload
// dialog while the program goes on answering; Esc ends the wait at once
// with the program's message that the transfer was cancelled, and the
// upload dialog is the open window again.

#include "app/tests/journeys/journey_fixture.h"
#include "core/formats/pc1.h"
#include "core/util/secrets.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/silent_server.h"

#include <QElapsedTimer>

namespace {

class SilentLabJourney : public vjourney::JourneyOnScreen {
protected:
    // An order archive as the order flow leaves one.
    QString Archive() {
        const QString file = inst_.Folder() + QStringLiteral("/Order 2026.zuo");
        ZipArchive zip(file, ZipArchive::OpenMode::Create);
        zip.AddData(QByteArray(300000, 'p'), QStringLiteral("0001.jpg"), {}, ZipMethod::Store);
        zip.SetComment(Pc1EncryptWide(QStringLiteral("[order]\r\nversion=3\r\n"), SecretBytes(TSecret::Pc1ArchiveKey)));
        zip.Commit();
        return file;
    }
};

TEST_P(SilentLabJourney, SendOrderArchiveWaitsWithCancel) {
    vtest::SilentServer lab;
    ASSERT_TRUE(lab.IsListening());
    const QString license = inst_.Folder() + QStringLiteral("/inst/data/license.dat");
    ASSERT_EQ(vtest::RunTool(QStringLiteral("crudini"),
                             {QStringLiteral("--set"), license, QStringLiteral("upload"), QStringLiteral("transferlink"),
                              lab.Url(QStringLiteral("/transfer?zuo={zuo}&zuosize={zuosize}"))})
                  .exitCode,
              0);
    const QString archive = Archive();

    Start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Ready());
    FromMenu(QStringLiteral("mnuOrder"), QStringLiteral("mnuOrderUpload"));
    const QString upload = WaitModal(QStringLiteral("frmUpload"));
    ASSERT_FALSE(upload.isEmpty()) << Transcript().toStdString();
    Press(upload, QStringLiteral("feditFileName"), true);
    const QString open = WaitModal(QStringLiteral("ZuOpenDialog"));
    ASSERT_FALSE(open.isEmpty()) << Transcript().toStdString();
    // Pasted: xdotool's typing of letters outside the keymap can drop one.
    ASSERT_TRUE(vtest::SetClipboard({QStringLiteral("-i")}, archive.toUtf8(), "UTF8_STRING"));
    vtest::Key(open, QStringLiteral("ctrl+a"));
    vtest::Key(open, QStringLiteral("ctrl+v"));
    vtest::Key(open, QStringLiteral("Return"));
    ASSERT_FALSE(WaitModal(QStringLiteral("frmUpload")).isEmpty()) << Transcript().toStdString();
    Shot(upload, QStringLiteral("silent-lab-1-upload"));

    // OK: the probe waits for the lab; the wait window comes, and the
    // program answers its driver meanwhile (its events run).
    Press(upload, QStringLiteral("btOK"));
    const QString wait = WaitModal(QStringLiteral("ProgressWindow"), 20000);
    ASSERT_FALSE(wait.isEmpty()) << Transcript().toStdString();
    EXPECT_FALSE(State().isEmpty()) << Transcript().toStdString();
    Shot(wait, QStringLiteral("silent-lab-2-wait"));

    // Esc: the wait ends at once (libcurl would wait a minute), with the
    // message of a cancelled transfer.
    QElapsedTimer clock;
    clock.start();
    vtest::Key(wait, QStringLiteral("Escape"));
    const QString message = WaitModal(QStringLiteral("MessageForm"), 30000);
    ASSERT_FALSE(message.isEmpty()) << Transcript().toStdString();
    EXPECT_LT(clock.elapsed(), vtest::ScaledWaitMs(5000));
    Shot(message, QStringLiteral("silent-lab-3-cancelled"));
    vtest::Key(message, QStringLiteral("Return"));
    ASSERT_FALSE(WaitModal(QStringLiteral("frmUpload")).isEmpty()) << Transcript().toStdString();
    vtest::Key(upload, QStringLiteral("Escape"));
    ASSERT_TRUE(Ready());
    EXPECT_EQ(Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, SilentLabJourney, ::testing::Values("en", "he"), vjourney::LanguageName);

} // namespace
