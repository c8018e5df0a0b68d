// Element scripts run through the program's script engine.

#include "graphics/vector/tests/svg_test_support.h"

#include "graphics/script/script_engine.h"
#include "graphics/vector/svg_script_host.h"
#include "tests/support/test_support.h"

using namespace svgtest;

namespace {

TEST(SvgScriptEngine, ElementScriptsCallRoutinesOfTheEngine) {
    TZuScriptEngine engine;
    TSVGEngineScriptHost host(engine);
    TSVG_GDI doc;
    doc.SetScriptHost(&host);
    // Without a script nothing is asked of the engine.
    Load(doc, Svg("<text script=\"Caption\">kept</text>"));
    EXPECT_EQ(As<TSVGObjectText>(doc, 0)->Text, "kept");

    engine.GetScriptLines() = QStringLiteral(
        "function Caption: string; begin Result := 'From the script'; end;\n"
        "function Colour(n: Integer): string; begin Result := '<x fill=\"#00' + IntToStr(n) + '00\"/>'; end;\n"
        "begin end.").split(u'\n');
    ASSERT_TRUE(engine.Compile()) << engine.Messages.join('\n').toStdString();
    Load(doc, Svg("<text script=\"Caption\"/><rect script=\"Colour(42)\" fill=\"#ff0000\"/>"));
    EXPECT_EQ(As<TSVGObjectText>(doc, 0)->Text, "From the script");
    EXPECT_EQ(doc.ObjectAt(1)->Fill, "#004200"); // the script has the last word
}

} // namespace
