/*
 * Runs the magnifier window: each timer tick calls DrawMagnifier, which reads the pointer, asks
 * MagnifierSquare for the screen square around it, grabs those pixels and enlarges them into
 * bitmap_ with DrawMagnifierBitmap, and paintEvent only copies bitmap_ to the window. FormCreate
 * reads the stored position and factor and checks the matching zoom item; FormDestroy writes them
 * back when the user settings ask for saved dialogs. The timer starts when the window is shown and
 * is stopped while a frame is drawn. Closing schedules deleteLater, and the destructor clears
 * frmMagnifier if it still points at this window.
 */
#include "editors/magnifier/frm_magnifier.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/resources.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"

#include "ui_frm_magnifier.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

TfrmMagnifier *frmMagnifier = nullptr;

namespace {

// Cursor number passed to HasProgramCursor and ProgramCursor for the shape drawn over the enlarged
// pointer.
constexpr int kMagnifierCursor = 415;
const QString kSection = QStringLiteral("magnifier");

QScreen *ScreenUnderPointer(QPoint P) {
    // Falls back to the primary screen when the pointer lies on no screen, such as a gap between
    // monitors; that can still be null when there is no screen at all.
    QScreen *screen = QGuiApplication::screenAt(P);
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void DrawMagnifierBitmap(QImage &Bitmap, const QImage &Grab, const TMagnifierSquare &Square, int Factor,
                         const QCursor *Cursor, const QColor &Background) {
    QPainter p(&Bitmap);
    // Source mode replaces the bitmap's pixels outright, so nothing of the previous frame shows
    // through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (Grab.isNull()) {
        p.fillRect(Bitmap.rect(), Background);
    } else {
        // Whole pixels enlarged, never blended: the user looks at single pixels.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Scales the grab rectangle onto the whole bitmap: a 48 px square into a 192 px bitmap
        // makes every screen pixel a 4×4 block.
        p.drawImage(Bitmap.rect(), Grab, Grab.rect());
    }
    // Back to normal blending, so the cursor's transparent parts leave the enlarged screen
    // visible.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Cursor) {
        const QPixmap shape = Cursor->pixmap();
        // The pixmap's top-left is set at the pointer's magnified place minus the hot spot, so the
        // hot spot lands on the pointer.
        if (!shape.isNull())
            p.drawPixmap(MagnifiedPointer(Square, Bitmap.size(), Factor) - Cursor->hotSpot(), shape);
    }
}

TfrmMagnifier::TfrmMagnifier(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfrmMagnifier>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The whole client area is painted every time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(ui_->grpZoom, &QActionGroup::triggered, this, &TfrmMagnifier::pmnuZoomClick);

    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
    FormCreate();
}

TfrmMagnifier::~TfrmMagnifier() { FormDestroy(); }

QMenu *TfrmMagnifier::PopupMenu() const { return ui_->PopupMenu; }

// Only 2, 3 and 4 have menu items; any other factor gives null.
QAction *TfrmMagnifier::ZoomItem(int Factor) const {
    switch (Factor) {
    case 2: return ui_->pmnuZoom2;
    case 3: return ui_->pmnuZoom3;
    case 4: return ui_->pmnuZoom4;
    default: return nullptr;
    }
}

void TfrmMagnifier::FormCreate() {
    timer_ = new QTimer(this);
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, &TfrmMagnifier::TimerTick);
    // The bitmap takes the widget's size at creation and shows the window colour until the first
    // frame is drawn.
    bitmap_ = QImage(size(), QImage::Format_RGB32);
    bitmap_.fill(palette().color(QPalette::Window));

    const QString position = UserIniReadString(kSection, QStringLiteral("position"));
    if (!position.isEmpty()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // A 640×480 area stands in when there is no primary screen, so the stored position is
        // still clamped.
        move(ReadMagnifierPosition(position, screen ? screen->geometry() : QRect(0, 0, 640, 480), size()));
    }
    factor_ = ReadMagnifierFactor(UserIniReadInteger(kSection, QStringLiteral("factor")));
    // ReadMagnifierFactor keeps factor_ in 2..4, the values for which ZoomItem returns an item.
    ZoomItem(factor_)->setChecked(true);
}

void TfrmMagnifier::FormShow() { timer_->start(); }

void TfrmMagnifier::FormCloseQuery(bool &CanClose) {
    CanClose = true;
    // The window is freed once control returns to the event loop; the destructor then saves the
    // settings through FormDestroy.
    deleteLater();
}

void TfrmMagnifier::FormDestroy() {
    if (UserSettings() && UserIniReadBool(QStringLiteral("settings"), QStringLiteral("savedialogs"))) {
        UserIniWriteValue(kSection, QStringLiteral("position"),
                          QStringLiteral("%1;%2").arg(pos().x()).arg(pos().y()), false);
        UserIniWriteValue(kSection, QStringLiteral("factor"), factor_, true);
    }
    timer_->stop();
    // Cleared only when the global still refers to this window, so a newer magnifier keeps its
    // reference.
    if (frmMagnifier == this)
        frmMagnifier = nullptr;
}

void TfrmMagnifier::pmnuZoomClick(QAction *Sender) {
    // The item's Tag property carries its factor; a null sender or a tag outside 2..4 changes
    // nothing.
    const int factor = Sender ? Sender->property("Tag").toInt() : 0;
    if (factor < 2 || factor > 4)
        return;
    Sender->setChecked(true);
    factor_ = factor;
    // Redraws at once instead of waiting for the next tick.
    DrawMagnifier();
}

void TfrmMagnifier::TimerTick() {
    // Off while drawing, on again however the drawing ends.
    timer_->stop();
    // The guard restarts the timer when TimerTick leaves, including DrawMagnifier's early return,
    // so the 10 ms wait counts from the end of each frame.
    struct Restart {
        QTimer *t;
        ~Restart() { t->start(); }
    } restart{timer_};
    DrawMagnifier();
}

void TfrmMagnifier::DrawMagnifier() {
    const QPoint P = QCursor::pos();
    QScreen *screen = ScreenUnderPointer(P);
    if (!screen)
        return;
    const QRect geometry = screen->geometry();
    // The square's side is the bitmap's width divided by the factor.
    square_ = MagnifierSquare(P, geometry, bitmap_.width(), factor_);
    const QRect &s = square_.Source;
    // grabWindow takes coordinates relative to the screen, hence the screen's origin is subtracted
    // from the square's.
    QImage grab = screen->grabWindow(0, s.x() - geometry.x(), s.y() - geometry.y(), s.width(), s.height()).toImage();
    if (grab.isNull()) {
        // Some display servers (Wayland) hand out no screen pixels.
        static bool logged = false;
        if (!logged) {
            DebugLog(QStringLiteral("Magnifier: the screen cannot be read here"));
            logged = true;
        }
        // A null grab makes DrawMagnifierBitmap fill the bitmap with the window colour.
        grab = QImage();
    }
    const QCursor cursor = ProgramCursor(kMagnifierCursor);
    DrawMagnifierBitmap(bitmap_, grab, square_, factor_, HasProgramCursor(kMagnifierCursor) ? &cursor : nullptr,
                        palette().color(QPalette::Window));
    // Schedules paintEvent, which copies the new bitmap.
    update();
}

void TfrmMagnifier::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmMagnifier::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Hides caused by the window system, such as minimising, are spontaneous and do not emit
    // OnHide.
    if (!event->spontaneous())
        emit OnHide();
}

void TfrmMagnifier::closeEvent(QCloseEvent *event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TfrmMagnifier::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(0, 0, bitmap_);
}

void TfrmMagnifier::contextMenuEvent(QContextMenuEvent *event) { ui_->PopupMenu->exec(event->globalPos()); }
