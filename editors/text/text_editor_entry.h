#pragma once
// Entry points of the text editor. The tools panel and the main window call
// them with the open project's editor and the window the editor is modal
// to; nothing else of theirs is needed.
//
//   if (EditTextObject(*frmMain->Editor, text, frmMain)) ...   // a text element
//   if (EditSpineText(*frmMain->Editor, spine, frmMain)) ...   // the book's spine
//
// Each shows the modal editor on the element and, on OK, hands the RTF back
// as one undo step of the project editor (text command 5 or spine command
// 4, with the vertical alignment, the options and the spelling warning).
// True after OK, false after Cancel.

#include "editors/text/text_editor.h"

#include <QString>

class QWidget;
class TFBEdit;
class TFBSpineObject;
class TFBTextObject;

bool EditTextObject(TFBEdit &Edit, TFBTextObject *Text, QWidget *Parent = nullptr);
bool EditSpineText(TFBEdit &Edit, TFBSpineObject *Spine, QWidget *Parent = nullptr);

// What an editing run hands back.
struct TTextEditResult {
    QString Rtf; // empty clears the element
    int VerticalAlignment = 1;
    quint8 Options = 0;
    TSpellingWarning Warning = TSpellingWarning::Keep;
};

// The result into the element as one undo step: undoing it brings back
// text, alignment, options and warning together.
void ApplyTextEditResult(TFBEdit &Edit, TFBTextObject *Text, const TTextEditResult &Result);
void ApplySpineEditResult(TFBEdit &Edit, TFBSpineObject *Spine, const TTextEditResult &Result);

// The reference printer of the element's text: the one it was laid out on,
// else the engine's, else a measuring device of the default resolution.
std::shared_ptr<const TPrinterDC> TextEditorDevice(const std::weak_ptr<const TPrinterDC> &ElementDevice);
