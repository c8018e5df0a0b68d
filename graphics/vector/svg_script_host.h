#pragma once
// The script host of vector documents over the program's script engine:
// an element's script text is a call of a routine of the engine's script.

#include "graphics/vector/svg_image.h"

class TZuScriptEngine;

class TSVGEngineScriptHost : public TSVGScriptHost {
public:
    // The engine is observed; it must outlive the host.
    explicit TSVGEngineScriptHost(TZuScriptEngine &Engine) : engine_(Engine) {}

    // Nothing while the engine holds no script; otherwise the routine's
    // result (nothing when the call fails).
    QVariant EvaluateExpression(TSVGObject *Obj, const QString &Expr) override;

private:
    TZuScriptEngine &engine_;
};
