#pragma once
// What the editor asks of the navigator strip below the page view. The
// strip is a widget; the document reaches it only through this interface,
// which the window that owns the strip installs on the editor.

class TFBDoublePage;

class IFBSpreadNavigator {
public:
    virtual ~IFBSpreadNavigator() = default;

    virtual void BeginUpdate() = 0;
    virtual void EndUpdate(bool Reselect, bool Invalidate) = 0;
    virtual void AddSpread(TFBDoublePage *Spread) = 0;
    virtual void InsertCell(int Index, TFBDoublePage *Spread, bool Refresh) = 0;
    virtual void DeleteCell(int Index) = 0;
    virtual void Clear() = 0;
    // MoveSpread false: only the cell moves (the editor has moved the spread).
    virtual void MoveThumb(int FromIndex, int ToIndex, bool MoveSpread) = 0;
    virtual void SelectIndex(int Index, bool Notify) = 0;
    virtual void Select(int Index) = 0;
    virtual void SelectIndexIfChanged(int Index) = 0;
    virtual void RefreshCell(int Index) = 0;
    // Paints the cell again with the thumbnail its spread holds now.
    virtual void RepaintCell(int Index) = 0;
    virtual void RefreshChanged() = 0;
    virtual void UpdateHints() = 0;
    virtual int SelectedIndex() const = 0;
    virtual int CellCount() const = 0;
};
