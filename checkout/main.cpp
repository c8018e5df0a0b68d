// The demo edition's checkout: started by the order flow with the full path
// of an order description as its only argument; completes it when the
// customer orders. Exit code 0 ordered, 1 cancelled, 2 refused (not exactly
// one argument, or no order description that it may complete).

#include "checkout/frm_checkout.h"
#include "checkout/order_file.h"
#include "controls/i18n/form_language.h"
#include "core/environment/settings.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    TCheckoutOrder order;
    QString error = QStringLiteral("one order description expected");
    if (args.size() != 1 || !order.Load(args.first(), error)) {
        std::fprintf(stderr, "checkout: %s\n", qPrintable(error));
        return 2;
    }
    // The program's language; its texts lie in checkout.lng beside it.
    SetCurrentLanguage(qEnvironmentVariable("VOLUMBRA_LANGUAGE", QStringLiteral("english")).toLower());
    InstallWidgetLanguageSupport();
    TfrmCheckout form(order);
    return form.exec() == QDialog::Accepted ? 0 : 1;
}
