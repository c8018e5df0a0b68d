#pragma once
// The translated message dialog family. The decisions (which button
// answers what, when a dialog is shown at all, what is written back) live
// here; the dialog itself is a form of the widgets layer, which installs a
// TMessageDialogHost at start-up. Without a host the message goes to
// standard error and the dialog answers as if Esc had been pressed.

#include <QString>
#include <Qt>

#include <initializer_list>

class TZuMemIniFile;

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn {
    mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
    kMsgDlgButtonCount
};
using TMsgDlgButtons = unsigned;
TMsgDlgButtons MsgButtons(std::initializer_list<TMsgDlgBtn> buttons);

enum TModalResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
    mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

// Component name ("OK"), caption key ("TxtOK") and modal result of a button.
QString ButtonName(TMsgDlgBtn button);
QString ButtonCaptionKey(TMsgDlgBtn button);
int ButtonModalResult(TMsgDlgBtn button);
// Title key of a dialog kind ("TxtMsgDlgWarning"; empty for mtCustom).
QString DialogTitleKey(int dlgType);
// Enter and Esc buttons of a button set; kMsgDlgButtonCount when none.
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons);
TMsgDlgBtn CancelButton(TMsgDlgButtons buttons);
// The result of closing the dialog with Esc (mrCancel when no button takes Esc).
int EscapeResult(TMsgDlgButtons buttons);

// Extra controls of the dialog.
enum TMsgDlgStyle { dsPlain = 0, dsCheckBoxes = 1, dsRadioButtons = 2, dsEdit = 3 };

struct TMessageDialogRequest {
    QString Msg;
    int DlgType = mtInformation;
    TMsgDlgButtons Buttons = 0;
    int Style = dsPlain;
    QString ButtonCaptions;     // ";"-separated, empty: translated captions
    QString ItemCaptions;       // ";"-separated check-box / radio captions
    int HelpCtx = 0;
    QString HelpFile;
    int X = -1, Y = -1;         // both negative: centred
    unsigned CheckMask = 0;     // initial check boxes (bit i: box i+1)
    QString EditText;           // initial text of the edit field
    bool OkNeedsCheck = false;  // OK enabled only while box 1 is checked
    bool FocusOk = false;
};

struct TMessageDialogResult {
    int ModalResult = mrCancel;
    unsigned CheckMask = 0;
    int RadioIndex = 0;
    QString EditText;
};

class TMessageDialogHost {
public:
    virtual ~TMessageDialogHost() = default;
    // Shows the dialog modally and returns what the user did.
    virtual TMessageDialogResult Run(const TMessageDialogRequest &request) = 0;
};

// Installs the host (not owned; null: none).
void SetMessageDialogHost(TMessageDialogHost *host);
TMessageDialogHost *MessageDialogHost();
// Runs a request through the host (or the console fallback).
TMessageDialogResult RunMessageDialog(const TMessageDialogRequest &request);

int LngMessageDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx);
int LngMessageDlgPosHelp(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                         int x, int y, const QString &helpFile);
// Shown only while [Section] Key reads true; afterwards stores the inverse
// of the check box. Returns mrOk without showing anything otherwise.
int LngMessageDlgIniCheck(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                          TZuMemIniFile *iniFile, const QString &section, const QString &key,
                          const QString &checkCaption);
bool LngConfirmCheckDlg(const QString &msg, int dlgType, int helpCtx, const QString &checkCaption);
int LngMessageDlgCaptions(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                          const QString &captions);
int LngCheckBoxDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                   const QString &buttonCaptions, const QString &checkCaptions, unsigned &mask);
int LngRadioDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                const QString &buttonCaptions, const QString &radioCaptions, int &index);
// mrOk only when confirmed and the typed text equals Expected (in the given
// letter case sensitivity).
int LngTypedConfirmDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                       const QString &expected, Qt::CaseSensitivity cs = Qt::CaseSensitive);
int LngInputDlg(const QString &msg, int dlgType, TMsgDlgButtons buttons, int helpCtx,
                QString &value);
