#include "checkout/order_file.h"

#include "core/util/codepage.h"
#include "core/util/ini_engine.h"
#include "core/util/text_values.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <exception>

namespace {

const QString kOrder = QStringLiteral("order");

const char *const kCustomerKeys[] = {
    "title",        "company",     "lastname",    "firstname", "address",    "zipcode",   "city",
    "country",      "email",       "phone",       "mobile",    "del_options", "del_title", "del_company",
    "del_lastname", "del_firstname", "del_address", "del_zipcode", "del_city", "del_country", "message",
    "payment",      "quantity",    "coupon",
};

} // namespace

TCheckoutOrder::TCheckoutOrder() = default;
TCheckoutOrder::~TCheckoutOrder() = default;

bool TCheckoutOrder::Load(const QString &FileName, QString &Error) {
    const QFileInfo info(FileName);
    if (!info.isFile() || info.isSymLink()) {
        Error = QStringLiteral("not a file");
        return false;
    }
    QFile file(FileName);
    if (info.size() >= kMaxSize || !file.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("too large or unreadable");
        return false;
    }
    QByteArray bytes = file.read(kMaxSize);
    if (bytes.size() >= kMaxSize || !file.atEnd()) {
        Error = QStringLiteral("too large");
        return false;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Values are UTF-8; the file begins with its one section.
    if (!IsValidUtf8(bytes) || bytes.contains('\0') ||
        !QString::fromUtf8(bytes).trimmed().startsWith(QLatin1String("[order]"), Qt::CaseInsensitive)) {
        Error = QStringLiteral("no order description");
        return false;
    }
    try {
        auto ini = std::make_unique<TZuMemIniFile>(FileName);
        const QStringList sections = ini->ReadSections();
        if (sections.size() != 1 || sections.first().compare(kOrder, Qt::CaseInsensitive) != 0 ||
            (ini->Encoding() != TIniEncoding::Utf8 && ini->Encoding() != TIniEncoding::Utf8Bom) ||
            ini->ReadString(kOrder, QStringLiteral("version")) != QLatin1String("3")) {
            Error = QStringLiteral("not an order description of version 3");
            return false;
        }
        ini_ = std::move(ini);
        return true;
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
        return false;
    }
}

QString TCheckoutOrder::Value(const QString &Key) const {
    return ini_ ? ini_->ReadString(kOrder, Key) : QString();
}

bool TCheckoutOrder::IsCustomerKey(const QString &Key) {
    for (const char *key : kCustomerKeys)
        if (Key == QLatin1String(key))
            return true;
    return false;
}

bool TCheckoutOrder::Confirm(const TCheckoutFields &Fields, QString &Error) {
    if (!ini_) {
        Error = QStringLiteral("no order description");
        return false;
    }
    for (const auto &[key, value] : Fields)
        if (!IsCustomerKey(key)) {
            Error = QStringLiteral("not a customer's key: ") + key;
            return false;
        }
    try {
        for (const auto &[key, value] : Fields)
            ini_->WriteString(kOrder, key, SingleLineValue(value));
        ini_->WriteString(kOrder, QStringLiteral("orderid"), NewOrderId());
        ini_->WriteString(kOrder, QStringLiteral("status"), QStringLiteral("ok"));
        ini_->UpdateFile();
        return true;
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
        return false;
    }
}

QString TCheckoutOrder::NewOrderId() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
           QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}
