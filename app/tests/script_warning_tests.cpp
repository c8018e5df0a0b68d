// The user interface that start-up installs shows a failed script call as the
// translated warning dialog, headless under the offscreen platform.

#include "app/startup_services.h"
#include "controls/dialogs/lng_message_form.h"
#include "core/i18n/language_source.h"
#include "core/util/ini_engine.h"
#include "graphics/script/script_engine.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

class ScriptWarning : public vtest::TempDirTest {
protected:
    void SetUp() override {
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        vtest::WriteFileBytes(DefaultLanguageFileName(),
                              "$ENGLISH\r\n[LANGUAGESOURCE]\r\nTxtOK=\"Fine\"\r\n"
                              "TxtMsgDlgWarning=\"Script warning\"\r\n");
        TZuMemIniFile ini(Path(QStringLiteral("user.ini")));
        ini.WriteString(QStringLiteral("common"), QStringLiteral("language"),
                        QStringLiteral("english"));
        ini.UpdateFile();
        SetLanguageIniFile(Path(QStringLiteral("user.ini")));
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
    void TearDown() override {
        SetScriptWarningPresenter(nullptr);
        SetMessageDialogHost(nullptr);
        SetLanguageApplier(nullptr);
        SetLanguageIniFile({});
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
};

struct TShownDialog {
    QString title, message;
    QStringList buttons;
};

// Reads the modal dialog once the event loop runs and closes it with its OK button.
void ReadAndConfirmLater(TShownDialog &shown) {
    QTimer::singleShot(0, [&shown] {
        auto *form = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shown.title = form->windowTitle();
        shown.message = form->MessageLabel()->text();
        for (QPushButton *b : form->findChildren<QPushButton *>())
            if (b->isVisible())
                shown.buttons << b->objectName() + u'=' + b->text();
        form->Button(mbOK)->click();
    });
}

} // namespace

TEST_F(ScriptWarning, FailedCallShowsTheTranslatedWarning) {
    DesktopStartupServices().InstallUserInterface();
    TZuScriptEngine e;
    e.GetScriptLines() = QStringList{QStringLiteral("begin end.")};
    ASSERT_TRUE(e.Compile());

    TShownDialog shown;
    ReadAndConfirmLater(shown);
    QVariant result(QStringLiteral("kept"));
    EXPECT_FALSE(e.CallFunction(QStringLiteral("Missing(1)"), result));
    EXPECT_EQ(result.toString(), QStringLiteral("kept"));
    EXPECT_EQ(shown.title, QStringLiteral("Script warning"));
    EXPECT_EQ(shown.message, QStringLiteral("Unknown routine 'Missing'\r\nMissing(1)"));
    EXPECT_EQ(shown.buttons, QStringList{QStringLiteral("OK=Fine")});
}
