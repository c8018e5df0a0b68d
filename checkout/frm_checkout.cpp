#include "checkout/frm_checkout.h"

#include "controls/dialogs/project_info.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/text_values.h"

#include "ui_frm_checkout.h"

#include <QPushButton>

TfrmCheckout::TfrmCheckout(TCheckoutOrder &Order, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmCheckout>()), order_(Order) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The address is checked when Order is pressed, not on leaving the field.
    ui_->editEmail->CanCheck = false;
    connect(ui_->btOrder, &QPushButton::clicked, this, &TfrmCheckout::btOrderClick);
    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->chkbOtherAddress, &QCheckBox::toggled, this, &TfrmCheckout::chkbOtherAddressClick);
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetLanguage(qEnvironmentVariable("VOLUMBRA_LANGUAGE", QStringLiteral("english")));
    lngSource_->Loaded();

    // What is ordered, from the description the program wrote.
    // The format title names the format in the language the book was made
    // in; ours names it by that title without its blanks.
    const QString format =
        FormatDescription(order_.Value(QStringLiteral("formatstr")), [this](const QString &Name) { return Text(Name); });
    QString product = Text(QStringLiteral("TxtProduct"));
    product.replace(QLatin1String("{format}"), format)
        .replace(QLatin1String("{pages}"), order_.Value(QStringLiteral("pages")))
        .replace(QLatin1String("{project}"), order_.Value(QStringLiteral("original_filename")));
    ui_->labProduct->setText(product);
    chkbOtherAddressClick();
    ui_->editLastName->setFocus();
}

TfrmCheckout::~TfrmCheckout() = default;

QString TfrmCheckout::Text(const QString &key) const { return lngSource_->GetTextW(key); }

void TfrmCheckout::chkbOtherAddressClick() { ui_->pnlDelivery->setEnabled(ui_->chkbOtherAddress->isChecked()); }

TCheckoutFields TfrmCheckout::Fields() const {
    const bool other = ui_->chkbOtherAddress->isChecked();
    const auto del = [other](const QLineEdit *edit) { return other ? edit->text() : QString(); };
    QString payment = QStringLiteral("invoice");
    if (ui_->rbTransfer->isChecked())
        payment = QStringLiteral("transfer");
    else if (ui_->rbPickup->isChecked())
        payment = QStringLiteral("pickup");
    return {
        {QStringLiteral("title"), ui_->cbTitle->currentText()},
        {QStringLiteral("company"), ui_->editCompany->text()},
        {QStringLiteral("lastname"), ui_->editLastName->text()},
        {QStringLiteral("firstname"), ui_->editFirstName->text()},
        {QStringLiteral("address"), ui_->editAddress->text()},
        {QStringLiteral("zipcode"), ui_->editZipCode->text()},
        {QStringLiteral("city"), ui_->editCity->text()},
        {QStringLiteral("country"), ui_->editCountry->text()},
        {QStringLiteral("email"), ui_->editEmail->text()},
        {QStringLiteral("phone"), ui_->editPhone->text()},
        {QStringLiteral("mobile"), ui_->editMobile->text()},
        {QStringLiteral("del_options"), other ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("del_lastname"), del(ui_->editDelLastName)},
        {QStringLiteral("del_firstname"), del(ui_->editDelFirstName)},
        {QStringLiteral("del_address"), del(ui_->editDelAddress)},
        {QStringLiteral("del_zipcode"), del(ui_->editDelZipCode)},
        {QStringLiteral("del_city"), del(ui_->editDelCity)},
        {QStringLiteral("del_country"), del(ui_->editDelCountry)},
        {QStringLiteral("message"), ui_->memMessage->toPlainText()},
        {QStringLiteral("payment"), payment},
        {QStringLiteral("quantity"), QString::number(ui_->spinQuantity->value())},
        {QStringLiteral("coupon"), ui_->editCoupon->text()},
    };
}

QWidget *TfrmCheckout::MissingField() const {
    QList<QLineEdit *> required{ui_->editLastName, ui_->editFirstName, ui_->editAddress,
                                ui_->editZipCode,  ui_->editCity,      ui_->editCountry};
    for (QLineEdit *edit : required)
        if (SingleLineValue(edit->text()).isEmpty())
            return edit;
    if (!TZuEmailEdit::IsValidEmail(ui_->editEmail->text()))
        return ui_->editEmail;
    if (ui_->chkbOtherAddress->isChecked()) {
        for (QLineEdit *edit : {ui_->editDelLastName, ui_->editDelFirstName, ui_->editDelAddress,
                                ui_->editDelZipCode, ui_->editDelCity, ui_->editDelCountry})
            if (SingleLineValue(edit->text()).isEmpty())
                return edit;
    }
    return nullptr;
}

void TfrmCheckout::btOrderClick() {
    if (QWidget *missing = MissingField()) {
        LngMessageDlg(Text(missing == ui_->editEmail ? QStringLiteral("MsgEmail") : QStringLiteral("MsgRequired")),
                      mtError, MsgButtons({mbOK}), 0);
        missing->setFocus();
        return;
    }
    QString error;
    if (!order_.Confirm(Fields(), error)) {
        qWarning("checkout: the order description was not written: %s", qPrintable(error));
        LngMessageDlg(Text(QStringLiteral("MsgWriteError")), mtError, MsgButtons({mbOK}), 0);
        return;
    }
    accept();
}
