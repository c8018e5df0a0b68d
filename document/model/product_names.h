#pragma once
// The product keys by product number: photo book, single page, agenda,
// calendar, lab print, card, canvas print. Project comments name a
// project's product by its key; the edition's custom strings translate it.

#include <QString>
#include <QStringList>

const QStringList &ProductNames();
// The key of a product number; empty outside 0..6.
QString ProductNameOf(int number);
