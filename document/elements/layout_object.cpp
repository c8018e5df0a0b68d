#include "document/elements/layout_object.h"

#include "document/model/object_ini.h"

void TFBLayoutObject::SetTransparency(int Value) {
    Transparency = Value;
    if (Ini)
        Ini->WriteValue(QStringLiteral("transparency"), Value);
}

void TFBLayoutObject::Reload() {
    if (UpdateLock <= 0)
        LoadFromIni(QString());
}
