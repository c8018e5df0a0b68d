/*
 * Rewrites RTF by hooking the callbacks of TRtfWriter: control words pass through
 * FilterControlWord, where they may be altered or cleared, and the group and text callbacks follow
 * the font table and hyperlink fields. A font name in the table is collected as raw bytes across
 * text and \' control-symbol callbacks. FlushFontName then decodes it with the entry's code page,
 * swaps it through LookupFont and encodes it again. GroupDepth, FontTableDepth and the pending
 * name are shared by these callbacks, so each group boundary and the end of Parse must flush
 * first. Flags records which rewrites took place.
 */
#include "graphics/richtext/zu_rtf_parser.h"

#include "core/util/codepage.h"
#include "core/util/numbers.h"

namespace {

// Wrapping the word in dots forces a whole-entry match: "uld" finds ".uld.", but "ul" finds
// nothing, since ".ul." is not in the list.
bool IsSpecialUnderline(const QByteArray &lowerWord) {
    static const QByteArray kinds(".uld.uldash.uldashd.uldashdd.uldb.ulth.ulthd.ulw.ulwave."
                                  "ulthdashdd.ululdbwave.ulthdashd.");
    return kinds.contains('.' + lowerWord + '.');
}

// A font name as RTF text in its entry's code page: \'hh for bytes beyond
// ASCII, \uN for characters the code page lacks.
QByteArray EncodeFontName(const QString &name, int codePage) {
    QByteArray out;
    for (QChar ch : name) {
        const ushort u = ch.unicode();
        // ASCII passes through as it is, with RTF's three special characters escaped.
        if (u < 0x80) {
            if (u == '\\' || u == '{' || u == '}')
                out += '\\';
            out += static_cast<char>(u);
            continue;
        }
        const QByteArray bytes = WideToCodePage(QString(ch), codePage);
        if (!bytes.isEmpty() && CodePageToWide(bytes, codePage) == QString(ch)) {
            for (char b : bytes)
                out += "\\'" + QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(static_cast<short>(u)) + '?';
        }
    }
    return out;
}

} // namespace

int RtfCharsetCodePage(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252; // symbol fonts: bytes stand for themselves
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

TZuRtfParser::TZuRtfParser() = default;

// The name is trimmed, and the first line whose name matches it case-insensitively wins. A match
// without a substitute returns the list's spelling and leaves Flags untouched; a substitute or no
// match sets FlagFontReplaced.
QString TZuRtfParser::LookupFont(const QString &Name) {
    const QString name = Name.trimmed();
    for (const QString &line : Fonts) {
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.value(0).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString substitute = fields.value(1).trimmed();
        if (!substitute.isEmpty()) {
            Flags |= FlagFontReplaced;
            return substitute;
        }
        return fields.value(0).trimmed();
    }
    Flags |= FlagFontReplaced;
    return QStringLiteral("Arial");
}

void TZuRtfParser::FilterControlWord(QByteArray &Word, bool &HasParam, int &Param) {
    const QByteArray lower = Word.toLower();
    if (lower == "fonttbl") {
        // \fonttbl is read inside its own group, so the depth starts at 1 and each entry group
        // inside raises it.
        FontTableDepth = 1;
        InFontTable = true;
    } else if (lower == "ansicpg" && HasParam) {
        ansiCodePage_ = Param;
    } else if (InFontTable && (lower == "fcharset" || lower == "cpg") && HasParam) {
        // \cpg gives the code page directly and \fcharset goes through the table. A charset
        // without a code page gives 0 and keeps the earlier value.
        if (const int cp = lower == "cpg" ? Param : RtfCharsetCodePage(Param); cp > 0)
            entryCodePage_ = cp;
    } else if (lower == "li" && HasParam && Param < 0) {
        Param = 0;
        Flags |= FlagIndentCleared;
    } else if (IsSpecialUnderline(lower)) {
        // The writer is handed an empty word in place of the underline kind.
        Word.clear();
        Flags |= FlagUnderlineRemoved;
    }
}

bool TZuRtfParser::Parse() {
    const bool ok = TRtfWriter::Parse();
    FlushFontName(); // input that ends inside a font name
    return ok;
}

void TZuRtfParser::DoControlSymbol(const QByteArray &Text, bool HasParam, int Param) {
    // The two hex digits come in the next DoText call; hexPending_ tells it to read them as one
    // byte of the name.
    if (InFontName() && Text == "'") {
        // The escaped byte belongs to the name; it is decoded with the name.
        hexPending_ = true;
        collectingName_ = true;
        return;
    }
    TRtfWriter::DoControlSymbol(Text, HasParam, Param);
}

void TZuRtfParser::DoGroupStart() {
    // The previous name is flushed so that its bytes never join the next entry's. The code page is
    // reset, so each entry is decoded with its own or with the \ansicpg default.
    if (InFontTable) {
        FlushFontName();
        ++FontTableDepth;
        entryCodePage_ = 0;
    }
    ++GroupDepth;
    TRtfWriter::DoGroupStart();
}

void TZuRtfParser::DoGroupEnd() {
    // This flushes a name that a group end closed rather than a ';'; the table ends when its own
    // group closes and the depth reaches 0.
    if (InFontTable) {
        FlushFontName();
        --FontTableDepth;
        InFontTable = FontTableDepth > 0;
    }
    // The test runs before GroupDepth drops, so the dropped field ends when the group it began in
    // closes.
    if (droppedFieldDepth_ > 0 && GroupDepth <= droppedFieldDepth_)
        droppedFieldDepth_ = 0;
    --GroupDepth;
    TRtfWriter::DoGroupEnd();
}

void TZuRtfParser::FlushFontName(bool semicolon) {
    if (!collectingName_)
        return;
    // \ansicpg, or 1252 when the input gives none, is used when the entry named no code page.
    const int cp = entryCodePage_ > 0 ? entryCodePage_ : ansiCodePage_;
    const QString decoded = CodePageToWide(pendingName_, cp);
    if (decoded.trimmed().isEmpty()) {
        // Blanks between entries, or an entry without a name: not a font.
        if (NeedsDelimiter && !pendingName_.isEmpty())
            Output += ' ';
        Output += pendingName_;
        if (semicolon)
            Output += ';';
    } else {
        // A replaced name always gets a leading space and a closing ';', even when a group end
        // rather than a ';' ended it.
        Output += ' ';
        Output += EncodeFontName(LookupFont(decoded), cp);
        Output += ';';
    }
    NeedsDelimiter = false;
    pendingName_.clear();
    collectingName_ = false;
    hexPending_ = false;
}

void TZuRtfParser::DoText(const QByteArray &Text) {
    const QByteArray lastWord = LastControlWord.toLower();
    // Notes input whose \comment group reads StarWriter.
    if (lastWord == "comment" && Text == "StarWriter")
        Flags |= FlagStarWriter;
    if (droppedFieldDepth_ > 0 && GroupDepth >= droppedFieldDepth_)
        return; // the rest of a dropped hyperlink target
    // A HYPERLINK field instruction is dropped with the rest of its group, and only a space is
    // left as a separator. The depth is at least 1, so a field at the top level still counts as
    // active.
    if (lastWord == "fldinst" && Text.left(10).toUpper() == "HYPERLINK ") {
        Output += ' ';
        NeedsDelimiter = false;
        droppedFieldDepth_ = std::max(GroupDepth, 1);
        return;
    }
    if (!InFontName()) {
        TRtfWriter::DoText(Text);
        return;
    }
    QByteArray text = Text;
    while (!text.isEmpty()) {
        collectingName_ = true;
        if (hexPending_) {
            hexPending_ = false;
            // Both digits must be in this chunk; otherwise nothing is taken and the text is read
            // as plain name bytes. "e9Arial" adds byte 0xE9, then "Arial".
            const int hi = text.size() >= 2 ? HexDigitValue(QLatin1Char(text[0])) : -1;
            const int lo = text.size() >= 2 ? HexDigitValue(QLatin1Char(text[1])) : -1;
            if (hi >= 0 && lo >= 0) {
                pendingName_ += static_cast<char>(hi * 16 + lo);
                text.remove(0, 2);
                continue;
            }
        }
        // A ';' ends an entry: the bytes before it complete the name, and the loop goes on with
        // the rest, which may begin another name.
        const qsizetype semi = text.indexOf(';');
        if (semi < 0) {
            // Without a ';' the bytes are kept, and collecting goes on in later calls.
            pendingName_ += text;
            return;
        }
        pendingName_ += text.left(semi);
        FlushFontName(true);
        text.remove(0, semi + 1);
    }
}
