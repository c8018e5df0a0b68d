// Forms centred on the main window, or on the screen without one.

#include "controls/common/main_form.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(MainForm, FormsCentreOnTheShownMainWindowElseOnTheScreen) {
    QWidget form;
    form.resize(120, 80);
    CentreOnMainForm(&form);
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPoint half(60, 40);
    EXPECT_EQ(form.pos(), screen->availableGeometry().center() - half);

    QMainWindow main;
    main.setGeometry(200, 150, 400, 300);
    CentreOnMainForm(&form); // not shown yet: no main form
    EXPECT_EQ(form.pos(), screen->availableGeometry().center() - half);
    main.show();
    ASSERT_EQ(MainForm(), &main);
    CentreOnMainForm(&form);
    EXPECT_EQ(form.pos(), main.geometry().center() - half);
}

} // namespace
