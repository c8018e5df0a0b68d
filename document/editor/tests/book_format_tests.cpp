// The book format file and what the editor reads of a style.

#include "document/editor/book_format.h"

#include "core/util/ini_engine.h"

#include <gtest/gtest.h>

namespace {
// Wraps TZuMemIniFile::FromText so each case can write its ini as a literal; the caller owns the
// returned file, and the tests dereference it as they pass it on.
std::unique_ptr<TZuMemIniFile> Ini(const char *text) { return TZuMemIniFile::FromText(QString::fromUtf8(text)); }
} // namespace

// Format 210 reads the plain [cover] and [page] sections. [cover] fills spCover, and [page] fills
// spFirst, spMiddle and spLast alike, as the loop over spMiddle and spLast checks. The numbered
// sections in the same text must be ignored for this format.
TEST(BookFormat, PartsBleedsAndTheSpine) {
    const auto ini = Ini("[cover]\nwidth=620\nheight=310.5\nbleedx=15\nbleedy=12\nbleed=1\nspinelimits=24;7\n"
                         "[page]\nwidth=303\nheight=306\nbleed=3\n"
                         "[cover12345]\nwidth=100\nheight=50\nbleed=2\nspine=9\n[page12345]\nwidth=40\nheight=45\n");
    TFBBookFormat f;
    ReadBookFormatFile(*ini, 210, f);
    EXPECT_EQ(f.Parts[spCover].Width, 620.0f);
    EXPECT_EQ(f.Parts[spCover].Height, 310.5f);
    // The cover has bleedx, bleedy and bleed=1 together, so this checks that each axis key is
    // preferred over the shared bleed. The page section has only bleed=3, which goes to both axes.
    EXPECT_EQ(f.Parts[spCover].BleedX, 15.0f) << "bleedx wins over bleed";
    EXPECT_EQ(f.Parts[spCover].BleedY, 12.0f);
    EXPECT_EQ(f.Parts[spFirst].BleedX, 3.0f);
    EXPECT_EQ(f.Parts[spFirst].BleedY, 3.0f);
    // Neither section read for format 210 has a spine key, so every page part expects the default
    // spine width of 5.
    EXPECT_EQ(f.Parts[spFirst].SpineWidth, 5.0f) << "default spine";
    EXPECT_EQ(f.SpineLimits, QLatin1String("24;7"));
    for (int part : {spMiddle, spLast}) {
        EXPECT_EQ(f.Parts[part].Width, 303.0f);
        EXPECT_EQ(f.Parts[part].SpineWidth, 5.0f);
    }
    // Formats from 9999 on have sections of their own.
    ReadBookFormatFile(*ini, 12345, f);
    // The same TFBBookFormat is read again, so these checks also show that a second read replaces
    // the values of the first.
    EXPECT_EQ(f.Parts[spCover].Width, 100.0f);
    EXPECT_EQ(f.Parts[spCover].BleedX, 2.0f);
    EXPECT_EQ(f.Parts[spMiddle].Height, 45.0f);
    EXPECT_EQ(f.Parts[spLast].SpineWidth, 9.0f);
    // 9998 and 9999 sit on either side of the boundary: the first maps to the shared section name
    // and the second to its own suffixed one.
    EXPECT_EQ(FormatCoverSection(9998), QLatin1String("cover"));
    EXPECT_EQ(FormatPageSection(9999), QLatin1String("page9999"));
    // A missing file: zero sizes.
    ReadBookFormatFile(TZuMemIniFile(), 210, f);
    EXPECT_EQ(f.Parts[spCover].Width, 0.0f);
    EXPECT_EQ(f.Parts[spMiddle].Height, 0.0f);
}

// Each case pairs a [pages] text with the counts and default it should yield. The lists show that
// the step is applied doubled: step=4 gives 24, 32, 40, 48 and step=1 gives 10, 12, 14. With no
// step, or step=0, the gap is 8, so 20..26 gives only 20. Explicit count=/index entries are taken
// verbatim, even "x". The default is the default key if present, otherwise the first entry, and 16
// when the list is empty or starts with a non-number.
TEST(BookFormat, AllowedPageCounts) {
    const struct {
        const char *pages;
        QStringList allowed;
        int defaultCount;
    } cases[] = {
        {"[pages]\nfrom=24\nto=48\nstep=4\n", {"24", "32", "40", "48"}, 24},
        {"[pages]\nfrom=20\nto=26\n", {"20"}, 20},
        {"[pages]\nfrom=10\nto=14\nstep=1\ndefault=12\n", {"10", "12", "14"}, 12},
        {"[pages]\ncount=3\n0=13\n1=25\n2=x\n", {"13", "25", "x"}, 13},
        {"[pages]\ncount=1\n0=x\n", {"x"}, 16},
        {"[pages]\n", {}, 16},
        // A step that does not advance is taken as the default step.
        {"[pages]\nfrom=4\nto=20\nstep=0\n", {"4", "12", "20"}, 4},
        {"[pages]\nfrom=4\nto=2000000000\nstep=-3\n", {}, 4},
    };
    for (const auto &c : cases) {
        const auto ini = Ini(c.pages);
        const QStringList allowed = ReadAllowedPageCounts(*ini);
        // An empty expected list covers two cases. The damaged range, found by its 2000000000
        // text, is checked only for being cut to 1000 entries; the bare [pages] case must really
        // be empty.
        if (!c.allowed.isEmpty())
            EXPECT_EQ(allowed, c.allowed) << c.pages;
        else if (QByteArray(c.pages).contains("2000000000"))
            EXPECT_EQ(allowed.size(), 1000) << "a damaged range is cut";
        else
            EXPECT_TRUE(allowed.isEmpty());
        EXPECT_EQ(ReadDefaultPageCount(*ini, allowed), c.defaultCount) << c.pages;
    }
}

// Twenty spreads give 36, 38, 19 and 20 pages for layouts 0 to 3. That is 2*20-4, 2*20-2, 20-1 and
// 20.
TEST(BookFormat, PageCountsByLayout) {
    const int expected[] = {36, 38, 19, 20};
    for (int layout = 0; layout < 4; ++layout)
        EXPECT_EQ(PageCountOf(layout, 20), expected[layout]) << layout;
}

// projectlayout 0 to 3 is kept as written, and 7 falls back to 0. Layouts 1 and 3 are single-page
// and have no spine whatever [cover] nospine says; layouts 0 and 2 follow nospine.
TEST(BookFormat, StyleOptionsAndTheSpine) {
    const struct {
        const char *style;
        quint8 layout;
        bool singlePage;
        bool noSpine;
    } cases[] = {
        {"[options]\nprojectlayout=0\n[cover]\nnospine=0\n", 0, false, false},
        {"[options]\nprojectlayout=1\n[cover]\nnospine=0\n", 1, true, true},
        {"[options]\nprojectlayout=2\n[cover]\nnospine=1\n", 2, false, true},
        {"[options]\nprojectlayout=3\n", 3, true, true},
        {"[options]\nprojectlayout=7\n", 0, false, false},
    };
    for (const auto &c : cases) {
        TFBBookFormat f;
        ReadStyleOptions(*Ini(c.style), f);
        EXPECT_EQ(f.ProjectLayout, c.layout) << c.style;
        EXPECT_EQ(f.SinglePageLayout, c.singlePage) << c.style;
        EXPECT_EQ(f.NoSpine, c.noSpine) << c.style;
    }
    TFBBookFormat f;
    ReadStyleOptions(*Ini("[options]\ncenterzone=12.5\nbleeddistance=4\n"), f);
    EXPECT_EQ(f.CenterZone, 12.5f);
    EXPECT_EQ(f.BleedDistance, 4.0f);
}

// The controls list holds entries of the form section;key;value. a and d are written into the
// style, even into a [pages] section the style lacked. b aims at common/script in other letter
// case and must leave good.scrp in place. c has no fields and is skipped.
TEST(BookFormat, ProjectControlsOverrideTheStyleButNeverItsScript) {
    auto style = Ini("[common]\nscript=good.scrp\n[options]\ncenterzone=1\n");
    const TZuHashList controls = TZuHashList::CreateFromText(
        QStringLiteral("count=4|a=options;centerzone;7|b=COMMON;Script;../../evil|c=broken|d=pages;default;40"));
    ApplyControlOverrides(controls, *style);
    EXPECT_EQ(style->ReadString(QStringLiteral("options"), QStringLiteral("centerzone")), QLatin1String("7"));
    EXPECT_EQ(style->ReadString(QStringLiteral("pages"), QStringLiteral("default")), QLatin1String("40"));
    EXPECT_EQ(style->ReadString(QStringLiteral("common"), QStringLiteral("script")), QLatin1String("good.scrp"));
}

// The cover BleedX of 15 and the last argument of 8 feed the modes. Mode 1 takes the first field
// of the largest count's row (48: 14), subtracts 8 and halves it, giving 3. Mode 2 takes field 4
// of the current count (32: 9.5). Mode 3 subtracts the cover bleed from that, giving -5.5. Mode 0
// and an empty mode give 0.
TEST(BookFormat, DynamicBleedByMode) {
    TFBBookFormat f;
    f.Parts[spCover].BleedX = 15;
    const QStringList allowed{"24", "32", "48"};
    const struct {
        const char *mode;
        float expected;
    } cases[] = {
        {"1", (14.0f - 8.0f) / 2}, // the largest count's first field
        {"2", 9.5f},               // field 4 of the current count
        {"3", 9.5f - 15},
        {"0", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        const auto style = Ini((QByteArray("[spine]\ndynamicbleed=") + c.mode +
                                "\n24=7;6;8;16\n32=9;7;9;9.5\n48=14;10;13;14\n").constData());
        EXPECT_FLOAT_EQ(DynamicBleedOf(*style, f, allowed, 32, 8), c.expected) << c.mode;
    }
    const auto style = Ini("[spine]\ndynamicbleed=2\n");
    // Count 40 is not among the [spine] rows; in this style there are none at all, so mode 2 finds
    // nothing and yields 0.
    EXPECT_EQ(DynamicBleedOf(*style, f, allowed, 40, 8), 0.0f) << "no row for the count";
}
