/*
 * Evaluates an element's script text as a routine call on the engine, returning its result.
 */
#include "graphics/vector/svg_script_host.h"

#include "graphics/script/script_engine.h"

QVariant TSVGEngineScriptHost::EvaluateExpression(TSVGObject *, const QString &Expr) {
    QVariant result;
    if (!engine_.IsScriptEmpty())
        engine_.CallFunction(Expr, result);
    return result;
}
