/*
 * Converts text records to RTF and renders them into pictures using one shared hidden
 * QTextDocument. EngineDocument creates it on demand, InitRtfEngine records a weak reference to
 * the printer device and counts its calls in tag, and the user count from Add and
 * ReleaseRtfEngineUser decides when the document is deleted. TextRecordToRtf loads plain or rich
 * text into the document and writes it back as RTF. RenderTextMetafile then lays that document out
 * against the reference device, measures the height that fits and records the drawing into a
 * TTextPicture. Every function reloads the same document, replacing what an earlier call left
 * there.
 */
#include "graphics/richtext/rtf_tools.h"

#include "core/util/codepage.h"
#include "core/util/printer_dc.h"
#include "graphics/richtext/rtf_io.h"
#include "graphics/richtext/zu_rtf_parser.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kMeasureHundredths = 54000; // 540 mm

// The hidden editor: one document for the whole run, owned by the
// application object so that it goes before the font database does.
struct TRtfEngine {
    // A QPointer reads null once the application object deletes the document, so EngineDocument
    // makes a new one instead of using a dangling pointer.
    QPointer<QTextDocument> doc;
    std::weak_ptr<const TPrinterDC> reference;
    // 0 with no engine, 1 after the InitRtfEngine that created the document, then one more per
    // later call; back to 0 when the last user leaves.
    int tag = 0;
    int users = 0;
};

TRtfEngine &Engine() {
    static TRtfEngine engine;
    return engine;
}

QTextDocument &EngineDocument() {
    TRtfEngine &e = Engine();
    if (!e.doc) {
        // Parented to the application object, so it is deleted with it and the QPointer notices.
        e.doc = new QTextDocument(QCoreApplication::instance());
        e.doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        e.doc->setUndoRedoEnabled(false);
    }
    return *e.doc;
}

// Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0), 0xFF0000 gives blue.
QColor FromTColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Any bit in the high byte marks automatic colour; LoadSimpleText then leaves the foreground unset
// so the default applies.
bool IsAutomatic(TColor c) { return (static_cast<quint32>(c) & 0xFF000000u) != 0; }

// Qt takes left and right as leading and trailing unless told otherwise.
Qt::Alignment PhysicalAlignment(int code) {
    // Codes 0 left, 1 centre, 2 right; any other code gives no flags, and LoadSimpleText then
    // keeps the default alignment.
    switch (code) {
    case 0: return Qt::AlignLeft | Qt::AlignAbsolute;
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight | Qt::AlignAbsolute;
    default: return {};
    }
}

// Puts plain text in one format into the document, each line a paragraph.
void LoadSimpleText(QTextDocument &doc, const QString &text, const QString &fontName, int size,
                    int style, TColor color, bool rightToLeft, Qt::Alignment alignment) {
    doc.clear();
    QString t = text;
    // CRLF is folded first so it makes one paragraph break, not two; a lone CR then becomes LF as
    // well, so "a\r\nb\rc" gives three blocks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c(&doc);
    c.insertText(t);
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{fontName});
    // A size of 0 or less falls back to 8 points.
    f.setFontPointSize(size > 0 ? size : 8);
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    f.setFontWeight(style & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(style & 2);
    f.setFontUnderline(style & 4);
    f.setFontStrikeOut(style & 8);
    if (!IsAutomatic(color))
        f.setForeground(FromTColor(color));
    c.setCharFormat(f);
    // Set on the blocks too, so that empty paragraphs, which have no fragments, still carry the
    // font and size.
    c.setBlockCharFormat(f);
    QTextBlockFormat bf;
    bf.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (alignment)
        bf.setAlignment(alignment);
    // Merging keeps the block properties that bf does not set.
    c.mergeBlockFormat(bf);
}

int PixelsOfHundredths(int hundredths, int dpi) {
    // 2540 hundredths of a millimetre make an inch: 2540 at 300 dpi gives 300 pixels.
    return static_cast<int>(std::lround(hundredths / 2540.0 * dpi));
}

// The bottom of the last line that ends within Limit, in device pixels.
qreal FittingHeight(QTextDocument &doc, qreal limit) {
    const qreal full = doc.documentLayout()->documentSize().height();
    // When everything fits, the whole document height is returned unchanged.
    if (full <= limit)
        return full;
    qreal bottom = 0;
    // Lines are walked in order and the walk stops at the first whose bottom passes limit, so if
    // not even the first line fits the result is 0.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF r = doc.documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const qreal lineBottom = r.top() + layout->lineAt(i).rect().bottom();
            if (lineBottom > limit)
                return bottom;
            bottom = lineBottom;
        }
    }
    return bottom;
}

} // namespace

void SetReferenceLayout(QTextDocument &Doc, const QPaintDevice *Device) {
    // No margin, so the text width equals the box width; design metrics, so glyph advances do not
    // follow the screen's pixel grid.
    Doc.setDocumentMargin(0);
    Doc.setUseDesignMetrics(true);
    Doc.documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(Device));
}

bool InitRtfEngine(const std::weak_ptr<const TPrinterDC> &TargetDC) {
    // Needs a live device and a QGuiApplication; without them the engine stays as it was.
    if (TargetDC.expired() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    TRtfEngine &e = Engine();
    e.reference = TargetDC;
    // tag restarts at 1 when the document is created and counts up otherwise: three calls give 1,
    // 2 and 3.
    if (!e.doc) {
        EngineDocument();
        e.tag = 1;
    } else {
        ++e.tag;
    }
    return true;
}

std::weak_ptr<const TPrinterDC> RtfEngineReferenceDC() { return Engine().reference; }

int RtfEngineTag() { return Engine().tag; }

int AddRtfEngineUser() {
    TRtfEngine &e = Engine();
    // Without a GUI application only the count rises and the document is made later.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        EngineDocument();
    return ++e.users;
}

int ReleaseRtfEngineUser() {
    TRtfEngine &e = Engine();
    // A release at 0 returns 0 and touches nothing, so the count never goes negative.
    if (e.users == 0)
        return 0;
    if (--e.users == 0) {
        // Deleting through the QPointer nulls it, so the next EngineDocument builds a fresh
        // document.
        delete e.doc.data();
        e.reference.reset();
        e.tag = 0;
    }
    return e.users;
}

int RtfEngineUsers() { return Engine().users; }

bool IsTextOverflow(float UsedHeight, float Height) {
    // Rounds the used height to 0.1 mm first: 30.04 mm in a 30 mm box is no overflow, while 30.06
    // mm rounds to 30.1 and is.
    return std::nearbyint(static_cast<double>(UsedHeight) * 10) / 10 > static_cast<double>(Height);
}

void ReleaseTextMetafile(TZuRtfData &Data) { Data.Metafile.reset(); }

void TextRecordToRtf(TZuRtfData &Data) {
    try {
        QTextDocument &doc = EngineDocument();
        if (Data.Kind == QLatin1String("simple")) {
            // For right-to-left text, codes 0 and 2 swap so that alignment stays relative to
            // reading direction; RTL with 0 becomes 2, which is absolute right.
            const int table = Data.RightToLeft && (Data.Format.Alignment == 0 || Data.Format.Alignment == 2)
                                  ? 2 - Data.Format.Alignment
                                  : Data.Format.Alignment;
            // Style is masked to bold, italic and underline here, while SimpleTextToRtf masks with
            // 15 and keeps strike-out.
            LoadSimpleText(doc, Data.Text, Data.Format.FontName, Data.Format.Size,
                           Data.Format.Style & 7, Data.Format.Color, Data.RightToLeft,
                           PhysicalAlignment(table));
        } else if (!ReadRtf(WideToAnsi(Data.Text.trimmed()), doc)) {
            // A false result from ReadRtf is only logged; whatever was loaded is still written out
            // below.
            qDebug() << "rtf: text abandoned part-way (nesting too deep)";
        }
        // Data.Rtf is the document written back, not Text itself.
        Data.Rtf = WriteRtf(doc);
    } catch (const std::exception &e) {
        qDebug() << "rtf: text not converted:" << e.what();
    }
}

bool RenderTextMetafile(TZuRtfData &Data) {
    try {
        // The old picture goes first, so every failing return below leaves Metafile empty.
        ReleaseTextMetafile(Data);
        TextRecordToRtf(Data);
        // Held only while this text is laid out.
        const std::shared_ptr<const TPrinterDC> dc = Data.ReferenceDC.lock();
        // Fails when the device is gone or reports no resolution, since every pixel size below
        // divides or multiplies by dpi.
        if (!dc || dc->Dpi() <= 0)
            return false;
        const int dpi = dc->Dpi();
        QTextDocument &doc = EngineDocument();
        SetReferenceLayout(doc, dc.get());
        // The device belongs to the caller: the document must not keep it.
        struct Detach {
            QTextDocument &doc;
            // Runs on every exit, exceptions included, so the shared document never keeps the
            // caller's device.
            ~Detach() { doc.documentLayout()->setPaintDevice(nullptr); }
        } detach{doc};

        // Measure in a 540 mm tall format rectangle.
        // Boxes beyond 10 m are no text box of ours; they are cut to keep the
        // arithmetic in range.
        const double width = std::isfinite(Data.Width) ? std::clamp<double>(Data.Width, 0, 10000) : 0;
        const int w = static_cast<int>(std::lround(width * 100));
        // Width goes from millimetres to hundredths, twips and device pixels: 100 mm gives 10000
        // hundredths, 5669 twips, and about 2362 pixels at 600 dpi.
        const int twipsW = HundredthsToTwips(w);
        const qreal widthPx = twipsW / 1440.0 * dpi;
        doc.setTextWidth(widthPx);
        const int twipsLimit = HundredthsToTwips(kMeasureHundredths);
        // Only lines wholly within the 540 mm limit count; the pixel result goes back to twips and
        // is capped at the limit.
        const qreal usedPx = FittingHeight(doc, twipsLimit / 1440.0 * dpi);
        const int usedTwips = std::min(twipsLimit, static_cast<int>(std::lround(usedPx * 1440.0 / dpi)));
        // UsedWidth is the box width rounded through twips, not the width of the widest line.
        Data.UsedWidth = static_cast<float>(TwipsToMM(twipsW));
        Data.UsedHeight = static_cast<float>(TwipsToMM(usedTwips));
        Data.Overflow = IsTextOverflow(Data.UsedHeight, Data.Height);

        // Render at the used height.
        const int h = static_cast<int>(std::lround(Data.UsedHeight * 100));
        auto picture = std::make_unique<TTextPicture>(dpi);
        // The frame is built from the rounded millimetre values in the picture's own logical dpi,
        // while the clip uses the unrounded reference pixels, rounded up so a partial last pixel
        // row is kept.
        const QRect frame(0, 0, PixelsOfHundredths(w, picture->logicalDpiX()),
                          PixelsOfHundredths(h, picture->logicalDpiY()));
        TTextPictureRecorder recorder(*picture);
        QPainter painter;
        if (!painter.begin(&recorder))
            return false;
        const QRectF clip(0, 0, widthPx, std::ceil(usedPx));
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        // Runs without their own colour draw in black, whatever the application palette says.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, ctx);
        painter.end();
        picture->setBoundingRect(frame);
        Data.Metafile = std::move(picture);
        return true;
    } catch (const std::exception &e) {
        qDebug() << "rtf: text not rendered:" << e.what();
        return false;
    }
}

void SimpleTextToRtf(const QString &Text, const QString &FontName, int Size, QByteArray &Rtf,
                     bool RightToLeft, int Alignment, TColor Color, int Style) {
    QTextDocument &doc = EngineDocument();
    // Style & 15 keeps strike-out, unlike TextRecordToRtf.
    LoadSimpleText(doc, Text, FontName, Size, Style & 15, Color, RightToLeft,
                   PhysicalAlignment(Alignment));
    Rtf = WriteRtf(doc);
}

bool ParseRtfText(const QStringList &Fonts, QByteArray &Text, quint8 &Flags) {
    Flags = 0;
    try {
        QTextDocument &doc = EngineDocument();
        ReadRtf(Text, doc);
        // Input carrying this marker comment is flattened into plain paragraphs joined by CRLF,
        // line separators included; Text then holds UTF-8 plain text, and false reports that it is
        // no longer RTF.
        if (Text.contains("\\comment StarWriter")) {
            QStringList paragraphs;
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                paragraphs << b.text().replace(QChar::LineSeparator, QLatin1String("\r\n"));
            Text = paragraphs.join(QLatin1String("\r\n")).toUtf8();
            Flags = TZuRtfParser::FlagStarWriter;
            return false;
        }
        TZuRtfParser parser;
        parser.Fonts = Fonts;
        // The parser sees the engine's own rewritten RTF, not the caller's original; its Flags and
        // Output replace the caller's.
        parser.Execute(WriteRtf(doc));
        Flags = parser.Flags;
        Text = parser.Output;
        // True only when the parser raised no flag.
        return Flags == 0;
    } catch (const std::exception &e) {
        qDebug() << "rtf: clean-up failed:" << e.what();
        return false;
    }
}

bool CleanRtf(QByteArray &Rtf, const QStringList &Fonts) {
    quint8 flags = 0;
    return ParseRtfText(Fonts, Rtf, flags);
}

bool FontHasAllGlyphs(const QString &Text, const QString &FontName) {
    // The font that the font database actually gives for the name, without
    // the fallbacks that would draw missing characters from other fonts.
    const QRawFont raw = QRawFont::fromFont(QFont(FontName));
    // A font that cannot be resolved cannot be judged, so it counts as having every glyph.
    if (!raw.isValid())
        return true;
    for (const char32_t ucs : Text.toUcs4()) {
        if (ucs < 0x20 || ucs == QChar::LineSeparator || ucs == QChar::ParagraphSeparator)
            continue; // line breaks and tabs are not drawn
        // Stops at the first character the font lacks.
        if (!raw.supportsCharacter(ucs))
            return false;
    }
    return true;
}

void RtfToPlainText(const QByteArray &Rtf, bool Shorten, QString &Text) {
    QTextDocument &doc = EngineDocument();
    ReadRtf(Rtf, doc);
    QStringList paragraphs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        paragraphs << b.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (!Shorten) {
        Text = paragraphs.join(QLatin1Char('\n'));
        return;
    }
    // Shortened: several paragraphs give the first one whole; a single paragraph gives its first
    // 29 characters plus "..." even when it is shorter, so "Hi" becomes "Hi..." and an empty
    // document gives "...".
    if (paragraphs.size() > 1)
        Text = paragraphs.first();
    else
        Text = paragraphs.value(0).left(29) + QLatin1String("...");
}
