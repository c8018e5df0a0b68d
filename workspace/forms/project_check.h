#pragma once
// What the project check lists: the problems of the elements, spread by
// spread, in the order the check dialog shows them. No widgets here, so the
// rules can be tested on a project alone.

#include "document/elements/object_kinds.h"

#include <vector>

class TFBEdit;
class TFBObjectIni;
class TFBObjectPage;
struct TFBSpreadPlace;

// One problem of one element.
struct TCheckProblem {
    TFBObjectIni *Record = nullptr;
    int Spread = -1;
    // The field of TxtWarnings (from 1) and the n of TxtError<n>.
    int Number = 0;
    // The image of the check's image list (-1 none).
    int Image = -1;
    // An order cannot go on with it.
    bool Critical = false;
};

// The problems of one spread (or, checking one element, of the element).
struct TCheckGroup {
    int Spread = -1;
    // The element checked alone; none when the group is a spread.
    TFBObjectIni *Element = nullptr;
    std::vector<TCheckProblem> Problems;
};

// The problems of a warning set, in the check's order. The "empty" warning
// never counts; integrity takes its number from the element's kind.
std::vector<TCheckProblem> ProblemsOfWarnings(TFBWarningStates Warnings, quint8 Kind);
// The pages of a spread in the order they are checked: a cover or a spread
// that shows one page its left page, the first spread its right, middle
// spreads the right then the left page, the last spread its left.
std::vector<TFBObjectPage *> CheckedPages(const TFBSpreadPlace &Place);
// The warnings of an element as the check sees them: its own without
// "empty", and integrity when its files do not pass the test (Full: the
// deep test).
TFBWarningStates CheckedWarnings(const TFBObjectIni &Record, bool Full);

// Spread: -1 every spread, else that one.
std::vector<TCheckGroup> CollectSpreadProblems(const TFBEdit &Edit, int Spread);
std::vector<TCheckGroup> CollectElementProblems(const TFBEdit &Edit, TFBObjectIni &Element);
bool HasCriticalProblem(const std::vector<TCheckGroup> &Groups);
