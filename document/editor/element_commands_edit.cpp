// The commands of the background, picture, text and spine panels, and the
// adding of an element. A command works on the given element or the hovered
// one of its kind, opens its action, records what it is about to change
// (the element, or the spread where the change reaches beyond it), calls the
// element's operation and ends through its command scope.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/colors.h"
#include "core/util/errors.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "document/editor/command_scope.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/object_ini_keys.h"

#include <algorithm>

namespace {

constexpr int kNoAction = -1;
// The colour of an empty colour text: no colour of its own.
constexpr QRgb kNoColor = 0x1FFFFFFF;
// A simple text's colour that follows the text engine's default.
constexpr qint32 kAutomaticTextColor = 0x1FFFFFFF;

int IntArg(const QString &Text, int Default) {
    qint32 v = Default;
    return ParseIntText(Text.trimmed(), v) ? v : Default;
}

// The action of a command from its table; none outside it.
template <size_t N>
int ActionOf(const int (&Table)[N], quint8 Command) {
    return Command < N ? Table[Command] : kNoAction;
}

QString IdOf(const TFBLayoutObject *Element) { return Element && Element->Ini ? Element->Ini->Id : QString(); }

// The index in Spreads of the spread shown; -1 without one.
int CurrentSpreadIndex(const TFBEdit &Edit) {
    const TFBSpread *current = Edit.GetCurrentDoublePage();
    for (size_t i = 0; i < Edit.Spreads.size(); ++i)
        if (Edit.Spreads[i].get() == current)
            return static_cast<int>(i);
    return -1;
}

// The z-order place of the topmost element under the spine and the page
// numbers: its layer's, or without layers the highest of the spread's records.
int TopObjectIndex(const TFBEdit &Edit) {
    if (const TCustomLayer *top = Edit.LayerInfo.TopObject.Get()) {
        if (const TLayerCollection *layers = Edit.LayerCollection())
            return layers->IndexOf(top);
    }
    TFBObjectIni *record = nullptr;
    Edit.GetTopRecord(record);
    return record ? record->ReadInteger(objectkeys::Index, 0) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Background

void TFBEdit::BackgroundCommand(quint8 Command, const QString &Arg, TFBBackgroundObject *Background) {
    // Transparency shares the colour's step: without one of its own the
    // next undo would take back the edit before it.
    static constexpr int kActions[] = {31, kNoAction, 32, 33, 33};
    if (Command >= std::size(kActions) || Command == 1)
        return;
    TFBBackgroundObject *bg = CommandTarget(*this, Background);
    TFBCommandScope scope(*this, ActionOf(kActions, Command), ceThumbnail | ceRepaint, 6);
    if (!bg)
        return;
    // A background across the spread changes its partner too.
    if (bg->IsDoublePage())
        scope.Record(0, QString::number(CurrentSpreadIndex(*this)));
    else
        scope.Record(2, IdOf(bg));
    switch (Command) {
    case 0:
        bg->ResetWithPartner();
        BuildImageList();
        break;
    case 2:
        bg->MirrorWithPartner(IntArg(Arg, 0));
        break;
    case 3:
        bg->SetColor(HexToRgb(Arg.trimmed(), kNoColor));
        break;
    case 4:
        bg->SetTransparency(std::clamp(IntArg(Arg, 255), 0, 255));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Picture

namespace {

// "file|cx|cy|w|h|states": the numbers with a full stop; raises on a
// malformed field.
struct TNewPicture {
    QString File;
    float X = 0, Y = 0, W = 0, H = 0;
    quint32 States = 0;
};

TNewPicture ParseNewPicture(const QString &Arg) {
    // The numbers are the last five fields: a file name may hold "|".
    QStringList f = Arg.split(u'|');
    if (f.size() < 6)
        throw EZuError(QStringLiteral("ImageCommand: six fields expected in \"%1\"").arg(Arg));
    const QStringList name = f.mid(0, f.size() - 5);
    f = QStringList{name.join(u'|')} + f.mid(f.size() - 5);
    TNewPicture p;
    p.File = f[0];
    float *numbers[] = {&p.X, &p.Y, &p.W, &p.H};
    for (int i = 0; i < 4; ++i) {
        double v = 0;
        if (!ParseFloatDot(QStringView(f[i + 1]).trimmed(), v))
            throw EZuError(QStringLiteral("ImageCommand: not a number: \"%1\"").arg(f[i + 1]));
        *numbers[i] = static_cast<float>(v);
    }
    qint32 states = 0;
    if (!ParseIntText(f[5].trimmed(), states))
        throw EZuError(QStringLiteral("ImageCommand: not a number: \"%1\"").arg(f[5]));
    p.States = static_cast<quint32>(states);
    return p;
}

} // namespace

void TFBEdit::ImageCommand(quint8 Command, const QString &Arg, TFBImageObject *Image) {
    static constexpr int kActions[] = {17, 18, 19, kNoAction, 20, 21, 22, 23, kNoAction, 25, 26, 24, kNoAction, 27};
    if (Command >= std::size(kActions))
        return;
    TFBImageObject *image = CommandTarget(*this, Image);
    const bool quiet = Command == 8 || Command == 12;
    // ObjectAdd renews the thumbnail of a new picture itself.
    const quint8 ends = quiet ? ceEndFirst
                     : Command == 1 ? ceEndFirst | ceRepaint | ceModified
                                    : ceEndFirst | ceRepaint | ceThumbnail | ceModified;
    TFBCommandScope scope(*this, ActionOf(kActions, Command), ends, 0);
    // A new picture needs no element.
    if (Command == 1) {
        scope.Record(0, QString::number(CurrentSpreadIndex(*this)));
        const TNewPicture p = ParseNewPicture(Arg);
        ObjectAdd(otImage, p.File, p.X, p.Y, p.W, p.H, 0, p.States);
        return;
    }
    if (!image)
        return;
    if (Command == 7)
        scope.Record(0, QString::number(CurrentSpreadIndex(*this)));
    else if (Command != 3 && !quiet)
        scope.Record(2, IdOf(image));
    switch (Command) {
    case 0:
        if (!image->AssignSource(Arg))
            DebugLog(QStringLiteral("ImageCommand: picture not set: ") + Arg);
        break;
    case 2:
        image->ClearImage(true);
        break;
    case 4:
        image->RotateImage(IntArg(Arg, 0));
        break;
    case 5:
        image->MirrorImage(IntArg(Arg, 0));
        break;
    case 6:
        image->SetFitToSize(IntArg(Arg, 0) == 1);
        break;
    case 7: {
        auto *other = Hover.IsElement() ? dynamic_cast<TFBImageObject *>(Hover.Object) : nullptr;
        if (other && other != image)
            image->SwapWith(*other);
        break;
    }
    case 8:
        image->ShowWarningTip();
        break;
    case 9:
        image->SetBrightness(IntArg(Arg, 0));
        break;
    case 10:
        image->SetSharpen(IntArg(Arg, 0));
        break;
    case 11:
        image->SetColourMode(static_cast<quint8>(std::clamp(IntArg(Arg, 0), 0, 255)));
        break;
    case 13:
        image->SetTransparency(std::clamp(IntArg(Arg, 255), 0, 255));
        break;
    default: // 3 and 12: the end alone
        break;
    }
}

// ---------------------------------------------------------------------------
// Text and spine

namespace {

// "font;size;style;alignment;colour;text": the text is all after the fifth
// ";", so that it may hold ";" itself.
void ApplySimpleText(TFBTextObject &Text, const QString &Arg) {
    TZuSimpleText f = Text.SimpleFormat;
    const QString colour = Arg.section(u';', 4, 4).trimmed();
    f.FontName = Arg.section(u';', 0, 0);
    f.Size = IntArg(Arg.section(u';', 1, 1), 24);
    f.Style = IntArg(Arg.section(u';', 2, 2), 0);
    f.Alignment = IntArg(Arg.section(u';', 3, 3), 1);
    f.Color = colour.isEmpty() ? kAutomaticTextColor : static_cast<qint32>(HexToWinColor(colour, kNoColor));
    Text.SetSimpleFormat(f);
    Text.SetText(Arg.section(u';', 5), QStringLiteral("simple"));
}

// Editing ends (1, 3 for the spine) and the warnings tip (3 for texts) make
// no undo step and end with the action alone.
constexpr quint8 kTextSteps = ceThumbnail | ceRepaint;

} // namespace

void TFBEdit::TextCommand(quint8 Command, const QString &Arg, TFBTextObject *Text) {
    static constexpr int kActions[] = {28, kNoAction, 29, kNoAction, 30, 30};
    if (Command >= std::size(kActions))
        return;
    TFBTextObject *text = CommandTarget(*this, Text);
    const bool plain = Command == 1 || Command == 3;
    TFBCommandScope scope(*this, ActionOf(kActions, Command), plain ? 0 : kTextSteps, plain ? 0 : 6);
    if (!text)
        return;
    if (!plain)
        scope.Record(2, IdOf(text));
    switch (Command) {
    case 0:
        text->Clear();
        break;
    case 2: {
        const int v = IntArg(Arg, 1);
        text->SetVerticalAlignment(static_cast<quint8>(v >= 0 && v <= 2 ? v : 1));
        break;
    }
    case 3:
        text->ShowWarningTip();
        break;
    case 4:
        ApplySimpleText(*text, Arg);
        break;
    case 5:
        text->SetText(Arg, QStringLiteral("rtf"));
        break;
    default: // 1: editing ends, nothing changes
        break;
    }
}

void TFBEdit::SpineCommand(quint8 Command, const QString &Arg, TFBSpineObject *Spine) {
    static constexpr int kActions[] = {34, kNoAction, 36, kNoAction, 35};
    if (Command >= std::size(kActions))
        return;
    TFBSpineObject *spine = CommandTarget(*this, Spine);
    const bool plain = Command == 1 || Command == 3;
    TFBCommandScope scope(*this, ActionOf(kActions, Command), plain ? 0 : kTextSteps, plain ? 0 : 6, spine);
    if (!spine || plain)
        return;
    scope.Record(2, IdOf(spine));
    switch (Command) {
    case 0:
        spine->Clear();
        break;
    case 2:
        spine->SetSpineType(Arg.section(u';', 0, 0).trimmed());
        spine->SetColor(HexToRgb(Arg.section(u';', 1, 1).trimmed(), kNoColor));
        break;
    case 4:
        spine->SetText(Arg);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Adding an element

bool TFBEdit::RoomForElements(const TFBObjectPage &Page, int Count) {
    if (SpreadHasRoom(Page, Count))
        return true;
    DebugLog(QStringLiteral("the spread is full: %1 more refused").arg(Count));
    LastError = ObjectsTextFmt(QStringLiteral("MsgSpreadFull"), {kMaxPageRecords});
    return false;
}

TFBLayoutObject *TFBEdit::ObjectAdd(quint8 ObjectType, const QString &FileName, float X, float Y, float W, float H,
                                    float Rotate, quint32 States) {
    ShowCurrentSpread();
    ArrangeLayers(1);
    TFBObjectPage *page = ResolveTargetPage(X, Y);
    if (!page || !RoomForElements(*page))
        return nullptr;
    TFBAction action(*this, 4);
    std::unique_ptr<TFBObjectIni> owned;
    TFBObjectIni *record = nullptr;
    TFBLayoutObject *layer = nullptr;
    try {
        owned = std::make_unique<TFBObjectIni>(this, QString(), ObjectType, TopObjectIndex(*this) + 1, page);
        record = owned.get();
        record->WriteValue(objectkeys::Position, PositionToStr(X - page->GetOffset(), Y, W, H, Rotate));
        layer = record->CreateLayer(&LayerImage, 0);
        if (!layer)
            throw EZuError(QStringLiteral("ObjectAdd: no layer for kind %1").arg(ObjectType));
        if (!FileName.isEmpty() && !layer->AssignSource(FileName))
            throw EZuError(QStringLiteral("ObjectAdd: source not assigned: ") + FileName);
        layer->SetStates(static_cast<TFBLayoutObjectStates>(layer->States | States));
        if (layer->HasState(losSelected)) {
            SetSelectedObject(layer);
            if (layer->Frame)
                layer->Frame->InitFromObject();
        }
        page->AddRecord(std::move(owned));
        if (action.Opened())
            RecordUndo(1, 8, record->Id);
        ArrangeLayers(1);
        UpdateThumbnail();
        return layer;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ObjectAdd: ") + QString::fromUtf8(e.what()));
        if (layer && Selected == layer)
            SetSelectedObject(nullptr);
        if (layer && Hover.Object == layer)
            SetHoverObject({});
        // Freeing the record frees its layer and deletes its files.
        if (!owned && record)
            page->RemoveRecord(record);
        owned.reset();
        return nullptr;
    }
}
