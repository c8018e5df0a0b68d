// Element records in INI-form files (project index, templates, clipboard,
// undo snapshots, content exports), through the one INI engine.
//
// Section: [PageName;prefix;id]   PageName is the page key in the project
//          index ("" in clipboard files, so the name starts with ";"),
//          prefix the kind's three letters, id the element id.
// Keys (names lower-case, values text, numbers with "."):
//   position      x;y;w;h;angle, each "%0.3f"; empty x or y: page centre
//   state         1 fixed position, 2 fixed size, 4 fixed ratio, 8 super-fixed
//   index         z-order within the spread
//   transparency  0..255, default 255
//   link          id of the element this one belongs to (dropped when empty)
//   linkindex     place in the linked group (dropped with link)
//   script        keep;call of a script routine
//   offset        x of the page within its spread (undo snapshots only)
//   warning       the warning set as an integer
//   data          "{home}\" + base of the element's files; empty: no content
//   effect0..3    file;name;kind of the slot's layout effect
//   effectp0..3   the slot's effect parameters
//   template      carried into layout templates with position
//   cache, cachehash   picture cache reference and MD5 of the ".flt" file
//   plus the keys of the single kinds; names starting with "$" are never saved.
// [common] template of the file says what the section names carry:
//   "object"     the prefix is field 1, the record gets a new id
//   "clipboard"  the prefix is field 2, a new id
//   other        prefix field 2, id field 3 (the record keeps it)
// An element's files: base + "." + extension in {home}; base is the id, or
// for kinds with shared files the name part of `data` ("pagenumber").
// Ids and names read here become file names only when IsValidObjectId
// accepts them; any other makes an unknown record without files.

#include "document/model/object_ini.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/unique_id.h"
#include "document/elements/layout_object.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"

namespace {

const QString kHome = QStringLiteral("{home}");

// A folder as given, placeholders such as "{clipboard}" expanded; empty
// while one is not registered.
QString ExpandedFolder(const QString &Folder) {
    const QString folder = ExpandPath(Folder);
    return folder.startsWith(u'{') ? QString() : folder;
}

QString Field(const QString &section, int n) { return section.section(u';', n - 1, n - 1); }

// The name part of a stored path with either separator.
QString StoredFileName(QString path) {
    path.replace(u'\\', u'/');
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

std::unique_ptr<TFBObjectIni> TFBObjectIni::CreateFromSection(TFBObjectHost *Edit,
                                                              const QString &Section,
                                                              const TZuMemIniFile &File,
                                                              int Index, TFBObjectPage *Page) {
    const QString kind = File.ReadString(QStringLiteral("common"), QStringLiteral("template")).toLower();
    QString prefix, id;
    if (kind == QLatin1String("object")) {
        prefix = Field(Section, 1).toLower();
    } else if (kind == QLatin1String("clipboard")) {
        prefix = Field(Section, 2).toLower();
    } else {
        prefix = Field(Section, 2).toLower();
        id = Field(Section, 3);
    }
    const bool badId = !id.isEmpty() && !IsValidObjectId(id);
    TFBObjectInfo info;
    FindObjectInfo(prefix, info);
    auto record = std::make_unique<TFBObjectIni>(Edit, badId ? QString() : id, info.ObjectType, -1, Page);
    record->Keys.Clear();
    record->Keys.LoadFromIni(File, Section);
    record->Warnings = static_cast<TFBWarningStates>(record->ReadInteger(objectkeys::Warning, 0));
    if (badId || (record->GetKindFlags() & okfSharedDataName &&
                  !record->ReadString(objectkeys::Data).isEmpty() && record->FileBaseName().isEmpty()))
        record->MakeUnknown();
    record->SetIndex(Index);
    record->UpdateDataWarnings();
    return record;
}

void TFBObjectIni::SaveToFile(TZuMemIniFile &File, const QString &PageName,
                              const QString &OffsetText, quint8 Kind, const QString &IdOverride) {
    try {
        if (GetLink().isEmpty()) {
            Keys.Delete(objectkeys::Link);
            Keys.Delete(objectkeys::LinkIndex);
        }
        UpdateDataWarnings();
        if (Layer)
            Layer->SaveToIni();
        const QString section =
            PageName + u';' + Prefix() + u';' + (IdOverride.isEmpty() ? Id : IdOverride);
        float dx = 0, dy = 0;
        StrToFloatPair(OffsetText, dx, dy);
        switch (Kind) {
        case skLayoutTemplate: {
            TFBPosition p = GetPosition();
            p.X = TFBPosition::Shifted(p.X, dx);
            File.WriteString(section, QStringLiteral("template"), ReadString(QStringLiteral("template")));
            File.WriteString(section, objectkeys::Position, PositionToStr(p.X, p.Y, p.W, p.H, p.Angle));
            break;
        }
        case skUndo:
            Keys.SaveToIni(File, section);
            File.WriteString(section, QStringLiteral("offset"),
                             FloatToStrDot(Page ? static_cast<double>(Page->GetOffset()) : 0.0));
            break;
        case skContentExport: {
            Keys.SaveToIni(File, section);
            TFBPosition p = GetPosition();
            p.X = TFBPosition::Shifted(p.X, -dx);
            p.Y = TFBPosition::Shifted(p.Y, -dy);
            File.WriteString(section, objectkeys::Position, PositionToStr(p.X, p.Y, p.W, p.H, p.Angle));
            break;
        }
        default:
            Keys.SaveToIni(File, section);
            break;
        }
    } catch (...) {
        DebugLog(QStringLiteral("TFBObjectIni.SaveToFile: LayoutObject ") +
                 QString::number(reinterpret_cast<quintptr>(Layer.get()), 16).toUpper());
        throw;
    }
}

void TFBObjectIni::SaveWithFiles(TZuMemIniFile &File, const QString &TargetFolder,
                                 const QString &OffsetText, quint8 Kind, const QString &PageName) {
    SaveToFile(File, PageName, OffsetText, Kind);
    TElementCopy how;
    if (Kind == skContentExport)
        how.SkipExtensions = {QStringLiteral("clpc"), QStringLiteral("cac")};
    else
        how.StopAtExisting = true;
    const QString base = FileBaseName();
    if (!base.isEmpty())
        CopyElementFiles(ElementHomeFolder(), base, ExpandedFolder(TargetFolder), base, how);
}

void TFBObjectIni::LoadFromSection(const QString &Section, const TZuMemIniFile &File,
                                   const QString &Options, const QString &SourceFolder) {
    const TZuHashList options = TZuHashList::CreateFromText(Options);
    DeleteFiles(0);
    Keys.Clear();
    const QString sourceId = Field(Section, 3);
    Keys.LoadFromIni(File, Section);
    Warnings = static_cast<TFBWarningStates>(ReadInteger(objectkeys::Warning, 0));

    const QString offset = options.GetValue(QStringLiteral("offset"));
    if (!offset.isEmpty()) {
        float dx = 0, dy = 0;
        StrToFloatPair(offset, dx, dy);
        TFBPosition p = GetPosition();
        p.X = TFBPosition::Shifted(p.X, dx);
        p.Y = TFBPosition::Shifted(p.Y, dy);
        SetPosition(p);
    }

    const QString data = ReadString(objectkeys::Data);
    QString effects;
    for (int n = 0; n < 4; ++n)
        effects += ReadString(objectkeys::Effect(n));
    const QString home = ElementHomeFolder();
    const QString source = ExpandedFolder(SourceFolder);
    if (data.isEmpty() && effects.isEmpty()) {
        WriteValue(objectkeys::Data, QString());
        DeleteElementFiles(home, Id);
    } else if (GetKindFlags() & okfSharedDataName) {
        if (!data.isEmpty()) {
            const QString base = StoredFileName(data);
            if (IsValidObjectId(base)) {
                CopyElementFiles(source, base, home, base);
                WriteValue(objectkeys::Data, kHome + u'\\' + base);
            } else {
                MakeUnknown();
            }
        }
    } else if (IsValidObjectId(sourceId)) {
        // The files take the record's id.
        CopyElementFiles(source, sourceId, home, Id);
        if (data.startsWith(kHome, Qt::CaseInsensitive))
            WriteValue(objectkeys::Data, kHome + u'\\' + Id);
    } else {
        MakeUnknown();
    }

    if (Layer)
        Layer->LoadFromIni(options.GetValue(QStringLiteral("initobject")));
    UpdateDataWarnings();
}

void TFBObjectIni::LoadFromSectionOf(const TZuMemIniFile &File, const QString &SourceFolder,
                                     const QString &Options, const QString &PageName) {
    LoadFromSection(PageName + u';' + Prefix() + u';' + Id, File, Options, SourceFolder);
}
