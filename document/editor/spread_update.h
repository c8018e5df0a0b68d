#pragma once
// Begins the editor's and the navigator strip's updates for a scope and
// ends them in reverse order.

#include "document/editor/fb_edit.h"
#include "document/editor/spread_navigator.h"

class TFBSpreadUpdate {
public:
    explicit TFBSpreadUpdate(TFBEdit &Edit) : edit_(Edit) {
        edit_.BeginUpdate();
        if (edit_.Navigator)
            edit_.Navigator->BeginUpdate();
    }
    ~TFBSpreadUpdate() {
        if (edit_.Navigator)
            edit_.Navigator->EndUpdate(false, true);
        edit_.EndUpdate();
    }
    TFBSpreadUpdate(const TFBSpreadUpdate &) = delete;
    TFBSpreadUpdate &operator=(const TFBSpreadUpdate &) = delete;

private:
    TFBEdit &edit_;
};
