#pragma once
// TSVGStyleSheet: one style class of a vector document, written as
// ".name{key:value;key:value;}". Items keep their order and may repeat; a
// "merge:other;" item puts the items of an earlier sheet in front of its own,
// so a key both have reads (GetValue) the merged value but is applied
// (ApplyStyle walks all items) with the sheet's own. Keys and values are
// taken as written: no trimming, apostrophes dropped from values. The
// merged items are taken when the sheet is read and never written back:
// GetText gives the sheet as it was written, so saving and reading it again
// does not add another copy of them.

#include <QRgb>
#include <QString>
#include <QStringList>

#include <vector>

class TChunkMgr;
class TSVGImage;

struct TSVGStyleSheetItem {
    QString Name;
    QString Value;
    bool operator==(const TSVGStyleSheetItem &) const = default;
};
using TSVGStyleSheetItems = std::vector<TSVGStyleSheetItem>;

class TSVGStyleSheet {
public:
    TSVGStyleSheet(TSVGImage *Image, const QString &Text);
    // A sheet read from its binary record.
    TSVGStyleSheet(TSVGImage *Image, TChunkMgr &Stream);
    virtual ~TSVGStyleSheet() = default;

    virtual void LoadFromStream(TChunkMgr &Stream);
    virtual void SaveToStream(TChunkMgr &Stream) const;

    // ".name{items}" with the sheet's own items (not the merged ones).
    QString GetText() const;
    // "key:value;" for every item from First on.
    QString ItemsText(size_t First = 0) const;
    // The first item of that name (case-sensitive); "" when none.
    QString GetValue(const QString &Name) const;
    // GetValue as a colour, always opaque.
    QRgb GetColor(const QString &Name) const;
    // Every item of Other replaces the first own item of its name or is appended.
    void MergeFrom(const TSVGStyleSheet &Other);
    // Names matched without case; the last item of that name (the one
    // ApplyStyle ends with) takes the given name's spelling and the value. A
    // name that only a merged item has gets an item of the sheet's own.
    // Applies the sheet afterwards.
    void SetValues(const QStringList &Names, const QStringList &Values);
    void BackupItems() { Backup = Items; }
    void RestoreItems();
    // Re-applies the sheet to every element of the document (gradients
    // re-read their stop colours); the "svg" sheet also sets the size.
    void Apply();
    void ApplyRootStyle();

    TSVGImage *Image;
    QString Name;
    TSVGStyleSheetItems Items;
    TSVGStyleSheetItems Backup;
    // The first MergedCount items came from the merged sheet.
    size_t MergedCount = 0;
};
