// One undo and one redo step. An action records what it is about to change
// into the undo file before it changes the document; undo applies that file
// after writing the present state of the same things into the redo file.
//
// {wtmp}/undo/undo.data and {wtmp}/redo/redo.data, each with the element
// files it refers to beside it:
// [common]
//   version=3  template=undoredo
//   type       what the snapshot holds (below)
//   data       what it names
//   cover      the project's cover template
//   data2      "initobject=clearcache" for actions whose pictures change
// [options]    the project's options
// then the sections of spreads and elements as in the project index; an
// element's section starts with the number of its page (2 x spread + side)
// and carries the page's offset in its spread.
//
// type  data          holds            applying it
//  0    spread        the spread       reloads the spread
//  1    first;last    the spreads      reloads the spreads
//  2    element       the element      reloads the element
//  3    first;last    nothing          deletes the spreads (pages were added)
//  4    first;last    the spreads      inserts them again (pages were removed)
//  6    A;B           nothing          moves the spread at B back to A
//  7    names ";"     the elements     reloads the elements
//  8    names ";"     their sections   removes them (they were added)
//  9    names ";"     the elements     adds them again (they were removed)

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/wait_cursor.h"
#include "document/editor/spread_navigator.h"
#include "document/editor/spread_update.h"
#include "document/elements/layout_object.h"
#include "document/model/double_page.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kTemplate = QStringLiteral("undoredo");
const QString kOffset = QStringLiteral("offset");

int DataField(const QString &Data, int N, int Default) {
    qint32 v = 0;
    return ParseIntText(Data.section(u';', N - 1, N - 1).trimmed(), v) ? v : Default;
}

QStringList Names(const QString &Data) { return Data.split(u';', Qt::SkipEmptyParts); }

// The snapshot's section of a record: any page, the record's kind and id.
QString SectionOf(const TZuMemIniFile &File, const TFBObjectIni &Record) {
    const QString tail = u';' + Record.Prefix() + u';' + Record.Id;
    for (const QString &section : File.ReadSections())
        if (section.endsWith(tail, Qt::CaseInsensitive) && section.count(u';') == 2)
            return section;
    return {};
}

} // namespace

QString TFBEdit::SnapshotFile(int Target) {
    return Target == 1 ? ExpandPath(QStringLiteral("{wtmp}/undo/undo.data"))
                       : ExpandPath(QStringLiteral("{wtmp}/redo/redo.data"));
}

bool TFBEdit::BeginAction(int Code) {
    bool result = false;
    try {
        DebugLogUndoStep(Code, actionLevel_);
        if (actionLevel_ == 0) {
            UndoState = 1;
            CurrentAction = Code;
            result = true;
        } else if (CurrentAction != 43 && CurrentAction != Code) {
            // Auto-fill holds any commands, and an action may hold commands
            // of its own kind (the text editor's text with its alignment).
            DebugLog(QStringLiteral("UndoRedo: Out of Sync"));
        }
    } catch (...) {
        result = false;
    }
    ++actionLevel_;
    return result;
}

void TFBEdit::EndAction(quint32 Flags) {
    if (actionLevel_ <= 0)
        return;
    if (--actionLevel_ != 0)
        return;
    ArrangeLayers(1);
    BuildImageList();
    TZuProject::SetModified(true, Flags | 9, 63);
}

// The page of a record as its snapshot section names it: 2 x spread + side.
static QString PageNameOf(const TFBEdit &Edit, const TFBObjectIni &Record) {
    for (size_t i = 0; i < Edit.Spreads.size(); ++i) {
        const TFBSpreadPlace place = Edit.Spreads[i]->Place();
        if (Record.Page && Record.Page == place.LeftPage)
            return QString::number(2 * i);
        if (Record.Page && Record.Page == place.RightPage)
            return QString::number(2 * i + 1);
    }
    return {};
}

void TFBEdit::WriteSnapshot(TZuMemIniFile &File, const QString &Folder, int Kind, const QString &Data) {
    File.WriteString(kCommon, QStringLiteral("version"), QStringLiteral("3"));
    File.WriteString(kCommon, QStringLiteral("template"), kTemplate);
    File.WriteString(kCommon, QStringLiteral("type"), QString::number(Kind));
    File.WriteString(kCommon, QStringLiteral("data"), Data);
    File.WriteString(kCommon, QStringLiteral("cover"), CoverTemplate);
    if (CurrentAction == 9 || (CurrentAction >= 17 && CurrentAction <= 27))
        File.WriteString(kCommon, QStringLiteral("data2"), QStringLiteral("initobject=clearcache"));
    Options.SaveToIni(File, QStringLiteral("options"));
    switch (Kind) {
    case 0:
        if (TFBDoublePage *s = SpreadAt(DataField(Data, 1, -1)))
            s->SaveWithFiles(File, Folder);
        break;
    case 1:
    case 4:
        for (int i = DataField(Data, 1, -1), last = DataField(Data, 2, -2); i <= last; ++i)
            if (TFBDoublePage *s = SpreadAt(i))
                s->SaveWithFiles(File, Folder);
        break;
    case 2:
    case 7:
    case 8:
    case 9:
        // Deleting an element deletes its files: the kinds that bring elements
        // back keep them. Removing added elements needs only their names; the
        // step that undoes it keeps their files then.
        for (const QString &name : Kind == 2 ? QStringList{Data} : Names(Data)) {
            TFBObjectIni *r = nullptr;
            if (name.isEmpty() || !FindObjectIni(name, r))
                continue;
            const QString page = PageNameOf(*this, *r);
            if (page.isEmpty())
                continue;
            if (Kind == 8)
                r->SaveToFile(File, page, QString(), skUndo);
            else
                r->SaveWithFiles(File, Folder, QString(), skUndo, page);
        }
        break;
    default:
        break;
    }
}

void TFBEdit::RecordUndo(int Target, int Kind, const QString &Data) {
    const QString file = SnapshotFile(Target);
    if (file.startsWith(u'{'))
        throw EZuError(QStringLiteral("RecordUndo: no working folder"));
    const QString folder = QFileInfo(file).path();
    CreateFolderPath(folder);
    DeleteFolderFiles(folder);
    // A new step discards the redo step.
    if (Target == 1)
        DeleteFolderTreeW(QFileInfo(SnapshotFile(2)).path());
    {
        TZuMemIniFile ini(file);
        ini.SetAutoSave(false);
        ini.Clear();
        WriteSnapshot(ini, folder, Kind, Data);
        ini.UpdateFile();
    }
    CopyToDebugFolderNumbered(file, QStringLiteral("undoredo_"));
}

void TFBEdit::ApplySnapshot(int Which) {
    const QString file = SnapshotFile(Which == 1 ? 1 : 2);
    std::optional<TZuMemIniFile> ini;
    try {
        if (!file.startsWith(u'{') && QFileInfo(file).isFile())
            ini.emplace(file);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("ApplySnapshot: ") + QString::fromUtf8(e.what()));
    }
    if (!ini || ini->ReadString(kCommon, QStringLiteral("template")).compare(kTemplate, Qt::CaseInsensitive) != 0) {
        ArrangeLayers(1);
        return;
    }
    try {
        ApplySnapshotFile(*ini, QFileInfo(file).path(), Which);
    } catch (const std::exception &e) {
        // The document keeps what was applied.
        DebugLog(QStringLiteral("ApplySnapshot: ") + QString::fromUtf8(e.what()));
        ArrangeLayers(1);
    }
}

void TFBEdit::ApplySnapshotFile(const TZuMemIniFile &File, const QString &Folder, int Which) {
    const int type = File.ReadInteger(kCommon, QStringLiteral("type"), -1);
    const QString data = File.ReadString(kCommon, QStringLiteral("data"));
    const QString data2 = File.ReadString(kCommon, QStringLiteral("data2"));
    const bool undo = Which == 1;
    const int first = DataField(data, 1, -1), last = DataField(data, 2, -2);
    const int count = static_cast<int>(Spreads.size());
    // A range of spreads reloads as a whole: their records (and files) go
    // before the snapshot's come back under the same ids. Blank: spreads
    // inserted without a render, which they get here.
    bool blank = false;
    const auto reload = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            if (TFBDoublePage *s = SpreadAt(i))
                s->Clear(pcfDeleteFiles);
        for (int i = from; i <= to; ++i) {
            TFBDoublePage *s = SpreadAt(i);
            if (!s)
                continue;
            {
                // Each record takes back its own place in the z-order.
                TFBBatchState batch(*this);
                s->LoadWithFiles(File, Folder);
            }
            if (i == CurrentSpread)
                s->CreateLayers(this, &LayerImage, 0);
            else if (Navigator)
                Navigator->RefreshCell(i);
            else if (blank)
                s->GetThumbnail(true);
        }
    };
    // A record's section reloaded, the record on the page that holds its
    // centre.
    const auto reloadRecord = [&](TFBObjectIni &r, const QString &section) {
        const float offset = static_cast<float>(File.ReadFloat(section, kOffset, 0));
        r.LoadFromSection(section, File, data2, Folder);
        r.DeleteKey(kOffset);
        r.ReassignPageByPosition(offset);
    };
    const auto spreadOf = [&](const TFBObjectIni *r) -> TFBDoublePage * {
        for (int i = 0; i < static_cast<int>(Spreads.size()); ++i)
            if (r && PagesOfSpread(Spreads[static_cast<size_t>(i)].get()).contains(r->Page))
                return SpreadAt(i);
        return nullptr;
    };

    switch (type) {
    case 0:
        if (first < 0 || first >= count)
            break;
        if (undo)
            RecordUndo(2, 0, data);
        reload(first, first);
        break;
    case 1: {
        WaitCursor cursor;
        if (undo)
            RecordUndo(2, 1, data);
        BeginUpdate();
        if (Navigator)
            Navigator->BeginUpdate();
        struct End {
            TFBEdit *edit;
            ~End() {
                if (edit->Navigator)
                    edit->Navigator->EndUpdate(false, true);
                edit->EndUpdateAndRefresh(0);
            }
        } end{this};
        reload(std::max(first, 0), std::min(last, count - 1));
        break;
    }
    case 2: {
        TFBObjectIni *r = nullptr;
        if (!FindObjectIni(data, r))
            break;
        const QString section = SectionOf(File, *r);
        if (section.isEmpty())
            break;
        if (undo)
            RecordUndo(2, 2, data);
        reloadRecord(*r, section);
        TFBDoublePage *s = spreadOf(r);
        if (s && s != GetCurrentDoublePage() && Navigator)
            Navigator->RefreshCell(s->GetIndex());
        break;
    }
    case 3: {
        if (first < 0 || first >= count || last < first)
            break;
        WaitCursor cursor;
        if (undo)
            RecordUndo(2, 4, data);
        TFBSpreadUpdate update(*this);
        const int current = CurrentSpread;
        const TFBSpread *shown = ShowsSpread(current, current) ? Spreads[static_cast<size_t>(current)].get() : nullptr;
        for (int k = first; k <= last && first < static_cast<int>(Spreads.size()); ++k)
            DeleteSpread(first);
        RenumberSpreadParts();
        // The view goes on showing the current spread: the one it showed
        // where that stays, else the one now at the current index.
        if (shown) {
            const auto kept =
                std::find_if(Spreads.begin(), Spreads.end(), [&](const auto &s) { return s.get() == shown; });
            if (kept != Spreads.end())
                CurrentSpread = static_cast<int>(kept - Spreads.begin());
            else
                Navigate(std::min(current, static_cast<int>(Spreads.size()) - 1), true);
        }
        break;
    }
    case 4: {
        if (first < 0 || first > count || last < first || last - first >= 100000)
            break;
        WaitCursor cursor;
        if (undo)
            RecordUndo(2, 3, data);
        TFBSpreadUpdate update(*this);
        int inserted = first;
        for (int i = first; i <= last; ++i, ++inserted)
            if (!InsertSpread(i, spMiddle, false))
                break;
        // The parts first, so that each spread loads as what it will be.
        RenumberSpreadParts();
        blank = true;
        reload(first, inserted - 1);
        break;
    }
    case 6: {
        const int a = first, b = DataField(data, 2, -1);
        if (a < 0 || a >= count || b < 0 || b >= count || a == b)
            break;
        if (undo)
            RecordUndo(2, 6, QStringLiteral("%1;%2").arg(b).arg(a));
        TFBSpreadUpdate update(*this);
        if (Navigator)
            Navigator->MoveThumb(b, a, false);
        MoveSpreadInList(b, a);
        break;
    }
    case 7: {
        WaitCursor cursor;
        if (undo)
            RecordUndo(2, 7, data);
        TFBSpreadUpdate update(*this);
        for (const QString &name : Names(data)) {
            TFBObjectIni *r = nullptr;
            if (!FindObjectIni(name, r))
                continue;
            const QString section = SectionOf(File, *r);
            if (section.isEmpty())
                continue;
            reloadRecord(*r, section);
            if (TFBDoublePage *s = spreadOf(r))
                s->Changed = 1;
        }
        if (Navigator)
            Navigator->RefreshChanged();
        break;
    }
    case 8: {
        const QStringList names = Names(data);
        WaitCursor cursor(names.size() > 5);
        if (undo)
            RecordUndo(2, 9, data);
        TFBSpreadUpdate update(*this);
        for (const QString &name : names) {
            TFBObjectIni *r = nullptr;
            if (!FindObjectIni(name, r) || !r->Page)
                continue;
            if (TFBDoublePage *s = spreadOf(r))
                s->Changed = 1;
            r->Page->RemoveRecord(r);
        }
        if (TFBDoublePage *s = SpreadAt(CurrentSpread))
            s->Changed = 0;
        break;
    }
    case 9: {
        const QStringList names = Names(data);
        WaitCursor cursor(names.size() > 5);
        if (undo)
            RecordUndo(2, 8, data);
        TFBSpreadUpdate update(*this);
        for (const QString &section : File.ReadSections()) {
            if (!section.contains(u';'))
                continue;
            // A record still there under the id goes first (with its files).
            TFBObjectIni *old = nullptr;
            const QString id = section.section(u';', 2, 2);
            if (!id.isEmpty() && FindObjectIni(id, old) && old->Page)
                old->Page->RemoveRecord(old);
            TFBObjectIni *r = AddObjectFromIni(File, section);
            if (!r)
                continue;
            reloadRecord(*r, section);
            if (TFBDoublePage *s = spreadOf(r))
                s->Changed = 1;
        }
        break;
    }
    default:
        break;
    }
    Options.LoadFromIni(File, QStringLiteral("options"));
    ArrangeLayers(0);
}

void TFBEdit::UndoRedoStep(int Which) {
    DebugLog(Which == 1 ? QStringLiteral("UndoRedo\t+Undo") : QStringLiteral("UndoRedo\t+Redo"));
    // The selection comes back by name; the view stays where the step left it.
    const int savedSpread = SavedSpread;
    SavedSpread = -1;
    RememberSelection(1);
    ClearSelection();
    BeginUpdate();
    ApplySnapshot(Which);
    BuildImageList();
    if (Which == 1)
        TZuProject::Undo();
    else
        TZuProject::Redo();
    RestoreSelection();
    SavedSpread = savedSpread;
    EndUpdateAndRefresh(1);
    TZuProject::SetModified(true, 15, 7);
}

void TFBEdit::Undo() {
    if (UndoState == 1)
        UndoRedoStep(1);
}

void TFBEdit::Redo() {
    if (UndoState == 2)
        UndoRedoStep(2);
}
