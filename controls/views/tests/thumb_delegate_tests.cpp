// The picture-list delegate: model roles become cells with their overlays.

#include "controls/views/thumb_delegate.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Builds one row with a fixed 60 × 40 thumbnail in the given colour; an invalid size leaves the
// size role unset, which the delegate reads as no thumbnail information, while the state role is
// set in every case.
QStandardItem *Picture(const QString &caption, QColor colour, QSize size, const QString &state) {
    auto *item = new QStandardItem(caption);
    QImage thumb(60, 40, QImage::Format_RGB32);
    thumb.fill(colour);
    item->setData(thumb, Qt::DecorationRole);
    if (size.isValid())
        item->setData(size, ThumbSizeRole);
    item->setData(state, ThumbStateRole);
    return item;
}

// The four rows differ only in what the delegate reads: row 0 has state "1", row 1 has "h", row 2
// has a state but no size, and row 3 has a size but an empty state, so comparing their renders
// isolates each overlay.
TEST(ThumbDelegate, PaintsPictureFrameAndOverlaysFromTheModel) {
    QStandardItemModel model;
    model.appendRow(
        Picture(QStringLiteral("used.jpg|2023"), Qt::blue, QSize(1200, 900), QStringLiteral("1")));
    model.appendRow(
        Picture(QStringLiteral("faded.jpg"), Qt::blue, QSize(1200, 900), QStringLiteral("h")));
    model.appendRow(Picture(QStringLiteral("no info"), Qt::blue, QSize(), QStringLiteral("1")));
    model.appendRow(Picture(QStringLiteral("plain"), Qt::blue, QSize(1200, 900), QString()));

    TZuThumbDelegate delegate;
    delegate.CellSize = QSize(100, 120);
    QListView view;
    view.setViewMode(QListView::IconMode);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.palette.setColor(QPalette::Base, Qt::white);
    option.rect = QRect(0, 0, 100, 120);

    const auto render = [&](int row) {
        QImage canvas(100, 120, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        delegate.paint(&p, option, model.index(row, 0));
        return canvas;
    };
    // A separate TZuEasyThumb lays out the same records the delegate builds, so the test finds the
    // picture area exactly as paint does.
    const TZuThumbItem used = delegate.ItemOf(option, model.index(0, 0));
    TZuThumbRects rects;
    TZuEasyThumb().ItemRectArray(used, delegate.ListOf(option), rects);
    const QPoint middle = rects.Image.center();

    const QImage tick = render(0);
    EXPECT_EQ(tick.pixel(middle.x() - 10, middle.y()), QColor(Qt::blue).rgb())
        << "the picture inside the frame";
    // The large tick's disc sits at the picture's bottom right.
    const QPoint tickAt(rects.Image.left() + rects.Image.width() - 33 + 19,
                        rects.Image.top() + rects.Image.height() - 33 + 19);
    EXPECT_NE(tick.pixel(tickAt), QColor(Qt::blue).rgb());
    EXPECT_TRUE(used.HasThumbInfo);
    EXPECT_EQ(used.Thumb.Width, 1200);
    EXPECT_FALSE(IsThumbTooSmall(&used));

    // The red channel over a blue picture rises only if the "h" state mixes the list's white into
    // it.
    const QImage faded = render(1);
    EXPECT_GT(qRed(faded.pixel(middle.x() - 10, middle.y())), 150) << "blended with the white list";

    // Without thumbnail information the state draws nothing.
    EXPECT_EQ(render(2).copy(rects.Image), render(3).copy(rects.Image));
    // Rows 0 and 3 share the same picture and size, so this difference can only come from the
    // state overlay.
    EXPECT_NE(render(0).copy(rects.Image), render(3).copy(rects.Image));
    EXPECT_EQ(delegate.sizeHint(option, model.index(0, 0)), QSize(100, 120));
}

} // namespace
