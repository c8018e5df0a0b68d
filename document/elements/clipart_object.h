#pragma once
// Elements that show a vector drawing: clip art, calendars and page numbers.
// What the editor's per-element commands call on them; the drawing itself
// and its files are the clip-art element unit's.

#include "document/elements/layout_object.h"

class TFBClipartObjectBase : public TFBLayoutObject {
public:
    using TFBLayoutObject::TFBLayoutObject;
    // Stores the drawing with new style sheets (recolouring, calendar styles).
    virtual void SaveClipartData(const QString &StyleText) = 0;
};

class TFBClipartObject : public TFBClipartObjectBase {
public:
    using TFBClipartObjectBase::TFBClipartObjectBase;
    // Flag 1 toggles left-right, flag 2 top-bottom mirroring.
    virtual void ToggleMirror(int Flags) = 0;
};

class TFBPageNumberObject : public TFBClipartObjectBase {
public:
    using TFBClipartObjectBase::TFBClipartObjectBase;
    // Each stores the value and reloads when it changed.
    virtual void SetAlignment(int Value) = 0;
    virtual void SetDistance(float X, float Y) = 0;
    virtual void SetFormat(int Value) = 0;
    virtual void SetStyle(const QString &Name) = 0;
};
