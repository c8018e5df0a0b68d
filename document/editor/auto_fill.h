#pragma once
// TZuAutoFillData: one request to the editor's auto-fill. The tools panel,
// the image browser, the library panel with its template insert dialog and
// the assistants fill it; the editor reads the page range, the lists, the
// page filter, the mirror flags and the progress and undo settings. The
// rest is what the assistants keep of their dialog with it.
//
// Names used elsewhere for the same fields are given in the comments.

#include <QString>
#include <QStringList>

struct TZuAutoFillData {
    // (ElementMode) True: instead of filling, the effect list goes to the
    // elements of EffectKind on every page of the range.
    bool ApplyEffects = false;
    // (DoublePages) True: the range is walked in steps of two pages, one
    // spread at a time; set for double-page templates.
    bool BySpread = false;
    // Used from the front; each placed picture leaves the list.
    QStringList Pictures;
    // One entry of each, drawn at random, for every page filled. Empty: none.
    QStringList Backgrounds;
    QStringList Layouts;
    // Always 0.
    quint8 Reserved = 0;
    // Pages of the range (insert dialog) or of the project (quick fill).
    int PageCount = 0;
    int FirstPage = 0;
    int LastPage = 0;
    // (Skip) 0 every page; 1 and 2 one side of the book only.
    quint8 PageFilter = 0;
    // (ElementValue) the command value of the element mode: its effect list.
    QStringList EffectList;
    // (ElementType) the element kind the effects go to.
    quint8 EffectKind = 0;
    // (Mirror) 1 backgrounds mirrored horizontally, 2 vertically, 4
    // horizontally on right pages only.
    quint8 MirrorFlags = 0;
    // Progress by 0 pictures placed, 1 pages, 2 elements.
    quint8 ProgressMode = 0;
    // One undo step for the whole fill, holding spreads UndoFirst to UndoLast.
    bool RecordUndo = false;
    int UndoFirst = 0;
    int UndoLast = 0;

    // --- The quick assistant's texts and modes
    // Pages of the template project ("{pages}").
    int TemplatePages = 0;
    // Pictures the template project needs ("{images}"); 0: no limit.
    int ImageCount = 0;
    QString TemplateName; // "{template}"
    QString Description;  // "{description}"
    // 0 quick fill, 1 fill a template project, 2 edit a picture collection.
    quint8 AssistantMode = 0;
    // 3: the start assistant prepared the record for a template project.
    quint8 AssistantOption = 0;
    // Where the assistant's picture browser opens first.
    QString PictureFolder;
};

// The lists hold values, so freeing only empties them.
inline void FreeAutoFillData(TZuAutoFillData &Data) {
    Data.Pictures.clear();
    Data.Backgrounds.clear();
    Data.Layouts.clear();
    Data.EffectList.clear();
}
