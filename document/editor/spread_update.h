#pragma once
// Updates of the editor and of the navigator strip for a scope: begun on
// construction, ended on destruction (also when an exception leaves).

#include "document/editor/fb_edit.h"
#include "document/editor/spread_navigator.h"
#include "platform/graphics32/image32.h"

class TFBEditorUpdate {
public:
    explicit TFBEditorUpdate(TFBEdit &Edit) : edit_(Edit) { edit_.BeginUpdate(); }
    ~TFBEditorUpdate() { edit_.EndUpdate(); }
    TFBEditorUpdate(const TFBEditorUpdate &) = delete;
    TFBEditorUpdate &operator=(const TFBEditorUpdate &) = delete;

private:
    TFBEdit &edit_;
};

// The view's repaints of the scope gathered into one (none without a view).
class TFBViewUpdate {
public:
    explicit TFBViewUpdate(TImage32 *View) : view_(View) {
        if (view_)
            view_->BeginUpdate();
    }
    ~TFBViewUpdate() {
        if (view_)
            view_->EndUpdate();
    }
    TFBViewUpdate(const TFBViewUpdate &) = delete;
    TFBViewUpdate &operator=(const TFBViewUpdate &) = delete;

private:
    TImage32 *view_;
};

class TFBStripUpdate {
public:
    explicit TFBStripUpdate(TFBEdit &Edit) : strip_(Edit.Navigator) {
        if (strip_)
            strip_->BeginUpdate();
    }
    ~TFBStripUpdate() {
        if (strip_)
            strip_->EndUpdate(false, true);
    }
    TFBStripUpdate(const TFBStripUpdate &) = delete;
    TFBStripUpdate &operator=(const TFBStripUpdate &) = delete;

private:
    IFBSpreadNavigator *strip_;
};

// Both: the strip's update ends first.
class TFBSpreadUpdate {
public:
    explicit TFBSpreadUpdate(TFBEdit &Edit) : editor_(Edit), strip_(Edit) {}

private:
    TFBEditorUpdate editor_;
    TFBStripUpdate strip_;
};

// A batch for the scope: records loaded meanwhile take back their own place
// in the z-order and leave the others' places as they are.
class TFBBatchState {
public:
    explicit TFBBatchState(TFBEdit &Edit) : edit_(Edit), busy_(static_cast<quint8>(Edit.BusyState())) {
        edit_.SetBusyState(bsBatch);
    }
    ~TFBBatchState() { edit_.SetBusyState(busy_); }
    TFBBatchState(const TFBBatchState &) = delete;
    TFBBatchState &operator=(const TFBBatchState &) = delete;

private:
    TFBEdit &edit_;
    quint8 busy_;
};
