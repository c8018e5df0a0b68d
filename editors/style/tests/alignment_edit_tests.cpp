// The alignment drop-down edit: its pop-up's fields, the distances in the
// interface's measure and what it reports.
#include "editors/style/alignment_edit.h"

#include "controls/edits/zu_spin_edit.h"
#include "controls/misc/page_alignment.h"
#include "controls/tests/widget_events.h"
#include "core/util/units.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

class AlignmentEdit : public ::testing::Test {
protected:
    void SetUp() override {
        savedMeasure_ = CurrentMeasure;
        for (int i = 0; i < 8; ++i)
            edit_.addItem(QStringLiteral("Place %1").arg(i));
        edit_.resize(200, 24);
        edit_.WidthMM = 210;
        edit_.HeightMM = 297;
        edit_.show();
    }
    void TearDown() override { CurrentMeasure = savedMeasure_; }

    // Opens the pop-up, lets Inside act on it while it is open, and closes
    // it with Escape.
    void Drop(const std::function<void(TZuAlignmentPopup &)> &inside) {
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &edit_, [&] {
            TZuAlignmentPopup *popup = edit_.DropDown();
            if (seen || !popup || !edit_.IsDropDown())
                return;
            seen = true;
            inside(*popup);
            ctest::Key(popup, Qt::Key_Escape);
        });
        poll.start(5);
        edit_.showPopup();
        EXPECT_FALSE(edit_.DropDown()); // the opening waits for the queue
        QElapsedTimer t;
        t.start();
        while (!seen && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        poll.stop();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(edit_.DropDown());
    }

    TZuAlignmentEdit edit_;
    int savedMeasure_ = 1;
};

TEST_F(AlignmentEdit, FieldsFollowTheAlignment) {
    for (int a = 0; a < 8; ++a) {
        EXPECT_EQ(AlignmentUsesX(a), a != 1 && a != 5) << a;
        EXPECT_EQ(AlignmentUsesY(a), a != 3 && a != 7) << a;
    }
    edit_.SetAlignment(5);
    EXPECT_EQ(edit_.currentIndex(), 5);
    Drop([](TZuAlignmentPopup &p) {
        EXPECT_FALSE(p.seditX->isEnabled());
        EXPECT_FALSE(p.labPNoX->isEnabled());
        EXPECT_TRUE(p.seditY->isEnabled());
        p.PageAlignment->SetAlignment(3);
        EXPECT_TRUE(p.seditX->isEnabled());
        EXPECT_FALSE(p.seditY->isEnabled());
        EXPECT_FALSE(p.labPNoY->isEnabled());
        // The pop-up is as wide as the edit (or as the row of fields needs),
        // the fields below the sketch.
        EXPECT_EQ(p.width(), std::max(200, p.seditY->geometry().right() + 1 + 8));
        EXPECT_GT(p.seditY->y(), p.PageAlignment->y() + p.PageAlignment->SpreadOrigin().y() + p.PageAlignment->HeightPX());
        EXPECT_EQ(p.height(), p.seditY->geometry().bottom() + 1 + 8);
        // Entering a field marks its distance in the sketch.
        ctest::FocusIn(p.seditY);
        EXPECT_EQ(p.PageAlignment->ActiveDistance(), 2);
        ctest::FocusIn(p.seditX);
        EXPECT_EQ(p.PageAlignment->ActiveDistance(), 1);
    });
    EXPECT_EQ(edit_.Alignment(), 3);
    EXPECT_EQ(edit_.currentIndex(), 3);
}

// Opened from a narrow edit (the tool panel's), the pop-up is as wide as
// its fields need to show a distance whole, and both fields stand inside it.
TEST_F(AlignmentEdit, NarrowEditOpensAPopUpWideEnoughForTheDistances) {
    CurrentMeasure = mcMillimetre;
    edit_.resize(108, 22);
    edit_.SetAlignment(0);
    edit_.SetDistanceX(125.5);
    edit_.SetDistanceY(10);
    Drop([](TZuAlignmentPopup &p) {
        for (const TZuSpinEdit *e : {p.seditX, p.seditY}) {
            SCOPED_TRACE(e->text().toStdString());
            EXPECT_GE(e->width() - 24, e->fontMetrics().horizontalAdvance(e->text()));
            EXPECT_GE(e->x(), 8);
            EXPECT_LE(e->geometry().right(), p.width() - 8);
        }
        EXPECT_EQ(p.seditX->text(), QStringLiteral("125.50 mm"));
    });
    // At the screen's right edge it opens further left, whole on the screen.
    const QRect work = edit_.screen()->availableGeometry();
    edit_.move(work.right() + 1 - edit_.width(), work.top() + 100);
    Drop([&work](TZuAlignmentPopup &p) {
        EXPECT_LE(p.geometry().right(), work.right());
        EXPECT_GE(p.x(), work.left());
    });
}

TEST_F(AlignmentEdit, DistancesShowInTheMeasureAndComeBackAsGiven) {
    CurrentMeasure = mcCentimetre;
    edit_.SetDistanceX(12.5);
    edit_.SetDistanceY(7);
    ctest::SignalCount closed(&edit_, &TZuAlignmentEdit::OnCloseDropDown);
    ctest::SignalCount changing(&edit_, &TZuAlignmentEdit::OnAlignmentChange);
    Drop([](TZuAlignmentPopup &p) {
        EXPECT_EQ(p.seditX->Value(), 1.25);
        EXPECT_EQ(p.seditX->text(), QStringLiteral("1.25 cm"));
        EXPECT_EQ(p.seditY->Value(), 0.7);
    });
    EXPECT_EQ(edit_.DistanceX(), 12.5);
    EXPECT_EQ(edit_.DistanceY(), 7);
    EXPECT_EQ(closed.count(), 0); // nothing changed: no report
    EXPECT_EQ(changing.count(), 0);

    Drop([this](TZuAlignmentPopup &p) {
        p.seditY->setText(QStringLiteral("2.5"));
        EXPECT_EQ(edit_.DistanceY(), 25); // read through the pop-up while it is open
    });
    EXPECT_EQ(edit_.DistanceX(), 12.5);
    EXPECT_EQ(edit_.DistanceY(), 25);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_GE(changing.count(), 1);

    // Pixels at one resolution both ways: a distance left alone does not
    // drift, however often the pop-up opens.
    CurrentMeasure = mcPixel;
    edit_.SetDistanceX(10.123);
    for (int i = 0; i < 3; ++i)
        Drop([](TZuAlignmentPopup &p) { EXPECT_EQ(p.seditX->Value(), std::nearbyint(10.123 / 25.4 * WorkingResolution)); });
    EXPECT_EQ(edit_.DistanceX(), 10.123);
    EXPECT_EQ(closed.count(), 1);
    Drop([](TZuAlignmentPopup &p) { p.seditX->setText(QStringLiteral("72")); });
    EXPECT_DOUBLE_EQ(edit_.DistanceX(), 25.4);
    EXPECT_EQ(closed.count(), 2);
}

} // namespace
