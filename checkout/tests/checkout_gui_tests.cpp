// The checkout as a real window on the test display, in English and
// Hebrew: the empty form refuses to order, typed fields are ordered, Esc
// cancels and leaves the description as it was. The format stands in the
// window's language.

#include "tests/support/gui_session.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

const QByteArray kDescription("[order]\r\nversion=3\r\norderid=\r\nlicenseid=VLB-DEMO\r\n"
                              "original_filename=Summer 2010.vbk\r\nlastname=\r\nfirstname=\r\naddress=\r\n"
                              "zipcode=\r\ncity=\r\ncountry=\r\nemail=\r\nformatstr=Photo book 30 x 30 cm\r\npages=24\r\n"
                              "quantity=\r\ncurrency=ILS\r\n");

class CheckoutOnScreen : public vtest::TempDirTest {
protected:
    void SetUp() override { VTEST_REQUIRE_GUI(); }

    // The checkout started on a fresh description; its window.
    QString Start(const QString &language) {
        file_ = Path(QStringLiteral("Tessarine-") + language);
        vtest::WriteFileBytes(file_, kDescription);
        app_ = std::make_unique<vtest::TGuiDriver>(QStringLiteral(CHECKOUT_PROGRAM));
        app_->SetEnv(QStringLiteral("VOLUMBRA_LANGUAGE"), language);
        EXPECT_TRUE(app_->Start({file_}));
        title_ = language == QLatin1String("hebrew") ? QStringLiteral("^\u05ea\u05e9\u05dc\u05d5\u05dd")
                                                     : QStringLiteral("^Checkout");
        return vtest::FindWindowByTitle(title_);
    }

    QString file_, title_;
    std::unique_ptr<vtest::TGuiDriver> app_;
};

TEST_F(CheckoutOnScreen, OrdersTypedFieldsAndCancelsInEnglishAndHebrew) {
    for (const QString &language : {QStringLiteral("english"), QStringLiteral("hebrew")}) {
        SCOPED_TRACE(language.toStdString());
        const bool hebrew = language == QLatin1String("hebrew");
        QString w = Start(language);
        ASSERT_FALSE(w.isEmpty()) << app_->Transcript().toStdString();
        vtest::Screenshot(w, QStringLiteral("checkout-empty-") + language);
        // Order on the empty form: a message, nothing written.
        vtest::Key(w, QStringLiteral("Return"));
        const QString message = vtest::FindWindowByTitle(hebrew ? QStringLiteral("^\u05e9\u05d2\u05d9\u05d0\u05d4$")
                                                                : QStringLiteral("^Error$"));
        ASSERT_FALSE(message.isEmpty());
        vtest::Screenshot(message, QStringLiteral("checkout-required-") + language);
        vtest::Key(message, QStringLiteral("Return"));
        EXPECT_EQ(vtest::ReadFileBytes(file_), kDescription);

        // The focus is back on the last name: the address, then Order.
        // xdotool types Latin letters on the test display; Hebrew values are the unit tests'.
        const QString last = hebrew ? QStringLiteral("Cohen") : QStringLiteral("Doe");
        for (const QString &field : {last, QStringLiteral("Anna"), QStringLiteral("Harbour Road 5"),
                                     QStringLiteral("31000"), QStringLiteral("Haifa"), QStringLiteral("Israel"),
                                     QStringLiteral("anna@example.org")}) {
            vtest::TypeText(w, field);
            vtest::Key(w, QStringLiteral("Tab"));
        }
        vtest::Screenshot(w, QStringLiteral("checkout-filled-") + language);
        vtest::Key(w, QStringLiteral("Return"));
        EXPECT_EQ(app_->Finish(), 0) << app_->Transcript().toStdString();
        const QString text = QString::fromUtf8(vtest::ReadFileBytes(file_));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nlastname=") + last + QStringLiteral("\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nemail=anna@example.org\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nquantity=1\r\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nstatus=ok\r\n")));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\r\\norderid=\\d{8}-\\d{6}-[0-9a-f]{8}\\r\\n")).match(text).hasMatch());

        // Esc cancels: the description stays as it was.
        w = Start(language);
        ASSERT_FALSE(w.isEmpty());
        vtest::TypeText(w, QStringLiteral("Doe"));
        vtest::Key(w, QStringLiteral("Escape"));
        EXPECT_EQ(app_->Finish(), 1);
        EXPECT_EQ(vtest::ReadFileBytes(file_), kDescription);
    }
}

} // namespace
