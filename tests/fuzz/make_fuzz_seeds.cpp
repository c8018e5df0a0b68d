// Writes a small seed corpus for every fuzz target into <out>/<target>/:
// files of the demo edition and the test fixtures (settings, language files,
// drawings, clip art, frames, scripts, pictures) and inputs our own writers
// make (tables, libraries, containers, archives, chunk streams, envelopes,
// drawings in binary form, clip streams, RTF, filter files), shaped as each
// target reads its input. Inputs that once crashed a target are kept in
// tests/fuzz/regressions/<target>/ and are copied along.
//
//   make_fuzz_seeds <out-folder>
//
// Fails when a fuzz target of the source tree would get no seed.

#include "core/formats/byte_map.h"
#include "core/formats/chunk_mgr.h"
#include "core/formats/container_io.h"
#include "core/formats/cryp_file.h"
#include "core/formats/crypt.h"
#include "core/formats/image_cache_io.h"
#include "core/formats/library_io.h"
#include "core/formats/pc1.h"
#include "core/formats/tests/format_fixtures.h"
#include "core/formats/zu_file_stream.h"
#include "core/util/errors.h"
#include "core/util/secrets.h"
#include "graphics/imaging/image_properties.h"
#include "graphics/imaging/tests/filter_sample.h"
#include "graphics/richtext/rtf_io.h"
#include "graphics/script/zu_svg.h"
#include "graphics/vector/svg_gdi.h"
#include "platform/codecs/bmp_codec.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/tiff_codec.h"
#include "platform/dbf/dbf_table.h"
#include "platform/graphics32/bitmap32.h"
#include "platform/zip/zip_archive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

const QString kSource = QStringLiteral(VOLUMBRA_SOURCE_DIR);

// Resolves every fixture path against the source tree, never the working folder. A file that is
// missing or unreadable gives an empty array instead of an error, and main later skips empty
// seeds, so a missing fixture only drops that one seed.
QByteArray ReadSource(const QString &relative) {
    QFile f(kSource + u'/' + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Seeds = std::map<QString, QByteArray>; // file name -> bytes

// The byte order of both helpers comes from the shared format fixtures, so these seeds match the
// byte order the fixture-built libraries and containers use.
QByteArray U16(quint16 v) { return fixture::Word(v); }
QByteArray U32(quint32 v) { return fixture::Int32(qint32(v)); }

// Two inputs in one, for the targets whose first byte splits the rest at
// 1 + byte * (size - 1) / 255: First is padded until a byte splits exactly.
QByteArray Split(QByteArray first, const QByteArray &second) {
    // Worked example: first of 3 bytes and second of 7 give n = 10. b = 76 gives 760 / 255 = 2,
    // but b = 77 gives 770 / 255 = 3, so byte 77 is prefixed and the target splits at 1 + 3. When
    // n exceeds 255, some sizes are never hit: first 1, second 509 gives n = 510, and only even
    // cuts are reachable. One zero of padding then makes it 2 of 511, and b = 1 fits.
    for (int pad = 0; pad < 256; ++pad, first += '\0') {
        const qint64 n = first.size() + second.size();
        for (int b = 0; b < 256; ++b)
            if (b * n / 255 == first.size())
                return char(b) + first + second;
    }
    // Reached only if 256 paddings never hit an exact cut. Byte 255 cuts at 1 + n, so the whole
    // rest becomes the first input and the second is empty.
    return char(255) + first + second;
}

// Width and height divide the channel values and must not be zero. Red rises left to right and
// green top to bottom, for example x = 8 of w = 16 gives red 127. Blue comes from x xor y, and
// alpha varies only when asked, so the PNG seed carries a real alpha channel while the others stay
// opaque.
QImage TestPicture(int w, int h, bool alpha) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x ^ y) * 16 % 256, alpha ? (x + y) * 8 % 256 : 255));
    return image;
}

// ---- tables ----------------------------------------------------------------

Seeds DbfSeeds() {
    // The same table layout is written at levels 3 and 4. It covers a character, a memo, a
    // numeric, a float, a date and a logical field, so each field kind is present in both.
    Seeds seeds;
    for (int level : {3, 4}) {
        TDbfTable t = TDbfTable::CreateNew(QStringLiteral("dates.dbf"),
                                           {{QStringLiteral("id"), TDbfFieldType::Character, 20, 0},
                                            {QStringLiteral("text"), TDbfFieldType::Memo, 0, 0},
                                            {QStringLiteral("type"), TDbfFieldType::Numeric, 11, 0},
                                            {QStringLiteral("price"), TDbfFieldType::Float, 12, 2},
                                            {QStringLiteral("day"), TDbfFieldType::Date, 0, 0},
                                            {QStringLiteral("on"), TDbfFieldType::Logical, 0, 0}},
                                           level);
        // Per-row values from the code below: ids 120, 121 and 122, integers -1, 0 and 1, floats
        // 0, 12.5 and 25, and the 10th of January, February and March 2024. The logical field is
        // set, clear, set.
        for (int r = 0; r < 3; ++r) {
            const int i = t.Append();
            t.SetBytes(i, 0, "12" + QByteArray::number(r));
            // Row 1 leaves its memo unset. Row 2 gets a memo of 600 characters and row 0 one of
            // 20, so the seed has an empty memo, a short one and a long one.
            if (r != 1)
                t.SetBytes(i, 1, QByteArray(r == 2 ? 600 : 20, char('a' + r)));
            t.SetInteger(i, 2, r - 1);
            t.SetFloat(i, 3, 12.5 * r);
            t.SetDate(i, 4, QDate(2024, 1 + r, 10));
            t.SetBool(i, 5, r % 2 == 0);
        }
        // Runs after all three rows are filled, so the table bytes taken next reflect the deletion
        // of the last row.
        t.Delete(2);
        // The target takes the table and its memo file as one input. Split lets the prefix byte
        // cut exactly at the end of the table bytes.
        seeds[QStringLiteral("dates-level%1").arg(level)] = Split(t.DbfBytes(), t.DbtBytes());
    }
    // A single-field table with no memo field. Its memo part is empty, which Split handles with
    // prefix 255 so the whole rest is the table.
    TDbfTable plain = TDbfTable::CreateNew(QStringLiteral("plain.dbf"),
                                           {{QStringLiteral("name"), TDbfFieldType::Character, 8, 0}}, 3);
    plain.SetBytes(plain.Append(), 0, "volumbra");
    seeds[QStringLiteral("no-memo")] = Split(plain.DbfBytes(), {});

    // A memo field of 20 characters naming block 10^17: block × block size
    // overflowed and the memo was read far outside the file.
    QByteArray dbf = QByteArray("\x83\x7C\x01\x01", 4) + U32(1) + U16(65) + U16(21) + QByteArray(20, '\0');
    // A header of 4 + 4 + 2 + 2 + 20 = 32 bytes and one field descriptor of 11 + 1 + 4 + 1 + 15 =
    // 32 bytes, plus the terminator, give the header length 65 written above. The descriptor's
    // length byte 20 matches the record: one leading byte plus 20 characters is the record length
    // 21.
    dbf += QByteArray("TEXT").leftJustified(11, '\0') + 'M' + QByteArray(4, '\0') + char(20) +
           QByteArray(15, '\0') + '\x0D';
    // The single record holds 10^17 right-aligned in the 20 characters of the memo field, followed
    // by the end byte.
    dbf += QByteArray(" ") + QByteArray("100000000000000000").rightJustified(20, ' ') + '\x1A';
    // The memo file is a zeroed first block of 512 bytes and one more block of 512 that holds a
    // short memo, so only a sane block number can land on real data.
    QByteArray dbt(512, '\0');
    dbt += QByteArray("a\x1A\x1A", 3).leftJustified(512, '\0');
    seeds[QStringLiteral("regression-memo-block-overflow")] = Split(dbf, dbt);
    return seeds;
}

// ---- INI, texts, scripts -----------------------------------------------------

Seeds IniSeeds() {
    Seeds seeds;
    // The key is only the file name, so both edition files sit beside the hand-written ones. If
    // either is missing, its seed is empty and never written.
    for (const char *file : {"edition/program/volumbra.ini", "edition/data/license.dat"})
        seeds[QFileInfo(QString::fromLatin1(file)).fileName()] = ReadSource(QString::fromLatin1(file));
    // Sections are named "[number;kind;name]". One position uses a decimal comma, and the last two
    // sections follow each other with no blank line between them.
    seeds[QStringLiteral("project")] =
        "[common]\r\nversion=5\r\nProductNumber=3\r\n\r\n"
        "[0;bgd;b1]\r\ndata={home}\\b1\r\nposition=105;148.5;210;297;0\r\n\r\n"
        "[2;img;e1]\r\ndata={home}\\e1\r\nposition=10;20;30.5;40,25;15\r\nindex=1.5\r\nstate=3\r\n\r\n"
        "[3;txt;t1]\r\ndata={home}\\t1\r\nposition=1;2;50;10;0\r\nwarning=4\r\n\r\n"
        "[1;pno;n1]\r\ndata={home}\\pagenumber\r\n[4;clp;c1]\r\ndata={home}\\abc.image\r\n";
    return seeds;
}

// Text element records: simple and rich texts, old multi-line ones, scripts.
Seeds TextElementSeeds() {
    // Starts from the settings seeds, so the text element target also gets the plain settings and
    // the project sections.
    Seeds seeds = IniSeeds();
    seeds[QStringLiteral("texts")] =
        "[0;txt;t1]\r\ntype=simple\r\nsimpletext=DejaVu Sans;14;3;2;#FF8000\r\nalignment=2\r\n"
        "editor=1037;2\r\nposition=;;40;30;12,5\r\nstate=5\r\nindex=x\r\n"
        "data=Hello\r\n\r\n"
        "[0;txt;t2]\r\nmultiline=1\r\ndata={\\rtf1\\ansi Rich\\par}\r\n"
        "script=0;Name('a')\r\nlink=t1\r\ntransparency=300\r\n\r\n"
        "[0;txt;t3]\r\ndata={home}\\t3\r\nscript=text=abc;size=3\r\noffset=12\r\n";
    // Texts without a kind, as layout templates hold them (no page, broken
    // positions), and with malformed UTF-8, stray control bytes and a NUL
    // in their values: each reaches code the plain records above do not.
    seeds[QStringLiteral("bare-texts")] = "[0;txt;t1]\r\nsim0\r\n\r\n"
                                          "[0;txt;t3]\r\ndata={home}\\t3\r\nscript=text=abc;\x1bsize=3\r\n"
                                          "offset=12\r\n";
    // A template project whose sections have an empty number and numeric names. One position has a
    // run of dots in a value, and another has an extra sixth field with 1e308 and a negative size.
    seeds[QStringLiteral("template-texts")] =
        "[common]\r\nversion=3\r\ntemplate=cover\r\n\r\n"
        "[;img;0]\r\ntemplate=\r\nposition=151.500;95.000;220.000;130.000;0.000\r\n\r\n"
        "[;txt;1]\r\ntemplate=\r\nposition=151.500;185.000;220.000;..........20.000;0.000\r\n\r\n"
        "[;txt;2]\r\nposition=153.000;226.000;1e308;-130.000;453.000;9\r\n";
    // An array rather than a pointer, so sizeof sees past the NUL inside the script value.
    static const char broken[] = "[0;txt;t1]\r\nstate=5\r\nsimpletext=DejaV\xc2\xc2\xc2\xc2;\xff;-3\r\n"
                                 "data=}e{ho\\mt3\r\nscript=t\0t=abc;\x1bsize=3\xe9\xf5=12\r\n\r\n"
                                 "[0;txt;t2]\r\ndata={home}\\t2\r\nscript=text=abc;\x1bsize=3\r\noffset=12\r\n";
    // Building from a plain char pointer would stop at the embedded NUL. The explicit length,
    // sizeof minus the closing terminator, keeps every byte.
    seeds[QStringLiteral("broken-values")] = QByteArray(broken, sizeof(broken) - 1);
    return seeds;
}

Seeds TextValueSeeds() {
    Seeds seeds;
    // One seed each for decimal, exponent, 0x- and $-prefixed hex, #-colours of several lengths,
    // semicolon lists, name=value pairs, placeholders in braces, wildcards and multi-dot file
    // extensions.
    const char *texts[] = {"12.5", "-0.000125e3", "0x1F", "$1F", "#FF00FF00", "#ABC", "$00FF00",
                           "10.000;20.500;30;40;90", "name=value|Other=two|x=", "Arial;12;1;#FF0000;2",
                           "{w}x{h} {missing}", "*.jp?g", ".jpg.jpeg.png", "archive.tar.gz",
                           "1;0;1;1"};
    int i = 0;
    // Files are named text0 to text14 in array order, so adding a text in the middle renames the
    // ones after it.
    for (const char *t : texts)
        seeds[QStringLiteral("text%1").arg(i++)] = t;
    return seeds;
}

Seeds ScriptSeeds() {
    Seeds seeds;
    // Not recursive. Only *.pas files directly in the corpus folder are taken, keyed by their file
    // name.
    QDirIterator it(kSource + QStringLiteral("/graphics/script/pascal/tests/corpus"), {QStringLiteral("*.pas")});
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            seeds[QFileInfo(file).fileName()] = f.readAll();
    }
    // Read by relative path, so a moved script yields an empty seed that is then skipped.
    seeds[QStringLiteral("calendar.scrp")] = ReadSource(QStringLiteral("edition/lib/03/240/style/calendar.scrp"));
    seeds[QStringLiteral("main")] = "function Main(A, B: string): string;\nbegin\n  Result := A + B;\nend;\n"
                                    "begin\n  Writeln(Main('1', 'x'));\nend.\n";
    return seeds;
}

Seeds KalvendSeeds() {
    Seeds seeds;
    // Each date is day, month, year. It is written as three U32 values in that order and named
    // year-month-day, so {29, 2, 2024} becomes "2024-2-29".
    const int dates[][3] = {{1, 1, 2024}, {29, 2, 2024}, {25, 12, 1999}, {14, 4, 2025}, {31, 12, 9999}};
    for (const auto &d : dates)
        seeds[QStringLiteral("%1-%2-%3").arg(d[2]).arg(d[1]).arg(d[0])] = U32(quint32(d[0])) + U32(quint32(d[1])) + U32(quint32(d[2]));
    // Once stepped through a hundred million years, one at a time.
    seeds[QStringLiteral("regression-far-year-brought-back")] =
        U32(quint32(715431414)) + U32(quint32(-1436043532)) + U32(quint32(118292732));
    // The second value of the regression seed is negative and is written through its unsigned bit
    // pattern by the cast to quint32.
    return seeds;
}

// ---- drawings ------------------------------------------------------------------

QList<QByteArray> Drawings() {
    // The fixture drawing is always element 0. If it is missing, element 0 is an empty array, and
    // its XML seed is skipped while the other drawings keep their numbers.
    QList<QByteArray> list{ReadSource(QStringLiteral("graphics/vector/tests/fixtures/every_kind.svg"))};
    // Element 1 uses classes in a style block, a merge of one class into another, a percent
    // coordinate, chained transforms, an entity, a text box and a scaled group. LibrarySeeds picks
    // this element by index.
    list << "<?xml version=\"1.0\"?><svg width=\"200\" height=\"100\" database=\"dates\"><style>"
            ".a{fill:#ff0000;font-family:'Liberation Sans';}\n.b{merge:a;stroke:#0000ff;stroke-width:2;}</style>"
            "<rect class=\"b\" x=\"10%\" y=\"5\" width=\"50\" height=\"20\" transform=\"rotate(15) translate(3,4)\"/>"
            "<text x=\"5\" y=\"50\" font-size=\"12\" text-anchor=\"middle\">Volumbra &amp; Kalvend</text>"
            "<textrect x=\"1\" y=\"60\" width=\"80\" height=\"30\">wrapped words in a box</textrect>"
            "<g transform=\"scale(0.5)\"><path d=\"M10 10 L 90 10 Q 50 90 10 10 Z\" fill=\"#00ff00\"/></g>"
            "</svg>";
    list << "<svg width=\"64\" height=\"64\"><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
            "<stop offset=\"1\" stop-color=\"#0000ff\" stop-opacity=\"0.5\"/></linearGradient>"
            "<ellipse cx=\"32\" cy=\"32\" rx=\"20\" ry=\"10\" fill=\"url(#g)\"/>"
            "<polygon points=\"1,1 60,1 30,60\" stroke=\"#000000\" stroke-dasharray=\"5,3\"/>"
            "<!-- a comment --></svg>";
    // Once overflowed the count of lines the box could hold.
    list << "<svg width=\"64\" height=\"64\"><textrect x=\"1\" y=\"1\" width=\"60\" height=\"1e34\">"
            "a box taller than any text</textrect></svg>";
    // The order matters: XmlSeeds numbers files by position, and LibrarySeeds takes element 1.
    return list;
}

Seeds XmlSeeds() {
    Seeds seeds;
    int i = 0;
    // Names drawing0.svg onward follow the list order, including an empty element 0.
    for (const QByteArray &d : Drawings())
        seeds[QStringLiteral("drawing%1.svg").arg(i++)] = d;
    return seeds;
}

Seeds BinaryDrawingSeeds() {
    Seeds seeds;
    int i = 0;
    // Each drawing is parsed from its XML and written back through the binary writer, so the
    // binary seeds always match what the current writer produces.
    for (const QByteArray &xml : Drawings()) {
        TSVG_GDI doc;
        QBuffer in;
        in.setData(xml);
        in.open(QIODevice::ReadOnly);
        // Only EZuError is caught. A drawing that fails to parse is reported on stderr and skipped
        // instead of stopping the whole run.
        try {
            doc.LoadFromStream(in);
        } catch (const EZuError &e) {
            std::fprintf(stderr, "make_fuzz_seeds: a drawing does not read: %s\n", qPrintable(e.Message()));
            continue;
        }
        // The counter only moves on success, so the .bin names stay contiguous even when a drawing
        // is skipped.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        doc.SaveBinaryToStream(out);
        seeds[QStringLiteral("drawing%1.bin").arg(i++)] = out.data();
    }
    return seeds;
}

// Entries of [texteditor] as the editor and the dialog write them.
Seeds FormatTemplateSeeds() {
    Seeds seeds;
    // Lines with seven and with six fields, a line without its leading number, one with
    // non-numeric size and colour, and one of empty fields.
    seeds[QStringLiteral("entries.txt")] = "0;Heading;DejaVu Serif;20;1;#1D3557;1\n1;DejaVu Serif;10;0;#000000;0\n"
                                           "Body;DejaVu Sans;12;0;#000000;3\n0;1;Sans;x;y;#zz;9\n;;;;;\n";
    seeds[QStringLiteral("hebrew.txt")] = QStringLiteral("\u05DB\u05D5\u05EA\u05E8\u05EA;David CLM;20;1;#8B1E3F;2").toUtf8();
    return seeds;
}

// Texts for the spelling parser and checker: the first byte is the options.
Seeds SpellSeeds() {
    Seeds seeds;
    // The options byte is its own literal so the text after it is not read as part of the hex
    // escape.
    seeds[QStringLiteral("english.txt")] = "\x7e" "Teh cat sat sat on the hosue, didn't it? THe END.\nMail me@example.org "
                                           "or see www.example.com; abc123 Nr. 5";
    // The option bytes 0x02 and 0x40 of this seed and the next are below 0x80, so toUtf8 keeps
    // each as one leading byte, as the target expects.
    seeds[QStringLiteral("hebrew.txt")] = QStringLiteral("\u0002\u05E9\u05DC\u05D5\u05DD \u05E9\u05DC\u05D5\u05DD "
                                                         "\u05E6\u05D4\"\u05DC \u05D2\u05F3 \u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD")
                                              .toUtf8();
    seeds[QStringLiteral("mixed.txt")] = QStringLiteral("\u0040caf\u00E9 \U0001D400x it\u2019s \"quoted\" (https://x.org/a?b)").toUtf8();
    return seeds;
}

Seeds RtfSeeds() {
    Seeds seeds;
    // A document with plain and bold red text, a centred second paragraph and Hebrew letters, so
    // the writer emits character formats, paragraph alignment and non-Latin text.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 10, 10));
    c.insertText(QStringLiteral("Plain text, "));
    c.insertText(QStringLiteral("bold red"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText(QStringLiteral("\u05e9\u05dc\u05d5\u05dd and more"));
    seeds[QStringLiteral("written.rtf")] = WriteRtf(doc);
    // The same document is written a second time with the extra argument 1255, so both writer
    // paths have a seed.
    seeds[QStringLiteral("written-1255.rtf")] = WriteRtf(doc, 1255);
    seeds[QStringLiteral("hand.rtf")] =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Tahoma;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\qc\\f0\\fs24 Hello \\b bold\\b0 "
        "\\i italic\\i0 \\cf1 red\\cf0\\par\\pard\\ql\\f1\\fs32\\u1488?\\'e0 tab\\tab end\\par}";
    return seeds;
}

// ---- pictures -------------------------------------------------------------------

QByteArray TinyGif() {
    // 2 x 1, a global table of two colours, one image, LZW minimum code size 2.
    return QByteArray("GIF89a", 6) + U16(2) + U16(1) + QByteArray("\x80\x00\x00", 3) +
           QByteArray("\xff\x00\x00\x00\x00\xff", 6) + QByteArray("\x21\xf9\x04\x00\x00\x00\x00\x00", 8) + ',' +
           U16(0) + U16(0) + U16(2) + U16(1) + '\0' + QByteArray("\x02\x02\x44\x01\x00;", 6);
}

// The 12-byte header is zero except for the image type at byte 2. Width, height, depth and
// descriptor follow.
QByteArray TinyTga() {
    // Uncompressed true colour, 2 x 2, 24 bits, bottom-up.
    QByteArray b(12, '\0');
    b[2] = 2;
    b += U16(2) + U16(2) + char(24) + char(0);
    // 2 x 2 pixels at 3 bytes each gives these 12 bytes.
    b += QByteArray("\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff", 12);
    return b;
}

QByteArray TinyPcx() {
    // Version 5, RLE, 8 bits, one plane, 2 x 2, with a 256-colour palette.
    QByteArray b(128, '\0');
    // Bytes 0 to 3 hold the maker, version, encoding and bits per pixel. The bounds at offset 8
    // are inclusive, so maximum 1, 1 means 2 x 2.
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b.replace(8, 4, U16(1) + U16(1));
    // One plane at offset 65 and 2 bytes per line at offset 66 fit the two-pixel width at 8 bits.
    b[65] = 1;
    b.replace(66, 2, U16(2));
    // The encoded data for both lines, then the marker byte and a 256-entry palette where entry i
    // is the grey i, i, i.
    b += QByteArray("\x01\x02\xc2\x03", 4);
    b += '\x0c';
    for (int i = 0; i < 256; ++i)
        b += QByteArray(3, char(i));
    return b;
}

QByteArray TinyPsd() {
    // RGB, 8 bits, 2 x 2, raw composite.
    QByteArray b = QByteArray("8BPS") + QByteArray("\x00\x01", 2) + QByteArray(6, '\0') + QByteArray("\x00\x03", 2);
    b += QByteArray("\x00\x00\x00\x02\x00\x00\x00\x02", 8) + QByteArray("\x00\x08\x00\x03", 4);
    b += U32(0) + U32(0) + U32(0); // colour mode data, resources, layers
    // Compression word 0 means raw, and 3 channels x 2 x 2 pixels x 1 byte gives the 12 bytes that
    // follow.
    b += QByteArray("\x00\x00", 2) + QByteArray(12, '\x80');
    return b;
}

Seeds PictureSeeds() {
    Seeds seeds;
    const QImage small = TestPicture(16, 12, false);
    QByteArray jpeg, png, bmp, tiff;
    // The JPEG, BMP and TIFF seeds share one opaque picture, and only the PNG gets alpha.
    EncodeJpeg(small, 90, false, jpeg);
    EncodePng(TestPicture(16, 12, true), png);
    EncodeBmp(small, bmp);
    EncodeTiffLzw(small, tiff);
    // Unlike other fixtures, a missing splash still gives a one-byte seed, because the selector
    // byte is always prefixed below.
    const QByteArray splash = ReadSource(QStringLiteral("edition/data/splash.jpg"));
    const QByteArray gif = TinyGif();
    // The first byte picks the path: 0-5 size probes (jpg png bmp gif tif psd),
    // 6 PSD, 7 PCX, 8 TGA, 9 any codec, 10 JPEG 2000.
    const struct {
        // The value of the first byte, from 0 to 9. Several cases share a value so each reading
        // path sees more than one format.
        int which;
        const char *name;
        QByteArray bytes;
    } cases[] = {{0, "probe.jpg", jpeg},  {0, "splash.jpg", splash}, {1, "probe.png", png}, {2, "probe.bmp", bmp},
                 {3, "probe.gif", gif},   {4, "probe.tif", tiff},    {5, "probe.psd", TinyPsd()},
                 {6, "decode.psd", TinyPsd()}, {7, "decode.pcx", TinyPcx()}, {8, "decode.tga", TinyTga()},
                 {9, "decode.jpg", jpeg}, {9, "decode.png", png},     {9, "decode.bmp", bmp},
                 {9, "decode.tif", tiff}, {9, "decode.gif", gif}};
    // Every seed becomes the selector byte followed by the encoded file, so none of these is ever
    // empty.
    for (const auto &c : cases)
        seeds[QString::fromLatin1(c.name)] = char(c.which) + c.bytes;
    return seeds;
}

// ---- chunk streams, libraries, containers, envelopes ----------------------------

Seeds ChunkSeeds() {
    Seeds seeds;
    // A 3 x 2 bitmap filled with one colour, reused for every plan.
    Bitmap32 bitmap(3, 2);
    bitmap.Clear(Color32(10, 20, 30));
    // Step s writes kind (plan + s) % 8, so each plan writes all eight kinds rotated to start at
    // plan % 8. Plan 3 writes kinds 3, 4, 5, 6, 7, 0, 1, 2. Plans 0x81 and 0x86 write the same
    // bytes as plans 1 and 6 and differ only in the high bit of the prefix byte.
    for (int plan : {0, 1, 2, 3, 6, 0x81, 0x86}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TChunkMgr w(&buffer);
        // Values in the order the plan reads them from its first step on.
        for (int step = 0; step < 8; ++step) {
            switch ((plan + step) % 8) {
            case 0:
                w.WriteBuffer("AB\0\0", 4); // a chunk of one integer
                w.WriteInteger(4);
                w.WriteInteger(7);
                break;
            // plan & 2 is nonzero for plans 2, 3, 6 and 0x86, so the string is written both ways
            // across the plans.
            case 1: w.WriteString("text", plan & 2); break;
            case 2: w.WriteWideString(QStringLiteral("wide \u05d0")); break;
            case 3: w.WriteInteger(-42); break;
            case 4: w.WriteDouble(2.5); break;
            case 5: w.WriteBoolean(true); break;
            // The bitmap kind falls on step (6 - plan) % 8, so step % 4 is 2, 1, 0, 3 and 0 for
            // plans 0, 1, 2, 3 and 6. The third argument varies across the seeds.
            case 6: w.WriteBitmap32(&bitmap, true, step % 4, 90); break;
            default: w.WriteSingle(1.25f); break;
            }
        }
        // The plan number goes first as the seed's first byte, ahead of the written stream.
        seeds[QStringLiteral("plan%1").arg(plan)] = char(plan) + buffer.data();
    }
    return seeds;
}

Seeds ByteMapSeeds() {
    Seeds seeds;
    // Sizes from a single cell to 32 x 16, named mask<width>x<height>.
    for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(32, 16)}) {
        TByteMap map;
        map.ChangeSize(size.width(), size.height());
        // i * 37 is cut to 8 bits, so the cells cycle through many values. For example, cell 7
        // gives 259, which becomes 3.
        for (int i = 0; i < size.width() * size.height(); ++i)
            map.Bits()[i] = uint8_t(i * 37);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Each seed is exactly what SaveToStream writes for a map of that size.
        map.SaveToStream(&out);
        seeds[QStringLiteral("mask%1x%2").arg(size.width()).arg(size.height())] = out.data();
    }
    return seeds;
}

Seeds CryptSeeds() {
    Seeds seeds;
    // A short text and one of 5000 bytes, named by their length as envelope5 and envelope5000.
    for (const QByteArray &plain : {QByteArray("short"), QByteArray(5000, 'x')}) {
        // QBuffer needs a non-const array, and the loop variable is a const reference.
        QByteArray copy = plain;
        QBuffer source(&copy);
        source.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EncryptStream(&source, &out, "fuzz password");
        // Every seed of this target starts with a zero byte ahead of the encrypted bytes, as do
        // the cryp and pc1 seeds below.
        seeds[QStringLiteral("envelope%1").arg(plain.size())] = '\0' + out.data();
    }
    // Only the bytes after the first four of the encoded settings are kept.
    seeds[QStringLiteral("cryp")] = '\0' + EncodeCrypBytes("[settings]\r\ntitle=Volumbra\r\n").mid(4);
    seeds[QStringLiteral("pc1")] = '\0' + Pc1EncryptWide(QStringLiteral("letters \u05d0"), "pq47tmrzv2b");
    return seeds;
}

Seeds LibrarySeeds(const QString &scratch) {
    using namespace fixture;
    Seeds seeds;
    // One entry wraps a drawing in a file chunk. The second holds a data chunk, a translucent
    // thumbnail and two files, one of 5000 bytes. The third is a template with a one-pixel
    // thumbnail.
    const QByteArray entries =
        Entry("CLP ", "rose", FileChunk("rose.svg", Drawings().value(1))) +
        Entry("CLP ", "roses",
              Chunk("DATA", "xyz") + Chunk("THUM", RawImage(3, 2, 0x80112233, 200)) + FileChunk("a.txt", "AAA") +
                  FileChunk("b.txt", QByteArray(5000, 'b'))) +
        Entry("TMPL", "tulip", Chunk("THUM", RawImage(1, 1, 0xFF00FF00)));
    // Versions 1 and 2 of the same entries, so both library layouts are seeded with identical
    // content.
    seeds[QStringLiteral("library-v1.lib")] = Library(1, entries);
    seeds[QStringLiteral("library-v2.lib")] = Library(2, entries);
    seeds[QStringLiteral("styles.sty")] =
        Library(2, MakeDataTextEntry("STY ", QStringLiteral("harbour"), ".paper{fill:#fdfaf3;}\r\n.band{fill:#1d3557;}"));

    // The container is built from real files, so they are first written into a content folder
    // inside the scratch directory.
    const QString folder = scratch + QStringLiteral("/content");
    QDir().mkpath(folder);
    for (const char *name : {"layout.ini", "text.rtf"}) {
        QFile f(folder + u'/' + QLatin1String(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(name) + " of the demo content\r\n");
    }
    const QString container = scratch + QStringLiteral("/content.cnt");
    {
        // The writer lives only inside this block. It is destroyed before content.cnt is opened
        // for reading below.
        TZuContainerWriter writer(container, QStringLiteral("demo"));
        Bitmap32 thumb(4, 3);
        thumb.Clear(Color32(200, 100, 50));
        writer.AddImage(thumb, "THUM");
        writer.AddFolder(folder);
    }
    QFile cnt(container);
    if (cnt.open(QIODevice::ReadOnly))
        seeds[QStringLiteral("content.cnt")] = cnt.readAll();

    // One cache per format value 0, 2 and 3, each with the same key text, a 6 x 4 full picture
    // with alpha and a 3 x 2 filtered one.
    for (quint8 format : {quint8(0), quint8(2), quint8(3)}) {
        TZuImageCache cache(format, 90, QString());
        cache.Info = QStringLiteral("key");
        cache.Full.Assign(TestPicture(6, 4, true));
        cache.Filtered.Assign(TestPicture(3, 2, false));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        cache.SaveToStream(&out);
        seeds[QStringLiteral("cache-format%1").arg(format)] = out.data();
    }
    return seeds;
}

Seeds ArchiveSeeds(const QString &scratch) {
    Seeds seeds;
    // Archive passwords and comment keys come from the shared secrets, so the seeds open with what
    // the program itself uses.
    const QByteArray password = SecretBytes(TSecret::ArchivePassword);
    const QByteArray key = SecretBytes(TSecret::Pc1ArchiveKey);
    QByteArray jpeg;
    EncodeJpeg(TestPicture(8, 8, false), 80, false, jpeg);
    const struct {
        const char *name;
        const char *comment; // empty: none
        bool encrypted;
    } kinds[] = {{"v1.vbk", "", true},
                 {"v2.vbk", "[common]\r\nversion=2\r\n", true},
                 {"v3.vbk", "[common]\r\nversion=3\r\n", true},
                 {"v4.vbk", "[common]\r\nversion=4\r\n", true},
                 {"v5.vbk", "[common]\r\nversion=5\r\nproduct=3\r\n", true},
                 {"order-v2.zip", "[order]\r\nversion=2\r\n", true},
                 {"order-v3.zip", "[order]\r\nversion=3\r\n", true},
                 {"plain.zip", "", false}};
    // Each kind is written as a real zip file in the scratch directory and then read back as a
    // whole.
    for (const auto &k : kinds) {
        const QString file = scratch + u'/' + QLatin1String(k.name);
        {
            // As with the container writer, the archive lives only inside this block, and Commit
            // runs before it ends and before the file is read back.
            ZipArchive zip(file, ZipArchive::OpenMode::Create);
            // An empty password is used only for plain.zip. Every other kind encrypts all three
            // entries.
            const QByteArray pw = k.encrypted ? password : QByteArray();
            zip.AddData("[common]\r\nversion=5\r\n\r\n[2;img;e1]\r\ndata={home}\\e1\r\nposition=10;20;30;40;0\r\n",
                        QStringLiteral("project.dat"), pw);
            zip.AddData(jpeg, QStringLiteral("e1.image"), pw, ZipMethod::Store);
            zip.AddData("{\\rtf1 text}", QStringLiteral("sub/t1.text"), pw);
            // An empty comment string means no comment at all. Every other comment is encrypted
            // with the comment key before it is set.
            if (*k.comment)
                zip.SetComment(Pc1EncryptWide(QString::fromLatin1(k.comment), key));
            // The picture entry is stored uncompressed, while the text entries use the default
            // method, so one archive holds both.
            zip.Commit();
        }
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            seeds[QString::fromLatin1(k.name)] = f.readAll();
    }
    return seeds;
}

// Whole archives, and comment-and-index pairs (a zero byte between them).
Seeds ProjectSeeds(const QString &scratch) {
    // Builds on the archive seeds, so the project target also gets every whole archive.
    Seeds seeds = ArchiveSeeds(scratch);
    // The same index follows each comment. It holds a product field, a format, a page count,
    // printer data, an option with braces and one text element.
    const QByteArray index = "[common]\r\nproduct=00\r\nformat=210\r\nstyle=default\r\npages=4\r\n"
                             "printer=300;x\r\n[options]\r\ntextp_name=A{b}\r\n[0;txt;t1]\r\n"
                             "data={home}\\t1\r\nposition=10;20;30;40;0\r\n";
    // A version 5 comment with a comment field.
    seeds[QStringLiteral("single")] = QByteArray("[common]\r\nversion=5\r\ncomment=x") + '\0' + index;
    // A version 4 comment naming a folder of project files.
    seeds[QStringLiteral("split")] =
        QByteArray("[common]\r\nversion=4\r\nprojectfiles=/tmp/x Files") + '\0' + index;
    // A bare version 3 comment.
    seeds[QStringLiteral("old")] = QByteArray("[common]\r\nversion=3") + '\0' + index;
    return seeds;
}

Seeds FrameSeeds() {
    Seeds seeds;
    // Not recursive. It takes the *.data files directly in the effects folder, keyed by file name.
    QDirIterator it(kSource + QStringLiteral("/edition/lib/effects"), {QStringLiteral("*.data")});
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            seeds[QFileInfo(f.fileName()).fileName()] = f.readAll();
    }
    return seeds;
}

// Clip streams of the edition's clip art, alone and as a library of "CLP " entries.
Seeds ClipartSeeds() {
    Seeds seeds;
    QByteArray entries;
    QDirIterator it(kSource + QStringLiteral("/edition/content/cliparts"), {QStringLiteral("*.svg")});
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        // A clip that cannot be opened is skipped entirely, so it appears neither alone nor in the
        // library.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The base name becomes both the clip's name inside the stream and the seed's file name
        // with .clp added.
        const QByteArray name = QFileInfo(file).completeBaseName().toLatin1();
        Bitmap32 thumb(4, 4);
        thumb.Clear(Color32(20, 120, 220));
        QBuffer clip;
        clip.open(QIODevice::WriteOnly);
        // Every clip gets the same 4 x 4 one-colour thumbnail.
        WriteClipStream(clip, f.readAll(), &thumb, name);
        seeds[QString::fromLatin1(name) + QStringLiteral(".clp")] = clip.data();
        // The streams are joined unchanged, so each clip stream also serves as one entry of the
        // library below.
        entries += clip.data();
    }
    // With no clip art found, entries stays empty, yet Library may still give a non-empty seed.
    seeds[QStringLiteral("cliparts.lib")] = fixture::Library(1, entries);
    return seeds;
}

// Filter files through our writer: the built-in defaults, the demo
// edition's landscape (sepia, round mask with a border), and one with every
// field set.
Seeds FilterSeeds() {
    // The landscape settings listed in the comment above. All fields not set here keep their
    // defaults.
    TFBImageProperties landscape;
    landscape.Toning = tnSepia;
    landscape.Sharpen = 2;
    landscape.MaskFrame.Kind = mfRoundMask;
    landscape.MaskFrame.Name = QStringLiteral("roundmask");
    landscape.MaskFrame.Colour = 0xFFF4ECDC;
    landscape.MaskFrame.Size = 4;
    landscape.MaskFrame.WithBorder = true;
    // Each seed is exactly what WriteImageProperties writes for those settings.
    const auto bytes = [](const TFBImageProperties &props) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        WriteImageProperties(out, props);
        return out.data();
    };
    // The defaults, the landscape and the shared test sample with every field set.
    return {{QStringLiteral("defaults.flt"), bytes(TFBImageProperties())},
            {QStringLiteral("landscape.flt"), bytes(landscape)},
            {QStringLiteral("sample.flt"), bytes(fixture::Sample())}};
}

// What a template box reads, each file alone (the target hands the same
// bytes to every reader): libraries whose entries start with their
// thumbnail, a custom-template descriptor, template descriptors (a solid
// background, a content template, a plain one), a preview JPEG and a content
// container with its THUM image.
Seeds TemplateBoxSeeds() {
    using namespace fixture;
    Seeds seeds;
    QByteArray jpeg;
    EncodeJpeg(TestPicture(16, 12, false), 85, false, jpeg);
    // Two thumbnails are raw images, and one is the bytes FF 00 followed by a JPEG, so both
    // thumbnail kinds are present.
    const QByteArray entries = Entry("CLP ", "leaf", Chunk("THUM", RawImage(3, 2, 0xFF40A040))) +
                               Entry("CLP ", "drop", Chunk("THUM", QByteArray("\xFF\x00", 2) + jpeg)) +
                               Entry("TMPL", "linen", Chunk("THUM", RawImage(1, 1, 0x80EEDDCC, 128)));
    seeds[QStringLiteral("textures-v1.lib")] = Library(1, entries);
    seeds[QStringLiteral("textures-v2.lib")] = Library(2, entries);
    // Category lines with an empty-looking prefix, a numbered one and one whose name contains a
    // semicolon, then templates that name those categories.
    seeds[QStringLiteral("custom.data")] = "[categories]\r\ncount=3\r\n0=$;1;1;Popular\r\n"
                                           "1=01family;1;0;Family\r\n2=C;0;0;Mine;with a semicolon\r\n"
                                           "[templates]\r\nleaf=$;1\r\ninput=C;0\r\nlinen=family;1\r\n";
    seeds[QStringLiteral("solid.data")] = "[common]\r\ncategory=family\r\ncolor=F4A261\r\ntransparency=128\r\n"
                                          "template=background\r\ntype=solid\r\nsingle=1\r\n";
    seeds[QStringLiteral("content.data")] = "[common]\r\ncategory=\r\ntemplate=content\r\n";
    seeds[QStringLiteral("layout.data")] = "[common]\r\nversion=3\r\ncategory=travel\r\ntemplate=layout\r\n";
    seeds[QStringLiteral("preview.thumb")] = jpeg;
    // A container holding only a THUM chunk and the extra text given to Container.
    seeds[QStringLiteral("content.cnt")] = Container(Chunk("THUM", RawImage(4, 3, 0xFF2060C0)), "stamp");
    return seeds;
}

// ---- EXIF blocks -------------------------------------------------------------

struct TiffEntry {
    quint16 tag, type;
    quint32 count;
    QByteArray data; // in the block's byte order
};

// A stored JPEG with an APP1 EXIF block of two directories (the picture's
// and the EXIF one) in either byte order, with the values the image
// information window shows.
QByteArray ExifJpeg(bool motorola) {
    // Byte order is chosen once per block. Motorola writes the high byte first, Intel the low byte
    // first.
    const auto u16 = [motorola](quint16 v) {
        QByteArray b;
        b.append(char(motorola ? v >> 8 : v & 0xFF)).append(char(motorola ? v & 0xFF : v >> 8));
        return b;
    };
    // Built from u16, so 0x00010002 becomes 00 01 00 02 in Motorola order and 02 00 01 00 in Intel
    // order.
    const auto u32 = [&u16, motorola](quint32 v) {
        return motorola ? u16(quint16(v >> 16)) + u16(quint16(v)) : u16(quint16(v)) + u16(quint16(v >> 16));
    };
    // A rational is numerator then denominator. Negative numerators are written through their
    // unsigned bit pattern.
    const auto rational = [&u32](qint64 n, qint64 d) { return u32(quint32(n)) + u32(quint32(d)); };
    // Directory at At: entries, then the values longer than four bytes.
    const auto ifd = [&](quint32 at, const std::vector<TiffEntry> &entries) {
        // The directory is a count, 12 bytes per entry and a 4-byte link to the next one. Values
        // longer than four bytes go after it.
        QByteArray head = u16(quint16(entries.size())), data;
        // All offsets count from the start of the TIFF header. A directory of 6 entries at offset
        // 8 puts its first long value at 8 + 2 + 72 + 4 = 86.
        const quint32 dataAt = at + 2 + 12 * quint32(entries.size()) + 4;
        for (const TiffEntry &e : entries) {
            head += u16(e.tag) + u16(e.type) + u32(e.count);
            // Values of four bytes or fewer sit in the entry itself, padded with zeros. Longer
            // ones are replaced by their offset.
            if (e.data.size() <= 4) {
                head += e.data + QByteArray(4 - e.data.size(), '\0');
            } else {
                head += u32(dataAt + quint32(data.size()));
                data += e.data;
                // Long values start on even offsets. A 5-byte string takes 6 bytes, and the next
                // value moves up by that amount.
                if (data.size() % 2)
                    data += '\0';
            }
        }
        // A next-directory link of zero ends the chain after this directory.
        return head + u32(0) + data;
    };
    // The values the image information window reads: rationals, shorts, longs, a date string, two
    // undefined blocks and signed rationals such as -2/3.
    const std::vector<TiffEntry> exif = {
        {33434, 5, 1, rational(1, 250)},
        {33437, 5, 1, rational(28, 10)},
        {34850, 3, 1, u16(3)},
        {34855, 3, 1, u16(200)},
        {36868, 2, 20, QByteArray("2024:06:21 18:45:10", 20)},
        {37377, 10, 1, rational(7, 1)},
        {37378, 5, 1, rational(3, 1)},
        {37380, 10, 1, rational(-2, 3)},
        {37383, 3, 1, u16(5)},
        {37386, 5, 1, rational(47, 10)},
        {37500, 7, 8, QByteArray("note\0\0\0\0", 8)},
        {37510, 7, 13, QByteArray("ASCII\0\0\0hello", 13)},
        {40961, 3, 1, u16(1)},
        {40962, 4, 1, u32(16)},
        {40963, 4, 1, u32(12)},
    };
    // The last entry holds the EXIF directory's offset. It is first written as 0 and then
    // replaced.
    std::vector<TiffEntry> first = {
        {271, 2, 6, QByteArray("Lumen", 6)},
        {272, 2, 5, QByteArray("Demo", 5)},
        {282, 5, 1, rational(720000, 10000)},
        {283, 5, 1, rational(720000, 10000)},
        {33432, 2, 5, QByteArray("Lab\x01", 5)},
        {34665, 4, 1, u32(0)},
    };
    // The first directory is laid out once to learn its size. The long values are 6, 6, 8, 8 and 6
    // bytes, so its size is 2 + 72 + 4 + 34 = 112, and the EXIF directory starts at 120.
    const quint32 exifAt = 8 + quint32(ifd(8, first).size());
    // Replacing the offset keeps the first directory's size, because a u32 is always four bytes,
    // so the exifAt computed above stays correct.
    first.back().data = u32(exifAt);
    // The header is the byte-order mark, 42 and the first directory's offset 8. Both directories
    // follow back to back.
    const QByteArray tiff = (motorola ? QByteArray("MM") : QByteArray("II")) + u16(42) + u32(8) + ifd(8, first) +
                            ifd(exifAt, exif);
    QByteArray jpeg;
    EncodeJpeg(TestPicture(16, 12, false), 85, false, jpeg);
    // The APP1 length counts its own two bytes, the six-byte Exif marker and the TIFF block, and
    // it must stay below 65536 to fit in two bytes.
    const int length = 2 + 6 + int(tiff.size());
    // The encoded JPEG's own first two bytes are dropped, so the new start marker and APP1 block
    // come before the rest of the JPEG.
    return QByteArray("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) + QByteArray("Exif\0\0", 6) +
           tiff + jpeg.mid(2);
}

// content.dat, then element files as "name=bytes", zero-separated.
Seeds PageContentSeeds() {
    Seeds seeds;
    // Every seed starts with the same content header. After a zero byte come element files as
    // name=bytes.
    const QByteArray common = "[common]\r\nversion=3\r\ntemplate=content\r\ncategory=\r\n";
    // The text element names t1.text, and the part after the zero byte supplies that file.
    seeds[QStringLiteral("text.dat")] = common +
        "[;txt;t1]\r\nindex=3\r\nposition=-20.000;-10.000;40.000;20.000;0\r\ndata=t1.text\r\n" +
        QByteArray(1, '\0') + "t1.text=Hello";
    seeds[QStringLiteral("two-elements.dat")] = common +
        "[;img;p1]\r\nindex=2\r\nposition=0.000;0.000;50.000;40.000;15\r\n"
        "[;clp;c1]\r\nindex=4\r\nposition=30.000;5.000;20.000;20.000;0\r\ndata=c1.svg\r\n" +
        QByteArray(1, '\0') + "c1.svg=<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
    // An element named with a parent-folder step, and a matching element file named the same way.
    seeds[QStringLiteral("hostile.dat")] = common + "[;txt;../x]\r\nposition=0;0;1;1;0\r\n" +
                                           QByteArray(1, '\0') + "../x.text=out";
    return seeds;
}

Seeds ExifSeeds() {
    QByteArray plain;
    EncodeJpeg(TestPicture(16, 12, false), 85, false, plain);
    // Two built EXIF pictures, the demo photo, and a JPEG with no EXIF block at all.
    return {{QStringLiteral("motorola.jpg"), ExifJpeg(true)},
            {QStringLiteral("intel.jpg"), ExifJpeg(false)},
            {QStringLiteral("harbour.jpg"), ReadSource(QStringLiteral("edition/data/photos/harbour.jpg"))},
            {QStringLiteral("plain.jpg"), plain}};
}

// Frames as a scanner sends them: six int32 parameters, a uint16 piece size,
// an int32 length and the data.
QByteArray ScanFrame(int format, bool last, int bytesPerLine, int pixels, int lines, int depth,
                     const QByteArray &data, quint16 piece = 7) {
    // Every field is written little-endian explicitly, so the seed bytes do not depend on the
    // build machine.
    QByteArray out;
    // The six parameters are format, last, bytes per line, pixels, lines and depth, in that order.
    for (const qint32 v : {qint32(format), qint32(last), qint32(bytesPerLine), qint32(pixels), qint32(lines),
                           qint32(depth)}) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    char p[2];
    qToLittleEndian(piece, p);
    out.append(p, 2);
    char n[4];
    // The length written is the true size of the data, so each frame is self-consistent unless a
    // test wants otherwise.
    qToLittleEndian(qint32(data.size()), n);
    out.append(n, 4);
    // Frames carry no terminator. Several frames are simply joined one after another.
    return out + data;
}

Seeds ScanFrameSeeds() {
    // 48 bytes: 0, 5, 10, and so on up to 235.
    QByteArray ramp;
    for (int i = 0; i < 48; ++i)
        ramp.append(char(i * 5));
    // Sizes match the ramp: 8 x 6 grey, 12 x 4 RGB and 24 x 2 at 16 bits all give 48 bytes. The
    // 1-bit frame of 13 pixels uses 2 bytes per line, and it and one three-pass frame give -1
    // lines. The three-pass seed is three 16-byte frames, and only the last is marked last.
    return {{QStringLiteral("grey8"), ScanFrame(0, true, 8, 8, 6, 8, ramp)},
            {QStringLiteral("rgb8"), ScanFrame(1, true, 12, 4, 4, 8, ramp)},
            {QStringLiteral("rgb16"), ScanFrame(1, true, 24, 4, 2, 16, ramp)},
            {QStringLiteral("grey1"), ScanFrame(0, true, 2, 13, -1, 1, ramp.left(20))},
            {QStringLiteral("threepass"), ScanFrame(2, false, 4, 4, 4, 8, ramp.left(16)) +
                                              ScanFrame(3, false, 4, 4, -1, 8, ramp.mid(16, 16)) +
                                              ScanFrame(4, true, 4, 4, 4, 8, ramp.mid(32, 16))}};
}

// The fuzz targets of the source tree: every *_fuzzer.cpp.
QStringList FuzzTargets() {
    // Base names without extensions, so x_fuzzer.cpp becomes x_fuzzer, the same key as in main's
    // maker table.
    QStringList names;
    QDirIterator it(kSource, {QStringLiteral("*_fuzzer.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Any path containing /build is skipped, so copies of the sources in a build folder are
        // not counted twice.
        if (!file.contains(QStringLiteral("/build")))
            names << QFileInfo(file).completeBaseName();
    }
    // Sorted, so targets are written and reported in a stable order.
    names.sort();
    return names;
}

} // namespace

int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The text documents and images in the makers run under a GUI application. The offscreen
    // platform set just above lets it start without a display, and it must be set before this
    // constructor.
    QGuiApplication app(argc, argv);
    // Exit code 2 means bad usage. Exit code 1 is kept for a target left without seeds.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <out-folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Scratch files for containers and archives live here for the whole run. The lambdas below
    // capture it by reference.
    QTemporaryDir scratch;
    // Makers are found by target name. A target not listed gets only its regression files, and a
    // listed name with no matching source file is never run. One maker can serve several targets,
    // as XmlSeeds does.
    const std::map<QString, std::function<Seeds()>> makers = {
        {QStringLiteral("archive_inspection_fuzzer"), [&] { return ArchiveSeeds(scratch.path()); }},
        {QStringLiteral("byte_map_fuzzer"), ByteMapSeeds},
        {QStringLiteral("chunk_mgr_fuzzer"), ChunkSeeds},
        {QStringLiteral("crypt_fuzzer"), CryptSeeds},
        {QStringLiteral("dbf_table_fuzzer"), DbfSeeds},
        {QStringLiteral("exif_values_fuzzer"), ExifSeeds},
        {QStringLiteral("format_templates_fuzzer"), FormatTemplateSeeds},
        {QStringLiteral("image_properties_fuzzer"), FilterSeeds},
        {QStringLiteral("image_readers_fuzzer"), PictureSeeds},
        {QStringLiteral("kalvend_fuzzer"), KalvendSeeds},
        {QStringLiteral("library_io_fuzzer"), [&] { return LibrarySeeds(scratch.path()); }},
        {QStringLiteral("object_ini_fuzzer"), IniSeeds},
        {QStringLiteral("page_content_fuzzer"), PageContentSeeds},
        {QStringLiteral("pascal_script_fuzzer"), ScriptSeeds},
        {QStringLiteral("project_lifecycle_fuzzer"), [&] { return ProjectSeeds(scratch.path()); }},
        {QStringLiteral("rtf_io_fuzzer"), RtfSeeds},
        {QStringLiteral("scan_frames_fuzzer"), ScanFrameSeeds},
        {QStringLiteral("spell_words_fuzzer"), SpellSeeds},
        {QStringLiteral("stitch_sax_fuzzer"), XmlSeeds},
        {QStringLiteral("style_tree_fuzzer"), XmlSeeds},
        {QStringLiteral("svg_binary_fuzzer"), BinaryDrawingSeeds},
        {QStringLiteral("svg_xml_fuzzer"), XmlSeeds},
        {QStringLiteral("template_box_fuzzer"), TemplateBoxSeeds},
        {QStringLiteral("text_object_fuzzer"), TextElementSeeds},
        {QStringLiteral("text_values_fuzzer"), TextValueSeeds},
        {QStringLiteral("zu_clipart_fuzzer"), ClipartSeeds},
        {QStringLiteral("zu_frame_fuzzer"), FrameSeeds},
    };
    // Set to 1 for any target left without seeds. Later targets are still written, so one run
    // reports every gap.
    int status = 0;
    for (const QString &target : FuzzTargets()) {
        Seeds seeds;
        // Each maker runs once per target, so a shared maker builds its seeds afresh for each
        // target.
        if (const auto maker = makers.find(target); maker != makers.end())
            seeds = maker->second();
        // Kept inputs go into the same map under a regression- prefix. A kept file whose prefixed
        // name matches a made seed replaces that seed.
        QDirIterator kept(kSource + QStringLiteral("/tests/fuzz/regressions/") + target, QDir::Files);
        while (kept.hasNext()) {
            QFile f(kept.next());
            if (f.open(QIODevice::ReadOnly))
                seeds[QStringLiteral("regression-") + QFileInfo(f.fileName()).fileName()] = f.readAll();
        }
        // The folder is created even when nothing is written into it.
        const QString folder = out + u'/' + target;
        QDir().mkpath(folder);
        int written = 0;
        // The map is ordered, so files are written in name order.
        for (const auto &[name, bytes] : seeds) {
            // Empty arrays come from fixtures that could not be read, and they are never written.
            if (bytes.isEmpty())
                continue;
            QFile f(folder + u'/' + name);
            // A seed counts only if the file opened and every byte was written.
            if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
                ++written;
        }
        // Prints one line per target with its name padded to 28 characters and the number of files
        // written.
        std::printf("%-28s %d seeds\n", qPrintable(target), written);
        if (written == 0) {
            std::fprintf(stderr, "make_fuzz_seeds: no seeds for %s\n", qPrintable(target));
            status = 1;
        }
    }
    // 0 when every target found in the source tree got at least one seed, otherwise 1.
    return status;
}
