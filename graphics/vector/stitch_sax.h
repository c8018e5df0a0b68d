#pragma once
// TStitchSAX: the small event-driven XML reader of the vector dialect. It
// knows start, end and empty-element tags with double-quoted attributes,
// processing instructions, comments and character data with the five
// predefined entities; no namespaces, DTDs or CDATA. Items are reported one
// at a time to four callbacks while the text arrives in pieces; end tags
// must match their start tags.
//
// Text is taken as bytes. Attribute values, comments and character data are
// decoded from UTF-8; the exact bytes of every item stay in its Source.

#include "core/util/errors.h"
#include "core/util/lists.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

// Ordered name/value pairs; look-ups compare names case-insensitively.
class THash {
public:
    void Clear() { items_.clear(); }
    void Add(const QString &Name, const QString &Value) { items_.push_back({Name, Value}); }
    int IndexOf(const QString &Name) const;
    QString GetValue(const QString &Name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    // An index outside the list leaves Element unchanged.
    void GetItem(int Index, THashElement &Element) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<THashElement> items_;
};

class TAttributes : public THash {};

// Names of the open elements, innermost last.
class TStringStack {
public:
    void Push(const QString &Name) { items_.append(Name); }
    QString Pop() { return items_.isEmpty() ? QString() : items_.takeLast(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.isEmpty(); }
    void Clear() { items_.clear(); }

private:
    QStringList items_;
};

enum TStitchSAXKind : quint8 {
    sskProcessing = 0, // <?target ...?>
    sskStartTag = 1,   // <name ...>
    sskEndTag = 2,     // </name>
    sskEmptyTag = 3,   // <name .../>
    sskComment = 4,    // <!-- text -->
    sskCharacters = 5, // character data
    sskIncomplete = 6, // more text needed
};

struct TStitchSAXTag {
    quint8 Kind = sskIncomplete;
    // The element name ("?" + target for a processing instruction), or the
    // text of a comment or of character data.
    QString Name;
    const TAttributes *Attributes = nullptr;
    // Every byte the item consumed, with the whitespace skipped before it.
    QByteArray Source;
};

class EStitchSAX : public EZuError {
public:
    using EZuError::EZuError;
};

class TStitchSAX {
public:
    using TCallback = std::function<void(TStitchSAX &Sender)>;

    // Elements nested deeper than this are refused: nothing in the dialect
    // needs more, and a hostile file must not grow the stack without end.
    static constexpr int kMaxDepth = 256;
    // Attributes of one element beyond this are refused: the dialect's
    // elements carry a few dozen at most.
    static constexpr int kMaxAttributes = 1024;

    TStitchSAX(TCallback OnStartElement = {}, TCallback OnEndElement = {},
               TCallback OnCharacters = {}, TCallback OnComment = {});

    // A whole document; long ones go through ParseStream in pieces.
    void Parse(const QByteArray &Text);
    // A whole document from the stream's position; an empty stream does nothing.
    void ParseStream(QIODevice &Stream);
    void Reset();
    // Reports every item complete in the text so far; the rest waits.
    void Feed(const QByteArray &Chunk);
    // Raises when text or open elements are left over.
    void Finish();
    // Reads one item of Text into CurrentTag: no callbacks, no nesting check.
    void ParseTag(const QByteArray &Text);

    const TStitchSAXTag &CurrentTag() const { return tag_; }
    const TAttributes &Attributes() const { return attributes_; }
    const TStringStack &OpenElements() const { return openElements_; }
    // The text not consumed yet.
    QByteArray Buffer() const { return buffer_.mid(pos_); }

private:
    // Reads the next item at pos_ into tag_; consumes it unless incomplete.
    void ReadItem();
    [[noreturn]] void FailAt(qsizetype index, const QString &what = QString()) const;
    void Compact();

    TCallback onStartElement_, onEndElement_, onCharacters_, onComment_;
    QByteArray buffer_;
    qsizetype pos_ = 0; // consumed bytes at the front of buffer_
    TAttributes attributes_;
    QSet<QString> attributeNames_; // case-folded names of attributes_, for the duplicate check
    TStringStack openElements_;
    TStitchSAXTag tag_;
};

// "&apos;", "&quot;", "&gt;", "&lt;", "&amp;" replaced in that order.
QByteArray DecodeXmlEntities(QByteArray text);
// Text without the whitespace the reader skips (codes 0 to 32) at either end.
QByteArray TrimXmlBlanks(const QByteArray &text);
// Whether the reader takes Name as an attribute name.
bool IsXmlAttributeName(const QString &Name);
