/*
 * Checks the streaming tag parser TStitchSAX by recording each callback as one line of text and
 * comparing the joined lines with expected strings. Two parameter tables cover events in order and
 * exact error messages. The other tests feed the same text whole, through Parse and in small
 * pieces, and expect equal events. They also check that an unfinished item waits in the buffer,
 * that tag source keeps its leading blanks, the caps on nesting and attributes, and case-free
 * lookup in THash. Each test builds its own Recorder, since the events list only grows.
 */
#include "graphics/vector/stitch_sax.h"

#include "tests/support/test_support.h"

#include <QBuffer>

namespace {

// Every event as one line: "S:name a=v", "E:name", "C:text", "!:comment".
struct Recorder {
    QStringList events;
    // Every lambda captures this, so a Recorder is used where it was built. The content and
    // comment callbacks also read CurrentTag().Name, and the expected strings such as "C:two words
    // " show that it holds the text there.
    TStitchSAX parser{[this](TStitchSAX &p) { events << "S:" + Describe(p); },
                      [this](TStitchSAX &p) { events << "E:" + p.CurrentTag().Name; },
                      [this](TStitchSAX &p) { events << "C:" + p.CurrentTag().Name; },
                      [this](TStitchSAX &p) { events << "!:" + p.CurrentTag().Name; }};

    // Attributes follow the tag name in the order Attributes() yields them, one space before each;
    // <a x="1" y="2"> gives "a x=1 y=2".
    static QString Describe(TStitchSAX &p) {
        QString s = p.CurrentTag().Name;
        for (const THashElement &a : p.Attributes())
            s += ' ' + a.Name + '=' + a.Value;
        return s;
    }
    QString Run(const QByteArray &text) {
        // The whole text goes through one Parse call. Since events accumulate, a second Run on the
        // same Recorder would return both runs joined together.
        parser.Parse(text);
        return events.join(u'|');
    }
    // The message of the failure, or "" when the text parses.
    QString Error(const QByteArray &text) {
        // Only EStitchSAX is turned into a message; any other exception escapes and fails the
        // test. The empty QString on success is what the tables compare against.
        try {
            parser.Parse(text);
        } catch (const EStitchSAX &e) {
            return e.Message();
        }
        return QString();
    }
};

struct EventCase {
    const char *text;
    const char *events;
};

class SaxEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(SaxEvents, ReportsItemsInOrder) {
    Recorder r;
    // Expected strings pass through fromUtf8 so the multibyte UTF-8 cases compare as text and not
    // as bytes.
    EXPECT_EQ(r.Run(GetParam().text), QString::fromUtf8(GetParam().events)) << GetParam().text;
}

// The table shows several rules. Blank-only text between tags gives no content event. Leading
// blanks of text are dropped and trailing ones kept. Entities are decoded once, so &amp;lt;
// becomes &lt;. In attributes &quot; and &apos; decode but &#65; stays literal. The XML
// declaration is reported as a tag named ?xml.
INSTANTIATE_TEST_SUITE_P(
    Table, SaxEvents,
    ::testing::Values(
        EventCase{"<a><b/></a>", "S:a|S:b|E:b|E:a"},
        EventCase{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
                  "S:?xml version=1.0 encoding=UTF-8|E:?xml|S:a|E:a"},
        EventCase{"<a><!-- word --></a>", "S:a|!: word |E:a"},
        EventCase{"<a>\n  <b/>\n  </a>", "S:a|S:b|E:b|E:a"},
        EventCase{"<a>  two words </a>", "S:a|C:two words |E:a"},
        EventCase{"<a>&lt;br&gt;</a>", "S:a|C:<br>|E:a"},
        EventCase{"<a>&amp;lt;br&amp;gt;</a>", "S:a|C:&lt;br&gt;|E:a"},
        EventCase{"<a x = \"1\"/>", "S:a x=1|E:a"},
        EventCase{"<a x=\"&quot;&apos;&#65;\"/>", "S:a x=\"'&#65;|E:a"},
        EventCase{"<a x=\"caf\xc3\xa9\">\xd7\xa9</a>", "S:a x=caf\xc3\xa9|C:\xd7\xa9|E:a"},
        EventCase{"<a\tx=\"1\"\ny=\"2\"></a>", "S:a x=1 y=2|E:a"},
        EventCase{"<!--only--> ", "!:only"}));

struct ErrorCase {
    const char *text;
    const char *message;
};

class SaxErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SaxErrors, FailsWithTheMessage) {
    Recorder r;
    EXPECT_EQ(r.Error(GetParam().text), QString::fromUtf8(GetParam().message)) << GetParam().text;
}

// Each message quotes the text from its start up to the character that failed, after a CRLF.
// Single quotes are refused, attributes need whitespace between them, x and X count as the same
// attribute, end tags take no attributes, and DOCTYPE is not read.
INSTANTIATE_TEST_SUITE_P(
    Table, SaxErrors,
    ::testing::Values(
        ErrorCase{"<a></b>", "Bad XML. Mismatched tag end: b"},
        ErrorCase{"</a>", "Bad XML. Mismatched tag end: a"},
        ErrorCase{"<a><!-- open", "Bad XML. Unexpected end of document: \r\n<!-- open"},
        ErrorCase{"<a>", "Bad XML. No tag end found: a"},
        ErrorCase{"<a/> tail", "Bad XML. Unexpected end of document: \r\n tail"},
        ErrorCase{"<a x='1'/>", "Bad XML: \r\n<a x='"},
        ErrorCase{"<a x=\"1\"y=\"2\"/>", "Bad XML: \r\n<a x=\"1\"y"},
        ErrorCase{"<a x=\"1\" X=\"2\"/>", "Bad XML: Duplicate attribute: \r\n<a x=\"1\" X="},
        ErrorCase{"<a></a x=\"1\">", "Bad XML: \r\n</a x=\"1\">"},
        ErrorCase{"<a / >", "Bad XML: \r\n<a /"},
        ErrorCase{"<a x y=\"1\"/>", "Bad XML: \r\n<a x y"},
        ErrorCase{"<a=\"1\"/>", "Bad XML: \r\n<a="},
        ErrorCase{"< a/>", "Bad XML: \r\n< "},
        ErrorCase{"<?a/>", "Bad XML: \r\n<?a/>"},
        ErrorCase{"<a?>", "Bad XML: \r\n<a?>"},
        ErrorCase{"<!DOCTYPE svg PUBLIC \"x\">", "Bad XML: \r\n<!DOCTYPE svg P"}));

TEST(StitchSax, ErrorContextHoldsAtMostAHundredCharactersBeforeTheFault) {
    Recorder r;
    // The fault is the single quote. The context is the 100 characters before it (98 blanks plus
    // "x=") and then the quote itself, so "<a " and the first 52 blanks drop out.
    const QByteArray text = "<a " + QByteArray(150, ' ') + "x='";
    EXPECT_EQ(r.Error(text), "Bad XML: \r\n" + QString(98, u' ') + "x='");
}

TEST(StitchSax, PiecesGiveTheSameEventsAsOneText) {
    // A long document crosses the 64 KiB pieces of the stream reader inside a
    // tag; the events must not depend on where the text was cut.
    QByteArray text = "<svg>";
    int i = 0;
    // Text is added until it passes 200000 bytes, so more than one 64 KiB boundary falls inside
    // the document; the assertion below checks there are at least two.
    while (text.size() < 200000)
        text += "<rect id=\"r" + QByteArray::number(i++) + "\" fill=\"#102030\"/>text &amp; more";
    text += "</svg>";
    ASSERT_GE(text.size(), 131072);

    Recorder whole;
    // The reference run uses Reset, one Feed of everything and Finish. The two other runs must
    // match it.
    whole.parser.Reset();
    whole.parser.Feed(text);
    whole.parser.Finish();

    Recorder streamed;
    streamed.Run(text);
    EXPECT_EQ(streamed.events, whole.events);

    Recorder byteWise;
    byteWise.parser.Reset();
    // The first 4000 bytes go in one at a time, so tags are cut inside names, attribute values and
    // entities; the rest then arrives as one piece.
    for (qsizetype k = 0; k < 4000; ++k)
        byteWise.parser.Feed(text.mid(k, 1));
    byteWise.parser.Feed(text.mid(4000));
    byteWise.parser.Finish();
    EXPECT_EQ(byteWise.events, whole.events);
}

TEST(StitchSax, IncompleteItemWaitsForMoreText) {
    Recorder r;
    r.parser.Reset();
    r.parser.Feed("<a><b x=\"1");
    EXPECT_EQ(r.events.join('|'), "S:a");
    // The unfinished tag stays buffered from its '<' and has produced no event yet.
    EXPECT_EQ(r.parser.Buffer(), QByteArray("<b x=\"1"));
    r.parser.Feed("\"/>words<");
    // "words" is reported as soon as a '<' starts the next item, even though that tag is still
    // incomplete.
    EXPECT_EQ(r.events.join('|'), "S:a|S:b x=1|E:b|C:words");
    r.parser.Feed("/a>");
    r.parser.Finish();
    EXPECT_EQ(r.events.join('|'), "S:a|S:b x=1|E:b|C:words|E:a");
}

TEST(StitchSax, SourceKeepsTheExactBytesWithLeadingBlanks) {
    QList<QByteArray> sources;
    // With one callback given, only start tags are recorded; the end of a gives no entry.
    TStitchSAX p([&](TStitchSAX &s) { sources << s.CurrentTag().Source; });
    p.Parse("<a>\r\n  <rect  x=\"1\" />\r\n</a>");
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0], "<a>");
    // The blanks and line break before rect belong to its source, while the inner double space and
    // the space before "/>" are kept as written.
    EXPECT_EQ(sources[1], "\r\n  <rect  x=\"1\" />");
}

TEST(StitchSax, ParseTagReadsOneTagWithoutCallbacks) {
    int calls = 0;
    TStitchSAX p([&](TStitchSAX &) { ++calls; }, [&](TStitchSAX &) { ++calls; });
    // ParseTag fills CurrentTag and Attributes from one tag and calls no handlers; an empty tag is
    // not left in OpenElements.
    p.ParseTag("<rect x=\"1\" fill=\"red\"/>");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(p.CurrentTag().Kind, sskEmptyTag);
    EXPECT_EQ(p.CurrentTag().Name, "rect");
    ASSERT_EQ(p.Attributes().Count(), 2);
    // GetValue matches names without case, so "FILL" finds fill.
    EXPECT_EQ(p.Attributes().GetValue("FILL"), "red");
    EXPECT_TRUE(p.OpenElements().IsEmpty());
}

TEST(StitchSax, MissingCallbacksAreSkipped) {
    TStitchSAX p;
    EXPECT_NO_THROW(p.Parse("<?xml version=\"1.0\"?><a>t<!--c--><b/></a>"));
}

TEST(StitchSax, EmptyStreamDoesNothing) {
    Recorder r;
    r.parser.Reset();
    r.parser.Feed("<a>");
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // An empty device adds no events and raises no error for the open a, which stays open.
    r.parser.ParseStream(empty);
    EXPECT_EQ(r.parser.OpenElements().Count(), 1);
}

TEST(StitchSax, DeepNestingIsRefused) {
    QByteArray text;
    for (int i = 0; i < TStitchSAX::kMaxDepth; ++i)
        text += "<g>";
    for (int i = 0; i < TStitchSAX::kMaxDepth; ++i)
        text += "</g>";
    Recorder ok;
    EXPECT_EQ(ok.Error(text), QString());
    Recorder deep;
    // kMaxDepth levels of g parse; one more level fails on the innermost start tag.
    EXPECT_EQ(deep.Error("<g>" + text + "</g>"), "Bad XML. Elements nested too deep: g");
}

TEST(StitchSax, HashLooksUpNamesWithoutCase) {
    THash h;
    h.Add("Fill", "1");
    h.Add("fill", "2");
    // Both entries are kept, and lookup returns the first one added whatever the case.
    EXPECT_EQ(h.IndexOf("FILL"), 0);
    EXPECT_EQ(h.GetValue("fIlL"), "1");
    EXPECT_EQ(h.GetValue("none"), QString());
    THashElement e{"keep", "me"};
    // An index past the end leaves the element passed in unchanged.
    h.GetItem(5, e);
    EXPECT_EQ(e.Name, "keep");
    h.GetItem(1, e);
    EXPECT_EQ(e.Value, "2");
}

// One element with Count attributes a0="0" a1="1" ...; Last replaces the
// name of the last one.
QByteArray ManyAttributes(int count, const QByteArray &last = {}) {
    // ManyAttributes(2, "A3") gives <rect a0="0" A3="1"/>.
    QByteArray text = "<rect";
    for (int i = 0; i < count; ++i)
        text += ' ' + (i == count - 1 && !last.isEmpty() ? last : "a" + QByteArray::number(i)) + "=\"" +
                QByteArray::number(i) + '"';
    return text + "/>";
}

TEST(StitchSax, AttributesAreCheckedOnceEachAndCapped) {
    Recorder full;
    EXPECT_EQ(full.Error(ManyAttributes(TStitchSAX::kMaxAttributes)), QString());
    EXPECT_EQ(full.parser.Attributes().Count(), TStitchSAX::kMaxAttributes);

    Recorder over;
    EXPECT_TRUE(over.Error(ManyAttributes(TStitchSAX::kMaxAttributes + 1)).startsWith("Bad XML: Too many attributes: \r\n"));

    // A duplicate far down the list is still found, with the same message.
    Recorder twice;
    // A3 repeats a3 without case, so the error quotes the text up to " A3=".
    const QString error = twice.Error(ManyAttributes(1000, "A3"));
    EXPECT_TRUE(error.startsWith("Bad XML: Duplicate attribute: \r\n")) << error.toStdString();
    EXPECT_TRUE(error.endsWith(" A3=")) << error.toStdString();

    // Fed in pieces, an element is read again from its start each time.
    Recorder pieces;
    const QByteArray text = "<svg>" + ManyAttributes(TStitchSAX::kMaxAttributes) + "</svg>";
    pieces.parser.Reset();
    for (qsizetype at = 0; at < text.size(); at += 1000)
        pieces.parser.Feed(text.mid(at, 1000));
    pieces.parser.Finish();
    // The four events are the start and end of svg and of rect, even with the rect split across
    // 1000-byte pieces.
    EXPECT_EQ(pieces.events.size(), 4);
}

} // namespace
