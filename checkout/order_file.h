#pragma once
// The order description that the checkout completes: a file of one
// "[order]" section, version 3, UTF-8, under 64 KiB, written by the order
// flow. The customer's fields, a new order id and "status=ok" are written
// into it in place: the other lines keep their text and order, lines end in
// CR LF, and the file is replaced atomically (a failed write leaves it as
// it was).

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class TZuMemIniFile;

using TCheckoutFields = QList<QPair<QString, QString>>;

class TCheckoutOrder {
public:
    TCheckoutOrder();
    ~TCheckoutOrder();

    // Files at or above this size are no order description.
    static constexpr qint64 kMaxSize = 64 * 1024;

    // False, with the reason in Error, for anything but such a description.
    bool Load(const QString &FileName, QString &Error);
    QString Value(const QString &Key) const;

    // The keys the checkout may fill; any other key of Fields is refused.
    static bool IsCustomerKey(const QString &Key);
    // Writes Fields (each value kept to one line), a new "orderid" and
    // "status=ok"; false with the reason when a key is not the customer's or
    // the file cannot be written.
    bool Confirm(const TCheckoutFields &Fields, QString &Error);

    // Date and time and a random part: "20260321-142310-3fa9c2e1".
    static QString NewOrderId();

private:
    std::unique_ptr<TZuMemIniFile> ini_;
};
