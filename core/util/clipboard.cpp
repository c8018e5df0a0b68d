/*
 * Reads text and rich text from the system clipboard's MIME data and writes rich text back. Every
 * reader goes through ClipboardData, which gives null without a GUI application. ClipboardText
 * picks plain text in a fixed order: UTF-8 plain text first, then other plain text (taken as UTF-8
 * if valid, else decoded in the ANSI code page), then any text the data offers.
 */
#include "core/util/clipboard.h"

#include "core/util/codepage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

namespace {

const QMimeData *ClipboardData() {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

// Searched in this order; the first type present wins in both readers.
const char *const kRtfTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Example: "ab\0cd" gives "ab"; with no zero byte, the bytes come back whole.
QByteArray UpToZero(const QByteArray &bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// Plain text that is not UTF-8 comes from a program writing its ANSI code page.
std::optional<QString> ClipboardText(const QMimeData &data) {
    if (data.hasFormat(QStringLiteral("text/plain;charset=utf-8")))
        return QString::fromUtf8(data.data(QStringLiteral("text/plain;charset=utf-8")));
    if (data.hasFormat(QStringLiteral("text/plain"))) {
        const QByteArray bytes = data.data(QStringLiteral("text/plain"));
        return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : AnsiToWide(bytes);
    }
    if (data.hasText())
        return data.text();
    return std::nullopt;
}

} // namespace

void GetClipboardWideText(QString &Text) {
    if (const QMimeData *data = ClipboardData())
        if (const std::optional<QString> text = ClipboardText(*data))
            Text = text->left(text->indexOf(QChar(0))); // -1: all of it
}

// Text is cleared first, so each way out without clipboard data leaves it empty.
void GetClipboardRtfText(QByteArray &Text) {
    Text.clear();
    const QMimeData *data = ClipboardData();
    if (!data)
        return;
    for (const char *type : kRtfTypes) {
        if (data->hasFormat(QLatin1String(type))) {
            Text = UpToZero(data->data(QLatin1String(type)));
            return;
        }
    }
    // Without rich text, the plain text goes back to ANSI bytes; characters the code page lacks
    // become '?'.
    if (const std::optional<QString> text = ClipboardText(*data))
        Text = UpToZero(WideToAnsi(*text));
}

bool ClipboardHasRtf() {
    const QMimeData *data = ClipboardData();
    if (!data)
        return false;
    for (const char *type : kRtfTypes)
        if (data->hasFormat(QLatin1String(type)))
            return true;
    return false;
}

bool ClipboardHasText() {
    const QMimeData *data = ClipboardData();
    return data && ClipboardText(*data).has_value();
}

bool ClipboardHasBitmap() {
    const QMimeData *data = ClipboardData();
    return data && data->hasImage();
}

bool SetClipboardRtfText(const QByteArray &Rtf, const QString &PlainText) {
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // setMimeData takes ownership of this object. Only two RTF types are written, though three are
    // read.
    auto *data = new QMimeData;
    for (const char *type : {"text/rtf", "application/rtf"})
        data->setData(QLatin1String(type), Rtf);
    data->setText(PlainText);
    clipboard->setMimeData(data);
    return true;
}
