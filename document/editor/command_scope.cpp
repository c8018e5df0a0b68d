/*
 * Brackets one element command in an editor action. The constructor opens the action and holds the
 * element's updates. The destructor releases the lock first, then runs the requested ending steps,
 * each guarded so a failing one does not stop the rest. Record writes undo data only while opened_
 * is set.
 */
#include "document/editor/command_scope.h"

#include "core/diagnostics/debug_log.h"
#include "document/elements/layout_object.h"

#include <exception>

TFBCommandScope::TFBCommandScope(TFBEdit &Edit, int Code, quint8 Steps, quint32 EndFlags, TFBLayoutObject *Lock)
    : edit_(Edit), lock_(Lock), steps_(Steps), endFlags_(EndFlags) {
    if (Code >= 0) {
        // EndAction is called at the end whenever BeginAction was called, whatever it returned;
        // its result only gates Record.
        begun_ = true;
        opened_ = edit_.BeginAction(Code);
    }
    if (lock_)
        lock_->BeginUpdate();
}

TFBCommandScope::~TFBCommandScope() {
    if (lock_)
        Guarded("CommandEnd unlock", [&] { lock_->EndUpdate(); });
    const auto endAction = [&] {
        if (begun_)
            Guarded("CommandEnd action", [&] { edit_.EndAction(endFlags_); });
    };
    // With ceEndFirst the order is end, repaint, thumbnail; without it the order is thumbnail,
    // repaint, end. ceModified always comes last.
    if (steps_ & ceEndFirst)
        endAction();
    if (steps_ & ceThumbnail && !(steps_ & ceEndFirst))
        Guarded("CommandEnd thumbnail", [&] { edit_.UpdateThumbnail(); });
    if (steps_ & ceRepaint)
        Guarded("CommandEnd repaint", [&] { edit_.RepaintView(); });
    if (steps_ & ceThumbnail && steps_ & ceEndFirst)
        Guarded("CommandEnd thumbnail", [&] { edit_.UpdateThumbnail(); });
    if (!(steps_ & ceEndFirst))
        endAction();
    if (steps_ & ceModified)
        Guarded("CommandEnd modified", [&] { edit_.SetModified(true, 0xFFFFFFFFu, -1); });
}

void TFBCommandScope::Record(int Kind, const QString &Data) {
    if (opened_)
        edit_.RecordUndo(1, Kind, Data);
}
