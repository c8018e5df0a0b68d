#include "controls/templatebox/template_categories.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/codepage.h"
#include "core/util/files_ext.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Category keys. A key read from a descriptor or a library name ("family")
// falls into a category whose key is an order prefix of two characters
// followed by the start of that key ("01family"), so format.data decides
// the order of the categories; a category that no name line renamed keeps
// the key it was made with, and that key finds it again. Keys shorter than
// two characters ("$") only ever match themselves, and so do category keys
// that are nothing but a prefix: "" would otherwise begin every key.

namespace {

// A category key that a longer key can fall into: something after its prefix.
bool HasStem(const QString &categoryKey) { return categoryKey.size() > 2; }

bool KeyFallsInto(const QString &key, const QString &categoryKey) {
    if (key == categoryKey)
        return true;
    if (key.size() < 2 || !HasStem(categoryKey))
        return false;
    // A category without a name line keeps the key it was made with.
    return key.compare(categoryKey, Qt::CaseInsensitive) == 0 ||
           key.startsWith(QStringView(categoryKey).mid(2), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------- category

TTemplateCategoryItem::TTemplateCategoryItem(const QString &key, const QString &caption)
    : Key(key), Caption(caption) {}

TTemplateCategoryItem::~TTemplateCategoryItem() { Clear(); }

void TTemplateCategoryItem::Freeing(const TZuTemplate *record) const {
    if (owner_ && owner_->freeHook_)
        owner_->freeHook_(record);
}

TZuTemplate *TTemplateCategoryItem::Items(int index) const {
    return index >= 0 && index < Count() ? templates_[size_t(index)].get() : nullptr;
}

int TTemplateCategoryItem::IndexOf(const TZuTemplate *record) const {
    for (int i = 0; i < Count(); ++i)
        if (templates_[size_t(i)].get() == record)
            return i;
    return -1;
}

TZuTemplate *TTemplateCategoryItem::Add() { return Append(std::make_unique<TZuTemplate>()); }

TZuTemplate *TTemplateCategoryItem::Append(std::unique_ptr<TZuTemplate> record) {
    templates_.push_back(std::move(record));
    return templates_.back().get();
}

std::unique_ptr<TZuTemplate> TTemplateCategoryItem::Remove(const TZuTemplate *record) {
    const int i = IndexOf(record);
    if (i < 0)
        return nullptr;
    std::unique_ptr<TZuTemplate> out = std::move(templates_[size_t(i)]);
    templates_.erase(templates_.begin() + i);
    return out;
}

void TTemplateCategoryItem::Delete(const TZuTemplate *record) {
    if (IndexOf(record) < 0)
        return;
    Freeing(record);
    Remove(record);
}

void TTemplateCategoryItem::Clear() {
    for (const auto &record : templates_)
        Freeing(record.get());
    templates_.clear();
}

// ---------------------------------------------------------------- list

TTemplateCategories::TTemplateCategories() = default;

TTemplateCategories::~TTemplateCategories() { Clear(); }

void TTemplateCategories::Adopt(TTemplateCategoryItem &item) { item.owner_ = this; }

TTemplateCategoryItem *TTemplateCategories::Items(int index) const {
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int TTemplateCategories::IndexOf(const TTemplateCategoryItem *item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].get() == item)
            return i;
    return -1;
}

TTemplateCategoryItem *TTemplateCategories::Add(const QString &key, const QString &caption) {
    items_.push_back(std::make_unique<TTemplateCategoryItem>(key, caption));
    Adopt(*items_.back());
    return items_.back().get();
}

void TTemplateCategories::Clear() {
    // Each item tells the hook about its records as it goes.
    while (!items_.empty()) {
        items_.back()->Clear();
        items_.pop_back();
    }
}

TTemplateCategoryItem *TTemplateCategories::FindCategory(const QString &key) const {
    for (const auto &item : items_)
        if (KeyFallsInto(key, item->Key))
            return item.get();
    return nullptr;
}

TTemplateCategoryItem *TTemplateCategories::FindOrAddCategory(const QString &key) {
    if (TTemplateCategoryItem *item = FindCategory(key))
        return item;
    return AddNamed(key);
}

TTemplateCategoryItem *TTemplateCategories::AddNamed(const QString &key) {
    const auto [newKey, caption] =
        naming_ ? naming_(key) : std::pair{key, DefaultCategoryCaption(key)};
    return Add(newKey, caption);
}

TZuTemplate *TTemplateCategories::FindTemplate(const QString &name) const {
    for (const auto &item : items_)
        for (int i = 0; i < item->Count(); ++i)
            if (item->Items(i)->Name == name)
                return item->Items(i);
    return nullptr;
}

TTemplateCategoryItem *TTemplateCategories::CategoryOf(const TZuTemplate *record) const {
    for (const auto &item : items_)
        if (item->IndexOf(record) >= 0)
            return item.get();
    return nullptr;
}

void TTemplateCategories::ApplyCategoryLine(int index, const QString &line) {
    const QString key = line.section(u';', 0, 0);
    const bool visible = line.section(u';', 1, 1) == QLatin1String("1");
    const bool fixed = line.section(u';', 2, 2) == QLatin1String("1");
    // The caption is the last field: it takes the rest of the line.
    const QString caption = line.section(u';', 3);
    TTemplateCategoryItem *item = nullptr;
    for (const auto &candidate : items_)
        if (candidate->Key == key) {
            item = candidate.get();
            break;
        }
    if (!item)
        item = Add(key, caption);
    item->Caption = caption;
    item->Visible = visible;
    item->Fixed = fixed;
    // A position past the list means its end.
    const int from = IndexOf(item);
    const int to = std::clamp(index, 0, Count() - 1);
    std::unique_ptr<TTemplateCategoryItem> moving = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(moving));
}

bool TTemplateCategories::MoveTemplate(const QString &fromKey, const QString &toKey,
                                       TZuTemplate *record) {
    TTemplateCategoryItem *from = FindCategory(fromKey);
    TTemplateCategoryItem *to = FindCategory(toKey);
    if (!from || !to || from == to)
        return false;
    std::unique_ptr<TZuTemplate> moving = from->Remove(record);
    if (!moving)
        return false;
    moving->Category = toKey;
    moving->Modified = true;
    to->Append(std::move(moving));
    return true;
}

void TTemplateCategories::DeleteCategory(TTemplateCategoryItem *item) {
    const int at = IndexOf(item);
    if (at < 0)
        return;
    while (item->Count() > 0) {
        TZuTemplate *record = item->Items(0);
        if (record->BuiltIn) {
            // Back where its file puts it; when that is this very category
            // (or gone), a category of its own is made so it is not lost.
            TTemplateCategoryItem *home = FindCategory(record->OriginalCategory);
            if (!home || home == item)
                home = AddNamed(record->OriginalCategory);
            std::unique_ptr<TZuTemplate> moving = item->Remove(record);
            moving->Category = home->Key;
            moving->Modified = true;
            home->Append(std::move(moving));
        } else {
            if (record->SourceKind == kTemplateFromFile)
                DeleteTemplateFileSet(ExpandPath(record->BaseName));
            item->Delete(record);
        }
    }
    items_.erase(items_.begin() + IndexOf(item));
}

void TTemplateCategories::Sort() {
    std::stable_sort(items_.begin(), items_.end(), [](const auto &a, const auto &b) {
        return WideToAnsi(a->Key) < WideToAnsi(b->Key);
    });
}

// ---------------------------------------------------------------- names

QString DefaultCategoryCaption(const QString &key) {
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}

QString Utf8Value(const QString &value, int codePage) {
    if (codePage == 0)
        return value;
    return QString::fromUtf8(WideToCodePage(value, codePage));
}

QString TCategoryNames::Caption(const QString &line, int index) const {
    return Utf8Value(line.section(u';', index, index), AnsiCodePage);
}

std::pair<QString, QString> NameCategory(const QString &key, const TCategoryNames &names,
                                         int languageIndex) {
    for (const QString &line : names.Lines) {
        const QString first = line.section(u';', 0, 0);
        bool fits;
        if (key.size() < 2)
            fits = key.isEmpty() ? first.isEmpty() : first.startsWith(key, Qt::CaseInsensitive);
        else
            fits = HasStem(first) && key.startsWith(QStringView(first).mid(2), Qt::CaseInsensitive);
        if (!fits)
            continue;
        const QString caption = names.Caption(line, languageIndex + 1);
        return {key.size() < 2 ? key : first,
                caption.isEmpty() ? DefaultCategoryCaption(key) : caption};
    }
    return {key, DefaultCategoryCaption(key)};
}

void DeleteTemplateFileSet(const QString &expandedBaseName) {
    const QFileInfo base(expandedBaseName);
    const QString stem = base.fileName() + u'.';
    const QDir folder = base.dir();
    // Plain files whose name is the stem and one more extension, compared
    // as text: a template called "*" or "a?" deletes only its own files.
    for (const QFileInfo &file :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString name = file.fileName();
        if (name.size() > stem.size() && name.startsWith(stem) &&
            !name.mid(stem.size()).contains(u'.')) {
            if (!DeleteFileWide(file.filePath()))
                DebugLog(QStringLiteral("TemplateBox: cannot delete ") + file.filePath());
        }
    }
}
