/*
 * Parses a sheet's text into ordered name and value items, can take another sheet's items in
 * front, and writes the sheet back without them. Edits go through SetValues or MergeFrom, and
 * BackupItems and RestoreItems undo them. Apply pushes the items into every element of the owning
 * document. When a sheet is read, the document's FindStyleSheet supplies the sheet to merge.
 */
#include "graphics/vector/svg_style_sheet.h"

#include "core/util/colors.h"
#include "graphics/vector/svg_image.h"
#include "graphics/vector/svg_units.h"

#include <algorithm>

TSVGStyleSheet::TSVGStyleSheet(TSVGImage *Image, const QString &Text) : Image(Image) {
    // Text.mid(1) drops the first character, the dot, without checking it; with no brace the rest
    // of the text is the name and the sheet has no items.
    const qsizetype brace = Text.indexOf(u'{');
    if (brace < 0) {
        Name = Text.mid(1);
        return;
    }
    Name = Text.mid(1, brace - 1);
    QString body = Text.mid(brace + 1);

    const qsizetype merge = body.indexOf(QLatin1String("merge:"));
    if (merge >= 0) {
        const qsizetype from = merge + 6;
        const qsizetype semi = body.indexOf(u';', from);
        // The merged sheet's name runs from after "merge:" to the next ";" or the end. The
        // "merge:" item stays in the body as an own item, so GetText writes it back and reading
        // the text again merges again.
        const QString other = body.mid(from, semi < 0 ? -1 : semi - from);
        if (Image != nullptr)
            if (const TSVGStyleSheet *sheet = Image->FindStyleSheet(other)) {
                // All of the other sheet's items, its merged ones too, go first, and MergedCount
                // counts them. An unknown name or a sheet without a document merges nothing.
                body.prepend(sheet->ItemsText());
                MergedCount = sheet->Items.size();
            }
    }

    // Key up to ":", value up to ";", until the closing brace; a last item
    // without ";" ends at the brace (or the end of the text).
    const qsizetype last = body.size() - 1;
    qsizetype pos = 0;
    // Example: "a:1;b:'x'}" gives a=1 and b=x; with "a:1;}" pos reaches the brace's index and the
    // loop stops.
    while (pos < last) {
        const qsizetype colon = body.indexOf(u':', pos);
        if (colon < 0)
            break;
        qsizetype semi = body.indexOf(u';', colon + 1);
        const bool closed = semi >= 0;
        if (!closed)
            semi = body.endsWith(u'}') ? last : body.size();
        QString value = body.mid(colon + 1, semi - colon - 1);
        value.remove(u'\'');
        Items.push_back({body.mid(pos, colon - pos), value});
        if (!closed)
            break;
        pos = semi + 1;
    }
}

QString TSVGStyleSheet::GetText() const {
    return QStringLiteral(".") + Name + u'{' + ItemsText(MergedCount) + u'}';
}

QString TSVGStyleSheet::ItemsText(size_t First) const {
    QString s;
    for (size_t i = First; i < Items.size(); ++i)
        s += Items[i].Name + u':' + Items[i].Value + u';';
    return s;
}

QString TSVGStyleSheet::GetValue(const QString &Name) const {
    for (const TSVGStyleSheetItem &item : Items)
        if (item.Name == Name)
            return item.Value;
    return QString();
}

QRgb TSVGStyleSheet::GetColor(const QString &Name) const {
    return HexToRgb(GetValue(Name), 0) | 0xFF000000u;
}

void TSVGStyleSheet::MergeFrom(const TSVGStyleSheet &Other) {
    // Copying first keeps the loop valid when Other is this sheet, since push_back could
    // reallocate the vector being walked.
    const TSVGStyleSheetItems incoming = Other.Items; // Other may be this sheet
    for (const TSVGStyleSheetItem &item : incoming) {
        bool found = false;
        for (TSVGStyleSheetItem &own : Items)
            if (own.Name == item.Name) {
                own.Value = item.Value;
                found = true;
                break;
            }
        if (!found)
            Items.push_back(item);
    }
}

void TSVGStyleSheet::SetValues(const QStringList &Names, const QStringList &Values) {
    const qsizetype n = std::min(Names.size(), Values.size());
    for (qsizetype i = 0; i < n; ++i) {
        // rend() minus the reverse iterator is the item's index plus one, so only items at index
        // MergedCount or later are overwritten: with two merged items, a match at index 1 is kept
        // and a new item is appended.
        auto last = std::find_if(Items.rbegin(), Items.rend(), [&](const TSVGStyleSheetItem &item) {
            return item.Name.compare(Names[i], Qt::CaseInsensitive) == 0;
        });
        // A merged item is not written: the edit goes into an own one.
        if (last != Items.rend() && size_t(Items.rend() - last) > MergedCount)
            *last = {Names[i], Values[i]};
        else
            Items.push_back({Names[i], Values[i]});
    }
    Apply();
}

void TSVGStyleSheet::RestoreItems() {
    // Restores at most as many items as the sheet has now: a backup of 5 with 3 current items
    // brings back only the first 3.
    const size_t n = std::min(Items.size(), Backup.size());
    TSVGStyleSheetItems restored(Backup.begin(), Backup.begin() + static_cast<std::ptrdiff_t>(n));
    Items = std::move(restored);
    MergedCount = std::min(MergedCount, Items.size());
}

void TSVGStyleSheet::Apply() {
    if (Image == nullptr)
        return;
    for (const auto &obj : Image->Objects) {
        // Gradients are rebuilt from their stops instead of being styled.
        if (obj->IsGradient())
            obj->Finish();
        else
            obj->ApplyStyle(*this, true);
    }
    if (Name == QLatin1String("svg"))
        ApplyRootStyle();
}

void TSVGStyleSheet::ApplyRootStyle() {
    if (Image == nullptr)
        return;
    for (const TSVGStyleSheetItem &item : Items) {
        if (item.Name == QLatin1String("width"))
            Image->Width = ParseLength(item.Value);
        else if (item.Name == QLatin1String("height"))
            Image->Height = ParseLength(item.Value);
    }
}
