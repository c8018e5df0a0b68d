#include "core/util/errors.h"
#include "core/util/lists.h"
#include "core/util/tests/german_locale.h"

#include "core/util/tests/qt_print.h"
#include "tests/support/test_support.h"

namespace {

TEST(HashList, TextFormRoundTripAndCase) {
    TZuHashList l = TZuHashList::CreateFromText(QStringLiteral("A=1|b=2"));
    EXPECT_EQ(l.GetText(), QStringLiteral("a=1|b=2"));
    EXPECT_EQ(l.GetValue(QStringLiteral("A")), QString());
    EXPECT_EQ(l.GetValue(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(l.GetValueDef(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(l.GetValueDef(QStringLiteral("c"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(l.IndexOf(QStringLiteral("B")), 1);
}

TEST(HashList, SetTextPieces) {
    const struct { const char *text; const char *result; int count; } cases[] = {
        {"a=1||b=2", "a=1|b=2", 2},
        {"", "", 0},
        {"|a=1|", "a=1", 1},
        {"data=QUJD==", "data=QUJD==", 1},
        {"k=x=y", "k=x=y", 1},
        {"k==|a=b and c=d", "k==|a=b and c=d", 2},
        {"flag", "flag=", 1},
        {"a=1|A=2", "a=2", 1},
        {"=v|b=", "=v|b=", 2},
    };
    for (const auto &c : cases) {
        TZuHashList l;
        l.SetText(QStringLiteral("old=1"));
        l.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(l.GetText(), QString::fromLatin1(c.result)) << c.text;
        EXPECT_EQ(l.Count(), c.count) << c.text;
    }
}

TEST(HashList, SetValueIgnoresEmptyValuesAndDropsEmptyNames) {
    TZuHashList l = TZuHashList::CreateFromText(QStringLiteral("a=1|=z"));
    ASSERT_EQ(l.Count(), 2);
    l.SetValue(QStringLiteral("a"), QString());
    EXPECT_EQ(l.GetText(), QStringLiteral("a=1")); // a kept, the nameless pair gone
    l.SetValue(QStringLiteral("B"), QStringLiteral("2"));
    l.SetValue(QStringLiteral("a"), QStringLiteral("3"));
    EXPECT_EQ(l.GetText(), QStringLiteral("a=3|b=2"));
    l.Delete(QStringLiteral("A"));
    EXPECT_EQ(l.GetText(), QStringLiteral("b=2"));
}

TEST(HashList, SetVariantKinds) {
    GermanLocale german; // the decimal comma must not show up
    TZuHashList l;
    l.SetVariant(QStringLiteral("i"), 42);
    l.SetVariant(QStringLiteral("d"), 2.5);
    l.SetVariant(QStringLiteral("q"), 0.25);
    l.SetVariant(QStringLiteral("f"), 0.1f);
    l.SetVariant(QStringLiteral("s"), QStringLiteral("x|y"));
    l.SetVariant(QStringLiteral("e"), 1e-6);
    l.SetVariant(QStringLiteral("i"), QVariant::fromValue(true)); // another kind: unchanged
    l.SetVariant(QStringLiteral("n"), QVariant());                // new pair keeps an empty value
    EXPECT_EQ(l.GetText(), QStringLiteral("i=42|d=2.5|q=0.25|f=0.100000001490116|s=x|y|e=1E-6|n="));
}

TEST(HashList, GetFloat) {
    TZuHashList l = TZuHashList::CreateFromText(QStringLiteral("a=12.5|b=12,5|c=|d= 3|e=1x"));
    EXPECT_EQ(l.GetFloat(QStringLiteral("a")), 12.5);
    EXPECT_EQ(l.GetFloat(QStringLiteral("b")), 0);
    EXPECT_EQ(l.GetFloat(QStringLiteral("c")), 0);
    EXPECT_EQ(l.GetFloat(QStringLiteral("d")), 3);
    EXPECT_EQ(l.GetFloat(QStringLiteral("e")), 0);
    EXPECT_EQ(l.GetFloat(QStringLiteral("missing")), 0);
}

TEST(HashList, ElementsAndAssign) {
    TZuHashList l = TZuHashList::CreateFromText(QStringLiteral("a=1|b=2"));
    THashElement e{QStringLiteral("keep"), QStringLiteral("me")};
    l.GetElement(5, e);
    EXPECT_EQ(e.Name, QStringLiteral("keep"));
    l.GetElement(1, e);
    EXPECT_EQ(e.Name + e.Value, QStringLiteral("b2"));
    QString n = QStringLiteral("n"), v = QStringLiteral("v");
    l.GetPair(-1, n, v);
    EXPECT_EQ(n + v, QStringLiteral("nv"));
    TZuHashList copy = TZuHashList::CreateFromText(QStringLiteral("z=9"));
    copy.Assign(l);
    EXPECT_EQ(copy.GetText(), QStringLiteral("a=1|b=2"));
    copy.Assign(copy);
    EXPECT_EQ(copy.GetText(), QStringLiteral("a=1|b=2"));
}

struct Obj {
    int id;
};

TEST(IntegerObjectList, SortsByKeyAndNeverOwnsObjects) {
    Obj a{1}, b{2}, c{3};
    TIntegerObjectList<Obj> list;
    EXPECT_EQ(list.Add(3, &c), 0);
    list.Add(1, &a);
    list.Add(2, &b);
    list.Sort();
    QList<Obj *> out{&c};
    list.GetObjects(out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0]->id * 100 + out[1]->id * 10 + out[2]->id, 123);
    list.Sort([](const auto &x, const auto &y) { return CompareIntegerKeys(y, x); });
    list.GetObjects(out);
    EXPECT_EQ(out[0]->id, 3);
    // An inconsistent compare function must not corrupt anything.
    for (int i = 0; i < 100; ++i)
        list.Add(i % 7, &a);
    list.Sort([](const auto &, const auto &) { return -1; });
    list.Sort([](const auto &x, const auto &y) { return (x.Key + y.Key) % 3 - 1; });
    EXPECT_EQ(list.Count(), 103);
    list.Clear();
    list.GetObjects(out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(a.id + b.id + c.id, 6); // objects alive and untouched
    TIntegerObjectList<Obj> empty;
    empty.Sort();
}

TEST(IntegerList, BoundsError) {
    TZuIntegerList l({4, 5});
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetItem(1), 5);
    for (int bad : {-1, 2}) {
        try {
            l.GetItem(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const EZuError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("TZuIntegerList out of bounds: ") + QString::number(bad));
        }
    }
}

} // namespace
