// The style editor and the alignment drop-down as real windows on the
// demo installation, driven with xdotool: its pages in English and Hebrew,
// edits in the property tree (a font size too large, the transparency
// gauge, Escape in a cell), the pipette on the desktop, and the card edited
// end to end; the alignment pop-up's fields.

#include "editors/style/tests/style_test_support.h"
#include "tests/support/gui_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr const char *kDesktop = "#12ab34";
// Generous deadlines: a loaded two-core machine starts an instrumented
// driver slowly. Every wait ends as soon as its answer is there.
constexpr int kStartMs = 90000;
constexpr int kWaitMs = 60000;

QRect RectOf(const QStringList &f, int from) {
    return QRect(f.value(from).toInt(), f.value(from + 1).toInt(), f.value(from + 2).toInt(), f.value(from + 3).toInt());
}

void ClickAt(QPoint screen, int button = 1) {
    vtest::MouseMoveOnScreen(screen.x(), screen.y());
    vtest::XDoTool({QStringLiteral("click"), QString::number(button)});
    vtest::SyncDisplay();
}

void Keys(const QStringList &keys) {
    vtest::XDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
    vtest::SyncDisplay();
}

void Type(const QString &text) {
    vtest::XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    vtest::SyncDisplay();
}

class StyleEditorOnScreen : public vtest::DemoOnScreenTest {
protected:
    StyleEditorOnScreen() : DemoOnScreenTest(QStringLiteral("editors")) {}

    // The editor on the demo card (or Drawing) with the pages of Modes; false
    // when it did not show.
    bool Open(int modes, const QString &language = QStringLiteral("english"), const QString &repaint = {},
              const QString &drawing = {}) {
        SetLanguage(language);
        out_ = Path(QStringLiteral("returned-%1.svg").arg(++runs_));
        QStringList args = {QStringLiteral("styleeditor"), QString::number(modes), out_};
        if (!repaint.isEmpty() || !drawing.isEmpty())
            args << repaint;
        if (!drawing.isEmpty())
            args << drawing;
        app_ = Start(args);
        window_ = app_->WaitWindow(QStringLiteral("styleeditor"), kStartMs);
        vtest::SyncDisplay();
        return !window_.isEmpty();
    }
    QRect Ask(const QStringList &command, int from) {
        app_->Send(command);
        return RectOf(app_->WaitLine(command.first()), from);
    }
    QRect Child(const QString &name) { return Ask({QStringLiteral("child"), name}, 2); }
    QRect Cell(const QString &cls, const QString &property) { return Ask({QStringLiteral("cell"), cls, property}, 3); }
    QString Value(const QString &cls, const QString &property) {
        app_->Send({QStringLiteral("value"), cls, property});
        return app_->WaitLine(QStringLiteral("value")).value(3);
    }
    bool Editing() {
        app_->Send({QStringLiteral("editing")});
        return app_->WaitLine(QStringLiteral("editing")).value(1) == QLatin1String("1");
    }
    // Clicks and keys reach the driver on another path than its commands:
    // what a click brings up is asked for again until it is there.
    bool WaitEditing(bool expected) {
        QElapsedTimer t;
        t.start();
        bool editing = !expected;
        while ((editing = Editing()) != expected && t.elapsed() < kWaitMs)
            QThread::msleep(50);
        return editing;
    }
    QRect WaitChild(const QString &name) {
        QElapsedTimer t;
        t.start();
        QRect r;
        while ((r = Child(name)).isNull() && t.elapsed() < kWaitMs)
            QThread::msleep(50);
        return r;
    }
    QRect WaitPopup() {
        QElapsedTimer t;
        t.start();
        QRect r;
        while ((r = Ask({QStringLiteral("popup")}, 1)).isNull() && t.elapsed() < kWaitMs)
            QThread::msleep(50);
        return r;
    }
    void Tab(int index) {
        app_->Send({QStringLiteral("tab"), QString::number(index)});
        app_->WaitLine(QStringLiteral("tab"));
        vtest::SyncDisplay();
    }
    // Waits until a class's property reads Expected (or a generous deadline).
    QString WaitValue(const QString &cls, const QString &property, const QString &expected) {
        return WaitValueUntil(cls, property, [&](const QString &v) { return v == expected; });
    }
    // Waits until it reads something else than Before.
    QString WaitValueChanged(const QString &cls, const QString &property, const QString &before) {
        return WaitValueUntil(cls, property, [&](const QString &v) { return !v.isEmpty() && v != before; });
    }
    template <typename Done>
    QString WaitValueUntil(const QString &cls, const QString &property, Done done) {
        QElapsedTimer t;
        t.start();
        QString v;
        while (!done(v = Value(cls, property)) && t.elapsed() < kWaitMs)
            QThread::msleep(50);
        return v;
    }
    QString Trace() const { return app_ ? app_->Transcript() : QString(); }

    std::unique_ptr<vtest::TGuiDriver> app_;
    QString window_;
    QString out_;
    int runs_ = 0;
};

// Every page in English and Hebrew; Hebrew places the buttons from the left.
TEST_F(StyleEditorOnScreen, PagesInEnglishAndHebrew) {
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        const bool hebrew = QLatin1String(language) == QLatin1String("hebrew");
        ASSERT_TRUE(Open(31, QLatin1String(language))) << Trace().toStdString();
        const QRect ok = Child(QStringLiteral("btOK")), cancel = Child(QStringLiteral("btCancel")),
                    help = Child(QStringLiteral("btHelp"));
        const QRect window = Ask({QStringLiteral("form")}, 1);
        ASSERT_FALSE(ok.isNull()) << Trace().toStdString();
        if (hebrew) {
            EXPECT_EQ(help.x(), window.x() + 8);
            EXPECT_EQ(cancel.x(), help.right() + 1 + 4);
            EXPECT_EQ(ok.x(), cancel.right() + 1 + 4);
        } else {
            EXPECT_EQ(help.right() + 1, window.right() + 1 - 8);
            EXPECT_EQ(cancel.right() + 1 + 4, help.x());
            EXPECT_EQ(ok.right() + 1 + 4, cancel.x());
        }
        // The pages read from the right in Hebrew: the preview is on the left.
        const QRect pages = Child(QStringLiteral("PageControl")), preview = Child(QStringLiteral("Image"));
        EXPECT_EQ(pages.x() > preview.x(), hebrew);
        for (int tab = 0; tab < 4; ++tab) {
            Tab(tab);
            const QImage shot = vtest::Screenshot(window_, QStringLiteral("style-editor-page%1-%2").arg(tab).arg(QLatin1String(language)));
            EXPECT_FALSE(shot.isNull());
            if (tab == 0) {
                // A colour cell keeps its wheel in the tree; its pop-up offers
                // colours only, no bar for no colour.
                ClickAt(Cell(QStringLiteral("badge"), QStringLiteral("fill")).center());
                const QRect wheel = WaitChild(QStringLiteral("sbtColorWheel"));
                ASSERT_FALSE(wheel.isNull()) << Trace().toStdString();
                EXPECT_TRUE(Child(QStringLiteral("StyleEditor")).contains(wheel));
                ClickAt(wheel.center());
                ASSERT_FALSE(WaitChild(QStringLiteral("ColorGridDefault")).isNull()) << Trace().toStdString();
                app_->Send({QStringLiteral("child"), QStringLiteral("sbtNoColor")});
                EXPECT_EQ(app_->WaitLine(QStringLiteral("child")).value(2), QStringLiteral("none"));
                vtest::Screenshot(QStringLiteral("root"),
                                  QStringLiteral("style-editor-colour-popup-%1").arg(QLatin1String(language)));
                Keys({QStringLiteral("Escape")}); // the pop-up goes
                vtest::Key(window_, QStringLiteral("Escape")); // and the cell's edit
                EXPECT_FALSE(WaitEditing(false)) << Trace().toStdString();
            }
            if (tab != 2)
                continue;
            // Colorize: one hue (180) for every colour, the gradient's too.
            const QString stop = Value(QStringLiteral("col1"), QStringLiteral("stop-color"));
            ClickAt(Child(QStringLiteral("chkbColorize")).center());
            WaitValueChanged(QStringLiteral("col1"), QStringLiteral("stop-color"), stop);
            vtest::Screenshot(window_, QStringLiteral("style-editor-colorized-%1").arg(QLatin1String(language)));
            const QString preview = Path(QStringLiteral("colorized-%1.png").arg(QLatin1String(language)));
            app_->Send({QStringLiteral("preview"), preview});
            app_->WaitLine(QStringLiteral("preview"));
            const QImage shown(preview);
            ASSERT_FALSE(shown.isNull());
            const styletest::THueCount hues = styletest::CountHue(shown, 180, 6);
            EXPECT_GT(hues.Coloured, 1000);
            EXPECT_TRUE(hues.Other.isEmpty()) << hues.Other.join(u' ').toStdString();
        }
        vtest::Key(window_, QStringLiteral("Escape"));
        EXPECT_EQ(app_->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << Trace().toStdString();
        EXPECT_EQ(app_->Finish(kWaitMs), 0) << Trace().toStdString();
    }
}

// The demo calendar's drawing in the style tree reads in the interface's
// language, every class and property by its caption.
TEST_F(StyleEditorOnScreen, TheCalendarsClassesInEnglishAndHebrew) {
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Open(1, QLatin1String(language), {}, QStringLiteral("{libroot}/03/240/style/calendar.clp")))
            << Trace().toStdString();
        EXPECT_FALSE(Cell(QStringLiteral("weekday"), QStringLiteral("fill")).isNull()) << Trace().toStdString();
        vtest::Screenshot(window_, QStringLiteral("style-editor-calendar-%1").arg(QLatin1String(language)));
        vtest::Key(window_, QStringLiteral("Escape"));
        EXPECT_EQ(app_->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << Trace().toStdString();
        EXPECT_EQ(app_->Finish(kWaitMs), 0) << Trace().toStdString();
    }
}

// In the tree: 300 typed as a font size is stored as 256; the transparency
// gauge reports the fill and its opacity; Escape in a cell ends the edit and
// keeps the form open, a second Escape closes it.
TEST_F(StyleEditorOnScreen, TreeEditsSizeTransparencyAndEscape) {
    ASSERT_TRUE(Open(1)) << Trace().toStdString();
    const QRect size = Cell(QStringLiteral("title"), QStringLiteral("font-size"));
    ASSERT_FALSE(size.isNull()) << Trace().toStdString();
    ClickAt(size.center());
    Keys({QStringLiteral("ctrl+a")});
    Type(QStringLiteral("300"));
    Keys({QStringLiteral("Return")});
    EXPECT_EQ(app_->WaitLine(QStringLiteral("styles")), (QStringList{"styles", "title", "font-size", "256"}))
        << Trace().toStdString();
    EXPECT_EQ(Value(QStringLiteral("title"), QStringLiteral("font-size")), QStringLiteral("256"));

    ClickAt(Cell(QStringLiteral("title"), QStringLiteral("fill")).center());
    const QRect button = WaitChild(QStringLiteral("sbtTransparency"));
    ASSERT_FALSE(button.isNull()) << Trace().toStdString();
    ClickAt(button.center());
    const QRect gauge = WaitPopup();
    ASSERT_FALSE(gauge.isNull()) << Trace().toStdString();
    EXPECT_GT(gauge.height(), gauge.width()); // upright
    EXPECT_GE(gauge.top(), button.bottom());
    vtest::Screenshot(QStringLiteral("root"), QStringLiteral("style-editor-transparency"));
    ClickAt(QPoint(gauge.center().x(), gauge.top() + gauge.height() / 4));
    const QStringList styles = app_->WaitLine(QStringLiteral("styles"));
    EXPECT_EQ(styles.value(1), QStringLiteral("title"));
    EXPECT_EQ(styles.value(2), QStringLiteral("fill,fill-opacity")) << Trace().toStdString();
    // The colour as it was written, the opacity where the gauge was clicked.
    EXPECT_TRUE(styles.value(3).startsWith(QStringLiteral("#1d3557,0."))) << styles.join(u' ').toStdString();
    Keys({QStringLiteral("Escape")}); // the gauge goes

    ClickAt(Cell(QStringLiteral("caption"), QStringLiteral("font-size")).center());
    EXPECT_TRUE(WaitEditing(true));
    Type(QStringLiteral("40"));
    vtest::Key(window_, QStringLiteral("Escape"));
    EXPECT_FALSE(WaitEditing(false)) << Trace().toStdString(); // the form still answers: it is open
    EXPECT_EQ(Value(QStringLiteral("caption"), QStringLiteral("font-size")), QStringLiteral("12"));
    vtest::Key(window_, QStringLiteral("Escape"));
    EXPECT_EQ(app_->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << Trace().toStdString();
    EXPECT_EQ(app_->Finish(kWaitMs), 0) << Trace().toStdString();
}

// The pipette reads the desktop's colour into the chosen class.
TEST_F(StyleEditorOnScreen, PipettePutsTheDesktopColourIntoTheClass) {
    VTEST_REQUIRE_TOOL("xsetroot");
    qputenv("DISPLAY", vtest::GuiDisplay().toUtf8());
    ASSERT_EQ(vtest::RunTool(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QLatin1String(kDesktop)}).exitCode, 0);
    ASSERT_TRUE(Open(2)) << Trace().toStdString();
    ClickAt(Ask({QStringLiteral("colour"), QStringLiteral("#f4a261")}, 2).center());
    ClickAt(Child(QStringLiteral("sbtColorPick")).center());
    const QRect window = Ask({QStringLiteral("form")}, 1);
    const QPoint desktop(qMax(4, window.x() / 2), qMax(4, window.y() / 2));
    vtest::MouseMoveOnScreen(desktop.x(), desktop.y());
    EXPECT_EQ(WaitValue(QStringLiteral("sun"), QStringLiteral("fill"), QStringLiteral("#12AB34")), QStringLiteral("#12AB34"))
        << Trace().toStdString();
    ClickAt(desktop); // ends the pick
    ClickAt(Child(QStringLiteral("btOK")).center());
    EXPECT_EQ(app_->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("1")) << Trace().toStdString();
    EXPECT_EQ(app_->Finish(kWaitMs), 0);
    EXPECT_TRUE(vtest::ReadFileBytes(out_).contains(".sun{fill:#12AB34;"));
}

// The card gets a new font, a fill from the tree's colour pop-up, a colour
// from the colours page, colorize and a saved gradient; OK returns text
// that reloads looking as the preview showed it. Cancel returns nothing.
TEST_F(StyleEditorOnScreen, CardEditedEndToEndThenCancelled) {
    VTEST_REQUIRE_TOOL("compare");
    const QString again = Path(QStringLiteral("again.png"));
    ASSERT_TRUE(Open(31, QStringLiteral("english"), again)) << Trace().toStdString();
    ClickAt(Cell(QStringLiteral("title"), QStringLiteral("font-family")).center());
    Keys({QStringLiteral("Down")});
    const QStringList font = app_->WaitLine(QStringLiteral("styles"));
    EXPECT_EQ(font.mid(0, 3), (QStringList{"styles", "title", "font-family"})) << Trace().toStdString();
    EXPECT_NE(font.value(3), QStringLiteral("DejaVu Sans"));

    ClickAt(Cell(QStringLiteral("badge"), QStringLiteral("fill")).center());
    ClickAt(WaitChild(QStringLiteral("sbtColorWheel")).center());
    const QRect grid = WaitChild(QStringLiteral("ColorGridDefault"));
    ASSERT_FALSE(grid.isNull()) << Trace().toStdString();
    ClickAt(grid.topLeft() + QPoint(6, 6));
    const QStringList fill = app_->WaitLine(QStringLiteral("styles"));
    EXPECT_EQ(fill.mid(0, 3), (QStringList{"styles", "badge", "fill"})) << Trace().toStdString();

    Tab(1);
    ClickAt(Ask({QStringLiteral("colour"), QStringLiteral("#fdfaf3")}, 2).center());
    ClickAt(Child(QStringLiteral("editHTMLCode")).center());
    Keys({QStringLiteral("ctrl+a")});
    Type(QStringLiteral("FFF3B0"));
    Keys({QStringLiteral("Tab")});
    EXPECT_EQ(WaitValue(QStringLiteral("card"), QStringLiteral("fill"), QStringLiteral("#FFF3B0")), QStringLiteral("#FFF3B0"));

    Tab(2);
    ClickAt(Child(QStringLiteral("chkbColorize")).center());
    EXPECT_NE(WaitValueChanged(QStringLiteral("sun"), QStringLiteral("fill"), QStringLiteral("#f4a261")),
              QStringLiteral("#f4a261"));

    Tab(3);
    const QRect colour1 = Child(QStringLiteral("sbtGradientColor1"));
    ClickAt(colour1.center());
    const QRect popupGrid = WaitChild(QStringLiteral("ColorGridDefault"));
    ASSERT_FALSE(popupGrid.isNull()) << Trace().toStdString();
    ClickAt(popupGrid.topLeft() + QPoint(6, 6));
    const QString col1 = WaitValueChanged(QStringLiteral("col1"), QStringLiteral("stop-color"), QStringLiteral("#ffd166"));
    EXPECT_NE(col1, QStringLiteral("#ffd166"));
    ClickAt(WaitChild(QStringLiteral("btGradientSave")).center());
    vtest::Screenshot(window_, QStringLiteral("style-editor-end-to-end"));

    const QString preview = Path(QStringLiteral("preview.png"));
    app_->Send({QStringLiteral("preview"), preview});
    ASSERT_FALSE(app_->WaitLine(QStringLiteral("preview")).isEmpty());
    ClickAt(Child(QStringLiteral("btOK")).center());
    EXPECT_EQ(app_->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("1")) << Trace().toStdString();
    EXPECT_EQ(app_->Finish(kWaitMs), 0);

    // The returned text, read again and painted as the preview paints.
    const QByteArray text = vtest::ReadFileBytes(out_);
    EXPECT_TRUE(text.contains(".col1{noedit:all;stop-color:" + col1.toLatin1() + ";}")) << text.constData();
    EXPECT_TRUE(text.contains("font-family:" + font.value(3).toUtf8()));
    const vtest::ToolResult same = vtest::RunTool(
        QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), preview, again, QStringLiteral("null:")});
    EXPECT_EQ(same.err.trimmed(), QByteArray("0")) << same.err.constData();

    // Cancel after a change: false, nothing returned.
    ASSERT_TRUE(Open(2)) << Trace().toStdString();
    ClickAt(Ask({QStringLiteral("colour"), QStringLiteral("#e63946")}, 2).center());
    ClickAt(Child(QStringLiteral("editHTMLCode")).center());
    Keys({QStringLiteral("ctrl+a")});
    Type(QStringLiteral("000000"));
    Keys({QStringLiteral("Tab")});
    EXPECT_EQ(WaitValue(QStringLiteral("badge"), QStringLiteral("fill"), QStringLiteral("#000000")), QStringLiteral("#000000"));
    ClickAt(Child(QStringLiteral("btCancel")).center());
    EXPECT_EQ(app_->WaitLine(QStringLiteral("result")).value(1), QStringLiteral("0")) << Trace().toStdString();
    EXPECT_EQ(app_->Finish(kWaitMs), 0);
    EXPECT_TRUE(vtest::ReadFileBytes(out_).isEmpty());
}

// The alignment drop-down in both languages: with cm, 12.5 mm shows as
// 1.25 and comes back as 12.5; handle 5 disables the X distance.
TEST_F(StyleEditorOnScreen, AlignmentDropDown) {
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        app_ = Start({QStringLiteral("alignment"), QStringLiteral("2"), QStringLiteral("12.5"), QStringLiteral("7"),
                      QStringLiteral("0")});
        window_ = app_->WaitWindow(QStringLiteral("alignment"), kStartMs);
        ASSERT_FALSE(window_.isEmpty()) << Trace().toStdString();
        vtest::SyncDisplay();
        ClickAt(Child(QStringLiteral("cbAlignment")).center());
        QStringList fields;
        QElapsedTimer t;
        t.start();
        while (fields.size() < 5 && t.elapsed() < kWaitMs) {
            app_->Send({QStringLiteral("fields")});
            fields = app_->WaitLine(QStringLiteral("fields"), 500);
        }
        EXPECT_EQ(fields, (QStringList{"fields", "1.25 cm", "1", "0.70 cm", "1"})) << Trace().toStdString();
        app_->Send({QStringLiteral("handle"), QStringLiteral("5")});
        const QStringList handle = app_->WaitLine(QStringLiteral("handle"));
        ClickAt(QPoint(handle.value(2).toInt(), handle.value(3).toInt()));
        EXPECT_FALSE(app_->WaitLine(QStringLiteral("changing")).isEmpty()) << Trace().toStdString();
        app_->Send({QStringLiteral("fields")});
        EXPECT_EQ(app_->WaitLine(QStringLiteral("fields")).value(2), QStringLiteral("0")) << Trace().toStdString();
        vtest::Screenshot(QStringLiteral("root"), QStringLiteral("alignment-popup-%1").arg(QLatin1String(language)));
        Keys({QStringLiteral("Escape")});
        EXPECT_EQ(app_->WaitLine(QStringLiteral("closed")), (QStringList{"closed", "5", "12.5", "7"})) << Trace().toStdString();
        EXPECT_EQ(app_->Finish(kWaitMs), 0);
    }
}

} // namespace
