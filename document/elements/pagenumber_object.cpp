/*
 * Builds a page-number element from a clipart drawing that is picked by style from a shared
 * library, places it on its page and writes the page's number into it when painted. LoadFromIni
 * drives everything. It normalises the record and reads alignment, format, style and distance. It
 * then loads or rebuilds the drawing, computes the position, writes every setting back and lets
 * the base class load the position. The setters write one key and reload, so the record holds the
 * settings. Paint fills the drawing's "pno" text with NumberText of ShownNumber on each call.
 */
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "core/util/text_values.h"
#include "core/util/units.h"
#include "document/editor/fb_edit.h"
#include "document/elements/clipart_object.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/vector/svg_kinds.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kAlignment = QStringLiteral("alignment");
const QString kFormat = QStringLiteral("format");
const QString kStyle = QStringLiteral("style");
const QString kDistance = QStringLiteral("distance");
const QString kDefaultData = QStringLiteral("{home}\\pagenumber");
const QString kDefaultStyle = QStringLiteral("default");

// Three decimals per axis, joined by ';', which is the form the distance key is read back from
// through fields 1 and 2; for example, (5, 2.5) gives "5.000;2.500".
QString DistanceText(float X, float Y) {
    return QString::number(X, 'f', 3) + u';' + QString::number(Y, 'f', 3);
}

// Builds a lowercase Roman numeral greedily, using each pair as often as it still fits: 1994 gives
// m, cm, xc, iv, which is "mcmxciv". Zero or negative input gives an empty string.
QString Roman(int N) {
    static const struct {
        int value;
        const char *text;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},   {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto &t : table)
        while (N >= t.value) {
            out += QLatin1String(t.text);
            N -= t.value;
        }
    return out;
}

} // namespace

TFBPageNumberObject::TFBPageNumberObject(TFBObjectHost *Edit, quint8 LayerMode, TFBObjectIni *Ini,
                                         TLayerCollection *Collection)
    : TFBClipartObjectBase(Edit, LayerMode, Ini, Collection) {
    LoadFromIni(QString());
    States = 5684;
}

// Format 1 wraps the number in dashes ("- 7 -"), 2 and 3 give lower and upper Roman numerals, 4
// and 5 give letters, and any other format gives the plain number.
QString TFBPageNumberObject::NumberText(int Number, int Format) {
    // Letters and Roman numerals know no zero or negative numbers.
    if (Number <= 0 && Format >= 2 && Format <= 5)
        return QString::number(Number);
    switch (Format) {
    case 1: return QStringLiteral("- ") + QString::number(Number) + QStringLiteral(" -");
    case 2: return Roman(Number);
    case 3: return Roman(Number).toUpper();
    case 4:
    case 5: {
        // Letters repeat after z: 26 gives "z", 27 gives "aa", and 28 gives 'b' (27 % 26 = 1)
        // twice, which is "bb".
        const QString letters = QString(QChar(u'a' + (Number - 1) % 26)).repeated((Number - 1) / 26 + 1);
        return Format == 5 ? letters.toUpper() : letters;
    }
    default: return QString::number(Number);
    }
}

// Maps the eight alignments round the page edge (0 is top outer, running through to 7, middle
// outer) to the centre point of a W by H drawing; any other value centres it. Outer and inner
// sides swap with OuterIsLeft, so numbers mirror on facing pages.
QPointF TFBPageNumberObject::NumberPosition(int Alignment, bool OuterIsLeft, float DX, float DY, float W, float H,
                                            float PW, float PH) {
    enum { Top, Middle, Bottom };
    enum { Outer, Centre, Inner };
    int v = Middle, h = Centre;
    switch (Alignment) {
    case 0: v = Top; h = Outer; break;
    case 1: v = Top; h = Centre; break;
    case 2: v = Top; h = Inner; break;
    case 3: v = Middle; h = Inner; break;
    case 4: v = Bottom; h = Inner; break;
    case 5: v = Bottom; h = Centre; break;
    case 6: v = Bottom; h = Outer; break;
    case 7: v = Middle; h = Outer; break;
    default: break;
    }
    // Edge placements keep the distance plus a further 3 from the edge: bottom centre with PH 297,
    // H 10 and DY 5 gives y = 297 - 5 - 5 - 3 = 284.
    const float y = v == Top ? H / 2 + DY + 3 : v == Bottom ? PH - H / 2 - DY - 3 : PH / 2;
    const float left = W / 2 + DX + 3, right = PW - W / 2 - DX - 3;
    float x = PW / 2;
    if (h == Outer)
        x = OuterIsLeft ? left : right;
    else if (h == Inner)
        x = OuterIsLeft ? right : left;
    return {x, y};
}

// Format and alignment are written back with their defaults, so both keys always exist afterwards;
// an empty style or distance gets "default" or "5;5".
void TFBPageNumberObject::NormalizeIni() {
    TFBLayoutObject::NormalizeIni();
    if (!Ini)
        return;
    if (Ini->ReadString(kStyle).isEmpty())
        Ini->WriteValue(kStyle, kDefaultStyle);
    Ini->WriteValue(kFormat, Ini->ReadInteger(kFormat, 0));
    Ini->WriteValue(kAlignment, Ini->ReadInteger(kAlignment, 5));
    if (Ini->ReadString(kDistance).isEmpty())
        Ini->WriteValue(kDistance, QStringLiteral("5;5"));
}

bool TFBPageNumberObject::LoadFromIni(const QString &Params) {
    if (!Ini)
        return false;
    NormalizeIni();
    NumberAlignment = Ini->ReadInteger(kAlignment, 5);
    NumberFormat = Ini->ReadInteger(kFormat, 0);
    NumberStyle = Ini->ReadString(kStyle, kDefaultStyle);
    const QString distance = Ini->ReadString(kDistance);
    DistanceX = static_cast<float>(ReadNumberField(distance, 1, 5));
    DistanceY = static_cast<float>(ReadNumberField(distance, 2, 5));
    if (Ini->ReadString(objectkeys::Data).isEmpty())
        Ini->WriteValue(objectkeys::Data, kDefaultData);
    // The drawing has three possible sources. On "reconfig", or when neither cache file exists, it
    // is rebuilt from the library. When only the binary is missing, the ".clp" file is loaded and
    // re-cached as ".clpc". Otherwise the binary cache is loaded. Without a home file name the
    // drawing stays as it was.
    try {
        const QString clip = HomeFile(QStringLiteral(".clp")), binary = HomeFile(QStringLiteral(".clpc"));
        if (!clip.isEmpty()) {
            const bool haveClip = QFile::exists(clip), haveBinary = QFile::exists(binary);
            if (Params == QLatin1String("reconfig") || (!haveClip && !haveBinary)) {
                // A style missing from the library leaves the drawing empty.
                Clipart->Clear();
                // The old binary cache is removed before the rebuild, so a failed extraction
                // leaves no binary from the previous style behind.
                QFile::remove(binary);
                Clipart->ExtractFromLibrary(ExpandPath(QStringLiteral("{common}/pagenumber.lib")), clip, NumberStyle);
                Clipart->SaveBinaryToFile(binary);
            } else if (!haveBinary) {
                Clipart->LoadFromFile(clip);
                Clipart->SaveBinaryToFile(binary);
            } else {
                Clipart->LoadBinaryFromFile(binary);
            }
        }
    } catch (const std::exception &e) {
        // Any failure leaves an empty drawing rather than a half-loaded one, and Empty below then
        // reports it.
        DebugLog(QStringLiteral("Page number: ") + QString::fromUtf8(e.what()));
        Clipart->Clear();
    }
    // Clipart size is in points and is converted to millimetres, the unit used with the page
    // part's Width and Height.
    const float w = static_cast<float>(PointsToMM(Clipart->Width));
    const float h = static_cast<float>(PointsToMM(Clipart->Height));
    float pw = 0, ph = 0;
    // Left pages have their outer edge on the left. In a right-to-left layout, the first part of a
    // spread counts as outer-left and the last as outer-right, whatever OnRightPage says. Without
    // a page part the page size stays 0.
    bool outerIsLeft = !OnRightPage();
    if (const TFBBookPart *p = PagePart()) {
        const TFBSpreadPlace place = Ini->Page->GetSpread();
        pw = p->Width;
        ph = p->Height;
        if (RightToLeftLayout() && place.Part == spFirst)
            outerIsLeft = true;
        else if (RightToLeftLayout() && place.Part == spLast)
            outerIsLeft = false;
    }
    const QPointF at = NumberPosition(NumberAlignment, outerIsLeft, DistanceX, DistanceY, w, h, pw, ph);
    // The computed centre replaces any stored position on every load, so the element always sits
    // where its alignment puts it.
    Ini->WriteValue(objectkeys::Position,
                    PositionToStr(static_cast<float>(at.x()), static_cast<float>(at.y()), w, h, 0));
    Ini->WriteValue(kStyle, NumberStyle);
    Ini->WriteValue(objectkeys::Data, kDefaultData);
    Ini->WriteValue(kFormat, NumberFormat);
    Ini->WriteValue(kAlignment, NumberAlignment);
    Ini->WriteValue(kDistance, DistanceText(DistanceX, DistanceY));
    // The base class runs only after the keys above are written, because it reads the fresh
    // position from the record.
    const bool loaded = TFBLayoutObject::LoadFromIni(Params);
    if (Frame)
        Frame->InitFromObject();
    Empty = Clipart->IsEmpty();
    return loaded;
}

// Only the alignment is written back here; the other settings reach the record through their
// setters.
void TFBPageNumberObject::SaveToIni() {
    TFBLayoutObject::SaveToIni();
    if (Ini)
        Ini->WriteValue(kAlignment, NumberAlignment);
}

void TFBPageNumberObject::SetAlignment(int Value) {
    if (Value == NumberAlignment || !Ini)
        return;
    Ini->WriteValue(kAlignment, Value);
    Reload();
}

void TFBPageNumberObject::SetFormat(int Value) {
    if (Value == NumberFormat || !Ini)
        return;
    Ini->WriteValue(kFormat, Value);
    Reload();
}

// Unlike the other setters, this one updates the fields at once as well as the record.
void TFBPageNumberObject::SetDistance(float X, float Y) {
    if ((X == DistanceX && Y == DistanceY) || !Ini)
        return;
    DistanceX = X;
    DistanceY = Y;
    Ini->WriteValue(kDistance, DistanceText(X, Y));
    Reload();
}

// While UpdateLock is above 0 nothing reloads; only the key is written, and a later load picks it
// up.
void TFBPageNumberObject::SetStyle(const QString &Name) {
    if (Name == NumberStyle || !Ini)
        return;
    Ini->WriteValue(kStyle, Name);
    // Page numbers share one drawing: the first of a batch rebuilds it.
    if (UpdateLock <= 0)
        LoadFromIni(BatchIndex <= 0 ? QStringLiteral("reconfig") : QString());
}

// In a right-to-left layout, the two pages of a middle spread part trade numbers: a right page
// numbered 4 shows 3, and a left page shows one more than its own number. Without a page record
// the result is 0.
int TFBPageNumberObject::ShownNumber() const {
    if (!Ini || !Ini->Page)
        return 0;
    const int n = Ini->Page->GetPageNumber();
    if (RightToLeftLayout() && Ini->Page->GetSpread().Part == spMiddle)
        return OnRightPage() ? n - 1 : n + 1;
    return n;
}

// The text object with id "pno" gets this page's number just before the drawing is painted, so one
// drawing serves every page; without that object nothing is painted.
void TFBPageNumberObject::Paint(Bitmap32 &Buffer) {
    if (Clipart->IsEmpty())
        return;
    auto *text = dynamic_cast<TSVGObjectText *>(Clipart->FindObjectById(QStringLiteral("pno")));
    if (!text)
        return;
    UpdateTransformation(false);
    text->Text = NumberText(ShownNumber(), NumberFormat);
    PaintDrawing(Buffer);
}
