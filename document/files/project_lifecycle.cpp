// The editor's whole-project operations: a new project from a product,
// format and style; a project opened from its archive by archive kind,
// also as the template of a new one; saving; and the rules they share.

#include "document/files/project_lifecycle.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/formats/archive_inspection.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "document/editor/deferred_data_checks.h"
#include "document/editor/fb_edit.h"
#include "document/editor/gui_layers.h"
#include "document/editor/preview_edit.h"
#include "document/editor/reading_direction.h"
#include "document/editor/spread_navigator.h"
#include "document/files/compatibility.h"
#include "document/files/project_archive.h"
#include "document/elements/object_kinds.h"
#include "document/elements/rtf_render.h"
#include "document/model/double_page.h"
#include "document/model/element_files.h"
#include "document/model/product_names.h"
#include "document/model/single_page.h"
#include "platform/files/pending_files.h"
#include "platform/zip/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString kCommon = QStringLiteral("common");

// Entries of this size or more (all but the index) may come out of an archive,
// or from the side folder, after the project has opened.
constexpr qint64 kLateExtractionSize = 128 * 1024;
const QString kIndexName = QStringLiteral("project.dat");

bool IsRealFolder(const QString &Path) {
    const QFileInfo info(Path);
    return !Path.isEmpty() && info.isDir() && !info.isSymLink();
}

// The folder that holds a split-form project's files: "<name> Files" or
// "<name>" beside it, else the folder its comment names when that is the
// project's own; empty when there is none.
QString ProjectFilesFolder(const QString &File) {
    QString side = SideFolderOf(File);
    if (!IsRealFolder(side))
        side.chop(QStringLiteral(" Files").size());
    if (IsRealFolder(side))
        return side;
    // A split-form project moved without its side folder: the comment
    // names where the files were, and they stay there.
    const std::unique_ptr<TZuMemIniFile> comment = TZuMemIniFile::FromText(ReadArchiveComment(File));
    const QString named = comment->ReadString(kCommon, QStringLiteral("projectfiles"));
    return IsProjectFilesFolderOf(named, File) ? named : QString();
}

// The printer field of an index's [common] part ("300" when missing);
// raises when its resolution is no positive number.
QStringList IndexPrinter(const TZuMemIniFile &Index, qint32 &Dpi) {
    const QStringList printer =
        Index.ReadString(kCommon, QStringLiteral("printer"), QStringLiteral("300")).split(u';');
    if (!ParseIntText(printer.value(0).trimmed(), Dpi) || Dpi <= 0)
        throw EFormatError(QStringLiteral("printer: ") + printer.value(0));
    return printer;
}

// The page count of an index's [common] part; raises beyond what a
// project may hold.
int IndexPageCount(const TZuMemIniFile &Index) {
    const int pages = Index.ReadInteger(kCommon, QStringLiteral("pages"), 0);
    if (pages < 0 || pages > kMaxProjectPages)
        throw EFormatError(QStringLiteral("pages: %1").arg(pages));
    return pages;
}

// The editor's and the navigator's update for the scope of a whole-project
// operation.
class TProjectUpdate {
public:
    explicit TProjectUpdate(TFBEdit &Edit) : edit_(Edit) {
        edit_.BeginUpdate();
        if (edit_.Navigator)
            edit_.Navigator->BeginUpdate();
    }
    ~TProjectUpdate() {
        if (edit_.Navigator)
            edit_.Navigator->EndUpdate(true, true);
        edit_.EndUpdate();
    }
    TProjectUpdate(const TProjectUpdate &) = delete;
    TProjectUpdate &operator=(const TProjectUpdate &) = delete;

private:
    TFBEdit &edit_;
};

// A book laid out for the other reading direction (its option "direction")
// than the interface's: its spreads' stored thumbnails show their pages on
// the other sides, and a wrap-around cover's front is its right half read
// left to right but its left half read right to left. The thumbnails are
// drawn anew and the cover's elements mirrored in Index about the fold
// before the spreads load; the option then names the interface's direction.
void FollowReadingDirection(TFBEdit &Edit, TZuMemIniFile &Index) {
    const QString laidOut = Edit.Options.GetValue(kDirectionOption).trimmed();
    Edit.Options.SetValue(kDirectionOption, ReadingDirection());
    if (!IsReadingDirection(laidOut) || laidOut.compare(ReadingDirection(), Qt::CaseInsensitive) == 0)
        return;
    DebugLog(QStringLiteral("Load: laid out %1, shown %2").arg(laidOut, ReadingDirection()));
    // The thumbnails are "<spread index>.bmp".
    static const QRegularExpression thumbnail(QStringLiteral("^\\d+\\.bmp$"));
    if (const QString home = ElementHomeFolder(); !home.isEmpty())
        for (const QString &name : QDir(home).entryList({QStringLiteral("*.bmp")}, QDir::Files))
            if (thumbnail.match(name).hasMatch())
                QFile::remove(QDir(home).filePath(name));
    const int layout = Edit.BookFormat.ProjectLayout;
    if (!LayoutHasCover(layout) || SpreadKindOf(layout, spCover) != skTwoPages)
        return;
    const float width = Edit.BookFormat.Parts[spCover].Width;
    for (const QString &section : Index.ReadSections()) {
        // The cover's page "0": its elements, not its background nor what
        // belongs to the background.
        const QStringList name = section.split(u';');
        if (name.size() < 3 || name[0] != u'0' || name[1].isEmpty() ||
            name[1].compare(QLatin1String("bgd"), Qt::CaseInsensitive) == 0 ||
            !Index.ReadString(section, QStringLiteral("link")).isEmpty())
            continue;
        const QString position = Index.ReadString(section, QStringLiteral("position"));
        if (!position.isEmpty())
            Index.WriteString(section, QStringLiteral("position"), MirroredPosition(position, width));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Rules

int LastSpreadIndex(int Layout, int Pages) {
    switch (Layout) {
    case 0: return (Pages - 2) / 2 + 2;
    case 1: return Pages / 2 + 1;
    case 2:
    case 3: return Pages;
    default: return -1;
    }
}

bool LayoutHasCover(int Layout) { return Layout == 0 || Layout == 2; }

int SpreadPartAt(int Index, int Last) {
    if (Index == 0)
        return spCover;
    if (Index == 1)
        return spFirst;
    return Index == Last ? spLast : spMiddle;
}

bool IsObsoleteFormat(const QString &Obsolete, const QString &ProductCode, qint32 Format) {
    if (Obsolete.trimmed().isEmpty() || ProductCode.isEmpty())
        return false;
    const QString wanted = ProductCode + QString::number(Format);
    static const QRegularExpression separators(QStringLiteral("[^0-9A-Za-z]+"));
    const QStringList tokens = Obsolete.split(separators, Qt::SkipEmptyParts);
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const QString &t) { return t.compare(wanted, Qt::CaseInsensitive) == 0; });
}

bool HasSaveOption(const QString &Options, const QString &Token) {
    const QStringList tokens = Options.split(u';');
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const QString &t) { return t.trimmed().compare(Token, Qt::CaseInsensitive) == 0; });
}

bool SavesSingleArchive(const QString &Options) {
    return HasSaveOption(Options, QStringLiteral("ver2a")) || HasSaveOption(Options, QStringLiteral("ver3a"));
}

bool IsProjectFilesFolderOf(const QString &Folder, const QString &ArchiveFile) {
    QString folder = QString(Folder).replace(u'\\', u'/');
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QString last = folder.section(u'/', -1);
    const QString wanted = QFileInfo(SideFolderOf(ArchiveFile)).fileName();
    return last == wanted && IsRealFolder(folder);
}

QString TextParamToRtf(const QString &Value) {
    QString escaped;
    escaped.reserve(Value.size());
    for (const QChar c : Value) {
        if (c == u'\\' || c == u'{' || c == u'}')
            escaped += u'\\';
        escaped += c;
    }
    if (CodePageToWide(WideToAnsi(Value), AnsiCodePage()) == Value)
        return escaped;
    QString out;
    for (const QChar c : escaped) {
        if (c.unicode() < 256)
            out += c;
        else
            out += QStringLiteral("\\u%1.").arg(static_cast<qint16>(c.unicode()));
    }
    return out;
}

// ---------------------------------------------------------------------------
// New project

bool TFBEdit::NewProject(const TZuNewData &Data) {
    ClearDebugLog();
    DebugLog(QStringLiteral("New"));
    bool result = false;
    LastError.clear();
    SetBusyState(bsNewProject);
    TProjectUpdate update(*this);
    try {
        StyleName = Data.Style;
        FormatNumber = Data.Format;
        FormatDetails = Data.FormatDetails;
        FormatSubNumber = Data.FormatSub;
        FormatTitle = Data.FormatStr;
        Options.Clear();
        Options.SetText(Data.Options);
        Controls.Clear();
        Template.Clear();
        FileTitle.clear();
        TemplateId.clear();
        SetProductCode(Data.ProductCode);
        ProductName = ProductNameOf(ProductNumber);

        RegisterLibraryFolders();
        if (!PrepareTextEngine(false))
            throw EZuError(LastError);
        RebuildTextParams();
        ReadBookFormat();
        int pages = Data.Pages;
        if (pages < 0 || pages > kMaxProjectPages)
            throw EZuError(QStringLiteral("NewProject: page count %1").arg(pages));
        LoadStyle(StyleName, pages);
        SetProjectDefaults();
        GuiLayers->Load(ExpandPath(QStringLiteral("{style}")));

        Clear();
        LoadSettings();
        RunStyleScript();
        PrepareDatesTable(Data.UseDates);

        const int last = LastSpreadIndex(BookFormat.ProjectLayout, std::clamp(pages, 0, kMaxProjectPages));
        const int first = LayoutHasCover(BookFormat.ProjectLayout) ? 0 : 1;
        for (int i = first; i <= last; ++i) {
            AddSpread(i, SpreadPartAt(i, last));
            if (OnProgress) {
                OnProgress(*this, RoundHalfEvenInt(static_cast<double>(i + 1) / (last + 1) * 100));
                if (i % 4 == 0)
                    QCoreApplication::processEvents();
            }
        }
        BuildImageList();
        UpdateSpineBleed();
        result = true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("NewProject: ") + QString::fromUtf8(e.what()));
        Clear();
    }
    NoProject = !result;
    FileName.clear();
    FileKind = 0;
    if (result) {
        SetWorkspaceTool(1);
        Navigate(0, true);
        SetModified();
    }
    SetBusyState(bsIdle);
    LastSaveTick = TickCount();
    return result;
}

// ---------------------------------------------------------------------------
// Opening

bool TFBEdit::LoadFromVersion2(const QString &File, QString &IndexFile) {
    try {
        const QString wtmp = ExpandPath(QStringLiteral("{wtmp}"));
        QFile::remove(QDir(wtmp).filePath(QStringLiteral("project.dat")));
        {
            ZipArchive zip(File, ZipArchive::OpenMode::Read);
            TFBZipHook hook(*this, zip, false);
            ZipExtractOptions options;
            options.password = ProjectArchivePassword();
            options.keepFolders = false;
            options.mask = QStringLiteral("project.dat");
            zip.Extract(wtmp, options);
        }
        IndexFile = QDir(wtmp).filePath(QStringLiteral("project.dat"));
        if (!QFileInfo(IndexFile).isFile())
            return false;
        const QString side = ProjectFilesFolder(File);
        if (side.isEmpty())
            return false;
        const QString home = ExpandPath(QStringLiteral("{_tmp}"));
        // The large files (pictures and their caches) come while the
        // project loads and its first spread shows, as from the single
        // archive; whatever reads one first waits for it.
        bool copied = false;
        LateFiles = CopyFolderTreeLater(
            side, home, [](const QString &, qint64 Size) { return Size >= kLateExtractionSize; },
            [this](int percent) {
                if (OnProgress)
                    OnProgress(*this, RoundHalfEvenInt(percent * 0.8));
            },
            copied);
        if (!copied)
            return false;
        ClearFileAttributes(home, true, faReadOnly);
        RegisterVirtualPath(QStringLiteral("home"), home, 0);
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("LoadFromVersion2: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFBEdit::LoadFromArchive(const QString &File, QString &IndexFile) {
    try {
        const QString home = ExpandPath(QStringLiteral("{_tmp}"));
        {
            ZipArchive zip(File, ZipArchive::OpenMode::Read);
            TFBZipHook hook(*this, zip, true);
            ZipExtractOptions options;
            options.password = ProjectArchivePassword();
            options.keepFolders = true;
            // The large files (pictures and their caches) come out while
            // the project loads and its first spread shows; whatever reads
            // one first waits for it. The index is read at once.
            LateFiles = zip.ExtractLater(home, options, [](const ZipEntry &e) {
                return e.size >= kLateExtractionSize && e.name != kIndexName;
            });
        }
        IndexFile = QDir(home).filePath(kIndexName);
        if (!QFileInfo(IndexFile).isFile())
            return false;
        ClearFileAttributes(home, true, faReadOnly);
        RegisterVirtualPath(QStringLiteral("home"), home, 0);
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("LoadFromArchive: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TFBEdit::FillTemplateTexts() {
    for (TFBObjectIni *record : AllRecords()) {
        if (record->ObjectType != otText)
            continue;
        const QString data = record->ReadString(QStringLiteral("data"));
        if (data.isEmpty())
            continue;
        QString text;
        try {
            ResolveTextValue(data, text);
        } catch (const std::exception &e) {
            // A text that cannot be read stays as it is; the project opens
            // all the same.
            DebugLog(QStringLiteral("FillTemplateTexts: ") + QString::fromUtf8(e.what()));
            continue;
        }
        if (!ReplaceTextParams(text))
            continue;
        // The filled text goes into the record's own file in {home}: "data"
        // may name any file, which stays as it is.
        const QString own = record->HomeFile(QStringLiteral(".text"));
        if (own.isEmpty() || !WriteTextSideFile(own, text)) {
            DebugLog(QStringLiteral("FillTemplateTexts: the text of %1 not filled").arg(record->Id));
            continue;
        }
        record->WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + record->FileBaseName());
    }
}

bool TFBEdit::WaitForProjectFiles() {
    const bool whole = !LateFiles || LateFiles->Wait();
    // Every file is in place or will not come: the checks put off are due.
    if (dataChecks_)
        dataChecks_->Run(true);
    if (whole)
        return true;
    const QString why = LateFiles->Failure();
    DebugLog(QStringLiteral("Project files: ") + why);
    LastError = ObjectsTextFmt(QStringLiteral("MsgProjectFilesUnreadable"), {why});
    return false;
}

bool TFBEdit::ReplaceTextParams(QString &Text) const {
    const QString before = Text;
    const QStringList fallbacks = EditSettings().TxtTextParams.split(u';');
    for (int i = 0; i < TextParams.Count(); ++i) {
        QString name, value;
        TextParams.GetPair(i, name, value);
        value = value.trimmed();
        if (value.isEmpty())
            value = i < fallbacks.size() ? fallbacks[i] : QString();
        const QString reference = QStringLiteral("\\{") + name + QStringLiteral("\\}");
        Text.replace(reference, TextParamToRtf(value), Qt::CaseInsensitive);
    }
    return Text != before;
}

void TFBEdit::ReadProjectCommon(const TZuMemIniFile &Index, const TZuNewData &Data) {
    QString cover = Index.ReadString(kCommon, QStringLiteral("cover"));
    if (!Index.ValueExists(kCommon, QStringLiteral("cover"))) {
        const QStringList sections = Index.ReadSections();
        cover = sections.size() > 1 ? Index.ReadString(sections[1], QStringLiteral("data")) : QString();
    }
    CoverTemplate = cover;
    SetProductCode(Index.ReadString(kCommon, QStringLiteral("product"), QStringLiteral("00")));
    ProductName = ProductNameOf(ProductNumber);
    ProductStr = Index.ReadString(kCommon, QStringLiteral("productstr"));

    qint32 dpi = 0;
    const QStringList printer = IndexPrinter(Index, dpi);
    PrinterDpi = dpi;
    PrinterName = printer.value(1);

    StyleName = Index.ReadString(kCommon, QStringLiteral("style"), QStringLiteral("default"));
    FormatNumber = Index.ReadInteger(kCommon, QStringLiteral("format"), 0);
    FormatSubNumber = Index.ReadInteger(kCommon, QStringLiteral("formatsub"), 0);
    FormatTitle = Index.ValueExists(kCommon, QStringLiteral("formatstr"))
                      ? Index.ReadString(kCommon, QStringLiteral("formatstr"))
                      : Index.ReadString(kCommon, QStringLiteral("format_details"));

    if (IsObsoleteFormat(ReadProductSetting(QStringLiteral("obsolete"), QStringLiteral("compatibility")),
                         GetProductCode(), FormatNumber)) {
        LastError = ObjectsText(QStringLiteral("MsgObsoleteFormat"));
        throw EZuError(LastError);
    }

    if (Index.ValueExists(kCommon, QStringLiteral("formatdetails")))
        FormatDetails = Index.ReadString(kCommon, QStringLiteral("formatdetails"));
    else if (Index.ValueExists(kCommon, QStringLiteral("product_details")))
        FormatDetails = Index.ReadString(kCommon, QStringLiteral("product_details"));
    Options.Clear();
    Options.LoadFromIni(Index, QStringLiteral("options"));
    Options.AddText(Data.Options);
    Template.Clear();
    Template.LoadFromIni(Index, QStringLiteral("template"));
    Controls.Clear();
    Controls.LoadFromIni(Index, QStringLiteral("controls"));
    TemplateId = Index.ReadString(QStringLiteral("template"), QStringLiteral("id"));
}

bool TFBEdit::ConvertOldProject(const QString &IndexFile) {
    try {
        return ConvertLegacyEffects(IndexFile);
    } catch (const EZuError &e) {
        LastError = QString::fromUtf8(e.what());
        DebugLog(QStringLiteral("LoadProject: ") + LastError);
        return false;
    }
}

bool TFBEdit::CheckProjectFile(const QString &File) {
    const QString shown = QFileInfo(File).fileName();
    const auto refuse = [&](const char *Key) {
        LastError = ObjectsTextFmt(QLatin1String(Key), {shown});
        return false;
    };
    try {
        const int kind = GetArchiveVersion(File);
        switch (kind) {
        case kArchiveNone: return refuse(QFileInfo::exists(File) ? "MsgNotAProject" : "MsgProjectMissing");
        case kArchiveProjectV2:
        case kArchiveProjectV3:
        case kArchiveProjectV4:
        case kArchiveProjectV5:
        case kArchiveOrderV2:
        case kArchiveOrderV3: break;
        default: return refuse("MsgProjectUnknown");
        }
        const bool split = kind == kArchiveProjectV2 || kind == kArchiveProjectV4;
        ZipArchive zip(File, ZipArchive::OpenMode::Read);
        TFBZipHook hook(*this, zip, true);
        // As LoadFromVersion2 and LoadFromArchive extract it.
        ZipExtractOptions options;
        options.password = ProjectArchivePassword();
        options.keepFolders = !split;
        if (split)
            options.mask = kIndexName;
        zip.CheckExtract(options);
        // The cheap checks first: the index, and where a split form's files lie.
        const qint64 index = zip.FindEntry(kIndexName, Qt::CaseSensitive);
        if (index < 0)
            throw EFormatError(QStringLiteral("no project index"));
        if (zip.Entry(index).size > kMaxIniFileSize)
            throw EFormatError(QStringLiteral("the project index is too large"));
        const std::unique_ptr<TZuMemIniFile> ini = TZuMemIniFile::FromBytes(zip.ReadEntry(index, options.password));
        if (!ini->SectionExists(kCommon))
            throw EFormatError(QStringLiteral("the project index has no [common] part"));
        qint32 dpi = 0;
        IndexPrinter(*ini, dpi);
        IndexPageCount(*ini);
        if (split && ProjectFilesFolder(File).isEmpty())
            return refuse("MsgProjectUnpacked");
        // Every entry streams through its checksum, nothing held whole.
        zip.Test(options.password);
        return true;
    } catch (const EZipCancelled &e) {
        DebugLog(QStringLiteral("CheckProjectFile: ") + e.Message());
        return refuse("MsgLoadCancelled");
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("CheckProjectFile: ") + QString::fromUtf8(e.what()));
        return refuse("MsgProjectDamaged");
    }
}

bool TFBEdit::LoadProject(const TZuNewData &Data, const std::function<void()> &GivingUp) {
    ClearDebugLog();
    DebugLog(QStringLiteral("Load: \t") + Data.FileName);
    bool result = false;
    SetCancel(false);
    LastError.clear();
    SetBusyState(bsLoading);
    // The open project is given up only for a file read whole and found
    // sound: anything else leaves it, and its files to come, as they were.
    if (!CheckProjectFile(Data.FileName)) {
        DebugLog(QStringLiteral("LoadProject: ") + LastError);
        SetCancel(false);
        SetBusyState(bsIdle);
        return false;
    }
    if (GivingUp)
        GivingUp();
    // The open project's files still to come out of its archive are not
    // waited for: they go with it.
    LateFiles.reset();
    const QString home = ExpandPath(QStringLiteral("{_tmp}"));
    // Every refusal says why, for the main window's message; a reason
    // found first (an obsolete format, the text engine) stays.
    const QString shown = QFileInfo(Data.FileName).fileName();
    const auto refuse = [&](const QString &Key) {
        if (LastError.isEmpty())
            LastError = ObjectsTextFmt(Key, {shown});
    };
    {
        TProjectUpdate update(*this);
        // The open project's records go (and with them their files) before
        // the new project's files arrive under ids that may repeat.
        Clear();
        try {
            QString indexFile;
            QString commentText;
            const int kind = GetArchiveVersion(Data.FileName, &commentText);
            bool loaded = false;
            switch (kind) {
            case kArchiveProjectV2:
                loaded = LoadFromVersion2(Data.FileName, indexFile) && ConvertOldProject(indexFile);
                break;
            case kArchiveProjectV3:
            case kArchiveOrderV2:
                loaded = LoadFromArchive(Data.FileName, indexFile) && ConvertOldProject(indexFile);
                break;
            case kArchiveProjectV4: loaded = LoadFromVersion2(Data.FileName, indexFile); break;
            case kArchiveProjectV5:
            case kArchiveOrderV3: loaded = LoadFromArchive(Data.FileName, indexFile); break;
            case kArchiveNone: break;
            default: break; // 1 and 100 are refused
            }
            if (kind == kArchiveNone) {
                refuse(QFileInfo::exists(Data.FileName) ? QStringLiteral("MsgNotAProject")
                                                        : QStringLiteral("MsgProjectMissing"));
            } else if (!loaded) {
                refuse(Cancel ? QStringLiteral("MsgLoadCancelled")
                       : kind == kArchiveV1 || kind == kArchiveOrderOld ? QStringLiteral("MsgProjectUnknown")
                                                                         : QStringLiteral("MsgProjectUnpacked"));
                SetCancel(true);
            }
            if (kind != kArchiveNone && !Cancel) {
                const std::unique_ptr<TZuMemIniFile> comment = TZuMemIniFile::FromText(commentText);
                FileTitle = comment->ReadString(kCommon, QStringLiteral("comment"));
                FileKind = comment->ReadInteger(kCommon, QStringLiteral("version"), 4);
                if (FileKind == 5)
                    SaveOptions = QStringLiteral("ver3a");
                FileName = Data.FileName;

                ApplyFormatMapping(indexFile);
                TZuMemIniFile index(indexFile);
                ReadProjectCommon(index, Data);

                RegisterLibraryFolders();
                if (!PrepareTextEngine(true))
                    throw EZuError(LastError);
                RebuildTextParams();
                ReadBookFormat();
                int pages = 0;
                LoadStyle(StyleName, pages);
                GuiLayers->Load(ExpandPath(QStringLiteral("{style}")));
                pages = IndexPageCount(index);
                LoadSettings();
                RunStyleScript();
                FollowReadingDirection(*this, index);

                const int last = LastSpreadIndex(BookFormat.ProjectLayout, pages);
                const int first = LayoutHasCover(BookFormat.ProjectLayout) ? 0 : 1;
                for (int i = first; i <= last && !Cancel; ++i) {
                    auto spread = std::make_unique<TFBDoublePage>(this);
                    TFBDoublePage &ref = *spread;
                    ref.Part = static_cast<quint8>(SpreadPartAt(i, last));
                    Spreads.push_back(std::move(spread));
                    ref.LoadFromFile(index, Data.Action == naAsTemplate);
                    if (Navigator)
                        Navigator->AddSpread(&ref);
                    if (OnProgress && !Cancel)
                        OnProgress(*this, RoundHalfEvenInt(static_cast<double>(i + 1) / (last + 1) * 50) + 50);
                }
                // The pictures of the spread shown first come first.
                if (LateFiles && !Spreads.empty())
                    if (auto *front = dynamic_cast<TFBDoublePage *>(Spreads.front().get()))
                        for (const TFBSinglePage *page : {front->Left.get(), front->Right.get()})
                            if (page)
                                for (const TFBObjectIni *record : page->RecordList())
                                    if (const QString base = record->FileBaseName(); !base.isEmpty())
                                        LateFiles->Pending().Want(base);
                BuildImageList();
                UpdateSpineBleed();

                if (Data.Action == naAsTemplate) {
                    FillTemplateTexts();
                    FileName.clear();
                    if (!Data.FormatDetails.isEmpty())
                        FormatDetails = Data.FormatDetails;
                    FormatSubNumber = Data.FormatSub;
                    if (!Data.FormatStr.isEmpty())
                        FormatTitle = Data.FormatStr;
                }
                result = !Cancel;
                if (Cancel)
                    refuse(QStringLiteral("MsgLoadCancelled"));
                // A damaged picture found by now refuses the open as before.
                if (result && LateFiles && !LateFiles->Failure().isEmpty())
                    result = WaitForProjectFiles();
            }
        } catch (const ETooManyRecords &e) {
            DebugLog(QStringLiteral("LoadProject: ") + QString::fromUtf8(e.what()));
            LastError = ObjectsTextFmt(QStringLiteral("MsgTooManyElements"), {shown, kMaxPageRecords});
            result = false;
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("LoadProject: ") + QString::fromUtf8(e.what()));
            refuse(QStringLiteral("MsgProjectDamaged"));
            result = false;
        }
        QFile::remove(QDir(home).filePath(QStringLiteral("project.dat")));
        NoProject = !result;
        if (result) {
            SetWorkspaceTool(1);
            TZuProject::SetModified(Data.Action == naAsTemplate, 0xFFFFFFFFu, -1);
            Navigate(0, true);
        } else {
            Clear();
        }
    }
    SetBusyState(bsIdle);
    LastSaveTick = TickCount();
    return result;
}

// ---------------------------------------------------------------------------
// Saving

bool TFBEdit::Save(const QString &File, const QString &SaveOpts, const QString &Comment) {
    DebugLog(QStringLiteral("Save: \t") + File + QStringLiteral(" | ") + SaveOpts);
    // A refusal says why, for the main window's message.
    LastError.clear();
    // While a temporary editor lives, {home} and {_tmp} name its folder:
    // this project would be packed from the wrong files.
    if (const TFBTempEdit *temp = TFBTempEdit::Current(); temp && temp != this) {
        DebugLog(QStringLiteral("Save: refused while a temporary editor lives"));
        return false;
    }
    // An archive is never replaced by one that lacks what could not be
    // read from it.
    if (!WaitForProjectFiles())
        return false;
    SetBusyState(bsSaving);
    LastSaveTick = TickCount();
    BeginUpdate();
    const bool wasModified = Modified;
    const bool single = SavesSingleArchive(SaveOpts);
    const bool exporting = HasSaveOption(SaveOpts, QStringLiteral("export"));
    bool result = false;
    try {
        const TSaveData data{File, SaveOpts, Comment};
        result = single ? SaveAsSingleArchive(data) : SaveAsSplitArchive(data);
        if (result && !exporting) {
            FileTitle = Comment;
            FileName = File;
            SaveOptions = SaveOpts;
            FileKind = single ? 5 : 4;
        }
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Save: ") + QString::fromUtf8(e.what()));
        result = false;
    }
    QFile::remove(ExpandPath(QStringLiteral("{_tmp}/project.dat")));
    EndUpdate();
    // A backup leaves the project as unsaved as it was.
    TZuProject::SetModified(exporting && result ? wasModified : !result, 0xFFFFFFFFu, -1);
    SetBusyState(bsIdle);
    return result;
}
