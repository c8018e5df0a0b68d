#pragma once
// Owner-drawn flat menus: a light item background, a 24-pixel icon column
// in a second tint, a framed selection, drawn check and radio symbols,
// greyed icons for disabled items, a shadowed tab for the open menu-bar item
// and mirrored menus for right-to-left layouts. The measure and draw rules
// live in a proxy style over Fusion that TZuMenu sets on the menus it
// styles; one TZuMenuManager (an application event filter) styles the menus
// of every window created after the component registered.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>
#include <QSet>

class QMenu;
class QMenuBar;
class QPainter;
class QWidget;

// An item's or a menu's Tag: one integer dynamic property "Tag".
int MenuTag(const QObject *object);
void SetMenuTag(QObject *object, int tag);

// Colour helpers on RGB values.
QRgb ShadeColor(QRgb colour, int amount);
// Each channel c + round((255 - c) × Percent / 100), halves to even; Percent capped at 100.
QRgb TintColor(QRgb colour, int percent);
QRgb GrayLevelColor(QRgb colour, int add);
void GrayBitmap(QImage &bitmap, int add);
void TintBitmap(QImage &bitmap, int percent);
// Every pixel of Bitmap that differs from its bottom-left pixel puts Colour
// on the canvas at (X + column, Y + row).
void DrawIconShadow(const QImage &bitmap, QPainter &canvas, int x, int y, const QColor &colour);

class TZuMenu;

// The measure and draw rules of the styled menus.
class TZuMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit TZuMenuStyle(TZuMenu *menu);

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;

private:
    QPointer<TZuMenu> menu_;
};

class TZuMenu : public QObject {
    Q_OBJECT
public:
    // Owner: the form whose menus it styles.
    explicit TZuMenu(QWidget *owner);
    ~TZuMenu() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    QWidget *Form() const { return form_; }
    const QFont &Font() const { return font_; }
    TZuMenuStyle *Style() const { return style_; }

    void ActivateComponents(QWidget *owner, bool active);
    void ActivateMenu(QWidget *menu, bool active);
    // Styles a menu that a form made or filled at run time (when active).
    void InitMenu(QWidget *menu);
    // Registers with the manager: it becomes the current component. The
    // constructor calls it; calling it again makes the component current again.
    void Loaded();

    // The palette, fixed at creation.
    QColor ItemBackground, IconColumn, SelectionFill, SelectionBorder, CheckFill, CheckFillSelected, Text,
        SelectedText, DisabledText, Separator, MenuBar;
    static constexpr int kIconColumn = 24;
    bool DrawSelection = true;
    bool HighColour = true;

private:
    QPointer<QWidget> form_;
    QList<QPointer<QWidget>> styled_;
    QFont font_;
    TZuMenuStyle *style_;
    bool active_ = false;
};

// Styles the menus of windows created after a TZuMenu registered.
class TZuMenuManager : public QObject {
    Q_OBJECT
public:
    static TZuMenuManager *Instance();
    TZuMenu *Current() const { return current_; }
    void Register(TZuMenu *menu);
    void Unregister(TZuMenu *menu);
    bool IsDone(const QWidget *form) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<TZuMenu>> menus_;
    QPointer<TZuMenu> current_;
    QSet<const QWidget *> done_;
};
