/*
 * Turns the warning flags of a project's elements into the ordered problem rows the project check
 * lists. kRows fixes the order, the message number, the image and whether a problem is critical;
 * ProblemsOfWarnings filters it by a warning set. CheckedPages picks the pages of a spread to look
 * at, and CheckedWarnings adds an integrity problem when an element's data files fail their test.
 * The two Collect functions join these per spread or for one element, and HasCriticalProblem asks
 * whether any result blocks an order.
 */
#include "workspace/forms/project_check.h"

#include "document/editor/fb_edit.h"
#include "document/model/object_ini.h"

#include <algorithm>
#include <iterator>

namespace {

// One line of the check's table: which warning it reads, its message number, its image and whether
// it is critical.
struct TCheckRow {
    TFBWarningState Warning;
    int Number;
    int Image;
    bool Critical;
};

// The order in which an element's problems are listed. Integrity's number
// grows by the element's kind (a calendar's is 17), so "empty but with
// effects" comes after the last kind.
constexpr TCheckRow kRows[] = {
    {wlLowRes, 1, 9, false},           {wlBadRes, 2, 10, false},
    {wlTextCut, 3, 10, false},         {wlEmptySpine, 5, 11, false},
    {wlOverlapsBleed, 6, 9, false},    {wlOverlapsMiddle, 7, 9, false},
    {wlNearMiddle, 8, 9, false},       {wlSpelling, 9, 9, false},
    {wlInvalidCharacter, 10, 10, true}, {wlIntegrity, 11, 10, true},
    {wlEmptyButEffects, 23, 9, false},
};

// Index of the spread whose left or right page is Page; -1 for a null page or one that no spread
// holds.
int SpreadOfPage(const TFBEdit &Edit, const TFBObjectPage *Page) {
    for (size_t i = 0; i < Edit.Spreads.size(); ++i) {
        const TFBSpreadPlace p = Edit.Spreads[i]->Place();
        if (Page && (p.LeftPage == Page || p.RightPage == Page))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

std::vector<TCheckProblem> ProblemsOfWarnings(TFBWarningStates Warnings, quint8 Kind) {
    std::vector<TCheckProblem> out;
    for (const TCheckRow &row : kRows) {
        if (!(Warnings & WarningBit(row.Warning)))
            continue;
        TCheckProblem p;
        // Integrity's number grows with the kind, capped at otUnknown: kind 3 gives 11 + 3 = 14.
        p.Number = row.Warning == wlIntegrity ? row.Number + std::min<int>(Kind, otUnknown) : row.Number;
        p.Image = row.Image;
        p.Critical = row.Critical;
        out.push_back(p);
    }
    return out;
}

std::vector<TFBObjectPage *> CheckedPages(const TFBSpreadPlace &Place) {
    std::vector<TFBObjectPage *> pages;
    // Parts 0 and 3, and any spread showing one page, give the left page; part 1 the right page;
    // others the right and then the left.
    if (Place.ShowsOnePage || Place.Part == 0 || Place.Part == 3)
        pages = {Place.LeftPage};
    else if (Place.Part == 1)
        pages = {Place.RightPage};
    else
        pages = {Place.RightPage, Place.LeftPage};
    // Missing pages are dropped, so callers never see a null page.
    std::erase(pages, nullptr);
    return pages;
}

TFBWarningStates CheckedWarnings(const TFBObjectIni &Record, bool Full) {
    // The empty-element flag never reaches the check.
    TFBWarningStates w = Record.Warnings & ~WarningBit(wlEmpty);
    if (!Record.CheckDataFiles(Full))
        w |= WarningBit(wlIntegrity);
    return w;
}

std::vector<TCheckGroup> CollectSpreadProblems(const TFBEdit &Edit, int Spread) {
    std::vector<TCheckGroup> groups;
    for (size_t i = 0; i < Edit.Spreads.size(); ++i) {
        // Spread -1 keeps every spread; any other value keeps only that index, and one out of
        // range yields no groups.
        if (Spread >= 0 && static_cast<int>(i) != Spread)
            continue;
        TCheckGroup group;
        group.Spread = static_cast<int>(i);
        for (TFBObjectPage *page : CheckedPages(Edit.Spreads[i]->Place()))
            for (TFBObjectIni *record : page->RecordList()) {
                if (!record)
                    continue;
                // The spread check runs the full data-file test; CollectElementProblems uses the
                // lighter one.
                for (TCheckProblem p : ProblemsOfWarnings(CheckedWarnings(*record, true), record->ObjectType)) {
                    p.Record = record;
                    p.Spread = group.Spread;
                    group.Problems.push_back(p);
                }
            }
        // Spreads without problems get no group.
        if (!group.Problems.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<TCheckGroup> CollectElementProblems(const TFBEdit &Edit, TFBObjectIni &Element) {
    TCheckGroup group;
    group.Element = &Element;
    group.Spread = SpreadOfPage(Edit, Element.Page);
    for (TCheckProblem p : ProblemsOfWarnings(CheckedWarnings(Element, false), Element.ObjectType)) {
        p.Record = &Element;
        p.Spread = group.Spread;
        group.Problems.push_back(p);
    }
    if (group.Problems.empty())
        return {};
    return {group};
}

bool HasCriticalProblem(const std::vector<TCheckGroup> &Groups) {
    return std::any_of(Groups.begin(), Groups.end(), [](const TCheckGroup &g) {
        return std::any_of(g.Problems.begin(), g.Problems.end(), [](const TCheckProblem &p) { return p.Critical; });
    });
}
