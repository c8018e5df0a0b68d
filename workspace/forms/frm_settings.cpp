/*
 * Edits the user settings in a tabbed dialog. The constructor sizes the pages and loads the
 * language source. FormCreate fills the lists from language texts and product switches, and
 * LoadValues then reads the user's ini into the controls. measure_ always holds the unit the grid
 * box currently shows, and unit changes convert the grid size from it. UpdateButtons keeps OK
 * disabled while the proxy fields are incomplete; OK writes everything back through StoreValues
 * and flushes the ini. ShowSettings calls Prepare before exec to hide pages by product switches or
 * narrow the dialog to one page.
 */
#include "workspace/forms/frm_settings.h"

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/dialogs/key_preview.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/zu_spin_edit.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/help.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/pc1.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/codepage.h"
#include "core/util/colors.h"
#include "core/util/file_utils.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "core/util/units.h"
#include "ui_frm_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

namespace {

const QString kSettings = QStringLiteral("settings");
const QString kCommon = QStringLiteral("common");

// The languages whose captions TxtLanguages holds, in its order.
const QStringList kLanguageNames = {
    QStringLiteral("GERMAN"),      QStringLiteral("ENGLISH"),     QStringLiteral("HEBREW"),
    QStringLiteral("DUTCH"),       QStringLiteral("RUSSIAN"),     QStringLiteral("SPANISH"),
    QStringLiteral("FRENCH"),      QStringLiteral("ITALIAN"),     QStringLiteral("SIMPCHINESE"),
    QStringLiteral("TRADCHINESE"), QStringLiteral("PORTUGUESE"),  QStringLiteral("GREEK"),
    QStringLiteral("TURKISH")};

// The comparison ignores case, since stored names are lower case and the list data upper case.
bool IsChineseName(const QString &Name) {
    return Name.compare(QLatin1String("TRADCHINESE"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("SIMPCHINESE"), Qt::CaseInsensitive) == 0;
}

// The spelling check boxes and their bits of [settings] spellcheck.
struct TSpellBox {
    // The object name findChild looks up.
    const char *Name;
    // The flag this box sets in the packed spellcheck value.
    unsigned Bit;
};
// Bit 2, the live check, is the one the simple spell check hides.
constexpr TSpellBox kSpellBoxes[] = {
    {"chkbSpellCheckRun", 1}, {"chkbSpellLive", 2},           {"chkbSpellUpcase", 4}, {"chkbSpellNumbers", 8},
    {"chkbSpellInternet", 16}, {"chkbSpellAbbreviations", 32}, {"chkbSpellDual", 64},
};

// Only an exact "1" counts as on; a missing or empty value is off.
bool ProductSwitch(const QString &Key, const QString &Section) {
    return ReadProductSetting(Key, Section) == QLatin1String("1");
}

} // namespace

// StoreValues writes the choice under the key returned here. Between two languages with the same
// code page, neither Chinese, it is "language". Across code pages, or to or from either Chinese,
// it is "languageswap".
QString LanguageKeyFor(const QString &Chosen, const QString &Current) {
    const bool sameCodePage = GetLanguageInfo(Chosen).CodePage == GetLanguageInfo(Current).CodePage;
    if (sameCodePage && !IsChineseName(Chosen) && !IsChineseName(Current))
        return QStringLiteral("language");
    return QStringLiteral("languageswap");
}

// Converts from one measure into millimetres and then into the other, both at WorkingResolution.
double ConvertGridSize(double Value, int FromMeasure, int ToMeasure) {
    const double mm = MeasureToMM(FromMeasure, WorkingResolution, Value);
    return MMToMeasure(ToMeasure, WorkingResolution, mm);
}

// An unused proxy always counts as complete. The port must parse after trimming and lie in
// 1..65535, so " 21 " passes while "0" and "70000" fail. Host is checked trimmed, user and
// password untrimmed, and Type -1 (no selection) fails.
bool ProxyFieldsComplete(bool Use, const QString &Host, const QString &Port, const QString &User,
                         const QString &Password, int Type) {
    if (!Use)
        return true;
    bool ok = false;
    const int port = Port.trimmed().toInt(&ok);
    return !Host.trimmed().isEmpty() && ok && port >= 1 && port <= 65535 && !User.isEmpty() &&
           !Password.isEmpty() && Type >= 0;
}

TfrmSettings::TfrmSettings(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmSettings>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    // The pages take their size before a right-to-left language mirrors
    // what stands on them.
    const QRect pages = ui_->PageControl->contentsRect().adjusted(2, 28, -2, -2);
    for (int i = 0; i < ui_->PageControl->count(); ++i)
        ui_->PageControl->widget(i)->resize(pages.size());
    lng_ = new TLanguageSource(this);
    lng_->setObjectName(QStringLiteral("LNGSource"));
    lng_->SetReadLanguageFromIni(true);
    lng_->Loaded();
    InstallDialogKeys(*this, *ui_->btHelp);
    // Runs after the language source is loaded, because the lists are filled from its texts.
    FormCreate();
}

TfrmSettings::~TfrmSettings() = default;

QString TfrmSettings::Text(const QString &Key) const {
    const QString text = lng_->GetTextW(Key);
    return IsMissingText(text) ? QString() : text;
}

void TfrmSettings::FormCreate() {
    connect(ui_->btOK, &QPushButton::clicked, this, &TfrmSettings::btOKClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmSettings::btHelpClick);
    connect(ui_->btCache, &QPushButton::clicked, this, &TfrmSettings::btCacheClick);
    connect(ui_->btMsgDlg, &QPushButton::clicked, this, &TfrmSettings::btMsgDlgClick);
    // activated fires only on a user's choice, not on LoadValues's setCurrentIndex, which calls
    // cbMeasureChange itself.
    connect(ui_->cbMeasure, &QComboBox::activated, this, &TfrmSettings::cbMeasureChange);
    connect(ui_->chkbProxyUse, &QCheckBox::toggled, this, &TfrmSettings::UpdateButtons);
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{ui_->editProxyHost, ui_->editProxyPort,
                                                          ui_->editProxyUsername, ui_->editProxyPassword})
        connect(e, &QLineEdit::textChanged, this, &TfrmSettings::UpdateButtons);
    // The proxy type takes part in the OK check like the text fields.
    connect(ui_->cbProxyType, &QComboBox::currentIndexChanged, this, &TfrmSettings::UpdateButtons);
    // The grid colour is chosen in the full colour dialog.
    ui_->sbtGridColor->OnColorPick = [](TColor &Color) { return ShowColorPickDialog(Color); };

    // 1. The languages the product offers and the language file holds.
    const QStringList captions = Text(QStringLiteral("TxtLanguages")).split(u';');
    const QStringList inFile = lng_->Languages();
    // The product's order sets the list order; codes missing from the language file are skipped.
    for (const QString &code : ReadProductSetting(QStringLiteral("languages")).split(u';', Qt::SkipEmptyParts)) {
        const QString name = code.trimmed();
        if (!inFile.contains(name, Qt::CaseInsensitive))
            continue;
        const int n = kLanguageNames.indexOf(name.toUpper());
        // A language the captions do not know shows its own name.
        const QString caption = n >= 0 && !captions.value(n).isEmpty()
                                    ? captions.value(n)
                                    : name.left(1).toUpper() + name.mid(1).toLower();
        // The item data is upper case, so LoadValues's findData on the upper-cased stored name
        // matches.
        ui_->cbLanguage->addItem(caption, name.toUpper());
    }

    // 2. The lists.
    const auto fill = [this](QComboBox *box, const char *key) {
        // Cleared first, so a refill does not duplicate items.
        box->clear();
        box->addItems(Text(QLatin1String(key)).split(u';'));
    };
    fill(ui_->cbMeasure, "TxtMeasure");
    fill(ui_->cbGridStyle, "TxtGridStyle");
    fill(ui_->cbWorkspace, "TxtWorkspace");
    fill(ui_->cbProxyType, "TxtProxy");
    fill(ui_->cbSpellCheckRun, "TxtSpellCheck");

    // The 2..120 minute range matches the clamps in LoadValues and StoreValues.
    ui_->seditAutoSave->SetValueType(vtInteger);
    ui_->seditAutoSave->SetMinValue(2);
    ui_->seditAutoSave->SetMaxValue(120);
    ui_->seditAutoSave->SetIncrement(1);
    ui_->seditRotationSnap->SetValueType(vtFloat);
    ui_->seditRotationSnap->SetDecimal(1);
    ui_->seditRotationSnap->SetMinValue(0);
    ui_->seditRotationSnap->SetMaxValue(359);
    ui_->seditRotationSnap->SetIncrement(1);
    ui_->seditRotationSnap->SetValueAdd(QStringLiteral(" °"));
    // Digits only, at most five of them; ProxyFieldsComplete still rejects anything above 65535.
    ui_->editProxyPort->SetFilter(fltNumeric);
    ui_->editProxyPort->setMaxLength(5);

    // 3. Product switches.
    if (ReadProductSetting(QStringLiteral("multilanguage")) == QLatin1String("0")) {
        ui_->cbLanguage->hide();
        ui_->labLanguage->hide();
    }
    if (ReadProductSetting(QStringLiteral("button_upload"), QStringLiteral("gui")) == QLatin1String("0"))
        ui_->PageControl->setTabVisible(spFtp, false);

    // 4. The minutes and the question's list stand beside their boxes' text.
    PlaceAfterCheckBox(ui_->seditAutoSave, ui_->chkbAutoSave);
    PlaceAfterCheckBox(ui_->cbSpellCheckRun, ui_->chkbSpellCheckRun);

    // Runs last, once every list and range is set up.
    LoadValues();
}

void TfrmSettings::PlaceAfterCheckBox(QWidget *Control, QWidget *CheckBox) {
    auto *box = qobject_cast<QCheckBox *>(CheckBox);
    if (!box)
        return;
    QStyleOptionButton option;
    option.initFrom(box);
    // The width taken by the indicator and its spacing before the text starts.
    const int mark = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                     box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
    // An ampersand marks a mnemonic and is not drawn, so its width is left out.
    const int textWidth = box->fontMetrics().horizontalAdvance(box->text().remove(u'&'));
    const QRect r = box->geometry();
    int x = 0;
    // Right to left, the control goes left of the text; left to right, a box at x 10 with a 20 px
    // mark and 100 px of text puts it at 146.
    if (layoutDirection() == Qt::RightToLeft)
        x = r.right() - mark - textWidth - 16 - Control->width();
    else
        x = r.left() + mark + textWidth + 16;
    // Keeps the control inside its parent; max(0, ...) keeps the range valid when the control is
    // wider than the parent.
    x = std::clamp(x, 0, std::max(0, Control->parentWidget()->width() - Control->width()));
    Control->move(x, Control->y());
}

void TfrmSettings::LoadValues() {
    // 5. A language waiting for the next start is the one shown; it stays
    // stored until OK stores the choice.
    QString language = UserIniReadString(kCommon, QStringLiteral("languageswap"));
    if (language.isEmpty())
        language = UserIniReadString(kCommon, QStringLiteral("language"));
    // A name not in the list gives index -1, so nothing is selected and StoreValues skips the
    // language.
    ui_->cbLanguage->setCurrentIndex(ui_->cbLanguage->findData(language.toUpper()));

    ui_->chkbToolTips->setChecked(UserIniReadBool(kSettings, QStringLiteral("tooltips")));
    ui_->chkbSaveSettings->setChecked(UserIniReadBool(kSettings, QStringLiteral("savedialogs")));
    // The value packs the on flag as 256 and the minutes in the low byte, so 266 means checked
    // with 10 minutes; the minutes are clamped to 2..120.
    const int autosave = UserIniReadInteger(kSettings, QStringLiteral("autosave"));
    ui_->chkbAutoSave->setChecked(autosave & 256);
    ui_->seditAutoSave->SetValue(std::clamp(autosave & 255, 2, 120));

    const int measure = UserIniReadInteger(kSettings, QStringLiteral("measure"));
    // An out-of-range measure falls back to 1; the combo index is always measure_ - 1.
    measure_ = measure >= 1 && measure <= 4 ? measure : 1;
    ui_->cbMeasure->setCurrentIndex(measure_ - 1);
    const double grid = UserIniReadFloat(kSettings, QStringLiteral("grid_size"));
    ui_->seditRotationSnap->SetValue(UserIniReadFloat(kSettings, QStringLiteral("grid_rotationsnap")));
    ui_->cbGridStyle->setCurrentIndex(UserIniReadInteger(kSettings, QStringLiteral("grid_style")));
    // An unreadable value gives 0xC0C0C0, and the top byte is forced opaque.
    const QRgb color = HexToRgb(UserIniReadString(kSettings, QStringLiteral("grid_color")), 0xC0C0C0);
    ui_->sbtGridColor->SetColor(0xFF000000u | (color & 0xFFFFFFu));
    ui_->cbWorkspace->setCurrentIndex(UserIniReadInteger(kSettings, QStringLiteral("workspace")));

    ui_->chkbProxyUse->setChecked(UserIniReadBool(kSettings, QStringLiteral("ftp_proxy_use")));
    ui_->editProxyHost->setText(UserIniReadString(kSettings, QStringLiteral("ftp_proxy_host")));
    const QString port = UserIniReadString(kSettings, QStringLiteral("ftp_proxy_port"));
    // An empty stored port shows 21.
    ui_->editProxyPort->setText(port.isEmpty() ? QStringLiteral("21") : port);
    ui_->editProxyUsername->setText(UserIniReadString(kSettings, QStringLiteral("ftp_proxy_username")));
    const QByteArray stored = UserIniReadString(kSettings, QStringLiteral("ftp_proxy_password")).toLatin1();
    // The stored Latin-1 text is unscrambled with the same key StoreValues uses, then converted
    // from the ANSI code page.
    ui_->editProxyPassword->setText(AnsiToWide(Pc1DecryptText(stored, SecretBytes(TSecret::Pc1SettingsKey))));
    ui_->cbProxyType->setCurrentIndex(UserIniReadInteger(kSettings, QStringLiteral("ftp_proxy_type")));

    const unsigned spell = static_cast<unsigned>(UserIniReadInteger(kSettings, QStringLiteral("spellcheck")));
    const bool simple = ProductSwitch(QStringLiteral("simplespellcheck"), QStringLiteral("engine"));
    for (const TSpellBox &b : kSpellBoxes)
        if (auto *box = findChild<QCheckBox *>(QLatin1String(b.Name)))
            box->setChecked((spell & b.Bit) && !(simple && b.Bit == 2));
    ui_->cbSpellCheckRun->setCurrentIndex(UserIniReadInteger(kSettings, QStringLiteral("spellcheck_run")));

    // The grid in the stored measure, then laid out for it.
    ui_->seditGridSize->SetValue(grid);
    cbMeasureChange();
    ui_->seditGridSize->SetValue(grid);
    UpdateButtons();
}

void TfrmSettings::Prepare(int OnlyPage) {
    if (ProductSwitch(QStringLiteral("nospellcheck"), QStringLiteral("engine")))
        ui_->PageControl->setTabVisible(spSpellCheck, false);
    if (ProductSwitch(QStringLiteral("simplespellcheck"), QStringLiteral("engine"))) {
        // The step between two rows; the rows below the live box move up by one step to close its
        // gap.
        const int step = ui_->chkbSpellUpcase->y() - ui_->chkbSpellLive->y();
        ui_->chkbSpellLive->hide();
        for (QWidget *w : {static_cast<QWidget *>(ui_->chkbSpellUpcase), static_cast<QWidget *>(ui_->chkbSpellNumbers),
                           static_cast<QWidget *>(ui_->chkbSpellInternet),
                           static_cast<QWidget *>(ui_->chkbSpellAbbreviations),
                           static_cast<QWidget *>(ui_->chkbSpellDual)})
            w->move(w->x(), w->y() - step);
    }
    // A page index shows only that page and selects it; a negative index keeps every tab.
    if (OnlyPage >= 0) {
        for (int i = 0; i < ui_->PageControl->count(); ++i)
            ui_->PageControl->setTabVisible(i, i == OnlyPage);
        ui_->PageControl->setCurrentIndex(OnlyPage);
    }
}

void TfrmSettings::cbMeasureChange() {
    // Combo index 0 is measure 1, so no selection (-1) gives 0 and returns below.
    const int measure = ui_->cbMeasure->currentIndex() + 1;
    if (measure < 1 || measure > 4)
        return;
    TZuSpinEdit *grid = ui_->seditGridSize;
    // Converted from measure_, the unit the box showed, before measure_ takes the new unit.
    const double shown = ConvertGridSize(grid->GetValue(), measure_, measure);
    measure_ = measure;
    grid->SetValueAdd(QLatin1Char(' ') + QStringLiteral("px;mm;cm;'';pt").section(u';', measure, measure));
    // Every unit spans the same 3 to 210 mm.
    const double low = MMToMeasure(measure, WorkingResolution, kGridMinMM);
    const double high = MMToMeasure(measure, WorkingResolution, kGridMaxMM);
    // Measure 1 uses whole numbers in steps of 1; the others use two decimals in steps of 0.1.
    if (measure == 1) {
        grid->SetValueType(vtInteger);
        grid->SetDecimal(0);
        grid->SetIncrement(1);
    } else {
        grid->SetValueType(vtFloat);
        grid->SetDecimal(2);
        grid->SetIncrement(0.1);
    }
    // The minimum rounds up and the maximum down, so both stay inside the mm range. The 1e-9
    // absorbs float error: a low of 0.30000000000000004 gives 30.000000000000004 when multiplied
    // by 100. A plain ceil would make that 31, i.e. 0.31; with the offset it stays 0.30.
    grid->SetMinValue(std::ceil(low * 100 - 1e-9) / 100);
    grid->SetMaxValue(std::floor(high * 100 + 1e-9) / 100);
    grid->SetValue(measure == 1 ? std::round(shown) : std::round(shown * 100) / 100);
}

void TfrmSettings::UpdateButtons() {
    // The cache button is enabled only while the album list file exists in the cache.
    ui_->btCache->setEnabled(QFileInfo::exists(ExpandPath(QStringLiteral("{_cache}/albumlist.txt"))));
    const bool use = ui_->chkbProxyUse->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui_->labProxyHost, ui_->editProxyHost, ui_->labProxyPort, ui_->editProxyPort, ui_->labProxyUsername,
             ui_->editProxyUsername, ui_->labProxyPassword, ui_->editProxyPassword, ui_->labProxyType,
             ui_->cbProxyType})
        w->setEnabled(use);
    ui_->btOK->setEnabled(ProxyFieldsComplete(use, ui_->editProxyHost->text(), ui_->editProxyPort->text(),
                                              ui_->editProxyUsername->text(), ui_->editProxyPassword->text(),
                                              ui_->cbProxyType->currentIndex()));
}

void TfrmSettings::btOKClick() {
    // Nothing is stored while OK is disabled, that is, while the proxy fields are incomplete.
    if (!ui_->btOK->isEnabled())
        return;
    if (!ui_->cbLanguage->isHidden()) {
        const QString chosen = ui_->cbLanguage->currentData().toString();
        // For an unsupported language the message shows and the dialog stays open with nothing
        // stored.
        if (!chosen.isEmpty() && !lng_->IsLanguageSupported(chosen, true)) {
            LngMessageDlg(Text(QStringLiteral("MsgLanguageNotSupported")), mtError, MsgButtons({mbOK}), 0);
            return;
        }
    }
    StoreValues();
    accept();
}

void TfrmSettings::StoreValues() {
    if (!ui_->cbLanguage->isHidden() && ui_->cbLanguage->currentIndex() >= 0) {
        const QString chosen = ui_->cbLanguage->currentData().toString();
        const QString key = LanguageKeyFor(chosen, CurrentLanguage());
        UserIniWriteValue(kCommon, key, chosen.toLower(), false);
        // A language chosen for now drops one waiting for the next start.
        if (key == QLatin1String("language"))
            UserIniDeleteKey(kCommon, QStringLiteral("languageswap"));
    }
    UserIniWriteValue(kSettings, QStringLiteral("tooltips"), ui_->chkbToolTips->isChecked(), false);
    UserIniWriteValue(kSettings, QStringLiteral("savedialogs"), ui_->chkbSaveSettings->isChecked(), false);
    // The minutes are rounded and clamped, then packed as LoadValues reads them: checked with 10
    // minutes stores 266.
    const int minutes = std::clamp(static_cast<int>(std::lround(ui_->seditAutoSave->GetValue())), 2, 120);
    UserIniWriteValue(kSettings, QStringLiteral("autosave"), (ui_->chkbAutoSave->isChecked() ? 256 : 0) + minutes,
                      false);
    UserIniWriteValue(kSettings, QStringLiteral("measure"), measure_, false);
    UserIniWriteValue(kSettings, QStringLiteral("grid_size"), ui_->seditGridSize->GetValue(), false);
    UserIniWriteValue(kSettings, QStringLiteral("grid_rotationsnap"), ui_->seditRotationSnap->GetValue(), false);
    // With no selection, 0 is stored instead of -1; the same holds for the other combo indexes
    // stored below.
    UserIniWriteValue(kSettings, QStringLiteral("grid_style"), std::max(ui_->cbGridStyle->currentIndex(), 0), false);
    UserIniWriteValue(kSettings, QStringLiteral("grid_color"), RgbToHex(ui_->sbtGridColor->ColorWin()), false);
    UserIniWriteValue(kSettings, QStringLiteral("workspace"), std::max(ui_->cbWorkspace->currentIndex(), 0), false);

    const bool proxy = ui_->chkbProxyUse->isChecked();
    UserIniWriteValue(kSettings, QStringLiteral("ftp_proxy_use"), proxy, false);
    UserIniWriteValue(kSettings, QStringLiteral("ftp_proxy_host"), ui_->editProxyHost->text().trimmed(), false);
    UserIniWriteValue(kSettings, QStringLiteral("ftp_proxy_port"), ui_->editProxyPort->text().trimmed(), false);
    UserIniWriteValue(kSettings, QStringLiteral("ftp_proxy_username"), ui_->editProxyUsername->text(), false);
    const QString password = ui_->editProxyPassword->text();
    // An empty password is stored as an empty value without scrambling.
    const QByteArray scrambled =
        password.isEmpty() ? QByteArray() : Pc1EncryptText(WideToAnsi(password), SecretBytes(TSecret::Pc1SettingsKey));
    // Latin-1 maps each scrambled byte to one character, so LoadValues's toLatin1 gets the same
    // bytes back.
    UserIniWriteValue(kSettings, QStringLiteral("ftp_proxy_password"), QString::fromLatin1(scrambled), false);
    UserIniWriteValue(kSettings, QStringLiteral("ftp_proxy_type"), std::max(ui_->cbProxyType->currentIndex(), 0),
                      false);

    unsigned spell = 0;
    const bool simple = ProductSwitch(QStringLiteral("simplespellcheck"), QStringLiteral("engine"));
    // Collects the bits of the checked boxes, leaving out the live bit when the simple spell check
    // is on.
    for (const TSpellBox &b : kSpellBoxes)
        if (auto *box = findChild<QCheckBox *>(QLatin1String(b.Name)); box && box->isChecked())
            if (!(simple && b.Bit == 2))
                spell |= b.Bit;
    // The live bit keeps what was stored while the product hides it.
    if (simple)
        spell |= static_cast<unsigned>(UserIniReadInteger(kSettings, QStringLiteral("spellcheck"))) & 2u;
    UserIniWriteValue(kSettings, QStringLiteral("spellcheck"), static_cast<int>(spell), false);
    UserIniWriteValue(kSettings, QStringLiteral("spellcheck_run"), std::max(ui_->cbSpellCheckRun->currentIndex(), 0),
                      false);

    // The scrambled password is readable by its owner only, before it
    // reaches the disk (later writes keep the file's mode).
    TZuMemIniFile *ini = UserSettings();
    // Permissions are set before the flush for an existing file, and again after it for a file the
    // flush created.
    if (ini && !scrambled.isEmpty() && QFileInfo::exists(ini->FileName()))
        QFile::setPermissions(ini->FileName(), QFile::ReadOwner | QFile::WriteOwner);
    // A flush error is only logged, and the dialog still accepts.
    try {
        if (ini)
            ini->Flush();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Settings: ") + QString::fromUtf8(e.what()));
    }
    if (ini && !scrambled.isEmpty() && QFileInfo::exists(ini->FileName()))
        QFile::setPermissions(ini->FileName(), QFile::ReadOwner | QFile::WriteOwner);
}

void TfrmSettings::btHelpClick() { ShowHelp(QStringLiteral("settings")); }

void TfrmSettings::btCacheClick() {
    const QString cache = ExpandPath(QStringLiteral("{_cache}"));
    // Only the registered cache folder itself is emptied.
    if (cache.contains(u'{') || !QDir::isAbsolutePath(cache) || !IsExistingFolder(cache)) {
        DebugLog(QStringLiteral("Settings: the picture cache is no folder: ") + cache);
        UpdateButtons();
        return;
    }
    DeleteFolderFiles(cache);
    LngMessageDlg(Text(QStringLiteral("MsgCache")), mtInformation, MsgButtons({mbOK}), 0);
    // The cache button then follows whether the album list file still exists.
    UpdateButtons();
}

void TfrmSettings::btMsgDlgClick() {
    // Without user settings, only the message shows.
    if (TZuMemIniFile *ini = UserSettings()) {
        const QString section = QStringLiteral("messages");
        for (const QString &key : ini->ReadSection(section))
            if (key.compare(QLatin1String("creativemode"), Qt::CaseInsensitive) != 0)
                UserIniWriteValue(section, key, QStringLiteral("1"), false);
        try {
            ini->Flush();
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Settings: ") + QString::fromUtf8(e.what()));
        }
    }
    LngMessageDlg(Text(QStringLiteral("MsgMsgDlg")), mtInformation, MsgButtons({mbOK}), 0);
}

bool ShowSettings(int OnlyPage, QWidget *Parent) {
    bool ok = false;
    try {
        auto dialog = std::make_unique<TfrmSettings>(Parent ? Parent : QApplication::activeWindow());
        // Prepare runs before exec, so hidden pages and moved rows are in place when the dialog
        // appears.
        dialog->Prepare(OnlyPage);
        ok = dialog->exec() == QDialog::Accepted;
    } catch (const std::exception &e) {
        // An exception is logged and counts as not accepted.
        DebugLog(QStringLiteral("ShowSettings: ") + QString::fromUtf8(e.what()));
        ok = false;
    }
    QCoreApplication::processEvents();
    return ok;
}
