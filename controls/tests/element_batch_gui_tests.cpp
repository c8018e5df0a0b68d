// Restyling every page number of the demo photo book in a real window, in
// English and Hebrew: the modeless progress window shows with the batch's
// caption and status from the language file, its bar stands at 100 before it
// closes, and the book keeps one undo step naming every page number.
// Screenshots kept.

#include "tests/support/gui_session.h"

#include <QImage>

namespace {

class ElementBatchOnScreen : public vtest::DemoOnScreenTest, public ::testing::WithParamInterface<const char *> {
protected:
    ElementBatchOnScreen() : DemoOnScreenTest(QStringLiteral("controls")) {}
};

TEST_P(ElementBatchOnScreen, RestyleAllPageNumbersUnderTheProgressWindow) {
    const bool hebrew = QLatin1String(GetParam()) == QLatin1String("hebrew");
    SetLanguage(QLatin1String(GetParam()));
    auto app = Start({QStringLiteral("element_batch")});
    const QString window = app->WaitWindow(QStringLiteral("page_numbers"));
    ASSERT_FALSE(window.isEmpty()) << app->Transcript().toStdString();
    vtest::SyncDisplay();
    app->Send({QStringLiteral("restyle")});

    const QStringList caption = app->WaitLine(QStringLiteral("caption"));
    ASSERT_EQ(caption.size(), 3) << app->Transcript().toStdString();
    EXPECT_EQ(caption[1], hebrew ? QStringLiteral("מספרי עמודים") : QStringLiteral("Page numbers"));
    EXPECT_EQ(caption[2], hebrew ? QStringLiteral("מעצבים מחדש את מספרי העמודים...")
                                 : QStringLiteral("The page numbers are restyled..."));
    const QString progress = app->WaitWindow(QStringLiteral("progress"));
    ASSERT_FALSE(progress.isEmpty()) << app->Transcript().toStdString();
    EXPECT_EQ(app->WaitLine(QStringLiteral("bar")).value(1), QStringLiteral("100")) << app->Transcript().toStdString();
    vtest::SyncDisplay();
    const QImage shot = vtest::Screenshot(progress, QStringLiteral("page-number-batch-") + QLatin1String(GetParam()));
    EXPECT_FALSE(shot.isNull());
    vtest::Screenshot(QStringLiteral("root"), QStringLiteral("page-number-batch-screen-") + QLatin1String(GetParam()));
    app->Send({QStringLiteral("close")});

    // One batch, one undo step of kind 7 over all page numbers, all restyled.
    const QStringList done = app->WaitLine(QStringLiteral("done"));
    ASSERT_EQ(done.size(), 5) << app->Transcript().toStdString();
    EXPECT_EQ(done[1], QStringLiteral("1"));
    EXPECT_EQ(done[2], QStringLiteral("7"));
    const QStringList counts = done[4].split(u'/');
    ASSERT_EQ(counts.size(), 2);
    EXPECT_GE(counts[1].toInt(), 5);
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(done[3], counts[1]);
    EXPECT_EQ(app->Finish(), 0) << app->Transcript().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ElementBatchOnScreen, ::testing::Values("english", "hebrew"));

} // namespace
