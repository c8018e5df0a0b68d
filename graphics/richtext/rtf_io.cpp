/*
 * Converts between RTF and a QTextDocument. ReadRtf gives non-RTF input to the document as
 * code-page text. Otherwise it drives TRtfDocumentReader, whose Do* hooks the parser base calls
 * for each brace, control word, control symbol and run of text. The reader keeps a stack of Group
 * states (destination, character and paragraph format) that each opening brace copies and each
 * closing brace drops. Text bytes collect until the code page changes or a control word or brace
 * arrives. They are then decoded into a run, which goes into the document whenever its format
 * changes. WriteRtf first gathers the font and colour tables from every block and fragment, then
 * writes each block as paragraph words followed by each fragment with its full character format.
 */
#include "graphics/richtext/rtf_io.h"

#include "core/util/codepage.h"
#include "graphics/richtext/rtf_parser.h"
#include "graphics/richtext/zu_rtf_parser.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <vector>

// What the reader takes from RTF (everything else is skipped):
//
// | control words                         | effect                                      |
// |---------------------------------------|---------------------------------------------|
// | \ansi \mac \pc \pca \ansicpgN         | code page of \'hh and 8-bit text            |
// | \deffN, {\fonttbl {\fN\fcharsetN\cpgN name;}}| fonts; a name may hold \'hh in its charset |
// | {\colortbl ;\redN\greenN\blueN;}      | colours; entry 0 is "automatic"             |
// | \uN \ucN \'hh                         | Unicode (N signed 16 bit) and its fallbacks |
// | \plain \fN \fsN \b \i \ul* \ulnone     | character format (\fs in half points)       |
// | \strike \cfN \highlightN \cbN \super \sub \nosupersub \v \rtlch \ltrch |            |
// | \afN \afsN \ab \ai \loch \hich \dbch   | associated (complex-script) format, below   |
// | \pard \ql \qc \qr \qj \liN \riN \fiN   | paragraph format (lengths in twips)         |
// | \sbN \saN \slN \slmultN \rtlpar \ltrpar \txN \tqr \tqc \tqdec |                       |
// | \par \sect \page \row, \line, \tab \cell | breaks and tabs                           |
// | \~ \- \_ \emdash ... \rtlmark          | special characters                          |
// | \field {\*\fldinst HYPERLINK "u"} {\fldrslt text} | a link over the result text      |
// | {\*\pn \pnlvlblt ...} {\pntext ...}    | the paragraph is an item of a bullet list  |
// | \* unknown destinations, \pict, \object (but its \result), \bin | skipped          |
//
// Associated properties, as Word and LibreOffice read them: a character has
// a Latin set (\f \fs \b \i) and a complex-script set (\af \afs \ab \ai).
// After \rtlch both kinds of words set the complex-script set, after \ltrch
// the Latin one; before either (our older writer, plain RTF) \b \i \f \fs
// set both and \a* the complex-script set. \af after \hich or \dbch names
// the font of those characters instead, and the last of \loch \hich \dbch
// chooses the Latin font. A \rtlch run shows the complex-script set; in
// other runs right-to-left letters do, and spaces, digits and marks follow
// the letter before them.

namespace {

// There are 1440 twips per inch and 96 pixels per inch, so 15 twips make one pixel; \li720 becomes
// a 48-pixel margin.
constexpr double kTwipsPerPixel96 = 15.0; // QTextFormat lengths are 1/96 inch

// Normal and FieldInst let text through (the latter into the link instruction). FontTable and
// ColorTable feed their tables, and Skip and Object drop text and words alike.
enum class Dest { Normal, FontTable, ColorTable, FieldInst, Object, Skip };

enum class DirWord { None, Rtl, Ltr };      // the last of \rtlch \ltrch since \plain
// The last of \loch \hich \dbch. With Hich or Dbch set and a font given for it, SetFont shows
// Latin characters in that font.
enum class CharSet { Loch, Hich, Dbch };
// Decides which field a following \af sets: hichFont, dbchFont, the Latin font or the
// complex-script font.
enum class FontContext { None, Rtl, Ltr, Loch, Hich, Dbch }; // where \af goes

// Copied into each new group, so a closing brace restores the format from before the group.
struct CharState {
    int font = -1;
    // 24 half points is 12 point until \fs says otherwise.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    // The complex-script set; -1 and 0: as the Latin font and size.
    int afont = -1;
    int aHalfPoints = 0;
    bool abold = false;
    bool aitalic = false;
    // Set only by \af after \hich or \dbch, and -1 until then.
    int hichFont = -1;
    int dbchFont = -1;
    DirWord dirWord = DirWord::None;
    CharSet charSet = CharSet::Loch;
    FontContext fontContext = FontContext::None;
    bool strike = false;
    bool hidden = false;
    bool rtl = false;
    // The underline control word itself, such as "uldash", kept so the writer can write the same
    // word back through RtfUnderlineWord.
    QByteArray underline;
    // Indices into the colour table. Entry 0 means automatic, so 0 sets no brush.
    int color = 0;
    int background = 0;
    int vertical = 0; // 1 super, 2 sub
};

struct ParaState {
    // The value -1 leaves the block's alignment unset, which Qt treats as leading.
    int align = -1; // -1 leading, 0 left, 1 centre, 2 right, 3 justified
    int left = 0, right = 0, first = 0, before = 0, after = 0;
    // The \sl value: 0 means no line spacing, a negative value a fixed height, and a positive one
    // a minimum height. With lineMultiple it is a multiple of 240.
    int line = 0;
    bool lineMultiple = false;
    bool rtl = false;
    bool bullet = false; // \pn with \pnlvlblt: an item of a bullet list
    QList<QTextOption::Tab> tabs;
    // The kind the next \tx stop takes. It goes back to left after each stop.
    QTextOption::TabType nextTab = QTextOption::LeftTab;
};

struct Group {
    Dest dest = Dest::Normal;
    CharState ch;
    ParaState para;
    int uc = 1;
    // The link target that a closing \fldinst group leaves on its parent. The following \fldrslt
    // group copies it from there.
    QString href;
};

struct FontEntry {
    QString name;
    // The value 0 means the document's ANSI code page.
    int codePage = 0;
};

// Limits any twips length to between −31680 and 31680.
int ClampTwips(int v) { return std::clamp(v, -31680, 31680); }

class TRtfDocumentReader : public TRtfParser {
public:
    explicit TRtfDocumentReader(QTextDocument &doc) : doc_(doc), cursor_(&doc) {
        // The outermost group is never popped, so groups_.back() is always valid.
        groups_.push_back(Group());
        // The system code page holds until \ansi, \mac, \pc, \pca or \ansicpg replaces it.
        ansiCodePage_ = AnsiCodePage();
    }

    // Becomes true only when nesting reaches kRtfMaxGroupDepth. From then on every hook returns
    // early and the rest of the input is ignored.
    bool Failed() const { return failed_; }

    // A trailing \par has already formatted its block and left the break pending. Without one, the
    // last paragraph takes the state of its last text.
    void Finish() {
        FlushBytes();
        FlushRun();
        if (!pendingBreak_)
            ApplyBlockFormat(lastPara_, lastChar_);
    }

protected:
    void DoGroupStart() override {
        if (failed_)
            return;
        // Flushing first decodes the bytes under the outgoing group's code page.
        FlushBytes();
        skip_ = 0;
        if (static_cast<int>(groups_.size()) >= kRtfMaxGroupDepth) {
            failed_ = true;
            return;
        }
        Group g = groups_.back();
        // fontTableLevel_ is the stack size with the \fonttbl group on it. A brace opened at that
        // size starts a new entry, so the entry before it is committed first.
        if (g.dest == Dest::FontTable && static_cast<int>(groups_.size()) == fontTableLevel_)
            CommitFont(); // a new entry begins
        groups_.push_back(g);
        // \* applies only to the control word that follows it directly.
        ignorable_ = false;
    }

    void DoGroupEnd() override {
        if (failed_)
            return;
        FlushBytes();
        skip_ = 0;
        // An extra closing brace is ignored, so the outermost state survives.
        if (groups_.size() <= 1)
            return; // unbalanced: keep the outermost state
        if (static_cast<int>(groups_.size()) == pnDepth_)
            pnDepth_ = 0;
        const Group ended = groups_.back();
        // Closing either an entry group or the table itself commits the entry still pending.
        if (ended.dest == Dest::FontTable && static_cast<int>(groups_.size()) <= fontTableLevel_ + 1)
            CommitFont();
        groups_.pop_back();
        Group &parent = groups_.back();
        // Only the outermost \fldinst group parses the instruction; {\*\fldinst HYPERLINK "u"}
        // sets the parent's href to "u".
        if (ended.dest == Dest::FieldInst && parent.dest != Dest::FieldInst) {
            parent.href = HyperlinkTarget(fieldInst_);
            fieldInst_.clear();
        }
        ignorable_ = false;
    }

    // \bin data is dropped whatever group it is in.
    void DoBinary(const QByteArray &) override {} // picture data and the like

    void DoControlSymbol(const QByteArray &Text, bool, int) override {
        if (failed_)
            return;
        const char c = Text.isEmpty() ? 0 : Text[0];
        // The two hex digits come as the start of the next text, where DoText decodes them.
        if (c == '\'') {
            hexPending_ = true;
            return;
        }
        if (c == '*') {
            ignorable_ = true;
            return;
        }
        FlushBytes();
        if (ConsumeSkip())
            return;
        switch (c) {
        case '~': AppendChar(QChar(0x00A0)); break;
        case '-': AppendChar(QChar(0x00AD)); break;
        case '_': AppendChar(QChar(0x2011)); break;
        default: break;
        }
    }

    void DoText(const QByteArray &Text) override {
        if (failed_)
            return;
        QByteArray text = Text;
        if (hexPending_) {
            hexPending_ = false;
            bool ok = false;
            // For "e9abc" the byte 0xE9 is added and "abc" follows. If the digits are not hex or
            // fewer than two arrive, the flag is dropped and every byte is kept as text.
            const int v = text.left(2).toInt(&ok, 16);
            if (ok && text.size() >= 2) {
                text.remove(0, 2);
                // The byte of a \'hh counts as one fallback character, like any other.
                if (!ConsumeSkip())
                    AddByte(static_cast<char>(v));
            }
        }
        for (char b : text) {
            if (ConsumeSkip())
                continue;
            AddByte(b);
        }
    }

    void DoControlWord(const QByteArray &Text, bool HasParam, int Param) override {
        TRtfParser::DoControlWord(Text, HasParam, Param);
        if (failed_)
            return;
        // A control word between \' and its digits cancels the hex escape.
        hexPending_ = false;
        FlushBytes();
        Group &g = groups_.back();
        const bool wasIgnorable = ignorable_;
        ignorable_ = false;
        // A destination word only changes the group's destination and is not treated as
        // formatting.
        if (StartsDestination(g, Text, wasIgnorable))
            return;
        // A bullet marks the paragraph of the group around the \pn group.
        if (Text == "pnlvlblt" && pnDepth_ >= 2 && static_cast<int>(groups_.size()) >= pnDepth_)
            groups_[static_cast<size_t>(pnDepth_ - 2)].para.bullet = true;
        // This test comes after \pnlvlblt because the \pn group itself is Skip.
        if (g.dest == Dest::Skip || g.dest == Dest::Object)
            return;
        if (g.dest == Dest::FontTable) {
            FontTableWord(Text, HasParam, Param);
            return;
        }
        if (g.dest == Dest::ColorTable) {
            // Each colour component is clamped to 0–255. A word without a parameter gives 0.
            const int v = std::clamp(Param, 0, 255);
            if (Text == "red")
                red_ = v, colorSet_ = true;
            else if (Text == "green")
                green_ = v, colorSet_ = true;
            else if (Text == "blue")
                blue_ = v, colorSet_ = true;
            return;
        }
        if (Text == "u") {
            const int v = HasParam ? Param : 0;
            if (v >= -32768 && v <= 65535)
                AppendChar(QChar(static_cast<char16_t>(v < 0 ? v + 65536 : v)));
            skip_ = g.uc;
            return;
        }
        // Any other word inside a fallback counts as one fallback character and has no effect.
        if (ConsumeSkip())
            return;
        Word(g, Text, HasParam, Param);
    }

private:
    // --- destinations -------------------------------------------------------
    bool StartsDestination(Group &g, const QByteArray &w, bool ignorable) {
        // These destinations are skipped whole, whether or not \* marks them.
        static const QList<QByteArray> skipped = {
            "info", "stylesheet", "header", "headerl", "headerr", "headerf", "footer", "footerl",
            "footerr", "footerf", "footnote", "annotation", "pict", "xe", "tc", "txe", "rxe",
            "bkmkstart", "bkmkend", "themedata", "colorschememapping", "latentstyles", "datastore",
            "listtable", "listoverridetable", "rsidtbl", "generator", "pn", "author", "operator",
            "title", "subject", "comment", "private", "template", "revtbl", "objdata", "shpinst",
            "sp", "sn", "sv", "fldtype", "userprops", "docvar", "xmlnstbl", "ftnsep", "ftnsepc",
            "ftncn", "aftnsep", "aftnsepc", "aftncn", "background", "do", "nonshppict", "shppict",
            "panose", "falt", "shp", "pgdsctbl", "listpicture", "mmathPr", "keywords", "doccomm"};
        if (w == "fonttbl") {
            g.dest = Dest::FontTable;
            fontTableLevel_ = static_cast<int>(groups_.size());
            return true;
        }
        if (w == "colortbl") {
            g.dest = Dest::ColorTable;
            return true;
        }
        if (w == "fldinst") {
            g.dest = Dest::FieldInst;
            fieldInst_.clear();
            return true;
        }
        if (w == "object") {
            g.dest = Dest::Object;
            return true;
        }
        // Inside an object only \result brings text back, so an object shows its result and
        // nothing else.
        if (w == "result" && g.dest == Dest::Object) {
            g.dest = Dest::Normal;
            return true;
        }
        // The \pn group is skipped but its depth is kept, so that \pnlvlblt can still mark the
        // enclosing paragraph.
        if (w == "pn") {
            g.dest = Dest::Skip;
            pnDepth_ = static_cast<int>(groups_.size());
            return true;
        }
        // The marker's text for readers without lists: the list draws it.
        if (w == "pntext") {
            g.dest = Dest::Skip;
            return true;
        }
        // These groups hold ordinary text unless they already sit inside a skipped group or an
        // object.
        if (w == "fldrslt" || w == "field" || w == "listtext") {
            if (g.dest != Dest::Skip && g.dest != Dest::Object)
                g.dest = Dest::Normal;
            return true;
        }
        // An unknown word marked with \* skips its whole group.
        if (skipped.contains(w) || (ignorable && g.dest != Dest::Skip)) {
            g.dest = Dest::Skip;
            return true;
        }
        return false;
    }

    void FontTableWord(const QByteArray &w, bool has, int p) {
        // A \f without braces around its entry still starts a new one, committing the entry before
        // it.
        if (w == "f" && has) {
            CommitFont();
            entry_ = FontEntry();
            entryNumber_ = p;
        } else if (w == "fcharset" && has) {
            // An unknown charset gives 0. Charset 1 also gives 0, meaning the document's code
            // page.
            entry_.codePage = RtfCharsetCodePage(p) ? RtfCharsetCodePage(p) : 0;
            if (p == 1)
                entry_.codePage = 0; // default charset: the document's code page
        } else if (w == "cpg" && has && p > 0) {
            entry_.codePage = p;
        } else if (w == "u" && has) {
            // Decoding the collected name bytes first keeps them in front of the Unicode
            // character.
            FlushNameBytes();
            if (p >= -32768 && p <= 65535)
                entry_.name += QChar(static_cast<char16_t>(p < 0 ? p + 65536 : p));
            skip_ = groups_.back().uc;
        }
    }

    void FlushNameBytes() {
        if (nameBytes_.isEmpty())
            return;
        entry_.name += CodePageToWide(nameBytes_, entry_.codePage ? entry_.codePage : ansiCodePage_);
        nameBytes_.clear();
    }

    void CommitFont() {
        FlushNameBytes();
        // The first definition of a font number wins and at most kRtfMaxTableEntries are kept.
        // entryNumber_ −1 means nothing is pending, so ';' followed by a closing brace adds the
        // entry only once.
        if (entryNumber_ >= 0 && !fonts_.contains(entryNumber_) && fonts_.size() < kRtfMaxTableEntries) {
            entry_.name = entry_.name.trimmed();
            fonts_.insert(entryNumber_, entry_);
        }
        entryNumber_ = -1;
        entry_ = FontEntry();
    }

    // Returns the target of a HYPERLINK instruction, or an empty string, which means no link.
    // mid(9) skips the word HYPERLINK itself. Both HYPERLINK "u" \o x and HYPERLINK u \o x give
    // "u", and a quote that never closes takes the rest.
    static QString HyperlinkTarget(const QString &inst) {
        const QString s = inst.trimmed();
        if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return {};
        QString rest = s.mid(9).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
            return rest.mid(1, end < 0 ? -1 : end - 1);
        }
        return rest.section(QLatin1Char(' '), 0, 0);
    }

    // --- text ---------------------------------------------------------------
    bool ConsumeSkip() {
        if (skip_ <= 0)
            return false;
        --skip_;
        return true;
    }

    // Bytes are in the code page of the font they show in: a \rtlch run's
    // complex-script font, else the Latin one.
    int CurrentCodePage() const {
        const Group &g = groups_.back();
        const int set = SetFont(g.ch, g.ch.rtl);
        const int font = set >= 0 ? set : defaultFont_;
        const auto it = fonts_.constFind(font);
        if (it != fonts_.constEnd() && it->codePage > 0)
            return it->codePage;
        return ansiCodePage_;
    }

    void AddByte(char b) {
        const Group &g = groups_.back();
        switch (g.dest) {
        case Dest::FontTable:
            // In the font table, bytes up to ';' form the name, to be decoded later in the entry's
            // code page.
            if (b == ';') {
                CommitFont();
            } else {
                nameBytes_ += b;
            }
            return;
        case Dest::ColorTable:
            // Entry 0 of "{\colortbl ;" has no component words, so it is stored as an invalid
            // colour, which means automatic.
            if (b == ';') {
                if (colors_.size() < kRtfMaxTableEntries)
                    colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        case Dest::Skip:
        case Dest::Object: return;
        case Dest::FieldInst:
        case Dest::Normal: break;
        }
        const int cp = CurrentCodePage();
        // A change of code page flushes first, so each batch, including multibyte sequences within
        // one font, decodes under a single code page.
        if (!bytes_.isEmpty() && cp != bytesCodePage_)
            FlushBytes();
        bytesCodePage_ = cp;
        bytes_ += b;
    }

    void FlushBytes() {
        if (bytes_.isEmpty())
            return;
        const QByteArray b = bytes_;
        bytes_.clear();
        AppendText(CodePageToWide(b, bytesCodePage_));
    }

    void AppendChar(QChar c) { AppendText(QString(c)); }

    void AppendText(const QString &s) {
        Group &g = groups_.back();
        if (g.dest == Dest::FontTable) {
            FlushNameBytes();
            entry_.name += s;
            return;
        }
        if (g.dest == Dest::FieldInst) {
            // The link instruction is capped at 4096 characters.
            if (fieldInst_.size() < 4096)
                fieldInst_ += s;
            return;
        }
        // Hidden (\v) text, skipped destinations and empty strings add nothing.
        if (g.dest != Dest::Normal || g.ch.hidden || s.isEmpty())
            return;
        // The block after a \par is inserted only when text arrives, so a final \par adds no empty
        // block. previousComplex_ is cleared so neutral characters at a paragraph's start take the
        // Latin set.
        if (pendingBreak_) {
            FlushRun();
            cursor_.insertBlock();
            pendingBreak_ = false;
            previousComplex_ = false;
        }
        // Cut into pieces of one set each.
        qsizetype start = 0;
        bool pieceComplex = false;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const bool complex = g.ch.rtl || UsesComplexSet(s.at(i));
            previousComplex_ = complex;
            if (i > start && complex != pieceComplex) {
                AppendPiece(g, s.mid(start, i - start), pieceComplex);
                start = i;
            }
            pieceComplex = complex;
        }
        AppendPiece(g, s.mid(start), pieceComplex);
        // Kept for Finish, which formats a last paragraph that has no \par.
        lastPara_ = g.para;
        lastChar_ = g.ch;
    }

    // Right-to-left letters take the complex-script set; neutral characters
    // (spaces, digits, punctuation, marks) the set of the letter before them.
    bool UsesComplexSet(QChar c) const {
        const QChar::Direction d = c.direction();
        // Latin and other left-to-right letters return false, which also sets the set for the
        // neutral characters after them.
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
        const QChar::Script script = c.script();
        if (script == QChar::Script_Common || script == QChar::Script_Inherited)
            return previousComplex_;
        return false;
    }

    void AppendPiece(const Group &g, const QString &piece, bool complex) {
        const QTextCharFormat fmt = CharFormat(g.ch, g.href, complex);
        // Pieces with an equal format join one run, so the document gets one insertText per run of
        // formatting.
        if (!run_.isEmpty() && fmt != runFormat_)
            FlushRun();
        runFormat_ = fmt;
        run_ += piece;
    }

    void FlushRun() {
        if (run_.isEmpty())
            return;
        cursor_.insertText(run_, runFormat_);
        run_.clear();
    }

    void Paragraph() {
        FlushRun();
        // A second \par in a row inserts the empty block it closes. With "a\par\par b", the second
        // \par formats an empty block and "b" starts a third.
        if (pendingBreak_)
            cursor_.insertBlock();
        const Group &g = groups_.back();
        ApplyBlockFormat(g.para, g.ch);
        lastPara_ = g.para;
        lastChar_ = g.ch;
        pendingBreak_ = true;
    }

    // The paragraph format in force at its \par (or at its last text when
    // the final paragraph has no \par).
    void ApplyBlockFormat(const ParaState &p, const CharState &ch) {
        QTextBlockFormat bf;
        // Left and right are made absolute so that a right-to-left paragraph keeps its physical
        // side. Align −1 leaves alignment unset.
        switch (p.align) {
        case 0: bf.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
        case 1: bf.setAlignment(Qt::AlignHCenter); break;
        case 2: bf.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
        case 3: bf.setAlignment(Qt::AlignJustify); break;
        default: break;
        }
        bf.setLayoutDirection(p.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        bf.setLeftMargin(p.left / kTwipsPerPixel96);
        bf.setRightMargin(p.right / kTwipsPerPixel96);
        bf.setTextIndent(p.first / kTwipsPerPixel96);
        bf.setTopMargin(p.before / kTwipsPerPixel96);
        bf.setBottomMargin(p.after / kTwipsPerPixel96);
        // \sl360\slmult1 gives 150 % proportional height, \sl-240 a fixed 16 px and \sl240 at
        // least 16 px.
        if (p.line != 0) {
            if (p.lineMultiple)
                bf.setLineHeight(std::abs(p.line) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (p.line < 0)
                bf.setLineHeight(-p.line / kTwipsPerPixel96, QTextBlockFormat::FixedHeight);
            else
                bf.setLineHeight(p.line / kTwipsPerPixel96, QTextBlockFormat::MinimumHeight);
        }
        if (!p.tabs.isEmpty())
            bf.setTabPositions(p.tabs);
        cursor_.setBlockFormat(bf);
        // The block joins a disc list on the block just before it, or else starts a new one.
        if (p.bullet) {
            // Consecutive items make one list.
            const QTextBlock previous = cursor_.block().previous();
            QTextList *list = previous.isValid() ? previous.textList() : nullptr;
            if (list && list->format().style() == QTextListFormat::ListDisc) {
                list->add(cursor_.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                cursor_.createList(lf);
            }
        }
        // A length of 1 is only the block separator. The block's character format then sets the
        // empty line's height.
        if (cursor_.block().length() <= 1) // an empty line keeps its size
            cursor_.setBlockCharFormat(CharFormat(ch, groups_.back().href, ch.rtl));
    }

    // The font number a character of the set shows in.
    static int SetFont(const CharState &c, bool complex) {
        // The complex-script set falls back to the Latin font when no \af was given.
        if (complex)
            return c.afont >= 0 ? c.afont : c.font;
        if (c.charSet == CharSet::Hich && c.hichFont >= 0)
            return c.hichFont;
        if (c.charSet == CharSet::Dbch && c.dbchFont >= 0)
            return c.dbchFont;
        return c.font;
    }

    QTextCharFormat CharFormat(const CharState &c, const QString &href, bool complex) const {
        QTextCharFormat f;
        const int font = SetFont(c, complex);
        // A Latin font of -1 looks up \deff. An unknown number or an empty name sets no family.
        const auto it = fonts_.constFind(font >= 0 ? font : defaultFont_);
        if (it != fonts_.constEnd() && !it->name.isEmpty())
            f.setFontFamilies(QStringList{it->name});
        // aHalfPoints 0 means the complex-script set takes the Latin size.
        const int halfPoints = complex && c.aHalfPoints > 0 ? c.aHalfPoints : c.halfPoints;
        f.setFontPointSize(halfPoints / 2.0);
        f.setFontWeight((complex ? c.abold : c.bold) ? QFont::Bold : QFont::Normal);
        f.setFontItalic(complex ? c.aitalic : c.italic);
        f.setFontStrikeOut(c.strike);
        if (!c.underline.isEmpty()) {
            f.setFontUnderline(true);
            f.setProperty(RtfUnderlineWord, c.underline);
            // Longer words are tested before their prefixes: "uldashdd" before "uldashd" before
            // "uldash". Otherwise a dash-dot-dot underline would read as a plain dash.
            if (c.underline == "uld" || c.underline == "ulthd")
                f.setUnderlineStyle(QTextCharFormat::DotLine);
            else if (c.underline.startsWith("uldashdd") || c.underline == "ulthdashdd")
                f.setUnderlineStyle(QTextCharFormat::DashDotDotLine);
            else if (c.underline.startsWith("uldashd") || c.underline == "ulthdashd")
                f.setUnderlineStyle(QTextCharFormat::DashDotLine);
            else if (c.underline.startsWith("uldash") || c.underline.startsWith("ulthdash"))
                f.setUnderlineStyle(QTextCharFormat::DashUnderline);
            else if (c.underline.contains("wave"))
                f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        }
        // Index 0, an index past the table or an automatic entry leaves the colour unset.
        if (c.color > 0 && c.color < colors_.size() && colors_[c.color].isValid())
            f.setForeground(colors_[c.color]);
        if (c.background > 0 && c.background < colors_.size() && colors_[c.background].isValid())
            f.setBackground(colors_[c.background]);
        if (c.vertical == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (c.vertical == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // Records that the run came from \rtlch, which the writer writes back.
        if (c.rtl)
            f.setProperty(RtfRunRightToLeft, true);
        if (!href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(href);
        }
        return f;
    }

    // A Latin word (\b) or an associated one (\ab) sets the set that the
    // last direction word chose; before any, a Latin word sets both sets.
    template <typename T>
    static void SetInSet(CharState &c, bool associated, T CharState::*latin, T CharState::*complex, T value) {
        switch (c.dirWord) {
        case DirWord::Rtl: c.*complex = value; break;
        case DirWord::Ltr: c.*latin = value; break;
        case DirWord::None:
            c.*complex = value;
            if (!associated)
                c.*latin = value;
            break;
        }
    }

    // \plain resets the format, including the direction word, but keeps whether the run is
    // right-to-left.
    void ResetChar(CharState &c) {
        const bool rtl = c.rtl;
        c = CharState();
        c.rtl = rtl;
    }

    // --- formatting words ---------------------------------------------------
    void Word(Group &g, const QByteArray &w, bool has, int p) {
        CharState &c = g.ch;
        ParaState &para = g.para;
        // \b and \b1 switch a property on and \b0 switches it off.
        const bool on = !has || p != 0;
        static const QHash<QByteArray, char16_t> specials = {
            {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
            {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D},
            {"zwnj", 0x200C}, {"zwbo", 0x200B}, {"ltrmark", 0x200E}, {"rtlmark", 0x200F}};
        if (const auto it = specials.constFind(w); it != specials.constEnd()) {
            AppendChar(QChar(*it));
            return;
        }
        if (w == "par" || w == "sect" || w == "page" || w == "row" || w == "nestrow") {
            Paragraph();
        } else if (w == "line") {
            AppendChar(QChar::LineSeparator);
        } else if (w == "tab" || w == "cell" || w == "nestcell") {
            AppendChar(QLatin1Char('\t'));
        } else if (w == "ansi") {
            ansiCodePage_ = 1252;
        } else if (w == "mac") {
            ansiCodePage_ = 10000;
        } else if (w == "pc") {
            ansiCodePage_ = 437;
        } else if (w == "pca") {
            ansiCodePage_ = 850;
        } else if (w == "ansicpg" && has && p > 0) {
            // A code page that codepage support lacks becomes 1252.
            ansiCodePage_ = IsCodePageSupported(p) ? p : 1252;
        } else if (w == "deff" && has) {
            defaultFont_ = p;
        } else if (w == "uc" && has) {
            // The fallback count is kept between 0 and 16.
            g.uc = std::clamp(p, 0, 16);
        } else if (w == "plain") {
            ResetChar(c);
        } else if (w == "f" && has) {
            SetInSet(c, false, &CharState::font, &CharState::afont, p);
        } else if (w == "fs" && has) {
            // A size of 0 or below means the default of 24. 3276 half points is the largest kept.
            const int size = p > 0 ? std::min(p, 3276) : 24;
            SetInSet(c, false, &CharState::halfPoints, &CharState::aHalfPoints, size);
        } else if (w == "b") {
            SetInSet(c, false, &CharState::bold, &CharState::abold, on);
        } else if (w == "i") {
            SetInSet(c, false, &CharState::italic, &CharState::aitalic, on);
        } else if (w == "af" && has) {
            // \af follows the last of \rtlch \ltrch \loch \hich \dbch, and the complex-script font
            // before any of them.
            switch (c.fontContext) {
            case FontContext::Hich: c.hichFont = p; break;
            case FontContext::Dbch: c.dbchFont = p; break;
            case FontContext::Ltr:
            case FontContext::Loch: c.font = p; break;
            case FontContext::None:
            case FontContext::Rtl: c.afont = p; break;
            }
        } else if (w == "afs" && has) {
            const int size = p > 0 ? std::min(p, 3276) : 24;
            SetInSet(c, true, &CharState::halfPoints, &CharState::aHalfPoints, size);
        } else if (w == "ab") {
            SetInSet(c, true, &CharState::bold, &CharState::abold, on);
        } else if (w == "ai") {
            SetInSet(c, true, &CharState::italic, &CharState::aitalic, on);
        } else if (w == "loch" || w == "hich" || w == "dbch") {
            c.charSet = w == "loch" ? CharSet::Loch : (w == "hich" ? CharSet::Hich : CharSet::Dbch);
            c.fontContext = w == "loch" ? FontContext::Loch
                                        : (w == "hich" ? FontContext::Hich : FontContext::Dbch);
        } else if (w == "strike" || w == "striked") {
            c.strike = on;
        } else if (w == "v") {
            c.hidden = on;
        } else if (w == "ul") {
            c.underline = on ? QByteArray("ul") : QByteArray();
        } else if (w == "ulnone") {
            c.underline.clear();
        } else if (w.startsWith("ul") && w != "ulc" && w.size() > 2) {
            c.underline = on ? w : QByteArray();
        } else if (w == "cf" && has) {
            c.color = p;
        } else if ((w == "highlight" || w == "cb" || w == "chcbpat") && has) {
            c.background = p;
        } else if (w == "super") {
            c.vertical = 1;
        } else if (w == "sub") {
            c.vertical = 2;
        } else if (w == "nosupersub") {
            c.vertical = 0;
        } else if (w == "rtlch") {
            c.rtl = true;
            c.dirWord = DirWord::Rtl;
            c.fontContext = FontContext::Rtl;
        } else if (w == "ltrch") {
            c.rtl = false;
            c.dirWord = DirWord::Ltr;
            c.fontContext = FontContext::Ltr;
        } else if (w == "pard") {
            // \pard also clears the tab stops and the bullet.
            para = ParaState();
        } else if (w == "ql") {
            para.align = 0;
        } else if (w == "qc") {
            para.align = 1;
        } else if (w == "qr") {
            para.align = 2;
        } else if (w == "qj" || w == "qd") {
            para.align = 3;
        } else if (w == "li" && has) {
            para.left = ClampTwips(p);
        } else if (w == "ri" && has) {
            para.right = ClampTwips(p);
        } else if (w == "fi" && has) {
            para.first = ClampTwips(p);
        } else if (w == "sb" && has) {
            // Space before and after are clamped to 0 and up.
            para.before = std::clamp(ClampTwips(p), 0, 31680);
        } else if (w == "sa" && has) {
            para.after = std::clamp(ClampTwips(p), 0, 31680);
        } else if (w == "sl") {
            // \sl without a parameter means no line spacing.
            para.line = has ? ClampTwips(p) : 0;
        } else if (w == "slmult") {
            para.lineMultiple = on;
        } else if (w == "rtlpar") {
            para.rtl = true;
        } else if (w == "ltrpar") {
            para.rtl = false;
        } else if (w == "tqr") {
            para.nextTab = QTextOption::RightTab;
        } else if (w == "tqc") {
            para.nextTab = QTextOption::CenterTab;
        } else if (w == "tqdec") {
            para.nextTab = QTextOption::DelimiterTab;
        } else if ((w == "tx" || w == "tb") && has) {
            // At most 64 stops from 0 to 31680 twips are kept. A decimal stop aligns on '.'. Every
            // \tx resets the kind, kept or not.
            if (para.tabs.size() < 64 && p >= 0 && p <= 31680) {
                QTextOption::Tab tab(p / kTwipsPerPixel96, para.nextTab,
                                     para.nextTab == QTextOption::DelimiterTab ? QChar('.') : QChar());
                para.tabs.append(tab);
            }
            para.nextTab = QTextOption::LeftTab;
        }
    }

    QTextDocument &doc_;
    QTextCursor cursor_;
    std::vector<Group> groups_;
    QHash<int, FontEntry> fonts_;
    QList<QColor> colors_;
    FontEntry entry_;
    int entryNumber_ = -1;
    // The value -1 until \fonttbl is read.
    int fontTableLevel_ = -1;
    int pnDepth_ = 0; // depth of the open \pn group, 0 outside one
    QByteArray nameBytes_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    QByteArray bytes_;
    int bytesCodePage_ = 1252;
    QString run_;
    ParaState lastPara_;
    CharState lastChar_;
    QTextCharFormat runFormat_;
    QString fieldInst_;
    int skip_ = 0;
    bool hexPending_ = false;
    bool ignorable_ = false;
    // True after \par until text arrives to open the next block.
    bool pendingBreak_ = false;
    bool previousComplex_ = false;
    bool failed_ = false;
};

// Leading whitespace before "{\rtf" is allowed.
bool IsRtf(const QByteArray &rtf) { return rtf.trimmed().startsWith("{\\rtf"); }

} // namespace

// Clears the document first. Text that is not RTF is inserted whole as ANSI and always succeeds.
// For RTF, false means nesting was too deep; the document still holds what was read up to that
// point.
bool ReadRtf(const QByteArray &Rtf, QTextDocument &Doc) {
    Doc.clear();
    if (!IsRtf(Rtf)) {
        QTextCursor(&Doc).insertText(AnsiToWide(Rtf));
        return true;
    }
    TRtfDocumentReader reader(Doc);
    reader.Execute(Rtf);
    reader.Finish();
    return !reader.Failed();
}

namespace {

// The \fcharset value written for every font in the table. Any code page without an entry here
// gets 0.
int CharsetOfCodePage(int cp) {
    switch (cp) {
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    default: return 0;
    }
}

// An unset or empty family falls back to the document's default font.
QString FamilyOf(const QTextCharFormat &f, const QTextDocument &doc) {
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc.defaultFont().family();
}

// An unset or non-positive size falls back to the document's default and then to 12 pt. 10.5 pt
// gives 21 half points, and the result is never below 1.
int HalfPointsOf(const QTextCharFormat &f, const QTextDocument &doc) {
    double pt = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0;
    if (pt <= 0)
        pt = doc.defaultFont().pointSizeF();
    if (pt <= 0)
        pt = 12;
    return std::max(1, static_cast<int>(std::nearbyint(pt * 2)));
}

class TRtfDocumentWriter {
public:
    // A code page of 0 or less means the system's ANSI code page.
    TRtfDocumentWriter(const QTextDocument &doc, int codePage)
        : doc_(doc), codePage_(codePage > 0 ? codePage : AnsiCodePage()) {}

    QByteArray Write() {
        // The tables come first because every character format refers to fonts and colours by
        // their index.
        CollectTables();
        QByteArray out = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(codePage_) +
                         "\\deff0\\deflang1033{\\fonttbl";
        const int charset = CharsetOfCodePage(codePage_);
        for (int i = 0; i < fonts_.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(charset) +
                   ' ' + Escape(fonts_[i], true) + ";}";
        out += "}\r\n";
        if (!colors_.isEmpty()) {
            // The leading ';' makes entry 0 automatic, so a colour's index is its position plus
            // one.
            out += "{\\colortbl ;";
            for (const QColor &c : colors_)
                out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                       QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ';';
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            out += ParagraphFormat(b);
            // List items as bullets, with the marker as text for readers without lists.
            if (b.textList())
                out += "{\\*\\pn\\pnlvlblt{\\pntxtb\\u8226?}}{\\pntext\\u8226?\\tab}";
            bool empty = true;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (!frag.isValid())
                    continue;
                empty = false;
                const QTextCharFormat f = frag.charFormat();
                const QByteArray text = Escape(frag.text(), false);
                // The link becomes a field whose instruction the reader parses back into href,
                // with the fragment shown as its result.
                if (f.isAnchor() && !f.anchorHref().isEmpty()) {
                    out += "{\\field{\\*\\fldinst HYPERLINK \"" + Escape(f.anchorHref(), true) +
                           "\"}{\\fldrslt{" + CharFormat(f) + ' ' + text + "}}}";
                } else {
                    out += CharFormat(f) + ' ' + text;
                }
            }
            if (empty)
                out += CharFormat(b.charFormat());
            // Every block ends with \par, and since the reader inserts a block only when text
            // follows, no extra block appears on reading.
            out += "\\par\r\n";
        }
        out += "}\r\n";
        return out;
    }

private:
    void CollectTables() {
        // Added first so the default family is always index 0.
        AddFont(doc_.defaultFont().family());
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
            AddFormat(b.charFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                AddFormat(it.fragment().charFormat());
        }
    }

    void AddFormat(const QTextCharFormat &f) {
        AddFont(FamilyOf(f, doc_));
        if (f.foreground().style() != Qt::NoBrush)
            AddColor(f.foreground().color());
        if (f.background().style() != Qt::NoBrush)
            AddColor(f.background().color());
    }

    void AddFont(const QString &family) {
        if (!fonts_.contains(family))
            fonts_.append(family);
    }

    void AddColor(const QColor &c) {
        // Alpha is dropped and equal colours are stored once.
        const QColor rgb = c.toRgb();
        const QColor opaque(rgb.red(), rgb.green(), rgb.blue());
        if (!colors_.contains(opaque))
            colors_.append(opaque);
    }

    int ColorIndex(const QColor &c) const {
        const QColor rgb = c.toRgb();
        // A colour not in the table gives −1 + 1 = 0, which means automatic.
        return static_cast<int>(colors_.indexOf(QColor(rgb.red(), rgb.green(), rgb.blue()))) + 1;
    }

    QByteArray ParagraphFormat(const QTextBlock &b) const {
        const QTextBlockFormat f = b.blockFormat();
        const bool rtl = f.layoutDirection() == Qt::RightToLeft;
        // \pard starts each paragraph from defaults, so only values that differ from them are
        // written.
        QByteArray out = "\\pard";
        out += rtl ? "\\rtlpar" : "\\ltrpar";
        // Qt reads left and right as leading and trailing unless absolute.
        const Qt::Alignment a = f.alignment();
        const bool absolute = a.testFlag(Qt::AlignAbsolute);
        // A non-absolute right alignment means trailing. In a right-to-left paragraph that is the
        // physical left, so it is written as \ql. A non-absolute left alignment (leading) is left
        // unwritten, which the reader reads back as align −1.
        if (a.testFlag(Qt::AlignJustify))
            out += "\\qj";
        else if (a.testFlag(Qt::AlignHCenter))
            out += "\\qc";
        else if (a.testFlag(Qt::AlignRight))
            out += (absolute || !rtl) ? "\\qr" : "\\ql";
        else if (absolute)
            out += "\\ql"; // leading, RTF's default, stays unwritten
        const auto twips = [](qreal px) { return QByteArray::number(std::lround(px * kTwipsPerPixel96)); };
        if (f.leftMargin() != 0)
            out += "\\li" + twips(f.leftMargin());
        if (f.rightMargin() != 0)
            out += "\\ri" + twips(f.rightMargin());
        if (f.textIndent() != 0)
            out += "\\fi" + twips(f.textIndent());
        if (f.topMargin() != 0)
            out += "\\sb" + twips(f.topMargin());
        if (f.bottomMargin() != 0)
            out += "\\sa" + twips(f.bottomMargin());
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // A proportional 150 % becomes \sl360\slmult1, the same rule the reader applies.
            out += "\\sl" + QByteArray::number(std::lround(f.lineHeight() * 240 / 100)) + "\\slmult1";
            break;
        case QTextBlockFormat::FixedHeight: out += "\\sl-" + twips(f.lineHeight()) + "\\slmult0"; break;
        case QTextBlockFormat::MinimumHeight: out += "\\sl" + twips(f.lineHeight()) + "\\slmult0"; break;
        default: break;
        }
        for (const QTextOption::Tab &t : f.tabPositions()) {
            // The kind word goes before its \tx because the reader applies it to the next stop.
            if (t.type == QTextOption::RightTab)
                out += "\\tqr";
            else if (t.type == QTextOption::CenterTab)
                out += "\\tqc";
            else if (t.type == QTextOption::DelimiterTab)
                out += "\\tqdec";
            out += "\\tx" + twips(t.position);
        }
        return out;
    }

    // The font, size, bold and italic go into both sets, the complex-script
    // one after \rtlch and the Latin one after \ltrch, so that Word and
    // LibreOffice show right-to-left text as formatted too; \rtlch last
    // marks a right-to-left run.
    QByteArray CharFormat(const QTextCharFormat &f) const {
        const QByteArray font = QByteArray::number(fonts_.indexOf(FamilyOf(f, doc_)));
        const QByteArray size = QByteArray::number(HalfPointsOf(f, doc_));
        const bool bold = f.fontWeight() >= QFont::DemiBold;
        QByteArray out = "\\plain\\rtlch\\af" + font + "\\afs" + size;
        if (bold)
            out += "\\ab";
        if (f.fontItalic())
            out += "\\ai";
        out += "\\ltrch\\f" + font + "\\fs" + size;
        if (bold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline()) {
            const QByteArray word = f.property(RtfUnderlineWord).toByteArray();
            out += '\\' + (word.isEmpty() ? QByteArray("ul") : word);
        }
        if (f.fontStrikeOut())
            out += "\\strike";
        if (f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(ColorIndex(f.foreground().color()));
        if (f.background().style() != Qt::NoBrush)
            out += "\\highlight" + QByteArray::number(ColorIndex(f.background().color()));
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        if (f.boolProperty(RtfRunRightToLeft))
            out += "\\rtlch";
        return out;
    }

    // Text as RTF: ASCII as it stands, the rest as \uN followed by its byte
    // \'hh in the code page, or "?" when the code page lacks it.
    QByteArray Escape(const QString &text, bool inTable) const {
        QByteArray out;
        out.reserve(text.size() + 8);
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += static_cast<char>(u);
            } else if (u == '\t' && !inTable) {
                out += "\\tab ";
            } else if ((u == QChar::LineSeparator || u == '\n') && !inTable) {
                out += "\\line ";
            } else if (u == 0x00A0) {
                out += "\\~";
            } else if (u == 0x00AD) {
                out += "\\-";
            } else if (u == 0x2011) {
                out += "\\_";
            } else if (u == QChar::ParagraphSeparator) {
                // A paragraph separator is dropped here because the block boundary is already
                // written as \par.
                continue; // a block boundary, written as \par
            } else if (u >= 0x20 && u < 0x80) {
                out += static_cast<char>(u);
            } else {
                // Unicode first, with the code page's byte (or "?") for
                // readers that know no \u, as Word writes it.
                const QByteArray b = ch.isSurrogate() ? QByteArray() : WideToCodePage(QString(ch), codePage_);
                out += "\\u" + QByteArray::number(static_cast<qint16>(u));
                // The byte is used only if it decodes back to the same character. Otherwise, and
                // for each surrogate half, '?' is the fallback.
                if (b.size() == 1 && CodePageToWide(b, codePage_) == QString(ch))
                    out += "\\'" + QByteArray::number(static_cast<unsigned char>(b[0]), 16).rightJustified(2, '0');
                else
                    out += '?';
            }
        }
        return out;
    }

    const QTextDocument &doc_;
    int codePage_;
    QStringList fonts_;
    QList<QColor> colors_;
};

} // namespace

QByteArray WriteRtf(const QTextDocument &Doc, int AnsiCodePage) {
    return TRtfDocumentWriter(Doc, AnsiCodePage).Write();
}
