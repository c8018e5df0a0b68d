/*
 * Restyles Qt menu bars and popup menus through a proxy of the Fusion style, which measures and
 * paints items in colours taken from the application palette. A TZuMenu owns one TZuMenuStyle and
 * works out its colours. When it is activated, it sets that style on the menu bars and menus under
 * its owner form and on their submenus. It remembers each of them so it can hand drawing back when
 * deactivated or destroyed. The style checks the menu's Active state on every call and passes
 * anything else, or any action tagged 999, on to Fusion. One TZuMenuManager, created on first use
 * as an application-wide event filter, applies the most recently registered TZuMenu to top-level
 * windows polished later that have no TZuMenu of their own.
 */
#include "controls/menus/zu_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <cmath>

// Reads the dynamic "Tag" property; a null object or a missing property gives 0. The value 999
// marks bars and actions that keep Fusion's drawing.
int MenuTag(const QObject *object) { return object ? object->property("Tag").toInt() : 0; }

// Does nothing on a null object, so callers need not check.
void SetMenuTag(QObject *object, int tag) {
    if (object)
        object->setProperty("Tag", tag);
}

// ---------------------------------------------------------------------------

namespace {

int Clamp255(int v) { return qBound(0, v, 255); }

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The system widens every owner-drawn item by the width of a check mark.
constexpr int kSystemItemAddition = 12;

} // namespace

// Darkens each channel by amount but gives green 2 back, clamping at 0 and 255: (100,100,100) with
// 30 gives (70,72,70). A negative amount lightens.
QRgb ShadeColor(QRgb colour, int amount) {
    return qRgb(Clamp255(qRed(colour) - amount), Clamp255(qGreen(colour) - amount + 2), Clamp255(qBlue(colour) - amount));
}

// Moves each channel toward 255 by percent of its gap: channel 200 at 86 gains 55*0.86 = 47.3,
// rounded to 47, giving 247. Percent is capped at 100 but has no lower bound.
QRgb TintColor(QRgb colour, int percent) {
    percent = qMin(percent, 100);
    const auto tint = [percent](int c) { return Clamp255(c + RoundHalfEven((255 - c) * percent / 100.0)); };
    return qRgb(tint(qRed(colour)), tint(qGreen(colour)), tint(qBlue(colour)));
}

// Averages the three channels, adds add, and caps the result at 240: (30,60,90) with 0 gives gray
// 60.
QRgb GrayLevelColor(QRgb colour, int add) {
    const int v = qMin((qRed(colour) + qGreen(colour) + qBlue(colour)) / 3 + add, 240);
    return qRgb(v, v, v);
}

namespace {

// Each pixel through F, keeping its alpha.
template <typename F> void MapPixels(QImage &bitmap, F f) {
    // Converts to ARGB32 first so each scan line can be read as QRgb values; the mapped colour
    // replaces only the RGB bytes.
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            line[x] = (f(line[x]) & 0x00FFFFFF) | (line[x] & 0xFF000000);
    }
}

} // namespace

void GrayBitmap(QImage &bitmap, int add) {
    MapPixels(bitmap, [add](QRgb c) { return GrayLevelColor(c, add); });
}

void TintBitmap(QImage &bitmap, int percent) {
    MapPixels(bitmap, [percent](QRgb c) { return TintColor(c, percent); });
}

// Treats the bottom-left pixel, alpha included, as the transparent key. Every other pixel becomes
// one point in colour, so the icon leaves a flat silhouette at x,y.
void DrawIconShadow(const QImage &bitmap, QPainter &canvas, int x, int y, const QColor &colour) {
    if (bitmap.isNull())
        return;
    const QRgb key = bitmap.pixel(0, bitmap.height() - 1);
    canvas.save();
    canvas.setPen(colour);
    for (int row = 0; row < bitmap.height(); ++row)
        for (int col = 0; col < bitmap.width(); ++col)
            if (bitmap.pixel(col, row) != key)
                canvas.drawPoint(x + col, y + row);
    canvas.restore();
}

// ---------------------------------------------------------------------------

namespace {

// The action an option stands for: by place while drawing, by text while
// measuring. Asking a menu bar for the item at a place lays it out, which
// measures its items here again: inside that, items are found by text.
QAction *ActionFor(const QWidget *widget, const QStyleOptionMenuItem *item) {
    // Re-entry counter: actionAt on a bar lays it out, which measures items here again, so nested
    // lookups skip the place test and fall back to text.
    static thread_local int placing = 0;
    const auto byText = [item](const QList<QAction *> &actions) -> QAction * {
        // Matches only the caption before the tab; with duplicate captions, the first
        // non-separator action wins.
        const QString text = item->text.section(QLatin1Char('\t'), 0, 0);
        for (QAction *a : actions)
            if (!a->isSeparator() && a->text() == text)
                return a;
        return nullptr;
    };
    const auto byPlace = [item](const auto *owner) -> QAction * {
        // Measuring options carry an empty rect, so they are always matched by text.
        if (placing > 0 || item->rect.isEmpty())
            return nullptr;
        ++placing;
        QAction *a = owner->actionAt(item->rect.center());
        --placing;
        return a;
    };
    if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
        if (QAction *a = byPlace(menu))
            return a;
        return byText(menu->actions());
    }
    if (const auto *bar = qobject_cast<const QMenuBar *>(widget)) {
        if (QAction *a = byPlace(bar))
            return a;
        return byText(bar->actions());
    }
    return nullptr;
}

// True only when the item's action is found and carries tag 999; such items are measured and drawn
// by Fusion.
bool KeepsOwnDrawing(const QWidget *widget, const QStyleOptionMenuItem *item) {
    const QAction *a = ActionFor(widget, item);
    return a && MenuTag(a) == 999;
}

// For "Open\tCtrl+O", Caption gives "Open" and ShortcutText gives "Ctrl+O"; text without a tab
// gives an empty shortcut.
QString Caption(const QStyleOptionMenuItem *item) { return item->text.section(QLatin1Char('\t'), 0, 0); }
QString ShortcutText(const QStyleOptionMenuItem *item) { return item->text.section(QLatin1Char('\t'), 1).trimmed(); }

// Uses the icon's first listed size, or 16x16 when it lists none, and returns ARGB32 so the pixel
// helpers can work on it directly.
QImage IconImage(const QStyleOptionMenuItem *item, const QWidget *widget) {
    if (item->icon.isNull())
        return {};
    const QList<QSize> sizes = item->icon.availableSizes();
    const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    (void)widget;
    return item->icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

QSize IconSize(const QStyleOptionMenuItem *item) {
    if (item->icon.isNull())
        return {0, 0};
    const QList<QSize> sizes = item->icon.availableSizes();
    return sizes.isEmpty() ? QSize(16, 16) : sizes.first();
}

} // namespace

// QProxyStyle takes ownership of the Fusion base created here.
TZuMenuStyle::TZuMenuStyle(TZuMenu *menu)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), menu_(menu) {}

// A one-pixel frame with zero margins and spacing lets item rectangles reach the panel edge, where
// the custom frame is drawn.
int TZuMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    switch (metric) {
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
    case PM_MenuBarItemSpacing:
    case PM_MenuBarPanelWidth:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int TZuMenuStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const {
    // Turns off scroll arrows on popup menus.
    if (hint == SH_Menu_Scrollable)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Width is the caption's advance plus 5 plus kSystemItemAddition, less one '&' advance, plus 6 for
// a submenu arrow, plus the icon width. Popup items reserve at least kIconColumn for the icon.
// Height is the font height plus 0.75 of it, rounded, and at least the icon height plus 6: font
// height 16 gives 16 + 12 = 28. Separators are 4 high.
QSize TZuMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                     const QWidget *widget) const {
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!menu_ || !menu_->Active() || !item || (type != CT_MenuItem && type != CT_MenuBarItem) ||
        KeepsOwnDrawing(widget, item))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFontMetrics fm(menu_->Font());
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    QString c = separator ? QString() : Caption(item);
    const QString s = ShortcutText(item);
    // The shortcut reserves "WWW"; the menu adds the shortcut's own width.
    if (!s.isEmpty())
        c += QStringLiteral("WWW");
    int w = fm.horizontalAdvance(c) + 5 + kSystemItemAddition;
    // Only one '&' width is removed, the one hidden as a mnemonic marker.
    if (c.contains(QLatin1Char('&')))
        w -= fm.horizontalAdvance(QLatin1Char('&'));
    const bool topLevel = type == CT_MenuBarItem;
    if (!topLevel && item->menuItemType == QStyleOptionMenuItem::SubMenu)
        w += 6;
    QSize icon = IconSize(item);
    if (!topLevel)
        icon.setWidth(qMax(icon.width(), TZuMenu::kIconColumn));
    if (separator)
        return {w + icon.width(), 4};
    int h = fm.height() + RoundHalfEven(0.75 * fm.height());
    h = qMax(h, icon.height() + 6);
    return {w + icon.width(), h};
}

void TZuMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const {
    // The frame is a one-pixel rectangle in the separator colour; the -1 adjustments keep the pen
    // inside option->rect.
    if (menu_ && menu_->Active() && element == PE_FrameMenu) {
        painter->setPen(menu_->Separator);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    if (menu_ && menu_->Active() && element == PE_PanelMenu) {
        painter->fillRect(option->rect, menu_->ItemBackground);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

namespace {

// Menu-bar tab of the open item.
void DrawBarSelection(const TZuMenu &m, QPainter &p, const QRect &r, bool rightToLeft) {
    // R and B are exclusive edges; the fill lambda turns them back into QRect's inclusive corners.
    const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
    p.fillRect(r, m.SelectionFill);
    p.setPen(m.SelectionBorder);
    const QRgb bar = m.MenuBar.rgb();
    const auto fill = [&](int l, int t, int rr, int b, QRgb c) { p.fillRect(QRect(QPoint(l, t), QPoint(rr - 1, b - 1)), QColor(c)); };
    const auto poly = [&](std::initializer_list<QPoint> points, QRgb c) {
        p.setPen(QColor(c));
        const QList<QPoint> pts(points);
        for (int i = 0; i + 1 < pts.size(); ++i)
            p.drawLine(pts[i], pts[i + 1]);
    };
    // With high colour, the border stops 8 pixels short of the right edge and the last 7 columns
    // become a stepped shadow in darkening shades of the bar colour. Right-to-left bars, and
    // displays that are not high colour, get a plain two-pixel shadow instead.
    if (m.HighColour && !rightToLeft) {
        poly({{L, B - 1}, {L, T}, {R - 8, T}, {R - 8, B}}, m.SelectionBorder.rgb());
        fill(R - 7, T, R, B, ShadeColor(bar, 10));
        fill(R - 7, T + 3, R - 2, B, ShadeColor(bar, 30));
        fill(R - 7, T + 5, R - 3, B, ShadeColor(bar, 60));
        fill(R - 7, T + 6, R - 5, B, ShadeColor(bar, 100));
        poly({{R - 5, T + 1}, {R - 1, T + 1}, {R - 1, T + 6}}, bar);
        poly({{R - 3, T + 2}, {R - 2, T + 2}, {R - 2, T + 3}, {R - 3, T + 3}}, bar);
        poly({{R - 6, T + 3}, {R - 3, T + 3}, {R - 3, T + 6}, {R - 4, T + 6}, {R - 4, T + 3}}, ShadeColor(bar, 10));
        poly({{R - 5, T + 5}, {R - 4, T + 5}, {R - 4, T + 9}}, ShadeColor(bar, 30));
        poly({{R - 6, T + 5}, {R - 6, T + 7}}, ShadeColor(bar, 40));
    } else {
        poly({{L, B - 1}, {L, T}, {R - 3, T}, {R - 3, B}}, m.SelectionBorder.rgb());
        fill(R - 2, T + 2, R, B, ShadeColor(bar, 70));
        fill(R - 2, T, R, T + 2, bar);
    }
}

// Unchecked items draw nothing. A checked radio item gets a rounded box around its icon, or
// without an icon a circle with a dot in the pen colour. A checked box gets a rectangle, and a
// five-line tick when there is no icon.
void DrawCheckSymbol(const TZuMenu &m, QPainter &p, const QStyleOptionMenuItem *item, bool selected, QRect M,
                     bool hasIcon, bool enabled) {
    const bool radio = item->checkType == QStyleOptionMenuItem::Exclusive;
    const QColor pen = enabled ? m.SelectionBorder : m.DisabledText;
    const QColor brush = selected ? m.CheckFillSelected : m.CheckFill;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pen);
    p.setBrush(brush);
    // M as the Windows rectangle: right and bottom exclusive.
    const QRect box(M.left(), M.top(), M.width() - 1, M.height() - 1);
    if (radio) {
        if (item->checked) {
            if (hasIcon) {
                p.drawRoundedRect(box, 3, 3);
            } else {
                p.drawEllipse(box);
                p.setBrush(pen);
                p.drawEllipse(box.adjusted(2, 2, -2, -2));
            }
        }
    } else if (item->checked) {
        p.drawRect(box);
        if (!hasIcon) {
            p.setPen(enabled ? QColor(Qt::black) : m.DisabledText);
            const int L = M.left(), T = M.top(), R = M.left() + M.width(), B = M.top() + M.height();
            p.drawLine(L + 1, T + 5, L + 4, B - 2);
            p.drawLine(L + 2, T + 5, L + 4, B - 3);
            p.drawLine(L + 2, T + 4, L + 5, B - 3);
            p.drawLine(L + 4, B - 3, R + 2, T - 1);
            p.drawLine(L + 4, B - 2, R - 2, T + 3);
        }
    }
    p.restore();
}

void DrawItemIcon(const TZuMenu &m, QPainter &p, const QRect &IC, QImage icon, bool rightToLeft, bool topLevel,
                  bool checked, bool enabled, bool highlighted) {
    // Icons narrower than the icon column are centred in it. Highlighted unchecked icons move up
    // and left by one (the bar moves two up), so the shadow at +2,+2 shows offset by three.
    int x, y = IC.top() + 4;
    if (icon.width() < TZuMenu::kIconColumn)
        x = IC.left() + (TZuMenu::kIconColumn - icon.width()) / 2 - 1;
    else
        x = rightToLeft ? IC.left() + IC.width() - icon.width() - 2 : IC.left() + 2;
    if (topLevel)
        x = rightToLeft ? IC.left() + IC.width() - icon.width() - 5 : IC.left() + 1;
    if (highlighted && enabled) {
        if (topLevel) {
            x -= 1;
            y -= 2;
        } else if (!checked) {
            x -= 1;
            y -= 1;
        }
    }
    // Disabled icons are first turned gray and then washed 40% toward white.
    if (!enabled) {
        GrayBitmap(icon, 0);
        TintBitmap(icon, 40);
    }
    if (highlighted && enabled && !checked)
        DrawIconShadow(icon, p, x + 2, y + 2, QColor(ShadeColor(m.SelectionFill.rgb(), 50)));
    p.drawImage(x, y, icon);
}

void DrawItemCaption(const TZuMenu &m, QPainter &p, const QString &text, const QString &shortcut, QRect T,
                     bool selected, bool enabled, bool isDefault, bool rightToLeft, const QColor &background) {
    // Colour precedence is disabled, then selected, then normal text.
    QColor colour = m.Text;
    if (selected)
        colour = m.SelectedText;
    if (!enabled)
        colour = m.DisabledText;
    p.save();
    p.setFont(m.Font());
    p.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Absolute sides: a right-to-left painter would mirror them once more.
    const int align = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop |
                      Qt::TextShowMnemonic | Qt::TextExpandTabs | Qt::TextSingleLine;
    // A default item's text is first drawn four times at small offsets in shades of the colour
    // beneath it, then in its own colour on top.
    if (isDefault && enabled) {
        // Embossed in shades of what lies under the text.
        const QRgb under = background.rgb();
        const struct {
            int dx, dy, dr, n;
        } steps[] = {{1, 0, 0, 30}, {1, 2, 1, 30}, {0, 1, 0, 40}, {1, 1, 1, 60}};
        for (const auto &s : steps) {
            p.setPen(QColor(ShadeColor(under, s.n)));
            p.drawText(T.adjusted(s.dx, s.dy, s.dx + s.dr, s.dy), align, text);
        }
    }
    p.setPen(colour);
    p.drawText(T, align, text);
    if (!shortcut.isEmpty()) {
        // The shortcut is drawn at the opposite edge, kept 10 pixels inside and followed by a
        // space.
        const QRect s = rightToLeft ? T.adjusted(10, 0, 0, 0) : T.adjusted(0, 0, -10, 0);
        p.drawText(s, (rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignTop |
                          Qt::TextSingleLine,
                   shortcut + QLatin1Char(' '));
    }
    p.restore();
}

} // namespace

void TZuMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const {
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Handled before the item check because the empty-area option is not a menu item.
    if (menu_ && menu_->Active() && element == CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, menu_->MenuBar);
        return;
    }
    if (!menu_ || !menu_->Active() || !item || (element != CE_MenuItem && element != CE_MenuBarItem) ||
        KeepsOwnDrawing(widget, item)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const TZuMenu &m = *menu_;
    try {
        const bool topLevel = element == CE_MenuBarItem;
        const bool rtl = option->direction == Qt::RightToLeft;
        const bool enabled = option->state & State_Enabled;
        // With DrawSelection off, popup items never show as selected, and an open bar item gets no
        // tab.
        const bool selected = (option->state & State_Selected) && m.DrawSelection;
        const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
        const QRect R = option->rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);

        const QImage icon = IconImage(item, widget);
        const bool hasIcon = !icon.isNull();
        const int iconW = hasIcon ? icon.width() : 0;
        // IC is the icon column at the start edge of the item, on the right in right-to-left
        // menus; M is the check-mark box, covering the icon or a centred 10x10 square.
        QRect IC = rtl ? QRect(R.right() + 1 - TZuMenu::kIconColumn, R.top(), TZuMenu::kIconColumn, R.height())
                       : QRect(R.left(), R.top(), TZuMenu::kIconColumn, R.height());
        QRect M;
        if (hasIcon)
            M = QRect(QPoint(IC.left() + 1, IC.top() + 2), QPoint(IC.right() - 3, IC.bottom() - 2));
        else
            M = QRect(IC.left() + (IC.width() - 10) / 2, IC.top() + (IC.height() - 10) / 2, 10, 10);
        // An icon wider than the column widens M to the icon's width, growing from the start edge.
        if (iconW > TZuMenu::kIconColumn) {
            if (rtl)
                M.setLeft(M.right() + 1 - iconW);
            else
                M.setWidth(iconW);
        }
        if (topLevel)
            M.translate(0, -1);

        // Text rectangle with exclusive right and bottom edges.
        int tl, tr;
        // The text starts after the icon column, or 4 pixels in for bar items, and is pushed past
        // a wider icon. A bar item with a 20-pixel icon has tl = 4 < 20, so tl = left + 24.
        if (!rtl) {
            tl = R.left() + (topLevel ? 4 : TZuMenu::kIconColumn);
            if (tl < R.left() + iconW)
                tl = R.left() + iconW + 4;
            tr = R.right() + 1;
        } else {
            tl = R.left();
            tr = R.right() + 1 - (topLevel ? 4 : TZuMenu::kIconColumn);
            if (tr > R.right() + 1 - iconW)
                tr = R.right() + 1 - iconW - 8;
        }
        QRect T(QPoint(tl, R.top()), QPoint(tr - 1, R.bottom()));
        // A bar item without an icon uses its whole rectangle for text; with an icon, the text
        // reaches 5 pixels back toward it.
        if (topLevel) {
            if (!hasIcon)
                T = R;
            else if (rtl)
                T.setRight(T.right() + 5);
            else
                T.setLeft(T.left() - 5);
        }

        QColor under;
        bool highlighted = false;
        if (topLevel) {
            painter->fillRect(R, m.MenuBar);
            under = m.MenuBar;
            // Selected together with Sunken means the item's menu is open; Selected alone means
            // the mouse is over a closed item, drawn as the hot box.
            const bool open = (option->state & State_Selected) && (option->state & State_Sunken);
            if (open && m.DrawSelection) {
                DrawBarSelection(m, *painter, R, rtl);
                highlighted = true;
                under = m.SelectionFill;
            } else if (enabled && (option->state & State_Selected)) {
                // Hot: the mouse over a closed menu-bar item.
                const QRect hot(QPoint(R.left(), R.top()), QPoint(R.right() - 7, R.bottom()));
                painter->fillRect(hot, m.SelectionFill);
                painter->setPen(m.SelectionBorder);
                painter->drawRect(hot.adjusted(0, 0, -1, -1));
                highlighted = true;
                under = m.SelectionFill;
            }
        } else {
            painter->fillRect(R, m.ItemBackground);
            painter->fillRect(IC, m.IconColumn);
            under = m.ItemBackground;
            // The selection box leaves one pixel free at the top and bottom.
            if (selected && enabled) {
                const QRect sel(QPoint(R.left(), R.top() + 1), QPoint(R.right(), R.bottom() - 1));
                painter->fillRect(sel, m.SelectionFill);
                painter->setPen(m.SelectionBorder);
                painter->drawRect(sel.adjusted(0, 0, -1, -1));
                highlighted = true;
                under = m.SelectionFill;
            }
        }
        if (!separator && item->checkType != QStyleOptionMenuItem::NotCheckable)
            DrawCheckSymbol(m, *painter, item, selected, M, hasIcon, enabled);
        if (hasIcon) {
            QRect ic = IC;
            // Away from 96 dpi the icon is shifted by 2*96/ppi and 6*96/ppi: at 144 dpi that is
            // 1.33 and 4, rounded to 1 and 4.
            const int ppi = widget ? widget->logicalDpiY() : 96;
            if (ppi != 96)
                ic.translate(RoundHalfEven(2.0 * 96 / ppi), RoundHalfEven(6.0 * 96 / ppi));
            DrawItemIcon(m, *painter, ic, icon, rtl, topLevel, item->checked, enabled, highlighted);
        }
        if (separator) {
            // The separator line runs at mid height and starts 7 pixels from the icon side.
            const int y = T.top() + RoundHalfEven((T.height()) / 2.0);
            painter->setPen(m.Separator);
            if (rtl)
                painter->drawLine(T.left(), y, T.right() - 7, y);
            else
                painter->drawLine(T.left() + 7, y, T.right(), y);
        } else {
            if (rtl)
                T.setRight(T.right() - 3);
            else
                T.setLeft(T.left() + 3);
            const QFontMetrics fm(m.Font());
            T.setTop(T.top() + (T.height() - fm.height()) / 2);
            // A leading space and a 3-pixel inset separate the caption from the icon column; the
            // text is centred vertically by font height.
            DrawItemCaption(m, *painter, QLatin1Char(' ') + Caption(item), ShortcutText(item), T, selected, enabled,
                            item->menuItemType == QStyleOptionMenuItem::DefaultItem, rtl, under);
        }
        if (!topLevel && item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            QStyleOptionMenuItem arrow = *item;
            // The submenu arrow is a square half the item's height, 4 pixels from the end edge. It
            // is drawn by the base style with ButtonText set to the item's text colour.
            const int side = R.height() / 2;
            arrow.rect = rtl ? QRect(R.left() + 4, R.top() + (R.height() - side) / 2, side, side)
                             : QRect(R.right() - 4 - side, R.top() + (R.height() - side) / 2, side, side);
            arrow.palette.setColor(QPalette::ButtonText, enabled ? m.Text : m.DisabledText);
            QProxyStyle::drawPrimitive(rtl ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight, &arrow, painter, widget);
        }
        painter->restore();
    } catch (...) {
        // A failed paint leaves the item as far as it got.
        painter->restore();
    }
}

// ---------------------------------------------------------------------------

namespace {
// QPointer becomes null when the manager is deleted, so Instance then builds a new one.
QPointer<TZuMenuManager> g_manager;
}

// style_ is parented to this menu and goes with it. Native menu bars are turned off so bars stay
// Qt widgets that this style can paint.
TZuMenu::TZuMenu(QWidget *owner) : QObject(owner), form_(owner), style_(new TZuMenuStyle(this)) {
    style_->setParent(this);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    font_ = QApplication::font("QMenu");
    const QPalette pal = QApplication::palette();
    const QRgb face = pal.color(QPalette::Button).rgb();
    const QRgb highlight = pal.color(QPalette::Highlight).rgb();
    const QRgb shadow = pal.color(QPalette::Dark).rgb();
    // Colours come from the palette: the item background is the button face moved 86% toward
    // white, and selection and check fills are tints of the highlight.
    ItemBackground = QColor(TintColor(face, 86));
    IconColumn = QColor(TintColor(face, 16));
    SelectionFill = QColor(TintColor(highlight, 68));
    SelectionBorder = QColor(highlight);
    CheckFill = QColor(TintColor(highlight, 80));
    CheckFillSelected = QColor(TintColor(highlight, 50));
    Text = pal.color(QPalette::WindowText);
    SelectedText = QColor(Qt::black);
    DisabledText = QColor(TintColor(shadow, 10));
    Separator = QColor(TintColor(shadow, 25));
    MenuBar = QColor(face);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // High colour means more than 14 bits per pixel, or no screen to ask; it chooses the stepped
    // tab shadow.
    HighColour = !screen || screen->depth() > 14;
    // Makes sure the manager exists and is filtering events before any window is polished.
    TZuMenuManager::Instance();
}

TZuMenu::~TZuMenu() {
    // The menus it styled and that still live take the platform's drawing
    // back (the form may be freeing its children just now).
    for (const QPointer<QWidget> &menu : styled_)
        if (menu && menu->style() == style_)
            menu->setStyle(nullptr);
    // Unregistering the last menu also deletes the manager.
    TZuMenuManager::Instance()->Unregister(this);
}

// Makes this menu the one applied to windows created later and marks its own form as handled.
void TZuMenu::Loaded() { TZuMenuManager::Instance()->Register(this); }

// Nothing happens when the state is unchanged; otherwise every bar and menu below the form is
// restyled, and the bars repaint.
void TZuMenu::SetActive(bool value) {
    if (value == active_)
        return;
    active_ = value;
    if (form_) {
        ActivateComponents(form_, value);
        for (QMenuBar *bar : form_->findChildren<QMenuBar *>())
            bar->update();
    }
}

void TZuMenu::ActivateComponents(QWidget *owner, bool active) {
    if (!owner)
        return;
    // A submenu may be reached both as a child and through its bar; StyleMenuTree's contains check
    // keeps styled_ free of duplicates.
    for (QMenuBar *bar : owner->findChildren<QMenuBar *>())
        ActivateMenu(bar, active);
    for (QMenu *menu : owner->findChildren<QMenu *>())
        ActivateMenu(menu, active);
}

namespace {

// An action-less widget is not styled on activation, but is still unstyled on deactivation. It is
// unstyled only when it holds this exact style, leaving other styles alone. Submenus are reached
// through actions even when they are not children.
void StyleMenuTree(QWidget *menu, QStyle *style, bool active, QList<QPointer<QWidget>> &styled) {
    QList<QAction *> actions = menu->actions();
    if (!actions.isEmpty() || !active) {
        QStyle *current = menu->style();
        if (active) {
            menu->setStyle(style);
            if (!styled.contains(menu))
                styled << menu;
        } else if (current == style) {
            menu->setStyle(nullptr);
            styled.removeAll(menu);
        }
    }
    for (QAction *a : actions)
        if (QMenu *sub = a->menu())
            StyleMenuTree(sub, style, active, styled);
}

} // namespace

void TZuMenu::ActivateMenu(QWidget *menu, bool active) {
    if (auto *bar = qobject_cast<QMenuBar *>(menu)) {
        // A bar tagged 999 is skipped together with its submenus; plain menus are not checked for
        // the tag here.
        if (MenuTag(bar) == 999)
            return;
        StyleMenuTree(bar, style_, active, styled_);
        // Item sizes change with the style, so the bar's geometry is recomputed.
        bar->updateGeometry();
        bar->update();
    } else if (qobject_cast<QMenu *>(menu)) {
        StyleMenuTree(menu, style_, active, styled_);
    }
}

void TZuMenu::InitMenu(QWidget *menu) {
    // Styles a menu created after activation; nothing happens while inactive.
    if (active_)
        ActivateMenu(menu, true);
}

// ---------------------------------------------------------------------------

TZuMenuManager *TZuMenuManager::Instance() {
    // Created lazily and installed as an application-wide event filter.
    if (!g_manager) {
        g_manager = new TZuMenuManager();
        qApp->installEventFilter(g_manager);
    }
    return g_manager;
}

void TZuMenuManager::Register(TZuMenu *menu) {
    // Duplicates are not checked; the last registered menu becomes current.
    menus_ << menu;
    if (menu->Form())
        done_.insert(menu->Form());
    current_ = menu;
}

void TZuMenuManager::Unregister(TZuMenu *menu) {
    menus_.removeAll(menu);
    // Null entries are dropped too. When no menus are left, the manager removes its filter, clears
    // the global and deletes itself later.
    menus_.removeAll(nullptr);
    if (current_ == menu)
        current_ = menus_.isEmpty() ? nullptr : menus_.last();
    if (menus_.isEmpty()) {
        qApp->removeEventFilter(this);
        g_manager = nullptr;
        deleteLater();
    }
}

bool TZuMenuManager::IsDone(const QWidget *form) const { return done_.contains(form); }

bool TZuMenuManager::eventFilter(QObject *watched, QEvent *event) {
    // A window polished for the first time was created since: its menus take
    // the current style unless it has a component of its own.
    if (event->type() == QEvent::Polish && current_ && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Popup menus are windows too and are excluded; each window is handled once.
        if (w->isWindow() && !qobject_cast<QMenu *>(w) && !done_.contains(w)) {
            done_.insert(w);
            // The entry is dropped on destruction so a later widget at the same address is not
            // taken as handled.
            connect(w, &QObject::destroyed, this, [this, w] { done_.remove(w); });
            if (w->findChildren<TZuMenu *>().isEmpty())
                current_->ActivateComponents(w, true);
        }
    }
    // Events are never consumed here.
    return QObject::eventFilter(watched, event);
}
