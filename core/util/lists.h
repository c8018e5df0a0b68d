#pragma once
// The small lists the whole program shares: name/value pairs with lower-case
// names and a one-line text form, an integer-keyed object list that sorts
// layers, and a read-only list of integers.

#include "core/util/errors.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <vector>

class TZuMemIniFile;

struct THashElement {
    QString Name;
    QString Value;
};

// Name/value pairs in insertion order. Names are stored lower-cased; values as
// given. The text form is "name=value|name=value", nothing escaped: a value
// holding "|" does not survive it; one holding "=" does, as the name ends at
// the first "=". Lists are tiny, so every look-up is a linear scan.
class TZuHashList {
public:
    TZuHashList() = default;
    static TZuHashList CreateFromText(const QString &Text);

    int Count() const { return static_cast<int>(pairs_.size()); }
    // Out-of-range indexes leave the out-parameters unchanged.
    void GetElement(int Index, THashElement &Element) const;
    void GetPair(int Index, QString &Name, QString &Value) const;

    int IndexOf(const QString &Name) const;
    // Exact, case-sensitive match on the stored (lower-case) name.
    QString GetValue(const QString &Name) const;
    QString GetValueDef(const QString &Name, const QString &Default) const;
    // GetValue read as a number with "."; 0 when empty or malformed.
    double GetFloat(const QString &Name) const;

    // An empty Value neither adds nor changes a pair; pairs with empty names
    // are dropped afterwards.
    void SetValue(const QString &Name, const QString &Value);
    // Stores a string as it is, an int in decimal, a float or double in the
    // general 15-digit form with "."; other kinds leave the value unchanged.
    void SetVariant(const QString &Name, const QVariant &Value);
    void Delete(const QString &Name);
    void Clear() { pairs_.clear(); }
    void Assign(const TZuHashList &Source);

    QString GetText() const;
    void SetText(const QString &Text);
    void AddText(const QString &Text);

    // Merges the lines of an INI section (name before the first "=", value
    // all after it) without clearing the list.
    void LoadFromIni(const TZuMemIniFile &Ini, const QString &Section);
    // Writes every pair as a key of the section, except pairs whose name is
    // empty or begins with "$"; other keys of the section stay.
    void SaveToIni(TZuMemIniFile &Ini, const QString &Section) const;

private:
    std::vector<THashElement> pairs_;
};

// Pairs of an integer key and an observed object; the list owns the pairs,
// never the objects.
template <class T>
struct TIntegerObjectPair {
    qint32 Key;
    T *Object;
};

template <class T>
int CompareIntegerKeys(const TIntegerObjectPair<T> &A, const TIntegerObjectPair<T> &B) {
    return A.Key < B.Key ? -1 : (A.Key > B.Key ? 1 : 0);
}

template <class T>
class TIntegerObjectList {
public:
    using Pair = TIntegerObjectPair<T>;
    using CompareFunc = std::function<int(const Pair &, const Pair &)>;

    int Add(qint32 Key, T *Object) {
        pairs_.push_back({Key, Object});
        return static_cast<int>(pairs_.size()) - 1;
    }
    int Count() const { return static_cast<int>(pairs_.size()); }
    // Equal keys come out in no promised order. The merge sort below stays
    // in bounds even when a compare function contradicts itself.
    void Sort(const CompareFunc &Compare = nullptr) {
        if (pairs_.size() < 2)
            return;
        const CompareFunc cmp = Compare ? Compare : CompareFunc(&CompareIntegerKeys<T>);
        std::vector<Pair> buffer(pairs_.size());
        for (size_t width = 1; width < pairs_.size(); width *= 2) {
            for (size_t lo = 0; lo < pairs_.size(); lo += 2 * width) {
                const size_t mid = std::min(lo + width, pairs_.size());
                const size_t hi = std::min(lo + 2 * width, pairs_.size());
                size_t i = lo, j = mid, k = lo;
                while (i < mid && j < hi)
                    buffer[k++] = cmp(pairs_[j], pairs_[i]) < 0 ? pairs_[j++] : pairs_[i++];
                while (i < mid)
                    buffer[k++] = pairs_[i++];
                while (j < hi)
                    buffer[k++] = pairs_[j++];
            }
            pairs_.swap(buffer);
        }
    }
    void GetObjects(QList<T *> &List) const {
        List.clear();
        for (const Pair &p : pairs_)
            List.append(p.Object);
    }
    void Clear() { pairs_.clear(); }

private:
    std::vector<Pair> pairs_;
};

// A read-only view of a list of integers (spread indices).
class TZuIntegerList {
public:
    TZuIntegerList() = default;
    explicit TZuIntegerList(QList<qint32> items) : items_(std::move(items)) {}

    int GetCount() const { return static_cast<int>(items_.size()); }
    // Raises EZuError "TZuIntegerList out of bounds: <index>" outside 0..count-1.
    qint32 GetItem(int Index) const;

private:
    QList<qint32> items_;
};
