/*
 * Runs a modal wizard that either starts a new project, from a product, a format and (for
 * calendars) a year, month, language and style, or from a template package, or ends with a request
 * to open an existing project. The notebook pages are switched only through ShowPage, which also
 * refreshes the buttons. Clicks on buttons, combo boxes and the two pictures all go to sbtClick,
 * and the OK button's per-page step lives in btOKClick. That step fills newData_ and accepts once
 * a choice is complete. result_ records which path was taken, and ShowStartAssistant hands
 * newData_ back only for the two "new" results.
 */
#include "workspace/assistants/frm_assistant.h"

#include "platform/files/atomic_file.h"

#include "controls/dialogs/key_preview.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/help.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/shell.h"
#include "orders/browser/frm_browser.h"
#include "orders/transfer/frm_ftp_transfer.h"
#include "platform/files/safe_path.h"
#include "workspace/forms/frm_template_preview.h"
#include "ui_frm_assistant.h"
#include "workspace/assistants/assistant_data.h"
#include "workspace/main/main_entries.h"
#include "workspace/tools/calendar_styles.h"
#include "graphics/script/script_engine.h"
#include "graphics/script/zu_svg.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QPixmap>

namespace {

// Holds the row's index into templates_, so the delegate and SelectedTemplate reach the entry
// through the model item.
enum TTemplateRole { trIndex = Qt::UserRole + 1 };

// A package row: the thumbnail centred in an 80-pixel column at the far
// side, the title in bold, below it the tag and the counts.
class TTemplateDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the form for the entry list and its texts; the delegate is parented to
    // the list view, a child of the form, so it goes away with it.
    TTemplateDelegate(const TfrmAssistant &Form, QObject *Parent) : QStyledItemDelegate(Parent), form_(Form) {}

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override {
        // The row is 61 pixels high at 96 dpi and scales with the widget's dpi, so 144 dpi gives
        // 61 * 144 / 96 = 91; with no widget 96 is used, and the max guards against a zero dpi.
        return QSize(Option.rect.width(), 61 * std::max(1, Option.widget ? Option.widget->logicalDpiY() : 96) / 96);
    }

    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
        const int i = Index.data(trIndex).toInt();
        // An index outside templates_ paints nothing at all for the row, not even its background.
        if (i < 0 || i >= form_.Templates().size())
            return;
        const TTemplateEntry &e = form_.Templates()[i];
        QStyleOptionViewItem o(Option);
        initStyleOption(&o, Index);
        // The style draws the background, selection and focus only; with its text cleared, the
        // title is drawn once, by the custom layout below.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, P, o.widget);
        const bool rtl = Option.direction == Qt::RightToLeft;
        // The thumbnail takes an 80-pixel column on the far side and the text stops 84 pixels from
        // that edge; for a row from x 0 to 299 left to right, the thumbnail starts at 219 and the
        // text ends at 215.
        QRect thumb = Option.rect, text = Option.rect.adjusted(4, 2, -4, -2);
        if (rtl) {
            thumb.setWidth(80);
            text.setLeft(Option.rect.left() + 84);
        } else {
            thumb.setLeft(Option.rect.right() - 80);
            text.setRight(Option.rect.right() - 84);
        }
        if (!e.Thumb.isNull()) {
            // Fitted 4 pixels smaller than the column, keeping its proportions, then centred in
            // the column.
            const QImage small = e.Thumb.scaled(thumb.size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            P->drawImage(thumb.center() - QPoint(small.width() / 2, small.height() / 2), small);
        }
        // The highlighted text colour is used only when the row is both selected and focused,
        // because the selection of an unfocused list may be drawn in a lighter colour.
        const bool selected = (Option.state & QStyle::State_Selected) && (Option.state & QStyle::State_HasFocus);
        P->setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = Option.font;
        bold.setBold(true);
        P->setFont(bold);
        // Tag and counts start one bold line below the title's top.
        const int line = QFontMetrics(bold).height();
        // Absolute: the painter of a right-to-left program would mirror a plain side again.
        const int align =
            (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextWordWrap;
        P->drawText(text, align, e.Title);
        P->setFont(Option.font);
        QString counts;
        // With pages the second line reads like "Pages: 24 - Images: 60" (in the loaded language);
        // with zero pages only the images part is shown.
        if (e.Pages > 0)
            counts = form_.Text(QStringLiteral("TxtPages")) + QStringLiteral(": ") + QString::number(e.Pages) +
                     QStringLiteral(" - ");
        counts += form_.Text(QStringLiteral("TxtImages")) + QStringLiteral(": ") + QString::number(e.Images);
        P->drawText(text.adjusted(0, line, 0, 0), align, e.Tag + QLatin1Char('\n') + counts);
    }

private:
    const TfrmAssistant &form_;
};

// The values are the notebook's page indexes, in the order the pages stand in the form.
enum TPage { pgStart = 0, pgProduct, pgFormat, pgCalendar, pgTemplates, pgTemplateUse };

// A picture that cannot be read leaves the label empty.
void ShowPicture(QLabel *Label, const QString &File, const QSize &Box) {
    QImageReader reader(File);
    const QImage image = QFileInfo(File).isFile() ? reader.read() : QImage();
    if (image.isNull()) {
        Label->clear();
        return;
    }
    Label->setPixmap(QPixmap::fromImage(
        image.size().boundedTo(Box) == image.size() ? image : image.scaled(Box, Qt::KeepAspectRatio,
                                                                             Qt::SmoothTransformation)));
}

// An empty address only logs, so a product without an information page opens nothing.
void OpenInfoPage(const QString &Url) {
    if (Url.isEmpty())
        DebugLog(QStringLiteral("Assistant: no information page host"));
    else
        OpenUrlOrFile(Url, false);
}

} // namespace

// Mode 1 opens on the product page and mode 2 on the template list; any other value opens on the
// start page with result_ still cancelled.
TfrmAssistant::TfrmAssistant(int Mode, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmAssistant>()), mode_(Mode) {
    ui_->setupUi(this);
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    // The texts are the edition's custom strings.
    lng_->Loaded();
    lng_->SetDefaultLanguageFile(false);
    // The file comes from the {customlng} placeholder, and the language choice is then taken from
    // the settings before the reload.
    lng_->SetLanguageFile(ExpandPath(QStringLiteral("{customlng}")));
    lng_->SetReadLanguageFromIni(true);
    lng_->ReloadLanguage();
    InstallDialogKeys(*this, *ui_->btHelp);

    // All six page titles show the first title's text once it has been formatted.
    const QString title = FormatWithTitle(ui_->labTitle0->text());
    for (QLabel *label : {ui_->labTitle0, ui_->labTitle1, ui_->labTitle2, ui_->labTitle3, ui_->labTitle4,
                          ui_->labTitle5})
        label->setText(title);
    ShowPicture(ui_->imgAssistant, GetLocalizedDataFile(QStringLiteral("assistant.jpg")), QSize(160, 400));
    ui_->cbProduct->addItems(List(QStringLiteral("TxtProduct")));
    // No product is chosen at first, so the product page's OK stays disabled and the general
    // picture for (-1, -1) is shown.
    ui_->cbProduct->setCurrentIndex(-1);
    ShowPicture(ui_->imgProduct, AssistantPicture(-1, -1), QSize(320, 160));

    const QString lastProject = UserIniReadWideString(QStringLiteral("common"), QStringLiteral("lastproject"));
    // Opening the last project is offered only when the stored path names an existing file.
    ui_->sbtOpenOld->setEnabled(!lastProject.isEmpty() && QFileInfo(lastProject).isFile());

    // The date table editor is a form of its own; without it the button
    // stays off.
    ui_->btCalDatesEdit->setEnabled(static_cast<bool>(MainEntries().ShowDateEdit));
    if (!MainEntries().ShowDateEdit)
        DebugLog(QStringLiteral("Assistant: the date table editor is not available"));

    // Each of these buttons hands itself to sbtClick, which tells them apart by pointer; OK
    // reaches btOKClick through the same path.
    for (QPushButton *b : {ui_->sbtNew, ui_->sbtOpenOld, ui_->sbtOpen, ui_->sbtNewFromTemplate, ui_->btNextPrev,
                           ui_->btCalDatesEdit, ui_->btTemplatePreview, ui_->btTemplateDelete,
                           ui_->btTemplateDownload, ui_->btOK})
        connect(b, &QPushButton::clicked, this, [this, b] { sbtClick(b); });
    connect(ui_->btHelp, &QPushButton::clicked, this, [] { ShowHelp(QStringLiteral("assistant")); });
    connect(ui_->sbtCalStyle, &QToolButton::clicked, this, [this] { CalendarStyleClick(); });
    connect(ui_->btCancel, &QPushButton::clicked, this, &TfrmAssistant::reject);
    // activated fires only on a user choice, so the setCurrentIndex calls made while filling the
    // combos do not start a page step or a filter run.
    for (QComboBox *c : {ui_->cbProduct, ui_->cbFormat, ui_->cbTemplatesProduct, ui_->cbTemplatesTheme})
        connect(c, &QComboBox::activated, this, [this, c] { sbtClick(c); });
    // The filters turn a left click on either picture into a sbtClick with the picture as sender,
    // which opens its information page.
    ui_->imgProduct->installEventFilter(this);
    ui_->imgFormat->installEventFilter(this);

    // The package list and its filters.
    const QStringList products = List(QStringLiteral("TxtProduct"));
    // Entry 0 is "all" and entry 1 the separator, so products start at entry 2; only the first two
    // products are offered as filters.
    ui_->cbTemplatesProduct->addItem(Text(QStringLiteral("TxtAllProducts")));
    ui_->cbTemplatesProduct->insertSeparator(1);
    ui_->cbTemplatesProduct->addItems(products.mid(0, 2));
    // The drop-down list is at least 180 pixels wide at 96 dpi, scaled to the screen.
    ui_->cbTemplatesProduct->view()->setMinimumWidth(180 * logicalDpiX() / 96);
    ui_->cbTemplatesTheme->addItem(Text(QStringLiteral("TxtAllThemes")));
    ui_->cbTemplatesTheme->insertSeparator(1);
    ui_->cbTemplatesTheme->addItems(List(QStringLiteral("TxtThemes")));
    templateModel_ = new QStandardItemModel(this);
    ui_->VDT->setModel(templateModel_);
    ui_->VDT->setItemDelegate(new TTemplateDelegate(*this, ui_->VDT));
    ui_->VDT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Connected after setModel, because setting the model gives the view a new selection model.
    connect(ui_->VDT->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
    // A double click on a package acts as the OK button on the current page.
    connect(ui_->VDT, &QListView::doubleClicked, this, [this] { sbtClick(ui_->btOK); });
    // Loaded before the first ShowPage, so UpdateButtons already sees the package list and its
    // selection.
    LoadTemplates();

    switch (Mode) {
    case 1:
        result_ = arNewProject;
        ShowPage(pgProduct);
        break;
    case 2:
        result_ = arOpenTemplate;
        ShowPage(pgTemplates);
        break;
    default:
        result_ = arCancelled;
        ShowPage(pgStart);
        break;
    }
}

TfrmAssistant::~TfrmAssistant() = default;

// A key missing from the language file yields an empty string rather than the file's marker text.
QString TfrmAssistant::Text(const QString &Key) const {
    const QString text = lng_->GetTextW(Key);
    return IsMissingText(text) ? QString() : text;
}

QStringList TfrmAssistant::List(const QString &Key) const {
    const QString text = Text(Key);
    // Entries are separated by ';', so "A;B" gives two items; an empty or missing text gives an
    // empty list, not one empty entry.
    return text.isEmpty() ? QStringList() : text.split(u';');
}

int TfrmAssistant::Page() const { return ui_->Notebook->currentIndex(); }

void TfrmAssistant::ShowPage(int Page) {
    ui_->Notebook->setCurrentIndex(Page);
    // Each visit to the product page clears the flag, so the book information page can open again
    // on the next OK.
    if (Page == pgProduct)
        infoShown_ = false;
    UpdateButtons();
    // The page's list takes the keys.
    if (QWidget *first = Page == pgProduct ? static_cast<QWidget *>(ui_->cbProduct)
                         : Page == pgFormat ? static_cast<QWidget *>(ui_->cbFormat)
                         : Page == pgTemplates ? static_cast<QWidget *>(ui_->VDT)
                                               : nullptr)
        first->setFocus();
}

void TfrmAssistant::ShowProduct() {
    const int p = ui_->cbProduct->currentIndex();
    ShowPicture(ui_->imgProduct, AssistantPicture(p, -1), QSize(320, 160));
    // value gives an empty description when the list is shorter than the product list.
    ui_->labProductDescription->setText(p >= 0 ? List(QStringLiteral("TxtProductDescription")).value(p) : QString());
}

void TfrmAssistant::ShowFormat() {
    const int p = ui_->cbProduct->currentIndex();
    const int f = ui_->cbFormat->currentIndex();
    ShowPicture(ui_->imgFormat, AssistantPicture(p, f), QSize(320, 160));
    ui_->labFormatDescription->setText(
        f >= 0 ? List(QStringLiteral("TxtFormatDescription") + QString::number(p)).value(f) : QString());
}

// Clicks from every button, combo box and picture arrive here; only the OK branch returns early,
// because btOKClick either changes the page, which updates the buttons, or closes the dialog.
void TfrmAssistant::sbtClick(QObject *Sender) {
    if (Sender == ui_->sbtNew) {
        result_ = arNewProject;
        ShowPage(pgProduct);
    } else if (Sender == ui_->sbtNewFromTemplate) {
        result_ = arOpenTemplate;
        ShowPage(pgTemplates);
    } else if (Sender == ui_->sbtOpen) {
        result_ = arOpenDialog;
        accept();
    } else if (Sender == ui_->sbtOpenOld) {
        result_ = arOpenLast;
        accept();
    } else if (Sender == ui_->btNextPrev) {
        // The template pages go back to the start page, not the calendar.
        ShowPage(Page() == pgTemplates ? pgStart : std::max(Page() - 1, 0));
    } else if (Sender == ui_->cbProduct) {
        ShowProduct();
    } else if (Sender == ui_->cbFormat) {
        ShowFormat();
    } else if (Sender == ui_->imgProduct) {
        OpenInfoPage(AssistantInfoPage(ui_->cbProduct->currentIndex(), -1));
    } else if (Sender == ui_->imgFormat) {
        OpenInfoPage(AssistantInfoPage(ui_->cbProduct->currentIndex(), ui_->cbFormat->currentIndex()));
    } else if (Sender == ui_->cbTemplatesProduct || Sender == ui_->cbTemplatesTheme) {
        FilterTemplates();
    } else if (Sender == ui_->btTemplateDelete) {
        // A package marked not deletable is refused outright; otherwise deletion needs
        // confirmation, and the list is reloaded after any confirmed attempt, whether or not it
        // worked. With nothing selected nothing happens.
        const TTemplateEntry *e = SelectedTemplate();
        if (e && !e->Deletable) {
            LngMessageDlg(Text(QStringLiteral("MsgCannotDelete")), mtError, MsgButtons({mbOK}), 0);
        } else if (e && LngMessageDlg(Text(QStringLiteral("MsgDelete")), mtConfirmation,
                                      MsgButtons({mbOK, mbCancel}), 0) == mrOk) {
            if (!DeleteTemplatePackage(e->Path))
                LngMessageDlg(Text(QStringLiteral("MsgCannotDelete")), mtError, MsgButtons({mbOK}), 0);
            LoadTemplates();
        }
    } else if (Sender == ui_->btCalDatesEdit) {
        // The user's own table, which a new calendar copies.
        if (MainEntries().ShowDateEdit)
            MainEntries().ShowDateEdit(QString());
    } else if (Sender == ui_->btTemplatePreview) {
        if (const TTemplateEntry *e = SelectedTemplate())
            ShowTemplatePreview(e->Path);
    } else if (Sender == ui_->btTemplateDownload) {
        DownloadTemplates();
    } else if (Sender == ui_->btOK) {
        btOKClick();
        return;
    }
    UpdateButtons();
}

void TfrmAssistant::btOKClick() {
    const int product = ui_->cbProduct->currentIndex();
    switch (Page()) {
    case pgProduct: {
        if (product < 0)
            return;
        ui_->cbFormat->clear();
        // The labels come from "TxtFormat" plus the product index, so product 1 reads
        // "TxtFormat1".
        ui_->cbFormat->addItems(List(QStringLiteral("TxtFormat") + QString::number(product)));
        // No more formats than the table has.
        while (ui_->cbFormat->count() > AssistantProducts()[product].Formats.size())
            ui_->cbFormat->removeItem(ui_->cbFormat->count() - 1);
        // The first format is preselected when there is one; with no labels nothing is selected
        // and OK stays disabled.
        ui_->cbFormat->setCurrentIndex(ui_->cbFormat->count() > 0 ? 0 : -1);
        ShowFormat();
        ShowPage(pgFormat);
        // For books the information page opens only on the first OK since the product page was
        // last shown, and only when an information host is configured.
        if (product == kProductBooks && !infoShown_) {
            infoShown_ = true;
            const QString host = AssistantInfoPage(-1, -1);
            if (!host.isEmpty())
                ShowBrowser(QString(), QString(), host + QStringLiteral("info1.aspx"), false, nullptr, 600, 800);
        }
        break;
    }
    case pgFormat:
        if (ui_->cbFormat->currentIndex() < 0)
            return;
        // Calendars need one more page; every other product is finished right here.
        if (product == kProductCalendars) {
            PrepareCalendarPage();
            ShowPage(pgCalendar);
            break;
        }
        if (product == kProductBooks) {
            // The combo index is mapped to the product's format id, which decides whether a
            // layflat notice is shown before the project is created.
            const int format = AssistantProducts()[product].Formats.at(ui_->cbFormat->currentIndex());
            if (const std::optional<QString> max = MaxLayflatNotice(format))
                LngMessageDlg(FillTextArgs(Text(QStringLiteral("MsgMaxLayflat")), {*max}), mtInformation,
                              MsgButtons({mbOK}), 0);
        }
        FinishNewProject();
        break;
    case pgCalendar:
        FinishNewProject();
        break;
    case pgTemplates:
        // With no visible package selected, OK on the list does nothing.
        if (SelectedTemplate())
            ShowPage(pgTemplateUse);
        break;
    case pgTemplateUse:
        if (const TTemplateEntry *e = SelectedTemplate()) {
            newData_.FileName = e->Path;
            // The package is the template of a new, unnamed project.
            newData_.Action = naAsTemplate;
            if (ui_->rbAssistant->isChecked()) {
                // The autofill data is reset first, so nothing from an earlier package choice
                // remains in it.
                newData_.AutoFill = true;
                newData_.AutoFillData = TZuAutoFillData();
                newData_.AutoFillData.TemplateName = e->Title;
                newData_.AutoFillData.Description = e->Tag;
                newData_.AutoFillData.TemplatePages = e->Pages;
                newData_.AutoFillData.ImageCount = e->Images;
                newData_.AutoFillData.AssistantMode = 1;
                newData_.AutoFillData.AssistantOption = 3;
            }
            accept();
        }
        break;
    default:
        break;
    }
}

void TfrmAssistant::PrepareCalendarPage() {
    ui_->cbCalMonth->clear();
    ui_->cbCalMonth->addItems(List(QStringLiteral("TxtMonths")));
    // With twelve month names the ninth (index 8) is preselected; a shorter list selects its last
    // entry, and an empty one selects none.
    ui_->cbCalMonth->setCurrentIndex(ui_->cbCalMonth->count() > 8 ? 8 : ui_->cbCalMonth->count() - 1);
    ui_->cbCalLanguage->clear();
    const QStringList languages = List(QStringLiteral("TxtLanguage"));
    // Names and locale ids are paired up to the shorter list. The program's own language is
    // selected when its id occurs; otherwise the first entry, selected by the first addItem,
    // stays.
    const int own = lng_->LanguageInfo().LocaleId2;
    for (int i = 0; i < CalendarLocaleIds().size() && i < languages.size(); ++i) {
        ui_->cbCalLanguage->addItem(languages[i], CalendarLocaleIds()[i]);
        if (CalendarLocaleIds()[i] == own)
            ui_->cbCalLanguage->setCurrentIndex(i);
    }
    ui_->cbCalYear->clear();
    const int year = QDate::currentDate().year();
    // Eleven years are offered, from the current one on, and the current year is preselected.
    for (int y = year; y <= year + 10; ++y)
        ui_->cbCalYear->addItem(QString::number(y));
    ui_->cbCalYear->setCurrentIndex(0);
    // The date table belongs to the first two calendar formats.
    const bool dates = ui_->cbFormat->currentIndex() >= 0 && ui_->cbFormat->currentIndex() < 2;
    ui_->chkbCalDates->setVisible(dates);
    ui_->btCalDatesEdit->setVisible(dates);
    // The style lives beside the format's picture.
    styleBase_ = QFileInfo(AssistantPicture(ui_->cbProduct->currentIndex(), ui_->cbFormat->currentIndex())).path() +
                 QStringLiteral("/style/calendar");
    // The chosen style is dropped whenever the format changes, and a fresh picture is built for
    // the new format.
    calendarStyle_.clear();
    LoadStyleClipart();
    UpdateStyleButton();
}

// The calendar's first month as the calendar script draws it on its own.
void TfrmAssistant::LoadStyleClipart() {
    // The clipart is released before the engine it was given, and both are cleared first, so a
    // failed load leaves neither.
    styleClipart_.reset();
    styleEngine_.reset();
    try {
        auto engine = std::make_unique<TZuScriptEngine>();
        // Month 0 is drawn for the year in the year combo; the language is the program's own
        // locale id as three upper-case hex digits, so 0x407 becomes "407".
        engine->Properties.SetText(QStringLiteral("doublepageindex=1|cal_year=%1|cal_month=0|cal_language=%2")
                                       .arg(ui_->cbCalYear->currentText(),
                                            QStringLiteral("%1").arg(lng_->LanguageInfo().LocaleId2, 3, 16, QLatin1Char('0'))
                                                .toUpper()));
        engine->AddDefine(QStringLiteral("STANDALONE"));
        auto clip = std::make_unique<TZuClipart>();
        clip->SetScriptEngine(engine.get());
        clip->LoadScriptFile(styleBase_ + QStringLiteral(".scrp"), true);
        clip->LoadFromFile(styleBase_ + QStringLiteral(".clp"));
        // Both are kept only once every file has loaded; the clipart keeps the engine's raw
        // pointer, so the engine must live as long as it does.
        styleEngine_ = std::move(engine);
        styleClipart_ = std::move(clip);
    } catch (const std::exception &e) {
        // Any load error is only logged; both pointers stay empty and the style button shows no
        // picture.
        DebugLog(QStringLiteral("Assistant: no calendar style picture: ") + QString::fromLocal8Bit(e.what()));
    }
}

// The picture fitted into 238 x 80 on the checkerboard; the button is 8
// pixels larger.
void TfrmAssistant::UpdateStyleButton() {
    const QImage picture =
        styleClipart_ ? CalendarStylePicture(*styleClipart_, QSize(238, 80), false, 3) : QImage();
    ui_->sbtCalStyle->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    const QSize size = picture.isNull() ? QSize(238, 80) : picture.size();
    ui_->sbtCalStyle->setIconSize(size);
    ui_->sbtCalStyle->setFixedSize(size + QSize(8, 8));
}

void TfrmAssistant::CalendarStyleClick() {
    QToolButton *button = ui_->sbtCalStyle;
    // The style chooser opens below the middle of the button, takes its thumbnails from the
    // current clipart, and yields nothing when cancelled.
    const std::optional<QString> style = BrowseCalendarStyles(
        button, QPoint(button->width() / 2, button->height()), styleBase_ + QStringLiteral(".sty"),
        [this](const QString &Style) {
            return styleClipart_ ? CalendarStyleThumbnail(*styleClipart_, Style) : QImage();
        });
    if (!style)
        return;
    calendarStyle_ = *style;
    // The clipart takes the style first, so the redrawn button shows it.
    if (styleClipart_)
        styleClipart_->SetStyleSheetsText(calendarStyle_);
    UpdateStyleButton();
}

void TfrmAssistant::FinishNewProject() {
    const int product = ui_->cbProduct->currentIndex();
    // Both indexes are checked here as well, because the calendar page reaches this method too.
    if (product < 0 || ui_->cbFormat->currentIndex() < 0)
        return;
    TAssistantCalendar calendar;
    const bool isCalendar = product == kProductCalendars;
    if (isCalendar) {
        calendar.Year = ui_->cbCalYear->currentText();
        calendar.Month = ui_->cbCalMonth->currentIndex();
        calendar.LocaleId = ui_->cbCalLanguage->currentData().toInt();
        // Dates are used only while the checkbox is shown, which PrepareCalendarPage limits to the
        // first two formats.
        calendar.UseDates = ui_->chkbCalDates->isChecked() && !ui_->chkbCalDates->isHidden();
        calendar.Style = calendarStyle_;
    }
    // Calendar settings are passed only for calendars; other products get a null pointer.
    FillNewProject(newData_, product, ui_->cbFormat->currentIndex(), ui_->cbFormat->currentText(),
                   isCalendar ? &calendar : nullptr);
    accept();
}

// Sets the OK and back buttons for the current page; the back button always reads "previous".
void TfrmAssistant::UpdateButtons() {
    const int product = ui_->cbProduct->currentIndex();
    const QString create = Text(QStringLiteral("btOK-Caption"));
    ui_->btNextPrev->setText(Text(QStringLiteral("TxtPrev")));
    switch (Page()) {
    case pgStart:
        ui_->btOK->setVisible(false);
        ui_->btNextPrev->setVisible(false);
        break;
    case pgProduct:
        ui_->btOK->setVisible(true);
        ui_->btOK->setText(Text(QStringLiteral("TxtNext")));
        ui_->btOK->setEnabled(product >= 0);
        ui_->btNextPrev->setVisible(false);
        break;
    case pgFormat:
        ui_->btNextPrev->setVisible(true);
        ui_->btNextPrev->setEnabled(true);
        ui_->btOK->setVisible(true);
        ui_->btOK->setText(product == kProductCalendars ? Text(QStringLiteral("TxtNext")) : create);
        ui_->btOK->setEnabled(ui_->cbFormat->currentIndex() >= 0);
        break;
    case pgCalendar:
        ui_->btNextPrev->setVisible(true);
        ui_->btOK->setVisible(true);
        ui_->btOK->setText(create);
        ui_->btOK->setEnabled(true);
        break;
    case pgTemplates: {
        const bool selected = ui_->VDT->currentIndex().isValid();
        ui_->btOK->setVisible(true);
        ui_->btOK->setText(Text(QStringLiteral("TxtNext")));
        ui_->btOK->setEnabled(selected);
        ui_->btTemplateDelete->setEnabled(selected);
        ui_->btTemplatePreview->setEnabled(selected);
        // In mode 2 the dialog opened straight on this list, so there is no start page to go back
        // to.
        ui_->btNextPrev->setVisible(mode_ != 2);
        ui_->btNextPrev->setEnabled(true);
        break;
    }
    case pgTemplateUse:
        ui_->btNextPrev->setVisible(true);
        ui_->btNextPrev->setEnabled(true);
        ui_->btOK->setVisible(true);
        ui_->btOK->setText(create);
        ui_->btOK->setEnabled(true);
        break;
    default:
        break;
    }
}

void TfrmAssistant::LoadTemplates() {
    QStringList damaged;
    // The selected package's path is kept so it can be selected again once the list is rebuilt.
    const QString keep = SelectedTemplate() ? SelectedTemplate()->Path : QString();
    templates_ = LoadTemplateList(lng_->Language().toLower(), &damaged);
    // clear drops every row, so row n of the model is again templates_[n], which FilterTemplates
    // and DownloadTemplates rely on.
    templateModel_->clear();
    for (int i = 0; i < templates_.size(); ++i) {
        auto *item = new QStandardItem(templates_[i].Title);
        item->setData(i, trIndex);
        templateModel_->appendRow(item);
        if (templates_[i].Path == keep)
            ui_->VDT->setCurrentIndex(item->index());
    }
    for (const QString &name : damaged)
        DebugLog(FillTextArgs(Text(QStringLiteral("MsgTemplateDamaged")), {name}));
    // The current filters are applied to the new rows, which may clear the selection just
    // restored.
    FilterTemplates();
}

void TfrmAssistant::FilterTemplates() {
    // Entry indexes without the separator: 0 is "all".
    const int product = std::max(0, ui_->cbTemplatesProduct->currentIndex() - 1);
    const int theme = std::max(0, ui_->cbTemplatesTheme->currentIndex() - 1);
    for (int row = 0; row < templateModel_->rowCount(); ++row) {
        const TTemplateEntry &e = templates_[row];
        bool shown = product < 1 || e.ProductId == AssistantProducts().value(product - 1).Id;
        // Theme entry n tests bit n - 1 of the package's themes, so the third theme tests mask 4;
        // entries past 32 show nothing instead of shifting past the width.
        shown = shown && (theme < 1 || (theme <= 32 && (e.Themes & (1u << (theme - 1))) != 0));
        ui_->VDT->setRowHidden(row, !shown);
    }
    // A selection in a row that is now hidden is cleared, so OK, preview and delete become
    // disabled.
    if (ui_->VDT->currentIndex().isValid() && ui_->VDT->isRowHidden(ui_->VDT->currentIndex().row()))
        ui_->VDT->setCurrentIndex(QModelIndex());
    UpdateButtons();
}

const TTemplateEntry *TfrmAssistant::SelectedTemplate() const {
    const QModelIndex index = ui_->VDT->currentIndex();
    // A hidden row counts as no selection, so an action is never taken on a package the user
    // cannot see.
    if (!index.isValid() || ui_->VDT->isRowHidden(index.row()))
        return nullptr;
    const int i = index.data(trIndex).toInt();
    return i >= 0 && i < templates_.size() ? &templates_[i] : nullptr;
}

bool TfrmAssistant::DownloadLink(const QString &Link) {
    // Kept so DownloadTemplates can tell, once the browser closes, which link was followed last.
    lastLink_ = Link;
    // The target is taken from the text between the first and second colon, so "x:pack.zip" uses
    // "pack.zip".
    const QString target = TemplateDownloadTarget(Link.section(u':', 1, 1));
    if (target.isEmpty()) {
        DebugLog(QStringLiteral("Assistant: download link refused: ") + Link);
        return false;
    }
    // Fetched beside the target first: a broken transfer leaves the old
    // package as it was.
    const QString part = target + QStringLiteral(".part");
    // Only a transfer that reports kFtpDone counts as a success.
    const bool ok = DownloadFileFtp(QStringLiteral("ftp_template"), QFileInfo(target).fileName(), part) == kFtpDone;
    // One rename over the old package: it stays until the new one is whole.
    if (!ok || !RenameOverReleasingLater(part, target, nullptr)) {
        // The partial file is removed after either failure, and false tells the browser the link
        // failed.
        QFile::remove(part);
        LngMessageDlg(Text(QStringLiteral("MsgTemplateDownloadFailed")), mtError, MsgButtons({mbOK}), 0);
        return false;
    }
    return true;
}

void TfrmAssistant::DownloadTemplates() {
    const QString section = QStringLiteral("templatedownload");
    // Missing settings give 700 x 500; zero or negative sizes are replaced by the same values at
    // the call.
    const int width = ReadProductSetting(QStringLiteral("width"), section, QStringLiteral("700")).toInt();
    const int height = ReadProductSetting(QStringLiteral("height"), section, QStringLiteral("500")).toInt();
    const bool toolBar = ReadProductSetting(QStringLiteral("navigation"), section) == u"1";
    const QString url = ExpandUrlPlaceholders(ReadProductSetting(QStringLiteral("url"), section),
                                              {QStringLiteral("library;template")});
    if (url.isEmpty()) {
        DebugLog(QStringLiteral("Assistant: no template download address"));
        return;
    }
    // Cleared so that a link from an earlier browser session cannot trigger the open below.
    lastLink_.clear();
    const bool done = ShowBrowser(
        Text(QStringLiteral("TxtDownload")), QStringLiteral("templatedownload"), url, toolBar,
        [this](TfrmBrowser *, const QString &Link, bool &Result) { Result = DownloadLink(Link); },
        height > 0 ? height : 500, width > 0 ? width : 700);
    // When the browser reports no completion the list is not reloaded.
    if (!done)
        return;
    LoadTemplates();
    // Only a "zuopen" link, in any letter case, goes on to open the downloaded package.
    if (lastLink_.section(u':', 0, 0).compare(QLatin1String("zuopen"), Qt::CaseInsensitive) != 0)
        return;
    // The package id is the file name without its last suffix, so "zuopen:pack.v2.zip" gives
    // "pack.v2".
    const QString id = QFileInfo(SafeBaseName(lastLink_.section(u':', 1, 1))).completeBaseName();
    // The package is selected only if its row passes the current filters; btOKClick then moves on
    // from the list to the use page.
    for (int row = 0; row < templateModel_->rowCount(); ++row)
        if (templates_[row].Id == id && !ui_->VDT->isRowHidden(row)) {
            ui_->VDT->setCurrentIndex(templateModel_->index(row, 0));
            btOKClick();
            break;
        }
}

// Cancel, Esc and closing the window all come here, so the result is always cancelled in those
// cases even after a choice was made.
void TfrmAssistant::reject() {
    result_ = arCancelled;
    QDialog::reject();
}

bool TfrmAssistant::eventFilter(QObject *Watched, QEvent *Event) {
    // Only a left button release on one of the two pictures is taken and consumed; every other
    // event follows the normal path.
    if ((Watched == ui_->imgProduct || Watched == ui_->imgFormat) && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        sbtClick(Watched);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Runs the wizard modally over the active window with Data as the starting values. Data is
// overwritten only for a new project or template result; the open results return their code and
// leave it unchanged, and a rejected dialog gives arCancelled.
int ShowStartAssistant(TZuNewData &Data, int Mode) {
    TfrmAssistant form(Mode, QApplication::activeWindow());
    form.SetNewData(Data);
    if (form.exec() != QDialog::Accepted)
        return arCancelled;
    const int result = form.Result();
    if (result == arNewProject || result == arOpenTemplate)
        Data = form.NewData();
    return result;
}
