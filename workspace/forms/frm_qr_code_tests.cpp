// The QR code dialog on the demo photo book: OK follows what libqrencode
// can put into a version 10 symbol, and the Object menu's command hands
// exactly one temporary JPEG to the placing, which zbarimg reads back.

#include "workspace/forms/frm_qr_code.h"

#include "workspace/tests/main_window_fixture.h"

#include <QLabel>

namespace {

// Lists the temporary files carrying the prefix SaveQRCodePicture uses, so a test can see which
// ones it added.
QStringList TempPictures() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Tessarine*")}, QDir::Files);
}

class QRCodeDialogTest : public wtest::MainWindowTest {};

TEST_F(QRCodeDialogTest, OkOnlyWhileTheTextFitsTheSymbol) {
    TfrmQRCode dialog;
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("editCode"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btOK"));
    auto *image = dialog.findChild<QLabel *>(QStringLiteral("Image"));
    ASSERT_TRUE(edit && ok && image);
    // Each pair sits at the capacity edge: 151 ASCII letters fit and 152 do not; 75 Hebrew letters
    // plus "!" fit and 76 letters do not.
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("https://www.example.org/"), true},
        {QString(151, u'a'), true},
        {QString(152, u'a'), false},
        {QString(75, u'א') + u'!', true},
        {QString(76, u'א'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        edit->setText(c.text);
        EXPECT_EQ(ok->isEnabled(), c.ok);
        EXPECT_EQ(dialog.Code().isNull(), !c.ok);
        // Without a symbol the preview is white.
        const QImage shown = image->pixmap().toImage();
        // A symbol previews at 1040 px per side, the white placeholder at 180.
        EXPECT_EQ(shown.size(), c.ok ? QSize(1040, 1040) : QSize(180, 180));
        if (!c.ok) {
            // The centre pixel of the 180 px preview must be white.
            EXPECT_EQ(shown.pixel(90, 90), qRgb(255, 255, 255));
        }
    }
}

TEST_F(QRCodeDialogTest, OkWritesOneTemporaryJpegThatReadsBack) {
    // Skipped when zbarimg is not installed.
    VTEST_REQUIRE_TOOL("zbarimg");
    // The non-ASCII text makes the read-back check the exact UTF-8 bytes.
    const QString text = QStringLiteral("https://example.org/אלבום?שנה=2026");
    const QStringList before = TempPictures();
    // Types the text into the QR dialog and clicks OK; any other dialog that appears is rejected.
    WhenModal([&](QWidget *w) {
        if (auto *qr = qobject_cast<TfrmQRCode *>(w)) {
            qr->findChild<QLineEdit *>(QStringLiteral("editCode"))->setText(text);
            qr->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            d->reject();
        }
    });
    QString file;
    ASSERT_TRUE(ShowQRCode(file));
    QStringList added;
    for (const QString &f : TempPictures())
        if (!before.contains(f))
            added << f;
    // Exactly one new file appears, and it is the one ShowQRCode returned.
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(QDir(QDir::tempPath()).filePath(added[0]), file);
    EXPECT_TRUE(file.endsWith(QLatin1String(".jpg")));
    // The symbol's bytes as they are (zbar would guess a character set).
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), file});
    // Removed before the asserts, so a failing check still leaves no file behind.
    QFile::remove(file);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out), text);
}

TEST_F(QRCodeDialogTest, CancelWritesNothing) {
    const QStringList before = TempPictures();
    WhenModal([](QWidget *w) {
        if (auto *qr = qobject_cast<TfrmQRCode *>(w)) {
            qr->findChild<QLineEdit *>(QStringLiteral("editCode"))->setText(QStringLiteral("x"));
            qr->findChild<QPushButton *>(QStringLiteral("btCancel"))->click();
        }
    });
    // The preset name shows that a cancel clears it.
    QString file = QStringLiteral("stale");
    EXPECT_FALSE(ShowQRCode(file));
    EXPECT_TRUE(file.isEmpty());
    // The temporary folder holds the same matching files as before.
    EXPECT_EQ(TempPictures(), before);
}

} // namespace
