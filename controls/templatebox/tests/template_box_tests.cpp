// The template box as a control: properties, geometry, keys, mouse,
// selection, painting and mirroring, on a headless display.

#include "controls/templatebox/template_box.h"
#include "controls/templatebox/tests/template_fixtures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Each test gets a fresh box_ and temporary folder. SetUp points the placeholders into that folder
// and turns background loading off, so Fill can count cells right after adding a library. It also
// drops the frame and both scroll bars, so the grid numbers in the tests depend only on the box's
// size.
class TemplateBoxControl : public vtest::TempDirTest {
protected:
    void SetUp() override {
        tbfix::RegisterFolders(tmp_.path());
        box_.SetBackgroundLoading(false);
        box_.setFrameShape(QFrame::NoFrame);
        box_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Shown, so that the viewport follows the box's size.
        box_.show();
    }
    // N cells of a library, each a 20 × 16 picture of its own colour.
    void Fill(int n, int width = 152, int height = 200) {
        QByteArray entries;
        // Cell i gets colour 0xFF000000 + i × 0x050301, for example 0xFF0A0602 for cell 2. The
        // alpha byte stays 0xFF up to n = 52, which covers the 40 cells used below.
        for (int i = 0; i < n; ++i)
            entries += tbfix::ThumbEntry("e" + QByteArray::number(i), 20, 16, 0xFF000000 + quint32(i * 0x050301));
        vtest::WriteFileBytes(Path("cells.lib"), fixture::Library(2, entries));
        box_.resize(width, height);
        // The old categories are cleared before the library is added, so category 0 is the
        // library's and ShowCategory(0, ...) shows exactly its n entries.
        box_.ClearCategories();
        box_.AddLibrary(Path("cells.lib"));
        box_.ShowCategory(0, false, QString());
        // ASSERT_EQ in a void helper leaves only Fill on failure; the calling test carries on.
        ASSERT_EQ(box_.CellCount(), n);
    }
    // This is the centre of a cell in viewport coordinates, the point the mouse helpers aim at.
    QPoint Centre(int index) { return box_.CellViewportRect(box_.Cells(index)).center(); }
    void Mouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The global position is mapped from the viewport so both positions agree. The event goes
        // straight to the viewport, where a scroll area takes its mouse input, and sendEvent
        // handles it before returning.
        QMouseEvent e(type, QPointF(pos), QPointF(box_.viewport()->mapToGlobal(pos)), button, buttons, mods);
        QCoreApplication::sendEvent(box_.viewport(), &e);
    }
    void Click(int index, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The press reports the left button as held and the release reports no buttons, since
        // buttons is the state after the event.
        Mouse(QEvent::MouseButtonPress, Centre(index), Qt::LeftButton, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, Centre(index), Qt::LeftButton, Qt::NoButton, mods);
    }
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        // Keys go to the box itself, not its viewport.
        QCoreApplication::sendEvent(&box_, &e);
    }
    int FocusedIndex() {
        // Returns -1 when no cell has the focus.
        return box_.Selection().Focused() ? box_.Selection().Focused()->Index() : -1;
    }
    std::vector<int> Selected() {
        // Indices come in the selection's own order, for example {2, 0, 3} after Ctrl-clicks on 2,
        // 0 and 3.
        std::vector<int> out;
        for (int i = 0; i < box_.Selection().Count(); ++i)
            out.push_back(box_.Selection().Items(i)->Index());
        return out;
    }
    TTemplateBox box_;
};

TEST_F(TemplateBoxControl, ANewBoxHasTheDocumentedDefaults) {
    TTemplateBox box;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The expected thumb size is 64 scaled by logical DPI over 96 and rounded. At 144 DPI, 64 ×
    // 1.5 + 0.5 = 96.5 gives 96; without a screen it gives 64.
    const int thumb = int(64 * (screen ? screen->logicalDotsPerInchX() : 96.0) / 96.0 + 0.5);
    EXPECT_EQ(box.Direction(), TTemplateBoxDirection::tbdVertical);
    EXPECT_TRUE(box.CanDrag());
    EXPECT_EQ(box.Cols(), 2);
    EXPECT_EQ(box.BorderSize(), 6);
    EXPECT_EQ(box.BorderSpace(), 4);
    EXPECT_EQ(box.CaptionHeight(), 14);
    EXPECT_TRUE(box.CaptionVisible());
    EXPECT_TRUE(box.EmptyText().isEmpty());
    EXPECT_FALSE(box.MultiSelect());
    EXPECT_EQ(box.Rows(), 0);
    EXPECT_EQ(box.TemplateWidthMM(), 0.0f);
    EXPECT_EQ(box.TemplateHeightMM(), 0.0f);
    EXPECT_EQ(box.ThumbWidth(), thumb);
    EXPECT_EQ(box.ThumbHeight(), thumb);
    EXPECT_EQ(box.ThumbMargin(), 4);
    EXPECT_FALSE(box.ThumbStretch());
    EXPECT_EQ(box.LanguageIndex(), 0);
    EXPECT_EQ(box.ShownCategory(), -2);
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(box.verticalScrollBar()->singleStep(), thumb);
    EXPECT_EQ(box.horizontalScrollBar()->singleStep(), thumb);
    // Read-only and ignored values.
    box.SetCols(7);
    box.SetRows(3);
    box.SetCaptionHeight(-1);
    EXPECT_EQ(box.Cols(), 2);
    EXPECT_EQ(box.Rows(), 0);
    EXPECT_EQ(box.CaptionHeight(), 14);
}

TEST_F(TemplateBoxControl, ColumnsFollowTheClientWidth) {
    box_.SetThumbSize(64, 64);
    const struct {
        int width, cols;
    } cases[] = {{90, 1}, {151, 1}, {152, 2}, {50, 0}, {300, 3}};
    for (const auto &t : cases) {
        box_.resize(t.width, 200);
        box_.Layout();
        EXPECT_EQ(box_.Cols(), t.cols) << t.width;
    }
    box_.SetDirection(TTemplateBoxDirection::tbdHorizontal);
    // A horizontal box reports no columns.
    EXPECT_EQ(box_.Cols(), 0);
}

TEST_F(TemplateBoxControl, CellsStandOnTheGrid) {
    box_.SetThumbSize(64, 64);
    box_.resize(152, 200);
    box_.Layout();
    // The width 72 is 64 + 2 × ThumbMargin 4, and the height 86 is 72 + CaptionHeight 14. The
    // border of 6 is the origin. Cell 3 sits one step of 76 across and one step of 90 (86 +
    // BorderSpace 4) down.
    EXPECT_EQ(box_.GetCellRect(0), QRect(6, 6, 72, 86));
    EXPECT_EQ(box_.GetCellRect(3), QRect(6 + 76, 6 + 90, 72, 86));
    box_.SetCaptionVisible(false);
    EXPECT_EQ(box_.CellHeight(), 64 + 8);
    EXPECT_EQ(box_.GetCellRect(2), QRect(6, 6 + 76, 72, 72));
    box_.SetCaptionVisible(true);
    box_.resize(50, 200); // narrower than a cell: one column of rows
    box_.Layout();
    // Even with zero columns the cells stack in one column, so cell 2 is two 90-pixel rows down.
    EXPECT_EQ(box_.GetCellRect(2), QRect(6, 6 + 2 * 90, 72, 86));
    box_.SetDirection(TTemplateBoxDirection::tbdHorizontal);
    // In the horizontal direction the cells run along x only.
    EXPECT_EQ(box_.GetCellRect(3), QRect(6 + 3 * 76, 6, 72, 86));
}

TEST_F(TemplateBoxControl, KeysMoveTheSelection) {
    box_.SetThumbSize(64, 64);
    Fill(10, 152, 200); // two columns, two rows a page (200 div 92)
    ASSERT_EQ(box_.Cols(), 2);
    // There are two columns and four cells a page. PageDown from 0 gives 4, and moves past either
    // end stop at 0 or 9. Up or Down moves by 2, so 5 goes to 3 and 8 goes to 9. Right or Up with
    // nothing focused picks cell 0. Each key fires exactly one OnSelectTemplate, even when the
    // focus stays put (0 with Left).
    const struct {
        int from; // -1: nothing focused
        int key;
        int to;
    } cases[] = {
        {0, Qt::Key_PageDown, 4}, {8, Qt::Key_PageDown, 9}, {5, Qt::Key_PageUp, 1}, {2, Qt::Key_PageUp, 0},
        {3, Qt::Key_End, 9},      {7, Qt::Key_Home, 0},     {0, Qt::Key_Left, 0},   {4, Qt::Key_Left, 3},
        {1, Qt::Key_Up, 0},       {5, Qt::Key_Up, 3},       {9, Qt::Key_Right, 9},  {4, Qt::Key_Right, 5},
        {8, Qt::Key_Down, 9},     {9, Qt::Key_Down, 9},     {3, Qt::Key_Down, 5},   {-1, Qt::Key_Right, 0},
        {-1, Qt::Key_Up, 0},
    };
    int events = 0;
    box_.OnSelectTemplate = [&](TTemplateBox *sender) {
        EXPECT_EQ(sender, &box_);
        ++events;
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.from) + " key " + std::to_string(t.key));
        // Select with no modifier makes the starting cell the only selected one.
        if (t.from >= 0)
            box_.Cells(t.from)->Select(Qt::NoModifier);
        else
            box_.Selection().Clear();
        events = 0;
        Key(t.key);
        EXPECT_EQ(FocusedIndex(), t.to);
        EXPECT_EQ(Selected(), std::vector<int>{t.to});
        EXPECT_EQ(events, 1);
    }
}

TEST_F(TemplateBoxControl, KeysWithNowhereToGoSelectNothing) {
    // No columns (a box narrower than a cell) and no focused cell: the
    // target would be -1.
    box_.SetThumbSize(64, 64);
    Fill(5, 50, 200);
    // With 0 columns and no focus, Down and PageDown have no target, so the selection stays empty.
    ASSERT_EQ(box_.Cols(), 0);
    for (int key : {Qt::Key_Down, Qt::Key_PageDown}) {
        box_.Selection().Clear();
        Key(key);
        EXPECT_EQ(box_.Selection().Count(), 0) << key;
    }
    // An empty box ignores them all.
    box_.ClearThumbs();
    Key(Qt::Key_Home);
    EXPECT_EQ(box_.Selection().Count(), 0);
}

TEST_F(TemplateBoxControl, ArrowsFollowTheMirroredGrid) {
    // The direction is set before Fill so the layout is built mirrored. At 170 wide there are two
    // columns, and Left moves to the next index.
    box_.setLayoutDirection(Qt::RightToLeft);
    box_.SetThumbSize(64, 64);
    Fill(6, 170, 200);
    box_.Cells(0)->Select(Qt::NoModifier);
    Key(Qt::Key_Left);
    EXPECT_EQ(FocusedIndex(), 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(FocusedIndex(), 0);
    // Column 0 at the right edge, every cell inside the viewport.
    const QRect first = box_.CellViewportRect(box_.Cells(0));
    // Column 0 ends one border inside the viewport's right edge.
    EXPECT_EQ(first.right(), box_.viewport()->width() - 1 - box_.BorderSize());
    EXPECT_LT(box_.CellViewportRect(box_.Cells(1)).right(), first.left());
    for (int i = 0; i < box_.CellCount(); ++i)
        EXPECT_GE(box_.CellViewportRect(box_.Cells(i)).left(), 0) << i;
}

TEST_F(TemplateBoxControl, ScrollBarsNeverCoverMirroredCells) {
    box_.setLayoutDirection(Qt::RightToLeft);
    box_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box_.SetThumbSize(64, 64);
    Fill(30, 170, 200);
    box_.show();
    // Processing events lets the scroll area show and place the bar, since 30 cells overflow 200
    // pixels.
    QCoreApplication::processEvents();
    ASSERT_TRUE(box_.verticalScrollBar()->isVisible());
    const QRect bar = box_.verticalScrollBar()->geometry();
    EXPECT_LT(bar.center().x(), box_.width() / 2) << "the scroll bar stands on the left";
    for (int i = 0; i < box_.CellCount(); ++i) {
        // The cell rect is moved from viewport to box coordinates, the frame the bar's geometry
        // uses.
        const QRect r = box_.CellViewportRect(box_.Cells(i)).translated(box_.viewport()->pos());
        EXPECT_FALSE(r.intersects(bar)) << i;
    }
}

TEST_F(TemplateBoxControl, ClicksAndCtrlClicksSelect) {
    Fill(4);
    int events = 0;
    box_.OnSelectTemplate = [&](TTemplateBox *) { ++events; };
    Click(1);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(events, 1);
    // Without MultiSelect a Ctrl-click selects the cell alone.
    Click(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    box_.SetMultiSelect(true);
    Click(0, Qt::ControlModifier);
    Click(3, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 0, 3}));
    events = 0;
    // A Ctrl-click on a selected cell removes it and still fires one event.
    Click(0, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
    EXPECT_EQ(events, 1);
    // A plain click on one of several selected cells keeps it alone.
    Click(3);
    EXPECT_EQ(Selected(), std::vector<int>{3});
    EXPECT_EQ(FocusedIndex(), 3);
    box_.Selection().SelectAll();
    // SelectAll lists the cells in index order, not in click order.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    box_.Selection().SelectNone();
    EXPECT_TRUE(Selected().empty());
    // SelectNone also clears the focus.
    EXPECT_EQ(box_.Selection().Focused(), nullptr);
}

TEST_F(TemplateBoxControl, FocusMovesWithoutChangingTheSelection) {
    Fill(4);
    box_.Cells(1)->Select(Qt::NoModifier);
    box_.Selection().SelectNext();
    EXPECT_EQ(FocusedIndex(), 2);
    // Cell 2 reports Selected() as the focused cell, yet the selection list still holds only cell
    // 1.
    EXPECT_TRUE(box_.Cells(2)->Selected());
    EXPECT_FALSE(box_.Cells(1)->Selected());
    EXPECT_EQ(Selected(), std::vector<int>{1});
    box_.Selection().SelectLast();
    EXPECT_EQ(FocusedIndex(), 3);
    box_.Selection().SelectPrevious();
    EXPECT_EQ(FocusedIndex(), 2);
    box_.Selection().SelectFirst();
    EXPECT_EQ(FocusedIndex(), 0);
}

TEST_F(TemplateBoxControl, PressingACellTakesTheFocus) {
    Fill(3);
    QWidget other;
    // A second focusable widget is shown so the box can lose the focus to it before the click.
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    box_.show();
    QApplication::setActiveWindow(&box_);
    box_.clearFocus();
    ASSERT_FALSE(box_.hasFocus());
    Click(0);
    EXPECT_TRUE(box_.hasFocus());
}

TEST_F(TemplateBoxControl, SmallMovesDoNotDrag) {
    Fill(3);
    int starts = 0;
    box_.OnStartDrag = [&](TTemplateBox *, QDrag *) { ++starts; };
    const QPoint at = Centre(1);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // No offset goes beyond 5 pixels on either axis, so none of these moves starts a drag and the
    // press still selects cell 1.
    for (const QPoint d : {QPoint(3, 0), QPoint(5, -5), QPoint(-5, 5), QPoint(0, 5)})
        Mouse(QEvent::MouseMove, at + d, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    // Nor does a box that may not drag, or a move without the button.
    box_.SetCanDrag(false);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    box_.SetCanDrag(true);
    // A 30-pixel move with no button held starts nothing, even with dragging allowed.
    Mouse(QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(starts, 0);
}

TEST_F(TemplateBoxControl, DoubleClicksOnCellsOnly) {
    // At 400 high the two cells fill one row at the top, so (70, 350) hits no cell.
    Fill(2, 152, 400);
    int clicks = 0;
    box_.OnDblClick = [&](TTemplateBox *sender) {
        EXPECT_EQ(sender, &box_);
        ++clicks;
    };
    Mouse(QEvent::MouseButtonDblClick, Centre(1), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    Mouse(QEvent::MouseButtonDblClick, QPoint(70, 350), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TemplateBoxControl, TheMenuOpensWithTheBoxAsItsComponent) {
    Fill(3);
    QMenu menu;
    menu.addAction(QStringLiteral("Insert"));
    box_.SetPopupMenu(&menu);
    QObject *component = nullptr;
    // The component is read while the menu is shown. A zero-delay timer then closes the menu so
    // the right press can return, after which the property is null again.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        component = menu.property("PopupComponent").value<QObject *>();
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    Mouse(QEvent::MouseButtonPress, Centre(2), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(component, &box_);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(menu.property("PopupComponent").value<QObject *>(), nullptr);
}

TEST_F(TemplateBoxControl, TheWheelScrollsByTheIncrement) {
    box_.SetThumbSize(64, 64);
    Fill(40, 152, 200);
    QScrollBar *v = box_.verticalScrollBar();
    // The range must reach past 192 for the scroll values below to show.
    ASSERT_GT(v->maximum(), 200);
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), QPointF(box_.viewport()->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box_.viewport(), &e);
    };
    // One 120 notch scrolls one single step of 64, and -240 scrolls two more, to 192. Half notches
    // add up: the first +60 leaves 192 and the second completes a notch, going back to 128.
    wheel(-120);
    EXPECT_EQ(v->value(), 64);
    wheel(-240);
    EXPECT_EQ(v->value(), 192);
    wheel(60);
    EXPECT_EQ(v->value(), 192);
    wheel(60);
    EXPECT_EQ(v->value(), 128);
}

// ---------------------------------------------------------------- painting

class TemplateBoxPainting : public TemplateBoxControl {
protected:
    // With 40 × 30 thumbs the picture area is 48 × 38, and 38 plus the 14-pixel caption gives the
    // cell height.
    void SetUp() override {
        TemplateBoxControl::SetUp();
        box_.SetColor(QColor(0xF0, 0xF0, 0xF0));
        box_.SetThumbSize(40, 30);
        Fill(2);
    }
    // Paints one cell on its own into an image.
    QColor At(int index, int x, int y) { return box_.PaintCell(box_.Cells(index)).pixelColor(x, y); }
    QColor Highlight() { return box_.palette().color(QPalette::Highlight); }
};

TEST_F(TemplateBoxPainting, FramesTellBuiltInUserAndSelectedCells) {
    // The outer pixel shows the frame: the highlight colour for a built-in cell, red once BuiltIn
    // is false.
    EXPECT_EQ(At(0, 0, 0).rgb(), Highlight().rgb());
    EXPECT_EQ(At(0, 1, 1).rgb(), box_.Color().rgb()) << "an unselected cell has one frame";
    box_.Cells(0)->Template()->BuiltIn = false;
    EXPECT_EQ(At(0, 0, 0).rgb(), QColor(Qt::red).rgb());
    box_.Cells(1)->Select(Qt::NoModifier);
    ASSERT_FALSE(box_.hasFocus());
    const QColor inactive = box_.palette().color(QPalette::Mid);
    // A selected cell in a box without focus gets three Mid-coloured frame pixels, so pixel 3 is
    // background again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(At(1, i, i).rgb(), inactive.rgb()) << i;
    EXPECT_EQ(At(1, 3, 3).rgb(), box_.Color().rgb());
}

TEST_F(TemplateBoxPainting, DisabledCellsAreDimmed) {
    // The picture (20 × 16) sits centred in the 48 × 38 picture area.
    const QColor shown = At(1, 24, 19);
    box_.Cells(1)->SetEnabled(false);
    const QColor dimmed = At(1, 24, 19);
    const QColor back = box_.Color();
    // A disabled cell is about halfway between the picture and the background, within 2 per
    // channel.
    EXPECT_NEAR(dimmed.red(), (shown.red() + back.red()) / 2, 2);
    EXPECT_NEAR(dimmed.green(), (shown.green() + back.green()) / 2, 2);
    EXPECT_NEAR(dimmed.blue(), (shown.blue() + back.blue()) / 2, 2);
}

TEST_F(TemplateBoxPainting, AnOwnerDrawReplacesTheFrames) {
    QRect given;
    TTemplateThumb *owner = nullptr;
    box_.Cells(0)->SetEnabled(false);
    box_.OnDrawTemplate = [&](TTemplateThumb *cell, QPainter *canvas, const QRect &rect) {
        owner = cell;
        given = rect;
        canvas->fillRect(QRect(0, 0, 2, 2), Qt::green);
    };
    const QImage image = box_.PaintCell(box_.Cells(0));
    EXPECT_EQ(owner, box_.Cells(0));
    // The owner draw gets the 48 × 38 picture area. Its drawing replaces the frame, and the
    // disabled cell is not dimmed.
    EXPECT_EQ(given, QRect(0, 0, 48, 38));
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(image.pixelColor(0, 5).rgb(), box_.Color().rgb()) << "no frame, no dimming";
}

TEST_F(TemplateBoxPainting, CaptionsAndTheEmptyText) {
    const auto inkInBand = [&](const QImage &image) {
        int ink = 0;
        // The bottom 14 rows hold the caption, and pixels with lightness under 100 count as ink.
        for (int y = image.height() - 14; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixelColor(x, y).lightness() < 100;
        return ink;
    };
    EXPECT_EQ(inkInBand(box_.PaintCell(box_.Cells(0))), 0) << "library entries have no caption";
    box_.Cells(0)->Template()->Caption = QStringLiteral("A rather long caption");
    EXPECT_GT(inkInBand(box_.PaintCell(box_.Cells(0))), 5);
    box_.SetCaptionVisible(false);
    // Without a caption the cell is only the picture area, 30 + 8 high.
    EXPECT_EQ(box_.PaintCell(box_.Cells(0)).height(), 30 + 8);

    box_.ClearThumbs();
    box_.resize(200, 100);
    const auto inkInMiddle = [&] {
        // The whole empty box is grabbed and its middle row is scanned for the empty text.
        const QImage shot = box_.grab().toImage();
        int ink = 0;
        for (int x = 0; x < shot.width(); ++x)
            ink += shot.pixelColor(x, shot.height() / 2).lightness() < 100;
        return ink;
    };
    EXPECT_EQ(inkInMiddle(), 0);
    box_.SetEmptyText(QStringLiteral("No templates here"));
    EXPECT_GT(inkInMiddle(), 5);
}

TEST(TemplateDragData, NamesTheSelectedTemplates) {
    TZuTemplate file;
    file.FileName = QStringLiteral("{_cover}/mine.data");
    file.Single = true;
    TZuTemplate entry;
    entry.SourceKind = kTemplateFromLibrary;
    entry.FileName = QStringLiteral("/lib/common/cliparts/shapes.lib");
    entry.BaseName = QStringLiteral("heart");
    // The two malformed lines appended after the real data are dropped, so only the two templates
    // are read back.
    const auto read = ReadTemplateDragData(TemplateDragData({&file, &entry}) + "\nbogus|x\nother|a|b");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read[0].Library);
    EXPECT_EQ(read[0].FileName, file.FileName);
    EXPECT_TRUE(read[0].Single);
    // The library entry comes back with its library path and its BaseName as EntryName.
    EXPECT_TRUE(read[1].Library);
    EXPECT_EQ(read[1].FileName, entry.FileName);
    EXPECT_EQ(read[1].EntryName, QStringLiteral("heart"));
}

} // namespace
