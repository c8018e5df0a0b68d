/*
 * Shows a rich text edit that lays its text out on a printer device at a set box width, and scales
 * it onto the screen by zoom. TRichEdit ties its document to that device, with zero margin, the
 * device's text option and a fixed wrap width. It puts these back after every resize, show or
 * style change, and sends paste, Insert and context menus out as signals. TTextEditorView places
 * the edit in a graphics scene through a proxy and scales the view by zoom × screen dpi / device
 * dpi. It mirrors the edit's hidden vertical bar onto its own bar. Nothing is arranged until
 * SetDevice gives a device with a positive dpi.
 */
#include "editors/text/text_editor_view.h"

#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_tools.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Compares each field, so ApplyReference, which runs on every resize, sets the option only when
// some field really differs.
bool SameOption(const QTextOption &a, const QTextOption &b) {
    return a.alignment() == b.alignment() && a.wrapMode() == b.wrapMode() && a.flags() == b.flags() &&
           a.textDirection() == b.textDirection() && a.tabStopDistance() == b.tabStopDistance() &&
           a.useDesignMetrics() == b.useDesignMetrics() && a.tabs() == b.tabs();
}

} // namespace

// Converts the box to screen pixels and shrinks the zoom only when the box does not fit. Example:
// 100 mm at 96 dpi gives 378 pixels; with 300 available, zoom is 300*100/378 = 79 and FormatWidth
// is 378*79/100 = 298. A non-finite or negative width counts as 0 mm. Division happens only when
// available is positive and below BoxPixels, so it is never by zero.
TTextZoom ComputeTextZoom(double boxWidthMM, double screenDpi, int available) {
    TTextZoom z;
    const double mm = std::isfinite(boxWidthMM) ? std::clamp(boxWidthMM, 0.0, 10000.0) : 0.0;
    z.BoxPixels = static_cast<int>(std::lround(screenDpi * mm / 25.4));
    if (available < z.BoxPixels) {
        const int zoom = available <= 0 ? 0 : static_cast<int>(static_cast<qint64>(available) * 100 / z.BoxPixels);
        // Below a tenth the text is unreadable: the view scrolls instead.
        z.Zoom = std::max(kMinTextZoom, zoom);
        z.FormatWidth = static_cast<int>(static_cast<qint64>(z.BoxPixels) * z.Zoom / 100);
    } else {
        z.Zoom = 100;
        z.FormatWidth = z.BoxPixels;
    }
    return z;
}

int BoxWidthTwips(double boxWidthMM) {
    const double mm = std::isfinite(boxWidthMM) ? std::clamp(boxWidthMM, 0.0, 10000.0) : 0.0;
    return HundredthsToTwips(static_cast<int>(std::lround(mm * 100)));
}

// Twips over 1440 give inches, and inches times dpi give device pixels; the result keeps its
// fraction.
double BoxLayoutWidth(double boxWidthMM, int dpi) { return BoxWidthTwips(boxWidthMM) / 1440.0 * dpi; }

// ---------------------------------------------------------------------------

TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    // Scrolling is the page's: the bars stay hidden and the page mirrors them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // HTML from other programs would bring fonts of its own; the paste
    // command handles rich text.
    setAcceptRichText(false);
    // Wrapping follows the box width set in ApplyReference, not the widget, which Arrange makes
    // wider than the box.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Used until a reference device is set.
    referenceOption_ = document()->defaultTextOption();
}

void TRichEdit::SetReferenceDevice(const QPaintDevice *Device) {
    device_ = Device;
    // A scratch document learns which option SetReferenceLayout gives for this device. Its layout
    // is detached from the device before it is destroyed.
    QTextDocument scratch;
    SetReferenceLayout(scratch, Device);
    referenceOption_ = scratch.defaultTextOption();
    scratch.documentLayout()->setPaintDevice(nullptr);
    SetReferenceLayout(*document(), Device);
    ApplyReference();
}

void TRichEdit::SetLayoutWidth(qreal Width) {
    layoutWidth_ = std::max<qreal>(0, Width);
    ApplyReference();
}

void TRichEdit::ApplyReference() {
    // Setters below can raise events that call back here; the flag keeps those calls from running
    // the steps again.
    if (applying_)
        return;
    applying_ = true;
    QTextDocument *doc = document();
    if (device_ && doc->documentLayout()->paintDevice() != device_)
        doc->documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(device_));
    if (doc->documentMargin() != 0)
        doc->setDocumentMargin(0);
    if (!SameOption(doc->defaultTextOption(), referenceOption_))
        doc->setDefaultTextOption(referenceOption_);
    // Before any device the width is 0 and the wrap width is left alone. Example: 2362.2 sets a
    // wrap width of 2363, while the document keeps 2362.2.
    if (layoutWidth_ > 0) {
        // The edit sets whole pixels; the engine's width has fractions.
        const int whole = static_cast<int>(std::ceil(layoutWidth_));
        if (lineWrapColumnOrWidth() != whole)
            setLineWrapColumnOrWidth(whole);
        if (doc->textWidth() != layoutWidth_)
            doc->setTextWidth(layoutWidth_);
    }
    applying_ = false;
}

void TRichEdit::changeEvent(QEvent *event) {
    QTextEdit::changeEvent(event);
    // The edit handles these changes itself first, then the reference settings are put back on
    // top.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        ApplyReference();
}

void TRichEdit::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    ApplyReference();
}

void TRichEdit::showEvent(QShowEvent *event) {
    QTextEdit::showEvent(event);
    ApplyReference();
}

void TRichEdit::keyPressEvent(QKeyEvent *event) {
    // Accepting the event keeps the edit's own paste from running; the owner pastes instead.
    if (event == QKeySequence::Paste) {
        event->accept();
        emit PasteRequested();
        return;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        // Only a bare Insert toggles overwrite; with modifiers the key goes to the edit.
        setOverwriteMode(!overwriteMode());
        event->accept();
        emit InsertKeyPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// The edit has no menu of its own; the position is given in edit and global coordinates.
void TRichEdit::contextMenuEvent(QContextMenuEvent *event) {
    event->accept();
    emit ContextMenuAt(event->pos(), event->globalPos());
}

// ---------------------------------------------------------------------------

TTextEditorView::TTextEditorView(QWidget *parent) : QWidget(parent) {
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setObjectName(QStringLiteral("EditorView"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With no anchor, setTransform in Arrange keeps the scene origin at the viewport's top left.
    view_->setTransformationAnchor(QGraphicsView::NoAnchor);
    view_->setResizeAnchor(QGraphicsView::NoAnchor);
    view_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The page is placed by hand for either reading order.
    view_->setLayoutDirection(Qt::LeftToRight);
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("EditorScrollBar"));
    layout->addWidget(view_, 0, 0);
    layout->addWidget(scrollBar_, 0, 1);

    editor_ = new TRichEdit;
    editor_->setObjectName(QStringLiteral("Editor"));
    // The scene's proxy takes ownership of the parentless edit.
    proxy_ = scene_->addWidget(editor_);

    QScrollBar *inner = editor_->verticalScrollBar();
    // The edit's bar is hidden, so its range and page step drive the visible bar. Values are
    // copied both ways, and a setValue with an unchanged value emits nothing, so the two never
    // loop.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        scrollBar_->setRange(min, max);
        scrollBar_->setPageStep(inner->pageStep());
        scrollBar_->setEnabled(max > min);
    });
    connect(inner, &QScrollBar::valueChanged, scrollBar_, &QScrollBar::setValue);
    connect(scrollBar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    scrollBar_->setEnabled(false);
    view_->viewport()->installEventFilter(this);
    SetBackground(palette().color(QPalette::Base));
}

TTextEditorView::~TTextEditorView() {
    // The edit lays out on the device: it goes first.
    scene_->clear();
}

void TTextEditorView::SetDevice(std::shared_ptr<const TPrinterDC> Device) {
    device_ = std::move(Device);
    // The edit gets the device before SetBoxWidth, so the layout width uses the new dpi; the
    // shared pointer keeps the device alive for the view.
    editor_->SetReferenceDevice(device_.get());
    SetBoxWidth(boxWidth_);
}

int TTextEditorView::DeviceDpi() const { return device_ ? device_->Dpi() : 0; }

void TTextEditorView::SetBoxWidth(double mm) {
    boxWidth_ = mm;
    // Without a device only the width is stored; SetDevice applies it later.
    if (device_)
        editor_->SetLayoutWidth(BoxLayoutWidth(mm, device_->Dpi()));
    Arrange();
}

void TTextEditorView::SetZoom(int percent) {
    zoom_ = std::max(kMinTextZoom, percent);
    Arrange();
}

void TTextEditorView::SetScreenDpi(double dpi) {
    screenDpi_ = dpi;
    Arrange();
}

double TTextEditorView::ScreenDpi() const {
    // An explicit dpi wins; otherwise the screen's logical dpi, or 96 when the widget has no
    // screen.
    if (screenDpi_ > 0)
        return screenDpi_;
    const QScreen *s = screen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double TTextEditorView::Scale() const {
    const int dpi = DeviceDpi();
    // Example: zoom 100, screen 96 and device 600 give 0.16. Without a device the result is 0,
    // which Arrange treats as not ready.
    return dpi > 0 ? zoom_ / 100.0 * ScreenDpi() / dpi : 0;
}

int TTextEditorView::Available() const { return view_->viewport()->width() - kTextBoxInset - 16; }

QRectF TTextEditorView::BoxRect() const {
    // The proxy's scene position goes through the view transform, then the viewport's offset moves
    // it into this widget's coordinates.
    const QPointF origin = view_->viewportTransform().map(proxy_->pos());
    const QPoint viewport = view_->viewport()->mapTo(this, QPoint(0, 0));
    return {origin.x() + viewport.x(), static_cast<qreal>(viewport.y()), editor_->LayoutWidth() * Scale(),
            static_cast<qreal>(view_->viewport()->height())};
}

void TTextEditorView::SetBackground(const QColor &color) {
    view_->setBackgroundBrush(color);
    // The edit's own background gets the same colour, so page and edit look like one surface.
    QPalette p = editor_->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    editor_->setPalette(p);
    editor_->viewport()->update();
    view_->viewport()->update();
}

void TTextEditorView::FocusEditor() {
    // The view, the proxy and then the edit each take focus, so keys reach the embedded widget.
    view_->setFocus();
    proxy_->setFocus();
    editor_->setFocus();
}

void TTextEditorView::Arrange() {
    const double s = Scale();
    if (s <= 0)
        return;
    // Scene units are device pixels; screen sizes are divided by the scale. Example: at 0.16 the
    // caret is ceil(6.25) = 7 device pixels, about one screen pixel.
    const QSize vp = view_->viewport()->size();
    const qreal box = editor_->LayoutWidth();
    const int caret = std::max(1, static_cast<int>(std::ceil(1 / s)));
    editor_->setCursorWidth(caret);
    const qreal inset = kTextBoxInset / s;
    const qreal height = std::max<qreal>(1, vp.height() / s);
    // The width leaves room for the caret past the line end; left to right, the proxy fills the
    // rest of the viewport.
    qreal x = inset, width = std::max<qreal>(box + 2 * caret, vp.width() / s - inset);
    if (layoutDirection() == Qt::RightToLeft) {
        // The box ends the inset before the view's right edge.
        width = box + 2 * caret;
        x = std::max(inset, (vp.width() - kTextBoxInset) / s - box);
    }
    view_->setTransform(QTransform::fromScale(s, s));
    proxy_->setGeometry(QRectF(x, 0, width, height));
    // The scene covers the viewport or the proxy, whichever is wider, so the horizontal bar
    // appears only when the box overflows.
    scene_->setSceneRect(0, 0, std::max<qreal>(vp.width() / s, x + width), height);
    QScrollBar *inner = editor_->verticalScrollBar();
    // Steps of the wheel and the arrows the same on the screen at any zoom.
    inner->setSingleStep(std::max(1, static_cast<int>(std::lround(20 / s))));
    scrollBar_->setSingleStep(inner->singleStep());
    scrollBar_->setPageStep(inner->pageStep());
}

void TTextEditorView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Arrange();
    // Emitted after Arrange, so listeners read the new geometry.
    emit Resized();
}

void TTextEditorView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        Arrange();
}

bool TTextEditorView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == view_->viewport()) {
        if (event->type() == QEvent::Wheel) {
            // Scrolls the text; the edit would zoom its fonts with Ctrl.
            QCoreApplication::sendEvent(scrollBar_, event);
            return true;
        }
        if (event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, &TTextEditorView::Arrange, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
