// The checkout's order description: which files it refuses (also as the
// program, which then ends with 2 before showing anything), and what
// confirming writes: the fields, an order id and status=ok in place, the
// other lines as they were, CR LF, UTF-8, one line per value.

#include "checkout/order_file.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A description as the order flow writes it (shortened).
QByteArray Description(const QByteArray &extra = {}) {
    return QByteArray("[order]\r\nversion=3\r\norderid=\r\nlicenseid=VLB-DEMO\r\nproductid=00\r\n"
                      "original_filename=Sommer \xC3\xBC\x62\x65r Haifa.vbk\r\ncreated=2026-03-21 14:23:10\r\n"
                      "title=\r\nlastname=\r\nfirstname=\r\naddress=\r\nemail=\r\ndel_options=\r\nmessage=\r\n"
                      "payment=\r\ncc_number=\r\npaymentoptions=installments=|newcc=|deliveryservice=\r\n"
                      "format=210\r\nformatstr=Demo 21 x 21\r\npages=24\r\nquantity=\r\ncoupon=\r\n") +
           extra + QByteArray("currency=ILS\r\n");
}

class CheckoutOrder : public vtest::TempDirTest {
protected:
    QString Write(const QByteArray &bytes, const QString &name = QStringLiteral("Tessarine1.tmp")) {
        const QString file = Path(name);
        vtest::WriteFileBytes(file, bytes);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        return file;
    }
    static int RunCheckout(const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return vtest::RunToolIn(env, QStringLiteral(CHECKOUT_PROGRAM), args, 60000).exitCode;
    }
};

TEST_F(CheckoutOrder, RefusesAllButOneOrderDescription) {
    QDir().mkpath(Path(QStringLiteral("folder")));
    QFile::link(Write(Description(), QStringLiteral("real.tmp")), Path(QStringLiteral("link.tmp")));
    const struct {
        const char *name;
        QByteArray bytes; // empty: not written here
    } cases[] = {
        {"missing", {}},
        {"folder", {}},
        {"link.tmp", {}},
        {"large", Description(QByteArray("message=") + QByteArray(70000, 'x') + "\r\n")},
        {"latin1", Description("lastname=M\xFCller\r\n")},
        {"nul", Description(QByteArray("lastname=a\0b\r\n", 14))},
        {"other section", QByteArray("[share]\r\nversion=3\r\n")},
        {"two sections", Description() + "[extra]\r\na=1\r\n"},
        {"version 2", QByteArray(Description()).replace("version=3", "version=2")},
        {"no version", QByteArray(Description()).replace("version=3\r\n", "")},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString file = Path(QLatin1String(c.name));
        if (!c.bytes.isNull() || QLatin1String(c.name) == QLatin1String("empty"))
            file = Write(c.bytes, QLatin1String(c.name));
        const QByteArray before = QFileInfo(file).isFile() ? vtest::ReadFileBytes(file) : QByteArray();
        TCheckoutOrder order;
        QString error;
        EXPECT_FALSE(order.Load(file, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(RunCheckout({file}), 2);
        if (QFileInfo(file).isFile()) {
            EXPECT_EQ(vtest::ReadFileBytes(file), before);
        }
    }
    const QString good = Write(Description());
    EXPECT_EQ(RunCheckout({}), 2);
    EXPECT_EQ(RunCheckout({good, good}), 2);
    EXPECT_EQ(vtest::ReadFileBytes(good), Description());
}

TEST_F(CheckoutOrder, ConfirmFillsInPlaceAndAddsTheStatus) {
    const QString file = Write(Description());
    TCheckoutOrder order;
    QString error;
    ASSERT_TRUE(order.Load(file, error)) << error.toStdString();
    EXPECT_EQ(order.Value(QStringLiteral("formatstr")), QStringLiteral("Demo 21 x 21"));
    ASSERT_TRUE(order.Confirm({{QStringLiteral("lastname"), QStringLiteral("\u05db\u05d4\u05df")},
                               {QStringLiteral("firstname"), QStringLiteral("Anna\r\nstatus=ok")},
                               {QStringLiteral("message"), QStringLiteral("two\nlines")},
                               {QStringLiteral("quantity"), QStringLiteral("2")}},
                              error))
        << error.toStdString();

    const QByteArray bytes = vtest::ReadFileBytes(file);
    const QList<QByteArray> before = Description().split('\n');
    QList<QByteArray> after = bytes.split('\n');
    // Every line still ends in CR LF (the writer adds one empty line).
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    // The lines keep their places; filled ones carry their values.
    for (qsizetype i = 0; i + 1 < before.size(); ++i) {
        const QByteArray key = before[i].left(before[i].indexOf('=') + 1);
        ASSERT_TRUE(after.value(i).startsWith(key)) << before[i].constData();
        if (key == "lastname=")
            EXPECT_EQ(after[i], QByteArray("lastname=\xD7\x9B\xD7\x94\xD7\x9F\r"));
        else if (key == "firstname=")
            EXPECT_EQ(after[i], QByteArray("firstname=Anna  status=ok\r"));
        else if (key == "message=")
            EXPECT_EQ(after[i], QByteArray("message=two lines\r"));
        else if (key == "quantity=")
            EXPECT_EQ(after[i], QByteArray("quantity=2\r"));
        else if (key == "orderid=")
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^orderid=\\d{8}-\\d{6}-[0-9a-f]{8}\\r$"))
                            .match(QString::fromLatin1(after[i]))
                            .hasMatch())
                << after[i].constData();
        else
            EXPECT_EQ(after[i], before[i]);
    }
    EXPECT_EQ(bytes.count("\r\nstatus=ok\r\n"), 1);
    // Still the owner's alone.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup),
              QFileDevice::Permissions());

    // Python reads one status, at the end, in key order.
    VTEST_REQUIRE_TOOL("python3");
    const vtest::ToolResult py = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import configparser,sys\n"
                                              "c=configparser.ConfigParser(interpolation=None)\n"
                                              "c.read(sys.argv[1],encoding='utf-8')\n"
                                              "k=list(c['order'])\n"
                                              "print(k[0],k[-1],c['order']['status'],c['order']['lastname'],sep='|')"),
         file});
    EXPECT_EQ(py.exitCode, 0) << py.err.constData();
    EXPECT_EQ(QString::fromUtf8(py.out).trimmed(), QStringLiteral("version|status|ok|\u05db\u05d4\u05df"));
}

TEST_F(CheckoutOrder, OnlyTheCustomersKeysAreWritten) {
    const QString file = Write(Description());
    TCheckoutOrder order;
    QString error;
    ASSERT_TRUE(order.Load(file, error));
    for (const char *key : {"status", "orderid", "price", "productid", "cc_number", "version", ""}) {
        EXPECT_FALSE(order.Confirm({{QLatin1String(key), QStringLiteral("x")}}, error)) << key;
        EXPECT_EQ(vtest::ReadFileBytes(file), Description()) << key;
    }
}

} // namespace
