/*
 * Runs the modal text editor on a text element or a spine and, after OK, writes the form's state
 * back through the project editor. EditTextObject and EditSpineText pick a measuring device with
 * TextEditorDevice, then load, size and run the form. While the form still exists, they copy its
 * RTF, alignment, options and spelling warning into a TTextEditResult. The Apply functions set
 * options and alignment and run the text or spine command inside one TFBCommandScope. Only after
 * that command do they touch the spelling warning bit.
 */
#include "editors/text/text_editor_entry.h"

#include "core/diagnostics/debug_log.h"
#include "core/util/printer_dc.h"
#include "document/editor/command_scope.h"
#include "document/editor/fb_edit.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/object_ini.h"
#include "graphics/richtext/rtf_tools.h"

#include <QCoreApplication>

namespace {

// Keep, or a missing ini, leaves the warnings as they are. Set ORs the spelling bit in, and any
// other value masks it out; the other warning bits are kept either way.
void ApplyWarning(TFBObjectIni *Ini, TSpellingWarning Warning) {
    if (!Ini || Warning == TSpellingWarning::Keep)
        return;
    const TFBWarningStates bit = WarningBit(wlSpelling);
    Ini->SetWarnings(Warning == TSpellingWarning::Set ? Ini->Warnings | bit : Ini->Warnings & ~bit);
}

TTextEditResult ResultOf(const TfrmTextEditor &Form) {
    TTextEditResult r;
    // The RTF is ASCII with escapes; the command takes it as text.
    r.Rtf = QString::fromLatin1(Form.EditorRtf());
    r.VerticalAlignment = Form.VerticalAlignment;
    r.Options = Form.TextOptions;
    r.Warning = Form.SpellingWarning;
    return r;
}

} // namespace

// Each weak pointer is tried in turn, and an expired one moves on to the next. Only when all three
// are gone is a new 300 dpi device made, owned by the returned pointer alone.
std::shared_ptr<const TPrinterDC> TextEditorDevice(const std::weak_ptr<const TPrinterDC> &ElementDevice) {
    if (auto dc = ElementDevice.lock())
        return dc;
    if (auto dc = RtfEngineReferenceDC().lock())
        return dc;
    if (auto dc = CachedPrinterDC().lock())
        return dc;
    DebugLog(QStringLiteral("TextEditor: no reference printer, measuring at 300 dpi"));
    return std::make_shared<TPrinterDC>(QString(), 300);
}

void ApplyTextEditResult(TFBEdit &Edit, TFBTextObject *Text, const TTextEditResult &Result) {
    if (!Text)
        return;
    TFBObjectIni *ini = Text->Ini;
    // One step: the text command inside takes part in this action.
    TFBCommandScope scope(Edit, 30, ceRepaint, 6);
    scope.Record(2, ini ? ini->Id : QString());
    Text->Options = Result.Options;
    // Out-of-range values are pulled into 0..2 before narrowing to quint8, so 5 becomes 2 and -1
    // becomes 0.
    Text->SetVerticalAlignment(static_cast<quint8>(std::clamp(Result.VerticalAlignment, 0, 2)));
    Edit.TextCommand(5, Result.Rtf, Text);
    // After the command, whose warning update keeps this bit.
    ApplyWarning(ini, Result.Warning);
}

void ApplySpineEditResult(TFBEdit &Edit, TFBSpineObject *Spine, const TTextEditResult &Result) {
    if (!Spine)
        return;
    TFBObjectIni *ini = Spine->Ini;
    TFBCommandScope scope(Edit, 35, ceRepaint, 6);
    scope.Record(2, ini ? ini->Id : QString());
    Spine->Options = Result.Options;
    Edit.SpineCommand(4, Result.Rtf, Spine);
    ApplyWarning(ini, Result.Warning);
}

bool EditTextObject(TFBEdit &Edit, TFBTextObject *Text, QWidget *Parent) {
    if (!Text)
        return false;
    bool ok = false;
    {
        // The braces destroy the form before processEvents runs, so ResultOf has to read the form
        // inside them.
        TfrmTextEditor form(TextEditorDevice(Text->RenderData.ReferenceDC), Parent);
        form.LoadTextElement(*Text);
        form.SizeForm();
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            ApplyTextEditResult(Edit, Text, ResultOf(form));
    }
    QCoreApplication::processEvents();
    return ok;
}

bool EditSpineText(TFBEdit &Edit, TFBSpineObject *Spine, QWidget *Parent) {
    if (!Spine)
        return false;
    bool ok = false;
    {
        TfrmTextEditor form(TextEditorDevice(Spine->RenderData.ReferenceDC), Parent);
        form.LoadSpineElement(*Spine);
        form.SizeForm();
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            ApplySpineEditResult(Edit, Spine, ResultOf(form));
    }
    QCoreApplication::processEvents();
    return ok;
}
