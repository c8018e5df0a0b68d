// The z-order of the page view's layers: the element layers of the current
// spread at the bottom, then the four workspace layers (editor, tool, grid,
// drag-drop).

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "document/editor/spread_update.h"

#include <algorithm>

namespace {

TFBLayoutObject *Element(TCustomLayer *Layer) {
    auto *e = dynamic_cast<TFBLayoutObject *>(Layer);
    return e && e->Ini ? e : nullptr;
}

bool IsKind(TFBLayoutObject *E, quint8 Type) { return E && E->Ini->ObjectType == Type; }

// A background lies under the page's elements, whatever their indices say
// (an element sent to the back of a spread without backgrounds holds the
// index a background made later is given); the others keep their order.
void KeepBackgroundsUnder(std::vector<TFBLayoutObject *> &Elements) {
    std::stable_partition(Elements.begin(), Elements.end(),
                          [](TFBLayoutObject *e) { return IsKind(e, otBackground); });
}

} // namespace

void TFBEdit::ArrangeLayers(int Mode, TImage32 *OtherView) {
    TImage32 *view = OtherView ? OtherView : View;
    TLayerCollection *layers = OtherView ? &OtherView->Layers() : LayerCollection();
    if (!layers)
        return;
    const TFBViewUpdate update(view);

    LayerInfo = TFBLayerInfo();
    LayerInfo.DragDrop = DragDropLayer.get();
    LayerInfo.Grid = GridLayer.get();
    LayerInfo.Project = this;
    LayerInfo.Tool = ToolLayer.get();
    LayerInfo.WorkspaceLayerCount = 4;
    const TCustomLayer *workspace[] = {this, ToolLayer.get(), GridLayer.get(), LayerInfo.DragDrop.Get()};
    const auto isWorkspace = [&](const TCustomLayer *l) {
        return l && std::find(std::begin(workspace), std::end(workspace), l) != std::end(workspace);
    };

    // Layers that are neither elements nor the editor's stay underneath.
    std::vector<TCustomLayer *> others;
    std::vector<TFBLayoutObject *> elements;
    for (int i = 0; i < layers->Count(); ++i) {
        TCustomLayer *l = layers->Items(i);
        if (isWorkspace(l))
            continue;
        if (TFBLayoutObject *e = Element(l))
            elements.push_back(e);
        else
            others.push_back(l);
    }

    if (Mode == 0) {
        std::vector<std::pair<int, TFBLayoutObject *>> keyed;
        for (TFBLayoutObject *e : elements)
            keyed.emplace_back(e->Ini->ReadInteger(objectkeys::Index, e->Index()), e);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        elements.clear();
        for (const auto &k : keyed)
            elements.push_back(k.second);
        KeepBackgroundsUnder(elements);
    } else {
        std::vector<TFBLayoutObject *> ordinary, top;
        for (TFBLayoutObject *e : elements) {
            if (IsKind(e, otSpine) || IsKind(e, otPageNumber)) {
                // The first one met ends up highest.
                top.insert(top.begin(), e);
                if (IsKind(e, otSpine))
                    LayerInfo.Spine = e;
            } else {
                ordinary.push_back(e);
            }
        }
        KeepBackgroundsUnder(ordinary);
        elements = ordinary;
        elements.insert(elements.end(), top.begin(), top.end());
        // Linked elements stand beside the element they belong to.
        const std::vector<TFBLayoutObject *> walk = elements;
        for (TFBLayoutObject *e : walk) {
            const QString link = e->Ini->GetLink();
            if (link.isEmpty() || link == e->Ini->Id)
                continue;
            const auto target = std::find_if(elements.begin(), elements.end(),
                                             [&](TFBLayoutObject *t) { return t->Ini->Id == link; });
            if (target == elements.end())
                continue;
            const TFBLayoutObject *t = *target;
            elements.erase(std::find(elements.begin(), elements.end(), e));
            const qsizetype at = std::find(elements.begin(), elements.end(), t) - elements.begin();
            const qsizetype pos = std::clamp<qsizetype>(at + e->Ini->GetLinkIndex(), 0,
                                                        static_cast<qsizetype>(elements.size()));
            elements.insert(elements.begin() + pos, e);
        }
    }

    try {
        std::vector<TCustomLayer *> order(others.begin(), others.end());
        order.insert(order.end(), elements.begin(), elements.end());
        for (const TCustomLayer *w : workspace)
            if (w && layers->IndexOf(w) >= 0)
                order.push_back(const_cast<TCustomLayer *>(w));
        for (int i = 0; i < static_cast<int>(order.size()); ++i)
            if (layers->IndexOf(order[static_cast<size_t>(i)]) != i)
                layers->Move(order[static_cast<size_t>(i)], i);
        for (TFBLayoutObject *e : elements)
            e->SaveToIni();

        const int editorIndex = layers->IndexOf(this);
        const int spineIndex = LayerInfo.Spine.Get() ? layers->IndexOf(LayerInfo.Spine.Get()) : -1;
        const int topIndex = (spineIndex >= 0 ? spineIndex : editorIndex) - 1;
        LayerInfo.TopObject = topIndex >= 0 ? layers->Items(topIndex) : nullptr;
        LayerInfo.TopArrangementObject = LayerInfo.TopObject;
        for (int i = topIndex; i > 0; --i) {
            if (TFBLayoutObject *e = Element(layers->Items(i)); e && e->HasState(losNoArrange))
                LayerInfo.TopArrangementObject = layers->Items(i - 1);
        }

        TFBLayoutObject *background = nullptr;
        for (TFBLayoutObject *e : elements) {
            e->GridLayer = nullptr;
            if (IsKind(e, otBackground))
                background = e;
        }
        if (background) {
            background->GridLayer = GridLayer.get();
            LayerInfo.Background = background;
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ArrangeLayers: ") + QString::fromUtf8(e.what()));
    }
}
