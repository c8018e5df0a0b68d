/*
 * Asks where a layout or background template is inserted: the current page, a left or right page,
 * a spread, or a range with bounds, a page filter and mirror options. AskTemplateInsert builds the
 * dialog and calls InitDialog, which fills the type and limit lists from the template and the
 * current spread. Combo changes run DialogChange and then UpdateControls. btOKClick turns the
 * choices into TZuAutoFillData page numbers and accepts, and the caller's data is written only on
 * acceptance. TemplateInsertKinds decides which kinds are offered.
 */
#include "workspace/templates/frm_template_insert.h"

#include "controls/dialogs/key_preview.h"
#include "controls/misc/zu_paint_panel.h"
#include "core/environment/help.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/startup/environment.h"
#include "document/editor/book_format.h"
#include "document/editor/fb_edit.h"
#include "document/model/double_page.h"
#include "ui_frm_template_insert.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

QString Translated(const TLanguageSource &lng, const QString &key) {
    const QString text = lng.GetTextW(key);
    // A missing translation gives an empty string, which split turns into one empty entry.
    return IsMissingText(text) ? QString() : text;
}

bool IsRangeKind(int kind) { return kind == tiPageRange || kind == tiSpreadRange || kind == tiSingleRange; }

} // namespace

// Spread templates offer a single spread only on a middle spread. Single-page templates under
// layout 0 offer only the right page on the first spread and only the left page on the last.
// Layout 1 offers a single page on the first and last spreads, and any other layout offers a
// single page or a single range. An unknown part gives an empty list, which leaves OK disabled.
QList<int> TemplateInsertKinds(bool Single, int ProjectLayout, int Part) {
    if (!Single)
        return Part == spMiddle ? QList<int>{tiSpread, tiSpreadRange} : QList<int>{tiSpreadRange};
    switch (ProjectLayout) {
    case 0:
        switch (Part) {
        case spFirst: return {tiRightPage, tiPageRange};
        case spMiddle: return {tiLeftPage, tiRightPage, tiPageRange};
        case spLast: return {tiLeftPage, tiPageRange};
        default: return {};
        }
    case 1:
        switch (Part) {
        case spFirst:
        case spLast: return {tiSinglePage, tiPageRange};
        case spMiddle: return {tiLeftPage, tiRightPage, tiPageRange};
        default: return {};
        }
    default: return {tiSinglePage, tiSingleRange};
    }
}

TfrmTemplateInsert::TfrmTemplateInsert(TFBEdit &Edit, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmTemplateInsert>()), edit_(Edit) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmTemplateInsert::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmTemplateInsert::btHelpClick);
    for (QComboBox *box : {ui_->cbType, ui_->cbLimitFrom, ui_->cbLimitTo, ui_->cbSkip})
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmTemplateInsert::DialogChange);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    InstallDialogKeys(*this, *ui_->btHelp);
    FormCreate();
}

TfrmTemplateInsert::~TfrmTemplateInsert() = default;

void TfrmTemplateInsert::FormCreate() {
    // Signals are blocked so DialogChange does not run before InitDialog has filled the other
    // lists.
    const QSignalBlocker quiet(ui_->cbSkip);
    ui_->cbSkip->clear();
    ui_->cbSkip->addItems(Translated(*lng_, QStringLiteral("TxtSkip")).split(u';'));
    ui_->cbSkip->setCurrentIndex(0);
    AdjustChineseFonts(CurrentLanguage(), {ui_->labCaption}, cfNoStyle);
}

void TfrmTemplateInsert::InitDialog(const QString &Caption, const TZuTemplate &Template) {
    setWindowTitle(Caption);
    template_ = Template;
    const auto *spread = dynamic_cast<const TFBDoublePage *>(edit_.GetCurrentDoublePage());
    // Without a current double page, the spread is treated as a middle one.
    const int part = spread ? spread->Part : int(spMiddle);
    const QStringList names = Translated(*lng_, QStringLiteral("TxtType")).split(u';');
    {
        const QSignalBlocker quiet(ui_->cbType);
        ui_->cbType->clear();
        for (int kind : TemplateInsertKinds(Template.Single, edit_.BookFormat.ProjectLayout, part))
            ui_->cbType->addItem(names.value(kind), kind);
        ui_->cbType->setCurrentIndex(ui_->cbType->count() > 0 ? 0 : -1);
    }

    // Single templates list pages 1 to count-1 in steps of 1, plus a final entry labelled from
    // limit[1]. Spread templates list every second page below count-1. For a count of 10, that
    // gives pages 1..9 plus the final entry, or 2, 4, 6 and 8.
    int step = 1, n = edit_.GetPageCount();
    if (Template.Single) {
        const bool layout = Template.TemplateKind.compare(QLatin1String("layout"), Qt::CaseInsensitive) == 0;
        for (QWidget *w : {static_cast<QWidget *>(ui_->labMirror), static_cast<QWidget *>(ui_->chkbMirrorH),
                           static_cast<QWidget *>(ui_->chkbMirrorV)})
            w->setVisible(!layout);
        // Layout templates hide the mirror options, so the form ends below the page filter.
        EndFormBelow(layout ? static_cast<QWidget *>(ui_->cbSkip) : ui_->chkbMirrorH);
    } else {
        step = 2;
        n = edit_.GetPageCount() - 1;
        for (QWidget *w : {static_cast<QWidget *>(ui_->labSkip), static_cast<QWidget *>(ui_->cbSkip),
                           static_cast<QWidget *>(ui_->labMirror), static_cast<QWidget *>(ui_->chkbMirrorH),
                           static_cast<QWidget *>(ui_->chkbMirrorV)})
            w->hide();
        EndFormBelow(ui_->cbLimitFrom);
    }

    const QStringList limit = Translated(*lng_, QStringLiteral("TxtLimit")).split(u';');
    QStringList entries;
    for (int number = step; number < n; number += step)
        entries << limit.value(0) + u' ' + QString::number(number);
    if (step == 1)
        entries << limit.value(1);
    for (QComboBox *box : {ui_->cbLimitFrom, ui_->cbLimitTo}) {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(entries);
    }
    ui_->cbLimitFrom->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    // The default range runs from the first entry to the last; an empty list leaves both boxes at
    // -1.
    ui_->cbLimitTo->setCurrentIndex(int(entries.size()) - 1);
    UpdateControls();
}

void TfrmTemplateInsert::EndFormBelow(const QWidget *Bottom) {
    // Leaves a 12-pixel gap below the last visible control, moves the bevel and bottom panel up,
    // and fixes the height to end at the panel.
    const int end = Bottom->geometry().bottom() + 1 + 12;
    ui_->Bevel1->move(ui_->Bevel1->x(), end);
    ui_->panBottom->move(ui_->panBottom->x(), end + ui_->Bevel1->height());
    setFixedSize(width(), ui_->panBottom->geometry().bottom() + 1);
}

int TfrmTemplateInsert::Kind() const {
    // Gives -1 when no kind is offered.
    return ui_->cbType->currentIndex() < 0 ? -1 : ui_->cbType->currentData().toInt();
}

void TfrmTemplateInsert::UpdateControls() {
    const int kind = Kind();
    const bool range = IsRangeKind(kind);
    // A range with no entries would send page 0, the cover.
    ui_->btOK->setEnabled(kind >= 0 && (!range || ui_->cbLimitFrom->count() > 0));
    for (QWidget *w : {static_cast<QWidget *>(ui_->labLimitFrom), static_cast<QWidget *>(ui_->cbLimitFrom),
                       static_cast<QWidget *>(ui_->labLimitTo), static_cast<QWidget *>(ui_->cbLimitTo),
                       static_cast<QWidget *>(ui_->labSkip), static_cast<QWidget *>(ui_->cbSkip)})
        w->setEnabled(range);
    for (QWidget *w : {static_cast<QWidget *>(ui_->labMirror), static_cast<QWidget *>(ui_->chkbMirrorH),
                       static_cast<QWidget *>(ui_->chkbMirrorV)})
        w->setEnabled(kind >= 0);
}

void TfrmTemplateInsert::DialogChange() {
    const int from = ui_->cbLimitFrom->currentIndex(), to = ui_->cbLimitTo->currentIndex();
    // Swaps reversed bounds so from ≤ to, with signals blocked so the swap does not re-enter this
    // method.
    if (from > to) {
        const QSignalBlocker quietFrom(ui_->cbLimitFrom);
        const QSignalBlocker quietTo(ui_->cbLimitTo);
        ui_->cbLimitFrom->setCurrentIndex(to);
        ui_->cbLimitTo->setCurrentIndex(from);
    }
    UpdateControls();
}

void TfrmTemplateInsert::btOKClick() {
    const int kind = Kind();
    if (!ui_->btOK->isEnabled() || kind < 0)
        return;
    data_ = TZuAutoFillData();
    const bool rtl = RightToLeftLayout();
    const int from = ui_->cbLimitFrom->currentIndex(), to = ui_->cbLimitTo->currentIndex();
    switch (kind) {
    // Side 0 is the left page except in a right-to-left layout, where the sides swap.
    case tiLeftPage: data_.FirstPage = data_.LastPage = edit_.GetCurrentPageNumber(rtl ? 1 : 0); break;
    case tiRightPage: data_.FirstPage = data_.LastPage = edit_.GetCurrentPageNumber(rtl ? 0 : 1); break;
    case tiPageRange:
    case tiSingleRange:
        // Page entry i is page i+1. Spread entry i is page 2i+2, so entry 0 is 2 and entry 3 is 8.
        data_.FirstPage = from + 1;
        data_.LastPage = to + 1;
        break;
    case tiSpreadRange:
        data_.FirstPage = 2 * from + 2;
        data_.LastPage = 2 * to + 2;
        break;
    default: data_.FirstPage = data_.LastPage = edit_.GetCurrentPageNumber(0); break;
    }
    data_.BySpread = kind == tiSpread || kind == tiSpreadRange;
    // When no filter is selected, the index is clamped to 0.
    data_.PageFilter = quint8(std::max(0, ui_->cbSkip->currentIndex()));
    // 1 means horizontal mirroring and 2 means vertical; both together give 3.
    data_.MirrorFlags = quint8((ui_->chkbMirrorH->isChecked() ? 1 : 0) + (ui_->chkbMirrorV->isChecked() ? 2 : 0));
    if (template_.TemplateKind.compare(QLatin1String("layout"), Qt::CaseInsensitive) == 0)
        data_.Layouts << template_.FileName;
    else if (template_.TemplateKind.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0)
        data_.Backgrounds << template_.FileName;
    data_.Reserved = 0;
    // The range is inclusive: pages 2..8 give 7.
    data_.PageCount = data_.LastPage - data_.FirstPage + 1;
    data_.ProgressMode = 1;
    accept();
}

void TfrmTemplateInsert::btHelpClick() { ShowHelp(QStringLiteral("inserttemplate")); }

bool AskTemplateInsert(TFBEdit &Edit, const QString &Caption, const TZuTemplate &Template,
                       TZuAutoFillData &Data) {
    auto dialog = std::make_unique<TfrmTemplateInsert>(Edit, QApplication::activeWindow());
    dialog->InitDialog(Caption, Template);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (ok)
        Data = dialog->Data();
    // The dialog is destroyed after its data is copied and before pending events are processed.
    dialog.reset();
    QCoreApplication::processEvents();
    return ok;
}
