/*
 * Runs the quick assistant dialog on an open project. It has an introduction page, a page where
 * pictures from a browser frame are copied into a collection frame, and a page that picks one
 * background and one layout from two template boxes with a live preview. InitDialog takes the
 * request data and must run after construction and before exec. It wires the two frames' callbacks
 * and, for modes other than 1, loads the template boxes and builds the preview editor. Page moves
 * go through ShowPage, which clamps to lastPage_ and refreshes buttons and status every time.
 * After acceptance, WriteResult turns the collection and the focused template cells into the
 * auto-fill answer, and ShowQuickAssistant ties these steps together.
 */
#include "workspace/assistants/frm_quick_assistant.h"

#include "ui_frm_quick_assistant.h"

#include "controls/dialogs/key_preview.h"
#include "controls/templatebox/template_box.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/environment/url_placeholders.h"
#include "core/util/shell.h"
#include "document/editor/fb_edit.h"
#include "document/editor/preview_edit.h"
#include "document/elements/background_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "document/model/single_page.h"
#include "platform/graphics32/image32.h"
#include "workspace/assistants/fm_quick_assistant.h"
#include "workspace/browser/frm_select_directory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>

namespace {

// Notebook page indexes: Page() returns the notebook's current index and compares it with these,
// so they must follow the order of the pages in the form's notebook.
enum TQuickPage { qpIntro = 0, qpPictures = 1, qpTemplates = 2 };

// Expands a path token. A result that still holds a '{' is treated as unresolved and returned as
// an empty string, so callers only test isEmpty.
QString Expanded(const QString &token) {
    const QString path = ExpandPath(token);
    return path.contains(QLatin1Char('{')) ? QString() : path;
}

// Translated texts name their numbers as "%d"; they are never a printf format.
QString Formatted(const QString &Format, std::initializer_list<int> Args) {
    // Each int becomes its decimal text, in order, and FillTextArgs then places these texts into
    // Format.
    QStringList args;
    for (int a : Args)
        args << QString::number(a);
    return FillTextArgs(Format, args, u"sd");
}

// The replacement is case-insensitive and covers every occurrence, so "{ROOT}" and "{Template}" in
// a translated page are filled as well.
void ReplaceAll(QString &Text, const char *Key, const QString &Value) {
    Text.replace(QString::fromLatin1(Key), Value, Qt::CaseInsensitive);
}

} // namespace

// Root goes in unescaped, while the template name and description are HTML-escaped so that
// characters such as < and & show as text: "Sea <&> sun" becomes "Sea &lt;&amp;&gt; sun".
QString TfrmQuickAssistant::IntroText(QString Html, const QString &Root, const TZuAutoFillData &Data) {
    ReplaceAll(Html, "{root}", Root);
    ReplaceAll(Html, "{template}", Data.TemplateName.toHtmlEscaped());
    ReplaceAll(Html, "{description}", Data.Description.toHtmlEscaped());
    ReplaceAll(Html, "{pages}", QString::number(Data.TemplatePages));
    ReplaceAll(Html, "{images}", QString::number(Data.ImageCount));
    return Html;
}

// Builds the widgets, the language source and the saved window size. Of the project, only the
// reference is kept here, so InitDialog must follow before the dialog is shown.
TfrmQuickAssistant::TfrmQuickAssistant(TFBEdit &Project, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmQuickAssistant>()), project_(Project) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    InstallDialogKeys(*this, *ui_->btHelp);
    // The designer caption of Next is kept so that UpdateButtons can switch the button back from
    // the OK text when the user steps back from the last page.
    nextCaption_ = ui_->btNext->text();
    ui_->btPrev->setVisible(false);
    ui_->PageControl->setTabText(0, Text(QStringLiteral("tsBackground-Caption")));
    ui_->PageControl->setTabText(1, Text(QStringLiteral("tsLayout-Caption")));

    // FormCreate: the size of the last run, within the screen.
    const int w = UserIniReadInteger(QStringLiteral("quickassistant"), QStringLiteral("width"));
    const int h = UserIniReadInteger(QStringLiteral("quickassistant"), QStringLiteral("height"));
    // A missing or non-positive stored size keeps the designer size. A stored 1600x1200 on an
    // available 1280x1024 screen gives 1240x984. With no primary screen, a 1024x768 area is
    // assumed.
    if (w > 0 && h > 0) {
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                               : QRect(0, 0, 1024, 768);
        resize(std::min(w, screen.width() - 40), std::min(h, screen.height() - 40));
    }
    // Without the collections folder there is nowhere to copy to: additions fail.
    if (const QString collections = Expanded(QStringLiteral("{_collections}")); !collections.isEmpty())
        RegisterVirtualPath(QStringLiteral("tmpcollection"), collections + QStringLiteral("/$tmp$"),
                            vpCreate | vpHide | vpEmpty);
    else
        DebugLog(QStringLiteral("Quick assistant: no collections folder"));

    // Next, Previous and Help share ButtonClick, which tells them apart by the sender pointer. Tab
    // changes also pass through it, matching no branch, so that only buttons and status are
    // refreshed.
    for (QPushButton *b : {ui_->btNext, ui_->btPrev, ui_->btHelp})
        connect(b, &QPushButton::clicked, this, [this, b] { ButtonClick(b); });
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->PageControl, &QTabWidget::currentChanged, this, [this] { ButtonClick(ui_->PageControl); });
    // activated is emitted only when the user picks an entry, so the programmatic fill in
    // LoadTemplateBox does not come back here.
    connect(ui_->cbBackground, &QComboBox::activated, this, [this] { SelectCategory(ui_->LVB, ui_->cbBackground); });
    connect(ui_->cbLayout, &QComboBox::activated, this, [this] { SelectCategory(ui_->LVL, ui_->cbLayout); });
    // Both boxes show single-selection thumbnails in three columns. A pick first updates the
    // preview, then refreshes buttons and status through ButtonClick.
    for (TTemplateBox *box : {ui_->LVB, ui_->LVL}) {
        box->SetCaptionVisible(false);
        box->SetMultiSelect(false);
        box->SetCols(3);
        box->SetBorderSize(4);
        box->OnSelectTemplate = [this](TTemplateBox *b) {
            SelectTemplate(b);
            ButtonClick(b);
        };
    }
    ui_->SplitterLeft->setStretchFactor(0, 1);
    ui_->SplitterLeft->setStretchFactor(1, 1);
    ui_->panLeft->setMinimumWidth(200);
    ui_->panLeft->setMaximumWidth(400);
    ui_->Image->SetScrollBars(false);
}

// Saves the final size, which the constructor reads back on the next run.
TfrmQuickAssistant::~TfrmQuickAssistant() {
    UserIniWriteValue(QStringLiteral("quickassistant"), QStringLiteral("width"), width(), false);
    UserIniWriteValue(QStringLiteral("quickassistant"), QStringLiteral("height"), height(), true);
    // The callbacks capture this, so they are cleared before the widgets go away, and no late call
    // reaches a dialog being destroyed.
    for (TTemplateBox *box : {ui_->LVB, ui_->LVL})
        box->OnSelectTemplate = nullptr;
    for (TfmQuickAssistant *frame : {ui_->Images, ui_->Collection}) {
        frame->OnChange = nullptr;
        frame->OnCanAdd = nullptr;
    }
    // The preview editor draws into the Image widget's image and layers, so it is released here,
    // while ui_ and that widget still exist.
    preview_.reset();
}

TfmQuickAssistant *TfrmQuickAssistant::Images() const { return ui_->Images; }
TfmQuickAssistant *TfrmQuickAssistant::Collection() const { return ui_->Collection; }

// Keys the language source does not know give an empty string rather than its missing-text result.
QString TfrmQuickAssistant::Text(const QString &Key) const {
    const QString t = lng_->GetTextW(Key);
    return IsMissingText(t) ? QString() : t;
}

// Precondition: called once, after construction and before exec. The wait cursor covers the
// loading of the folders, the template boxes and the preview.
void TfrmQuickAssistant::InitDialog(const TZuAutoFillData &Data) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    data_ = Data;
    const int mode = data_.AssistantMode;
    // Mode 0 ends on the templates page; modes 1 and 2 end on the pictures page, so in those modes
    // Next on the pictures page accepts.
    lastPage_ = mode == 0 ? qpTemplates : qpPictures;
    if (mode == 2) {
        ui_->btCancel->setText(Text(QStringLiteral("TxtClose")));
        setWindowTitle(Text(QStringLiteral("TxtCollection")));
    } else {
        // The introduction is a per-mode HTML file in the language folder, so mode 1 reads
        // qf_quickfill1.html. Mode 2 opens past that page and loads none.
        QFile file(GetLanguageDataFolder() + QStringLiteral("qf_quickfill%1.html").arg(mode));
        if (file.open(QIODevice::ReadOnly))
            ui_->Viewer->setHtml(IntroText(QString::fromUtf8(file.readAll()), ExpandPath(QStringLiteral("{data}/lang")), data_));
        else
            DebugLog(QStringLiteral("Quick assistant: no introduction ") + file.fileName());
    }
    ui_->lab0Header->setText(Text(QStringLiteral("TxtHeader%1").arg(mode)));

    Images()->Init(ImageFileExtensions(), false, true);
    Collection()->Init(ImageFileExtensions(), true, true);
    // Any change to the collection refreshes Next and the status count. Every addition is vetted
    // by CheckImageLimit. The browser's add button, folder button and double click all route back
    // into this dialog.
    Collection()->OnChange = [this] {
        UpdateButtons();
        UpdateStatus();
    };
    Collection()->OnCanAdd = [this](int Count) { return CheckImageLimit(Count); };
    Images()->OnAdd = [this] { ButtonClick(Images()->Button("tbAdd")); };
    Images()->OnFolderClick = [this] { ButtonClick(Images()->Button("tbFolder")); };
    // A double click adds one picture, and only while the limit allows one more.
    Images()->OnItemDoubleClick = [this](const QString &File) {
        if (CheckImageLimit(1))
            Collection()->AddPicture(File, -1);
    };

    // An empty or non-existent folder falls back to the user's Pictures folder, which the pictures
    // page then lists.
    if (data_.PictureFolder.isEmpty() || !QFileInfo(data_.PictureFolder).isDir())
        data_.PictureFolder = GetShellFolderPath(CSIDL_MYPICTURES);

    // Mode 1 asks no templates: the template boxes stay empty and no preview editor is built, so
    // WriteResult returns no backgrounds or layouts there.
    if (mode != 1) {
        LoadTemplateBox(ui_->LVB, ui_->cbBackground, QStringLiteral("background"));
        LoadTemplateBox(ui_->LVL, ui_->cbLayout, QStringLiteral("layout"));
        CreatePreview();
    }
    QApplication::restoreOverrideCursor();
    ShowPage(mode == 2 ? qpPictures : qpIntro);
}

// Builds a four-page project with the open project's product, format and style in a temporary
// editor that draws into the Image widget, so template choices show on a spread of its own. If the
// editor or its project cannot be created, preview_ stays null, and SelectTemplate and
// NotebookPageChanged check for that.
void TfrmQuickAssistant::CreatePreview() {
    TImage32 &view = ui_->Image->Image();
    view.SetViewportSize(ui_->Image->viewport()->size());
    view.SetCentered(true);
    try {
        preview_ = std::make_unique<TFBTempEdit>(&view, &view.Layers());
    } catch (const std::exception &e) {
        // Another temporary editor lives: the choice goes without a preview.
        DebugLog(QStringLiteral("Quick assistant: no preview: ") + QString::fromLocal8Bit(e.what()));
        return;
    }
    TZuNewData d;
    // The product number becomes two upper-case hex digits: 10 gives "0A" and 255 gives "FF".
    d.ProductCode = QStringLiteral("%1").arg(project_.ProductNumber, 2, 16, QLatin1Char('0')).toUpper();
    d.Format = project_.FormatNumber;
    d.FormatStr = project_.FormatTitle;
    d.FormatDetails = project_.FormatDetails;
    d.FormatSub = project_.FormatSubNumber;
    d.Style = project_.StyleName;
    d.Pages = 4;
    if (!preview_->NewProject(d)) {
        DebugLog(QStringLiteral("Quick assistant: no preview project: ") + preview_->LastError);
        preview_.reset();
        return;
    }
    preview_->SetWorkspaceMode(1);
    preview_->SetViewOnly(true);
    // Opens spread 2 when there is one, else the last: with five spreads it opens index 2, with
    // two spreads index 1.
    preview_->Navigate(std::min(2, int(preview_->Spreads.size()) - 1), false);
}

// Thumbnail size follows the middle book part. A single-page layout uses its full width, otherwise
// half: a 420 mm wide middle part in a double-page layout gives 210 mm templates.
void TfrmQuickAssistant::LoadTemplateBox(TTemplateBox *Box, QComboBox *Combo, const QString &Group) {
    const TFBBookPart &page = project_.BookFormat.Parts[spMiddle];
    Box->SetTemplateWidthMM(project_.BookFormat.SinglePageLayout ? page.Width : page.Width / 2);
    Box->SetTemplateHeightMM(page.Height);
    Box->SetLanguageIndex(GetLanguageIndex());
    // Group names both the list and the folders: "background" loads from {background} in the style
    // folder, then from the user's {_background} folder, then the user's customisation for the
    // style.
    Box->LoadFromList(u'{' + Group + u'}', ExpandPath(QStringLiteral("{style}")), QString(), Group, Group);
    Box->LoadFolder(QStringLiteral("{_") + Group + u'}', Group, QString(), true);
    // The user's own descriptor of the style, as the library panel applies it.
    Box->LoadCustomisation(ExpandPath(QStringLiteral("{_") + Group + QStringLiteral("}/")) + project_.StyleName +
                           QStringLiteral(".data"));
    {
        // The blocker stops the fill and the index reset from emitting signals. SelectCategory is
        // then called once by hand, with the first category, or with -1 when the list is empty.
        const QSignalBlocker quiet(Combo);
        Box->FillCategoryList(Combo, true);
        Combo->setCurrentIndex(Combo->count() > 0 ? 0 : -1);
    }
    SelectCategory(Box, Combo);
}

// An invalid index, or a category entry without data, clears the thumbnails. The first cell is
// then selected, so a category shows with a template already picked and the preview and
// WriteResult have one to use.
void TfrmQuickAssistant::SelectCategory(TTemplateBox *Box, QComboBox *Combo) {
    const int index = Combo->currentIndex();
    const auto list = Box->CategoryList();
    if (index >= 0 && index < int(list.size()) && list[size_t(index)].second)
        Box->ShowCategoryByKey(list[size_t(index)].second->Key, false, QString());
    else
        Box->ClearThumbs();
    if (Box->CellCount() > 0)
        Box->Cells(0)->Select(Qt::NoModifier);
    UpdateButtons();
}

// Tries the focused template on the preview's current spread. It returns without effect when there
// is no preview, no cell, no template, no valid current spread, or no double page with a left
// side.
void TfrmQuickAssistant::SelectTemplate(TTemplateBox *Box) {
    TTemplateThumb *cell = Box->Selection().Focused();
    if (!preview_ || !cell || !cell->Template() || preview_->CurrentSpread < 0 ||
        preview_->CurrentSpread >= int(preview_->Spreads.size()))
        return;
    auto *spread = dynamic_cast<TFBDoublePage *>(preview_->Spreads[size_t(preview_->CurrentSpread)].get());
    if (!spread || !spread->Left)
        return;
    const QString file = cell->Template()->FileName;
    // Through the editor's own commands, which rebuild and repaint the spread.
    if (Box == ui_->LVB) {
        preview_->ApplyBackground(file, spread->Left.get());
        if (spread->Right) {
            preview_->ApplyBackground(file, spread->Right.get());
            if (auto *background = dynamic_cast<TFBBackgroundObject *>(spread->Right->GetBackground()))
                background->ApplyMirror(1);
        }
    } else {
        preview_->ApplyLayout(file, spread->Left.get());
        if (spread->Right)
            preview_->ApplyLayout(file, spread->Right.get());
    }
    // Repaints the editor's image, then the widget's viewport, so the new spread appears at once.
    preview_->RepaintView();
    ui_->Image->viewport()->update();
}

// An ImageCount of 0 or less means no limit. Otherwise Count more pass while collected + Count
// stays at or below ImageCount. With a limit of 20 and 18 collected, 2 pass (20) and 3 fail (21),
// with the message naming 20.
bool TfrmQuickAssistant::CheckImageLimit(int Count) {
    if (data_.ImageCount <= 0 || data_.ImageCount >= Collection()->Count() + Count)
        return true;
    LngMessageDlg(Formatted(Text(QStringLiteral("MsgMaxImagesReached")), {data_.ImageCount}), mtError,
                  MsgButtons({mbOK}), 0);
    return false;
}

void TfrmQuickAssistant::AddToCollection(const QStringList &Files) {
    // An empty selection is ignored without a message. The limit is checked for the whole
    // selection at once, so three files over the limit add none of them.
    if (!Files.isEmpty() && CheckImageLimit(int(Files.size())))
        Collection()->AddSelection(Files, -1);
}

// Sender picks the action. Every call ends with buttons and status refreshed, including calls from
// the tab widget and the template boxes, which match no branch.
void TfrmQuickAssistant::ButtonClick(QObject *Sender) {
    if (Sender == ui_->btHelp) {
        ShowHelp(QStringLiteral("quickfill"));
    } else if (Sender == ui_->btNext) {
        // On or past the last page, Next accepts; done() can still keep the dialog open in mode 1.
        if (Page() >= lastPage_)
            accept();
        else
            ShowPage(Page() + 1);
    } else if (Sender == ui_->btPrev) {
        ShowPage(std::max(0, Page() - 1));
    } else if (Sender == Images()->Button("tbFolder")) {
        QString folder = data_.PictureFolder;
        if (SelectFolder(QString(), QString(), folder, this)) {
            data_.PictureFolder = folder;
            Images()->SetFolder(folder);
        }
    } else if (Sender == Images()->Button("tbAdd")) {
        AddToCollection(Images()->SelectedFiles());
    }
    UpdateButtons();
    UpdateStatus();
}

int TfrmQuickAssistant::Page() const { return ui_->Notebook->currentIndex(); }

void TfrmQuickAssistant::ShowPage(int Value) {
    // Out-of-range values are clamped: 5 becomes lastPage_ and -1 becomes 0. The page-change work
    // runs on every call, even when the index stays the same.
    ui_->Notebook->setCurrentIndex(std::clamp(Value, 0, lastPage_));
    NotebookPageChanged();
    UpdateButtons();
    UpdateStatus();
}

void TfrmQuickAssistant::NotebookPageChanged() {
    // The status bar is hidden only on the introduction. The browser folder is set when the
    // pictures page shows, and only when it differs from the one asked.
    ui_->StatusBar->setVisible(Page() > 0);
    if (Page() == qpPictures && Images()->Folder() != data_.PictureFolder)
        Images()->SetFolder(data_.PictureFolder);
    if (Page() == qpTemplates && preview_) {
        // The view has its size only now: the spread is fitted into it again.
        TImage32 &view = ui_->Image->Image();
        const QSize area = ui_->Image->viewport()->size();
        view.SetViewportSize(area);
        // The scale fits the bitmap with a margin of 8 pixels on each side: a 1000x500 bitmap in
        // an 816x616 viewport gets min(0.8, 1.2) = 0.8.
        const int w = view.Bitmap().Width(), h = view.Bitmap().Height();
        if (w > 0 && h > 0)
            view.SetScale(std::min((area.width() - 16.0) / w, (area.height() - 16.0) / h));
        // The preview shows what is chosen when the page opens.
        SelectTemplate(ui_->LVB);
        SelectTemplate(ui_->LVL);
    }
}

// Mode 2 hides Next and Previous, so only Cancel, retitled Close, remains. Next is enabled on the
// introduction, and elsewhere only once the collection holds a picture. On the last page it shows
// the OK text.
void TfrmQuickAssistant::UpdateButtons() {
    const int mode = data_.AssistantMode;
    const int page = Page();
    ui_->btPrev->setVisible(page >= 1 && mode != 2);
    ui_->btNext->setVisible(mode != 2);
    ui_->btNext->setEnabled(page == 0 || Collection()->Count() > 0);
    ui_->btNext->setText(page >= lastPage_ ? Text(QStringLiteral("TxtOK")) : nextCaption_);
}

void TfrmQuickAssistant::UpdateStatus() {
    // The status text is chosen per mode and receives the collected count and the limit, such as 3
    // collected of a limit of 5.
    ui_->StatusBar->showMessage(Formatted(Text(QStringLiteral("TxtStatus%1").arg(data_.AssistantMode)),
                                           {Collection()->Count(), data_.ImageCount}));
}

// The request covers pages 0 to the project's page count, with undo recorded over the spreads
// those pages fall on. The template lists are cleared first so stale entries in Data don't
// survive. Mode 1 then returns pictures only; the other modes add the focused background and
// layout file, one each when a cell is focused.
void TfrmQuickAssistant::WriteResult(TZuAutoFillData &Data) const {
    Data.MirrorFlags = 0;
    Data.FirstPage = 0;
    Data.LastPage = project_.GetPageCount();
    Data.RecordUndo = true;
    Data.UndoFirst = project_.SpreadIndexOfPage(Data.FirstPage);
    Data.UndoLast = project_.SpreadIndexOfPage(Data.LastPage);
    Collection()->CollectFiles(Data.Pictures);
    Data.Backgrounds.clear();
    Data.Layouts.clear();
    if (data_.AssistantMode != 1) {
        for (const auto &[box, list] : {std::pair{ui_->LVB, &Data.Backgrounds}, std::pair{ui_->LVL, &Data.Layouts}})
            if (TTemplateThumb *cell = box->Selection().Focused(); cell && cell->Template())
                *list << cell->Template()->FileName;
    }
}

void TfrmQuickAssistant::done(int Result) {
    // In mode 1, accepting with fewer pictures than ImageCount asks first. Any answer but Yes
    // returns without calling QDialog::done, so the dialog stays open: with 3 of 5 collected, No
    // keeps it and Yes accepts.
    if (Result == QDialog::Accepted && data_.AssistantMode == 1 && Collection()->Count() < data_.ImageCount) {
        const int answer = LngMessageDlg(
            Formatted(Text(QStringLiteral("MsgNotEnoughImages")), {data_.ImageCount, Collection()->Count()}),
            mtWarning, MsgButtons({mbYes, mbNo}), 0);
        if (answer != mrYes)
            return;
    }
    QDialog::done(Result);
}

void TfrmQuickAssistant::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Keeps the preview image's viewport equal to the widget's viewport after every resize.
    ui_->Image->Image().SetViewportSize(ui_->Image->viewport()->size());
}

// The form lives in its own block, so it is destroyed, saving its size and dropping the preview,
// before the pending events are processed.
bool ShowQuickAssistant(TFBEdit &Project, TZuAutoFillData &Data) {
    bool ok = false;
    {
        TfrmQuickAssistant form(Project, QApplication::activeWindow());
        form.InitDialog(Data);
        if (form.exec() == QDialog::Accepted) {
            form.WriteResult(Data);
            ok = true;
        }
    }
    QCoreApplication::processEvents();
    return ok;
}
