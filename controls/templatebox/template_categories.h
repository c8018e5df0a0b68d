#pragma once
// The template box's model: template records grouped into ordered
// categories. Records come from template descriptors, source lists and
// library files (template_box_model.cpp); a category's key decides where a
// record goes, its caption is what the user sees.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One template. Owned by its category.
struct TZuTemplate {
    QString Category;         // key of the category that holds it now
    QString OriginalCategory; // key read from its file; where it returns to
    QString FileName;         // descriptor "<folder>/<name>.data" (placeholders kept) or the expanded ".lib"
    QString LibrarySource;    // library entries: the ".lib" with its placeholders kept
    QString BaseName;         // descriptors: FileName less its extension; library entries: the entry name
    QString Name;             // descriptors: file name less folder and extension; empty for entries
    bool Single = false;      // [common] single is "1"
    bool BuiltIn = false;     // installation, source list or library; False for the user's own
    quint8 SourceKind = 0;    // 0 descriptor, 1 library entry
    qint64 EntryPosition = 0; // library entries: stream position after the entry header
    QString Caption;          // shown under the cell
    bool Modified = false;    // category or enabled state changed by the user
    QString TemplateKind;     // [common] template
    QString TemplateType;     // [common] type
    QString Color;            // "#AARRGGBB"
    QString FilterValue;      // the loader's optional [common] key
    bool Enabled = false;     // False: hidden unless hidden templates are included
};

inline constexpr quint8 kTemplateFromFile = 0;
inline constexpr quint8 kTemplateFromLibrary = 1;

class TTemplateCategories;

class TTemplateCategoryItem {
public:
    TTemplateCategoryItem(const QString &key, const QString &caption);
    ~TTemplateCategoryItem();
    TTemplateCategoryItem(const TTemplateCategoryItem &) = delete;
    TTemplateCategoryItem &operator=(const TTemplateCategoryItem &) = delete;

    QString Key;
    QString Caption;
    bool Fixed = true;   // made while loading: the template manager keeps it
    bool Visible = true; // offered in category lists

    int Count() const { return int(templates_.size()); }
    TZuTemplate *Items(int index) const;
    int IndexOf(const TZuTemplate *record) const;
    // A new zeroed record at the end.
    TZuTemplate *Add();
    // Takes an existing record at the end.
    TZuTemplate *Append(std::unique_ptr<TZuTemplate> record);
    // Takes the record out without freeing it; null when it is not here.
    std::unique_ptr<TZuTemplate> Remove(const TZuTemplate *record);
    // Frees the record.
    void Delete(const TZuTemplate *record);
    void Clear();

private:
    friend class TTemplateCategories;
    void Freeing(const TZuTemplate *record) const;

    std::vector<std::unique_ptr<TZuTemplate>> templates_;
    const TTemplateCategories *owner_ = nullptr;
};

class TTemplateCategories {
public:
    // The key a new category gets and its caption, for a key read from a file.
    using TNamingRule = std::function<std::pair<QString, QString>(const QString &key)>;
    // Told before a record is freed, so that nothing keeps pointing at it.
    using TFreeHook = std::function<void(const TZuTemplate *record)>;

    TTemplateCategories();
    ~TTemplateCategories();
    TTemplateCategories(const TTemplateCategories &) = delete;
    TTemplateCategories &operator=(const TTemplateCategories &) = delete;

    int Count() const { return int(items_.size()); }
    TTemplateCategoryItem *Items(int index) const;
    int IndexOf(const TTemplateCategoryItem *item) const;
    TTemplateCategoryItem *Add(const QString &key, const QString &caption);
    void Clear();

    // The first category the key falls into (see the .cpp); null when none.
    TTemplateCategoryItem *FindCategory(const QString &key) const;
    // FindCategory, or a new category named by the naming rule.
    TTemplateCategoryItem *FindOrAddCategory(const QString &key);
    // The first record, over all categories in order, whose Name is Name.
    TZuTemplate *FindTemplate(const QString &name) const;
    // The category holding the record; null when none does.
    TTemplateCategoryItem *CategoryOf(const TZuTemplate *record) const;
    // "key;visible;fixed;caption" of a customisation, put at Index.
    void ApplyCategoryLine(int index, const QString &line);
    // Moves the record between the categories the keys find; false when
    // either is missing or both are the same.
    bool MoveTemplate(const QString &fromKey, const QString &toKey, TZuTemplate *record);
    // Built-in records go back to their original category; the user's own
    // records lose their files and are freed; then the category goes.
    void DeleteCategory(TTemplateCategoryItem *item);
    // By key, ordinal on the ANSI bytes: "$" before digits before letters.
    void Sort();

    void SetNamingRule(TNamingRule rule) { naming_ = std::move(rule); }
    void SetFreeHook(TFreeHook hook) { freeHook_ = std::move(hook); }

private:
    friend class TTemplateCategoryItem;
    void Adopt(TTemplateCategoryItem &item);
    // A new category for Key, named by the naming rule.
    TTemplateCategoryItem *AddNamed(const QString &key);

    std::vector<std::unique_ptr<TTemplateCategoryItem>> items_;
    TNamingRule naming_;
    TFreeHook freeHook_;
};

// The default caption of a key: its first character in upper case.
QString DefaultCategoryCaption(const QString &key);

// The category-name lines of one group, as read from a format.data: first
// field a key, then one caption per product language, UTF-8 encoded.
struct TCategoryNames {
    QStringList Lines;
    // The code page the file was decoded in when it was not UTF-8 as a
    // whole (0 otherwise): caption fields are then decoded again.
    int AnsiCodePage = 0;

    // Field Index (from 0) of a line as text.
    QString Caption(const QString &line, int index) const;
};

// The key and caption a category made for Key gets: the first name line
// that fits gives its whole first field as the key and field
// LanguageIndex + 2 as the caption; without one the key stays and the
// caption is the default.
std::pair<QString, QString> NameCategory(const QString &key, const TCategoryNames &names,
                                         int languageIndex);

// UTF-8 text that a file decoded in the ANSI code page CodePage (0: not
// ANSI) holds as one of its values.
QString Utf8Value(const QString &value, int codePage);

// Deletes the files "<BaseName>.<any extension>" of a descriptor: names are
// compared literally, so no character of the name acts as a wildcard.
void DeleteTemplateFileSet(const QString &expandedBaseName);
