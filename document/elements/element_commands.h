#pragma once
// The per-element callbacks of the editor's loop that applies one change to
// a list of elements (ids joined with ";"): each gets the element, a code
// and an argument, and returns true to go on with the next element.

#include <QByteArray>

class TFBLayoutObject;

using TFBElementProc = bool (*)(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg);

// 0 reload with "reconfig"; 1 new style text (UTF-8).
bool CalendarCommandProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg);
// 0 toggle mirroring (flags, default 0); 1 transparency (default 255);
// 2 new style text.
bool ClipartCommandProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg);
// 0 "alignment;dx;dy" (defaults 5, 0, 0); 1 number format (default 0);
// 2 style name; 4 reload; 3 nothing.
bool PageNumberCommandProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg);
// 0 removes the element's record from its page and frees it: Element is gone
// afterwards.
bool DeleteObjectProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg);
