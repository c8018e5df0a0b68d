/*
 * Shows the problems of the project, of one spread or of one element beside a preview of the
 * spread that holds the chosen problem. Collect gathers the groups for the mode and builds one
 * tree row per group with its problems beneath it. It also fills problems_ and problemItems_ as
 * parallel lists, so a problem's index is the same in both and in its row's data. Tree clicks, the
 * navigation buttons and Collect all change the focus through FocusProblem, which moves the
 * preview to the problem's spread and repaints. An extra paint stage then outlines the focused
 * element. ShowProjectCheck creates the dialog, runs Collect and opens the dialog only when there
 * are problems and the mode is not silent.
 */
#include "workspace/forms/frm_check.h"

#include "controls/dialogs/key_preview.h"
#include "controls/imagelist/zu_image_list.h"
#include "controls/views/img_view32.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "document/editor/preview_edit.h"
#include "document/elements/layout_object.h"
#include "document/elements/polygons.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "ui_frm_check.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Item data role holding a problem's index into problems_ and problemItems_. Only problem rows set
// it, so an invalid value marks a group row.
constexpr int kProblemRole = Qt::UserRole + 1;
// Parameter that tags the custom paint stage added in FormCreate, so OnPaintStage can tell it
// apart from the preview's own stages.
constexpr quint32 kOutlineStage = 70;

// A null list or an out-of-range index gives an empty icon, so a problem whose Image has no glyph
// still gets a row.
QIcon IconOf(const TZuImageList *List, int Index) {
    if (!List || Index < 0 || Index >= List->Count())
        return {};
    return QIcon(QPixmap::fromImage(List->GetBitmap(Index)));
}

// The element's layer among the preview's, when the preview shows it.
TFBLayoutObject *LayerOf(TFBPreview &Preview, const TFBObjectIni *Record) {
    // Layers are matched by their Ini pointer; a null Record returns null at once instead of
    // matching a layer that has no record.
    TLayerCollection *layers = Preview.LayerCollection();
    if (!layers || !Record)
        return nullptr;
    for (int i = 0; i < layers->Count(); ++i)
        if (auto *e = dynamic_cast<TFBLayoutObject *>(layers->Items(i)); e && e->Ini == Record)
            return e;
    return nullptr;
}

} // namespace

// Collect must run after construction before the dialog shows anything; the constructor only
// builds the controls, the preview and an empty tree.
TfrmCheck::TfrmCheck(TFBEdit &Edit, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmCheck>()), edit_(Edit) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmCheck::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmCheck::btHelpClick);
    for (QToolButton *b : {ui_->sbtNaviFirst, ui_->sbtNaviPrev, ui_->sbtNaviNext, ui_->sbtNaviLast})
        connect(b, &QToolButton::clicked, this, &TfrmCheck::NaviClick);
    // lng_ has the dialog as parent, so Qt deletes it with the dialog; ShowProjectCheck finds it
    // by type through findChild.
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    InstallDialogKeys(*this, *ui_->btHelp);
    FormCreate();
}

TfrmCheck::~TfrmCheck() {
    // The preview's layers leave the view before the view goes; the main
    // editor's spreads stay as they are.
    preview_.reset();
}

TImage32 &TfrmCheck::View() { return ui_->Image->Image(); }

// A key the language source lacks gives an empty string, so a missing translation shows as a blank
// caption or label.
QString TfrmCheck::Text(const QString &Key) const {
    const QString text = lng_->GetTextW(Key);
    return IsMissingText(text) ? QString() : text;
}

void TfrmCheck::FormCreate() {
    InitControlsResources();
    // Both strips go into one list, and p.Image indexes the combined list, so the order of the two
    // strips matters.
    images_ = CreateImageList(16, 16);
    AddResourceStripToImageList(images_.get(), QStringLiteral("ZU_IL_NAVI_A"));
    AddResourceStripToImageList(images_.get(), QStringLiteral("ZU_IL_CHECK_A"));
    LoadButtonGlyphs(QStringLiteral("ZU_IL_NAVI"),
                     {ui_->sbtNaviFirst, ui_->sbtNaviPrev, ui_->sbtNaviNext, ui_->sbtNaviLast}, {0, 1, 2, 3});

    ui_->Image->SetScrollBars(false);
    TImage32 &view = View();
    view.SetViewportSize(ui_->Image->size());
    view.SetCentered(true);
    view.Bitmap().StretchFilter = TStretchFilter::sfLanczos;
    preview_ = std::make_unique<TFBPreview>(edit_, 0, &view);
    preview_->SetWorkspaceMode(4);
    // The light look draws no editor layer: the outline is a stage of its
    // own on top.
    view.PaintStages().Add(PST_CUSTOM, kOutlineStage);
    // The bounds check keeps a bad stage index away from PaintStages(). The preview_ test covers
    // painting after the destructor has reset the preview.
    view.OnPaintStage = [this](TImage32 &Image, Bitmap32 &Buffer, int StageIndex) {
        if (StageIndex >= 0 && StageIndex < Image.PaintStages().Count() &&
            Image.PaintStages()[StageIndex].Parameter == kOutlineStage)
            PreviewPaint(Buffer);
        else if (preview_)
            preview_->PaintStage(Image, Buffer, StageIndex);
    };
    // The view picks up the stage added above only after StagesChanged.
    view.StagesChanged();

    model_ = new QStandardItemModel(this);
    ui_->VST->setModel(model_);
    ui_->VST->setFont(QFont(QStringLiteral("Tahoma")));
    ui_->VST->setSelectionMode(QAbstractItemView::SingleSelection);
    // currentChanged is the only path from the tree to the focus; mouse and keyboard moves both
    // arrive here.
    connect(ui_->VST->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmCheck::CurrentChanged);
    // Nothing collapses.
    connect(ui_->VST, &QTreeView::collapsed, ui_->VST, &QTreeView::expand);
    ui_->gbError->setTitle(QString());
    ui_->labError->clear();
}

// Every piece of state is reset first, so Collect can run again on the same dialog. Rows are
// numbered in group order, so a row's kProblemRole value equals its position in problems_.
bool TfrmCheck::Collect(int Mode, int Spread, TFBLayoutObject *Element) {
    mode_ = Mode;
    groups_.clear();
    problems_.clear();
    problemItems_.clear();
    model_->clear();
    critical_ = false;
    focused_ = -1;

    // In element mode, a null Element or one without Ini leaves groups_ empty, and Collect returns
    // false. Spread mode passes Spread; the other modes pass -1 for the whole project.
    if (Mode == cmElement) {
        if (Element && Element->Ini)
            groups_ = CollectElementProblems(edit_, *Element->Ini);
    } else {
        groups_ = CollectSpreadProblems(edit_, Mode == cmSpread ? Spread : -1);
    }
    critical_ = HasCriticalProblem(groups_);

    // Both texts are split on semicolons. Problem Number n reads entry n-1, so Number 12 reads
    // entry 11. QStringList::value gives an empty string when the index is out of range.
    const QStringList warnings = Text(QStringLiteral("TxtWarnings")).split(u';');
    const QStringList objects = Text(QStringLiteral("TxtObjects")).split(u';');
    for (const TCheckGroup &g : groups_) {
        QString caption;
        // Element groups take their caption from TxtObjects at the object type. Spread groups ask
        // the spread, but only for a valid index and a double page; otherwise the caption stays
        // empty.
        if (g.Element) {
            caption = objects.value(g.Element->ObjectType);
        } else if (g.Spread >= 0 && g.Spread < static_cast<int>(edit_.Spreads.size())) {
            if (auto *spread = dynamic_cast<const TFBDoublePage *>(edit_.Spreads[static_cast<size_t>(g.Spread)].get()))
                spread->GetCaption(caption);
        }
        auto *root = new QStandardItem(caption);
        // Group rows are enabled but not selectable. The current index can still land on them, and
        // CurrentChanged hands that on to a problem.
        root->setFlags(Qt::ItemIsEnabled);
        for (const TCheckProblem &p : g.Problems) {
            auto *child = new QStandardItem(IconOf(images_.get(), p.Image), warnings.value(p.Number - 1));
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            child->setData(static_cast<int>(problems_.size()), kProblemRole);
            root->appendRow(child);
            problems_.push_back(p);
            problemItems_.push_back(child);
        }
        model_->appendRow(root);
    }
    ui_->VST->expandAll();

    // Menu, spread and element modes hide OK and turn Cancel into a Close that accepts, so these
    // modes always end with Accepted.
    const bool closeOnly = Mode >= cmMenu;
    ui_->btOK->setVisible(!closeOnly);
    if (closeOnly) {
        ui_->btCancel->setText(Text(QStringLiteral("TxtClose")));
        disconnect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Order and menu modes keep the title and caption from the form.
    if (Mode == cmSpread) {
        setWindowTitle(Text(QStringLiteral("TxtCaption2")));
        ui_->labCaption->setText(Text(QStringLiteral("TxtCaption4")));
    } else if (Mode == cmElement) {
        setWindowTitle(Text(QStringLiteral("TxtCaption3")));
        ui_->labCaption->setText(Text(QStringLiteral("TxtCaption5")));
    }

    // With no problems, focused_ stays -1 and last is -1, so UpdateButtons disables all four
    // buttons.
    if (!problems_.empty())
        FocusProblem(0);
    UpdateButtons();
    return !problems_.empty();
}

// Setting the current index re-enters this method through CurrentChanged with the same Index. The
// inner call does the update, and this outer call then returns at the focused_ == Index check.
void TfrmCheck::FocusProblem(int Index) {
    if (Index < 0 || Index >= static_cast<int>(problems_.size()))
        return;
    const QModelIndex index = model_->indexFromItem(problemItems_[static_cast<size_t>(Index)]);
    if (ui_->VST->currentIndex() != index)
        ui_->VST->setCurrentIndex(index); // comes back through CurrentChanged
    if (focused_ == Index)
        return;
    focused_ = Index;
    const TCheckProblem &p = problems_[static_cast<size_t>(Index)];
    // A problem with Spread -1 keeps whatever spread is already shown; the preview moves only when
    // the spread changes.
    if (p.Spread != shownSpread_ && p.Spread >= 0) {
        shownSpread_ = p.Spread;
        preview_->Navigate(p.Spread, false);
    }
    ui_->gbError->setTitle(problemItems_[static_cast<size_t>(Index)]->text());
    // The explanation key is TxtError followed by the number, for example TxtError12 for Number
    // 12.
    ui_->labError->setText(Text(QStringLiteral("TxtError") + QString::number(p.Number)));
    // Repaints so that the outline stage draws the newly focused element.
    View().Changed();
    UpdateButtons();
}

void TfrmCheck::CurrentChanged(const QModelIndex &Current, const QModelIndex &Previous) {
    if (moving_ || !Current.isValid())
        return;
    const QVariant problem = Current.data(kProblemRole);
    if (problem.isValid()) {
        FocusProblem(problem.toInt());
        return;
    }
    // Only problems take the focus: a spread's line hands it on, to its
    // first problem going down, to the problem before going up.
    const bool up = Previous.isValid() && Previous.data(kProblemRole).isValid() &&
                    Previous.parent().row() > Current.row();
    int target = focused_;
    const QStandardItem *root = model_->itemFromIndex(Current);
    if (root && root->rowCount() > 0) {
        const int first = root->child(0)->data(kProblemRole).toInt();
        target = up ? first - 1 : first;
    }
    const int keep = focused_;
    // Clearing focused_ stops FocusProblem from returning early even when the target equals the
    // old focus. It still moves the tree's current index from the group row to the problem.
    focused_ = -1;
    FocusProblem(target >= 0 ? target : std::max(keep, 0));
}

void TfrmCheck::PreviewPaint(Bitmap32 &Buffer) {
    // Draws nothing without a focus, or when the focused element has no layer on the spread the
    // preview shows.
    if (focused_ < 0 || !preview_)
        return;
    TFBLayoutObject *layer = LayerOf(*preview_, problems_[static_cast<size_t>(focused_)].Record);
    if (!layer)
        return;
    // A rotated element shows its turned outline; Outline holds the
    // rectangle's corners otherwise.
    DrawQuadOutline(Buffer, layer->Outline, kCheckOutlineColor);
}

void TfrmCheck::UpdateButtons() {
    // Example: with 3 problems and focused_ 2, last is 2, so Next and Last are disabled while
    // First and Prev stay enabled.
    const int last = static_cast<int>(problems_.size()) - 1;
    const bool atFirst = focused_ <= 0;
    const bool atLast = focused_ >= last;
    ui_->sbtNaviFirst->setEnabled(!atFirst);
    ui_->sbtNaviPrev->setEnabled(!atFirst);
    ui_->sbtNaviNext->setEnabled(!atLast);
    ui_->sbtNaviLast->setEnabled(!atLast);
}

void TfrmCheck::NaviClick() {
    const QObject *s = sender();
    // Prev and Next are clamped to the list. With an empty list, last is -1, and FocusProblem
    // ignores it.
    const int last = static_cast<int>(problems_.size()) - 1;
    if (s == ui_->sbtNaviFirst)
        FocusProblem(0);
    else if (s == ui_->sbtNaviPrev)
        FocusProblem(std::max(focused_ - 1, 0));
    else if (s == ui_->sbtNaviNext)
        FocusProblem(std::min(focused_ + 1, last));
    else if (s == ui_->sbtNaviLast)
        FocusProblem(last);
}

void TfrmCheck::btOKClick() {
    // A critical problem refuses OK and keeps the dialog open behind the message; Cancel still
    // rejects.
    if (critical_) {
        LngMessageDlg(Text(QStringLiteral("MsgCriticalErrors")), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    accept();
}

void TfrmCheck::btHelpClick() { ShowHelp(QStringLiteral("check")); }

bool ShowProjectCheck(TFBEdit &Edit, int Mode, int Spread, TFBLayoutObject *Element, QWidget *Parent) {
    // Without a project, nothing is checked and the result is true.
    if (Edit.NoProject)
        return true;
    bool result = true;
    try {
        auto dialog = std::make_unique<TfrmCheck>(Edit, Parent ? Parent : QApplication::activeWindow());
        // Order, silent and menu modes show a wait cursor. It is restored on both the normal path
        // and the exception path, and the exception is then rethrown to the outer handler, which
        // logs it and returns false.
        const bool hourglass = Mode <= cmMenu;
        if (hourglass)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        bool found = false;
        try {
            found = dialog->Collect(Mode, Spread, Element);
        } catch (...) {
            if (hourglass)
                QApplication::restoreOverrideCursor();
            throw;
        }
        if (hourglass)
            QApplication::restoreOverrideCursor();
        if (!found) {
            // Only menu mode reports a clean result; the other modes return true silently. The
            // text comes from the dialog's language source, found by type.
            if (Mode == cmMenu)
                LngMessageDlg(dialog->findChild<TLanguageSource *>()->GetTextW(QStringLiteral("MsgNoErrors")),
                              mtInformation, MsgButtons({mbOK}), 0);
            result = true;
        } else if (Mode == cmSilent) {
            result = true;
        } else {
            result = dialog->exec() == QDialog::Accepted;
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ShowProjectCheck: ") + QString::fromUtf8(e.what()));
        result = false;
    }
    // The dialog was destroyed at the end of the try block, so pending events run after it has
    // gone.
    QCoreApplication::processEvents();
    return result;
}
