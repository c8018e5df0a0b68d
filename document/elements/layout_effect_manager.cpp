#include "document/elements/layout_effect_manager.h"

#include "document/elements/layout_object.h"
#include "document/model/object_ini.h"
#include "document/model/object_ini_keys.h"

void TFBLayoutEffectManager::RemoveAll() {
    if (!Owner || !Owner->Ini)
        return;
    for (int slot = 0; slot < 4; ++slot) {
        Owner->Ini->DeleteKey(objectkeys::Effect(slot));
        Owner->Ini->DeleteKey(objectkeys::EffectParams(slot));
    }
}
