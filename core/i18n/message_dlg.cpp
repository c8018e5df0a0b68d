#include "core/i18n/message_dlg.h"

#include "core/util/ini_engine.h"

#include <array>
#include <cstdio>

namespace {

struct ButtonRow {
    const char *name;
    int result;
};
constexpr std::array<ButtonRow, kMsgDlgButtonCount> kButtons = {{
    {"Yes", mrYes}, {"No", mrNo}, {"OK", mrOk}, {"Cancel", mrCancel}, {"Abort", mrAbort},
    {"Retry", mrRetry}, {"Ignore", mrIgnore}, {"All", mrAll}, {"NoToAll", mrNoToAll},
    {"YesToAll", mrYesToAll}, {"Help", mrNone},
}};

TMessageDialogHost *g_host = nullptr;

bool Has(TMsgDlgButtons set, TMsgDlgBtn b) { return (set >> b) & 1u; }

TMessageDialogRequest Request(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx) {
    TMessageDialogRequest q;
    q.Msg = msg;
    q.DlgType = dlgType;
    q.Buttons = buttons;
    q.HelpCtx = helpCtx;
    return q;
}

} // namespace

TMsgDlgButtons MsgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : buttons)
        set |= 1u << b;
    return set;
}

QString ButtonName(TMsgDlgBtn button) { return QString::fromLatin1(kButtons.at(button).name); }
QString ButtonCaptionKey(TMsgDlgBtn button) { return QStringLiteral("Txt") + ButtonName(button); }
int ButtonModalResult(TMsgDlgBtn button) { return kButtons.at(button).result; }

QString DialogTitleKey(int dlgType) {
    switch (dlgType) {
    case mtWarning: return QStringLiteral("TxtMsgDlgWarning");
    case mtError: return QStringLiteral("TxtMsgDlgError");
    case mtInformation: return QStringLiteral("TxtMsgDlgInformation");
    case mtConfirmation: return QStringLiteral("TxtMsgDlgConfirm");
    default: return {};
    }
}

TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (Has(buttons, b))
            return b;
    return kMsgDlgButtonCount;
}

TMsgDlgBtn CancelButton(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (Has(buttons, b))
            return b;
    return kMsgDlgButtonCount;
}

int EscapeResult(TMsgDlgButtons buttons) {
    const TMsgDlgBtn b = CancelButton(buttons);
    return b == kMsgDlgButtonCount ? mrCancel : ButtonModalResult(b);
}

void SetMessageDialogHost(TMessageDialogHost *host) { g_host = host; }
TMessageDialogHost *MessageDialogHost() { return g_host; }

TMessageDialogResult RunMessageDialog(const TMessageDialogRequest &request) {
    if (g_host)
        return g_host->Run(request);
    // No user interface (yet): the message still reaches the user.
    std::fprintf(stderr, "%s\n", request.Msg.toLocal8Bit().constData());
    TMessageDialogResult r;
    r.ModalResult = EscapeResult(request.Buttons);
    r.CheckMask = request.CheckMask;
    r.EditText = request.EditText;
    return r;
}

int LngMessageDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx) {
    return LngMessageDlgPosHelp(msg, dlgType, buttons, helpCtx, -1, -1, {});
}

int LngMessageDlgPosHelp(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                         int x, int y, const QString &helpFile) {
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.X = x;
    q.Y = y;
    q.HelpFile = helpFile;
    return RunMessageDialog(q).ModalResult;
}

int LngMessageDlgIniCheck(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                          TZuMemIniFile *iniFile, const QString &section, const QString &key,
                          const QString &checkCaption) {
    if (!iniFile || !iniFile->ReadBool(section, key, false))
        return mrOk;
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.Style = dsCheckBoxes;
    q.ItemCaptions = checkCaption;
    const TMessageDialogResult r = RunMessageDialog(q);
    // A ticked "don't show again" box switches the message off.
    iniFile->WriteBool(section, key, (r.CheckMask & 1u) == 0);
    return r.ModalResult;
}

bool LngConfirmCheckDlg(const QString &msg, int dlgType, int helpCtx, const QString &checkCaption) {
    TMessageDialogRequest q = Request(msg, dlgType, MsgButtons({mbOK, mbCancel}), helpCtx);
    q.Style = dsCheckBoxes;
    q.ItemCaptions = checkCaption;
    q.OkNeedsCheck = true;
    q.FocusOk = true;
    const TMessageDialogResult r = RunMessageDialog(q);
    return r.ModalResult == mrOk && (r.CheckMask & 1u);
}

int LngMessageDlgCaptions(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                          const QString &captions) {
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.ButtonCaptions = captions;
    q.FocusOk = true;
    return RunMessageDialog(q).ModalResult;
}

int LngCheckBoxDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                   const QString &buttonCaptions, const QString &checkCaptions, unsigned &mask) {
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.ButtonCaptions = buttonCaptions;
    q.Style = dsCheckBoxes;
    q.ItemCaptions = checkCaptions;
    q.CheckMask = mask & 0x7FFFFFFFu; // bit 31 is never read
    q.FocusOk = true;
    const TMessageDialogResult r = RunMessageDialog(q);
    mask = r.CheckMask & 0x7FFFFFFFu;
    return r.ModalResult;
}

int LngRadioDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                const QString &buttonCaptions, const QString &radioCaptions, int &index) {
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.ButtonCaptions = buttonCaptions;
    q.Style = dsRadioButtons;
    q.ItemCaptions = radioCaptions;
    q.FocusOk = true;
    const TMessageDialogResult r = RunMessageDialog(q);
    index = r.RadioIndex;
    return r.ModalResult;
}

int LngTypedConfirmDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                       const QString &expected, Qt::CaseSensitivity cs) {
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.Style = dsEdit;
    const TMessageDialogResult r = RunMessageDialog(q);
    return r.ModalResult == mrOk && r.EditText.compare(expected, cs) == 0 ? mrOk : mrCancel;
}

int LngInputDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                QString &value) {
    TMessageDialogRequest q = Request(msg, dlgType, buttons, helpCtx);
    q.Style = dsEdit;
    q.EditText = value;
    const TMessageDialogResult r = RunMessageDialog(q);
    if (r.ModalResult == mrOk)
        value = r.EditText;
    return r.ModalResult;
}
