#pragma once
// Calendar styles: the ".sty" library beside a calendar's drawing. Each
// "STY " entry holds, in its "DATA" chunk under the library data key, the
// drawing's style sheets (one class a line). The tools panel and the start
// assistant browse it; a thumbnail shows the drawing in an entry's style.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QWidget;
class TZuClipart;
class TZuLibBrowserItem;

// The drawing fitted into Box (Cover: the smallest size covering it,
// centred and cut) over a white and light grey checkerboard whose cells are
// 2^(CellShift - 1) pixels. Null for an empty drawing or box.
QImage CalendarStylePicture(TZuClipart &Drawing, QSize Box, bool Cover, int CellShift);

// The browser's thumbnail of a style: the drawing in Style fitted into
// 96 x 48 and raised to 48 pixels high, over 4-pixel cells. The drawing
// gets its own style sheets back, also after an error. Null when the
// drawing has no size.
QImage CalendarStyleThumbnail(TZuClipart &Drawing, const QString &Style);

// The style text of a library entry whose stream stands right after its
// header (the browser's added item): its first chunk when that is "DATA",
// else nothing. Raises EFormatError for a damaged text.
std::optional<QString> ReadStyleAtEntry(QIODevice *Stream);

// Drops the library browser over Library (one column) below Control at
// Point; Thumbnail draws each item's picture from its entry's style (empty:
// none). Gives the chosen entry's style text; nothing when no entry was
// chosen or it holds no style. A damaged entry shows the translated
// message and gives nothing.
std::optional<QString> BrowseCalendarStyles(
    QWidget *Control, QPoint Point, const QString &Library,
    const std::function<QImage(const QString &Style)> &Thumbnail);

// The translated message of a style that cannot be read.
QString CalendarStyleErrorText(const QString &Detail);
