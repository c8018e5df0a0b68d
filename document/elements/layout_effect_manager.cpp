/*
 * Keeps an element's four effect slots in an array of owned effects and builds them from three
 * sources: the element's record keys (LoadFromRecord), a library entry unpacked into a scratch
 * folder (LoadEffect, then LoadEffectFile), or another record's effect list (CopyEffectsFrom, then
 * ApplyEffectList). Edits go through SetEffectParams, FlipEffect and RotateEffect, and
 * RemoveEffects drops slots. After most changes the shadow slot is rebuilt so it follows the
 * others. Changed then clears the owner's rendered flag and repaints it. StoreEffects writes slots
 * back only after LoadFromRecord has run. PaintSlot, ClipToDeco and DrawMask use the built effects
 * while the element paints.
 */
#include "document/elements/layout_effect_manager.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/formats/library_io.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "document/elements/layout_effect.h"
#include "document/elements/layout_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/element_files.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/image_properties.h"
#include "platform/files/safe_path.h"
#include "platform/gdiplus/gdiplus.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>

#include <algorithm>

namespace {

// True only when the name is non-empty and SafeBaseName returns it unchanged; any name that
// function would alter is refused.
bool PlainName(const QString &Name) { return !Name.isEmpty() && SafeBaseName(Name) == Name; }

// "slot|rest" of a command; -1 for a slot outside 0..3.
int CommandSlot(const QString &Command, QString *Rest = nullptr) {
    bool ok = false;
    // Example: "2|#FF0000FF" gives slot 2 and Rest "#FF0000FF"; Rest is everything after the first
    // "|", further bars included, and a non-numeric slot gives -1.
    const int slot = Command.section(u'|', 0, 0).trimmed().toInt(&ok);
    if (Rest)
        *Rest = Command.section(u'|', 1);
    return ok && slot >= 0 && slot < 4 ? slot : -1;
}

// A broken effect file leaves the effect empty.
void RebuildEffect(TFBLayoutEffect *Effect, bool Force) {
    if (!Effect)
        return;
    try {
        Effect->Rebuild(Force);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Effect: ") + QString::fromUtf8(e.what()));
        // The qualified call runs the base TZuClipart::Clear, not the effect's own Clear(Flags)
        // used by RemoveEffects, so the effect object stays in its slot.
        Effect->TZuClipart::Clear();
    }
}

} // namespace

TFBLayoutEffectManager::TFBLayoutEffectManager(TFBLayoutObject *Owner) : Owner(Owner) {}

TFBLayoutEffectManager::~TFBLayoutEffectManager() = default;

TFBLayoutEffect *TFBLayoutEffectManager::Effect(int Slot) const {
    // Out-of-range slots, including the -1 from CommandSlot, give null, so callers test only for
    // null.
    return Slot >= 0 && Slot < 4 ? Effects[static_cast<size_t>(Slot)].get() : nullptr;
}

bool TFBLayoutEffectManager::HasEffects() const {
    return std::any_of(Effects.begin(), Effects.end(), [](const auto &e) { return e != nullptr; });
}

void TFBLayoutEffectManager::RemoveAll() {
    // With kEffectDeleteFiles, slots that are already empty also lose their record keys and
    // element files.
    RemoveEffects({0, 1, 2, 3}, kEffectDeleteFiles);
}

void TFBLayoutEffectManager::LoadFromRecord(quint8 Slots) {
    // Flags 0: old effects are dropped without touching the record's keys or files, which are read
    // again below.
    for (auto &e : Effects) {
        if (e)
            e->Clear(0);
        e.reset();
    }
    AllowedSlots = Slots;
    // Set even without a record, so StoreEffects runs from now on.
    loaded_ = true;
    if (!Owner || !Owner->Ini)
        return;
    for (int n = 3; n >= 0; --n) {
        if (!IsEffectTypeAllowed(n))
            continue;
        // The key holds "library;entry;kind"; a value with fewer than three fields, an empty
        // library or an entry name that is not plain leaves the slot empty.
        const QStringList f = Owner->Ini->ReadString(objectkeys::Effect(n)).split(u';');
        if (f.size() < 3 || f[0].isEmpty() || !PlainName(f[1]))
            continue;
        bool ok = false;
        const int kind = f[2].toInt(&ok);
        if (!ok || kind < ekClipart || kind > ekShadow)
            continue;
        // Arguments in order: parameters from the "effectp" key, kind, entry name, library file,
        // slot number and owner.
        Effects[static_cast<size_t>(n)] = std::make_unique<TFBLayoutEffect>(
            this, Owner->Ini->ReadString(objectkeys::EffectParams(n)), static_cast<quint8>(kind), f[1], f[0],
            static_cast<quint8>(n), Owner);
    }
}

bool TFBLayoutEffectManager::LoadEffect(const QString &Command, const QString &Params) {
    const QString library = Command.section(u'|', 0, 0);
    const QString entry = Command.section(u'|', 1);
    const QString wtmp = ExpandPath(QStringLiteral("{wtmp}"));
    // A "{" left in the expanded path means the placeholder did not resolve, so nothing is
    // unpacked.
    if (library.isEmpty() || !PlainName(entry) || wtmp.contains(u'{'))
        return false;
    const QString folder = wtmp + QStringLiteral("/effect");
    if (!QDir().mkpath(folder))
        return false;
    bool loaded = false;
    try {
        TZuLibReader reader(ExpandStoredPath(library));
        // The entry's files tagged "EFF " go into the folder; its descriptor is the entry name
        // plus ".data".
        if (reader.ExtractEntryFiles(entry, QByteArrayLiteral("EFF "), nullptr, folder))
            loaded = LoadEffectFile(folder + u'/' + entry + QStringLiteral(".data"), library, Params, entry);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Effect library: ") + QString::fromUtf8(e.what()));
    }
    // Emptied on every path, including after an exception, so one entry's files never mix with the
    // next one's.
    EmptyFolder(folder);
    return loaded;
}

bool TFBLayoutEffectManager::LoadEffectFile(const QString &Descriptor, const QString &LibraryFile,
                                            const QString &Params, const QString &EntryName) {
    if (!QFileInfo(Descriptor).isFile())
        return false;
    try {
        const TZuMemIniFile ini(Descriptor);
        // Only descriptors whose [common] template is "effect" are read.
        if (ini.ReadString(QStringLiteral("common"), QStringLiteral("template")) != QLatin1String("effect"))
            return false;
        const QString folder = QFileInfo(Descriptor).path();
        int last = -1;
        // Slots run from 3 down to 0, so the shadow (slot 0) is built after the slots it may
        // follow.
        for (int n = 3; n >= 0; --n) {
            const QString section = QStringLiteral("effect") + QString::number(n);
            if (!ini.SectionExists(section) || !IsEffectTypeAllowed(n))
                continue;
            bool ok = false;
            const int kind = ini.ReadString(section, QStringLiteral("datatype")).toInt(&ok);
            if (!ok || kind < ekClipart || kind > ekShadow)
                continue;
            const QString data = ini.ReadString(section, QStringLiteral("data"));
            // Names read from the entry stay inside the folder it went to.
            if (kind != ekShadow && !PlainName(data))
                continue;
            // Non-empty Params from the caller replace the section's own parameters for every
            // slot.
            const QString params = Params.isEmpty() ? ini.ReadString(section, QStringLiteral("params")) : Params;
            const QString file = data.isEmpty() ? QString() : folder + u'/' + data;
            auto &slot = Effects[static_cast<size_t>(n)];
            // A filled slot is reassigned in place rather than replaced.
            if (slot)
                slot->Reassign(static_cast<quint8>(kind), LibraryFile, params, file, EntryName);
            else
                slot = TFBLayoutEffect::CreateFromFile(this, params, file, EntryName, LibraryFile,
                                                       static_cast<quint8>(kind), static_cast<quint8>(n), Owner);
            RebuildEffect(slot.get(), true);
            // Third ";" field of the caller's parameters; for "a;b;#FF112233" this is "#FF112233".
            const QString colour = Params.section(u';', 2, 2).trimmed();
            if (n == letBackground && kind == ekClipart && !colour.isEmpty())
                slot->SetParams(FormatText(u".col1{fill:%s;}", {colour}));
            slot->BuildPreview();
            // Because the loop descends, last ends as the lowest slot loaded; it is letShadow only
            // when the shadow itself was just built after the others.
            last = n;
        }
        if (last < 0)
            return false;
        if (last != letShadow)
            RebuildShadow();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Effect descriptor: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Change and store happen only when at least one slot loaded.
    Changed();
    StoreEffects();
    return true;
}

void TFBLayoutEffectManager::ApplyEffectList(const QStringList &List) {
    // The list holds pairs: a command line and its parameters; an unpaired last item is ignored.
    // ";2" removes slot 2 with its files; "lib|entry" with "params" loads an entry.
    for (qsizetype i = 0; i + 1 < List.size(); i += 2) {
        const QString &line = List[i];
        if (line.startsWith(u';')) {
            bool ok = false;
            const int slot = line.mid(1).toInt(&ok);
            if (ok && slot >= 0 && slot < 4)
                RemoveEffects({slot}, kEffectDeleteFiles);
        } else {
            LoadEffect(line, List[i + 1]);
        }
    }
}

void TFBLayoutEffectManager::CopyEffectsFrom(const QString &Command) {
    bool ok = false;
    const int mask = Command.section(u'|', 0, 0).toInt(&ok);
    const QString id = Command.section(u'|', 1);
    // Command "mask|id"; mask & 15 below keeps the four slot bits.
    if (!ok || id.isEmpty() || !Owner || !Owner->Edit)
        return;
    for (const TFBObjectIni *r : Owner->Edit->AllRecords()) {
        // The first record with that id supplies the list; no match leaves the element unchanged.
        if (r && r->Id == id) {
            QStringList list;
            GetEffectList(*r, list, mask & 15, true);
            ApplyEffectList(list);
            return;
        }
    }
}

void TFBLayoutEffectManager::RemoveEffects(const QList<int> &Slots, quint8 Flags) {
    for (int n : Slots) {
        if (n < 0 || n > 3)
            continue;
        auto &slot = Effects[static_cast<size_t>(n)];
        // A filled slot clears with the given flags; an empty one removes its keys and its files
        // named id + ".e" + slot (id "abc", slot 2: "abc.e2") only under kEffectDeleteFiles.
        if (slot) {
            slot->Clear(Flags);
            slot.reset();
        } else if ((Flags & kEffectDeleteFiles) && Owner && Owner->Ini) {
            Owner->Ini->DeleteKey(objectkeys::Effect(n));
            Owner->Ini->DeleteKey(objectkeys::EffectParams(n));
            if (!Owner->Ini->Id.isEmpty())
                DeleteElementFiles(ElementHomeFolder(), Owner->Ini->Id + QStringLiteral(".e") + QString::number(n));
        }
        if (n == letShadow && Owner)
            Owner->RepaintMargin = 4;
    }
    // Shadow rebuild and repaint happen once after all listed slots.
    RebuildShadow();
    Changed();
}

void TFBLayoutEffectManager::SetEffectParams(const QString &Command) {
    QString params;
    TFBLayoutEffect *e = Effect(CommandSlot(Command, &params));
    if (!e)
        return;
    try {
        // The tools panel sends one value at a time: a colour ("#FFRRGGBB"),
        // a width (";mm") or, for a drawing, its style text. The other
        // parameters stay as they are.
        const QString given = params.trimmed();
        if (given.startsWith(u'.') && e->Kind == ekClipart) {
            e->SetParams(given);
            params = e->ParamsText();
        } else if (given.startsWith(u'#') || given.startsWith(u';')) {
            // Example: parameters "x;y;#FF000000;2" with given ";3" become "x;y;#FF000000;3";
            // missing fields are first padded with empty ones.
            QStringList f = e->ParamsText().split(u';');
            const int field = given.startsWith(u'#') ? 2 : 3;
            while (f.size() <= field)
                f << QString();
            f[field] = given.startsWith(u'#') ? given : given.mid(1);
            params = f.join(u';');
        }
        // Any other text replaces the parameters whole.
        e->ParseParams(params);
        if (e->Kind == ekClipart) {
            const QString colour = params.section(u';', 2, 2).trimmed();
            // Only a drawing with DrawFlags 2 gets its colour written into its style; other kinds
            // are rebuilt.
            if (e->DrawFlags == 2 && !colour.isEmpty())
                e->SetParams(FormatText(u".col1{fill:%s;}", {colour}));
        } else {
            e->Rebuild(true);
        }
        e->BuildPreview();
        if (e->Slot != letShadow)
            RebuildShadow();
    } catch (const std::exception &ex) {
        DebugLog(QStringLiteral("Effect: ") + QString::fromUtf8(ex.what()));
    }
    // Stored and repainted even when an exception stopped the edit part-way.
    StoreEffects();
    Changed();
}

void TFBLayoutEffectManager::FlipEffect(const QString &Command) { Reorient(Command, FlipCornerOrder); }

void TFBLayoutEffectManager::RotateEffect(const QString &Command) { Reorient(Command, RotateCornerOrder); }

void TFBLayoutEffectManager::Reorient(const QString &Command, QString (*Change)(const QString &, int)) {
    QString rest;
    TFBLayoutEffect *e = Effect(CommandSlot(Command, &rest));
    if (!e)
        return;
    // A value that is not a number reaches Change as 0.
    e->CornerOrder = Change(e->CornerOrder, rest.trimmed().toInt());
    e->StoreEffect();
    // Pictures and shadows are turned in their pixels; drawings when painted.
    if (e->Kind == ekImage || e->Kind == ekShadow)
        RebuildEffect(e, true);
    if (e->Slot != letShadow)
        RebuildShadow();
    StoreEffects();
    Changed();
}

void TFBLayoutEffectManager::ListEffects(QStringList &List, int Slots, bool WithEmpty) {
    // Stores first so the list reflects the current effects rather than stale keys.
    StoreEffects();
    List.clear();
    if (Owner && Owner->Ini)
        GetEffectList(*Owner->Ini, List, Slots, WithEmpty);
}

void TFBLayoutEffectManager::RebuildAll(bool Force) {
    // Descending, so the shadow rebuilds last.
    for (int n = 3; n >= 0; --n)
        RebuildEffect(Effect(n), Force);
}

void TFBLayoutEffectManager::RebuildShadow() { RebuildEffect(Effect(letShadow), true); }

void TFBLayoutEffectManager::Changed() {
    if (!Owner)
        return;
    Owner->Rendered = false;
    Owner->Invalidate();
}

void TFBLayoutEffectManager::PaintSlot(Bitmap32 &Buffer, gdip::Graphics &Graphics, TFBLayoutEffectType Slot) {
    TFBLayoutEffect *e = Effect(Slot);
    if (!e || Buffer.Empty())
        return;
    // Save and Restore keep the effect's transform and clip changes from reaching later drawing on
    // the same Graphics.
    const gdip::GraphicsState state = Graphics.Save();
    e->Draw(Buffer, Graphics);
    Graphics.Restore(state);
}

void TFBLayoutEffectManager::PaintSlot(TFBLayoutEffectType Slot, Bitmap32 &Buffer) {
    if (!Effect(Slot) || Buffer.Empty() || !Owner)
        return;
    // The Graphics draws straight into the buffer's 32-bit pixels, so the stride is four bytes per
    // pixel of width.
    gdip::Graphics g(reinterpret_cast<uchar *>(Buffer.Bits()), Buffer.Width(), Buffer.Height(),
                     static_cast<qsizetype>(Buffer.Width()) * 4);
    if (Owner->Ini && Owner->Ini->Page && Owner->Ini->Page->GetSpread().ClipsToPage()) {
        const QRectF page = Owner->PageViewRect();
        if (!page.isEmpty())
            g.SetClip(page);
    }
    PaintSlot(Buffer, g, Slot);
}

void TFBLayoutEffectManager::ClipToDeco(gdip::Graphics &Graphics, int Mode, float Width, float Height) {
    const TFBLayoutEffect *deco = Effect(letDecoration);
    // The negated comparisons also reject NaN sizes; in each of these cases no clip is set.
    if (!deco || !deco->MaskPath || deco->MaskPath->IsEmpty() || !(deco->Width > 0) || !(deco->Height > 0) ||
        !(Width > 0) || !(Height > 0))
        return;
    int turns = 0, flips = 0;
    LookupCornerOrder(deco->CornerOrder, turns, flips);
    double dw = deco->Width, dh = deco->Height;
    gdip::Matrix m;
    // The mask path is in the decoration's own units: centre it, turn it by its quarter turns,
    // stretch it to the box, mirror it by the flip bits and move it to the box centre. Example: a
    // 100 x 50 mask turned once is 50 x 100, so a 20 x 40 box scales it by 0.4 both ways.
    m.Translate(-dw / 2, -dh / 2, gdip::MatrixOrder::Append);
    m.Rotate(-90.0 * turns, gdip::MatrixOrder::Append);
    if (turns & 1)
        std::swap(dw, dh);
    m.Scale((flips & 1) ? -Width / dw : Width / dw, (flips & 2) ? -Height / dh : Height / dh,
            gdip::MatrixOrder::Append);
    m.Translate(Width / 2.0, Height / 2.0, gdip::MatrixOrder::Append);
    gdip::GraphicsPath path;
    path.AddPath(*deco->MaskPath);
    if (Mode == 1 && Owner) {
        // In mode 1 the path is mapped to device pixels, so the world transform is cleared while
        // the clip is set and then put back.
        m.Multiply(gdip::Matrix(Owner->EffectBoxToView()), gdip::MatrixOrder::Append);
        path.Transform(m);
        const gdip::Matrix world = Graphics.GetTransform();
        Graphics.ResetTransform();
        Graphics.SetClip(path, gdip::CombineMode::Intersect);
        Graphics.SetTransform(world);
        return;
    }
    path.Transform(m);
    // Intersect keeps any clip already set, such as the page clip.
    Graphics.SetClip(path, gdip::CombineMode::Intersect);
}

void TFBLayoutEffectManager::DrawMask(Bitmap32 &Target, const QRect &Rect) {
    TFBLayoutEffect *mask = Effect(letMask);
    const QRect r = Rect.intersected(Target.BoundsRect());
    if (!mask || r.isEmpty())
        return;
    // The mask is painted stretched to the full Rect, while only its part inside Target is used;
    // shape is indexed relative to Rect.
    Bitmap32 shape(Rect.width(), Rect.height());
    shape.Clear(0);
    mask->PaintInto(shape, false);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        TColor32 *line = Target.ScanLine(y);
        const TColor32 *m = shape.ScanLine(y - Rect.top());
        for (int x = r.left(); x <= r.right(); ++x) {
            // Colour bits stay, alpha is multiplied: target alpha 200 and mask alpha 128 give 200
            // * 128 / 255 = 100.
            const int a = AlphaComponent(line[x]) * AlphaComponent(m[x - Rect.left()]) / 255;
            line[x] = (line[x] & 0x00FFFFFF) | (TColor32(a) << 24);
        }
    }
}

void TFBLayoutEffectManager::StoreEffects() {
    // Kinds that never loaded their effects keep the record's keys.
    if (!loaded_ || !Owner || !Owner->Ini)
        return;
    // Filled slots write themselves; empty allowed slots lose their keys; slots this kind does not
    // allow keep theirs.
    for (int n = 0; n < 4; ++n) {
        if (TFBLayoutEffect *e = Effect(n)) {
            e->StoreEffect();
        } else if (IsEffectTypeAllowed(n)) {
            Owner->Ini->DeleteKey(objectkeys::Effect(n));
            Owner->Ini->DeleteKey(objectkeys::EffectParams(n));
        }
    }
}
