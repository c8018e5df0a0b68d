// The magnifier's square at the screen's edges, the stored settings read
// back into range, the enlarged bitmap with its cursor, and the window's
// life (menu, settings written only when asked, the global reference).

#include "editors/magnifier/frm_magnifier.h"

#include "core/environment/resources.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/util/ini_engine.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

const QRect kScreen(0, 0, 1280, 1024);

TEST(MagnifierSquare, HeldAtTheScreenEdges) {
    struct Case {
        QPoint P;
        QRect Screen;
        int Factor;
        QRect Source;
        QPoint Offset;
    } cases[] = {
        {{0, 0}, kScreen, 2, {0, 0, 96, 96}, {-48, -48}},
        {{0, 0}, kScreen, 4, {0, 0, 48, 48}, {-24, -24}},
        {{640, 512}, kScreen, 3, {608, 480, 64, 64}, {0, 0}},
        {{48, 48}, kScreen, 2, {0, 0, 96, 96}, {0, 0}},
        {{1279, 1023}, kScreen, 2, {1184, 928, 96, 96}, {47, 47}},
        {{1279, 5}, kScreen, 4, {1232, 0, 48, 48}, {23, -19}},
        // A second screen right of the first: held at its own edges.
        {{1280, 760}, QRect(1280, 0, 1024, 768), 2, {1280, 672, 96, 96}, {-48, 40}},
        // No menu item for 7: read as 2.
        {{640, 512}, kScreen, 7, {592, 464, 96, 96}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.P.x() << "," << c.P.y() << " x" << c.Factor);
        const TMagnifierSquare s = MagnifierSquare(c.P, c.Screen, 192, c.Factor);
        EXPECT_EQ(s.Source, c.Source);
        EXPECT_EQ(s.Offset, c.Offset);
        EXPECT_TRUE(c.Screen.contains(s.Source));
    }
}

// Wherever the pointer is, its pixel lands where the cursor is drawn: the
// enlarged pixel's top-left corner.
TEST(MagnifierSquare, PointerDrawnOnItsOwnPixel) {
    const QRect screen(0, 0, 300, 200);
    for (int factor = 2; factor <= 4; ++factor)
        for (int y = 0; y < screen.height(); y += 7)
            for (int x = 0; x < screen.width(); x += 3) {
                const TMagnifierSquare s = MagnifierSquare({x, y}, screen, 192, factor);
                ASSERT_TRUE(screen.contains(s.Source)) << x << "," << y;
                ASSERT_EQ(MagnifiedPointer(s, {192, 192}, factor), (QPoint(x, y) - s.Source.topLeft()) * factor)
                    << x << "," << y << " x" << factor;
            }
}

TEST(MagnifierSettings, FactorAndPositionReadIntoRange) {
    for (const auto &[stored, expected] : {std::pair{2, 2}, {3, 3}, {4, 4}, {0, 2}, {1, 2}, {5, 2}, {-3, 2}})
        EXPECT_EQ(ReadMagnifierFactor(stored), expected) << stored;

    const QSize window(192, 192);
    const struct {
        const char *stored;
        QPoint expected;
    } positions[] = {
        {"100;200", {100, 200}},      {"abc;50", {10, 50}},   {"100", {100, 10}},
        {"5000;5000", {1088, 832}},   {"-300;-20", {0, 0}},   {" 7 ; 8 ", {7, 8}},
    };
    for (const auto &p : positions)
        EXPECT_EQ(ReadMagnifierPosition(QString::fromLatin1(p.stored), kScreen, window), p.expected) << p.stored;
    // A screen beside the first: clamped into it from the left too.
    EXPECT_EQ(ReadMagnifierPosition(QStringLiteral("0;0"), QRect(1280, 0, 800, 600), window), QPoint(1280, 0));
}

QImage Pattern(int side) {
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.setPixel(x, y, qRgb(x * 5, y * 5, (x * 7 + y * 11) & 255));
    return img;
}

// Pointer in the top-left corner with factor 4: each screen pixel becomes a
// 4 × 4 block, and the cursor sits by its hot spot on the corner.
TEST(MagnifierBitmap, EnlargedWithoutSmoothingAndCursorAtThePointer) {
    LoadCursors();
    const QCursor cursor = ProgramCursor(415);
    ASSERT_FALSE(cursor.pixmap().isNull());
    for (const bool grabbed : {true, false}) {
        SCOPED_TRACE(grabbed ? "grabbed" : "no screen pixels");
        const TMagnifierSquare s = MagnifierSquare({0, 0}, kScreen, 192, 4);
        const QImage grab = grabbed ? Pattern(48) : QImage();
        QImage bitmap(192, 192, QImage::Format_RGB32);
        bitmap.fill(Qt::magenta);
        DrawMagnifierBitmap(bitmap, grab, s, 4, &cursor, QColor(Qt::gray));
        const QRect cursorBox(-cursor.hotSpot(), cursor.pixmap().size());
        int differing = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                const QRgb want = grabbed ? grab.pixel(x / 4, y / 4) : QColor(Qt::gray).rgb();
                if (cursorBox.contains(x, y))
                    differing += bitmap.pixel(x, y) != want;
                else
                    ASSERT_EQ(bitmap.pixel(x, y), want) << x << "," << y;
            }
        EXPECT_GT(differing, 10); // the cursor is there
    }
}

class MagnifierForm : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        UseSettingsFiles("[common]\r\nlanguage=english\r\n");
        ASSERT_TRUE(OpenUserSettings());
    }
    QString UserIni() const { return Path(QStringLiteral("user/volumbra.ini")); }
};

TEST_F(MagnifierForm, StoredValuesOutOfRangeAndTheZoomMenu) {
    UserIniWriteValue(QStringLiteral("magnifier"), QStringLiteral("factor"), 9, false);
    UserIniWriteValue(QStringLiteral("magnifier"), QStringLiteral("position"), QStringLiteral("-50;99999"), false);
    auto *form = new TfrmMagnifier;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form->size(), QSize(192, 192));
    EXPECT_EQ(form->Factor(), 2);
    EXPECT_TRUE(form->ZoomItem(2)->isChecked());
    EXPECT_EQ(form->pos(), QPoint(screen.left(), screen.bottom() + 1 - 192));
    EXPECT_FALSE(form->Timer()->isActive());
    EXPECT_EQ(form->Timer()->interval(), 10);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form->windowType(), Qt::Tool);

    form->ZoomItem(4)->trigger();
    EXPECT_EQ(form->Factor(), 4);
    EXPECT_EQ(form->Square().Source.size(), QSize(48, 48)); // drawn at once
    EXPECT_FALSE(form->ZoomItem(2)->isChecked());
    EXPECT_TRUE(form->ZoomItem(4)->isChecked());
    form->ZoomItem(3)->trigger();
    EXPECT_EQ(form->Factor(), 3);
    EXPECT_EQ(form->Square().Source.size(), QSize(64, 64));
    delete form;
    // Nothing stored without "savedialogs".
    EXPECT_EQ(UserIniReadString(QStringLiteral("magnifier"), QStringLiteral("factor")), QStringLiteral("9"));
}

TEST_F(MagnifierForm, ClosingHidesFreesAndStoresWhenAsked) {
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("savedialogs"), true, false);
    frmMagnifier = new TfrmMagnifier;
    QPointer<TfrmMagnifier> form = frmMagnifier;
    int hidden = 0;
    QObject::connect(form.data(), &TfrmMagnifier::OnHide, [&hidden] { ++hidden; });
    form->move(40, 60);
    form->show();
    EXPECT_TRUE(form->Timer()->isActive());
    form->ZoomItem(3)->trigger();
    form->close();
    EXPECT_EQ(hidden, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(frmMagnifier, nullptr);
    EXPECT_EQ(UserIniReadString(QStringLiteral("magnifier"), QStringLiteral("factor")), QStringLiteral("3"));
    EXPECT_EQ(UserIniReadString(QStringLiteral("magnifier"), QStringLiteral("position")), QStringLiteral("40;60"));
    // Through the run's open settings, written to its file.
    TZuMemIniFile file(UserIni());
    EXPECT_EQ(file.ReadString(QStringLiteral("magnifier"), QStringLiteral("factor"), {}), QStringLiteral("3"));

    // The next window starts where this one was, at its factor.
    TfrmMagnifier next;
    EXPECT_EQ(next.pos(), QPoint(40, 60));
    EXPECT_TRUE(next.ZoomItem(3)->isChecked());
}

} // namespace
