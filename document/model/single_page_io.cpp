// A page's records in INI-form files: the project index, snapshot and undo
// files, templates.
//
// [pages]                  written by SaveWithFiles only
//   <page key>=<BackgroundRef>   page key in decimal; BackgroundRef is
//                                "data path|source type"; LoadRecords reads
//                                field 1 (before the "|")
// [<page name>;<prefix>;<id>]    one section per record, in list order
//   (keys of the record, see object_ini_io.cpp)
// Page names: the left page of spread n is "2n", the right page "2n+1".
// A page, and the two pages of a spread together, hold at most
// kMaxPageRecords records (object_ini.h): a file with more is refused
// (ETooManyRecords) before any record is made.
// A record's files are copied beside the file (SaveWithFiles) and back into
// {home} under the record's id (LoadWithFiles).

#include "document/model/single_page.h"

#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/unique_id.h"
#include "document/editor/fb_edit.h"
#include "document/elements/layout_object.h"
#include "document/model/object_ini_keys.h"

#include <algorithm>

void TFBSinglePage::LoadRecords(const TZuMemIniFile &File, const QString &PageName, QList<TFBObjectIni *> &Loaded) {
    BackgroundRef = File.ReadString(QStringLiteral("pages"), QString::number(GetPageKey())).section(u'|', 0, 0);
    const QString prefix = PageName + u';';
    QStringList sections = File.ReadSections();
    sections.removeIf([&](const QString &s) { return !s.startsWith(prefix); });
    // Counted before any record is made: such a page could neither be
    // painted nor closed in reasonable time.
    if (!SpreadHasRoom(*this, static_cast<int>(std::min<qsizetype>(sections.size(), kMaxPageRecords + 1))))
        throw ETooManyRecords(QStringLiteral("page %1 holds %2 records").arg(PageName).arg(sections.size()));
    for (const QString &section : std::as_const(sections)) {
        qint32 index = 2;
        if (!ParseIntText(File.ReadString(section, objectkeys::Index).trimmed(), index))
            index = 2;
        std::unique_ptr<TFBObjectIni> r = TFBObjectIni::CreateFromSection(Edit, section, File, index, this);
        Loaded << r.get();
        Records.push_back(std::move(r));
    }
}

void TFBSinglePage::LoadFromFile(const TZuMemIniFile &File, const QString &PageName) {
    QList<TFBObjectIni *> loaded;
    LoadRecords(File, PageName, loaded);
}

void TFBSinglePage::SaveRecords(TZuMemIniFile &File, const QString &PageName) {
    for (TFBObjectIni *r : RecordList())
        r->SaveToFile(File, PageName, QStringLiteral("0;0"), skNormal);
}

void TFBSinglePage::SaveWithFiles(TZuMemIniFile &File, const QString &TargetFolder, const QString &PageName) {
    File.WriteString(QStringLiteral("pages"), QString::number(GetPageKey()), BackgroundRef);
    for (TFBObjectIni *r : RecordList())
        r->SaveWithFiles(File, TargetFolder, QString(), skNormal, PageName);
}

void TFBSinglePage::LoadWithFiles(const TZuMemIniFile &File, const QString &SourceFolder, const QString &Options,
                                  quint8 ClearFlags, const QString &PageName) {
    // The old records and their files go before files come back under the
    // same ids.
    Clear(ClearFlags);
    QList<TFBObjectIni *> loaded;
    LoadRecords(File, PageName, loaded);
    for (TFBObjectIni *r : loaded)
        r->LoadFromSectionOf(File, SourceFolder, Options, PageName);
}

void TFBSinglePage::AddRecordsFromFile(const QString &FileName, QList<TFBObjectIni *> &Added) {
    const TZuMemIniFile file(FileName);
    for (const QString &section : file.ReadSections()) {
        if (section.compare(QLatin1String("common"), Qt::CaseInsensitive) == 0)
            continue;
        Added << &AppendFromSection(file, section);
    }
}

TFBLayoutObject *TFBSinglePage::AddRecordFromSection(const TZuMemIniFile &File, const QString &Section) {
    return AppendFromSection(File, Section).Layer.get();
}

TFBObjectIni &TFBSinglePage::AppendFromSection(const TZuMemIniFile &File, const QString &Section) {
    int index = 0;
    if (Edit)
        if (const TCustomLayer *top = Edit->LayerInfo.TopArrangementObject.Get())
            index = top->Index() + 1;
    std::unique_ptr<TFBObjectIni> r = TFBObjectIni::CreateFromSection(Edit, Section, File, index, this);
    // Templates number their sections ("0", "1", ...) and may be applied
    // to many pages: the element always gets an id of its own, never a
    // name that spread thumbnails ("0.bmp") or other elements' files share.
    r->Id = NewUniqueId();
    TFBObjectIni &ref = *r;
    Records.push_back(std::move(r));
    MakeLayer(ref);
    return ref;
}

TFBLayoutObject *TFBSinglePage::AddCopyOf(const TFBObjectIni &Record) {
    auto r = std::make_unique<TFBObjectIni>(Edit, QString(), Record.ObjectType, -1, this);
    r->Keys.Assign(Record.Keys);
    r->Warnings = Record.Warnings;
    TFBObjectIni &ref = *r;
    Records.push_back(std::move(r));
    MakeLayer(ref);
    return ref.Layer.get();
}
