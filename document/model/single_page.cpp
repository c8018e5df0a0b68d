/*
 * Holds one page of a spread: the page owns its element records as unique_ptr slots in Records,
 * offers them through the TFBObjectPage interface and fills them from templates. AssignBackground
 * and AssignCover first write the new files into {home} under "~" names, then delete the old
 * background's files and move the new ones into place; on failure they delete the temporaries and
 * fall back to the plain default background. ApplyLayoutFile and AssignCover reuse records that
 * carry data for boxes of the same kind, moving them to the end, and free the old ones no box
 * took. Slots can be null between such a move and Pack, and the background is expected in slot 0,
 * so several loops start at slot 1.
 */
#include "document/model/single_page.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/image_cache_io.h"
#include "core/startup/environment.h"
#include "core/util/files_ext.h"
#include "platform/files/atomic_file.h"
#include "core/util/geometry.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/unique_id.h"
#include "core/util/units.h"
#include "document/elements/layout_object.h"
#include "document/editor/reading_direction.h"
#include "document/model/double_page.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "document/model/template_paths.h"
#include "graphics/imaging/image_tools.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QString kCommon = QStringLiteral("common");

// Field n counts from 1; QString::section gives an empty string when the text has fewer fields.
QString Field(const QString &text, int n, QChar separator) { return text.section(separator, n - 1, n - 1); }

// A prepared file waiting for the old background's files to go.
struct TPrepared {
    // The copy under its "~" name in {home}.
    QString Temp;
    // The name the copy takes on commit.
    QString Final;
};

// Throws std::runtime_error so that the catch (const std::exception &) blocks of the Assign
// methods log the reason through what().
[[noreturn]] void Fail(const QString &why) { throw std::runtime_error(why.toStdString()); }

// Moves prepared files into place; the temporary names never stay.
void CommitPrepared(const QList<TPrepared> &Files) {
    // Stops at the first move that fails and throws; the caller still holds the whole list and
    // drops what is left.
    for (const TPrepared &p : Files)
        if (!MoveIntoPlace(p.Temp, p.Final))
            Fail(QStringLiteral("cannot place ") + p.Final);
}

// Deletes each temporary name; an entry already moved into place has no file under that name any
// more.
void DropPrepared(const QList<TPrepared> &Files) {
    for (const TPrepared &p : Files)
        DeleteFileWide(p.Temp);
}

// A copy of File waiting in {home} under "~" + Id + Ext for Id + Ext.
TPrepared PrepareCopy(const QString &File, const QString &Id, const QString &Ext) {
    // Refuses before any path is built when there is no project folder or the id cannot be a file
    // name. Id "abc" with Ext ".image" gives the temporary {home}/~abc.image and the final
    // {home}/abc.image.
    const QString home = ElementHomeFolder();
    if (home.isEmpty() || !IsValidObjectId(Id))
        Fail(QStringLiteral("no project folder"));
    TPrepared p{home + QStringLiteral("/~") + Id + Ext, home + u'/' + Id + Ext};
    if (!CopyFileSet(File, p.Temp, cfsClearAttributes))
        Fail(QStringLiteral("cannot copy ") + File);
    return p;
}

// The section's prefix (field 2, lower case) and its kind.
quint8 KindOfSection(const QString &Section, QString &Prefix) {
    // A section ";abc;3" gives the prefix "abc"; the kind is whatever FindObjectInfo puts into the
    // info for it.
    Prefix = Field(Section, 2, u';').toLower();
    TFBObjectInfo info;
    FindObjectInfo(Prefix, info);
    return info.ObjectType;
}

} // namespace

bool CompareByIndex(const TFBObjectIni *A, const TFBObjectIni *B) {
    // A record without an index key reads as 0; the callers use it with std::stable_sort, so
    // records with equal indices keep their list order.
    return A->ReadInteger(objectkeys::Index, 0) < B->ReadInteger(objectkeys::Index, 0);
}

TFBSinglePage::TFBSinglePage(TFBEdit *Edit, quint8 Side, TFBDoublePage *Spread)
    : Side(Side), Edit(Edit), Spread(Spread) {}

// Clear without pcfKeepKinds or pcfDeleteFiles frees every record and makes no DeleteFiles call of
// its own.
TFBSinglePage::~TFBSinglePage() { Clear(pcfFreeList); }

// ---------------------------------------------------------------------------
// TFBObjectPage

QList<TFBObjectIni *> TFBSinglePage::RecordList() const {
    // Null slots left by moves are skipped; the pointers stay owned by the page.
    QList<TFBObjectIni *> out;
    for (const auto &r : Records)
        if (r)
            out << r.get();
    return out;
}

void TFBSinglePage::AddRecord(std::unique_ptr<TFBObjectIni> Record) {
    // A null record is ignored; Page is pointed at this page before the list takes ownership, and
    // the record goes to the end.
    if (!Record)
        return;
    Record->Page = this;
    Records.push_back(std::move(Record));
}

std::unique_ptr<TFBObjectIni> TFBSinglePage::ReleaseRecord(TFBObjectIni *Record) {
    // Linear search by pointer, first match only; the slots after it shift down by one.
    for (auto it = Records.begin(); it != Records.end(); ++it) {
        if (it->get() == Record) {
            std::unique_ptr<TFBObjectIni> r = std::move(*it);
            Records.erase(it);
            return r;
        }
    }
    return nullptr;
}

void TFBSinglePage::RemoveRecord(TFBObjectIni *Record) {
    if (!Record)
        return;
    // The selection lets go first, so the editor does not keep showing a record that is being
    // freed.
    if (Edit && Edit->Selected && Edit->Selected->Ini == Record)
        Edit->ClearSelection();
    // Out of the list first: while it goes it must not find itself.
    ReleaseRecord(Record).reset();
}

void TFBSinglePage::RemoveElement(TFBLayoutObject *Layer) {
    // Only a layer whose record belongs to this page is removed; layers of other pages are left
    // alone.
    if (Layer && Layer->Ini && Layer->Ini->Page == this)
        RemoveRecord(Layer->Ini);
}

// Part is clamped to 0..3 because it indexes BookFormat.Parts in BleedX; a page without a spread
// counts as a middle page.
int TFBSinglePage::PartOf() const { return Spread ? std::clamp<int>(Spread->Part, 0, 3) : spMiddle; }

float TFBSinglePage::BleedX() const { return Edit ? Edit->BookFormat.Parts[PartOf()].BleedX : 0; }

// Width less both bleeds gives the right page's offset: a page 216 mm wide with 3 mm bleed gives
// 210. Left to right, only the right page of a spread that is not Solo is shifted. Right to left,
// only two-page spreads shift: the right page on a middle spread, and either page on the last
// spread; cover and first spreads give 0.
float TFBSinglePage::GetOffset() const {
    const float shifted = Width - 2 * BleedX();
    if (!RightToLeftLayout())
        return Side == psRight && !Solo ? shifted : 0;
    if (!Spread || Spread->SpreadKind != skTwoPages)
        return 0;
    switch (Spread->Part) {
    case spMiddle: return Side == psRight ? shifted : 0;
    case spLast: return shifted;
    default: return 0;
    }
}

TFBSpreadPlace TFBSinglePage::GetSpread() const {
    if (!Spread)
        return {};
    // Without a spread the default place holds no pages, Part 2 and width 0.
    return Spread->Place();
}

// The key is the spread index times two plus the side: spread 3's right page gives 7. There is no
// key without a spread or editor, or on a two-page spread when ProjectLayout is above 1.
qint32 TFBSinglePage::GetPageKey() const {
    if (!Spread || !Edit)
        return NoPageKey;
    if (Spread->SpreadKind == skTwoPages && Edit->BookFormat.ProjectLayout > 1)
        return NoPageKey;
    return Spread->GetIndex() * 2 + (Side == psRight ? 1 : 0);
}

// Millimetres to pixels at WorkingResolution, truncated toward zero by the int cast.
int TFBSinglePage::WidthPx() const { return static_cast<int>(MMToPixels(WorkingResolution, Width)); }
int TFBSinglePage::HeightPx() const { return static_cast<int>(MMToPixels(WorkingResolution, Height)); }

// ---------------------------------------------------------------------------
// Life

void TFBSinglePage::FreeRecordAt(size_t Slot) {
    // The record leaves its slot and the list before it is destroyed, so it cannot find itself
    // while it goes; Slot must be below Records.size(), which is not checked here.
    std::unique_ptr<TFBObjectIni> r = std::move(Records[Slot]);
    Records.erase(Records.begin() + static_cast<std::ptrdiff_t>(Slot));
    if (r && Edit && Edit->Selected && Edit->Selected->Ini == r.get())
        Edit->ClearSelection();
    r.reset();
}

// pcfNothing turns the whole call into a no-op. The loop advances i only past kept records,
// because FreeRecordAt erases the slot and the next record moves into it; null slots are erased
// too.
void TFBSinglePage::Clear(quint8 Flags) {
    if (Flags & pcfNothing)
        return;
    size_t i = 0;
    while (i < Records.size()) {
        TFBObjectIni *r = Records[i].get();
        if (r && (Flags & pcfKeepKinds) && (r->GetKindFlags() & okfKeepOnClear)) {
            ++i;
            continue;
        }
        if (r && (Flags & pcfDeleteFiles))
            r->DeleteFiles(0);
        FreeRecordAt(i);
    }
}

void TFBSinglePage::Pack() {
    // Erases the null slots that MoveToEnd and FreeRecordAt-free moves leave behind.
    std::erase_if(Records, [](const std::unique_ptr<TFBObjectIni> &r) { return !r; });
}

// The record's owner moves to the end and its old slot stays null until Pack; the layer is freed
// so a new one can be made for the new position. The loop returns right after push_back, which may
// invalidate its iterators; a record not in the list is left alone.
void TFBSinglePage::MoveToEnd(TFBObjectIni &Record, const QString &Position) {
    for (auto &slot : Records)
        if (slot.get() == &Record) {
            std::unique_ptr<TFBObjectIni> held = std::move(slot);
            held->WriteValue(objectkeys::Position, Position);
            held->FreeLayer();
            Records.push_back(std::move(held));
            return;
        }
}

void TFBSinglePage::CreateLayers(TFBLayerImage *Image, quint8 Mode) {
    for (TFBObjectIni *r : RecordList())
        r->CreateLayer(Image, Mode);
}

// Made on the editor's LayerImage in mode 0; nothing happens without an editor.
void TFBSinglePage::MakeLayer(TFBObjectIni &Record) {
    if (Edit)
        Record.CreateLayer(&Edit->LayerImage, 0);
}

// ---------------------------------------------------------------------------
// Templates

TFBObjectIni &TFBSinglePage::NewBackgroundRecord(int Index) {
    // The empty id draws a new one, and the Index given to the constructor goes through SetIndex,
    // which moves the records at that index and above. The returned reference stays valid while
    // the page owns the record, since slots hold pointers and the record itself never moves.
    auto b = std::make_unique<TFBObjectIni>(Edit, QString(), otBackground, Index, this);
    TFBObjectIni &ref = *b;
    // The background is always the page's first record.
    Records.insert(Records.begin(), std::move(b));
    return ref;
}

// The default background is the page's template name without its extension.
QString TFBSinglePage::GetDefaultBackground() const { return StoredWithoutExt(TemplateName); }

// Resets to a full-page plain white background: a 210 × 297 mm page gives centre 105;148.5 and
// size 210 × 297. The "double" and "clip" keys go so no earlier background's keys survive, and
// BackgroundRef becomes data + "|lib", or empty without a template.
void TFBSinglePage::SetDefaultBackground(TFBObjectIni &B) {
    const QString data = GetDefaultBackground();
    B.SetPosition({Width / 2, Height / 2, Width, Height, 0});
    B.WriteValue(QStringLiteral("type"), QStringLiteral("solid"));
    B.WriteValue(objectkeys::Data, data);
    B.WriteValue(QStringLiteral("source"), QString());
    B.WriteValue(QStringLiteral("sourcetype"), QStringLiteral("lib"));
    B.WriteValue(QStringLiteral("alignment"), 0);
    B.WriteValue(QStringLiteral("split"), 0);
    B.WriteValue(QStringLiteral("color"), QStringLiteral("#FFFFFFFF"));
    B.WriteValue(QStringLiteral("transparency"), 255);
    B.DeleteKey(QStringLiteral("double"));
    B.DeleteKey(QStringLiteral("clip"));
    BackgroundRef = data.isEmpty() ? QString() : data + QStringLiteral("|lib");
    ReloadBackground(B);
}

namespace {

// The picture P drawn to cover a BoxW x BoxH box into a cache bitmap of
// CacheW x CacheH, written with a copy of P under temporary names in {home};
// Clip: the part of the picture the box shows.
QList<TPrepared> PrepareBackgroundPicture(const QString &P, const QString &Id, int BoxW, int BoxH,
                                          int CacheW, int CacheH, QString &Clip) {
    // Both checks run before anything is written. w and h start at -1, so a file whose size cannot
    // be read is refused as not a picture.
    const QString home = ElementHomeFolder();
    if (home.isEmpty() || !IsValidObjectId(Id))
        Fail(QStringLiteral("no project folder"));
    int w = -1, h = -1;
    GetImageFileSizeEx(P, w, h);
    if (w <= 0 || h <= 0 || BoxW <= 0 || BoxH <= 0 || CacheW <= 0 || CacheH <= 0)
        Fail(QStringLiteral("not a picture: ") + P);
    // The picture is scaled to cover the box and the centre is cut out: a cover size of 2000 ×
    // 1500 for a box of 1800 × 1500 starts drawing at x 100, y 0.
    Clip = CenterFitRectText(w, h, BoxW, BoxH);
    const QSize cover = CoverSizeForBox(w, h, BoxW, BoxH);
    // The cache file is the first entry, so a failure after this point drops it with whatever else
    // was prepared before rethrowing.
    QList<TPrepared> files{{home + QStringLiteral("/~") + Id + QStringLiteral(".cac"),
                            home + u'/' + Id + QStringLiteral(".cac")}};
    try {
        TZuImageCache cache(3, 70, files[0].Temp);
        if (!RenderImageFileToBitmap32(P, cache.Full, cover.width(), cover.height(),
                                       (cover.width() - BoxW) / 2, (cover.height() - BoxH) / 2, CacheW,
                                       CacheH))
            Fail(QStringLiteral("cannot draw ") + P);
        cache.Info = QFileInfo(P).fileName();
        if (!cache.Save())
            Fail(QStringLiteral("cannot write the cache of ") + P);
        files << PrepareCopy(P, Id, QStringLiteral(".image"));
    } catch (...) {
        DropPrepared(files);
        throw;
    }
    return files;
}

// What a template source names: "file|source type" with the type from the
// template's [common] sourcetype (default "lib") when missing.
// "file|source type" split at the last "|" when a source type follows, so
// that a file name may hold "|".
int SourceTypeAt(const QString &Source) {
    // The last "|" separates a source type only when the trimmed, lower-cased text after it is
    // one; otherwise the whole text is the file. "a|b.data|lib" gives file "a|b.data" and type
    // "lib"; "a|b" with "b" no source type gives -1.
    const int at = Source.lastIndexOf(u'|');
    const QString type = at < 0 ? QString() : Source.mid(at + 1).trimmed().toLower();
    return IsTemplateSourceType(type) ? at : -1;
}

struct TTemplateSource {
    // The template data file of File is read at construction. A missing source type is taken from
    // the template's [common] sourcetype, then "lib"; Type is "image" only for the plain "image"
    // source, else the template's [common] type, also for "customimage".
    explicit TTemplateSource(const QString &Source)
        : File(SourceTypeAt(Source) < 0 ? Source : Source.left(SourceTypeAt(Source))),
          SourceType(SourceTypeAt(Source) < 0 ? QString() : Source.mid(SourceTypeAt(Source) + 1).trimmed().toLower()),
          Info(std::make_unique<TZuMemIniFile>(TemplateDataFile(File))) {
        if (SourceType.isEmpty())
            SourceType = Info->ReadString(kCommon, QStringLiteral("sourcetype")).toLower();
        if (SourceType.isEmpty())
            SourceType = QStringLiteral("lib");
        Type = SourceType == QLatin1String("image") ? SourceType : Info->ReadString(kCommon, QStringLiteral("type"));
    }
    QString File, SourceType, Type;
    // Owned here; the Assign methods read the template's keys and sections from it.
    std::unique_ptr<TZuMemIniFile> Info;
};

} // namespace

// The position always covers the whole page; alignment, params, color and transparency are copied
// as text from the template's [common]. An empty clip deletes the key so an earlier background's
// clip does not stay.
void TFBSinglePage::WriteBackgroundKeys(TFBObjectIni &B, const TBackgroundKeys &K, const TZuMemIniFile &Template) {
    B.SetPosition({Width / 2, Height / 2, Width, Height, 0});
    B.WriteValue(QStringLiteral("type"), K.Type);
    B.WriteValue(objectkeys::Data, K.Data);
    B.WriteValue(QStringLiteral("sourcetype"), K.SourceType);
    B.WriteValue(QStringLiteral("source"), K.Source);
    for (const char *key : {"alignment", "params", "color", "transparency"})
        B.WriteValue(QLatin1String(key), Template.ReadString(kCommon, QLatin1String(key)));
    B.WriteValue(QStringLiteral("split"), K.Split);
    if (K.Clip.isEmpty())
        B.DeleteKey(QStringLiteral("clip"));
    else
        B.WriteValue(QStringLiteral("clip"), K.Clip);
}

// Warnings are refreshed from the new keys before the layer reloads with "clearcache", so the
// layer drops what it cached of the old picture.
void TFBSinglePage::ReloadBackground(TFBObjectIni &B) {
    B.UpdateDataWarnings();
    if (B.Layer)
        B.Layer->LoadFromIni(QStringLiteral("clearcache"));
}

bool TFBSinglePage::AssignBackground(const QString &Source, quint8 Single) {
    DebugLog(QStringLiteral("AssignBackground: ") + Source);
    bool created = false;
    // The background must be slot 0; a new one takes index 1 on the right page of a middle spread
    // and 0 elsewhere, and created marks that there was no old one to keep on failure.
    if (Records.empty() || !Records.front() || Records.front()->ObjectType != otBackground) {
        const bool rightOfMiddle = Side == psRight && PartOf() == spMiddle;
        NewBackgroundRecord(rightOfMiddle ? 1 : 0);
        created = true;
    }
    // B stays valid while records are added later, since the vector holds owning pointers and the
    // record object does not move.
    TFBObjectIni &B = *Records.front();
    QList<TPrepared> prepared;
    bool oldGone = false;
    try {
        const TTemplateSource src(Source);
        const QString &F = src.File;
        QString S = src.SourceType;
        const TZuMemIniFile &info = *src.Info;
        const QString &T = src.Type;

        QString D, R, Src, Clip;
        const QString id = B.Id;
        // A library source is stored as the template's name without extension, and the reference
        // adds "|lib".
        if (S == QLatin1String("lib")) {
            D = StoredWithoutExt(F);
            R = D + QStringLiteral("|lib");
        } else if (S == QLatin1String("customlib")) {
            S = QStringLiteral("lib");
            D = TemplateSourceOf(info);
            if (D.isEmpty())
                Fail(QStringLiteral("the template names no source of ours"));
            R = D + QStringLiteral("|customlib");
        } else if (S == QLatin1String("extralib") || S == QLatin1String("customextralib")) {
            const QString base = ExpandStoredPath(StoredWithoutExt(F));
            for (const QString &ext : {QStringLiteral(".data"), QStringLiteral(".image")})
                prepared << PrepareCopy(base + ext, id, ext);
            R = QStringLiteral("{home}\\") + id + u'|' + S;
            D = QStringLiteral("{home}\\") + id;
            Src = TemplateSourceOf(info);
        } else if (S == QLatin1String("image") || S == QLatin1String("customimage")) {
            const QString P = S == QLatin1String("image") ? ExpandStoredPath(F)
                                                          : ExpandStoredPath(StoredWithoutExt(F) + QStringLiteral(".image"));
            if (S == QLatin1String("image"))
                Src = F;
            // Half: a one-page background on a two-page spread. Its box is half the spread plus
            // one bleed, for example 4000 px and 35 px bleed give 2035 px, and its cache is one
            // page wide; otherwise box and cache span the whole spread.
            const bool half = Single == 1 && Spread && Spread->SpreadKind == skTwoPages;
            const int spreadW = Spread ? Spread->WidthPx() : WidthPx();
            const int bleedPx = static_cast<int>(MMToPixels(WorkingResolution, BleedX()));
            const int boxW = half ? spreadW / 2 + bleedPx : spreadW;
            const int boxH = Spread ? Spread->HeightPx() : HeightPx();
            prepared = PrepareBackgroundPicture(P, id, boxW, boxH, half ? WidthPx() : spreadW, HeightPx(), Clip);
            R = QStringLiteral("{home}\\") + id + QStringLiteral("|image");
            D = QStringLiteral("{home}\\") + id;
        }
        // Split "0" for a one-page background; a background over both pages marks the left page
        // "1" and the right page "3".
        const QString split = Single == 1 ? QStringLiteral("0") : Side == psLeft ? QStringLiteral("1") : QStringLiteral("3");

        // Everything new is there: the old background and its linked
        // elements go now.
        oldGone = true;
        // Flag 0x10 takes the elements linked to the background along, among them any a previous
        // "layer" background added.
        B.DeleteFiles(0x10);
        CommitPrepared(prepared);
        prepared.clear();

        BackgroundRef = R;
        WriteBackgroundKeys(B, {T, D, S, Src, Clip, split}, info);
        B.WriteValue(QStringLiteral("double"), Single == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        ReloadBackground(B);

        // A "layer" background also brings the template's elements; linking them to the background
        // with linkindex 1, 2, … lets the next DeleteFiles(0x10) remove them with it.
        if (T == QLatin1String("layer")) {
            QList<TFBObjectIni *> added;
            AddRecordsFromFile(TemplateDataFile(F), added);
            int n = 0;
            for (TFBObjectIni *r : added) {
                r->SetLink(B.Id);
                r->SetLinkIndex(++n);
            }
        }
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("AssignBackground: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("AssignBackground: failed"));
    }
    // Temporaries not yet moved are deleted on every failure path.
    DropPrepared(prepared);
    // The page keeps a background: the old one when it is still whole,
    // otherwise the page's plain default.
    if (oldGone || created) {
        // Only when the old background is gone or never existed; a failure before the deletion
        // leaves the old one untouched.
        B.DeleteFiles(0x10);
        SetDefaultBackground(B);
    }
    return false;
}

bool TFBSinglePage::AssignCover(const QString &Source, bool Fresh, bool KeepBackground, bool SkipLayout) {
    DebugLog(QStringLiteral("AssignCover: ") + Source);
    bool created = false;
    if (Records.empty() || !Records.front() || Records.front()->ObjectType != otBackground) {
        NewBackgroundRecord(0);
        created = true;
    }
    TFBObjectIni *B = Records.front().get();
    QList<TPrepared> prepared;
    bool oldGone = false;
    if (Edit)
        Edit->LayerImage.BeginUpdate();
    // The destructor ends the layer update on every return and every exception, matching the
    // BeginUpdate above.
    struct EndUpdate {
        TFBEdit *edit;
        ~EndUpdate() {
            if (edit)
                edit->LayerImage.EndUpdate();
        }
    } end{Edit};
    try {
        const TTemplateSource src(Source);
        const QString &F = src.File;
        QString S = src.SourceType;
        const TZuMemIniFile &info = *src.Info;
        const QString &T = src.Type;
        // A [common] flag counts only when its value is exactly "1".
        const auto flag = [&](const char *key) { return info.ReadString(kCommon, QLatin1String(key)) == QLatin1String("1"); };

        bool noBackground = false, noLayout = false;
        QString D, Src, Clip;
        const QString id = B->Id;
        const QString templateName = StoredWithoutExt(F) + QStringLiteral(".data");
        const int spreadW = Spread ? Spread->WidthPx() : WidthPx();
        const int spreadH = Spread ? Spread->HeightPx() : HeightPx();
        if (S == QLatin1String("lib")) {
            if (Edit)
                Edit->CoverTemplate = templateName;
            noBackground = flag("nobackground");
            noLayout = flag("nolayout");
            D = StoredWithoutExt(F);
        } else if (S == QLatin1String("customlib")) {
            noBackground = flag("nobackground");
            noLayout = flag("nolayout");
            D = TemplateSourceOf(info);
            if (D.isEmpty())
                Fail(QStringLiteral("the template names no source of ours"));
            if (Edit)
                Edit->CoverTemplate = D;
            S = QStringLiteral("lib");
        } else if (S == QLatin1String("extralib") || S == QLatin1String("customextralib")) {
            if (Edit)
                Edit->CoverTemplate = templateName;
            noBackground = flag("nobackground");
            noLayout = flag("nolayout");
            // A kept background keeps its picture.
            if (!noBackground && !KeepBackground)
                prepared << PrepareCopy(ExpandStoredPath(StoredWithoutExt(F) + QStringLiteral(".image")), id,
                                        QStringLiteral(".image"));
            D = QStringLiteral("{home}\\") + id;
            Src = TemplateSourceOf(info);
        } else if (S == QLatin1String("image") || S == QLatin1String("customimage")) {
            QString P;
            if (S == QLatin1String("image")) {
                // A plain picture brings no element sections, so its layout part is skipped.
                noLayout = true;
                P = ExpandStoredPath(F);
                Src = F;
            } else {
                S = QStringLiteral("image");
                P = ExpandStoredPath(StoredWithoutExt(F) + QStringLiteral(".image"));
                noBackground = flag("nobackground");
                noLayout = flag("nolayout");
                // The source names the custom cover by the picture's base name under the {_cover}
                // placeholder.
                Src = QStringLiteral("{_cover}\\") + QFileInfo(P).completeBaseName();
            }
            if (!noBackground && !KeepBackground)
                prepared = PrepareBackgroundPicture(P, id, spreadW, spreadH, spreadW, HeightPx(), Clip);
            D = QStringLiteral("{home}\\") + id;
        }
        // A kept background or skipped layout wins over what the template says.
        noBackground = noBackground || KeepBackground;
        noLayout = noLayout || SkipLayout;

        if (!noBackground) {
            oldGone = true;
            B->DeleteFiles(0x10);
            CommitPrepared(prepared);
            prepared.clear();
            // The cover background takes index 0, ahead of every element.
            B->WriteValue(objectkeys::Index, 0);
            WriteBackgroundKeys(*B, {T, D, S, Src, Clip, QStringLiteral("0")}, info);
            ReloadBackground(*B);
        }

        if (!noLayout) {
            // N marks where the old records end; only those are offered for reuse, so records
            // added by this loop are never taken again.
            const size_t N = Records.size();
            // Spine sections ("spi") are skipped when the format has no spine or ProjectLayout is
            // 2 or more.
            const bool noSpine = !Edit || Edit->BookFormat.NoSpine || Edit->BookFormat.ProjectLayout >= 2;
            // The edition's covers are laid out for the style's reading
            // direction: read the other way, the front is the other half.
            const bool mirror = Spread && Spread->Part == spCover && Spread->SpreadKind == skTwoPages && Edit &&
                                MirrorsStyleLayout(*Edit) && IsLibraryTemplate(F);
            const auto position = [&](const QString &section) {
                const QString p = info.ReadString(section, objectkeys::Position);
                return mirror ? MirroredPosition(p, Width) : p;
            };
            for (const QString &section : info.ReadSections()) {
                QString prefix;
                const quint8 K = KindOfSection(section, prefix);
                if (prefix.isEmpty() || (prefix == QLatin1String("spi") && noSpine))
                    continue;
                // An old record of the same kind that carries data keeps its content and takes the
                // section's position; Fresh never reuses.
                TFBObjectIni *E = Fresh ? nullptr : FindRecordWithData(K, static_cast<int>(N));
                if (E) {
                    MoveToEnd(*E, position(section));
                } else {
                    // The index is field 3 of the section plus one: ";abc;4" gives 5; a field that
                    // is not a number gives 2.
                    qint32 index = 1;
                    if (!ParseIntText(Field(section, 3, u';'), index))
                        index = 1;
                    auto r = std::make_unique<TFBObjectIni>(Edit, QString(), K, index + 1, this);
                    r->Keys.LoadFromIni(info, section);
                    if (mirror)
                        r->WriteValue(objectkeys::Position, position(section));
                    r->UpdateDataWarnings();
                    Records.push_back(std::move(r));
                }
            }
            // Counting down from the last old slot to 1 frees old records that no section took
            // (taken ones are now null slots) without shifting slots still to visit; slot 0, the
            // background, stays.
            if (!Fresh) {
                // The old elements after the background that were not reused.
                for (size_t i = std::min<size_t>(N, Records.size()); i-- > 1;)
                    if (Records[i])
                        FreeRecordAt(i);
                Pack();
                // Every element after the background loses its picture cache and gets a new layer
                // at its new place.
                for (size_t i = 1; i < Records.size(); ++i) {
                    Records[i]->DeleteKey(QStringLiteral("cache"));
                    MakeLayer(*Records[i]);
                }
            }
            Pack();
        }
        return true;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("AssignCover: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QStringLiteral("AssignCover: failed"));
    }
    DropPrepared(prepared);
    // Null slots left by a partial run go before the background check.
    Pack();
    // The default background goes in only when slot 0 still holds B and the old background is gone
    // or was just created.
    if (!Records.empty() && Records.front().get() == B && (oldGone || created)) {
        B->DeleteFiles(0x10);
        SetDefaultBackground(*B);
    }
    return false;
}

void TFBSinglePage::AssignLayout(const QString &Name, bool Fresh) {
    DebugLog(QStringLiteral("AssignLayout: ") + Name);
    // The template's data file is read into memory and applied.
    const TZuMemIniFile file(TemplateDataFile(Name));
    ApplyLayoutFile(file, Fresh);
}

void TFBSinglePage::ApplyLayoutFile(const TZuMemIniFile &File, bool Fresh) {
    if (Edit)
        Edit->LayerImage.BeginUpdate();
    // Besides ending the layer update, tells the view that the page changed, on every exit.
    struct EndUpdate {
        TFBEdit *edit;
        ~EndUpdate() {
            if (edit) {
                edit->LayerImage.EndUpdate();
                if (edit->View)
                    edit->View->Changed();
            }
        }
    } end{Edit};

    const size_t N = Records.size();
    float TW = 0, TH = 0;
    // [common] transform holds the page size the layout was made for, "w;h"; with a width above 0
    // new records are scaled from it to this page.
    StrToFloatPair(File.ReadString(kCommon, QStringLiteral("transform")), TW, TH);
    std::vector<TFBObjectIni *> reused;
    for (const QString &section : File.ReadSections()) {
        QString prefix;
        const quint8 K = KindOfSection(section, prefix);
        if (prefix.isEmpty())
            continue;
        TFBObjectIni *E = Fresh ? nullptr : FindRecordWithData(K, static_cast<int>(N));
        if (E) {
            // A reused record loses its index so AssignMissingIndices gives it a free one; its
            // position is taken from the file unscaled.
            E->DeleteKey(objectkeys::Index);
            MoveToEnd(*E, File.ReadString(section, objectkeys::Position));
        } else {
            auto r = std::make_unique<TFBObjectIni>(Edit, QString(), K, -1, this);
            r->Keys.LoadFromIni(File, section);
            if (TW > 0)
                r->ScalePosition(TW, TH, Width, Height);
            r->UpdateDataWarnings();
            Records.push_back(std::move(r));
        }
    }
    if (!Fresh) {
        // Pictures and texts that no box took go; other kinds stay.
        for (size_t i = std::min(N, Records.size()); i-- > 1;) {
            const TFBObjectIni *r = Records[i].get();
            if (r && (r->ObjectType == otImage || r->ObjectType == otText))
                FreeRecordAt(i);
        }
    }
    Pack();
    AssignMissingIndices();
    // Reused records lost their layer in MoveToEnd and new ones never had one; records that still
    // have a layer keep it.
    if (!Fresh)
        for (size_t i = 1; i < Records.size(); ++i)
            if (!Records[i]->Layer) {
                Records[i]->DeleteKey(QStringLiteral("cache"));
                MakeLayer(*Records[i]);
            }
}

// The width and height of each picture box, scaled by the transform. It stops with false as soon
// as an old picture with data would be reused, leaving Boxes partly filled.
bool TFBSinglePage::LayoutFileBoxes(const TZuMemIniFile &File, QList<QSizeF> &Boxes) const {
    Boxes.clear();
    float TW = 0, TH = 0;
    StrToFloatPair(File.ReadString(kCommon, QStringLiteral("transform")), TW, TH);
    for (const QString &section : File.ReadSections()) {
        QString prefix;
        const quint8 K = KindOfSection(section, prefix);
        if (prefix.isEmpty() || K != otImage)
            continue;
        // A picture the box would take keeps its own place.
        if (FindRecordWithData(K, static_cast<int>(Records.size())))
            return false;
        QString position = File.ReadString(section, objectkeys::Position);
        if (TW > 0) {
            const TFBPosition p = TFBPosition::OfText(position).Scaled(TW, TH, Width, Height);
            position = PositionToStr(p.X, p.Y, p.W, p.H, p.Angle);
        }
        Boxes << QSizeF(PositionField(position, 3), PositionField(position, 4));
    }
    return true;
}

// Collects both pages of the spread, once when Left and Right are the same page. Free numbers
// start at 2 on a middle two-page spread, else at 1: with "1", "2" and "4" taken and start 0, the
// first record without an index gets 3 and the next 5. Taken indices compare as text.
void TFBSinglePage::AssignMissingIndices() {
    QList<TFBObjectIni *> all;
    if (Spread) {
        all << Spread->Left->RecordList();
        if (Spread->Right.get() != Spread->Left.get())
            all << Spread->Right->RecordList();
    } else {
        all = RecordList();
    }
    QSet<QString> taken;
    for (const TFBObjectIni *r : all)
        if (r->Keys.IndexOf(objectkeys::Index) >= 0)
            taken.insert(r->ReadString(objectkeys::Index));
    const int start = Spread && Spread->Part == spMiddle && Spread->SpreadKind == skTwoPages ? 1 : 0;
    for (TFBObjectIni *r : all) {
        if (r->Keys.IndexOf(objectkeys::Index) >= 0)
            continue;
        int n = start + 1;
        while (taken.contains(QString::number(n)))
            ++n;
        r->WriteValue(objectkeys::Index, n);
        taken.insert(QString::number(n));
    }
}

void TFBSinglePage::UpdatePageOptions() {
    // Options are only added up from zero, never cleared one by one; EffectiveOptions is reset to
    // them at the end, dropping template options until ApplyTemplateOptions runs again.
    Options = 0;
    static const TFBPageOption five[5] = {poNoCustomImage, poNoBackgroundEdit, poNoCreativeMode,
                                          poNoTemplateSaving, poSinglePageLayout};
    // Fields 1 to 5 of a ";" list each switch their option on when exactly "1": "0;1;0;0;1" gives
    // poNoBackgroundEdit and poSinglePageLayout.
    const auto addFields = [&](const QString &text) {
        const QStringList f = text.split(u';');
        for (int i = 0; i < 5 && i < f.size(); ++i)
            if (f[i] == QLatin1String("1"))
                Options |= five[i];
    };
    const TZuMemIniFile *style = Edit ? Edit->StyleIni.get() : nullptr;
    if (style) {
        addFields(style->ReadString(QStringLiteral("pageoptions"), QStringLiteral("global")));
        static const char *keys[5] = {"nocustomimage", "nobackgroundedit", "nocreativemode",
                                      "notemplatesaving", "singlepagelayout"};
        for (int i = 0; i < 5; ++i)
            if (!style->ReadString(QStringLiteral("options"), QLatin1String(keys[i])).isEmpty())
                Options |= five[i];
        QString key;
        switch (PartOf()) {
        case spCover: key = QStringLiteral("cover"); break;
        case spFirst: key = QStringLiteral("first"); break;
        case spLast: key = QStringLiteral("last"); break;
        // Middle spreads are looked up by their spread index, other parts by name.
        default: key = QString::number(Spread ? Spread->GetIndex() : 0); break;
        }
        addFields(style->ReadString(QStringLiteral("pageoptions"), key));
    }
    EffectiveOptions = Options;
}

// Starts again from the style's Options each time. A missing file or unreadable number gives 0; a
// read error is logged and leaves the style's options.
void TFBSinglePage::ApplyTemplateOptions(const QString &TemplateFile) {
    EffectiveOptions = Options;
    if (TemplateFile.isEmpty())
        return;
    const QString file = TemplateDataFile(TemplateFile);
    if (!QFileInfo(file).isFile())
        return;
    qint32 v = 0;
    try {
        const TZuMemIniFile ini(file);
        if (!ParseIntText(ini.ReadString(kCommon, QStringLiteral("options")).trimmed(), v))
            v = 0;
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ApplyTemplateOptions: ") + QString::fromUtf8(e.what()));
        return;
    }
    // A negative value sets only poNoTemplateSaving and poFixedCover, whatever its bits.
    if (v < 0) {
        EffectiveOptions |= poNoTemplateSaving | poFixedCover;
        return;
    }
    if (v & 1)
        EffectiveOptions |= poNoCustomImage;
    if (v & 2)
        EffectiveOptions |= poNoBackgroundEdit;
    if (v & 4)
        EffectiveOptions |= poNoCreativeMode;
    if (v & 8)
        EffectiveOptions |= poNoTemplateSaving;
    // Bit 16 counts only without bit 8: 24 gives poNoTemplateSaving alone, 16 gives
    // poNoBackgroundMirroring.
    if ((v & 16) && !(v & 8))
        EffectiveOptions |= poNoBackgroundMirroring;
    if (v & 32)
        EffectiveOptions |= poNoPageSelection;
    if (v & 0x40000000)
        EffectiveOptions |= poSkipGuiLayer;
}

// ---------------------------------------------------------------------------
// Lookups

TFBLayoutObject *TFBSinglePage::GetBackground() const {
    // The first non-null slot decides, whatever its kind; the result is null when that record has
    // no layer.
    for (const auto &r : Records)
        if (r)
            return r->Layer.get();
    return nullptr;
}

bool TFBSinglePage::IsBackgroundSelected() const {
    const TFBLayoutObject *s = Edit ? Edit->Selected : nullptr;
    return s && s->Ini && s->Ini->ObjectType == otBackground && s->Ini->Page == this;
}

bool TFBSinglePage::FindRecord(const QString &Id, TFBObjectIni *&Record) const {
    // Ids compare without case; Record is left unchanged when nothing matches.
    for (TFBObjectIni *r : RecordList())
        if (r->Id.compare(Id, Qt::CaseInsensitive) == 0) {
            Record = r;
            return true;
        }
    return false;
}

bool TFBSinglePage::FindRecordAt(float X, float Y, TFBObjectIni *&Record) const {
    for (TFBObjectIni *r : RecordList()) {
        const TFBPosition p = r->GetPosition();
        // Exact float equality of the centre; a position parsed from different text need not
        // match.
        if (p.X == X && p.Y == Y) {
            Record = r;
            return true;
        }
    }
    return false;
}

TFBObjectIni *TFBSinglePage::FindRecordWithData(quint8 Type, int Count) const {
    // Only the first Count slots are searched, skipping nulls, and the first match in list order
    // wins; callers pass the old record count so records just appended are not found.
    for (int i = 0; i < Count && i < static_cast<int>(Records.size()); ++i) {
        TFBObjectIni *r = Records[static_cast<size_t>(i)].get();
        if (r && r->ObjectType == Type && !r->ReadString(objectkeys::Data).isEmpty())
            return r;
    }
    return nullptr;
}

int TFBSinglePage::CountOfType(quint8 Type) const {
    int n = 0;
    for (const TFBObjectIni *r : RecordList())
        n += r->ObjectType == Type;
    return n;
}

// Appends "id;" to what List already holds, and the result is true whenever List ends up
// non-empty, earlier content included.
bool TFBSinglePage::GetIdsOfType(quint8 Type, QString &List) const {
    for (const TFBObjectIni *r : RecordList())
        if (r->ObjectType == Type)
            List += r->Id + u';';
    return !List.isEmpty();
}

bool TFBSinglePage::CollectRecordsOfTypes(QList<TFBObjectIni *> &Found, quint16 Types) const {
    bool added = false;
    for (TFBObjectIni *r : RecordList())
        if (r->ObjectType < 16 && (Types & (1u << r->ObjectType))) {
            Found << r;
            added = true;
        }
    return added;
}

bool TFBSinglePage::CollectLinkedRecords(QList<TFBObjectIni *> &Found, const QString &Id) const {
    bool added = false;
    for (TFBObjectIni *r : RecordList())
        if (r->GetLink() == Id) {
            Found << r;
            added = true;
        }
    return added;
}

QList<TFBObjectIni *> TFBSinglePage::GetSortedRecords() const {
    QList<TFBObjectIni *> out = RecordList();
    // Stable, so records with equal or missing indices keep their list order.
    std::stable_sort(out.begin(), out.end(), CompareByIndex);
    return out;
}

// The MD5 in hex of every non-spine record's position text joined in list order; the order of the
// records changes it. Empty when no record has position text.
void TFBSinglePage::GetLayoutSignature(QString &Text) const {
    QString all;
    for (const TFBObjectIni *r : RecordList())
        if (r->ObjectType != otSpine)
            all += r->ReadString(objectkeys::Position);
    Text = all.isEmpty() ? QString()
                         : QString::fromLatin1(QCryptographicHash::hash(all.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool TFBSinglePage::HasWarnings(TFBWarningStates Ignore) const {
    // The mask keeps warning bits 0 through wlIntegrity; higher bits never count here.
    constexpr TFBWarningStates firstEleven = (1u << (wlIntegrity + 1)) - 1;
    for (const TFBObjectIni *r : RecordList())
        if (r->Warnings & firstEleven & ~Ignore)
            return true;
    return false;
}

// Rect is left unchanged without a layer or spread, and on a one-page cover spread. On a two-page
// spread an odd width gives the right half the extra pixel: 1001 splits into 500 and 501. The
// first spread shows the right half (left when read right to left), the last the opposite, a
// middle spread the page's own side, the cover the whole.
void TFBSinglePage::GetViewRect(const TFBLayoutObject *Layer, QRect &Rect) const {
    const TFBLayoutObject *l = Layer ? Layer : GetBackground();
    if (!l || !Spread)
        return;
    const QRect whole = l->GetViewRect(0, false);
    if (Spread->SpreadKind == skOnePage || Solo) {
        Rect = whole;
        return;
    }
    if (Spread->SpreadKind == skOnePageCover)
        return;
    const bool rtl = RightToLeftLayout();
    const QRect leftHalf(whole.left(), whole.top(), whole.width() / 2, whole.height());
    const QRect rightHalf(whole.left() + whole.width() / 2, whole.top(), whole.width() - whole.width() / 2,
                          whole.height());
    switch (Spread->Part) {
    case spFirst: Rect = rtl ? leftHalf : rightHalf; break;
    case spMiddle: Rect = Side == psRight ? rightHalf : leftHalf; break;
    case spLast: Rect = rtl ? rightHalf : leftHalf; break;
    default: Rect = whole; break;
    }
}

int TFBSinglePage::GetPageNumber() const { return Spread ? Spread->GetPageNumber(Side == psRight) : 0; }
