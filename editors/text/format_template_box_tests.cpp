#include "editors/text/format_template_box.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

const QStringList kEntries = {
    QStringLiteral("0;Title;DejaVu Sans;20;1;#C00000;1"),
    QStringLiteral("Body;DejaVu Serif;12;0;#000000;0"),
    QStringLiteral("1;Quote;DejaVu Sans;14;6;#0000FF;2"),
};

// The box follows the bound editor and applies what the user chooses.
TEST(FormatTemplateBox, AppliesTheChoiceAndSelectsTheMatchingTemplate) {
    QWidget form;
    TFormatTemplateBox box(&form);
    QTextEdit edit(&form);
    edit.setPlainText(QStringLiteral("plain "));
    box.SetEntries(kEntries);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Title"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("Quote"));
    EXPECT_EQ(box.RowHeight(), static_cast<int>(std::lround(36 * box.Scale())));
    EXPECT_EQ(box.view()->minimumWidth(), static_cast<int>(std::lround(200 * box.Scale())));
    EXPECT_EQ(box.itemDelegate()->sizeHint({}, box.model()->index(1, 0)).height(), box.RowHeight());

    box.BindEditor(&edit);
    QTextCursor c = edit.textCursor();
    c.movePosition(QTextCursor::End);
    edit.setTextCursor(c);
    EXPECT_EQ(box.currentIndex(), -1); // the editor's own format is no template

    int chosen = -1;
    QObject::connect(&box, &TFormatTemplateBox::TemplateChosen, [&](int i) { chosen = i; });
    emit box.activated(2);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(box.currentIndex(), 2);
    edit.insertPlainText(QStringLiteral("quoted"));
    EXPECT_EQ(box.currentIndex(), 2);
    const QTextCharFormat typed = edit.currentCharFormat();
    EXPECT_TRUE(typed.fontItalic());
    EXPECT_TRUE(typed.fontUnderline());
    EXPECT_EQ(typed.foreground().color().rgb() & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(typed.fontPointSize(), 14);
    // The page's right side, also in a right-to-left paragraph.
    EXPECT_EQ(edit.textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight | Qt::AlignAbsolute);

    // Back in the plain text no template matches; the paragraph is the
    // quote's right-aligned one, so none does.
    c.setPosition(2);
    edit.setTextCursor(c);
    EXPECT_EQ(box.currentIndex(), -1);
    c.setPosition(edit.toPlainText().size() - 1);
    edit.setTextCursor(c);
    EXPECT_EQ(box.currentIndex(), 2);

    // Reloaded with another list, the selection follows the editor again.
    box.SetEntries({kEntries[0], QStringLiteral("Other;DejaVu Sans;14;6;#0000FF;2")});
    EXPECT_EQ(box.currentIndex(), 1);
    box.BindEditor(nullptr);
    emit box.activated(0); // nothing to apply to
    EXPECT_EQ(chosen, 0);
}

QRect InkBounds(const QImage &img, const std::function<bool(QRgb)> &is) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (is(img.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

bool Reddish(QRgb p) { return qRed(p) > 120 && qGreen(p) < 90 && qBlue(p) < 90; }
bool Dark(QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; }

QImage Row(const TFormatTemplate &t, bool focused, Qt::LayoutDirection direction) {
    QImage img(200, 36, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPalette pal;
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, QColor(0x33, 0x99, 0xFF));
    QPainter p(&img);
    DrawFormatTemplateItem(p, img.rect(), t, false, focused, direction, pal, 1.0);
    return img;
}

// A row: its frame, the name in the template's colour at the reading
// start, the size and alignment picture at the far end, the size capped.
TEST(FormatTemplateBox, RowsAreDrawnInTheTemplatesFormatAndMirrored) {
    TFormatTemplate t = ParseFormatTemplate(QStringLiteral("Heading;DejaVu Sans;16;1;#E00000;1"));
    const QImage plain = Row(t, false, Qt::LeftToRight);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(plain.pixel(1, 1), qRgb(255, 255, 255));
    const QImage focused = Row(t, true, Qt::LeftToRight);
    EXPECT_EQ(focused.pixel(0, 0), qRgb(0x33, 0x99, 0xFF));
    EXPECT_EQ(focused.pixel(1, 1), qRgb(0x33, 0x99, 0xFF));
    EXPECT_EQ(focused.pixel(2, 2), qRgb(255, 255, 255));

    const QRect name = InkBounds(plain, Reddish);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_LT(name.right(), 160);
    // The size text and the picture sit at the right, clear of the name.
    const QRect side = InkBounds(plain.copy(161, 2, 35, 32), Dark);
    EXPECT_FALSE(side.isEmpty());

    const QImage rtl = Row(t, false, Qt::RightToLeft);
    const QRect mirrored = InkBounds(rtl, Reddish);
    EXPECT_GT(mirrored.left(), 40);
    EXPECT_FALSE(InkBounds(rtl.copy(4, 2, 35, 32), Dark).isEmpty());
    EXPECT_TRUE(InkBounds(rtl.copy(161, 2, 35, 32), Dark).isEmpty());

    // Sizes above 16 points draw at 16; smaller ones smaller.
    t.Size = 72;
    EXPECT_EQ(InkBounds(Row(t, false, Qt::LeftToRight), Reddish).height(), name.height());
    t.Size = 8;
    EXPECT_LT(InkBounds(Row(t, false, Qt::LeftToRight), Reddish).height(), name.height());
}

// The closed box shows the current template in its colour.
TEST(FormatTemplateBox, EditPartShowsTheCurrentTemplate) {
    TFormatTemplateBox box;
    box.resize(160, box.sizeHint().height());
    box.SetEntries(kEntries);
    box.setCurrentIndex(-1);
    EXPECT_TRUE(InkBounds(box.grab().toImage(), Reddish).isEmpty());
    box.setCurrentIndex(0);
    EXPECT_FALSE(InkBounds(box.grab().toImage(), Reddish).isEmpty());
}

} // namespace
