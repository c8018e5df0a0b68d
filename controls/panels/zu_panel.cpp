/*
 * Provides a frame panel that can be owner-drawn or transparent, and a container of message bars
 * stacked at the top. Each bar shows its caption on one line, shortened to fit and centred with an
 * optional picture; it highlights on hover and reports clicks to the container's OnClick. A bar
 * with a Section and Key stores its closing in the user settings, and AddMessage then refuses to
 * show it again. UpdateHeight sets the container to the sum of its bars' heights and hides it at
 * zero. Bars are deleted through a queued call, so no bar is destroyed inside its own close
 * button's click.
 */
#include "controls/panels/zu_panel.h"

#include "controls/imagelist/zu_image_list.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"

#include <QFileInfo>

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

TZuUnscaledPanel::TZuUnscaledPanel(QWidget *parent) : QFrame(parent) {}

TZuPanel::TZuPanel(QWidget *parent) : QFrame(parent) {}

void TZuPanel::SetEdgeBorders(TEdgeBorders value) {
    if (edgeBorders_ == value)
        return;
    edgeBorders_ = value;
    update();
}

void TZuPanel::SetTransparent(bool value) {
    if (transparent_ == value)
        return;
    transparent_ = value;
    update();
}

void TZuPanel::paintEvent(QPaintEvent *event) {
    // OnDraw replaces all painting, frame included; while it is set, transparency plays no part.
    if (OnDraw) {
        QPainter p(this);
        OnDraw(this, p);
        return;
    }
    if (transparent_)
        return;
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(backgroundRole()));
    }
    QFrame::paintEvent(event);
}

// ---------------------------------------------------------------------------

namespace {

// The close button's 9 × 9 picture: a black cross, 2 px wide.
QIcon CrossIcon() {
    QPixmap pixmap(9, 9);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 2));
    // The lines end at 7 so the 2 px pen stays inside the 9 px picture.
    p.drawLine(0, 0, 7, 7);
    p.drawLine(7, 0, 0, 7);
    p.end();
    return QIcon(pixmap);
}

} // namespace

TZuMessageBar::TZuMessageBar(TZuMessageBarContainer *container) : TZuPanel(container), container_(container) {
    setFrameShape(QFrame::NoFrame);
    setPalette(container->palette());
    // Mouse tracking delivers move events without a pressed button, which the hover highlight
    // needs.
    setMouseTracking(true);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("btClose"));
    closeButton_->setAutoRaise(true);
    closeButton_->setToolTip(container->ButtonHint);
    closeButton_->setIcon(CrossIcon());
    closeButton_->setIconSize(QSize(9, 9));
    closeButton_->resize(23, 22);
    connect(closeButton_, &QToolButton::clicked, this, &TZuMessageBar::CloseClick);
}

void TZuMessageBar::SetCaption(const QString &value) {
    caption_ = value;
    UpdateToolTip();
    update();
}

void TZuMessageBar::UpdateToolTip() {
    MeasureText();
    // Sets a tooltip only when the caption had to be shortened.
    setToolTip(shownText_ != caption_ ? caption_ : QString());
}

void TZuMessageBar::CloseClick() {
    // Further clicks before the queued deletion neither store the closing nor post it again.
    if (closing_)
        return;
    closing_ = true;
    if (!Section.isEmpty() && !Key.isEmpty())
        container_->StoreClosed(Section, Key);
    container_->PostClose(this);
}

void TZuMessageBar::resizeEvent(QResizeEvent *event) {
    TZuPanel::resizeEvent(event);
    // Pinned to the right edge and centred vertically, 1 px higher. The new width changes the
    // shortening, hence the tooltip update.
    closeButton_->setGeometry(width() - 23, (height() - 22) / 2 - 1, 23, 22);
    UpdateToolTip();
}

QRect TZuMessageBar::MeasureText() const {
    // One line, kept clear of the close button and the picture on both
    // sides so that it stays centred: a narrow window shortens it rather
    // than wrapping it into lines the bar has no room for.
    const int image =
        ImageIndex >= 0 && container_->ImageList ? container_->ImageList->Width() + 8 : 0;
    // The button's and picture's widths are reserved on both sides so the text stays centred.
    // Example: a width of 400, a 23 px button and a 16 px picture (24 px with its gap) leave 400 -
    // 2 x 47 = 306 px.
    const int room = std::max(1, width() - 2 * (closeButton_->width() + image));
    shownText_ = fontMetrics().elidedText(caption_, Qt::ElideRight, room);
    const QRect measured = fontMetrics().boundingRect(
        QRect(0, 0, room, height()), Qt::AlignHCenter | Qt::TextSingleLine, shownText_);
    QRect r(0, 0, measured.width(), measured.height());
    // Centred, then moved 7 px to the left; with a picture, it is shifted right by half the
    // picture's width to make room for it on the left.
    r.translate((width() - r.width()) / 2 - 7, (height() - r.height()) / 2);
    if (image > 0)
        r.translate(container_->ImageList->Width() / 2, 0);
    return r;
}

void TZuMessageBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    p.setPen(hover_ ? QColor(0, 0, 255) : QColor(Qt::black));
    // Stored here for painting; the mouse handlers measure again instead of reading it.
    textRect_ = MeasureText();
    p.setLayoutDirection(layoutDirection());
    p.drawText(textRect_, Qt::AlignHCenter | Qt::TextSingleLine, shownText_);
    if (ImageIndex >= 0 && container_->ImageList) {
        const TZuImageList *list = container_->ImageList;
        // The picture sits 8 px left of the text, in the gap that MeasureText reserved.
        list->Draw(p, textRect_.left() - list->Width() - 8, (height() - list->Height()) / 2, ImageIndex);
    }
    p.setPen(palette().color(QPalette::Dark));
    // A separator line along the bottom edge when AlignedTop is set, otherwise along the top.
    const int y = AlignedTop ? height() - 1 : 0;
    p.drawLine(0, y, width() - 1, y);
}

void TZuMessageBar::mouseMoveEvent(QMouseEvent *event) {
    const bool over = MeasureText().contains(event->position().toPoint());
    if (over)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // Repaints only when the hover state changes.
    if (over != hover_) {
        hover_ = over;
        update();
    }
    TZuPanel::mouseMoveEvent(event);
}

void TZuMessageBar::leaveEvent(QEvent *event) {
    hover_ = false;
    unsetCursor();
    update();
    TZuPanel::leaveEvent(event);
}

void TZuMessageBar::mouseReleaseEvent(QMouseEvent *event) {
    TZuPanel::mouseReleaseEvent(event);
    // Counts only when released over the text, which hover_ tracks.
    if (event->button() == Qt::LeftButton && hover_ && rect().contains(event->position().toPoint()) &&
        container_->OnClick)
        container_->OnClick(this);
}

// ---------------------------------------------------------------------------

TZuMessageBarContainer::TZuMessageBarContainer(QWidget *parent) : QFrame(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Bars stack from the top with no gaps or margins.
    layout->setAlignment(Qt::AlignTop);
    // Without bars it takes no room.
    setFixedHeight(0);
    hide();
}

QList<TZuMessageBar *> TZuMessageBarContainer::Bars() const {
    return findChildren<TZuMessageBar *>(QString(), Qt::FindDirectChildrenOnly);
}

bool TZuMessageBarContainer::HasMessage(const QString &Id) const {
    // Ids compare case-insensitively. An empty Id matches a bar with an empty Id, so only one such
    // bar can be added.
    for (const TZuMessageBar *bar : Bars())
        if (bar->Id.compare(Id, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

// The user settings file when the run has none open; empty when {_ini}
// names no file.
QString UserIniFileName() {
    const QString name = ExpandPath(QStringLiteral("{_ini}"));
    // A name that still holds a brace was not resolved and counts as no file.
    return name.contains(u'{') ? QString() : name;
}

} // namespace

bool TZuMessageBarContainer::IsSwitchedOff(const QString &Section, const QString &Key) const {
    // Sources are tried in order: the container's IniFile, the run's open user settings, then the
    // file on disk. A value of "0" means the bar was closed.
    if (IniFile)
        return IniFile->ReadString(Section, Key, QStringLiteral("0")) == QLatin1String("0");
    // The run's open settings, so that the run's copy never overwrites a closing.
    if (UserSettings())
        return UserIniReadString(Section, Key) == QLatin1String("0");
    const QString file = UserIniFileName();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    try {
        return TZuMemIniFile(file).ReadString(Section, Key) == QLatin1String("0");
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Message bar: settings not read: ") + e.Message());
        // An unreadable file is logged, and the bar shows.
        return false;
    }
}

void TZuMessageBarContainer::StoreClosed(const QString &Section, const QString &Key) {
    // Uses the same order of targets as IsSwitchedOff, so a closing is read back from where it was
    // written.
    if (IniFile) {
        IniFile->WriteString(Section, Key, QStringLiteral("0"));
        try {
            IniFile->Flush();
        } catch (const std::exception &) {
            // The value stays in the open settings, written at the end of the run.
        }
    } else if (UserSettings()) {
        UserIniWriteValue(Section, Key, QStringLiteral("0"), true);
    } else if (const QString file = UserIniFileName(); !file.isEmpty()) {
        // No settings open for the run: the file itself remembers the closing.
        try {
            TZuMemIniFile ini(file);
            ini.WriteString(Section, Key, QStringLiteral("0"));
            ini.UpdateFile();
        } catch (const EZuError &e) {
            DebugLog(QStringLiteral("Message bar: closing not remembered: ") + e.Message());
        }
    } else {
        DebugLog(QStringLiteral("Message bar: closing not remembered, no user settings file"));
    }
}

TZuMessageBar *TZuMessageBarContainer::AddMessage(const QString &Caption, const QString &Section, const QString &Key,
                                                  const QString &Id, int Height, int ImageIndex) {
    // Returns nullptr when a bar with the same Id exists or its closing was stored; callers must
    // handle both cases.
    if (HasMessage(Id))
        return nullptr;
    if (!Section.isEmpty() && !Key.isEmpty() && IsSwitchedOff(Section, Key))
        return nullptr;
    auto *bar = new TZuMessageBar(this);
    bar->SetCaption(Caption);
    // This fixed height is what UpdateHeight adds up. Two bars of 24 and 30 px make the container
    // 54 px high and visible.
    bar->setFixedHeight(Height);
    bar->Section = Section;
    bar->Id = Id;
    bar->Key = Key;
    bar->ImageIndex = ImageIndex;
    layout()->addWidget(bar);
    bar->show();
    UpdateHeight();
    return bar;
}

void TZuMessageBarContainer::Clear() {
    // Updates are off while the bars are deleted, so the window is not repainted after each one.
    setUpdatesEnabled(false);
    qDeleteAll(Bars());
    setUpdatesEnabled(true);
    UpdateHeight();
}

void TZuMessageBarContainer::UpdateHeight() {
    int sum = 0;
    for (const TZuMessageBar *bar : Bars())
        sum += bar->height();
    setFixedHeight(qMax(sum, 0));
    setVisible(sum > 0);
}

void TZuMessageBarContainer::PostClose(TZuMessageBar *Bar) {
    // The QPointer turns null if the bar is deleted before the queued call runs, for example by
    // Clear, and deleting null does nothing.
    QPointer<TZuMessageBar> bar(Bar);
    // Queued so that the bar and its button are deleted after the click handler has returned.
    QMetaObject::invokeMethod(
        this,
        [this, bar] {
            delete bar.data();
            UpdateHeight();
        },
        Qt::QueuedConnection);
}

void CloseMessageBar(TZuMessageBar *Bar) {
    // A null bar is ignored.
    if (Bar)
        Bar->Container()->PostClose(Bar);
}
