#pragma once
// Editors beside the open one: TFBPreview shows the open project's spreads
// read-only (whole with the bleed, or trimmed to the final size),
// TFBWorkspaceOverview shows them whole as the overview draws elements, and
// TFBTempEdit builds a project of its own in a working folder of its own for
// the dialogs that need one.
//
// A preview owns nothing of what it shows: spreads, records, style and
// overlay entries stay the open editor's. The open editor empties its
// previews before its spread list or style changes under them
// (EmptyPreviews), and tells them of every record that goes (RecordGoing),
// whose layers they drop at once.

#include "core/environment/placeholders.h"
#include "document/editor/fb_edit.h"

#include <QList>
#include <QString>

class TFBPreview : public TFBEdit {
public:
    // Mode 0: the whole spread with its bleed; 1: trimmed to the final size.
    TFBPreview(TFBEdit &Edit, quint8 Mode, TImage32 *View);
    ~TFBPreview() override;

    // The element layers by their records' "index", then the preview's own
    // layer, the tool layer, the grid and the drop layer on top.
    void ArrangeLayers(int Mode, TImage32 *View = nullptr) override;
    void Navigate(int Index, bool Select = true) override;
    // The shown spreads, style and overlay entries are let go (not freed).
    void Clear() override;
    // Lets go of the shown project: the layers on the view go, the spreads,
    // style and overlay entries are dropped without freeing; nothing is
    // shown afterwards.
    void Empty();
    // The open editor frees Record: its layers on the view go now.
    void ForgetRecord(const TFBObjectIni &Record);

    TFBEdit *Edit = nullptr; // the editor shown; none once emptied
    quint8 Mode = 0;

protected:
    // LayerMode: how the spreads' elements draw (2 preview, 3 overview).
    TFBPreview(TFBEdit &Edit, quint8 Mode, TImage32 *View, quint8 LayerMode);
};

// Whole spreads as the workspace overview draws them (layer mode 3).
class TFBWorkspaceOverview : public TFBPreview {
public:
    TFBWorkspaceOverview(TFBEdit &Edit, TImage32 *View);
    void Navigate(int Index, bool Select = true) override;
};

// What a temporary editor changes of the process and gives back when it
// goes: {_tmp} points at {wtmp}/tempproject, the open editor's undo, redo and
// element clipboard folders are set aside, and the placeholder table is put
// back as it was. It is the temporary editor's first base, so that it is
// set up before the editor part and undone after the editor part is gone.
class TFBTempFolders {
public:
    TFBTempFolders(const TFBTempFolders &) = delete;
    TFBTempFolders &operator=(const TFBTempFolders &) = delete;

protected:
    // Raises EZuError when another temporary editor lives or there is no
    // working folder.
    TFBTempFolders();
    ~TFBTempFolders();

    QString PreviousTmp_;

private:
    // The set-aside folders back in place (whatever this editor left there goes).
    void PutBack();
    QList<TVirtualPath> savedPaths_;
    QList<QPair<QString, QString>> setAside_; // folder, where it waits
};

// An editor with a working folder of its own. Only one may live at a time;
// while it lives the open project is neither saved nor cleared (its records
// find their files through {home}, which this editor's projects point
// elsewhere).
class TFBTempEdit : private TFBTempFolders, public TFBEdit {
public:
    TFBTempEdit(TImage32 *View, TLayerCollection *LayerCollection);
    ~TFBTempEdit() override;

    // The folder {_tmp} named before this editor was made.
    const QString &PreviousTmp() const { return PreviousTmp_; }
    // The temporary editor that lives now, if any.
    static TFBTempEdit *Current();
};
