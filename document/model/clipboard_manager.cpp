// Clipboard file "{clipboard}/<id>.clipboard", INI form:
// [common]   version=3  template=clipboard
// [;prefix;id]  every key of the record (no page name)
// The element's files ("<base>.<ext>", base the id or the shared name)
// lie beside it; pasting copies them to {home} under the new id.

#include "document/model/clipboard_manager.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/unique_id.h"
#include "document/editor/fb_edit.h"
#include "document/model/element_files.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "document/model/single_page.h"

#include <utility>

namespace {

const QString kPlaceholder = QStringLiteral("{clipboard}");
const QString kExtension = QStringLiteral(".clipboard");

// A centre coordinate as the record stores it ("%0.3f"), so that the
// comparison with stored positions is exact.
float Stored(float V) { return static_cast<float>(ReadNumberField(FloatToFixedDot(V, 3), 1)); }

// Where the view's elements end: the layer index of the top arrangement
// layer, or without layers the highest "index" of the spread's records.
int TopArrangementIndex(const TFBEdit &Edit) {
    if (const TCustomLayer *top = Edit.LayerInfo.TopArrangementObject.Get()) {
        if (const TLayerCollection *layers = Edit.LayerCollection()) {
            const int at = layers->IndexOf(top);
            if (at >= 0)
                return at;
        }
    }
    TFBObjectIni *record = nullptr;
    Edit.GetTopRecord(record);
    return record ? record->ReadInteger(objectkeys::Index, 0) : -1;
}

// 5 mm down and right while a record of the page lies exactly on the centre.
void Cascade(TFBObjectIni &Record, TFBObjectPage &Page) {
    const auto *single = dynamic_cast<const TFBSinglePage *>(&Page);
    TFBPosition p = Record.GetPosition();
    // A centred element (empty centre) stays centred.
    if (!single || p.X == NoPosition || p.Y == NoPosition)
        return;
    float d = 0;
    TFBObjectIni *found = nullptr;
    // Each step needs another record on the spot: at most one per record.
    while (single->FindRecordAt(Stored(p.X + d), Stored(p.Y + d), found))
        d += 5;
    p.X += d;
    p.Y += d;
    Record.SetPosition(p);
}

} // namespace

TFBClipboardManager::TFBClipboardManager(TFBEdit *Edit) : Edit(Edit) {
    const QString folder = ExpandPath(QStringLiteral("{wtmp}/clipboard"));
    // Without a working folder there is nowhere to copy to.
    if (folder.startsWith(u'{'))
        return;
    try {
        RegisterVirtualPath(QStringLiteral("clipboard"), folder, vpCreate);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("TFBClipboardManager: ") + QString::fromUtf8(e.what()));
    }
}

TFBClipboardManager::~TFBClipboardManager() {
    try {
        Clear();
    } catch (...) {
        DebugLog(QStringLiteral("TFBClipboardManager: not emptied"));
    }
}

QString TFBClipboardManager::Folder() {
    const QString folder = ExpandPath(kPlaceholder);
    return folder.startsWith(u'{') ? QString() : folder;
}

void TFBClipboardManager::Clear() {
    // A preview shows another editor's project and shares its folders.
    if (!(Edit && Edit->SharesWorkFolders())) {
        const QString folder = Folder();
        if (!folder.isEmpty())
            EmptyFolder(folder);
    }
    Files.clear();
}

void TFBClipboardManager::Copy(TFBObjectIni &Record) {
    const QString folder = Folder();
    if (folder.isEmpty())
        throw EZuError(QStringLiteral("Copy: no clipboard folder"));
    if (!IsValidObjectId(Record.Id))
        throw EZuError(QStringLiteral("Copy: the element has no id"));
    const QString file = folder + u'/' + Record.Id + kExtension;
    TZuMemIniFile ini;
    ini.Rename(file, false);
    ini.WriteString(QStringLiteral("common"), QStringLiteral("version"), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("common"), QStringLiteral("template"), QStringLiteral("clipboard"));
    Record.SaveWithFiles(ini, kPlaceholder, QString(), skNormal, QString());
    ini.UpdateFile();
    Files << file;
}

TFBObjectIni *TFBClipboardManager::Paste() {
    TFBObjectIni *last = nullptr;
    if (!Edit)
        return nullptr;
    for (const QString &file : std::as_const(Files)) {
        TFBPageGeometry geometry;
        Edit->GetPageGeometry(geometry);
        TFBObjectPage *page = geometry.Page;
        if (!page)
            break;
        if (!Edit->RoomForElements(*page))
            break;
        const int top = TopArrangementIndex(*Edit);
        const TZuMemIniFile ini(file);
        const QStringList sections = ini.ReadSections();
        if (sections.size() < 2)
            throw EZuError(QStringLiteral("Paste: no element in ") + file);
        const QString &section = sections[1];
        std::unique_ptr<TFBObjectIni> record = TFBObjectIni::CreateFromSection(Edit, section, ini, top + 1, page);
        record->LoadFromSection(section, ini, QString(), kPlaceholder);
        // The clipboard file is named like the element's files and came
        // along with them; it is no file of the element.
        if (const QString home = ElementHomeFolder(); !home.isEmpty())
            DeleteFileWide(home + u'/' + record->Id + kExtension);
        // A section that names no kind, or whose id or files cannot be
        // file names, gives an element of no kind: there is nothing to paste.
        if (record->ObjectType == otUnknown) {
            DebugLog(QStringLiteral("Paste: no element in ") + file);
            continue;
        }
        record->WriteValue(objectkeys::Index, top + 1);
        Cascade(*record, *page);
        TFBObjectIni *r = record.get();
        page->AddRecord(std::move(record));
        if (TFBLayoutObject *layer = r->CreateLayer(&Edit->LayerImage, 0))
            layer->SetIndex(top + 1);
        last = r;
    }
    return last;
}
