#include "platform/codecs/jpeg_codec.h"
#include "platform/qrcode/qr_code.h"
#include "tests/support/test_support.h"

#include <QFile>

namespace {

struct QrCase {
    const char *name;
    QString text;
    bool fits;
};

// 151 bytes is what a version 10 symbol holds at level Q; one more needs
// version 11, which the encoder must refuse instead of growing the symbol.
std::vector<QrCase> Cases() {
    return {
        {"address", QStringLiteral("https://www.example.org/album?id=42&lang=en"), true},
        {"hebrew", QStringLiteral("אלבום התמונות של משפחת כהן — שנה טובה"), true},
        {"bytes151", QString(151, u'x'), true},
        {"hebrew151", QString(75, u'ש') + u'a', true},
        {"bytes152", QString(152, u'x'), false},
        {"hebrew152", QString(76, u'ש'), false},
        {"empty", QString(), false},
    };
}

class QrCodeTest : public vtest::TempDirTest {};

TEST_F(QrCodeTest, SymbolsOfVersionTenReadBackThroughJpeg) {
    VTEST_REQUIRE_TOOL("zbarimg");
    for (const QrCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const QImage image = EncodeQrCode(c.text);
        ASSERT_EQ(!image.isNull(), c.fits);
        if (!c.fits)
            continue;
        // 57 modules of version 10, four of quiet zone each side, 16 pixels each.
        EXPECT_EQ(image.width(), (57 + 8) * 16);
        EXPECT_EQ(image.height(), image.width());
        QByteArray jpeg;
        ASSERT_TRUE(EncodeJpeg(image, 90, false, jpeg));
        const QString file = Path(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        vtest::WriteFileBytes(file, jpeg);
        // The symbol's bytes as they are: without -Sbinary zbar guesses a
        // character set for bytes that are not ASCII (Hebrew alone reads as
        // Shift JIS).
        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), file});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(QString::fromUtf8(r.out), c.text);
    }
}

TEST(QrCode, AgreesWithQrencodeOnCapacityAndRefusesBadOptions) {
    VTEST_REQUIRE_TOOL("qrencode");
    // The outside encoder at the same version and level refuses 152 bytes too.
    const auto fitsOutside = [](int n) {
        return vtest::RunTool(QStringLiteral("qrencode"),
                              {QStringLiteral("-v"), QStringLiteral("10"), QStringLiteral("-l"), QStringLiteral("Q"),
                               QStringLiteral("-8"), QStringLiteral("-t"), QStringLiteral("ASCII"),
                               QStringLiteral("-o"), QStringLiteral("-"), QString(n, u'x')})
            .out.count('\n') == 65;
    };
    EXPECT_TRUE(fitsOutside(151));
    EXPECT_FALSE(fitsOutside(152));
    TQrCodeOptions bad;
    bad.Level = 4;
    EXPECT_TRUE(EncodeQrCode(QStringLiteral("x"), bad).isNull());
    bad = {};
    bad.ModuleSize = 0;
    EXPECT_TRUE(EncodeQrCode(QStringLiteral("x"), bad).isNull());
    bad = {};
    bad.Version = 41;
    EXPECT_TRUE(EncodeQrCode(QStringLiteral("x"), bad).isNull());
}

} // namespace
