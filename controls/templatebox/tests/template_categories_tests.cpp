// Categories of the template box: key matching, naming from format.data,
// order, customisation lines, moves and deleting a user's category.

#include "controls/templatebox/template_categories.h"
#include "controls/templatebox/template_files_io.h"
#include "controls/templatebox/tests/template_fixtures.h"
#include "core/util/codepage.h"

#include <QFileInfo>

namespace {

QStringList Keys(const TTemplateCategories &c) {
    QStringList keys;
    for (int i = 0; i < c.Count(); ++i)
        keys << c.Items(i)->Key;
    return keys;
}

TEST(TemplateCategories, KeysFallIntoTheirCategory) {
    TTemplateCategories c;
    // "$" first, as sorting puts it: it must not take the longer keys.
    for (const char *key : {"$", "01family", "02travel", "ab", "x", "plain"})
        c.Add(QLatin1String(key), QString());
    const struct {
        const char *key;
        const char *category; // null: none
    } cases[] = {
        {"$", "$"},
        {"family", "01family"},
        {"FAMILYtrip", "01family"}, // the stem begins the key, without regard to case
        {"travel", "02travel"},
        {"ab", "ab"},   // a key that is only a prefix matches itself...
        {"abc", nullptr}, // ...and nothing longer
        {"x", "x"},
        {"X", nullptr}, // short keys compare exactly
        {"tra", nullptr},
        {"plain", "plain"}, // no name line gave it a prefix: its own key finds it
        {"Plain", "plain"},
        {"", nullptr},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.key);
        const TTemplateCategoryItem *item = c.FindCategory(QLatin1String(t.key));
        if (!t.category) {
            EXPECT_EQ(item, nullptr);
        } else {
            ASSERT_TRUE(item) << "no category";
            EXPECT_EQ(item->Key, QLatin1String(t.category));
        }
    }
    // The empty key is a category of its own once made.
    c.Add(QString(), QString());
    ASSERT_TRUE(c.FindCategory(QString()));
    EXPECT_TRUE(c.FindCategory(QString())->Key.isEmpty());
}

TEST(TemplateCategories, NamesComeFromTheLinesOfTheGroup) {
    TCategoryNames names;
    names.Lines = {QStringLiteral("$;All;הכל"), QStringLiteral("01family;Family;משפחה"),
                   QStringLiteral("02travel;Travel"), QStringLiteral("03;Nothing after the prefix")};
    const struct {
        const char *key;
        int language;
        const char *newKey;
        QString caption;
    } cases[] = {
        {"family", 0, "01family", QStringLiteral("Family")},
        {"family", 1, "01family", QStringLiteral("משפחה")},
        {"$", 1, "$", QStringLiteral("הכל")},
        {"nature", 0, "nature", QStringLiteral("Nature")},
        {"travel", 1, "02travel", QStringLiteral("Travel")}, // no Hebrew caption: the default
        {"t", 0, "t", QStringLiteral("T")},
        {"0", 0, "0", QStringLiteral("Family")}, // short keys: a line that begins with them
        {"", 0, "", QString()},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string(t.key) + " " + std::to_string(t.language));
        const auto [key, caption] = NameCategory(QLatin1String(t.key), names, t.language);
        EXPECT_EQ(key, QLatin1String(t.newKey));
        EXPECT_EQ(caption, t.caption);
    }
    // A line without a key names the templates without a category.
    names.Lines.prepend(QStringLiteral(";Other;אחר"));
    EXPECT_EQ(NameCategory(QString(), names, 1), (std::pair{QString(), QStringLiteral("אחר")}));
}

class CategoryFiles : public vtest::TempDirTest {};

TEST_F(CategoryFiles, CaptionsAreUtf8InAnAnsiFile) {
    // A key in Windows-1252 makes the file ANSI; the captions stay UTF-8.
    const QByteArray text = QByteArray("[categories_cover]\r\ncount=1\r\n0=01caf\xE9;Caf") + "\xC3\xA9" +
                            ";" + QStringLiteral("קפה").toUtf8() + "\r\n";
    vtest::WriteFileBytes(Path("format.data"), text);
    SetAnsiCodePage(1252);
    const auto names = ReadCategoryNames(Path("format.data"), QStringLiteral("cover"));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->AnsiCodePage, 1252);
    const auto [key, caption] = NameCategory(QStringLiteral("café"), *names, 1);
    EXPECT_EQ(key, QStringLiteral("01café"));
    EXPECT_EQ(caption, QStringLiteral("קפה"));
    EXPECT_EQ(NameCategory(QStringLiteral("café"), *names, 0).second, QStringLiteral("Café"));
    EXPECT_FALSE(ReadCategoryNames(Path("missing.data"), QStringLiteral("cover")));
}

TEST(TemplateCategories, SortIsOrdinalOnTheKeys) {
    TTemplateCategories c;
    for (const char *key : {"b", "a", "B", "1x", "$", ""})
        c.Add(QLatin1String(key), QString());
    c.Sort();
    EXPECT_EQ(Keys(c), (QStringList{"", "$", "1x", "B", "a", "b"}));
}

TEST(TemplateCategories, CustomisationLinesPlaceCategories) {
    TTemplateCategories c;
    for (const char *key : {"a", "b", "c"})
        c.Add(QLatin1String(key), QStringLiteral("old"));
    c.ApplyCategoryLine(0, QStringLiteral("c;0;1;Zeh; with a semicolon"));
    EXPECT_EQ(Keys(c), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(c.Items(0)->Caption, QStringLiteral("Zeh; with a semicolon"));
    EXPECT_FALSE(c.Items(0)->Visible);
    EXPECT_TRUE(c.Items(0)->Fixed);
    c.ApplyCategoryLine(1, QStringLiteral("N;1;0;New"));
    EXPECT_EQ(Keys(c), (QStringList{"c", "N", "a", "b"}));
    EXPECT_FALSE(c.Items(1)->Fixed);
    // Past the end of the list: at its end.
    c.ApplyCategoryLine(17, QStringLiteral("a;1;1;A"));
    EXPECT_EQ(Keys(c), (QStringList{"c", "N", "b", "a"}));
    // The key is compared exactly, not by the matching rule.
    c.ApplyCategoryLine(0, QStringLiteral("A;1;1;Upper"));
    EXPECT_EQ(Keys(c), (QStringList{"A", "c", "N", "b", "a"}));
}

TEST(TemplateCategories, MoveTemplateNeedsTwoDifferentCategories) {
    TTemplateCategories c;
    TTemplateCategoryItem *family = c.Add(QStringLiteral("01family"), QString());
    c.Add(QStringLiteral("02travel"), QString());
    TZuTemplate *t = family->Add();
    t->Category = QStringLiteral("01family");
    EXPECT_FALSE(c.MoveTemplate(QStringLiteral("family"), QStringLiteral("nowhere"), t));
    EXPECT_FALSE(c.MoveTemplate(QStringLiteral("family"), QStringLiteral("familyx"), t));
    EXPECT_FALSE(t->Modified);
    ASSERT_TRUE(c.MoveTemplate(QStringLiteral("family"), QStringLiteral("travel"), t));
    EXPECT_EQ(c.CategoryOf(t)->Key, QStringLiteral("02travel"));
    EXPECT_EQ(t->Category, QStringLiteral("travel"));
    EXPECT_TRUE(t->Modified);
    EXPECT_EQ(family->Count(), 0);
}

TEST_F(CategoryFiles, DeletingAUserCategoryReturnsBuiltInsAndDeletesTheUsersFiles) {
    const QString user = Path("user");
    for (const char *file : {"mine.data", "mine.thumb", "mine.image", "*.data", "*.thumb", "mine2.data",
                             "mine.data.bak", "other.data"})
        vtest::WriteFileBytes(user + u'/' + QLatin1String(file), "x");
    // Outlives the categories: their end frees the remaining records through the hook.
    std::vector<const TZuTemplate *> freed;
    TTemplateCategories c;
    c.SetFreeHook([&](const TZuTemplate *t) { freed.push_back(t); });
    c.Add(QStringLiteral("01family"), QStringLiteral("Family"));
    TTemplateCategoryItem *mine = c.Add(QStringLiteral("M"), QStringLiteral("Mine"));
    TZuTemplate *builtIn = mine->Add();
    builtIn->BuiltIn = true;
    builtIn->OriginalCategory = QStringLiteral("family");
    // A built-in whose own category is gone gets one again.
    TZuTemplate *lost = mine->Add();
    lost->BuiltIn = true;
    lost->OriginalCategory = QStringLiteral("sea");
    TZuTemplate *own = mine->Add();
    own->BaseName = user + QStringLiteral("/mine");
    TZuTemplate *star = mine->Add();
    star->BaseName = user + QStringLiteral("/*");
    c.DeleteCategory(mine);

    EXPECT_EQ(Keys(c), (QStringList{"01family", "sea"}));
    EXPECT_EQ(c.CategoryOf(builtIn), c.Items(0));
    EXPECT_EQ(builtIn->Category, QStringLiteral("01family"));
    EXPECT_TRUE(builtIn->Modified);
    EXPECT_EQ(c.CategoryOf(lost), c.Items(1));
    EXPECT_EQ(freed, (std::vector<const TZuTemplate *>{own, star}));
    for (const char *gone : {"mine.data", "mine.thumb", "mine.image", "*.data", "*.thumb"})
        EXPECT_FALSE(QFileInfo::exists(user + u'/' + QLatin1String(gone))) << gone;
    // Literal names: neither another template nor a longer extension goes.
    for (const char *kept : {"mine2.data", "mine.data.bak", "other.data"})
        EXPECT_TRUE(QFileInfo::exists(user + u'/' + QLatin1String(kept))) << kept;
}

} // namespace
