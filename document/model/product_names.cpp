#include "document/model/product_names.h"

const QStringList &ProductNames() {
    static const QStringList names = {
        QStringLiteral("Morandel"), QStringLiteral("Quisset"),  QStringLiteral("Tolvaran"),
        QStringLiteral("Bexamir"),  QStringLiteral("Ondrisk"),  QStringLiteral("Yarvenne"),
        QStringLiteral("Fendrago"),
    };
    return names;
}

QString ProductNameOf(int number) { return ProductNames().value(number); }
