// Page content files and the element-adding operations beyond ObjectAdd:
// saving a page's elements as a content file (".cnt") and dropping one onto
// a page, empty boxes after another project's layout, the layout effects in
// use, an element on every inner page, and the elements a style script adds.
//
// A content file holds content.dat and the elements' files:
//   [common]  version=3, template=content
//   [;<prefix>;<id>]  one record each (its keys), "position" relative to the
//                     centre of the records' common bounding box
// Content files come from downloads and other users: their files are read
// only into a private folder, ids and file names are checked before they
// name anything, and the elements take ids of their own.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/archive_inspection.h"
#include "core/formats/container_io.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/errors.h"
#include "core/util/numbers.h"
#include "core/util/progress_window.h"
#include "core/util/text_values.h"
#include "core/util/unique_id.h"
#include "document/editor/spread_navigator.h"
#include "document/editor/spread_update.h"
#include "document/elements/layout_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini_keys.h"
#include "platform/graphics32/bitmap32.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <memory>
#include <vector>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kContentDat = QStringLiteral("content.dat");

// A private folder for the scope, removed with everything in it at the end.
class TPrivateFolder {
public:
    TPrivateFolder() {
        if (!CreateUniqueTempFolder(QStringLiteral("content"), path_))
            path_.clear();
    }
    ~TPrivateFolder() {
        if (!path_.isEmpty())
            DeleteFolderTreeW(path_);
    }
    TPrivateFolder(const TPrivateFolder &) = delete;
    TPrivateFolder &operator=(const TPrivateFolder &) = delete;
    const QString &Path() const { return path_; }

private:
    QString path_;
};

// The z-order place above the topmost element of the spread shown: its
// layer's, or without layers the highest of the spread's records.
int NewRecordIndex(const TFBEdit &Edit) {
    if (const TCustomLayer *top = Edit.LayerInfo.TopObject.Get())
        if (const TLayerCollection *layers = Edit.LayerCollection())
            return layers->IndexOf(top) + 1;
    TFBObjectIni *record = nullptr;
    Edit.GetTopRecord(record);
    return (record ? record->ReadInteger(objectkeys::Index, 0) : 0) + 1;
}

// The index in Spreads of the spread shown; -1 without one.
int ShownSpreadIndex(const TFBEdit &Edit) {
    const TFBSpread *current = Edit.GetCurrentDoublePage();
    for (size_t i = 0; i < Edit.Spreads.size(); ++i)
        if (Edit.Spreads[i].get() == current)
            return static_cast<int>(i);
    return -1;
}

// The element records of a content file, checked before anything is added.
struct TContentRecord {
    std::unique_ptr<TFBObjectIni> Record;
    QString Section;
    int Index = 2;
};

} // namespace

// ---------------------------------------------------------------------------
// Saving a page's content

bool TFBEdit::SavePageContent(const QString &FileName, int Side, const Bitmap32 *Thumbnail,
                              const QString &Category) {
    LastError.clear();
    const TFBSpread *spread = GetCurrentDoublePage();
    if (!spread || Side < 0 || Side > 4 || FileName.isEmpty())
        return false;
    QList<TFBObjectIni *> records;
    // Side 4: the selected element alone.
    if (Side == 4) {
        if (!Selected || !Selected->Ini || !(Selected->Ini->GetKindFlags() & okfPageContent))
            return false;
        records << Selected->Ini;
    } else {
        const TFBSpreadPlace place = spread->Place();
        TFBObjectPage *page = Side % 2 == 0 ? place.LeftPage : place.RightPage;
        if (!page)
            return false;
        const bool withBackground = Side < 2;
        for (TFBObjectIni *r : page->RecordList())
            if ((r->GetKindFlags() & okfPageContent) && (withBackground || r->ObjectType != otBackground))
                records << r;
    }

    const QString target = ExpandPath(FileName);
    const QString folder = ExpandPath(QStringLiteral("{wtmp}/content"));
    bool written = false;
    try {
        if (folder.startsWith(u'{') || !ForceFolder(folder) || !EmptyFolder(folder))
            throw EZuError(QStringLiteral("no content folder ") + folder);
        {
            TZuMemIniFile dat(QDir(folder).filePath(kContentDat));
            dat.Clear();
            dat.WriteString(kCommon, QStringLiteral("version"), QStringLiteral("3"));
            dat.WriteString(kCommon, QStringLiteral("template"), QStringLiteral("content"));
            // A record centred on its page by an empty position has no place
            // of its own to measure.
            QList<TFBObjectIni *> placed;
            for (TFBObjectIni *r : records)
                if (r->GetPosition().X != NoPosition && r->GetPosition().Y != NoPosition)
                    placed << r;
            TFloatRect bounds;
            GetInisBounds(placed, bounds);
            const QString offset = placed.isEmpty()
                                       ? QStringLiteral("0;0")
                                       : FloatPairToStr((bounds.Left + bounds.Right) / 2.0,
                                                        (bounds.Top + bounds.Bottom) / 2.0);
            for (TFBObjectIni *r : records)
                r->SaveWithFiles(dat, folder, offset, skContentExport, QString());
            dat.UpdateFile();
        }
        {
            TZuContainerWriter writer(target, QStringLiteral("content"));
            if (Thumbnail && !Thumbnail->Empty())
                writer.AddImage(*Thumbnail, QByteArrayLiteral("THUM"));
            else
                writer.AddResourceImage(QStringLiteral(":/bitmaps/ZU_CONTENT.png"), QByteArrayLiteral("THUM"));
            QStringList files;
            FindFilesByExtW(folder, QStringLiteral("*"), false, files);
            for (const QString &file : files)
                if (!writer.AddFile(file))
                    throw EWriteError(QStringLiteral("not added: ") + file);
            writer.Finish();
        }
        written = true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("SavePageContent: ") + QString::fromUtf8(e.what()));
        LastError = ObjectsTextFmt(QStringLiteral("MsgContentNotSaved"), {target});
    }
    if (written && !Category.isEmpty()) {
        const QByteArray description =
            QByteArrayLiteral("[common]\r\nversion=3\r\ntemplate=content\r\ncategory=") + Category.toUtf8();
        // The content file stands without it; the library lists it uncategorised.
        if (!WriteFileAtomically(ChangeFileExt(target, QStringLiteral(".data")), description))
            DebugLog(QStringLiteral("SavePageContent: no description file beside ") + target);
    }
    EmptyFolder(folder);
    return written;
}

// ---------------------------------------------------------------------------
// Dropping a content file onto a page

bool TFBEdit::InsertContent(const QString &FileName, float X, float Y) {
    LastError.clear();
    const QString file = ChangeFileExt(ExpandPath(FileName), QStringLiteral(".cnt"));
    const auto fail = [&](const QString &Why) {
        DebugLog(QStringLiteral("InsertContent: ") + Why);
        LastError = ObjectsTextFmt(QStringLiteral("MsgContentNotRead"), {file});
        return false;
    };
    const TPrivateFolder folder;
    if (folder.Path().isEmpty())
        return fail(QStringLiteral("no private folder"));
    ShowCurrentSpread();
    ArrangeLayers(1);
    float x = X;
    TFBObjectPage *page = GetTargetPage(x, Y, false);
    if (!page)
        return fail(QStringLiteral("no page"));

    try {
        TZuContainerReader reader(file);
        if (!reader.CheckComplete())
            return fail(QStringLiteral("damaged container ") + file);
        if (!reader.ExtractFiles(folder.Path()))
            return fail(QStringLiteral("nothing extracted from ") + file);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    const QString datFile = QDir(folder.Path()).filePath(kContentDat);
    if (!QFileInfo(datFile).isFile())
        return true;

    // Every record is made and checked before the page gets any of them.
    std::vector<TContentRecord> content;
    std::unique_ptr<TZuMemIniFile> dat;
    try {
        dat = std::make_unique<TZuMemIniFile>(datFile);
        for (const QString &section : dat->ReadSections()) {
            if (section.compare(kCommon, Qt::CaseInsensitive) == 0)
                continue;
            if (section.count(u';') != 2 || !IsValidObjectId(section.section(u';', 2, 2)))
                return fail(QStringLiteral("unusable section ") + section);
            TContentRecord c;
            c.Section = section;
            if (!ParseIntText(dat->ReadString(section, objectkeys::Index).trimmed(), c.Index))
                c.Index = 2;
            c.Record = TFBObjectIni::CreateFromSection(this, section, *dat, -1, page);
            // Only page content travels in content files; other kinds (and
            // unknown ones) would reach beyond the dropped elements.
            if (!(c.Record->GetKindFlags() & okfPageContent)) {
                DebugLog(QStringLiteral("InsertContent: skipped ") + section);
                continue;
            }
            c.Record->Id = NewUniqueId();
            content.push_back(std::move(c));
        }
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }

    if (!RoomForElements(*page, static_cast<int>(content.size())))
        return false;
    const QString options =
        QStringLiteral("offset=") + FloatPairToStr(static_cast<double>(X - page->GetOffset()), static_cast<double>(Y));
    QStringList ids;
    {
        TFBAction action(*this, 4);
        std::vector<TFBObjectIni *> added;
        try {
            for (TContentRecord &c : content) {
                TFBObjectIni *r = c.Record.get();
                // The files come in under the record's new id.
                r->LoadFromSection(c.Section, *dat, options, folder.Path());
                page->AddRecord(std::move(c.Record));
                added.push_back(r);
                r->SetIndex(c.Index);
                ids << r->Id;
            }
        } catch (const std::exception &e) {
            // Freeing a record deletes the files it brought.
            for (TFBObjectIni *r : added)
                page->RemoveRecord(r);
            return fail(QString::fromUtf8(e.what()));
        }
        if (action.Opened() && !ids.isEmpty())
            RecordUndo(1, 8, ids.join(u';'));
        ArrangeLayers(0);
        Navigate(ShownSpreadIndex(*this), false);
        UpdateThumbnail();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Another project's boxes

bool TFBEdit::ImportObjectFrames(const QString &ProjectFile, float ScaleX, float ScaleY) {
    const TPrivateFolder folder;
    if (folder.Path().isEmpty())
        return false;
    std::unique_ptr<TZuMemIniFile> index;
    try {
        // Only the index, into a folder of its own: the open project's files
        // and index stay as they are.
        ZipArchive zip(ExpandPath(ProjectFile), ZipArchive::OpenMode::Read);
        ZipExtractOptions options;
        options.password = ProjectArchivePassword();
        options.keepFolders = false;
        options.mask = QStringLiteral("project.dat");
        zip.Extract(folder.Path(), options);
        const QString indexFile = QDir(folder.Path()).filePath(QStringLiteral("project.dat"));
        if (!QFileInfo(indexFile).isFile())
            return false;
        index = std::make_unique<TZuMemIniFile>(indexFile);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ImportObjectFrames: ") + QString::fromUtf8(e.what()));
        return false;
    }

    for (const QString &section : index->ReadSections()) {
        if (section.count(u';') != 2)
            continue;
        const QString prefix = section.section(u';', 1, 1).toLower();
        const quint8 type = prefix == QLatin1String("img")   ? otImage
                            : prefix == QLatin1String("txt") ? otText
                                                             : otUnknown;
        qint32 pageNumber = -1;
        if (type == otUnknown || !ParseIntText(section.section(u';', 0, 0).trimmed(), pageNumber) || pageNumber < 2)
            continue;
        const int spreadIndex = pageNumber / 2;
        if (spreadIndex >= static_cast<int>(Spreads.size()))
            continue;
        if (spreadIndex != ShownSpreadIndex(*this))
            Navigate(spreadIndex, false);
        float x = 0, y = 0, w = 0, h = 0, angle = 0;
        StrToPosition(index->ReadString(section, objectkeys::Position), x, y, w, h, angle);
        if (x == NoPosition || y == NoPosition || !std::isfinite(x * ScaleX) || !std::isfinite(y * ScaleY))
            continue;
        // The stored x is measured from its page's left edge; ObjectAdd
        // takes the spread's.
        const TFBSpreadPlace place = Spreads[static_cast<size_t>(spreadIndex)]->Place();
        const TFBObjectPage *page = pageNumber % 2 == 1 && place.RightPage ? place.RightPage : place.LeftPage;
        const float offset = page ? page->GetOffset() : 0.0f;
        ObjectAdd(type, QString(), x * ScaleX + offset, y * ScaleY, w * ScaleX, h * ScaleY, angle, 0);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Layout effects in use

void TFBEdit::CollectUsedEffects(int Slot, QStringList &List) const {
    if (Slot < 0 || Slot > 3)
        return;
    for (TFBObjectPage *page : AllPages()) {
        for (const TFBObjectIni *r : page->RecordList()) {
            const QString value = r->ReadString(objectkeys::Effect(Slot));
            if (value.isEmpty())
                continue;
            const QString entry = value.section(u';', 0, 0) + u'|' + value.section(u';', 1, 1);
            if (!List.contains(entry))
                List << entry;
        }
    }
}

// ---------------------------------------------------------------------------
// An element on every inner page

void TFBEdit::ObjectAddInAllPages(quint8 ObjectType, const QString &FileName, float X, float Y, float W, float H,
                                  float Rotate, quint32 States) {
    (void)Rotate; // every copy stands upright
    const int count = static_cast<int>(Spreads.size());
    if (count < 3)
        return;
    TFBAction action(*this, 4);
    QStringList ids;
    {
        TFBEditorUpdate update(*this);
        RememberSelection(3);
        SetPaintMode(3);
        TFBStripUpdate strip(*this);
        TFBBatchState busy(*this);
        ShowProgressWindow(ObjectsText(QStringLiteral("TxtAddInAllPages")),
                           ObjectsText(QStringLiteral("TxtAddInAllPages2")), nullptr, false);
        const int layout = BookFormat.ProjectLayout;
        try {
            for (int i = 1; i <= count - 2; ++i) {
                Navigate(i, false);
                const TFBSpreadPlace place = Spreads[static_cast<size_t>(i)]->Place();
                const bool last = place.Part == spLast;
                QList<TFBObjectPage *> pages;
                if (layout == 0) {
                    if (place.Part == spMiddle || last)
                        pages << place.LeftPage;
                    if (place.Part == spFirst || place.Part == spMiddle)
                        pages << place.RightPage;
                } else if (layout == 1) {
                    if (!last)
                        pages << place.LeftPage << place.RightPage;
                } else {
                    pages << place.LeftPage;
                }
                for (TFBObjectPage *page : pages) {
                    if (!page)
                        continue;
                    if (!RoomForElements(*page))
                        continue;
                    auto owned = std::make_unique<TFBObjectIni>(this, QString(), ObjectType, NewRecordIndex(*this), page);
                    TFBObjectIni *record = owned.get();
                    record->WriteValue(objectkeys::Position, PositionToStr(X, Y, W, H, 0));
                    TFBLayoutObject *layer = record->CreateLayer(&LayerImage, 0);
                    if (!layer || (!FileName.isEmpty() && !layer->AssignSource(FileName))) {
                        DebugLog(QStringLiteral("ObjectAddInAllPages: not added on spread %1").arg(i));
                        continue; // the record and its files go with owned
                    }
                    layer->SetStates(static_cast<TFBLayoutObjectStates>(layer->States | States));
                    page->AddRecord(std::move(owned));
                    ids << record->Id;
                }
                UpdateThumbnail();
                ProgressWindowSetPosition(static_cast<int>(std::lround(i * 100.0 / (count - 2))), -1);
                QCoreApplication::processEvents();
            }
        } catch (const std::exception &e) {
            // What was added stays, and is recorded below.
            DebugLog(QStringLiteral("ObjectAddInAllPages: ") + QString::fromUtf8(e.what()));
        }
        FreeProgressWindow();
        SetPaintMode(1);
        RestoreSelection();
    }
    if (action.Opened() && !ids.isEmpty())
        RecordUndo(1, 8, ids.join(u';'));
}

// ---------------------------------------------------------------------------
// Elements of a style script

void TFBEdit::ObjectAddFromScript(quint8 Type, const QString &FileName, float X, float Y, float W, float H,
                                  float Rotate, quint32 States) {
    // Scripts come with downloads: their files are taken only from the
    // program's own folders (libraries, installation, project).
    QString source;
    if (!FileName.isEmpty()) {
        const qsizetype bar = FileName.indexOf(u'|');
        const QString file = ExpandStoredPath(FileName.left(bar));
        if (!IsInsideProgramFolders(file)) {
            DebugLog(QStringLiteral("ObjectAddFromScript: not a file of the program's folders: ") + FileName);
            return;
        }
        source = bar < 0 ? file : file + FileName.mid(bar);
    }
    TFBPageGeometry geometry;
    GetPageGeometry(geometry);
    if (!geometry.Page)
        return;
    TFBObjectIni *top = nullptr;
    GetTopRecord(top);
    const int index = (top ? top->ReadInteger(objectkeys::Index, 0) : 0) + 1;
    try {
        auto owned = std::make_unique<TFBObjectIni>(this, QString(), Type, index, geometry.Page);
        owned->WriteValue(objectkeys::Position, PositionToStr(X, Y, W, H, Rotate));
        // The script's element makes its layer off the view, freed here.
        TFBFreeLayerImage temporary;
        TFBLayoutObject *layer = owned->CreateLayer(&temporary, 1);
        if (!layer) {
            DebugLog(QStringLiteral("ObjectAddFromScript: no layer for kind %1").arg(Type));
            return;
        }
        layer->SetStates(static_cast<TFBLayoutObjectStates>(layer->States | States));
        if (!source.isEmpty() && !layer->AssignSource(source)) {
            DebugLog(QStringLiteral("ObjectAddFromScript: source not assigned: ") + FileName);
            return;
        }
        layer->SaveToIni();
        // The layer goes with the temporary image; the layers are made anew
        // when the script has run.
        geometry.Page->AddRecord(std::move(owned));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ObjectAddFromScript: ") + QString::fromUtf8(e.what()));
    }
}
