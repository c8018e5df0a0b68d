/*
 * Turns stored text values into text, and text records into rich text, pictures and clipboard
 * content. ResolveTextValue reads placeholder values from the UTF-16 ".text" side files that
 * WriteTextSideFile writes. PrepareRtfData and RenderRtfData call the text engine and mark simple
 * texts whose font lacks glyphs. CopyRtfDataToClipboard prepares RTF on demand before copying.
 */
#include "document/elements/rtf_render.h"

#include "core/diagnostics/debug_log.h"
#include "core/startup/environment.h"
#include "core/util/clipboard.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "document/elements/object_kinds.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool IsSimple(const TRTFData &data) { return data.Kind == QLatin1String("simple"); }

// A side file lies in a registered folder: the placeholder was known and
// nothing climbs out of it.
bool IsSafeSidePath(const QString &stored, const QString &expanded) {
    // A leading '{' left after expansion means the placeholder was not replaced, and a relative
    // result is refused too. A stored value with any ".." component, reading backslashes as
    // slashes, is refused as well.
    if (expanded.startsWith(u'{') || !QFileInfo(expanded).isAbsolute())
        return false;
    QString s = stored;
    s.replace(u'\\', u'/');
    return !s.split(u'/').contains(QStringLiteral(".."));
}

QString WithTextExtension(const QString &path) {
    // Only a dot after the last slash counts as an extension: "/p/page.clp" becomes
    // "/p/page.text", while "/p.d/page" becomes "/p.d/page.text".
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot > slash ? path.left(dot) : path) + QStringLiteral(".text");
}

void CheckGlyphs(TRTFData &data) {
    if (IsSimple(data))
        data.InvalidChars = !FontHasAllGlyphs(data.Text, data.Format.FontName);
}

} // namespace

bool WriteTextSideFile(const QString &FileName, const QString &Text) {
    // Writes little-endian UTF-16: FF FE first, then the low byte and the high byte of each code
    // unit.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + Text.size() * 2);
    for (const QChar c : Text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    if (WriteFileAtomically(FileName, bytes))
        return true;
    DebugLog(QStringLiteral("Text: cannot write ") + FileName);
    return false;
}

void ResolveTextValue(const QString &Value, QString &Text) {
    if (!Value.startsWith(u'{')) {
        Text = Value;
        return;
    }
    const QString expanded = ExpandStoredPath(Value);
    if (!IsSafeSidePath(Value, expanded))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". The path is not allowed").arg(Value));
    const QString path = WithTextExtension(expanded);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    Text.clear();
    if (bytes.size() < 3)
        return;
    // The first two bytes are the signature, whatever they hold.
    const qsizetype units = (bytes.size() - 2) / 2;
    Text.resize(units);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i)
        Text[i] = QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
}

void SimpleTextRecordToRtf(const QString &Text, const TZuSimpleText &Format, QString &Rtf) {
    QByteArray rtf;
    SimpleTextToRtf(Text, Format.FontName, Format.Size, rtf, false, Format.Alignment, Format.Color,
                    Format.Style & 7);
    // The RTF bytes are read as Latin-1, one character per byte.
    Rtf = QString::fromLatin1(rtf);
}

void PrepareRtfData(TRTFData &Data) {
    try {
        Data.RightToLeft = RightToLeftLayout();
        TextRecordToRtf(Data);
        CheckGlyphs(Data);
    } catch (...) {
        DebugLog(QStringLiteral("PrepareRtfData: text not prepared"));
    }
}

bool RenderRtfData(TRTFData &Data) {
    try {
        // The previous picture is released before rendering, so a failure leaves no picture of the
        // old text behind.
        ReleaseRtfDataPicture(Data);
        Data.RightToLeft = RightToLeftLayout();
        // The reference device is set only while it still exists; otherwise Data keeps whatever
        // ReferenceDC it already had.
        if (const std::weak_ptr<const TPrinterDC> dc = RtfEngineReferenceDC(); !dc.expired())
            Data.ReferenceDC = dc;
        // The engine prepares the RTF itself before it measures.
        const bool ok = RenderTextMetafile(Data);
        CheckGlyphs(Data);
        return ok;
    } catch (...) {
        DebugLog(QStringLiteral("RenderRtfData: text not rendered"));
        return false;
    }
}

void ReleaseRtfDataPicture(TRTFData &Data) { ReleaseTextMetafile(Data); }

void CopyRtfDataToClipboard(TRTFData &Data) {
    if (Data.Rtf.isEmpty())
        PrepareRtfData(Data);
    // This second check runs after preparing: if preparation failed too, nothing is copied.
    if (Data.Rtf.isEmpty())
        return;
    QString plain;
    RtfToPlainText(Data.Rtf, false, plain);
    SetClipboardRtfText(Data.Rtf, plain);
}
