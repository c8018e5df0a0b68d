#pragma once
// Text placeholders of the lab's web addresses ({licenseid}, {language},
// {version}, ...), opening such addresses, and messages with the product
// title. Values go into addresses percent-encoded.

#include <QString>
#include <QStringList>

#include <functional>

// Each pair is "name;value": "{name}" -> value.
QString ExpandUrlPlaceholders(const QString &text, const QStringList &pairs = {});
// The same placeholders in a text shown to the user: values as they are.
QString ExpandTextPlaceholders(const QString &text, const QStringList &pairs = {});
// Expands and opens an http, https or mailto address; anything else is refused
// (written to the debug log). False when nothing was opened.
bool OpenExpandedUrl(const QString &url);
// True for the address kinds the program opens from configured links.
bool IsOpenableWebAddress(const QString &url);

// Fills "%s" placeholders of a translated or configured text with Args in
// order ("%%" is a percent sign); other "%" sequences stay as they are.
// Text from files is never used as a printf format.
QString FillTextArgs(const QString &text, const QStringList &args);
// The same with the conversion letters of Types as placeholders ("sd" for
// texts that also name numbers as "%d"); a "%d" takes its argument as text.
QString FillTextArgs(const QString &text, const QStringList &args, QStringView types);
// The text with the product title in its "%s".
QString FormatWithTitle(const QString &fmt);

// The open project's product code (two hex digits) and format number;
// empty without a main window or project. The main window installs these.
void SetProjectIdHooks(std::function<QString()> productId, std::function<QString()> formatId);
QString GetProjectProductId();
QString GetProjectFormatId();
