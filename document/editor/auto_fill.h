#pragma once
// TZuAutoFillData: what the quick-fill assistants ask of the editor's
// auto-fill. The assistants keep more of their dialog in it; the editor
// reads only these fields.

#include <QStringList>

struct TZuAutoFillData {
    // True: instead of filling, the effect list goes to the elements of
    // EffectKind on every page of the range.
    bool ApplyEffects = false;
    // True: the range is walked in steps of two pages, one spread at a time.
    bool BySpread = false;
    // Used from the front; each placed picture leaves the list.
    QStringList Pictures;
    // One entry of each, drawn at random, for every page filled.
    QStringList Backgrounds;
    QStringList Layouts;
    int FirstPage = 0;
    int LastPage = 0;
    // 0 every page; 1 and 2 one side of the book only.
    quint8 PageFilter = 0;
    QStringList EffectList;
    quint8 EffectKind = 0;
    // 1 backgrounds mirrored horizontally, 2 vertically, 4 horizontally on
    // right pages only.
    quint8 MirrorFlags = 0;
    // Progress by 0 pictures placed, 1 pages, 2 elements.
    quint8 ProgressMode = 0;
    // One undo step for the whole fill, holding spreads UndoFirst to UndoLast.
    bool RecordUndo = false;
    int UndoFirst = 0;
    int UndoLast = 0;
};
