/*
 * Lets the user pick a colour from anywhere on the desktop by copying every screen into memory
 * when picking starts and then reading pixels from those copies, not from the live screen. Start
 * takes the copies, captures the mouse on the owner and starts a 50 ms timer; each Tick looks up
 * the pointer's position in the copies and reports only a changed colour through OnColor. A left
 * press anywhere in the application, the application going inactive, Stop or destruction all lead
 * to Finish, which undoes Start and then calls OnEnd. The grabber and pointer source are
 * process-wide statics shared by every pipette.
 */
#include "controls/colors/pipette.h"

#include "core/environment/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

QIcon PipetteIcon() {
    // The cursor's pixmap is shrunk to at most 16 by 16 with its aspect kept; a cursor without a
    // pixmap gives an empty icon rather than a blank 16-pixel one.
    const QPixmap cursor = ProgramCursor(326).pixmap();
    return cursor.isNull() ? QIcon() : QIcon(cursor.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

namespace {

// Function-local statics, so the seams exist before first use and are shared by all pipettes; an
// empty function means the real source is used.
TZuPipette::TScreenGrabber &Grabber() {
    static TZuPipette::TScreenGrabber grabber;
    return grabber;
}

std::function<QPoint()> &PointerSource() {
    static std::function<QPoint()> source;
    return source;
}

// A set grabber wins even where the platform refuses copies. Otherwise each screen is shot whole,
// window 0 being the desktop, and a screen whose shot fails is left out rather than failing the
// whole copy.
QList<TZuPipette::TScreenCopy> CopyScreens() {
    if (Grabber())
        return Grabber()();
    QList<TZuPipette::TScreenCopy> copies;
    if (!TZuPipette::PlatformAllowsCopies())
        return copies;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull())
            copies.append({screen->geometry(), shot.toImage()});
    }
    return copies;
}

} // namespace

TZuPipette::TZuPipette(QWidget *owner) : QObject(owner), owner_(owner), timer_(new QTimer(this)) {
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &TZuPipette::Tick);
    // Switching to another application ends picking as a non-click, so the mouse grab and event
    // filter never outlive the application's focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (active_ && state != Qt::ApplicationActive)
            Finish(false);
    });
}

TZuPipette::~TZuPipette() {
    // Cleared first so the owner's end handler is not run while this object is being destroyed.
    OnEnd = nullptr;
    if (active_)
        Finish(false);
}

bool TZuPipette::StartFor(QAbstractButton *button, const QString &hint) {
    if (Start())
        return true;
    // The button may have been checked by the click itself; it is unchecked and disabled so the
    // user cannot keep retrying.
    button->setChecked(false);
    button->setEnabled(false);
    button->setToolTip(hint);
    return false;
}

void TZuPipette::DisableWhereRefused(QAbstractButton *button, const QString &hint) {
    if (PlatformAllowsCopies())
        return;
    button->setEnabled(false);
    button->setToolTip(hint);
}

QIcon TZuPipette::ButtonIcon() {
    const QPixmap cursor = ProgramCursor(kPickCursor).pixmap();
    return cursor.isNull() ? QIcon() : QIcon(cursor.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TZuPipette::PlatformAllowsCopies() {
    // Matches any platform name beginning with "wayland" in any case, such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

void TZuPipette::SetScreenGrabber(TScreenGrabber grabber) { Grabber() = std::move(grabber); }
void TZuPipette::SetPointerSource(std::function<QPoint()> source) { PointerSource() = std::move(source); }

bool TZuPipette::Start() {
    // Calling Start again while running keeps the running pick and its copies.
    if (active_)
        return true;
    copies_ = CopyScreens();
    // A copy that is all one null picture is no copy: never pick its black.
    copies_.removeIf([](const TScreenCopy &c) { return c.Picture.isNull(); });
    if (copies_.isEmpty())
        return false;
    active_ = true;
    // Reset so the first colour read after a start is always reported, even if it equals the last
    // one of the previous run.
    hasLast_ = false;
    // The filter sits on the application, so a left press on any widget, not just the owner, ends
    // the pick.
    qApp->installEventFilter(this);
    if (owner_)
        owner_->grabMouse(ProgramCursor(kPickCursor));
    timer_->start();
    return true;
}

void TZuPipette::Stop() {
    if (active_)
        Finish(false);
}

void TZuPipette::Finish(bool byClick) {
    // Everything is undone before OnEnd runs, so the handler sees Active() false and may safely
    // start a new pick.
    active_ = false;
    timer_->stop();
    qApp->removeEventFilter(this);
    if (owner_)
        owner_->releaseMouse();
    copies_.clear();
    if (OnEnd)
        OnEnd(byClick);
}

bool TZuPipette::ColorAt(QPoint global, QRgb &colour) const {
    for (const TScreenCopy &c : copies_) {
        if (!c.Geometry.contains(global))
            continue;
        // Maps screen coordinates to picture pixels for scaled displays: a screen 1920 wide at x
        // 1920 with a 3840-pixel picture gives ratio 2, so global (2000, 100) reads picture pixel
        // (160, 200).
        const qreal ratio = c.Geometry.width() > 0 ? qreal(c.Picture.width()) / c.Geometry.width() : 1;
        const QPoint p((global - c.Geometry.topLeft()) * ratio);
        if (!c.Picture.valid(p))
            return false;
        // The alpha byte is forced to full so callers always get an opaque colour.
        colour = c.Picture.pixel(p) | 0xFF000000u;
        return true;
    }
    return false;
}

void TZuPipette::Tick() {
    if (!active_)
        return;
    const QPoint pos = PointerSource() ? PointerSource()() : QCursor::pos();
    QRgb colour;
    // No colour outside every copied screen, and no report of the same colour twice in a row.
    if (!ColorAt(pos, colour) || (hasLast_ && colour == last_))
        return;
    hasLast_ = true;
    last_ = colour;
    if (OnColor)
        OnColor(colour);
}

bool TZuPipette::eventFilter(QObject *watched, QEvent *event) {
    // Only left presses on widgets count; the press is swallowed so the clicked widget never acts
    // on it.
    if (active_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && watched->isWidgetType()) {
        // The colour right under the click counts, even between two ticks.
        Tick();
        Finish(true);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
