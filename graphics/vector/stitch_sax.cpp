/*
 * Reads the dialect's XML in pieces: Feed appends bytes to one buffer and calls ReadItem again and
 * again, each call recognising one item at pos_ into tag_ and attributes_, which Feed then hands
 * to the matching callback before Compact drops consumed bytes. An item cut off by the end of the
 * buffer leaves pos_ where it was, so the next Feed parses it again from its start. Feed keeps the
 * open-element stack, and Finish checks that only blanks and no open element are left. Every
 * syntax fault raises EStitchSAX through FailAt.
 */
#include "graphics/vector/stitch_sax.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>

namespace {

// Texts of 0x20000 bytes or more go through a buffer stream in pieces rather than one Feed.
constexpr qsizetype kLargeText = 0x20000;
// Size of each stream read, and the consumed length beyond which Compact drops the front of the
// buffer.
constexpr qint64 kStreamPiece = 65536;

// The unsigned cast keeps UTF-8 bytes (128 and up) from counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

QString FromUtf8(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

} // namespace

QByteArray DecodeXmlEntities(QByteArray text) {
    if (!text.contains('&'))
        return text;
    text.replace("&apos;", "'");
    text.replace("&quot;", "\"");
    text.replace("&gt;", ">");
    text.replace("&lt;", "<");
    // &amp; goes last so each entity is decoded once: "&amp;lt;" becomes "&lt;", not "<".
    text.replace("&amp;", "&");
    return text;
}

QByteArray TrimXmlBlanks(const QByteArray &text) {
    qsizetype from = 0, to = text.size();
    while (from < to && IsBlank(text[from]))
        ++from;
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

bool IsXmlAttributeName(const QString &Name) {
    if (Name.isEmpty())
        return false;
    for (QChar c : Name)
        if (c.unicode() <= 32 || c == u'"' || c == u'/' || c == u'<' || c == u'>' || c == u'?' || c == u'=')
            return false;
    return true;
}

// A linear scan returning the first match, so of two names differing only in case the earlier
// wins.
int THash::IndexOf(const QString &Name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString THash::GetValue(const QString &Name) const {
    const int i = IndexOf(Name);
    return i < 0 ? QString() : items_[i].Value;
}

void THash::GetItem(int Index, THashElement &Element) const {
    if (Index >= 0 && Index < Count())
        Element = items_[Index];
}

TStitchSAX::TStitchSAX(TCallback OnStartElement, TCallback OnEndElement, TCallback OnCharacters,
                       TCallback OnComment)
    : onStartElement_(std::move(OnStartElement)), onEndElement_(std::move(OnEndElement)),
      onCharacters_(std::move(OnCharacters)), onComment_(std::move(OnComment)) {
    // Callbacks reading CurrentTag().Attributes see the parser's own list, refilled for each item.
    tag_.Attributes = &attributes_;
}

void TStitchSAX::Parse(const QByteArray &Text) {
    if (Text.size() >= kLargeText) {
        QBuffer stream;
        stream.setData(Text);
        stream.open(QIODevice::ReadOnly);
        ParseStream(stream);
        return;
    }
    Reset();
    Feed(Text);
    Finish();
}

void TStitchSAX::ParseStream(QIODevice &Stream) {
    // Only bytes from the current position on count; for 100,000 of them piece is 65536, and the
    // second read returns 34,464 bytes, which ends the loop.
    const qint64 size = Stream.size() - Stream.pos();
    if (size <= 0)
        return;
    Reset();
    const qint64 piece = std::min(size, kStreamPiece);
    for (;;) {
        const QByteArray chunk = Stream.read(piece);
        Feed(chunk);
        if (chunk.size() < piece)
            break;
    }
    Finish();
}

void TStitchSAX::Reset() {
    buffer_.clear();
    pos_ = 0;
    openElements_.Clear();
}

void TStitchSAX::Feed(const QByteArray &Chunk) {
    buffer_.append(Chunk);
    for (;;) {
        // An incomplete item leaves pos_ alone and reaches the default branch, which waits for
        // more text.
        ReadItem();
        switch (tag_.Kind) {
        case sskProcessing:
        // These get both callbacks and never enter the open-element stack.
        case sskEmptyTag:
            if (onStartElement_)
                onStartElement_(*this);
            if (onEndElement_)
                onEndElement_(*this);
            break;
        case sskStartTag:
            // The check comes before the push, so the 257th nested start tag is refused.
            if (openElements_.Count() >= kMaxDepth)
                throw EStitchSAX(QStringLiteral("Bad XML. Elements nested too deep: ") + tag_.Name);
            openElements_.Push(tag_.Name);
            if (onStartElement_)
                onStartElement_(*this);
            break;
        case sskEndTag:
            // Names compare case-sensitively; an end tag with nothing open fails.
            if (openElements_.IsEmpty() || openElements_.Pop() != tag_.Name)
                throw EStitchSAX(QStringLiteral("Bad XML. Mismatched tag end: ") + tag_.Name);
            if (onEndElement_)
                onEndElement_(*this);
            break;
        case sskComment:
            if (onComment_)
                onComment_(*this);
            break;
        case sskCharacters:
            if (onCharacters_)
                onCharacters_(*this);
            break;
        default:
            Compact();
            return;
        }
        Compact();
    }
}

void TStitchSAX::Finish() {
    // Text with no following '<', such as trailing character data or a cut-off tag, fails unless
    // it is all blanks.
    for (qsizetype i = pos_; i < buffer_.size(); ++i) {
        if (!IsBlank(buffer_[i]))
            throw EStitchSAX(QStringLiteral("Bad XML. Unexpected end of document: \r\n") +
                             FromUtf8(buffer_.mid(pos_)));
    }
    if (!openElements_.IsEmpty())
        throw EStitchSAX(QStringLiteral("Bad XML. No tag end found: ") + openElements_.Pop());
}

void TStitchSAX::ParseTag(const QByteArray &Text) {
    // Replaces any buffered text and leaves the open-element stack alone; Kind stays sskIncomplete
    // when Text holds no whole item.
    buffer_ = Text;
    pos_ = 0;
    ReadItem();
}

void TStitchSAX::Compact() {
    // Consumed text is dropped in bulk rather than item by item.
    if (pos_ > 0 && (pos_ >= buffer_.size() || pos_ > kStreamPiece)) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
}

void TStitchSAX::FailAt(qsizetype index, const QString &what) const {
    // Context: up to 100 characters before the fault and the fault itself.
    const qsizetype p = std::min(index, buffer_.size() - 1) - pos_;
    const qsizetype from = std::max<qsizetype>(0, p - 100);
    const QByteArray context = buffer_.mid(pos_ + from, p - from + 1);
    throw EStitchSAX(QStringLiteral("Bad XML: ") + what + QStringLiteral("\r\n") + FromUtf8(context));
}

void TStitchSAX::ReadItem() {
    const QByteArray &b = buffer_;
    const qsizetype n = b.size();
    qsizetype i = pos_;
    // Set first, so every early return below reports an incomplete item without consuming
    // anything.
    tag_.Kind = sskIncomplete;

    const auto skipBlanks = [&] {
        while (i < n && IsBlank(b[i]))
            ++i;
    };
    const auto complete = [&](quint8 kind, qsizetype end) {
        tag_.Kind = kind;
        tag_.Source = b.mid(pos_, end - pos_);
        pos_ = end;
    };

    skipBlanks();
    if (i >= n)
        return;

    if (b[i] != '<') {
        const qsizetype lt = b.indexOf('<', i);
        if (lt < 0)
            return;
        // Leading blanks were skipped but trailing ones stay: "  hi <" gives "hi ", and Source
        // keeps the skipped blanks too.
        tag_.Name = FromUtf8(DecodeXmlEntities(b.mid(i, lt - i)));
        complete(sskCharacters, lt);
        return;
    }

    enum { OpenLt, OpenPi, OpenEnd } opening = OpenLt;
    ++i;
    if (i >= n)
        return;
    if (b[i] == '?') {
        opening = OpenPi;
        if (++i >= n)
            return;
    } else if (b[i] == '/') {
        opening = OpenEnd;
        if (++i >= n)
            return;
    } else if (n - i >= 3 && b[i] == '!' && b[i + 1] == '-' && b[i + 2] == '-') {
        const qsizetype close = b.indexOf("-->", i + 3);
        if (close < 0)
            return;
        tag_.Name = FromUtf8(b.mid(i + 3, close - (i + 3)));
        complete(sskComment, close + 3);
        return;
    }

    // Tag name.
    const qsizetype nameStart = i;
    for (;;) {
        if (i >= n)
            return;
        const char c = b[i];
        if (IsBlank(c) || c == '/' || c == '>' || c == '?')
            break;
        if (c == '"' || c == '<' || c == '=')
            FailAt(i);
        ++i;
    }
    // An empty name, as in "<>", fails.
    if (i == nameStart)
        FailAt(i);
    QString name = FromUtf8(b.mid(nameStart, i - nameStart));
    if (opening == OpenPi)
        name.prepend(u'?');

    // Attributes.
    attributes_.Clear();
    attributeNames_.clear();
    for (;;) {
        // Each round starts on the byte after the name or the previous value, so "a=\"1\"b=\"2\""
        // fails here.
        const char c = b[i];
        if (!(IsBlank(c) || c == '/' || c == '>' || c == '?'))
            FailAt(i);
        skipBlanks();
        if (i >= n)
            return;
        if (b[i] == '/' || b[i] == '>' || b[i] == '?')
            break;
        const qsizetype attrStart = i;
        qsizetype attrEnd = -1;
        for (;;) {
            if (i >= n)
                return;
            const char a = b[i];
            if (a == '=') {
                if (attrEnd < 0)
                    attrEnd = i;
                break;
            }
            if (a == '"' || a == '/' || a == '<' || a == '>' || a == '?')
                FailAt(i);
            if (IsBlank(a)) {
                attrEnd = i;
                skipBlanks();
                if (i >= n)
                    return;
                if (b[i] != '=')
                    FailAt(i);
                break;
            }
            ++i;
        }
        const QString attrName = FromUtf8(b.mid(attrStart, attrEnd - attrStart));
        const qsizetype known = attributeNames_.size();
        attributeNames_.insert(attrName.toCaseFolded());
        // An unchanged set size means the case-folded name was present, so "Fill" after "fill" is
        // a duplicate.
        if (attributeNames_.size() == known)
            FailAt(i, QStringLiteral("Duplicate attribute: "));
        // known counts the attributes before this one, so the 1025th fails.
        if (known >= kMaxAttributes)
            FailAt(i, QStringLiteral("Too many attributes: "));
        ++i; // past '='
        skipBlanks();
        if (i >= n)
            return;
        if (b[i] != '"')
            FailAt(i);
        const qsizetype valueStart = i + 1;
        // The value ends at the first double quote; single-quoted values failed above.
        const qsizetype quote = b.indexOf('"', valueStart);
        if (quote < 0)
            return;
        attributes_.Add(attrName, FromUtf8(DecodeXmlEntities(b.mid(valueStart, quote - valueStart))));
        i = quote + 1;
        if (i >= n)
            return;
    }
    if (opening == OpenEnd && attributes_.Count() > 0)
        FailAt(i);

    // Tag end.
    skipBlanks();
    if (i >= n)
        return;
    enum { EndGt, EndPi, EndEmpty } ending;
    if (b[i] == '>') {
        ending = EndGt;
        ++i;
    } else if (b[i] == '?' || b[i] == '/') {
        // A '?' or '/' as the last byte waits, since its '>' may come in the next piece.
        if (i + 1 >= n)
            return;
        if (b[i + 1] != '>')
            FailAt(i);
        ending = b[i] == '?' ? EndPi : EndEmpty;
        i += 2;
    } else {
        FailAt(i);
    }

    quint8 kind;
    if (opening == OpenPi && ending == EndPi)
        kind = sskProcessing;
    else if (opening == OpenLt && ending == EndGt)
        kind = sskStartTag;
    else if (opening == OpenLt && ending == EndEmpty)
        kind = sskEmptyTag;
    else if (opening == OpenEnd && ending == EndGt)
        kind = sskEndTag;
    else
        FailAt(i - 1);
    tag_.Name = name;
    complete(kind, i);
}
