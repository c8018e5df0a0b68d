/*
 * Keeps small name/value lists whose names are stored lower-cased, converts them to and from the
 * one-line "name=value|name=value" text and to and from INI sections, and adds a bounds-checked
 * read of an integer list. Pairs live in one vector in insertion order, and every look-up scans it
 * linearly. Text, INI lines and Assign all go through SetVariant, so a repeated name overwrites
 * the earlier value instead of adding a second pair.
 */
#include "core/util/lists.h"

#include "core/util/ini_engine.h"
#include "core/util/numbers.h"

TZuHashList TZuHashList::CreateFromText(const QString &Text) {
    TZuHashList list;
    list.SetText(Text);
    return list;
}

void TZuHashList::GetElement(int Index, THashElement &Element) const {
    if (Index >= 0 && Index < Count())
        Element = pairs_[static_cast<size_t>(Index)];
}

void TZuHashList::GetPair(int Index, QString &Name, QString &Value) const {
    if (Index >= 0 && Index < Count()) {
        Name = pairs_[static_cast<size_t>(Index)].Name;
        Value = pairs_[static_cast<size_t>(Index)].Value;
    }
}

// The search name is lower-cased to match the stored names, so "Alpha" finds "alpha"; -1 when
// absent.
int TZuHashList::IndexOf(const QString &Name) const {
    const QString key = Name.toLower();
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].Name == key)
            return static_cast<int>(i);
    return -1;
}

QString TZuHashList::GetValue(const QString &Name) const {
    for (const THashElement &e : pairs_)
        if (e.Name == Name)
            return e.Value;
    return {};
}

// Goes through IndexOf, so unlike GetValue the name matches in any case; a present pair with an
// empty value returns that empty value, not Default.
QString TZuHashList::GetValueDef(const QString &Name, const QString &Default) const {
    const int i = IndexOf(Name);
    return i < 0 ? Default : pairs_[static_cast<size_t>(i)].Value;
}

double TZuHashList::GetFloat(const QString &Name) const {
    double v = 0;
    // Unparsable or empty text gives 0 whatever ParseFloatDot left in v.
    return ParseFloatDot(GetValue(Name), v) ? v : 0;
}

void TZuHashList::SetValue(const QString &Name, const QString &Value) {
    if (!Value.isEmpty()) {
        const int i = IndexOf(Name);
        if (i >= 0)
            pairs_[static_cast<size_t>(i)].Value = Value;
        else
            pairs_.push_back({Name.toLower(), Value});
    }
    // Runs even when Value is empty, removing pairs with empty names that text such as "=x" can
    // add through SetVariant.
    std::erase_if(pairs_, [](const THashElement &e) { return e.Name.isEmpty(); });
}

void TZuHashList::SetVariant(const QString &Name, const QVariant &Value) {
    // A new name is appended before the kind is checked, so an unsupported kind still leaves a new
    // pair with an empty value.
    int i = IndexOf(Name);
    if (i < 0) {
        pairs_.push_back({Name.toLower(), QString()});
        i = Count() - 1;
    }
    QString &target = pairs_[static_cast<size_t>(i)].Value;
    switch (Value.metaType().id()) {
    case QMetaType::QString: target = Value.toString(); break;
    case QMetaType::Int: target = QString::number(Value.toInt()); break;
    // A single is widened first, so 0.1f is stored as 0.100000001490116.
    case QMetaType::Float: target = FloatToStrDot(static_cast<double>(Value.toFloat())); break;
    case QMetaType::Double: target = FloatToStrDot(Value.toDouble()); break;
    default: break;
    }
}

void TZuHashList::Delete(const QString &Name) {
    const int i = IndexOf(Name);
    if (i >= 0)
        pairs_.erase(pairs_.begin() + i);
}

void TZuHashList::Assign(const TZuHashList &Source) {
    // Without this, Clear would empty the source before it is copied.
    if (&Source == this)
        return;
    Clear();
    for (const THashElement &e : Source.pairs_)
        SetVariant(e.Name, e.Value);
}

QString TZuHashList::GetText() const {
    QString out;
    for (const THashElement &e : pairs_) {
        // Compared by address, so only the first element is written without a leading "|".
        if (&e != &pairs_.front())
            out += u'|';
        out += e.Name + u'=' + e.Value;
    }
    return out;
}

void TZuHashList::SetText(const QString &Text) {
    Clear();
    AddText(Text);
}

namespace {

// "name=value": the name ends at the first "=", the value is all the rest
// (it may hold "=" itself); no "=" gives an empty value.
void SplitPair(const QString &piece, QString &name, QString &value) {
    const qsizetype eq = piece.indexOf(u'=');
    if (eq < 0) {
        name = piece;
        value.clear();
        return;
    }
    name = piece.left(eq);
    value = piece.mid(eq + 1);
}

} // namespace

void TZuHashList::AddText(const QString &Text) {
    QString name, value;
    // SkipEmptyParts ignores "||" and bars at either end; "a=1|A=2" leaves one pair a=2, because
    // the later piece overwrites.
    for (const QString &piece : Text.split(u'|', Qt::SkipEmptyParts)) {
        SplitPair(piece, name, value);
        SetVariant(name, value);
    }
}

void TZuHashList::LoadFromIni(const TZuMemIniFile &Ini, const QString &Section) {
    QString name, value;
    for (const QString &line : Ini.ReadSectionValues(Section)) {
        SplitPair(line, name, value);
        SetVariant(name, value);
    }
}

void TZuHashList::SaveToIni(TZuMemIniFile &Ini, const QString &Section) const {
    // Names beginning with "$" are kept in memory only and never reach the INI file.
    for (const THashElement &e : pairs_)
        if (!e.Name.isEmpty() && !e.Name.startsWith(u'$'))
            Ini.WriteString(Section, e.Name, e.Value);
}

qint32 TZuIntegerList::GetItem(int Index) const {
    if (Index < 0 || Index >= items_.size())
        throw EZuError(QStringLiteral("TZuIntegerList out of bounds: ") + QString::number(Index));
    return items_[Index];
}
