/*
 * Each callback applies one command to one element. A null element, or one of the wrong kind for
 * the cast, is skipped, and a recognised code maps to one setter, save or reload. Every callback
 * returns true, so the loop always goes on to the next element. Arguments arrive as bytes: numbers
 * are read as Latin-1 text, and style text is read as UTF-8 for calendars and through AnsiToWide
 * for clip art and page numbers.
 */
#include "document/elements/element_commands.h"

#include "core/util/codepage.h"
#include "core/util/numbers.h"
#include "core/util/text_values.h"
#include "document/elements/clipart_object.h"
#include "document/model/object_ini.h"

namespace {

// Text that does not parse as an integer gives def; for example "abc" with def 255 gives 255,
// while "40" gives 40.
int IntArg(const QByteArray &arg, int def) {
    qint32 v = def;
    return ParseIntText(QString::fromLatin1(arg), v) ? v : def;
}

} // namespace

// Codes 1 and 2 both reach SaveClipartData through the virtual call, so a calendar element gets
// its "source|style" override; any other code above 2 does nothing.
bool CalendarCommandProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg) {
    if (!Element)
        return true;
    if (Code == 0) {
        Element->LoadFromIni(QStringLiteral("reconfig"));
    } else if (Code == 1 || Code == 2) {
        if (auto *clipart = dynamic_cast<TFBClipartObjectBase *>(Element))
            clipart->SaveClipartData(QString::fromUtf8(Arg));
    }
    return true;
}

bool ClipartCommandProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg) {
    if (!Element)
        return true;
    switch (Code) {
    case 0:
        // Only plain clip art has ToggleMirror, so calendars and page numbers fail this cast and
        // are left alone.
        if (auto *clipart = dynamic_cast<TFBClipartObject *>(Element))
            clipart->ToggleMirror(IntArg(Arg, 0));
        break;
    case 1:
        Element->SetTransparency(IntArg(Arg, 255));
        break;
    case 2:
        if (auto *clipart = dynamic_cast<TFBClipartObjectBase *>(Element))
            clipart->SaveClipartData(AnsiToWide(Arg));
        break;
    default:
        break;
    }
    return true;
}

bool PageNumberCommandProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg) {
    auto *number = dynamic_cast<TFBPageNumberObject *>(Element);
    if (!number)
        return true;
    switch (Code) {
    case 0: {
        const QString text = QString::fromLatin1(Arg);
        qint32 alignment = 5;
        // When the first field does not parse, the alignment stays 5. The distances are read by
        // ReadNumberField as fields 2 and 3, and each setter reloads only on a change.
        ParseIntText(text.section(u';', 0, 0), alignment);
        number->SetAlignment(alignment);
        number->SetDistance(static_cast<float>(ReadNumberField(text, 2)),
                            static_cast<float>(ReadNumberField(text, 3)));
        break;
    }
    case 1:
        number->SetFormat(IntArg(Arg, 0));
        break;
    case 2:
        number->SetStyle(AnsiToWide(Arg));
        break;
    case 4:
        number->Reload();
        break;
    default:
        break;
    }
    return true;
}

bool DeleteObjectProc(TFBLayoutObject *Element, quint8 Code, const QByteArray &Arg) {
    Q_UNUSED(Arg);
    // Removal needs both the record and its page; after it the element must not be touched, and
    // true only lets the loop move to the next id.
    if (Code == 0 && Element && Element->Ini && Element->Ini->Page)
        Element->Ini->Page->RemoveRecord(Element->Ini);
    return true;
}
