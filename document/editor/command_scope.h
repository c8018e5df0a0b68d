#pragma once
// What every element command shares: its target (the given element, else
// the hovered one when that is a real element of the kind) and its end,
// which runs when the command's scope is left, also by an exception, so
// that a failing element operation still ends its action and refreshes the
// view before the error reaches the caller.

#include "core/diagnostics/debug_log.h"
#include "document/editor/fb_edit.h"

#include <exception>

// Runs one step of an ending: a failure is logged and does not stop the
// steps after it nor replace the error that is on its way to the caller.
template <class F>
void Guarded(const char *What, F &&Step) {
    try {
        Step();
    } catch (const std::exception &e) {
        DebugLog(QLatin1String(What) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        DebugLog(QLatin1String(What) + QStringLiteral(": unknown error"));
    }
}

// The element a command works on: Element, or the hovered element when it
// is a real element of kind T (never a pseudo-target); none otherwise.
template <class T>
T *CommandTarget(const TFBEdit &Edit, T *Element) {
    if (Element)
        return Element;
    return Edit.Hover.IsElement() ? dynamic_cast<T *>(Edit.Hover.Object) : nullptr;
}

// Steps of a command's end.
enum TFBCommandEndStep : quint8 {
    ceThumbnail = 1, // renew the current spread's thumbnail
    ceRepaint = 2,   // repaint the view
    ceModified = 4,  // the project is modified (all parts) once the action ended
    ceEndFirst = 8,  // end the action before the other steps, not after them
};

class TFBCommandScope {
public:
    // Opens action Code (none when Code < 0: no undo step); Lock, when
    // given, holds the element's updates until the end.
    TFBCommandScope(TFBEdit &Edit, int Code, quint8 Steps, quint32 EndFlags = 0,
                    TFBLayoutObject *Lock = nullptr);
    // The end: the lock released, then the steps and the action's end in
    // their order. Never raises.
    ~TFBCommandScope();
    TFBCommandScope(const TFBCommandScope &) = delete;
    TFBCommandScope &operator=(const TFBCommandScope &) = delete;

    // Writes the undo step when this scope opened the outermost action.
    void Record(int Kind, const QString &Data);
    // Changes what the end does (a command that knows it only later).
    void SetEnding(quint8 Steps, quint32 EndFlags) {
        steps_ = Steps;
        endFlags_ = EndFlags;
    }
    bool Opened() const { return opened_; }

private:
    TFBEdit &edit_;
    TFBLayoutObject *lock_;
    quint8 steps_;
    quint32 endFlags_;
    bool begun_ = false;
    bool opened_ = false;
};
