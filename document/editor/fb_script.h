#pragma once
// TFBScript: the editor's script engine. Besides the host's routines it
// knows the element kinds, the element states and the routine that adds an
// element to the project, so that style scripts can build pages. Its
// translations come from the edition's custom strings ({customlng}).

#include "graphics/script/script_engine.h"

class TFBEdit;

// A state set as scripts spell it (ordinals of the script's
// TFBLayoutObjectState) as the elements' state bits; the script offers no
// grid snap and no layout-assignment lock.
quint32 ScriptStatesToObjectStates(quint32 ScriptStates);

class TFBScript : public TZuScriptEngine {
public:
    explicit TFBScript(TFBEdit *Edit);
    void RegisterHostFunctions(pascal::Registrar &r) override;

    TFBEdit *Edit = nullptr; // the owner
};
