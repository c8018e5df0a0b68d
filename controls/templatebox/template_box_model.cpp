// The template box's model operations: loading categories and records from
// template folders, source lists, libraries and customisations, showing a
// category as cells, and moving, hiding and deleting templates. Nothing
// here shows a message: what cannot be read is left out (and logged).

#include "controls/templatebox/template_box.h"

#include "controls/templatebox/template_files_io.h"
#include "controls/templatebox/template_picture_queue.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"

#include <QComboBox>
#include <QFileInfo>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>

namespace {

// Every loader that catches EZuError reports through here, so an unreadable file becomes a log
// line of the form "TemplateBox: <what>: <message>" and the load goes on without it.
void LogFailure(const QString &what, const EZuError &e) {
    DebugLog(QStringLiteral("TemplateBox: ") + what + QStringLiteral(": ") + e.Message());
}

// Folder part of a stored path ("" when it has none) and its file name.
std::pair<QString, QString> SplitPath(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash), path.mid(slash + 1)};
}

QString ParentFolder(const QString &expanded) {
    // Callers hand this to LoadCategoryNames, so format.data is looked for in the folder that
    // holds the template folder, not inside it.
    return QFileInfo(RemoveTrailingBackslash(expanded)).path();
}

// Descriptor records share these fields whichever way they are loaded.
void FillFileRecord(TZuTemplate &record, const QString &categoryKey, const QString &fileName,
                    const QString &filterValue, bool builtIn, bool enabled) {
    // Category and OriginalCategory both start at the key the record was filed under; a later move
    // or AddThumb changes only Category.
    record.Category = categoryKey;
    record.OriginalCategory = categoryKey;
    record.FileName = fileName;
    // BaseName keeps the stored folder and drops only the extension, with any trailing dot
    // ChangeFileExt leaves removed; Name below is the bare file name, e.g. "t0001" for
    // "{bench}/t0001.data".
    record.BaseName = ChangeFileExt(fileName, QString());
    if (record.BaseName.endsWith(u'.'))
        record.BaseName.chop(1);
    record.Name = QFileInfo(fileName).completeBaseName();
    record.SourceKind = kTemplateFromFile;
    record.Enabled = enabled;
    record.BuiltIn = builtIn;
    record.FilterValue = filterValue;
}

// Every descriptor of a template folder as an enabled record, then sorted.
// Descriptors without a category go to the empty key or are left out.
void AddFolderDescriptors(TTemplateCategories &categories, const QString &pattern, const QString &filterKey,
                          bool builtIn, bool keepUncategorised) {
    QStringList files;
    // The folder is searched in its expanded form, but each record stores pattern + "/" + file
    // name, so placeholders stay in the record's FileName.
    FindFilesByExt(ExpandPath(pattern), QStringLiteral("data"), false, files);
    for (const QString &file : files) {
        // Each descriptor has its own try, so one bad file is logged and skipped while the rest
        // still load.
        try {
            const TTemplateDescriptor d = ReadTemplateDescriptor(file, filterKey);
            // LoadFolder passes false here and drops descriptors without a category;
            // LoadTemplateFolder passes true and files them under the empty key.
            if (d.Category.isEmpty() && !keepUncategorised)
                continue;
            TTemplateCategoryItem *item = categories.FindOrAddCategory(d.Category);
            FillFileRecord(*item->Add(), item->Key, pattern + u'/' + QFileInfo(file).fileName(), d.FilterValue,
                           builtIn, true);
        } catch (const EZuError &e) {
            LogFailure(file, e);
        }
    }
    // Sorted once, after every descriptor is in, rather than per insert.
    categories.Sort();
}

// The sources a source list names, in order: stored paths (placeholders
// kept) and whether they load enabled. A mask skips files named already;
// the expanded paths are kept so that this check stays a lookup.
struct TCollectedSources {
    // The stored paths in list order, each with its enabled flag; duplicates reached by different
    // stored forms are caught through Expanded.
    std::vector<std::pair<QString, bool>> Paths;
    QSet<QString> Expanded;

    void Add(const QString &stored, const QString &expanded, bool enabled) {
        Paths.emplace_back(stored, enabled);
        Expanded.insert(expanded);
    }
};

// Fills in the defaults: a path with no folder gets the list's folder and a name with no extension
// gets ".data", so "cards" with folder "{cover}" becomes "{cover}/cards.data".
void CollectPath(const QString &path, const QString &folder, bool enabled, TCollectedSources &collected) {
    auto [dir, name] = SplitPath(path);
    if (dir.isEmpty())
        dir = folder;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".data");
    // A plain name is added only when its expanded path is an existing file; the Expanded check
    // applies only to the wildcard branch below.
    if (!name.contains(u'*')) {
        const QString stored = dir + u'/' + name;
        const QString expanded = ExpandPath(stored);
        if (QFileInfo(expanded).isFile())
            collected.Add(stored, expanded, enabled);
        return;
    }
    const QString expandedDir = ExpandPath(dir);
    QStringList files;
    FindFilesByExt(expandedDir, QStringLiteral(".data.lib"), false, files);
    for (const QString &file : files) {
        const QString fileName = QFileInfo(file).fileName();
        // The listing gives expanded paths, which are what Expanded holds; the stored form rebuilt
        // from dir keeps the placeholders.
        if (MatchesWildcard(fileName, name) && !collected.Expanded.contains(file))
            collected.Add(dir + u'/' + fileName, file, enabled);
    }
}

} // namespace

void TTemplateBox::LoadCategoryNames(const QString &folder, const QString &group) {
    // The folder's own format.data is tried first, then the one under {libroot}; when neither
    // yields names, names_ keeps whatever it held before.
    std::optional<TCategoryNames> names =
        ReadCategoryNames(AddTrailingBackslash(folder) + QStringLiteral("format.data"), group);
    if (!names)
        names = ReadCategoryNames(ExpandPath(QStringLiteral("{libroot}/format.data")), group);
    if (names)
        names_ = std::move(*names);
}

void TTemplateBox::LoadFolder(const QString &pattern, const QString &group, const QString &filterKey,
                              bool userFolder) {
    sourcePath_ = pattern;
    // A user's folder ({_cover}, {_tcover}) takes the category names of the
    // installation folder of its group ({cover}).
    QString namesFolder = pattern;
    // "{_tcover}" loses "_t" and "{_cover}" loses its underscores, both giving "{cover}"; every
    // occurrence is removed, not only the one in the placeholder.
    if (namesFolder.contains(QLatin1String("{_t"), Qt::CaseInsensitive))
        namesFolder.remove(QLatin1String("_t"), Qt::CaseInsensitive);
    else if (namesFolder.contains(QLatin1String("{_")))
        namesFolder.remove(u'_');
    LoadCategoryNames(ParentFolder(ExpandPath(namesFolder)), group);
    // Only the cells go; the categories stay, so descriptors from this folder are added to the
    // categories already loaded.
    ClearThumbs();
    // -2 matches no index, so the next ShowCategory rebuilds even for the index shown before.
    shownIndex_ = -2;
    AddFolderDescriptors(*categories_, pattern, filterKey, !userFolder, false);
}

void TTemplateBox::LoadTemplateFolder(const QString &pattern, const QString &group, const QString &filterKey) {
    const QString expanded = ExpandPath(pattern);
    // Unlike LoadFolder, sourcePath_ holds the expanded path here, while the records still store
    // the unexpanded pattern.
    sourcePath_ = expanded;
    LoadCategoryNames(ParentFolder(expanded), group);
    ClearCategories();
    AddFolderDescriptors(*categories_, pattern, filterKey, true, true);
}

void TTemplateBox::LoadFromList(const QString &folder, const QString &listFile, const QString &filterKey,
                                const QString &group, const QString &section) {
    LoadCategoryNames(ParentFolder(ExpandPath(folder)), group);
    ClearCategories();
    std::optional<std::vector<TSourceListLine>> lines;
    // A list that fails to read is logged and treated like a missing list: the fallback below
    // takes over.
    try {
        lines = ReadSourceList(ExpandPath(listFile), section);
    } catch (const EZuError &e) {
        LogFailure(listFile, e);
    }
    TCollectedSources collected;
    if (lines) {
        for (const TSourceListLine &line : *lines)
            CollectPath(line.Path, folder, line.Enabled, collected);
    } else {
        // SplitPath gives name "*", which has no suffix and becomes "*.data", so without a list
        // only descriptors of the folder are collected, never libraries.
        CollectPath(folder + QStringLiteral("/*"), folder, true, collected);
    }
    for (const auto &[path, enabled] : collected.Paths) {
        // The extension alone decides: ".data" in any case is a descriptor, anything else is
        // opened as a library.
        if (path.endsWith(QLatin1String(".data"), Qt::CaseInsensitive))
            AddTemplateFile(path, filterKey, enabled);
        else
            AddLibrary(path);
    }
    categories_->Sort();
}

bool TTemplateBox::AddTemplateFile(const QString &path, const QString &filterKey, bool enabled) {
    try {
        // The descriptor is read from the expanded path but the record keeps the path as given;
        // descriptors added this way always count as built-in, and the caller sorts the
        // categories.
        const TTemplateDescriptor d = ReadTemplateDescriptor(ExpandPath(path), filterKey);
        TTemplateCategoryItem *item = categories_->FindOrAddCategory(d.Category);
        FillFileRecord(*item->Add(), item->Key, path, d.FilterValue, true, enabled);
        return true;
    } catch (const EZuError &e) {
        LogFailure(path, e);
        return false;
    }
}

bool TTemplateBox::AddLibrary(const QString &fileName) {
    const QString expanded = ExpandPath(fileName);
    std::vector<TLibraryEntry> entries;
    try {
        entries = ReadLibraryEntries(expanded);
    } catch (const EZuError &e) {
        LogFailure(fileName, e);
        return false;
    }
    // An empty library adds no category and reports false, like an unreadable one.
    if (entries.empty())
        return false;
    // The category key is the library's lowercase base name: "{bench}/bench.lib" fills category
    // "bench".
    TTemplateCategoryItem *item = categories_->FindOrAddCategory(QFileInfo(expanded).completeBaseName().toLower());
    for (const TLibraryEntry &entry : entries) {
        TZuTemplate *record = item->Add();
        record->Category = item->Key;
        record->OriginalCategory = item->Key;
        // FileName holds the expanded library path for decoding, LibrarySource the form the caller
        // passed, and EntryPosition locates the entry's picture inside the file.
        record->FileName = expanded;
        record->LibrarySource = fileName;
        record->BaseName = entry.Name;
        record->SourceKind = kTemplateFromLibrary;
        record->EntryPosition = entry.Position;
        record->Enabled = true;
        record->BuiltIn = true;
    }
    return true;
}

void TTemplateBox::LoadClipartLibraries(const QString &mask, const QString &categoryFolder) {
    // Unlike the other loaders, the category folder itself, not its parent, is searched for
    // format.data.
    LoadCategoryNames(ExpandPath(categoryFolder), QStringLiteral("clipart"));
    ClearCategories();
    const auto [dir, name] = SplitPath(mask);
    QStringList files;
    FindFilesByExt(ExpandPath(dir), QStringLiteral("lib"), false, files);
    for (const QString &file : files) {
        const QString fileName = QFileInfo(file).fileName();
        // AddLibrary gets dir with its placeholders kept, so LibrarySource stays in the stored
        // form.
        if (MatchesWildcard(fileName, name))
            AddLibrary(dir + u'/' + fileName);
    }
    categories_->Sort();
}

void TTemplateBox::LoadCustomisation(const QString &fileName) {
    std::optional<TCustomisation> custom;
    try {
        custom = ReadCustomisation(ExpandPath(fileName));
    } catch (const EZuError &e) {
        LogFailure(fileName, e);
    }
    if (!custom)
        return;
    // Category lines are applied by their position in the customisation.
    for (int i = 0; i < custom->CategoryLines.size(); ++i)
        categories_->ApplyCategoryLine(i, custom->CategoryLines[i]);
    // A value reads "key;enabled": "flowers;0" moves the record to "flowers" and disables it,
    // while "flowers" alone has an empty second field and leaves it enabled. Each matched record
    // is marked Modified even when nothing changed.
    for (const auto &[name, value] : custom->Templates) {
        TZuTemplate *record = categories_->FindTemplate(name);
        if (!record)
            continue;
        const QString key = value.section(u';', 0, 0);
        if (key != record->Category)
            categories_->MoveTemplate(record->Category, key, record);
        record->Enabled = value.section(u';', 1, 1) != QLatin1String("0");
        record->Modified = true;
    }
}

// ---------------------------------------------------------------- showing

void TTemplateBox::ShowCategoryByKey(const QString &key, bool includeDisabled, const QString &filter) {
    // The first category whose key matches is shown; an unknown key shows nothing and leaves the
    // current cells.
    for (int i = 0; i < categories_->Count(); ++i)
        if (categories_->Items(i)->Key == key) {
            ShowCategory(i, includeDisabled, filter);
            return;
        }
}

void TTemplateBox::ShowCategory(int index, bool includeDisabled, const QString &filter) {
    // Showing the same index, filter and disabled setting again does nothing; -1 shows every
    // category in turn, and any other index outside the list is ignored.
    if ((index == shownIndex_ && filter == shownFilter_ && includeDisabled == shownIncludeDisabled_) ||
        index < -1 || index >= categories_->Count())
        return;
    currentCategory_ = index;
    BeginUpdate();
    // ClearThumbs moves to a new generation, so pictures still coming for the old cells are
    // dropped when they arrive.
    ClearThumbs();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // Library sizes are cached for one show only, so each library file is looked up once per show
    // instead of once per entry.
    librarySizes_.clear();
    const int first = index == -1 ? 0 : index;
    const int last = index == -1 ? categories_->Count() - 1 : index;
    // While showing_ is set AddThumb neither lays out nor queues per cell; the single
    // EndUpdate(true) places every cell, and only then can QueueVisibleFirst tell which cells are
    // visible.
    showing_ = true;
    for (int c = first; c <= last; ++c) {
        TTemplateCategoryItem *item = categories_->Items(c);
        for (int i = 0; i < item->Count(); ++i) {
            TZuTemplate *record = item->Items(i);
            if (!record->Enabled && !includeDisabled)
                continue;
            if (!filter.isEmpty() && record->FilterValue != filter)
                continue;
            AddThumb(item->Key, record);
        }
    }
    showing_ = false;
    selection_->focused_ = nullptr;
    shownIndex_ = index;
    shownFilter_ = filter;
    shownIncludeDisabled_ = includeDisabled;
    EndUpdate(true);
    QueueVisibleFirst();
}

qint64 TTemplateBox::LibrarySize(const QString &fileName) {
    // One QFileInfo lookup per library file per show; -1 marks a file that is not there and is
    // handed on to TemplatePictureSourceExists.
    auto it = librarySizes_.find(fileName);
    if (it == librarySizes_.end()) {
        const QFileInfo info(fileName);
        it = librarySizes_.insert(fileName, info.isFile() ? info.size() : -1);
    }
    return *it;
}

TTemplateThumb *TTemplateBox::AddThumb(const QString &categoryKey, TZuTemplate *record) {
    // The record is refiled under the key it is shown with.
    record->Category = categoryKey;
    TTemplatePictureRequest request;
    request.SourceKind = record->SourceKind;
    request.FileName = ExpandPath(record->FileName);
    request.EntryPosition = record->EntryPosition;
    request.Stretch = thumbStretch_;
    request.ThumbWidth = thumbWidth_;
    request.ThumbHeight = thumbHeight_;
    request.PageWidthMM = templateWidthMM_;
    request.PageHeightMM = templateHeightMM_;
    // Without background loading the picture is decoded here; when it fails no cell is made and
    // null is returned.
    if (!backgroundLoading_) {
        const TTemplatePicture picture = LoadTemplatePicture(request);
        if (!picture.Ok)
            return nullptr;
        auto cell = std::make_unique<TTemplateThumb>(this, record, nextCellId_++);
        TTemplateThumb *added = cell.get();
        cells_.push_back(std::move(cell));
        cellsById_.insert(added->Id(), added);
        ApplyPicture(added, picture);
        if (!showing_)
            Arrange(true);
        return added;
    }
    // Only library entries need the library's size; descriptor sources pass 0.
    const qint64 librarySize =
        record->SourceKind == kTemplateFromLibrary ? LibrarySize(request.FileName) : 0;
    // Only the source's existence is checked now; a picture that later fails to decode removes its
    // cell in PictureArrived.
    if (!TemplatePictureSourceExists(request, librarySize))
        return nullptr;
    auto cell = std::make_unique<TTemplateThumb>(this, record, nextCellId_++);
    TTemplateThumb *added = cell.get();
    cells_.push_back(std::move(cell));
    cellsById_.insert(added->Id(), added);
    // A provisional caption from the file name, which ApplyPicture replaces when the picture
    // carries its own fields.
    if (record->SourceKind == kTemplateFromFile)
        record->Caption = QFileInfo(request.FileName).completeBaseName();
    // The job is tagged with the current generation and the cell's id, the two values
    // PictureArrived checks before using a result.
    unqueued_.push_back({generation_, added->Id(), request});
    ++pending_;
    if (!showing_) {
        Arrange(true);
        QueueVisibleFirst();
    }
    return added;
}

void TTemplateBox::PictureArrived(quint64 generation, quint64 cellId, const TTemplatePicture &picture) {
    // A result from before the last ClearThumbs belongs to cells that are gone.
    if (generation != generation_)
        return;
    TTemplateThumb *cell = cellsById_.value(cellId);
    // A cell already freed, or a second result for a loaded cell, is ignored.
    if (!cell || cell->loaded_)
        return;
    if (!picture.Ok) {
        // The cell goes, as if its picture had failed before it showed.
        BeginUpdate();
        selection_->Remove(cell);
        FreeCell(cell);
        // The lock is released before Arrange(true), which places the remaining cells while
        // keeping the scroll position.
        EndUpdate(false);
        Arrange(true);
        viewport()->update();
        return;
    }
    --pending_;
    ApplyPicture(cell, picture);
}

void TTemplateBox::ApplyPicture(TTemplateThumb *cell, const TTemplatePicture &picture) {
    TZuTemplate *record = cell->template_;
    // The fields go into the record shared with the category, so they outlast the cell; both the
    // immediate and the background paths end here.
    if (picture.HasFields) {
        record->Color = picture.Color;
        record->TemplateKind = picture.TemplateKind;
        record->TemplateType = picture.TemplateType;
        record->Caption = picture.Caption;
        record->Single = picture.Single;
    }
    cell->picture_ = picture.Picture;
    cell->loaded_ = true;
    cell->Invalidate();
}

void TTemplateBox::FillCategoryList(QComboBox *strings, bool clear) {
    // No selection signals and no repaint per item while the combo box is refilled; each item
    // carries its category pointer as data.
    const QSignalBlocker quiet(strings);
    strings->setUpdatesEnabled(false);
    if (clear)
        strings->clear();
    for (const auto &[caption, item] : CategoryList())
        strings->addItem(caption, QVariant::fromValue(item));
    strings->setUpdatesEnabled(true);
}

void TTemplateBox::FillCategoryList(QStringList &strings, bool clear) const {
    if (clear)
        strings.clear();
    for (const auto &[caption, item] : CategoryList())
        strings << caption;
}

std::vector<std::pair<QString, TTemplateCategoryItem *>> TTemplateBox::CategoryList() const {
    std::vector<std::pair<QString, TTemplateCategoryItem *>> list;
    for (int i = 0; i < categories_->Count(); ++i) {
        TTemplateCategoryItem *item = categories_->Items(i);
        if (item->Visible)
            list.emplace_back(item->Caption, item);
    }
    // Only the first "$" category moves, to the front; the rest keep their order: visible keys a,
    // b, $, c come out as $, a, b, c.
    const auto dollar = std::find_if(list.begin(), list.end(),
                                     [](const auto &entry) { return entry.second->Key == QLatin1String("$"); });
    if (dollar != list.end())
        std::rotate(list.begin(), dollar, dollar + 1);
    return list;
}

QString TTemplateBox::CurrentCategoryCaption() const {
    // currentCategory_ is -1 after ClearCategories, after deleting a category at or before it, and
    // for ShowCategory(-1); the caption is empty whenever Items gives back null.
    const TTemplateCategoryItem *item = categories_->Items(currentCategory_);
    return item ? item->Caption : QString();
}

bool TTemplateBox::MoveTemplate(const QString &fromKey, const QString &toKey, TZuTemplate *record) {
    // Only the category lists change; cells already shown stay as they are until the next show.
    return categories_->MoveTemplate(fromKey, toKey, record);
}

void TTemplateBox::RemoveThumb(TTemplateThumb *cell, bool fromCategory, bool selectNeighbour) {
    const int index = IndexOfCell(cell);
    if (index < 0)
        return;
    BeginUpdate();
    TTemplateThumb *neighbour = nullptr;
    // A neighbour is picked only for a selected cell that is not the first: the next cell, or the
    // previous one when it is last. With five cells, removing index 4 picks index 3, and removing
    // index 0 picks none.
    if (cell->Selected() && index > 0)
        neighbour = index + 1 < CellCount() ? Cells(index + 1) : Cells(index - 1);
    // The cell leaves the selection before it is freed, and its record is taken first, since the
    // cell cannot be read afterwards.
    selection_->Remove(cell);
    TZuTemplate *record = cell->template_;
    FreeCell(cell);
    if (fromCategory)
        if (TTemplateCategoryItem *item = categories_->CategoryOf(record))
            item->Delete(record);
    // The neighbour is selected as a plain click, replacing the selection.
    if (selectNeighbour && neighbour)
        neighbour->Select(Qt::NoModifier);
    Layout();
    EndUpdate(false);
}

bool TTemplateBox::DeleteTemplate(TTemplateThumb *cell) {
    if (IndexOfCell(cell) < 0)
        return false;
    const TZuTemplate *record = cell->template_;
    // Never an installation file, and never the library an entry lives in.
    if (!record || record->BuiltIn || record->SourceKind != kTemplateFromFile)
        return false;
    const QString file = ExpandPath(record->FileName);
    // The descriptor and the two files sharing its base name are deleted without checking the
    // results; the cell is removed either way.
    for (const char *ext : {".data", ".thumb", ".image"})
        DeleteFileWide(ChangeFileExt(file, QLatin1String(ext)));
    RemoveThumb(cell, true, true);
    return true;
}

void TTemplateBox::ClearThumbs() {
    BeginUpdate();
    selection_->Clear();
    // The new generation and the queue's restart make any work in flight for the old cells come
    // back unused; jobs not yet handed to the queue are dropped with unqueued_.
    ++generation_;
    queue_->Restart(generation_);
    unqueued_.clear();
    // The id lookup is emptied together with the cells, so no id resolves to a destroyed cell.
    cellsById_.clear();
    cells_.clear();
    pending_ = 0;
    // pressed_ would otherwise point into the freed cells.
    pressed_ = nullptr;
    EndUpdate(false);
    // KeepScroll is false: an empty box scrolls back to the start.
    Arrange(false);
    viewport()->update();
}

void TTemplateBox::ClearCategories() {
    // Cells go before the categories, so no cell is left pointing at a record the categories no
    // longer hold.
    ClearThumbs();
    categories_->Clear();
    shownIndex_ = -2;
    currentCategory_ = -1;
}

void TTemplateBox::DeleteCategory(TTemplateCategoryItem *item) {
    const int index = categories_->IndexOf(item);
    if (index < 0)
        return;
    categories_->DeleteCategory(item);
    // Indices behind it moved: the next show rebuilds.
    if (shownIndex_ >= index)
        shownIndex_ = -2;
    if (currentCategory_ >= index)
        currentCategory_ = -1;
}

void TTemplateBox::ForgetRecord(const TZuTemplate *record) {
    // Every cell showing the record goes, each taken out of the selection before it is freed;
    // counting down keeps the indices still to visit valid if FreeCell removes the cell from
    // cells_.
    for (size_t i = cells_.size(); i-- > 0;)
        if (cells_[i]->template_ == record) {
            selection_->Remove(cells_[i].get());
            FreeCell(cells_[i].get());
        }
}
