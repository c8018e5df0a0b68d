// The editor's commands on clip art, layout effects, page numbers and
// calendars, and the batch that runs one per-element callback over a list of
// elements under the progress window.
//
// The batch keeps only the ids: a callback may free its element (deleting
// removes the record from its page), so every id is looked up afresh on its
// spread and nothing of an element is touched after its callback.

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/util/codepage.h"
#include "core/util/numbers.h"
#include "core/util/progress_window.h"
#include "core/util/text_values.h"
#include "document/editor/command_scope.h"
#include "document/editor/fb_script.h"
#include "document/editor/spread_navigator.h"
#include "document/editor/spread_update.h"
#include "document/elements/clipart_object.h"
#include "document/elements/element_commands.h"
#include "document/elements/layout_effect_manager.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

#include <cmath>
#include <exception>

namespace {

// Runs Fn at the end of the scope, also when an exception leaves it; an
// error of Fn itself is logged so that the first one propagates.
template <class F>
class TFinally {
public:
    explicit TFinally(F Fn) : fn_(std::move(Fn)) {}
    ~TFinally() {
        try {
            fn_();
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Finally: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            DebugLog(QStringLiteral("Finally: unknown error"));
        }
    }
    TFinally(const TFinally &) = delete;
    TFinally &operator=(const TFinally &) = delete;

private:
    F fn_;
};

int IntField(const QString &Text, int Default) {
    qint32 v = Default;
    return ParseIntText(Text.trimmed(), v) ? v : Default;
}

// The action codes of the object commands by command.
constexpr int kObjectActions[9] = {10, 9, 11, 15, 15, 16, 15, 15, 15};

// The end of the commands that change many elements or clip art: the action
// ends first, then repaint, thumbnail and the project modified.
constexpr quint8 kEndThenRefresh = ceEndFirst | ceRepaint | ceThumbnail | ceModified;

QString IdOf(const TFBLayoutObject &Element) { return Element.Ini ? Element.Ini->Id : QString(); }

} // namespace

// ---------------------------------------------------------------------------
// The batch

void TFBEdit::RunBatch(const QString &Names, bool (*Proc)(TFBLayoutObject *, quint8, const QByteArray &),
                       const QString &Status, const QString &Caption, const QByteArray &Arg, quint8 Command) {
    const QStringList names = Names.split(u';', Qt::SkipEmptyParts);
    // Each step is undone in the final step, in reverse order, also on error.
    TFBBatchState busy(*this);
    BeginUpdate();
    TFinally endUpdate([&] { EndUpdateAndRefresh(0); });
    IFBSpreadNavigator *strip = Navigator;
    if (strip)
        strip->BeginUpdate();
    TFinally endStrip([&] {
        if (strip)
            strip->EndUpdate(false, true);
    });
    RememberSelection(3);
    TFinally restore([&] { RestoreSelection(); });
    // The selection and hover are found again by id at the end: a callback
    // may free the element they point to.
    ClearSelection();
    SetPaintMode(3);
    TFinally paint([&] { SetPaintMode(1); });
    ShowProgressWindow(Caption, Status, nullptr, false);
    TFinally freeWindow([&] { FreeProgressWindow(); });

    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        TFBObjectIni *ini = nullptr;
        if (Proc && FindObjectIni(names[i], ini) && ini->Page) {
            int spread = -1;
            for (size_t s = 0; s < Spreads.size() && spread < 0; ++s) {
                const TFBSpreadPlace place = Spreads[s]->Place();
                if (place.LeftPage == ini->Page || place.RightPage == ini->Page)
                    spread = static_cast<int>(s);
            }
            if (spread >= 0) {
                if (spread != CurrentSpread || !ini->Layer) {
                    Navigate(spread);
                    // Showing the spread may have made its records anew.
                    ini = nullptr;
                    FindObjectIni(names[i], ini);
                }
                if (TFBLayoutObject *element = ini ? ini->Layer.get() : nullptr) {
                    element->BatchIndex = i;
                    const bool goOn = Proc(element, Command, Arg);
                    // The element may be gone: only the spread is renewed.
                    UpdateThumbnail();
                    if (!goOn) {
                        ProgressWindowSetPosition(100, -1);
                        break;
                    }
                }
            }
        }
        ProgressWindowSetPosition(static_cast<int>(std::lround((i + 1) * 100.0 / count)), -1);
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------------------
// Page numbers and calendars

void TFBEdit::PageNumberCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element) {
    if (Element && Command != 3) {
        TFBCommandScope scope(*this, -1, kEndThenRefresh);
        PageNumberCommandProc(Element, Command, WideToAnsi(Arg));
        return;
    }
    QString names;
    CollectObjectNames(otPageNumber, names);
    TFBCommandScope scope(*this, 45, kEndThenRefresh);
    scope.Record(7, names);
    quint8 code = Command;
    if (Command == 3) {
        if (auto *number = dynamic_cast<TFBClipartObjectBase *>(Element))
            number->SaveClipartData(Arg);
        code = 4;
    }
    RunBatch(names, PageNumberCommandProc, ObjectsText(QStringLiteral("TxtApplyPageNumber")),
             ObjectsText(QStringLiteral("TxtPageNumber")), WideToAnsi(Arg), code);
}

void TFBEdit::CalendarCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element) {
    // Command 2 gives the picture text to the one calendar only.
    if (Command == 2 && (!Element || !Element->Ini || Element->Ini->ObjectType != otCalendarium))
        return;
    // A style without calendars has no script: the elements still reload.
    const QString script = ExpandPath(QStringLiteral("{styledir}/calendar.scrp"));
    if (ScriptEngine && QFileInfo::exists(script) && ScriptEngine->LoadScriptFile(script))
        ScriptEngine->Execute();
    QString names;
    if (Command == 2)
        names = IdOf(*Element);
    else
        CollectObjectNames(otCalendarium, names);
    TFBCommandScope scope(*this, 44, kEndThenRefresh);
    // Also inside an open action: the calendars are what the step restores.
    RecordUndo(1, 7, names);
    if (Command == 0) {
        Options.SetText(Arg);
        if (ScriptEngine) {
            ScriptEngine->Properties.Assign(Options);
            QVariant result;
            ScriptEngine->CallFunction(QStringLiteral("CalendarInit"), result);
        }
    }
    RunBatch(names, CalendarCommandProc, ObjectsText(QStringLiteral("TxtApplyCalendarium")),
             ObjectsText(QStringLiteral("TxtCalendarium")), Arg.toUtf8(), Command);
}

// ---------------------------------------------------------------------------
// Clip art and layout effects

void TFBEdit::ClipartCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element) {
    static constexpr int kActions[3] = {46, 47, 47};
    const quint8 code = Command & 127;
    if (code > 2)
        return;
    TFBLayoutObject *element = CommandTarget(*this, Element);
    TFBCommandScope scope(*this, kActions[code], kEndThenRefresh);
    if (!element)
        return;
    scope.Record(2, IdOf(*element));
    ClipartCommandProc(element, code, WideToAnsi(Arg));
}

void TFBEdit::ObjectCommand(quint8 Command, const QString &Arg, TFBLayoutObject *Element) {
    if (Command > 8)
        return;
    TFBLayoutObject *element = CommandTarget(*this, Element);
    TFBCommandScope scope(*this, kObjectActions[Command], ceThumbnail | ceRepaint, 6, element);
    if (!element)
        return;
    scope.Record(2, IdOf(*element));
    TFBLayoutEffectManager *effects = element->EffectManager.get();
    switch (Command) {
    case 0:
    case 1:
    case 2: {
        float x = 0, y = 0, w = 0, h = 0, angle = 0;
        StrToPosition(Arg, x, y, w, h, angle);
        element->TransformByHandle(IntField(Arg.section(u';', 5, 5), 0), x, y, w, h, angle);
        // The element belongs to the page that holds its centre, as its redo
        // and a drag decide.
        if (element->Ini)
            element->Ini->ReassignPageByPosition(element->GetPageOffset());
        break;
    }
    case 3:
        if (effects)
            effects->LoadEffect(Arg, QString());
        break;
    case 5:
        if (!effects)
            break;
        if (Arg.trimmed().isEmpty())
            effects->RemoveEffects({letShadow, letBackground, letMask, letDecoration}, kEffectDeleteFiles);
        else
            effects->RemoveEffects({IntField(Arg, -1)}, kEffectDeleteFiles);
        break;
    case 6:
        if (effects)
            effects->SetEffectParams(Arg);
        break;
    case 7:
        if (effects)
            effects->RotateEffect(Arg);
        break;
    case 8:
        if (effects)
            effects->FlipEffect(Arg);
        break;
    default:
        // 4 takes its list through the overload, never from text.
        break;
    }
}

void TFBEdit::ObjectCommand(const QStringList &EffectList, TFBLayoutObject *Element) {
    TFBLayoutObject *element = CommandTarget(*this, Element);
    TFBCommandScope scope(*this, kObjectActions[4], ceThumbnail | ceRepaint, 6, element);
    if (!element || !element->EffectManager)
        return;
    scope.Record(2, IdOf(*element));
    element->EffectManager->ApplyEffectList(EffectList);
}

void TFBEdit::ApplyEffect(const QString &Command, TFBLayoutObject *Element) {
    TFBLayoutObject *element = CommandTarget(*this, Element);
    TFBCommandScope scope(*this, 15, ceThumbnail | ceRepaint, 4, element);
    if (!element || !element->EffectManager)
        return;
    scope.Record(2, IdOf(*element));
    const QString kind = Command.section(u'|', 0, 0);
    const QString rest = Command.section(u'|', 1);
    if (kind == QLatin1String("file"))
        element->EffectManager->LoadEffect(rest, QString());
    else if (kind == QLatin1String("object"))
        element->EffectManager->CopyEffectsFrom(rest);
}
