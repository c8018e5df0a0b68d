/*
 * Maps script-side element states onto the editor's state bits and registers the editor's own
 * types and element-adding routine with the script engine. A script passes its states as a set of
 * enum ordinals. The registered routine first folds that set into a mask with bit i for ordinal i.
 * ScriptStatesToObjectStates then moves each bit to the element's state bit, and the result goes
 * to the owning editor.
 */
#include "document/editor/fb_script.h"

#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"

#include <array>

namespace {

// Script ordinal -> element state bit.
constexpr std::array<int, 11> kStateBits = {
    0,  // losSelected
    1,  // losSelectedCM
    2,  // losSelectable
    3,  // losFixedPosition
    4,  // losSuperFixedPosition
    5,  // losFixedSize
    6,  // losSizeResizeH
    8,  // losFixedAspectRatio
    9,  // losNoCopyPaste
    11, // losNoDelete
    12, // losNoArrange, spelt "losNoArrangment" by scripts
};

} // namespace

// Each input bit i becomes bit kStateBits[i]. For example, losFixedAspectRatio (ordinal 7) plus
// losNoDelete (ordinal 9) is 0x280 in and bits 8 and 11, 0x900, out. Input bits above 10 are
// dropped, and output bits 7 and 10 are never set.
quint32 ScriptStatesToObjectStates(quint32 ScriptStates) {
    quint32 out = 0;
    for (size_t i = 0; i < kStateBits.size(); ++i)
        if (ScriptStates & (1u << i))
            out |= 1u << kStateBits[i];
    return out;
}

TFBScript::TFBScript(TFBEdit *Edit) : Edit(Edit) {
    Translations().SetLanguageFile(ExpandPath(QStringLiteral("{customlng}")));
}

void TFBScript::RegisterHostFunctions(pascal::Registrar &r) {
    TZuScriptEngine::RegisterHostFunctions(r);
    r.AddType(QStringLiteral("TFBObjectType"),
              QStringLiteral("(otBackground, otImage, otText, otSpine, otClipart, otLine, "
                             "otCalendarium, otDynamic, otShape, otPageNumber, otStaticImage, "
                             "otUnknown)"));
    // The order of these names fixes the ordinals that kStateBits is indexed by. A name added or
    // moved here shifts every mapping after it.
    r.AddType(QStringLiteral("TFBLayoutObjectState"),
              QStringLiteral("(losSelected, losSelectedCM, losSelectable,losFixedPosition, "
                             "losSuperFixedPosition, losFixedSize, losSizeResizeH, "
                             "losFixedAspectRatio, losNoCopyPaste, losNoDelete, "
                             "losNoArrangment)"));
    r.AddType(QStringLiteral("TFBLayoutObjectStates"), QStringLiteral("set of TFBLayoutObjectState"));
    r.AddRoutine(QStringLiteral("procedure ObjectAddFromScript(AObjectType: TFBObjectType; "
                                "const AFileName: WideString; AXMM, AYMM, AWMM, AHMM, ARotate: "
                                "Single; AStates: TFBLayoutObjectStates);"),
                 [this](pascal::NativeCall &c) {
                     // Argument 7 is the script set. Each of its ordinals 0 to 10 becomes bit i of
                     // the mask. An empty handle gives no states at all.
                     const pascal::Value set = c.Arg(7);
                     quint32 states = 0;
                     for (int i = 0; i < static_cast<int>(kStateBits.size()); ++i)
                         if (set.h && set.SetPtr()->Has(i))
                             states |= 1u << i;
                     // With no owning editor the call does nothing. Either way the procedure
                     // returns an empty value.
                     if (Edit)
                         Edit->ObjectAddFromScript(
                             static_cast<quint8>(c.Int(0)), c.Str(1), static_cast<float>(c.Float(2)),
                             static_cast<float>(c.Float(3)), static_cast<float>(c.Float(4)),
                             static_cast<float>(c.Float(5)), static_cast<float>(c.Float(6)),
                             ScriptStatesToObjectStates(states));
                     return pascal::Value();
                 });
}
