#include "core/i18n/message_dlg.h"

#include "core/util/ini_engine.h"
#include "tests/support/test_support.h"

namespace {

// Answers with a scripted result and remembers the requests.
class ScriptedHost : public TMessageDialogHost {
public:
    TMessageDialogResult answer;
    QList<TMessageDialogRequest> seen;
    TMessageDialogResult Run(const TMessageDialogRequest &q) override {
        seen << q;
        return answer;
    }
};

class MessageDlgTest : public ::testing::Test {
protected:
    ScriptedHost host;
    void SetUp() override { SetMessageDialogHost(&host); }
    void TearDown() override { SetMessageDialogHost(nullptr); }
};

TEST_F(MessageDlgTest, IniCheckShowsWhileTrueAndStoresTheInverse) {
    auto ini = TZuMemIniFile::FromText("[messages]\n");
    // Absent key: nothing shown.
    EXPECT_EQ(LngMessageDlgIniCheck("m", mtWarning, MsgButtons({mbOK, mbCancel}), 0, ini.get(),
                                    "messages", "systemconfig", "Don't show"), mrOk);
    EXPECT_TRUE(host.seen.isEmpty());

    ini->WriteString("messages", "systemconfig", "1");
    host.answer = {mrCancel, 1u, 0, {}};
    EXPECT_EQ(LngMessageDlgIniCheck("m", mtWarning, MsgButtons({mbOK, mbCancel}), 0, ini.get(),
                                    "messages", "systemconfig", "Don't show"), mrCancel);
    ASSERT_EQ(host.seen.size(), 1);
    EXPECT_EQ(host.seen[0].Style, dsCheckBoxes);
    EXPECT_EQ(host.seen[0].ItemCaptions, "Don't show");
    EXPECT_EQ(ini->ReadString("messages", "systemconfig"), "0");
    EXPECT_EQ(LngMessageDlgIniCheck("m", mtWarning, MsgButtons({mbOK}), 0, ini.get(), "messages",
                                    "systemconfig", "x"), mrOk);
    EXPECT_EQ(host.seen.size(), 1);

    ini->WriteString("messages", "systemconfig", "1");
    host.answer = {mrOk, 0u, 0, {}};
    LngMessageDlgIniCheck("m", mtWarning, MsgButtons({mbOK}), 0, ini.get(), "messages",
                          "systemconfig", "x");
    EXPECT_EQ(ini->ReadString("messages", "systemconfig"), "1");
}

TEST_F(MessageDlgTest, VariantsReturnTheirResults) {
    host.answer = {mrOk, 0u, 0, "Delete"};
    EXPECT_EQ(LngTypedConfirmDlg("type", mtWarning, MsgButtons({mbOK, mbCancel}), 0, "Delete"), mrOk);
    host.answer.EditText = "delete";
    EXPECT_EQ(LngTypedConfirmDlg("type", mtWarning, MsgButtons({mbOK, mbCancel}), 0, "Delete"), mrCancel);
    EXPECT_EQ(LngTypedConfirmDlg("type", mtWarning, MsgButtons({mbOK, mbCancel}), 0, "Delete", Qt::CaseInsensitive),
              mrOk);
    host.answer = {mrCancel, 0u, 0, "Delete"};
    EXPECT_EQ(LngTypedConfirmDlg("type", mtWarning, MsgButtons({mbOK, mbCancel}), 0, "Delete"), mrCancel);

    host.answer = {mrOk, 0u, 0, {}};
    unsigned mask = 5u | 0x80000000u;
    EXPECT_EQ(LngCheckBoxDlg("c", mtInformation, MsgButtons({mbOK}), 0, "", "a;b;c", mask), mrOk);
    EXPECT_EQ(host.seen.last().CheckMask, 5u);
    EXPECT_EQ(mask, 0u);

    host.answer = {mrOk, 0u, 2, {}};
    int index = -1;
    LngRadioDlg("r", mtInformation, MsgButtons({mbOK}), 0, "", "x;y;z", index);
    EXPECT_EQ(index, 2);

    host.answer = {mrOk, 0u, 0, {}};
    EXPECT_FALSE(LngConfirmCheckDlg("sure?", mtConfirmation, 0, "yes, really"));
    EXPECT_TRUE(host.seen.last().OkNeedsCheck);
    host.answer.CheckMask = 1u;
    EXPECT_TRUE(LngConfirmCheckDlg("sure?", mtConfirmation, 0, "yes, really"));

    QString value = "old";
    host.answer = {mrCancel, 0u, 0, "new"};
    LngInputDlg("i", mtInformation, MsgButtons({mbOK, mbCancel}), 0, value);
    EXPECT_EQ(value, "old");
    host.answer.ModalResult = mrOk;
    LngInputDlg("i", mtInformation, MsgButtons({mbOK, mbCancel}), 0, value);
    EXPECT_EQ(value, "new");
    EXPECT_EQ(host.seen.last().EditText, "old");
}

TEST(MessageDlgRules, DefaultAndEscapeButtons) {
    struct Case {
        TMsgDlgButtons buttons;
        TMsgDlgBtn enter, esc;
        int escResult;
    } cases[] = {
        {MsgButtons({mbOK, mbCancel}), mbOK, mbCancel, mrCancel},
        {MsgButtons({mbYes, mbNo}), mbYes, mbNo, mrNo},
        {MsgButtons({mbOK}), mbOK, mbOK, mrOk},
        {MsgButtons({mbAbort, mbRetry, mbIgnore}), mbRetry, kMsgDlgButtonCount, mrCancel},
        {MsgButtons({mbYes, mbNo, mbCancel}), mbYes, mbCancel, mrCancel},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DefaultButton(c.buttons), c.enter);
        EXPECT_EQ(CancelButton(c.buttons), c.esc);
        EXPECT_EQ(EscapeResult(c.buttons), c.escResult);
    }
    EXPECT_EQ(ButtonCaptionKey(mbNoToAll), "TxtNoToAll");
    EXPECT_EQ(ButtonModalResult(mbYesToAll), mrYesToAll);
    EXPECT_EQ(DialogTitleKey(mtConfirmation), "TxtMsgDlgConfirm");
}

TEST(MessageDlgRules, WithoutHostAnswersLikeEscape) {
    EXPECT_EQ(LngMessageDlg("no window here", mtError, MsgButtons({mbYes, mbNo}), 0), mrNo);
}

} // namespace
