// The auto-fill: a range of pages decorated with random backgrounds and
// layouts and their picture boxes filled from a list of pictures, or an
// effect list applied to the elements of one kind, under the progress
// window and as one undo step of the spreads the caller names.
//
// Each page is filled inside an action of its own, which the fill's open
// action absorbs: the templates and picture commands on it record nothing
// of their own.

#include "document/editor/auto_fill.h"
#include "document/editor/fb_edit.h"

#include "core/startup/environment.h"
#include "core/util/numbers.h"
#include "core/util/progress_window.h"
#include "document/editor/command_scope.h"
#include "document/editor/spread_navigator.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/double_page.h"
#include "document/model/object_ini_keys.h"
#include "graphics/imaging/picture_pool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

// Where one page number of the range lies.
struct TFillTarget {
    int Page = 0;   // the page number asked for
    int Spread = -1;
    bool Right = false;
};

TFillTarget PageTarget(int Layout, int P, int PageCount, int LastSpread, bool RightToLeft) {
    TFillTarget t;
    t.Page = P;
    switch (Layout) {
    case 0:
        if (P == 0) {
            t.Spread = 0;
        } else if (P == 1) {
            t.Spread = 1;
            t.Right = true;
        } else if (P == PageCount) {
            t.Spread = LastSpread;
        } else {
            t.Spread = P / 2 + 1;
            t.Right = (P % 2 != 0) != RightToLeft;
        }
        break;
    case 1:
        if (P == 1) {
            t.Spread = 0;
        } else if (P == PageCount) {
            t.Spread = LastSpread;
        } else {
            t.Spread = P / 2;
            t.Right = (P % 2 != 0) != RightToLeft;
        }
        break;
    case 2:
        t.Spread = P;
        break;
    default:
        t.Spread = P - 1;
        break;
    }
    return t;
}

// The page filter: true when the page stays as it is.
bool FilteredOut(int Layout, quint8 Filter, const TFBSinglePage &Page) {
    if (Filter != 1 && Filter != 2)
        return false;
    const bool odd = Page.GetPageNumber() % 2 != 0;
    switch (Layout) {
    case 0:
    case 1: {
        const bool r = RightToLeftLayout() && Page.Spread && Page.Spread->Part == spMiddle;
        return Filter == 1 ? odd == !r : odd == r;
    }
    case 2:
        return Filter == 1 ? odd : !odd;
    default:
        return false;
    }
}

// One entry of a list, every entry alike likely.
const QString &Draw(const QStringList &List, std::mt19937 &Random) {
    std::uniform_int_distribution<qsizetype> pick(0, List.size() - 1);
    return List[pick(Random)];
}

int Percent(double Done, double Total) { return Total > 0 ? RoundHalfEvenInt(Done / Total * 100) : 0; }

} // namespace

bool TFBEdit::AutoFill(TZuAutoFillData &Data) {
    const int layout = BookFormat.ProjectLayout;
    const int spreadCount = static_cast<int>(Spreads.size());
    const bool rtl = RightToLeftLayout();
    std::mt19937 random(AutoFillSeed != 0 ? AutoFillSeed : std::random_device{}());

    // Reports to the caller and to the progress window.
    const auto report = [this](int Value) {
        if (OnProgress)
            OnProgress(*this, Value);
        ProgressWindowSetPosition(Value, -1);
    };

    // The end of the fill, run also when an error leaves it.
    struct TEnding {
        TFBEdit &Edit;
        bool Undo;
        IFBSpreadNavigator *Strip = nullptr;
        bool Remembered = false;
        bool Window = false;
        ~TEnding() {
            Guarded("AutoFill", [&] {
                if (Window)
                    FreeProgressWindow();
            });
            Guarded("AutoFill", [&] {
                if (Strip)
                    Strip->EndUpdate(false, true);
            });
            Guarded("AutoFill", [&] { Edit.SetPaintMode(1); });
            Edit.SetBusyState(bsIdle);
            Guarded("AutoFill", [&] {
                if (Undo)
                    Edit.EndAction(0);
            });
            Guarded("AutoFill", [&] { Edit.EndUpdateAndRefresh(0); });
            Guarded("AutoFill", [&] {
                if (Remembered)
                    Edit.RestoreSelection();
            });
            Guarded("AutoFill", [&] { Edit.SetModified(true, 1, 1); });
        }
    };

    BeginUpdate();
    TEnding ending{*this, Data.RecordUndo};
    if (Data.RecordUndo && BeginAction(43))
        RecordUndo(1, 1, QStringLiteral("%1;%2").arg(Data.UndoFirst).arg(Data.UndoLast));

    RememberSelection(3);
    ending.Remembered = true;
    SetPaintMode(3);
    ending.Strip = Navigator;
    if (Navigator)
        Navigator->BeginUpdate();
    const int home = CurrentSpread;
    SetBusyState(bsAutoFill);
    ShowProgressWindow(ObjectsText(QStringLiteral("TxtAutoFill")), ObjectsText(QStringLiteral("TxtAutoFill2")),
                       nullptr, false);
    ending.Window = true;

    // The pages of the range, each with its spread.
    std::vector<TFillTarget> targets;
    const int pageCount = GetPageCount();
    for (int p = Data.FirstPage; p <= Data.LastPage; p += Data.BySpread ? 2 : 1) {
        TFillTarget t;
        if (Data.BySpread) {
            t.Page = p;
            t.Spread = layout == 0 ? p / 2 + 1 : layout == 1 ? p / 2 : home;
        } else {
            t = PageTarget(layout, p, pageCount, spreadCount - 1, rtl);
        }
        // Pages the book does not have are left out.
        if (t.Spread >= 0 && t.Spread < spreadCount)
            targets.push_back(t);
    }
    const auto pageOf = [this](const TFillTarget &t) -> TFBSinglePage * {
        TFBDoublePage *spread = SpreadAt(t.Spread);
        return !spread ? nullptr : t.Right ? spread->Right.get() : spread->Left.get();
    };

    const int picturesAtStart = static_cast<int>(Data.Pictures.size());
    int elementsCounted = 0, elementsDone = 0;
    if (Data.ProgressMode == 2)
        for (const TFillTarget &t : targets)
            if (const TFBSinglePage *page = pageOf(t))
                elementsCounted += static_cast<int>(page->RecordList().size());

    // The photographs of the pages ahead are decoded, scaled and encoded on
    // the picture pool while the pages before them are filled. Before each
    // page the fill guesses where the next pictures will go: the pages'
    // own draws (on a copy of the generator) and the boxes their layouts
    // give them. A picture takes what was made for it when its box came
    // out as guessed, and is made here as ever otherwise; the fill itself
    // goes as it always did.
    struct TGuess {
        qsizetype Position = 0; // in the list as given
        QSizeF Box;
    };
    const QStringList pictures = Data.Pictures;
    const auto guessAhead = [&](size_t From, std::mt19937 Draws, qsizetype Position, qsizetype Most) {
        std::vector<TGuess> guesses;
        // What a layout of a whole spread leaves on a page not filled yet.
        std::map<const TFBSinglePage *, std::optional<QList<QSizeF>>> laidOut;
        std::vector<TLaidOutBoxes> laid;
        for (size_t j = From; j < targets.size() && Position < pictures.size() && qsizetype(guesses.size()) < Most;
             ++j) {
            TFBSinglePage *page = pageOf(targets[j]);
            if (!page || FilteredOut(layout, Data.PageFilter, *page))
                continue;
            if (!Data.Backgrounds.isEmpty())
                (void)Draw(Data.Backgrounds, Draws);
            if (!Data.Layouts.isEmpty()) {
                if (!LayoutPictureBoxes(Draw(Data.Layouts, Draws), *page, laid))
                    break;
                for (auto &[p, boxes] : laid)
                    laidOut[p] = boxes;
            }
            QList<QSizeF> boxes;
            if (const auto it = laidOut.find(page); it != laidOut.end()) {
                if (!it->second)
                    break;
                boxes = *it->second;
            } else {
                for (const TFBObjectIni *r : page->RecordList())
                    if (r->ObjectType == otImage) {
                        const QString position = r->ReadString(objectkeys::Position);
                        boxes << QSizeF(PositionField(position, 3), PositionField(position, 4));
                    }
            }
            for (const QSizeF &box : std::as_const(boxes)) {
                if (Position == pictures.size())
                    break;
                guesses.push_back({Position++, box});
            }
        }
        return guesses;
    };

    struct TAhead {
        qsizetype Position = 0;
        std::shared_ptr<TPreparedPicture> Prepared;
        int Job = -1;
    };
    std::deque<TAhead> ahead; // by position
    const int workers = TPicturePool::Threads().maxThreadCount();
    std::optional<TPictureJobs> jobs;
    if (picturesAtStart > 0 && !Data.ApplyEffects && workers > 1)
        jobs.emplace(2 * workers);
    const auto keepResponding = [] { QCoreApplication::processEvents(); };
    const auto placed = [&] { return qsizetype(picturesAtStart) - Data.Pictures.size(); };
    // The work ahead for the pictures from the page of target From on.
    const auto prepareAhead = [&](size_t From) {
        if (!jobs)
            return;
        std::deque<TAhead> kept;
        for (const TGuess &g : guessAhead(From, random, placed(), 3 * qsizetype(workers))) {
            const QString &source = pictures[g.Position];
            while (!ahead.empty() && ahead.front().Position < g.Position) {
                jobs->Drop(ahead.front().Job);
                ahead.pop_front();
            }
            if (!ahead.empty() && ahead.front().Position == g.Position) {
                TAhead a = std::move(ahead.front());
                ahead.pop_front();
                if (a.Prepared->Width() == float(g.Box.width()) && a.Prepared->Height() == float(g.Box.height())) {
                    kept.push_back(std::move(a));
                    continue;
                }
                jobs->Drop(a.Job);
            }
            const TFBImageProperties start = TFBImageObject::AssignedProperties(DefaultImageProperties, source);
            TAhead a{g.Position,
                     TPreparedPicture::Make(source, start, float(g.Box.width()), float(g.Box.height())), -1};
            if (!a.Prepared)
                continue;
            a.Job = jobs->Add(g.Position, a.Prepared->Bytes(), [prepared = a.Prepared] { prepared->Run(); });
            kept.push_back(std::move(a));
        }
        for (const TAhead &a : ahead)
            jobs->Drop(a.Job);
        ahead = std::move(kept);
    };
    // What was made ahead for the next picture, when it was for this box.
    const auto offerAhead = [&](TFBImageObject &Picture, const QString &Source) {
        if (!jobs)
            return;
        while (!ahead.empty() && ahead.front().Position < placed()) {
            jobs->Drop(ahead.front().Job);
            ahead.pop_front();
        }
        if (ahead.empty() || ahead.front().Position != placed())
            return;
        TAhead a = std::move(ahead.front());
        ahead.pop_front();
        if (a.Prepared->Source() != Source || a.Prepared->Width() != Picture.Width ||
            a.Prepared->Height() != Picture.Height) {
            jobs->Drop(a.Job);
            return;
        }
        jobs->Take(a.Job, keepResponding);
        Picture.OfferPrepared(std::move(a.Prepared));
    };

    // One page; false when the pictures asked for have run out.
    const auto fillPage = [&](TFBSinglePage &Page) -> bool {
        TFBAction action(*this, 43);
        BeginUpdate();
        struct TPageEnding {
            TFBEdit &Edit;
            ~TPageEnding() {
                Guarded("AutoFill page", [&] { Edit.EndUpdateAndRefresh(1); });
                Guarded("AutoFill page", [&] { Edit.ArrangeLayers(1); });
                Guarded("AutoFill page", [&] { Edit.UpdateThumbnail(); });
            }
        } pageEnding{*this};

        if (Data.ApplyEffects) {
            for (TFBObjectIni *r : Page.RecordList()) {
                if (r->ObjectType == Data.EffectKind && r->Layer)
                    ObjectCommand(Data.EffectList, r->Layer.get());
                ++elementsDone;
                if (Data.ProgressMode == 2)
                    report(Percent(elementsDone, elementsCounted));
            }
            return true;
        }
        if (FilteredOut(layout, Data.PageFilter, Page))
            return true;

        if (!Data.Backgrounds.isEmpty()) {
            ApplyBackground(Draw(Data.Backgrounds, random), &Page);
            // A background the page keeps as it is stays unmirrored too.
            const bool guarded = Page.EffectiveOptions & (poNoBackgroundEdit | poNoCreativeMode);
            int mirror = Data.MirrorFlags & 3;
            if ((Data.MirrorFlags & 4) && Page.IsRightPage())
                mirror |= 1;
            if (auto *background = dynamic_cast<TFBBackgroundObject *>(Page.GetBackground());
                background && mirror && !guarded)
                background->ApplyMirror(mirror);
        }
        if (!Data.Layouts.isEmpty())
            ApplyLayout(Draw(Data.Layouts, random), &Page);

        if (picturesAtStart == 0)
            return true;
        for (TFBObjectIni *r : Page.RecordList()) {
            if (Data.Pictures.isEmpty())
                break;
            if (r->ObjectType != otImage)
                continue;
            auto *picture = dynamic_cast<TFBImageObject *>(r->Layer.get());
            if (!picture)
                continue;
            offerAhead(*picture, Data.Pictures.first());
            ImageCommand(0, Data.Pictures.first(), picture);
            QCoreApplication::processEvents();
            Data.Pictures.removeFirst();
            if (Data.ProgressMode == 0)
                report(Percent(picturesAtStart - Data.Pictures.size(), picturesAtStart));
        }
        return !Data.Pictures.isEmpty();
    };

    for (size_t i = 0; i < targets.size(); ++i) {
        const TFillTarget &t = targets[i];
        TFBSinglePage *page = pageOf(t);
        if (!page)
            continue;
        prepareAhead(i);
        if (t.Spread != CurrentSpread)
            Navigate(t.Spread);
        const bool goOn = fillPage(*page);
        if (Data.ProgressMode == 1)
            report(Percent(t.Page - Data.FirstPage, Data.LastPage - Data.FirstPage + 1));
        QCoreApplication::processEvents();
        if (!goOn)
            break;
    }
    report(100);
    if (home >= 0 && home != CurrentSpread)
        Navigate(home);
    return true;
}
