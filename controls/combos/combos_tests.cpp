// The combo box with separators and headings, and the font combo box.
#include "controls/combos/zu_combo_box.h"
#include "controls/combos/zu_font_combo_box.h"
#include "controls/tests/widget_events.h"
#include "platform/fonts/font_families.h"
#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

TEST(ComboBox, SeparatorsAreNeverSelectedAndEntriesSkipThem) {
    TZuComboBox c;
    c.SetStyle(csDropDownList);
    c.addItems({QStringLiteral("First"), QStringLiteral("-"), QStringLiteral("Second")});
    c.setCurrentIndex(0);
    c.setCurrentIndex(1);
    EXPECT_EQ(c.currentIndex(), 0); // the entry before stays
    SignalCount changes(&c, &TZuComboBox::OnChange);
    Key(&c, Qt::Key_Down); // the keys step over the separator
    EXPECT_EQ(c.currentIndex(), 2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(c.GetEntryIndex(), 1);
    c.SetEntryIndex(0);
    EXPECT_EQ(c.currentIndex(), 0);
    c.SetEntryIndex(1);
    EXPECT_EQ(c.currentIndex(), 2);
    c.SetEntryIndex(-1);
    EXPECT_EQ(c.GetEntryIndex(), -1);

    TZuComboBox fresh; // no entry before: the first item
    fresh.addItems({QStringLiteral("-"), QStringLiteral("Only")});
    fresh.setCurrentIndex(0);
    EXPECT_EQ(fresh.currentIndex(), 0);
    EXPECT_EQ(fresh.GetEntryIndex(), 0);
}

// An item drawn as a combo box draws it, against the text drawn as expected.
QImage Drawn(const std::function<void(QPainter &, const QRect &)> &draw) {
    QImage img(160, 18, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    draw(p, img.rect());
    return img;
}

TEST(ComboBox, DetailShowsOnlyInTheList) {
    const QPalette pal;
    const QString item = QStringLiteral("Name|Detail");
    const auto expect = [&](const QString &text, int indent) {
        return Drawn([&](QPainter &p, const QRect &r) {
            p.fillRect(r, pal.color(QPalette::Base));
            p.setPen(pal.color(QPalette::Text));
            p.drawText(r.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        });
    };
    EXPECT_EQ(Drawn([&](QPainter &p, const QRect &r) {
                  DrawZuComboItem(p, r, item, true, false, false, true, Qt::LeftToRight, pal);
              }),
              expect(QStringLiteral("Name"), 2));
    EXPECT_EQ(Drawn([&](QPainter &p, const QRect &r) {
                  DrawZuComboItem(p, r, item, false, false, false, true, Qt::LeftToRight, pal);
              }),
              expect(QStringLiteral("Name Detail"), 3));
    // A separator is one silver line across the middle.
    const QImage sep = Drawn([&](QPainter &p, const QRect &r) {
        DrawZuComboItem(p, r, QStringLiteral("-"), false, true, false, true, Qt::LeftToRight, pal);
    });
    EXPECT_EQ(sep.pixelColor(80, 9), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(sep.pixelColor(80, 3), pal.color(QPalette::Base));
    // A heading: a line of 8 pixels, then the text from x = 12.
    const QImage heading = Drawn([&](QPainter &p, const QRect &r) {
        DrawZuComboItem(p, r, QStringLiteral("+Group"), false, false, false, true, Qt::LeftToRight, pal);
    });
    EXPECT_EQ(heading.pixelColor(4, 9), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(heading.pixelColor(10, 9), pal.color(QPalette::Base));
    EXPECT_EQ(heading.pixelColor(155, 9), QColor(0xC0, 0xC0, 0xC0));

    // Mirrored, the text stands at the right edge, also on a painter of a
    // mirrored widget (which would swap a plain left or right alignment).
    const QImage mirrored = Drawn([&](QPainter &p, const QRect &r) {
        p.setLayoutDirection(Qt::RightToLeft);
        DrawZuComboItem(p, r, item, true, false, false, true, Qt::RightToLeft, pal);
    });
    int inkLeft = mirrored.width(), inkRight = -1;
    for (int y = 0; y < mirrored.height(); ++y)
        for (int x = 0; x < mirrored.width(); ++x)
            if (mirrored.pixelColor(x, y) != pal.color(QPalette::Base)) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_GT(inkLeft, 100);
    EXPECT_GE(inkRight, mirrored.width() - 2 - 6);

    // The edit part of the control shows the name.
    TZuComboBox c;
    c.SetStyle(csDropDown);
    c.addItem(item);
    c.setCurrentIndex(0);
    EXPECT_EQ(c.currentText(), QStringLiteral("Name"));
}

TEST(FontComboBox, ListsTheOutlineFamiliesWithTheirKind) {
    VTEST_REQUIRE_TOOL("fc-list");
    TZuFontComboBox c;
    const QStringList families = OutlineFontFamilies();
    ASSERT_EQ(c.count(), families.size());
    for (int i = 0; i < c.count(); ++i)
        EXPECT_EQ(c.itemText(i), families[i]);
    const int dejavu = c.findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(dejavu, 0);
    EXPECT_EQ(c.itemData(dejavu).toInt(), 4 + 256);
    for (int i = 0; i < c.count(); ++i) {
        const bool symbol = QFontDatabase::writingSystems(c.itemText(i)).contains(QFontDatabase::Symbol);
        EXPECT_EQ(c.itemData(i).toInt(), symbol ? 4 : 260) << c.itemText(i).toStdString();
    }
}

TEST(FontComboBox, FilterAndFontName) {
    TZuFontComboBox c;
    c.SetFilter({QStringLiteral("dejavu sans"), QStringLiteral("No Such Family"), QStringLiteral("Liberation Serif")});
    EXPECT_LE(c.count(), 2);
    EXPECT_EQ(c.findText(QStringLiteral("No Such Family")), -1);
    SignalCount changes(&c, &TZuFontComboBox::OnChange);
    c.SetFontName(QStringLiteral("DEJAVU SANS"));
    EXPECT_EQ(c.FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(changes.count(), 1);
    c.SetFontName(QStringLiteral("DejaVu Sans")); // the same: nothing
    EXPECT_EQ(changes.count(), 1);
    c.SetFontName(QStringLiteral("Comic Nowhere"));
    EXPECT_EQ(c.currentIndex(), -1); // a drop-down list keeps no selection
    EXPECT_EQ(changes.count(), 2);

    // A new font set keeps the selection and tells nothing when it stays.
    c.SetFontName(QStringLiteral("DejaVu Sans"));
    const int before = changes.count();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QCoreApplication::processEvents();
    EXPECT_EQ(c.FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(changes.count(), before);
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);

    TZuFontComboBox editable;
    editable.SetStyle(csDropDown);
    editable.SetFontName(QStringLiteral("Comic Nowhere"));
    EXPECT_EQ(editable.FontName(), QStringLiteral("Comic Nowhere"));
    EXPECT_GE(editable.GetItemHeight(), 10);
    editable.SetUseFonts(true);
    EXPECT_EQ(editable.ListItemHeight(), int(std::lround(18 * editable.screen()->logicalDotsPerInchY() / 96)));
}

} // namespace
