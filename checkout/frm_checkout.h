#pragma once
// The checkout window of the demo edition: the customer's address, a
// delivery address, one of the demo payments (no card data is ever asked
// for), quantity, coupon and a message. Order checks the required fields
// and completes the order description; Cancel leaves it as it was.

#include "checkout/order_file.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class TLanguageSource;
namespace Ui {
class TfrmCheckout;
}

class TfrmCheckout : public QDialog {
    Q_OBJECT
public:
    // Order: the loaded description (not owned).
    TfrmCheckout(TCheckoutOrder &Order, QWidget *parent = nullptr);
    ~TfrmCheckout() override;

    // The fields as they go into the description.
    TCheckoutFields Fields() const;
    // The first required field left empty (or an e-mail address that is
    // none); null when all are there.
    QWidget *MissingField() const;

public slots:
    void btOrderClick();
    void chkbOtherAddressClick();

private:
    QString Text(const QString &key) const;

    std::unique_ptr<Ui::TfrmCheckout> ui_;
    TLanguageSource *lngSource_ = nullptr;
    TCheckoutOrder &order_;
};
