// What the desktop program's main-window step sets up besides the window.

#include "app/startup_services.h"
#include "core/i18n/language_source.h"
#include "core/util/ini_engine.h"
#include "document/elements/fb_objects.h"
#include "tests/support/test_support.h"

#include <QFile>

namespace {

class MainFormStart : public vtest::TempDirTest {
protected:
    void SetUp() override {
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        vtest::WriteFileBytes(DefaultLanguageFileName(),
                              "$ENGLISH\r\n[FBOBJECTS]\r\nMsgTextEngine=\"No text engine\"\r\n"
                              "$HEBREW\r\n[FBOBJECTS]\r\nMsgTextEngine=\"\xEE\xF0\xE5\xF2\"\r\n");
        TZuMemIniFile ini(Path(QStringLiteral("user.ini")));
        ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
        ini.UpdateFile();
        SetLanguageIniFile(Path(QStringLiteral("user.ini")));
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
    void TearDown() override {
        DoneFBObjectsUnit();
        SetLanguageIniFile({});
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }
};

// The document model's own translations and warning icon exist once the
// main window is there, in the language the user settings name.
TEST_F(MainFormStart, StartsTheDocumentModel) {
    ASSERT_EQ(ObjectsLanguageSource(), nullptr);
    const std::unique_ptr<QObject> form = DesktopStartupServices().CreateMainForm();
    ASSERT_NE(form, nullptr);
    TLanguageSource *texts = ObjectsLanguageSource();
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->GetTextW(QStringLiteral("MsgTextEngine")), QStringLiteral("\u05DE\u05E0\u05D5\u05E2"));
    EXPECT_FALSE(WarningIcon().Empty());
}

} // namespace
