#include "core/util/printer_dc.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

class PrinterDcTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetLocalPrinters();
        FreeCachedPrinterDC();
    }
};

TEST_F(PrinterDcTest, DeviceReportsItsResolution) {
    TPrinterDC dc(QStringLiteral("p"), 600);
    EXPECT_EQ(dc.logicalDpiX(), 600);
    EXPECT_EQ(dc.logicalDpiY(), 600);
    EXPECT_EQ(dc.physicalDpiY(), 600);
    EXPECT_EQ(dc.widthMM(), 210);
    EXPECT_EQ(dc.width(), 4961); // 210 mm at 600 dpi
    // A 12 pt font is 50 px tall at 300 dpi, 100 px at 600 dpi.
    TPrinterDC dc300(QStringLiteral("p"), 300);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(12);
    EXPECT_EQ(QFont(f, &dc300).pixelSize(), -1); // still in points
    const qreal h300 = QFontMetricsF(f, &dc300).height();
    const qreal h600 = QFontMetricsF(f, &dc).height();
    EXPECT_NEAR(h600 / h300, 2.0, 0.05);
}

struct LookupCase {
    const char *name;
    QList<TLocalPrinter> printers;
    int remembered;
    int result;
    int resolution;
};

class PrinterLookupTest : public PrinterDcTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(PrinterLookupTest, FollowsTheSteps) {
    const LookupCase &c = GetParam();
    SetLocalPrinters(c.printers);
    std::unique_ptr<TPrinterDC> dc;
    QString name;
    int dpi = c.remembered;
    EXPECT_EQ(GetPrinterDCForDpi(dc, name, dpi), c.result);
    EXPECT_EQ(dpi, c.resolution);
    if (c.result != 0) {
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->Dpi(), c.resolution);
        EXPECT_EQ(dc->logicalDpiX(), c.resolution);
        EXPECT_EQ(name, dc->PrinterName());
        EXPECT_FALSE(name.isEmpty());
    } else {
        EXPECT_FALSE(dc);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PrinterLookupTest,
    ::testing::Values(
        LookupCase{"At300", {{"ref", 300, true}}, 0, 1, 300},
        LookupCase{"SetTo300", {{"laser", 600, true}}, 0, 2, 300},
        LookupCase{"IgnoresQuality", {{"laser", 600, false}}, 0, 4, 600},
        LookupCase{"NoPrinter", {}, 0, 0, 0},
        LookupCase{"Remembered720", {{"laser", 600, true}}, 720, 2, 720},
        LookupCase{"RememberedRefused", {{"laser", 360, false}}, 720, 4, 360},
        LookupCase{"SecondPrinter", {{"broken", 0, true}, {"ink", 1200, false}}, 0, 4, 1200}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrinterDcTest, ReferencePrinterIsThereByDefault) {
    ResetLocalPrinters();
    EXPECT_TRUE(CheckPrinterAvailable());
    std::unique_ptr<TPrinterDC> dc;
    QString name;
    int dpi = 0;
    EXPECT_EQ(GetPrinterDCForDpi(dc, name, dpi), 1);
    EXPECT_EQ(dpi, 300);
    dpi = 1400;
    EXPECT_EQ(GetPrinterDCForDpi(dc, name, dpi), 2);
    EXPECT_EQ(dc->Dpi(), 1400);
    // A resolution outside the table is not one the printer can be set to.
    dpi = 500;
    EXPECT_EQ(GetPrinterDCForDpi(dc, name, dpi), 1);
    EXPECT_EQ(dpi, 300);
    SetLocalPrinters({});
    EXPECT_FALSE(CheckPrinterAvailable());
}

// The start-up check keeps what it found for the run; users come and go, and
// the context goes with the last of them or at shut-down.
TEST_F(PrinterDcTest, CachedContextLivesWhileItHasUsers) {
    FreeCachedPrinterDC();
    ASSERT_TRUE(CheckPrinterAvailable());
    std::weak_ptr<const TPrinterDC> kept = CachedPrinterDC();
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(kept.lock()->Dpi(), 300);
    // A second check keeps the context it has.
    ASSERT_TRUE(CheckPrinterAvailable());
    EXPECT_EQ(CachedPrinterDC().lock(), kept.lock());

    EXPECT_EQ(AddCachedPrinterDCUser(), 1);
    EXPECT_EQ(AddCachedPrinterDCUser(), 2);
    EXPECT_EQ(ReleaseCachedPrinterDCUser(), 1);
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(ReleaseCachedPrinterDCUser(), 0);
    EXPECT_TRUE(kept.expired()) << "the last user frees the context";
    EXPECT_EQ(ReleaseCachedPrinterDCUser(), 0);

    // An editor at another resolution replaces it; shut-down frees it with users left.
    SetCachedPrinterDC(std::make_unique<TPrinterDC>(QStringLiteral("p"), 600));
    AddCachedPrinterDCUser();
    kept = CachedPrinterDC();
    EXPECT_EQ(kept.lock()->Dpi(), 600);
    FreeCachedPrinterDC();
    EXPECT_TRUE(kept.expired());
    EXPECT_EQ(CachedPrinterDCUsers(), 0);
}

} // namespace
