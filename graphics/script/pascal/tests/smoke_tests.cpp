/*
 * Compiles and runs a loop that prints i * 2 for i from 1 to 3 through a host-registered Writeln,
 * then checks the three collected lines.
 */
#include "graphics/script/pascal/pascal_script.h"

#include <gtest/gtest.h>

TEST(PascalSmoke, Hello) {
    pascal::Script s;
    QStringList out;
    s.SetRegistration([&](pascal::Registrar &r) {
        r.AddRoutine(QStringLiteral("procedure Writeln(const AValue: string);"), [&](pascal::NativeCall &c) {
            out << c.Str(0);
            return pascal::Value();
        });
    });
    s.SetSource(QStringLiteral("var i: Integer; begin for i := 1 to 3 do Writeln(IntToStr(i * 2)); end."));
    // Compile must succeed before Execute is called; on failure the first compiler message is
    // printed.
    ASSERT_TRUE(s.Compile()) << s.Messages().value(0).ToString().toStdString();
    ASSERT_TRUE(s.Execute()) << s.LastError().toStdString();
    EXPECT_EQ(out, QStringList({"2", "4", "6"}));
}
