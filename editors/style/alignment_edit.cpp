/*
 * Implements a combo box that never shows its list and opens an alignment pop-up in its place.
 * showPopup only queues OpenDropDown. OpenDropDown builds a fresh TZuAlignmentPopup from the
 * stored alignment and millimetre distances, lays it out, places it under the edit and shows it.
 * After that call returns it reads the chosen values back, destroys the pop-up and emits
 * OnCloseDropDown only when something changed. While the pop-up exists, its sketch and spin edits
 * notify the edit through OnAlignmentChange, and Alignment(), DistanceX() and DistanceY() read
 * from the pop-up instead of the stored fields.
 */
#include "editors/style/alignment_edit.h"

#include "controls/common/main_form.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/layout/control_layout.h"
#include "controls/misc/page_alignment.h"
#include "core/i18n/language_source.h"
#include "core/util/units.h"
#include "ui_zu_alignment_popup.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {

// The sketch's control: as wide as the pop-up less 8 pixels each side.
constexpr int kSketchHeight = 64;
// The narrowest a distance field gets. Arrange widens it when "0000.00 mm" plus 24 pixels needs
// more room.
constexpr int kFieldWidth = 84;

} // namespace

// Alignments 1 and 5 have no horizontal distance. Any value outside 0 to 7 uses neither distance.
bool AlignmentUsesX(int Alignment) {
    switch (Alignment) {
    case 0: case 2: case 3: case 4: case 6: case 7: return true;
    default: return false;
    }
}

// Alignments 3 and 7 have no vertical distance. Together with AlignmentUsesX, only 0, 2, 4 and 6
// use both.
bool AlignmentUsesY(int Alignment) {
    switch (Alignment) {
    case 0: case 1: case 2: case 4: case 5: case 6: return true;
    default: return false;
    }
}

TZuAlignmentPopup::TZuAlignmentPopup(TZuAlignmentEdit *edit)
    : TZuDropDownForm(nullptr), Edit(edit), ui_(std::make_unique<Ui::ZuAlignmentPopup>()) {
    ui_->setupUi(this);
    // The public members are aliases of the widgets created by setupUi. They stay valid for as
    // long as the pop-up does.
    PageAlignment = ui_->PageAlignment;
    labPNoX = ui_->labPNoX;
    labPNoY = ui_->labPNoY;
    seditX = ui_->seditX;
    seditY = ui_->seditY;
    auto *lng = new TLanguageSource(this);
    lng->setObjectName(QStringLiteral("LNGSource"));
    // The language source reads the language from the settings before Loaded, so the labels come
    // up already translated.
    lng->SetReadLanguageFromIni(true);
    lng->Loaded();
    // The filter catches focus entering either field, so the sketch can mark which distance is
    // being edited.
    for (TZuSpinEdit *e : {seditX, seditY})
        e->installEventFilter(this);

    // Changes are reported only while the pop-up is visible. Any signal sent during OpenDropDown's
    // setup, before Popup shows it, therefore does not reach the edit's OnAlignmentChange.
    const auto changed = [this] {
        if (isVisible() && Edit)
            emit Edit->OnAlignmentChange();
    };
    // A new alignment can enable or disable the distance fields, so the fields are updated before
    // the change is reported.
    connect(PageAlignment, &TZuPageAlignment::OnChange, this, [this, changed] {
        EnableFields();
        changed();
    });
    connect(seditX, &TZuNumberEdit::OnChange, this, changed);
    connect(seditY, &TZuNumberEdit::OnChange, this, changed);
}

TZuAlignmentPopup::~TZuAlignmentPopup() = default;

// The spin edits take the new measure with their signals blocked, so the changes made while
// filling them do not emit OnChange.
void TZuAlignmentPopup::SetDistances(double X, double Y, int Measure) {
    givenX_ = X;
    givenY_ = Y;
    for (TZuSpinEdit *e : {seditX, seditY}) {
        const QSignalBlocker block(e);
        e->SetMeasure(Measure);
        e->SetMinValue(0);
        e->SetMaxValue(0);
    }
    // The same resolution both ways, so that pixels do not drift.
    {
        const QSignalBlocker bx(seditX), by(seditY);
        // Both values are converted from millimetres at the same WorkingResolution.
        seditX->SetValue(MMToMeasure(Measure, WorkingResolution, X));
        seditY->SetValue(MMToMeasure(Measure, WorkingResolution, Y));
    }
    // The values the fields show after conversion are recorded. Distance compares against these
    // later to tell whether the user edited a field.
    shownX_ = seditX->Value();
    shownY_ = seditY->Value();
}

// Returns the original millimetres when the field still shows what SetDistances put there. Only an
// edited field is converted back, so an untouched distance does not pick up the rounding of a
// round trip through the measure.
double TZuAlignmentPopup::Distance(const TZuSpinEdit *edit, double given, double shown) const {
    // A field the user left as it was gives back the very value it was given.
    return edit->Value() == shown ? given : edit->ValueAsMM();
}

double TZuAlignmentPopup::DistanceX() const { return Distance(seditX, givenX_, shownX_); }
double TZuAlignmentPopup::DistanceY() const { return Distance(seditY, givenY_, shownY_); }

void TZuAlignmentPopup::EnableFields() {
    // Each field and its label are enabled by the same test, so a distance the alignment does not
    // use is greyed out along with its caption.
    const int a = PageAlignment->Alignment();
    seditX->setEnabled(AlignmentUsesX(a));
    labPNoX->setEnabled(AlignmentUsesX(a));
    seditY->setEnabled(AlignmentUsesY(a));
    labPNoY->setEnabled(AlignmentUsesY(a));
}

void TZuAlignmentPopup::Arrange(int Width) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // X label, X field, Y label, Y field in a row: the fields wide enough
    // for a distance with its unit, the pop-up wider than a narrow edit
    // where the row needs it.
    const int fieldHeight = qMax(22, seditX->sizeHint().height());
    const int lx = labPNoX->sizeHint().width(), ly = labPNoY->sizeHint().width();
    const int field = qMax(kFieldWidth, seditX->fontMetrics().horizontalAdvance(QStringLiteral("0000.00 mm")) + 24);
    // The row needs both labels, two fields and 20 pixels of gaps (4 + 12 + 4), plus 8 pixels of
    // margin on each side. For example, labels of 20 pixels and fields of 84 give a width of at
    // least 244.
    Width = qMax(Width, lx + ly + 2 * field + 20 + 16);

    // The sketch spans the width less 8 pixels on each side, and never less than 16 pixels.
    const int sketchWidth = qMax(16, Width - 16);
    PageAlignment->resize(sketchWidth, kSketchHeight);
    const int drawn = PageAlignment->HeightPX();
    // The sketch is moved up by half of its unused height, which puts the top of the drawn part 8
    // pixels from the pop-up's top. For example, a drawn height of 40 in the 64-pixel control
    // gives y = 8 - 12 = -4.
    PageAlignment->move((Width - sketchWidth) / 2, 8 - (kSketchHeight - drawn) / 2);

    // The row centred, 16 pixels below the drawn sketch.
    labPNoX->setGeometry(0, 0, lx, fieldHeight);
    seditX->setGeometry(lx + 4, 0, field, fieldHeight);
    labPNoY->setGeometry(lx + 4 + field + 12, 0, ly, fieldHeight);
    seditY->setGeometry(lx + 4 + field + 12 + ly + 4, 0, field, fieldHeight);
    const int row = lx + ly + 2 * field + 20;
    const int top = 8 + drawn + 16;
    MoveControlGroup((Width - row) / 2, top, {labPNoX, seditX, labPNoY, seditY});
    // In right-to-left layout each widget is mirrored across the pop-up's width, which puts the X
    // label on the right.
    if (rtl)
        for (QWidget *w : {static_cast<QWidget *>(labPNoX), static_cast<QWidget *>(seditX),
                           static_cast<QWidget *>(labPNoY), static_cast<QWidget *>(seditY)})
            w->move(Width - w->x() - w->width(), w->y());
    // The height ends 8 pixels below the field row, and the size is fixed so the pop-up keeps this
    // layout.
    setFixedSize(Width, seditY->geometry().bottom() + 1 + 8);
}

bool TZuAlignmentPopup::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        // 1 marks the horizontal distance in the sketch and 2 the vertical one. The event still
        // goes on to the base filter.
        if (watched == seditX)
            PageAlignment->SetActiveDistance(1);
        else if (watched == seditY)
            PageAlignment->SetActiveDistance(2);
    }
    return TZuDropDownForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TZuAlignmentEdit::TZuAlignmentEdit(QWidget *parent) : QComboBox(parent) {
    // Without editing the combo box only takes clicks, and its item text is shown as a label.
    setEditable(false);
    // OnChange reports a new current item, including one selected by SetAlignment, not changes
    // made inside the pop-up.
    connect(this, &QComboBox::currentIndexChanged, this, &TZuAlignmentEdit::OnChange);
}

TZuAlignmentEdit::~TZuAlignmentEdit() = default;

bool TZuAlignmentEdit::IsDropDown() const { return popup_ && popup_->isVisible(); }

// While the pop-up is visible this is the sketch's live choice, which may not be stored yet.
int TZuAlignmentEdit::Alignment() const { return IsDropDown() ? popup_->PageAlignment->Alignment() : alignment_; }

void TZuAlignmentEdit::SetAlignment(int value) {
    // The value is stored even when no item has that index; the current item then stays as it was.
    alignment_ = value;
    if (value >= 0 && value < count())
        setCurrentIndex(value);
}

// While the pop-up is open these go through its Distance rule; otherwise they return the stored
// millimetres.
double TZuAlignmentEdit::DistanceX() const { return IsDropDown() ? popup_->DistanceX() : distanceX_; }
double TZuAlignmentEdit::DistanceY() const { return IsDropDown() ? popup_->DistanceY() : distanceY_; }

void TZuAlignmentEdit::showPopup() {
    // The list never shows: the pop-up opens once the click is done with.
    if (opening_ || popup_)
        return;
    opening_ = true;
    // Queued so that OpenDropDown runs after the click that triggered showPopup has been handled.
    QMetaObject::invokeMethod(this, &TZuAlignmentEdit::OpenDropDown, Qt::QueuedConnection);
}

void TZuAlignmentEdit::hidePopup() { QComboBox::hidePopup(); }

void TZuAlignmentEdit::OpenDropDown() {
    // Cleared first, so a later click can open the pop-up again even if this call returns early.
    opening_ = false;
    if (popup_)
        return;
    // The values before opening, kept for the change test at the end.
    const int oldAlignment = alignment_;
    const double oldX = distanceX_, oldY = distanceY_;

    popup_ = std::make_unique<TZuAlignmentPopup>(this);
    TZuAlignmentPopup &p = *popup_;
    {
        // The initial alignment is set with the sketch's signals blocked. EnableFields is then
        // called explicitly, since the blocked OnChange would not have called it.
        const QSignalBlocker block(p.PageAlignment);
        p.PageAlignment->SetAlignment(alignment_);
    }
    p.PageAlignment->SetWidthMM(WidthMM);
    p.PageAlignment->SetHeightMM(HeightMM);
    p.SetDistances(distanceX_, distanceY_, CurrentMeasure);
    p.EnableFields();
    // The pop-up is laid out at least as wide as the edit; Arrange widens it where the row needs
    // more room.
    p.Arrange(width());

    // Tracks whether the edit is destroyed while the pop-up is showing.
    QPointer<TZuAlignmentEdit> self(this);
    // Under the edit's lower corner on the side the text starts.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - p.width() : 0;
    // height() - 1 makes the pop-up overlap the edit's bottom row by one pixel.
    QPoint at = mapToGlobal(QPoint(x, height() - 1));
    // Wider than the edit, it stays on the edit's screen.
    if (const QScreen *screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        // The x position is clamped to the available area. For example, with a work area from 0 to
        // 1919, a pop-up 300 wide and x at 1800, the pop-up moves to 1620. When the pop-up is
        // wider than the area, qMax keeps it at the left edge.
        at.setX(qBound(work.left(), at.x(), qMax(work.left(), work.right() + 1 - p.width())));
    }
    QWidget *form = MainForm() ? MainForm() : window();
    p.Popup(form, at.x(), at.y());
    // If the edit was destroyed while the pop-up was up, nothing more may touch its members.
    if (!self)
        return;

    // The values are read from the pop-up before it is destroyed. popup_ is reset before
    // SetAlignment, so IsDropDown is false by then and Alignment() returns the stored value.
    const int chosen = p.PageAlignment->Alignment();
    distanceX_ = p.DistanceX();
    distanceY_ = p.DistanceY();
    popup_.reset();
    SetAlignment(chosen);
    // Handles events that are still pending now that the pop-up is gone. The edit may be destroyed
    // while they run, hence the second check.
    QCoreApplication::processEvents();
    if (!self)
        return;
    setFocus(Qt::OtherFocusReason);
    // Reports a close only when the alignment or a distance changed. Closing with the same values
    // emits nothing.
    if (alignment_ != oldAlignment || distanceX_ != oldX || distanceY_ != oldY)
        emit OnCloseDropDown();
}
