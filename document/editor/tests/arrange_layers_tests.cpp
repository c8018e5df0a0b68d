// The z-order of the page view: elements by their records' index, the spine
// and page numbers under the workspace layers, linked elements beside their
// element, and the layers the editor tracks.

#include "document/elements/tests/element_fixture.h"

#include "document/model/object_ini_keys.h"

#include <gtest/gtest.h>

using eltest::ElementDocument;
using eltest::ProbeElement;

namespace {

struct Arranged : ElementDocument {
    ProbeElement &Add(quint8 type, const QString &id, int index = -1) {
        TFBObjectIni &r = spread->left.Add(type, id);
        r.WriteValue(objectkeys::Position, QStringLiteral("50;50;20;20;0"));
        if (index >= 0)
            r.WriteValue(objectkeys::Index, index);
        elements.push_back(std::make_unique<ProbeElement>(view.edit.get(), &r, Layers()));
        return *elements.back();
    }
    // Ids of the layers bottom up; the workspace layers by name.
    QStringList Order() {
        QStringList out;
        TLayerCollection &l = *Layers();
        for (int i = 0; i < l.Count(); ++i) {
            TCustomLayer *layer = l.Items(i);
            if (auto *e = dynamic_cast<TFBLayoutObject *>(layer))
                out << e->Ini->Id;
            else if (layer == view.edit.get())
                out << QStringLiteral("editor");
            else if (layer == view.edit->ToolLayer.get())
                out << QStringLiteral("tool");
            else if (layer == view.edit->GridLayer.get())
                out << QStringLiteral("grid");
            else if (layer == view.edit->DragDropLayer.get())
                out << QStringLiteral("dragdrop");
            else
                out << QStringLiteral("?");
        }
        return out;
    }
    std::vector<std::unique_ptr<ProbeElement>> elements;
};

} // namespace

TEST(ArrangeLayers, RebuildsFromTheRecordsIndex) {
    Arranged a;
    a.Add(otText, QStringLiteral("t"), 50);
    a.Add(otBackground, QStringLiteral("bg"), 0);
    a.Add(otImage, QStringLiteral("i"));     // no index: its current place
    a.Add(otSpine, QStringLiteral("s"), 1);
    a.view.edit->ArrangeLayers(0);
    EXPECT_EQ(a.Order(), QStringList({"bg", "s", "i", "t", "editor", "tool", "grid", "dragdrop"}));
    // Saved back: the indexes are the new places.
    for (const auto &e : a.elements)
        EXPECT_EQ(e->Ini->ReadInteger(objectkeys::Index, -1), e->Index()) << e->Ini->Id.toStdString();
    const TFBLayerInfo &info = a.view.edit->LayerInfo;
    EXPECT_EQ(info.Background.Get(), a.elements[1].get());
    EXPECT_EQ(a.elements[1]->GridLayer, a.view.edit->GridLayer.get());
    EXPECT_EQ(info.TopObject.Get(), a.elements[0].get());
    EXPECT_EQ(info.Project.Get(), a.view.edit.get());
    EXPECT_EQ(info.WorkspaceLayerCount, 4);
}

TEST(ArrangeLayers, KeepsOrderWithSpineAndPageNumbersOnTopAndLinksBeside) {
    Arranged a;
    a.Add(otBackground, QStringLiteral("bg"));
    a.Add(otSpine, QStringLiteral("s"));
    a.Add(otImage, QStringLiteral("i1"));
    a.Add(otPageNumber, QStringLiteral("pn"));
    a.Add(otImage, QStringLiteral("i2"));
    ProbeElement &linked = a.Add(otText, QStringLiteral("cap"));
    linked.Ini->SetLink(QStringLiteral("i1"));
    linked.Ini->SetLinkIndex(1);
    ProbeElement &stray = a.Add(otText, QStringLiteral("x"));
    stray.Ini->SetLink(QStringLiteral("elsewhere"));
    // Tool and grid below the elements: the arrangement puts them back on top.
    a.view.edit->ToolLayer->SendToBack();
    a.view.edit->ArrangeLayers(1);
    EXPECT_EQ(a.Order(), QStringList({"bg", "i1", "cap", "i2", "x", "pn", "s", "editor", "tool", "grid", "dragdrop"}));
    const TFBLayerInfo &info = a.view.edit->LayerInfo;
    EXPECT_EQ(info.Spine.Get(), a.elements[1].get());
    // Just below the spine.
    EXPECT_EQ(info.TopObject.Get(), a.elements[3].get());
    EXPECT_EQ(info.TopArrangementObject.Get(), a.elements[3].get());

    // Elements that may not be arranged cap how far others come forward.
    a.elements[4]->SetStates(a.elements[4]->States | StateBit(losNoArrange)); // i2
    a.elements[5]->SetStates(a.elements[5]->States | StateBit(losNoArrange)); // cap
    a.view.edit->ArrangeLayers(1);
    EXPECT_EQ(info.TopArrangementObject.Get(), a.elements[2].get()); // below cap, the lowest
}

// Whatever tool the view gets, it lies between the editor and the grid, and
// the drag-drop layer stays on top.
TEST(ArrangeLayers, EveryToolTakesItsPlaceAmongTheWorkspaceLayers) {
    Arranged a;
    a.Add(otBackground, QStringLiteral("bg"));
    a.Add(otImage, QStringLiteral("i"));
    TFBEdit &e = *a.view.edit;
    e.ArrangeLayers(0);
    e.SetCreativeMode(true);
    const QStringList expected{"bg", "i", "editor", "tool", "grid", "dragdrop"};
    for (const quint8 tool : {2, 1, 0, 1, 2}) {
        e.SetWorkspaceTool(tool);
        EXPECT_EQ(a.Order(), expected) << "tool " << int(tool);
        EXPECT_EQ(e.LayerInfo.Tool.Get(), e.ToolLayer.get()) << "tool " << int(tool);
    }
    e.SetWorkspaceTool(1);
    for (const bool creative : {false, true}) {
        e.SetCreativeMode(creative);
        EXPECT_EQ(a.Order(), expected) << "creative mode " << creative;
    }
}
