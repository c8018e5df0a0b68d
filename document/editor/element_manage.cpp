// Removing, stacking and locking elements, and moving them through the
// element clipboard and the system clipboard. Each change opens its action
// and records what it is about to change: the element, the spread, or for a
// removal the removed elements with their files, since a record deletes its
// files when it goes.

#include "document/editor/fb_edit.h"

#include "core/i18n/message_dlg.h"
#include "document/editor/command_scope.h"
#include "document/elements/element_commands.h"
#include "document/model/clipboard_manager.h"

#include <algorithm>

namespace {

// The undo actions of this unit.
enum : int {
    uaObjectDelete = 5,
    uaObjectPaste = 6,
    uaObjectCut = 7,
    uaObjectContentPaste = 8,
    uaObjectArrange = 12,
    uaObjectLock = 13,
    uaObjectAspectRatio = 14,
};

// The snapshot kinds used here.
enum : int { skSpread = 0, skElement = 2, skRemoved = 9 };

// The element with a record that an operation works on: Obj, else the selection.
TFBLayoutObject *Target(const TFBEdit &Edit, TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Obj ? Obj : Edit.Selected;
    return e && e->Ini ? e : nullptr;
}

QString SpreadOf(const TFBEdit &Edit, const TFBLayoutObject *Element) {
    const int index = Element ? Element->SpreadIndex() : -1;
    return QString::number(index >= 0 ? index : Edit.CurrentSpread);
}

int LayerIndex(const TFBEdit &Edit, const TCustomLayer *Layer) {
    const TLayerCollection *layers = Edit.LayerCollection();
    return layers && Layer ? layers->IndexOf(Layer) : -1;
}

// Sets or clears State bits of the element as one undo step (kind 2).
void SetStateBits(TFBEdit &Edit, int Action, TFBLayoutObjectStates Bits, bool On, TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(Edit, Obj);
    if (!e)
        return;
    TFBCommandScope scope(Edit, Action, ceThumbnail);
    scope.Record(skElement, e->Ini->Id);
    e->SetStates(static_cast<TFBLayoutObjectStates>(On ? e->States | Bits : e->States & ~Bits));
    e->SaveToIni();
    // The selection frame shows the element's locks.
    if (e->Frame)
        Edit.UpdateSelectionFrame();
}

} // namespace

void TFBEdit::DeleteObject(bool Confirm, TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(*this, Obj);
    if (!e)
        return;
    if (Confirm && LngMessageDlg(ObjectsText(QStringLiteral("MsgDeleteObject")), mtConfirmation,
                                 MsgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    TFBObjectIni *record = e->Ini;
    TFBObjectPage *page = record->Page;
    if (!page)
        return;
    if (Selected == e)
        ClearSelection();
    const bool all = record->GetKindFlags() & okfDeleteAll;
    QString ids = record->Id;
    if (all) {
        CollectObjectNames(record->ObjectType, ids);
        ids.chop(1);
    }
    TFBCommandScope scope(*this, uaObjectDelete, ceRepaint | ceThumbnail);
    scope.Record(skRemoved, ids);
    if (all)
        RunBatch(ids, DeleteObjectProc, ObjectsText(QStringLiteral("TxtDeleteObjects2")),
                 ObjectsText(QStringLiteral("TxtDeleteObjects")), {}, 0);
    else
        page->RemoveRecord(record);
}

void TFBEdit::ArrangeObject(int Order, TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(*this, Obj);
    if (!e || e->Ini->ObjectType == otBackground || Order < 0 || Order > 3)
        return;
    if (LayerIndex(*this, e) < 0)
        return;
    TFBCommandScope scope(*this, uaObjectArrange, 0);
    scope.Record(skSpread, SpreadOf(*this, e));
    // The elements move between the background and the top arrangement
    // layer (the one under the lowest element that may not be moved).
    ArrangeLayers(1);
    const int at = LayerIndex(*this, e);
    const int top = LayerIndex(*this, LayerInfo.TopArrangementObject.Get());
    const int bottom = LayerIndex(*this, LayerInfo.Background.Get());
    int index = at;
    switch (Order) {
    case 0:
        index = top;
        break;
    case 1:
        index = bottom + 1;
        break;
    case 2:
        index = std::min(top, at + 1);
        break;
    case 3:
        index = std::max(bottom + 1, at - 1);
        break;
    default:
        break;
    }
    if (index >= 0)
        e->SetIndex(index);
    ArrangeLayers(1);
    UpdateThumbnail();
    e->Reload();
}

void TFBEdit::SetObjectLocked(bool On, TFBLayoutObject *Obj) {
    SetStateBits(*this, uaObjectLock, StateBit(losFixedPosition) | StateBit(losFixedSize), On, Obj);
}

void TFBEdit::SetFixedAspectRatio(bool On, TFBLayoutObject *Obj) {
    SetStateBits(*this, uaObjectAspectRatio, StateBit(losFixedAspectRatio), On, Obj);
}

void TFBEdit::CutObject(TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(*this, Obj);
    if (!e || !ClipboardManager)
        return;
    TFBCommandScope scope(*this, uaObjectCut, 0);
    scope.Record(skSpread, SpreadOf(*this, e));
    ClipboardManager->Clear();
    // The record deletes its files when it goes: they are copied first.
    ClipboardManager->Copy(*e->Ini);
    DeleteObject(false, e);
}

void TFBEdit::CopyObject(TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(*this, Obj);
    if (!e || !ClipboardManager)
        return;
    ClipboardManager->Clear();
    ClipboardManager->Copy(*e->Ini);
    // Paste is enabled now.
    Changed(pcCommands, pcPages);
}

void TFBEdit::PasteObject(bool Select) {
    if (!ClipboardManager)
        return;
    ShowCurrentSpread();
    TFBCommandScope scope(*this, uaObjectPaste, ceThumbnail);
    scope.Record(skSpread, QString::number(CurrentSpread));
    // The top arrangement layer of the view as it is now.
    ArrangeLayers(1);
    TFBObjectIni *pasted = ClipboardManager->Paste();
    if (Select && pasted && pasted->Layer)
        SetSelectedObject(pasted->Layer.get());
    ArrangeLayers(1);
}

void TFBEdit::CopyObjectContent(TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(*this, Obj);
    if (!e)
        return;
    e->Ini->CopyContent();
    Changed(pcCommands, pcPages);
}

void TFBEdit::PasteObjectContent(TFBLayoutObject *Obj) {
    TFBLayoutObject *e = Target(*this, Obj);
    if (!e)
        return;
    TFBCommandScope scope(*this, uaObjectContentPaste, ceThumbnail | ceRepaint);
    scope.Record(skElement, e->Ini->Id);
    e->Ini->PasteContent();
}

bool TFBEdit::HasObjectsOfType(quint8 Type) const {
    const QList<TFBObjectIni *> records = AllRecords();
    return std::any_of(records.begin(), records.end(), [&](const TFBObjectIni *r) { return r->ObjectType == Type; });
}
