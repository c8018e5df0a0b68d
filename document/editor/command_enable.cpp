// What the menus of the main window may offer: the element commands and the
// spread commands as the editor's state allows them, and the warning test
// of the project check.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/util/clipboard.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "document/elements/layout_effect_manager.h"
#include "document/model/clipboard_manager.h"
#include "document/model/double_page.h"
#include "document/model/object_ini_keys.h"

#include <algorithm>

namespace {

// True when the bit StateBit gives for State is set in the element's States mask.
bool Has(const TFBLayoutObject &Element, TFBLayoutObjectState State) { return Element.States & StateBit(State); }

// Gives -1 when either pointer is null, otherwise whatever IndexOf returns for Layer.
int IndexIn(const TLayerCollection *Layers, const TCustomLayer *Layer) {
    return Layers && Layer ? Layers->IndexOf(Layer) : -1;
}

// An entry of the allowed page counts; -1 when it is not a number.
int PageCountEntry(const QStringList &List, qsizetype At) {
    // An index out of range gives -1, including At = -1, which a caller asking for the last entry
    // of an empty list passes.
    if (At < 0 || At >= List.size())
        return -1;
    qint32 v = 0;
    // The entry is trimmed before parsing, so " 24 " gives 24; text that ParseIntText rejects
    // gives -1.
    return ParseIntText(QStringView(List[At]).trimmed(), v) ? v : -1;
}

} // namespace

// Checks command Code against Obj, or against the selected element when Obj is null. Codes 3 and
// 24 are settled before any element is needed; every other code needs one. An exception never
// leaves this method: it becomes false, and a std::exception is logged.
bool TFBEdit::CanExecute(int Code, TFBLayoutObject *Obj) const {
    try {
        TFBLayoutObject *e = Obj ? Obj : Selected;
        // The commands that are not about one element.
        switch (Code) {
        // Code 3 needs a clipboard manager that holds something. It is refused on a double page
        // whose options carry poNoCreativeMode; any other current spread, or none, allows it.
        case 3: {
            if (!ClipboardManager || ClipboardManager->IsEmpty())
                return false;
            const TFBDoublePage *spread = dynamic_cast<const TFBDoublePage *>(GetCurrentDoublePage());
            return !(spread && (spread->GetPageOptions() & poNoCreativeMode));
        }
        // Code 24 needs all four conditions. There must be no otPageNumber element yet and more
        // than two pages. The style ini must not have "nopagenumbers" = 1 under "controls"; a
        // missing StyleIni counts as not set. The product code must be "00".
        case 24:
            return !HasObjectsOfType(otPageNumber) && GetPageCount() > 2 &&
                   !(StyleIni && StyleIni->ReadString(QStringLiteral("controls"), QStringLiteral("nopagenumbers"))
                                         .trimmed() == QLatin1String("1")) &&
                   GetProductCode() == QLatin1String("00");
        default:
            break;
        }
        // The codes left need a target element; codes outside 0..25 and the gap 16..20 are refused
        // here, so the switch below never sees them.
        if (!e || Code < 0 || Code > 25 || (Code >= 16 && Code <= 20))
            return false;
        // An element without an Ini counts as otUnknown, which matches none of the type tests
        // below.
        const quint8 type = e->Ini ? e->Ini->ObjectType : static_cast<quint8>(otUnknown);
        switch (Code) {
        case 0: return true;
        case 1:
        case 2: return !Has(*e, losNoCopyPaste);
        case 4: return !Has(*e, losNoDelete);
        // False for an element without an Ini, or one whose Data entry reads empty.
        case 5: return e->Ini && !e->Ini->ReadString(objectkeys::Data).isEmpty();
        // Text and spine elements accept text or RTF from the clipboard, pictures accept a bitmap,
        // and every other type is refused.
        case 6:
            if (type == otText || type == otSpine)
                return ClipboardHasText() || ClipboardHasRtf();
            return type == otImage && ClipboardHasBitmap();
        case 7: return !Has(*e, losNoArrange);
        case 8:
        case 9: {
            // The element must sit at least two places above the background layer. With the
            // background at index 2, the element needs index 4 or more. With no background, that
            // index is -1, so any index from 1 up passes.
            const TLayerCollection *layers = LayerCollection();
            const int at = IndexIn(layers, e);
            return at >= 0 && at > IndexIn(layers, LayerInfo.Background.Get()) + 1;
        }
        case 10:
        case 11: {
            const TLayerCollection *layers = LayerCollection();
            const int at = IndexIn(layers, e);
            // The element must lie below TopArrangementObject; when that layer is missing its
            // index is -1 and no element qualifies.
            return at >= 0 && at < IndexIn(layers, LayerInfo.TopArrangementObject.Get());
        }
        case 12: return Has(*e, losFixedPosition) || Has(*e, losSuperFixedPosition);
        case 13: return Has(*e, losFixedAspectRatio);
        case 14:
        case 15: return !Has(*e, losSuperFixedPosition);
        case 21: return type == otImage;
        // A nonzero AllowedSlots on the effect manager is enough; an element without an effect
        // manager is refused.
        case 22: return e->EffectManager && e->EffectManager->AllowedSlots != 0;
        case 23: return e->EffectManager && e->EffectManager->HasEffects();
        case 25:
            // Elements of any other type always pass; clipart is refused only when the product
            // setting noclipartedit under engine reads 1 after trimming.
            return type != otClipart ||
                   ReadProductSetting(QStringLiteral("noclipartedit"), QStringLiteral("engine")).trimmed() !=
                       QLatin1String("1");
        default: return false;
        }
    } catch (const std::exception &ex) {
        // A failure while testing counts as disabled, so building a menu never raises from here.
        DebugLog(QStringLiteral("CanExecute: ") + QString::fromUtf8(ex.what()));
        return false;
    } catch (...) {
        return false;
    }
}

// Decides spread commands 0 to 7 from several inputs: the project layout L, the current spread's
// part and index, creative mode, and the allowed page counts. Without a project everything is
// refused.
bool TFBEdit::CanExecutePageCommand(int Code) const {
    if (NoProject)
        return false;
    const int L = BookFormat.ProjectLayout;
    // Layout 3 allows only codes 0 and 4 to 7, without looking at the current spread.
    if (L == 3)
        return Code == 0 || (Code >= 4 && Code <= 7);
    const TFBSpread *current = GetCurrentDoublePage();
    if (!current)
        return false;
    const int n = static_cast<int>(Spreads.size());
    // A CurrentSpread of -1 stands for the last spread: with 10 spreads c becomes 9.
    const int c = CurrentSpread == -1 ? n - 1 : CurrentSpread;
    const int p = current->Place().Part;
    const TFBDoublePage *spread = dynamic_cast<const TFBDoublePage *>(current);
    // A double page with poNoCreativeMode disables the creative-mode codes 0 to 3 even while
    // CreativeMode is set.
    const bool NC = spread && (spread->GetPageOptions() & poNoCreativeMode);
    const bool creative = !NC && CreativeMode;
    const bool middle = p == spMiddle;
    const int pages = GetPageCount();
    // An empty AllowedPageCounts makes listed false, and codes 6 and 7 then refuse.
    const bool listed = !AllowedPageCounts.isEmpty();

    switch (Code) {
    case 0:
        // Layout 1 needs the first or last part for code 0; other layouts accept any part but the
        // middle. Both also need creative mode.
        if (L == 1)
            return (p == spFirst || p == spLast) && creative;
        return p != spMiddle && creative;
    case 1: return middle && L <= 1 && creative;
    case 2: return ((L == 0 && (middle || p == spLast)) || (L == 1 && middle)) && creative;
    case 3: return ((L == 0 && (p == spFirst || middle)) || (L == 1 && middle)) && creative;
    case 4:
        switch (L) {
        // Example for layout 0 with n = 10: code 4 accepts a middle spread with index 3 to 8, and
        // code 5 below accepts one with index 2 to 7.
        case 0: return middle && c > 2 && c < n - 1;
        case 1: return middle && c > 1 && c < n - 1;
        default: return c > 1 && c < n;
        }
    case 5:
        switch (L) {
        case 0: return middle && c > 1 && c < n - 2;
        case 1: return middle && c > 0 && c < n - 2;
        default: return c > 0 && c < n - 1;
        }
    case 6: {
        int s = StyleStep();
        // For a four-page book whose style supports flyers, the step is halved but kept at least
        // 1: a step of 2 becomes 1, and a step of 1 stays 1.
        if (StyleFlyerSupport() && pages == 4)
            s = std::max(1, s / 2);
        // The page count must exceed the first allowed entry, and the step must fit after the
        // current spread. With s = 2 and n = 10, c must be below 8, and above 1 under layout 0 or
        // above 0 otherwise. An unparsable first entry gives -1, which any page count of zero or
        // more passes.
        const int minimum = PageCountEntry(AllowedPageCounts, 0);
        return minimum < pages && listed && c > (L == 0 ? 1 : 0) && c + s < n;
    }
    case 7: {
        // The page count must be below the last allowed entry. Layouts 0 and 1 then need a spread
        // after the current one; other layouts need one before it.
        const int maximum = PageCountEntry(AllowedPageCounts, AllowedPageCounts.size() - 1);
        if (!(maximum > pages && listed))
            return false;
        return L <= 1 ? c < n - 1 : c > 0;
    }
    default: return false;
    }
}

bool TFBEdit::HasWarnings(TFBWarningStates Ignored) const {
    // True as soon as one double page reports a warning that Ignored does not mask; spreads of
    // other kinds are skipped.
    return std::any_of(Spreads.begin(), Spreads.end(), [&](const std::unique_ptr<TFBSpread> &s) {
        const TFBDoublePage *spread = dynamic_cast<const TFBDoublePage *>(s.get());
        return spread && spread->HasWarnings(Ignored);
    });
}
