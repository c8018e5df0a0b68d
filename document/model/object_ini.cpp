/*
 * Keeps one element record as a key list (id, type, position, index, warnings, effects, data path)
 * together with its optional layer and its files in the element home. A new record gets an id that
 * no other record of the host uses, pushes the spread's other indices up to make room for its own,
 * and works out its data warnings. On destruction it tells the host, frees its layer and deletes
 * its files. Positions go to and from text through TFBPosition. The free functions move records
 * between a spread's pages, check room, list effects and check effect and cache files.
 */
#include "document/model/object_ini.h"

#include "core/util/files_ext.h"
#include "core/util/geometry.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/environment/unawaited_paths.h"
#include "core/util/unique_id.h"
#include "document/elements/layout_object.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/image_tools.h"
#include "platform/files/pending_files.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Page numbers share one drawing, whatever the record.
const QString kPageNumberBase = QStringLiteral("pagenumber");

// A folder of that name does not count.
bool FileExists(const QString &path) { return QFileInfo(path).isFile(); }

// The record list of both pages of the record's spread.
QList<TFBObjectIni *> SpreadRecords(const TFBObjectPage *page) {
    // With no pages on the spread the page's own list is returned; a one-page spread whose left
    // and right are the same page is listed once.
    QList<TFBObjectIni *> out;
    if (!page)
        return out;
    const TFBSpreadPlace spread = page->GetSpread();
    if (!spread.LeftPage && !spread.RightPage)
        return page->RecordList();
    if (spread.LeftPage)
        out << spread.LeftPage->RecordList();
    if (spread.RightPage && spread.RightPage != spread.LeftPage)
        out << spread.RightPage->RecordList();
    return out;
}

} // namespace

TFBObjectIni::TFBObjectIni(TFBObjectHost *Edit, const QString &Id, quint8 Type, int Index,
                           TFBObjectPage *Page)
    : Edit(Edit), ObjectType(Type < ObjectTypeCount ? Type : quint8(otUnknown)), Page(Page) {
    this->Id = Id.isEmpty() ? NewId() : Id;
    // A negative Index leaves the record without an index key.
    if (Index >= 0)
        SetIndex(Index);
    // While the data key is empty, an image or text record starts with the empty warning and a
    // spine with the empty-spine one.
    UpdateDataWarnings();
}

TFBObjectIni::~TFBObjectIni() {
    // Other views' layers of the record go while it still lives.
    if (Edit)
        Edit->RecordGoing(*this);
    // The layer goes first, so DeleteFiles finds no layer to touch.
    FreeLayer();
    DeleteFiles(0);
}

// Draws ids until none of the host's other records holds it; without a host the first id drawn is
// taken.
QString TFBObjectIni::NewId() const {
    const QList<TFBObjectIni *> records = Edit ? Edit->AllRecords() : QList<TFBObjectIni *>();
    for (;;) {
        const QString id = NewUniqueId();
        const bool taken = std::any_of(records.begin(), records.end(), [&](const TFBObjectIni *r) {
            return r != this && r->Id == id;
        });
        if (!taken)
            return id;
    }
}

void TFBObjectIni::MakeUnknown() {
    FreeLayer();
    ObjectType = otUnknown;
    Keys.Delete(objectkeys::Data);
}

TFBLayoutObject *TFBObjectIni::CreateLayer(TFBLayerImage *Image, quint8 Mode) {
    const TFBObjectClass *cls = ObjectInfoOf(ObjectType).ObjectClass;
    if (!cls || !cls->Create || !Image)
        return nullptr;
    Image->BeginUpdate();
    // EndUpdate runs on every return after BeginUpdate, the null one from Create included.
    struct EndUpdate {
        TFBLayerImage *image;
        ~EndUpdate() { image->EndUpdate(); }
    } end{Image};
    std::unique_ptr<TFBLayoutObject> layer = cls->Create(Edit, Mode, Image, this);
    TFBLayoutObject *made = layer.get();
    if (!layer)
        return nullptr;
    // Modes 0 and 4 make the record's own layer and replace the old one; any other mode hands the
    // layer to the image and leaves the record's own untouched.
    if (Mode == 0 || Mode == 4) {
        FreeLayer();
        Layer = std::move(layer);
    } else {
        Image->AdoptLayer(std::move(layer));
    }
    return made;
}

void TFBObjectIni::FreeLayer() { Layer.reset(); }

QString TFBObjectIni::ReadString(const QString &Name, const QString &Default) const {
    return Keys.GetValueDef(Name, Default);
}

int TFBObjectIni::ReadInteger(const QString &Name, int Default) const {
    qint32 v = 0;
    // A missing key or text that does not parse gives Default: "12" gives 12, "abc" gives Default.
    return Keys.IndexOf(Name) >= 0 && ParseIntText(Keys.GetValue(Name.toLower()), v) ? v : Default;
}

double TFBObjectIni::ReadFloat(const QString &Name, double Default) const {
    double v = 0;
    // The number is read with a dot as the decimal mark.
    return Keys.IndexOf(Name) >= 0 && ParseFloatDot(Keys.GetValue(Name.toLower()), v) ? v : Default;
}

void TFBObjectIni::WriteValue(const QString &Name, const QVariant &Value) { Keys.SetVariant(Name, Value); }

void TFBObjectIni::DeleteKey(const QString &Name) { Keys.Delete(Name); }

QString TFBObjectIni::GetLink() const { return ReadString(objectkeys::Link); }
void TFBObjectIni::SetLink(const QString &Value) { WriteValue(objectkeys::Link, Value); }
int TFBObjectIni::GetLinkIndex() const { return ReadInteger(objectkeys::LinkIndex, 0); }
void TFBObjectIni::SetLinkIndex(int Value) { WriteValue(objectkeys::LinkIndex, Value); }

TFBObjectKindFlags TFBObjectIni::GetKindFlags() const { return ObjectInfoOf(ObjectType).Flags; }

QString TFBObjectIni::Prefix() const { return ObjectInfoOf(ObjectType).Prefix; }

bool TFBObjectIni::HasEffects() const {
    // Effect slots run from 0 to 3.
    for (int n = 0; n < 4; ++n)
        if (!ReadString(objectkeys::Effect(n)).isEmpty())
            return true;
    return false;
}

// Kinds sharing a data name use the last segment of the data path after backslashes are turned
// into slashes: "{home}\abc" gives "abc"; an invalid id gives an empty name.
QString TFBObjectIni::FileBaseName() const {
    if (!(GetKindFlags() & okfSharedDataName))
        return Id;
    QString data = ReadString(objectkeys::Data);
    data.replace(u'\\', u'/');
    const QString name = data.mid(data.lastIndexOf(u'/') + 1);
    return IsValidObjectId(name) ? name : QString();
}

QString TFBObjectIni::HomeFile(const QString &Ext) const {
    const QString base = FileBaseName();
    const QString home = ElementHomeFolderFor(base + Ext);
    // Empty when no home is registered or the base is not a valid id; only base + Ext is waited
    // for.
    return home.isEmpty() || !IsValidObjectId(base) ? QString() : home + u'/' + base + Ext;
}

// An unplaced coordinate stays unplaced under any shift.
float TFBPosition::Shifted(float V, float D) { return V == NoPosition ? V : V + D; }

TFBPosition TFBPosition::OfText(const QString &Text) {
    TFBPosition p;
    // A missing x or y reads as NoPosition.
    p.X = static_cast<float>(ReadNumberField(Text, 1, NoPosition));
    p.Y = static_cast<float>(ReadNumberField(Text, 2, NoPosition));
    p.W = static_cast<float>(ReadNumberField(Text, 3));
    p.H = static_cast<float>(ReadNumberField(Text, 4));
    p.Angle = static_cast<float>(ReadNumberField(Text, 5));
    return p;
}

// Scales about the centre: OldW 200, NewW 100, X 150 gives (150 - 100) * 0.5 + 50 = 75. The angle
// is kept, and a zero old size returns the position unchanged.
TFBPosition TFBPosition::Scaled(float OldW, float OldH, float NewW, float NewH) const {
    TFBPosition p = *this;
    if (OldW == 0 || OldH == 0)
        return p;
    const float sx = NewW / OldW, sy = NewH / OldH;
    if (p.X != NoPosition)
        p.X = (p.X - OldW / 2) * sx + NewW / 2;
    if (p.Y != NoPosition)
        p.Y = (p.Y - OldH / 2) * sy + NewH / 2;
    p.W *= sx;
    p.H *= sy;
    return p;
}

TFBPosition TFBObjectIni::GetPosition() const { return TFBPosition::OfText(ReadString(objectkeys::Position)); }

void TFBObjectIni::SetPosition(const TFBPosition &P) {
    WriteValue(objectkeys::Position, PositionToStr(P.X, P.Y, P.W, P.H, P.Angle));
}

QRectF TFBObjectIni::GetBounds() const {
    float x, y, w, h, angle;
    StrToPosition(ReadString(objectkeys::Position), x, y, w, h, angle);
    // The axis-aligned box around the position's rectangle rotated by its angle.
    return RotatedRectBounds(angle, w, h, x, y);
}

// Only the first store since the last restore is kept, so nested stores keep the oldest state.
void TFBObjectIni::StoreBackup() {
    if (Backup.isEmpty())
        Backup = Keys.GetText();
}

void TFBObjectIni::RestoreBackup() {
    if (Backup.isEmpty())
        return;
    // Clearing the backup lets the next StoreBackup take a new snapshot; the layer reloads so it
    // shows the restored keys.
    Keys.SetText(Backup);
    Backup.clear();
    if (Layer)
        Layer->Reload();
}

void TFBObjectIni::SetIndex(int Index) {
    // When the host is not busy, each other record of the spread with an index at or above the new
    // one moves up by one: others at 2 and 3 with a new 2 become 3 and 4. Records without an index
    // key are left alone; while the host is busy only this record's key is written.
    if (Edit && Edit->BusyState() == 0) {
        for (TFBObjectIni *r : SpreadRecords(Page)) {
            if (!r || r == this || r->Keys.IndexOf(objectkeys::Index) < 0)
                continue;
            const int other = r->ReadInteger(objectkeys::Index, 0);
            if (other >= Index)
                r->WriteValue(objectkeys::Index, other + 1);
        }
    }
    WriteValue(objectkeys::Index, Index);
}

// The host's ignored warnings are taken out before the key and the field are set.
void TFBObjectIni::SetWarnings(TFBWarningStates W) {
    if (W == Warnings)
        return;
    if (Edit)
        W &= ~Edit->IgnoredWarnings();
    WriteValue(objectkeys::Warning, static_cast<int>(W));
    Warnings = W;
}

bool TFBObjectIni::DataFilesPending() const {
    const QString stored = ReadString(objectkeys::Data);
    // The path is resolved without waiting for pending files.
    return !stored.isEmpty() && IsPendingPath(ReplaceVirtualPathsUnawaited(stored));
}

void TFBObjectIni::UpdateDataWarnings() {
    const auto stored = static_cast<TFBWarningStates>(ReadInteger(objectkeys::Warning, 0));
    TFBWarningStates w = stored;
    // The four data warnings are worked out again; any other stored bits are kept unless the data
    // key is empty.
    w &= ~(WarningBit(wlEmpty) | WarningBit(wlEmptySpine) | WarningBit(wlIntegrity) |
           WarningBit(wlEmptyButEffects));
    // An empty data key sets the result to the empty warning alone, dropping every other bit;
    // other types get none.
    if (ReadString(objectkeys::Data).isEmpty()) {
        if (ObjectType == otSpine)
            w = WarningBit(wlEmptySpine);
        else if (ObjectType == otImage || ObjectType == otText)
            w = WarningBit(wlEmpty) | (HasEffects() ? WarningBit(wlEmptyButEffects) : 0);
    } else if (Edit && Edit->PutOffDataCheck(*this)) {
        // A photograph still coming out of the archive is not waited for
        // here (an open would wait for all of them): checked once it is in,
        // the last known state meanwhile.
        w |= stored & WarningBit(wlIntegrity);
    } else if (!CheckDataFiles(false)) {
        w |= WarningBit(wlIntegrity);
    }
    SetWarnings(w);
}

// An empty data key counts as valid, and a type with no case fails. Which file must exist depends
// on the type; Deep also checks the effect drawings of the five drawn kinds.
bool TFBObjectIni::CheckDataFiles(bool Deep) const {
    const QString stored = ReadString(objectkeys::Data);
    if (stored.isEmpty())
        return true;
    const QString data = ExpandStoredPath(stored);
    bool ok = false;
    switch (ObjectType) {
    case otBackground:
        // A background needs its image data only when its type key is "image".
        ok = ReadString(QStringLiteral("type")) != QLatin1String("image") || ImageDataExists(stored);
        break;
    case otStaticImage:
        ok = true;
        break;
    case otImage:
        // A ".image" reads as a picture only when it is a file: one look at
        // it, not two (every save checks every picture).
        ok = IsImageFileReadable(data + QStringLiteral(".image")) ||
             (FileExists(data + QStringLiteral(".imagex")) &&
              IsImageFileReadable(data + QStringLiteral(".imagex")));
        break;
    case otText:
    case otSpine:
        ok = FileExists(data + QStringLiteral(".text"));
        break;
    case otClipart:
    case otCalendarium:
    case otPageNumber:
        ok = FileExists(data + QStringLiteral(".clp"));
        break;
    default:
        ok = false;
        break;
    }
    const bool deepKind = ObjectType == otImage || ObjectType == otText || ObjectType == otClipart ||
                          ObjectType == otCalendarium || ObjectType == otPageNumber;
    if (Deep && deepKind && ok)
        ok = EffectFilesValid(*this);
    return ok;
}

void TFBObjectIni::DeleteFiles(quint8 Flags) {
    // Flag 0x10 also takes every record that links to this id off its page.
    if ((Flags & 0x10) && Edit) {
        for (TFBObjectIni *r : Edit->AllRecords()) {
            if (r && r != this && r->Page && r->GetLink() == Id && !Id.isEmpty())
                r->Page->RemoveRecord(r);
        }
    }
    // Only this element's files are waited for (ElementFiles waits for
    // the shared drawing's).
    const QString home = ElementHomeFolderFor(Id);
    if (ObjectType == otImage && Layer)
        Layer->FreeCachedPicture();
    if (ObjectType == otPageNumber) {
        // The shared drawing goes with the last page number of the project.
        const QList<TFBObjectIni *> records = Edit ? Edit->AllRecords() : QList<TFBObjectIni *>();
        const bool last = std::none_of(records.begin(), records.end(), [&](const TFBObjectIni *r) {
            return r && r != this && r->ObjectType == otPageNumber;
        });
        if (last)
            DeleteElementFiles(home, kPageNumberBase);
    }
    if (IsValidObjectId(Id))
        DeleteElementFiles(home, Id);
    // The warnings are reset once the files are gone.
    SetWarnings(0);
}

void TFBObjectIni::CopyContent() {
    if (Layer)
        Layer->CopyToClipboard();
}

void TFBObjectIni::PasteContent() {
    if (Layer)
        Layer->PasteFromClipboard();
}

// Reads the project options prefix + "_effect" + slot and prefix + "_effectp" + slot; a slot with
// no default keeps what the record has.
void TFBObjectIni::ApplyDefaultEffects() {
    if (!Edit)
        return;
    const QString prefix = Prefix();
    for (int n = 0; n < 4; ++n) {
        const QString effect = Edit->GetProjectOption(prefix + QStringLiteral("_effect") + QString::number(n));
        if (effect.isEmpty())
            continue;
        WriteValue(objectkeys::Effect(n), effect);
        WriteValue(objectkeys::EffectParams(n),
                   Edit->GetProjectOption(prefix + QStringLiteral("_effectp") + QString::number(n)));
    }
}

void TFBObjectIni::StoreEffectsAsDefault(const QList<int> &Slots) {
    if (!Edit)
        return;
    const QString prefix = Prefix();
    // Empty slots are written too, clearing that default; the project is marked modified
    // afterwards.
    for (int n : Slots) {
        Edit->SetProjectOption(prefix + QStringLiteral("_effect") + QString::number(n),
                               ReadString(objectkeys::Effect(n)));
        Edit->SetProjectOption(prefix + QStringLiteral("_effectp") + QString::number(n),
                               ReadString(objectkeys::EffectParams(n)));
    }
    Edit->SetModified();
}

void TFBObjectIni::ScalePosition(float OldW, float OldH, float NewW, float NewH) {
    if (OldW == 0 || OldH == 0)
        return;
    SetPosition(GetPosition().Scaled(OldW, OldH, NewW, NewH));
}

// DX is the offset of the page x was measured from. Kinds that do not stay on their page go to the
// left page on a one-page spread, to the right page in part 1, by spread x against half the width
// in part 2, and to the left page otherwise. Example: width 420, x 250 on the left page (DX 0)
// gives 250 > 210, the right page at offset 210, and x becomes 40.
void TFBObjectIni::ReassignPageByPosition(float DX) {
    if (!Page)
        return;
    const TFBSpreadPlace spread = Page->GetSpread();
    TFBPosition p = GetPosition();
    const bool placed = p.X != NoPosition;
    TFBObjectPage *target = Page;
    // Backgrounds, spines and page numbers belong to their page.
    if (!(GetKindFlags() & okfStaysOnPage)) {
        target = spread.LeftPage;
        if (!spread.ShowsOnePage) {
            if (spread.Part == 1)
                target = spread.RightPage;
            else if (spread.Part == 2)
                // An element at its page's centre stays on its page.
                target = placed ? (p.X + DX > spread.Width / 2 ? spread.RightPage : spread.LeftPage) : Page;
        }
        if (!target)
            target = Page;
    }
    if (target != Page) {
        std::unique_ptr<TFBObjectIni> self;
        // The record is released from the first of left, right and its own page that gives it up.
        for (TFBObjectPage *pg : {spread.LeftPage, spread.RightPage, Page}) {
            if (pg && !self)
                self = pg->ReleaseRecord(this);
        }
        Page = target;
        if (self)
            target->AddRecord(std::move(self));
    }
    // x was measured from the page at DX: the element keeps its place on
    // the spread, measured from the page it is on now.
    const float offset = Page->GetOffset();
    if (placed && DX != offset && std::isfinite(p.X + DX - offset)) {
        p.X = p.X + DX - offset;
        SetPosition(p);
        if (Layer) {
            Layer->X = p.X;
            Layer->UpdateTransformation(true);
        }
    }
}

// Counts the records of both pages, counting Page once even when it lies outside the spread; a
// negative Count never fits.
bool SpreadHasRoom(const TFBObjectPage &Page, int Count) {
    const TFBSpreadPlace spread = Page.GetSpread();
    qsizetype held = 0;
    for (const TFBObjectPage *p : {spread.LeftPage, spread.RightPage})
        if (p && p != &Page)
            held += p->RecordList().size();
    held += Page.RecordList().size();
    return Count >= 0 && held + Count <= kMaxPageRecords;
}

// Gives two entries per slot: effect "blur;3;x" gives "blur|3" followed by its parameters, and an
// empty slot with WithEmpty gives ";n" and an empty string.
void GetEffectList(const TFBObjectIni &Record, QStringList &List, int SlotMask, bool WithEmpty) {
    List.clear();
    for (int n = 0; n < 4; ++n) {
        if (!(SlotMask & (1 << n)))
            continue;
        const QString effect = Record.ReadString(objectkeys::Effect(n));
        if (!effect.isEmpty()) {
            List << effect.section(u';', 0, 0) + u'|' + effect.section(u';', 1, 1)
                 << Record.ReadString(objectkeys::EffectParams(n));
        } else if (WithEmpty) {
            List << u';' + QString::number(n) << QString();
        }
    }
}

bool EffectFilesValid(const TFBObjectIni &Record) {
    const QString data = ExpandStoredPath(Record.ReadString(objectkeys::Data));
    if (Record.ObjectType == otClipart || Record.ObjectType == otPageNumber) {
        // A clipart or page-number drawing must be reported as kind 4.
        if (DetectFileKind(data + QStringLiteral(".clp")) != 4)
            return false;
    }
    if (!Record.HasEffects())
        return true;
    // Only slots 1 and 3 have drawing files to check.
    for (int slot : {1, 3}) {
        const QString file = data + QStringLiteral(".e") + QString::number(slot) + QStringLiteral(".clp");
        // A missing effect drawing is made again; only a damaged one fails.
        if (!Record.ReadString(objectkeys::Effect(slot)).isEmpty() && FileExists(file) &&
            DetectFileKind(file) != 4)
            return false;
    }
    return true;
}

// No stored hash or no ".flt" file counts as a match; a file whose hash cannot be read does not.
bool CacheHashMatches(const TFBObjectIni &Record) {
    const QString hash = Record.ReadString(QStringLiteral("cachehash"));
    const QString flt = ExpandStoredPath(Record.ReadString(objectkeys::Data)) + QStringLiteral(".flt");
    if (hash.isEmpty() || !FileExists(flt))
        return true;
    const QString actual = FileMd5Hex(flt);
    return !actual.isEmpty() && hash == actual;
}

// The record keeps its place on the spread: going from a right page at offset 210 to a left page
// at 0 shifts it by 210, so x 40 becomes 250, and the layer moves with it.
void MoveRecordToPage(TFBObjectIni &Record, TFBObjectPage &FromPage, TFBObjectPage &ToPage) {
    if (&FromPage == &ToPage)
        return;
    std::unique_ptr<TFBObjectIni> held = FromPage.ReleaseRecord(&Record);
    // Page is set even when FromPage did not hold the record; only a released record is added to
    // ToPage.
    Record.Page = &ToPage;
    // Same place on the spread: spread x = page offset + x on either page.
    const float shift = FromPage.GetOffset() - ToPage.GetOffset();
    if (Record.Keys.IndexOf(objectkeys::Position) >= 0) {
        TFBPosition p = Record.GetPosition();
        p.X = TFBPosition::Shifted(p.X, shift);
        Record.SetPosition(p);
    }
    if (Record.Layer)
        Record.Layer->X += shift;
    if (held)
        ToPage.AddRecord(std::move(held));
}
