// The editor's spread list as the user changes it: navigation, inserting,
// deleting and moving spreads, adding and deleting pages, the page count,
// and page numbers against spread indices.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "core/util/wait_cursor.h"
#include "document/editor/fb_script.h"
#include "document/editor/spread_navigator.h"
#include "document/editor/spread_update.h"
#include "document/elements/layout_object.h"
#include "document/model/double_page.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDefaultTarget = -10000;

// The first spread after the cover: 0 in the layouts without a cover.
int FirstBodyIndex(int Layout) { return Layout == 1 || Layout == 3 ? 0 : 1; }

} // namespace

TFBDoublePage *TFBEdit::SpreadAt(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(Spreads.size()))
        return nullptr;
    return dynamic_cast<TFBDoublePage *>(Spreads[static_cast<size_t>(Index)].get());
}

bool TFBEdit::ShowsSpread(int First, int Last) const {
    const TLayerCollection *layers = LayerCollection();
    for (int i = std::max(First, 0); layers && i <= Last && i < static_cast<int>(Spreads.size()); ++i)
        for (const TFBObjectPage *page : PagesOfSpread(Spreads[static_cast<size_t>(i)].get()))
            for (const TFBObjectIni *r : page->RecordList())
                if (r->Layer && r->Layer->LayerCollection() == layers)
                    return true;
    return false;
}

// A new element takes its z-order from the layers in view: they must be
// its spread's, or its index may fall to the background's.
void TFBEdit::ShowCurrentSpread() {
    const TFBSpread *current = GetCurrentDoublePage();
    const TLayerCollection *layers = LayerCollection();
    if (!current || !layers)
        return;
    const QList<TFBObjectPage *> pages = PagesOfSpread(current);
    bool own = false, others = false;
    for (int i = 0; i < layers->Count(); ++i)
        if (const auto *e = dynamic_cast<const TFBLayoutObject *>(layers->Items(i)); e && e->Ini)
            (pages.contains(e->Ini->Page) ? own : others) = true;
    const bool empty =
        std::all_of(pages.begin(), pages.end(), [](const TFBObjectPage *p) { return p->RecordList().isEmpty(); });
    if (others || (!own && !empty))
        Navigate(CurrentSpread < 0 ? static_cast<int>(Spreads.size()) - 1 : CurrentSpread, true);
}

int TFBEdit::StyleStep() const {
    const int step = StyleIni ? StyleIni->ReadInteger(QStringLiteral("pages"), QStringLiteral("step"), 4) : 4;
    return step > 0 && step <= 1000 ? step : 4;
}

bool TFBEdit::StyleFlyerSupport() const {
    return StyleIni && StyleIni->ReadBool(QStringLiteral("pages"), QStringLiteral("flyersupport"), false);
}

QString TFBEdit::AddDelConfirm() const {
    return StyleIni ? StyleIni->ReadString(QStringLiteral("options"), QStringLiteral("adddelconfirm"), QStringLiteral("1")).trimmed()
                    : QStringLiteral("1");
}

void TFBEdit::UpdateSpineBleed() {
    const QString row = StyleIni ? StyleIni->ReadString(QStringLiteral("spine"), QString::number(GetPageCount())) : QString();
    const double core = ReadNumberField(row, 1, 0);
    UpdateDynamicBleed(std::isfinite(core) && core > 0 ? static_cast<float>(core) : 0.0f);
}

// ---------------------------------------------------------------------------
// Navigation

void TFBEdit::Navigate(int Index, bool Select) {
    if (Index < 0 || Index >= static_cast<int>(Spreads.size()))
        return;
    try {
        DebugLog(QStringLiteral("Navigate: \t") + QString::number(Index));
        ClearSelection();
        CurrentSpread = Index;
        TFBPageGeometry geometry;
        GetPageGeometry(geometry);
        const TFBSpreadPlace place = Spreads[static_cast<size_t>(Index)]->Place();
        TFBDoublePage *spread = SpreadAt(Index);
        const float height = spread ? spread->Height : BookFormat.Parts[std::clamp(place.Part, 0, 3)].Height;
        SetWorkspaceSize(50, 60, height, place.Width);
        if (Select && Navigator)
            Navigator->SelectIndex(Index, false);
        if (spread)
            spread->CreateLayers(this, &LayerImage, 0);
        Grid->SetOrigin(geometry.GridOrigin);
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Navigate: ") + QString::fromUtf8(e.what()));
    }
    if (busyState_ == bsIdle && OnNavigate)
        OnNavigate(*this);
}

void TFBEdit::FirstSpread() { Navigate(0, true); }

void TFBEdit::LastSpread() { Navigate(static_cast<int>(Spreads.size()) - 1, true); }

void TFBEdit::PreviousSpread() { Navigate(CurrentSpread - 1, true); }

void TFBEdit::NextSpread() { Navigate(CurrentSpread + 1, true); }

bool TFBEdit::GoToNextImageUse(const QString &FileName) {
    const int n = static_cast<int>(Spreads.size());
    if (n == 0 || FileName.isEmpty())
        return false;
    const int c = CurrentSpread >= 0 && CurrentSpread < n ? CurrentSpread : n - 1;
    for (int k = 1; k < n; ++k) {
        const int i = (c + k) % n;
        for (TFBObjectPage *page : PagesOfSpread(Spreads[static_cast<size_t>(i)].get())) {
            for (const TFBObjectIni *r : page->RecordList()) {
                if (r->ObjectType == otImage && PictureFileOf(*r).compare(FileName, Qt::CaseInsensitive) == 0) {
                    Navigate(i, true);
                    return true;
                }
            }
        }
    }
    return false;
}

bool TFBEdit::IsImageUsed(const QString &FileName) const {
    const QString hash = ImageUseHash(FileName);
    return std::any_of(PicturesInUse.begin(), PicturesInUse.end(),
                       [&](const TImageUseInfo &i) { return i.Hash == hash; });
}

// ---------------------------------------------------------------------------
// Spreads

TFBDoublePage *TFBEdit::InsertSpread(int Index, int Part, bool Render) {
    // Index = count appends: undoing removed pages at the end brings them back.
    if (Index < 0 || Index > static_cast<int>(Spreads.size()))
        return nullptr;
    TFBDoublePage *made = nullptr;
    {
        TFBSpreadUpdate update(*this);
        if (ScriptEngine)
            ScriptEngine->Properties.SetValue(QStringLiteral("doublepageindex"), QString::number(Index));
        TFBObjectIni *pageNumber = nullptr;
        for (TFBObjectIni *r : AllRecords()) {
            if (r->ObjectType == otPageNumber) {
                pageNumber = r;
                break;
            }
        }
        auto spread = std::make_unique<TFBDoublePage>(this);
        made = spread.get();
        made->Part = static_cast<quint8>(std::clamp(Part, 0, 3));
        Spreads.insert(Spreads.begin() + Index, std::move(spread));
        made->InitFromStyle(Part, nullptr, false);
        if (pageNumber) {
            made->Left->AddCopyOf(*pageNumber);
            if (made->SpreadKind == skTwoPages)
                made->Right->AddCopyOf(*pageNumber);
        }
        // One render, of the spread as it is now: never the stored thumbnail
        // of the spread that had this index before.
        if (Render) {
            made->GetThumbnail(true);
        } else {
            made->Thumbnail = QImage(made->ThumbnailSize(), QImage::Format_RGB32);
            made->Thumbnail.fill(Qt::white);
        }
        if (Navigator)
            Navigator->InsertCell(Index, made, false);
        UpdateSpineBleed();
    }
    SetModified();
    return made;
}

void TFBEdit::DeleteSpread(int Index) {
    TFBDoublePage *spread = SpreadAt(Index);
    if (!spread && (Index < 0 || Index >= static_cast<int>(Spreads.size())))
        return;
    // Previews show the spread that goes now.
    EmptyPreviews();
    {
        WaitCursor cursor;
        TFBSpreadUpdate update(*this);
        if (Hover.Object && Hover.Object->Ini && PagesOfSpread(Spreads[static_cast<size_t>(Index)].get()).contains(Hover.Object->Ini->Page))
            SetHoverObject({});
        if (spread)
            spread->Clear(pcfDeleteFiles);
        // The spread leaves the list before it goes.
        std::unique_ptr<TFBSpread> gone = std::move(Spreads[static_cast<size_t>(Index)]);
        Spreads.erase(Spreads.begin() + Index);
        gone.reset();
        if (Navigator)
            Navigator->DeleteCell(Index);
        if (CurrentSpread >= static_cast<int>(Spreads.size()))
            CurrentSpread = static_cast<int>(Spreads.size()) - 1;
        UpdateSpineBleed();
    }
    SetModified();
}

void TFBEdit::MoveSpreadInList(int FromIndex, int ToIndex) {
    std::unique_ptr<TFBSpread> moved = std::move(Spreads[static_cast<size_t>(FromIndex)]);
    Spreads.erase(Spreads.begin() + FromIndex);
    Spreads.insert(Spreads.begin() + ToIndex, std::move(moved));
    // The parts stay with the positions.
    TFBDoublePage *a = SpreadAt(FromIndex);
    TFBDoublePage *b = SpreadAt(ToIndex);
    if (a && b && a->Part != b->Part) {
        const int partA = a->Part;
        a->SetPart(b->Part);
        b->SetPart(partA);
    }
    CurrentSpread = ToIndex;
}

void TFBEdit::MoveSpread(int FromIndex, int ToIndex) {
    const int n = static_cast<int>(Spreads.size());
    if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n || FromIndex == ToIndex)
        return;
    TFBAction action(*this, 40);
    if (action.Opened())
        RecordUndo(1, 6, QStringLiteral("%1;%2").arg(FromIndex).arg(ToIndex));
    MoveSpreadInList(FromIndex, ToIndex);
}

void TFBEdit::RenumberSpreadParts() {
    const int a = FirstBodyIndex(BookFormat.ProjectLayout);
    const int n = static_cast<int>(Spreads.size());
    if (n <= a)
        return;
    for (int i = a; i < n; ++i) {
        TFBDoublePage *s = SpreadAt(i);
        if (!s)
            continue;
        const int part = i == n - 1 ? spLast : i == a ? spFirst : spMiddle;
        if (s->Part != part)
            s->SetPart(part);
    }
}

// ---------------------------------------------------------------------------
// Pages

void TFBEdit::AddPages() {
    const int count = static_cast<int>(Spreads.size());
    if (count == 0)
        return;
    const bool ask = AddDelConfirm() != QLatin1String("0");
    int n = StyleStep();
    if (StyleFlyerSupport() && GetPageCount() == 2)
        n = std::max(1, n / 2);

    const int current = CurrentSpread >= 0 && CurrentSpread < count ? CurrentSpread : count - 1;
    int anchor = -1;
    if (const TFBDoublePage *c = SpreadAt(current); c && (c->Part == spFirst || c->Part == spMiddle)) {
        anchor = current;
    } else {
        for (int i = current; i < count; ++i) {
            if (const TFBDoublePage *s = SpreadAt(i); s && s->Part == spMiddle) {
                anchor = i - 1;
                break;
            }
        }
    }
    if (anchor < 0) {
        // No middle spread after the current one: after the first spread.
        anchor = FirstBodyIndex(BookFormat.ProjectLayout);
        for (int i = 0; i < count; ++i)
            if (const TFBDoublePage *s = SpreadAt(i); s && s->Part == spFirst) {
                anchor = i;
                break;
            }
        anchor = std::min(anchor, count - 1);
    }
    const TFBDoublePage *anchorSpread = SpreadAt(anchor);
    const int caption = anchorSpread ? anchorSpread->GetPageNumber(true) : anchor;

    int radio = 0;
    if (ask && GetPageCount() > 2) {
        // The question counts pages: a spread of a double-page layout holds two.
        const int pages = BookFormat.ProjectLayout <= 1 ? 2 * n : n;
        const QString msg = ObjectsTextFmt(QStringLiteral("MsgAddPages") + (pages > 1 ? u'1' : u'0'), {pages});
        const QString captions = ObjectsTextFmt(QStringLiteral("TxtAddPages"), {caption});
        if (LngRadioDlg(msg, mtConfirmation, MsgButtons({mbOK, mbCancel}), 0, QString(), captions, radio) != mrOk)
            return;
    }
    if (!BookFormat.NoSpine)
        ShowTipBar(QStringLiteral("spine"), 22);

    WaitCursor cursor;
    {
        TFBEditorUpdate editorUpdate(*this);
        TFBAction action(*this, 38);
        TFBStripUpdate stripUpdate(*this);
        if (BookFormat.ProjectLayout <= 1) {
            const int index = radio != 0 ? count - 1 : anchor + 1;
            if (action.Opened())
                RecordUndo(1, 3, QStringLiteral("%1;%2").arg(index).arg(index + n - 1));
            for (int k = 0; k < n; ++k)
                InsertSpread(index, spMiddle);
        } else {
            // Never before the cover.
            const int c = std::max(current, FirstBodyIndex(BookFormat.ProjectLayout));
            const bool shown = ShowsSpread(c, c);
            if (action.Opened())
                RecordUndo(1, 3, QStringLiteral("%1;%2").arg(c).arg(c + n - 1));
            for (int k = 0; k < n; ++k)
                InsertSpread(c, spMiddle);
            RenumberSpreadParts();
            // The spread shown moved on: the view shows the one now current.
            if (shown)
                Navigate(CurrentSpread, true);
        }
    }
    SetModified();
}

void TFBEdit::DeletePages(bool Confirm) {
    const int count = static_cast<int>(Spreads.size());
    int n = StyleStep();
    if (StyleFlyerSupport() && GetPageCount() == 4)
        n = std::max(1, n / 2);
    const int c = CurrentSpread;
    const int layout = BookFormat.ProjectLayout;
    // The book keeps its cover and first spread, and in the two-page
    // layouts its last spread.
    if (c < FirstBodyIndex(layout) + (layout <= 1 ? 1 : 0) || c >= count)
        return;
    if (layout > 1)
        n = std::min(n, count - c);
    if (layout <= 1 ? c + n > count - 1 : count - n < FirstBodyIndex(layout) + 2)
        return;

    if (AddDelConfirm() != QLatin1String("0") && Confirm) {
        const int pages = BookFormat.ProjectLayout <= 1 ? 2 * n : n;
        const QString msg = ObjectsTextFmt(QStringLiteral("MsgDeletePages") + (pages > 1 ? u'1' : u'0'), {pages});
        if (LngMessageDlg(msg, mtWarning, MsgButtons({mbOK, mbCancel}), 0) != mrOk)
            return;
    }
    if (!BookFormat.NoSpine)
        ShowTipBar(QStringLiteral("spine"), 22);

    // The view shows the spread now current when it showed one of those that go.
    const bool shown = ShowsSpread(c, c + n - 1);
    {
        TFBAction action(*this, 39);
        TFBEditorUpdate editorUpdate(*this);
        ClearSelection();
        TFBStripUpdate stripUpdate(*this);
        if (action.Opened())
            RecordUndo(1, 4, QStringLiteral("%1;%2").arg(c).arg(c + n - 1));
        for (int k = 0; k < n; ++k)
            DeleteSpread(c);
        // The single-page layouts keep a last spread.
        if (layout > 1)
            RenumberSpreadParts();
        // What is added next lands among the layers of the spread it is on.
        if (shown)
            Navigate(std::min(c, static_cast<int>(Spreads.size()) - 1), true);
    }
    SetModified();
}

void TFBEdit::ClearPages(int Scope) {
    TFBDoublePage *spread = SpreadAt(CurrentSpread);
    if (!spread)
        return;
    TFBAction action(*this, 42);
    if (action.Opened())
        RecordUndo(1, 0, QString::number(CurrentSpread));
    ClearSelection();
    const quint8 flags = pcfKeepKinds | pcfDeleteFiles;
    if (Scope == 0 || Scope == 1)
        spread->Left->Clear(flags);
    if (Scope == 0 || Scope == 2)
        spread->Right->Clear(flags);
    RepaintView();
    UpdateThumbnail();
}

int TFBEdit::GetCurrentPageNumber(int Side) const {
    const TFBDoublePage *spread = SpreadAt(CurrentSpread);
    return spread ? spread->GetPageNumber(Side == 1) : 0;
}

int TFBEdit::SpreadIndexOfPage(int PageNumber) const {
    const int p = PageNumber;
    switch (BookFormat.ProjectLayout) {
    case 0:
        if (p <= 1)
            return p;
        if (p == GetPageCount())
            return static_cast<int>(Spreads.size()) - 1;
        return p / 2 + 1;
    case 1: return p / 2;
    case 2: return p;
    default: return p - 1;
    }
}

int TFBEdit::IndexOfPageCount(int Pages) const {
    for (int i = 0; i < AllowedPageCounts.size(); ++i) {
        qint32 v = 0;
        if (ParseIntText(AllowedPageCounts[i].trimmed(), v) && v == Pages)
            return i;
    }
    return -1;
}

TFBObjectPage *TFBEdit::ResolveTargetPage(float &X, float &Y) {
    const TFBSpread *spread = GetCurrentDoublePage();
    if (!spread)
        return nullptr;
    const TFBSpreadPlace place = spread->Place();
    const TFBBookPart &part = BookFormat.Parts[std::clamp(place.Part, 0, 3)];
    if (X != kDefaultTarget)
        return GetTargetPage(X, Y, false);
    TFBObjectPage *page = nullptr;
    const auto centreOf = [&](const TFBObjectPage *p) { return p->GetOffset() + part.Width / 2; };
    if (Hover.IsElement() && Hover.Object->Ini && Hover.Object->Ini->ObjectType == otBackground &&
        (Hover.Object->Ini->Page == place.LeftPage || Hover.Object->Ini->Page == place.RightPage) &&
        Hover.Object->Ini->Page) {
        page = Hover.Object->Ini->Page;
        X = page->GetOffset() + part.Width / 2;
    } else if (place.ShowsOnePage) {
        page = place.LeftPage;
        X = page ? centreOf(page) : place.Width / 2;
    } else {
        switch (place.Part) {
        case spFirst:
            page = place.RightPage;
            X = page ? centreOf(page) : place.Width / 2;
            break;
        case spLast:
            page = place.LeftPage;
            X = page ? centreOf(page) : place.Width / 2;
            break;
        case spMiddle: {
            // The page the user clicked last (its background or an element
            // on it), else the left page; centred on it, not on the fold.
            const TFBObjectPage *clicked = Selected && Selected->Ini ? Selected->Ini->Page : nullptr;
            page = clicked && clicked == place.RightPage ? place.RightPage : place.LeftPage;
            X = page ? centreOf(page) : place.Width / 2;
            break;
        }
        default: // the cover: its one page
            page = place.LeftPage;
            X = place.Width / 2;
            break;
        }
    }
    Y = part.Height / 2;
    return page;
}

void TFBEdit::SetPageCount(int Pages) {
    const int current = GetPageCount();
    if (Pages == current || Spreads.empty())
        return;
    if (!BookFormat.NoSpine)
        ShowTipBar(QStringLiteral("spine"), 22);
    WaitCursor cursor;
    BeginUpdate();
    if (Navigator)
        Navigator->BeginUpdate();
    {
        const int layout = BookFormat.ProjectLayout;
        const int e = layout <= 1 ? 2 : 1;
        int n = std::abs(Pages - current) / e;
        const int count = static_cast<int>(Spreads.size());
        const bool removing = Pages < current;
        TFBAction action(*this, removing ? 39 : 38);
        struct EndUpdates {
            TFBEdit *edit;
            ~EndUpdates() {
                if (edit->Navigator) {
                    edit->Navigator->RefreshChanged();
                    edit->Navigator->EndUpdate(false, true);
                }
                edit->EndUpdateAndRefresh(0);
            }
        } end{this};
        if (removing) {
            // Never into the cover and the first spread (nor, in the two-page
            // layouts, the last).
            const int keep = FirstBodyIndex(layout) + 2;
            n = std::min(n, std::max(0, count - keep));
            if (n == 0)
                return;
            const int first = layout <= 1 ? count - 1 - n : count - n;
            if (action.Opened())
                RecordUndo(1, 4, QStringLiteral("%1;%2").arg(first).arg(first + n - 1));
            for (int k = 0; k < n; ++k)
                DeleteSpread(static_cast<int>(Spreads.size()) - e);
            if (layout > 1)
                RenumberSpreadParts();
        } else {
            const int first = count - 1;
            if (action.Opened())
                RecordUndo(1, 3, QStringLiteral("%1;%2").arg(first).arg(first + n - 1));
            for (int k = 0; k < n; ++k)
                InsertSpread(static_cast<int>(Spreads.size()) - 1, spMiddle);
        }
    }
}

// ---------------------------------------------------------------------------
// Records from snapshots

TFBObjectIni *TFBEdit::AddObjectFromIni(const TZuMemIniFile &IniFile, const QString &Section) {
    qint32 number = -1;
    if (!ParseIntText(Section.section(u';', 0, 0).trimmed(), number))
        return nullptr;
    TFBObjectPage *page = GetPageBySlot(number);
    if (!page)
        return nullptr;
    qint32 index = 2;
    if (!ParseIntText(IniFile.ReadString(Section, QStringLiteral("index")).trimmed(), index))
        index = 2;
    std::unique_ptr<TFBObjectIni> record;
    {
        // The record takes back its own place in the z-order: the others
        // keep theirs.
        TFBBatchState batch(*this);
        record = TFBObjectIni::CreateFromSection(this, Section, IniFile, index, page);
    }
    TFBObjectIni *ref = record.get();
    page->AddRecord(std::move(record));
    if (PagesOfSpread(GetCurrentDoublePage()).contains(page)) {
        try {
            ref->CreateLayer(&LayerImage, 0);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("AddObjectFromIni: ") + QString::fromUtf8(e.what()));
        }
    }
    return ref;
}
