#pragma once
// The rich-text engine of the process. All text of the document (text and
// spine elements, vector text edits) and the text editor's RTF pass through
// it: plain or rich text is laid out against the reference printer device
// and recorded into a picture of a known size in millimetres.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/util/colors.h"
#include "core/util/text_values.h"
#include "graphics/richtext/text_picture.h"

#include <memory>

class QTextDocument;
class QPaintDevice;
class TPrinterDC;

// The render record of a text field.
struct TZuRtfData {
    QString Kind = QStringLiteral("rtf"); // "simple": Text is plain text in Format
    float Width = 0;                       // box, millimetres
    float Height = 0;
    float UsedWidth = 0;                   // filled by rendering, millimetres
    float UsedHeight = 0;
    QString Text;                          // plain text, or the RTF source
    QByteArray Rtf;                        // the RTF the engine made of Text
    // Format of a simple text. Color is a Windows colour value ($00BBGGRR);
    // one with a high byte (no colour, a system colour) means automatic.
    TZuSimpleText Format;
    bool Overflow = false;                 // the text needs more than Height
    bool InvalidChars = false;             // the font lacks glyphs of a simple text
    // The rendered text, Width × UsedHeight; owned. Its bounding rectangle is
    // in pixels of the reference device.
    std::unique_ptr<TTextPicture> Metafile;
    // Observed, never owned: a context freed meanwhile fails the rendering.
    std::weak_ptr<const TPrinterDC> ReferenceDC; // copied from the engine
    bool RightToLeft = false;
};

// The document's text and spine elements keep the same record.
using TRTFData = TZuRtfData;

// Lays a document out as the engine does: against the reference device, with
// design metrics and no margin, so that page, editor and export break lines
// alike whatever the screen.
void SetReferenceLayout(QTextDocument &Doc, const QPaintDevice *Device);

// Stores the reference device and creates the hidden document on the first
// call. The engine only observes the device (its owner is CachedPrinterDC in
// the program): once it is freed, texts fail to render instead of reaching a
// dead device. False without a device or application.
bool InitRtfEngine(const std::weak_ptr<const TPrinterDC> &TargetDC);
std::weak_ptr<const TPrinterDC> RtfEngineReferenceDC();
int RtfEngineTag(); // calls of InitRtfEngine so far
// The editors share the engine: each raises its user count when it is made
// and lowers it when it goes. At 0 the hidden document is freed and the
// reference forgotten, so no engine keeps a device its owner freed. Both
// return the new count; lowering at 0 changes nothing.
int AddRtfEngineUser();
int ReleaseRtfEngineUser();
int RtfEngineUsers();

void ReleaseTextMetafile(TZuRtfData &Data);
bool RenderTextMetafile(TZuRtfData &Data);
void TextRecordToRtf(TZuRtfData &Data);
void SimpleTextToRtf(const QString &Text, const QString &FontName, int Size, QByteArray &Rtf,
                     bool RightToLeft, int Alignment, TColor Color, int Style);
bool ParseRtfText(const QStringList &Fonts, QByteArray &Text, quint8 &Flags);
bool CleanRtf(QByteArray &Rtf, const QStringList &Fonts);
bool FontHasAllGlyphs(const QString &Text, const QString &FontName);
void RtfToPlainText(const QByteArray &Rtf, bool Shorten, QString &Text);

// Millimetres of a twips length, and twips of hundredths of a millimetre
// (rounded to nearest), as the measuring uses them.
inline double TwipsToMM(int twips) { return twips * 2540.0 / 144000.0; }
inline int HundredthsToTwips(int hundredths) {
    return static_cast<int>((static_cast<qint64>(hundredths) * 1440 + 1270) / 2540);
}
// Whether a used height, rounded to 0.1 mm, exceeds the box height.
bool IsTextOverflow(float UsedHeight, float Height);
