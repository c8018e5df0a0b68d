// The settings dialog on the demo edition's settings: what OK stores, read
// back by Python's configparser; the proxy password enciphered in a file only
// its owner reads; the language choice; the grid in another unit; the pages
// the spell checker opens.

#include "workspace/forms/frm_settings.h"

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/zu_color_pick.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/zu_spin_edit.h"
#include "core/environment/ftp_proxy.h"
#include "editors/text/spell_check.h"
#include "workspace/tests/main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>

namespace {

TEST(SettingsRules, LanguageKeyAndGridUnits) {
    struct LanguageCase {
        const char *chosen, *current, *key;
    };
    for (const LanguageCase c : {LanguageCase{"ENGLISH", "english", "language"},
                                 LanguageCase{"GERMAN", "english", "language"},
                                 LanguageCase{"HEBREW", "english", "languageswap"},
                                 LanguageCase{"ENGLISH", "hebrew", "languageswap"},
                                 LanguageCase{"SIMPCHINESE", "tradchinese", "languageswap"}}) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(LanguageKeyFor(QLatin1String(c.chosen), QLatin1String(c.current)), QLatin1String(c.key));
    }
    struct GridCase {
        double value;
        int from, to;
        double expected;
    };
    for (const GridCase c : {GridCase{5, 1, 2, 0.5}, GridCase{0.5, 2, 1, 5}, GridCase{25.4, 1, 3, 1},
                             GridCase{1, 3, 4, 72}}) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.from << "->" << c.to);
        EXPECT_NEAR(ConvertGridSize(c.value, c.from, c.to), c.expected, 1e-9);
    }
    EXPECT_TRUE(ProxyFieldsComplete(false, {}, {}, {}, {}, -1));
    EXPECT_TRUE(ProxyFieldsComplete(true, "proxy", "2121", "me", "secret", 0));
    EXPECT_FALSE(ProxyFieldsComplete(true, "proxy", "2121", "me", "", 0));
    EXPECT_FALSE(ProxyFieldsComplete(true, "proxy", "0", "me", "secret", 0));
    EXPECT_FALSE(ProxyFieldsComplete(true, "proxy", "65536", "me", "secret", 0));
    EXPECT_FALSE(ProxyFieldsComplete(true, "proxy", "21", "me", "secret", -1));
}

class SettingsDialog : public wtest::MainWindowTest {
protected:
    template <class T>
    T *C(TfrmSettings &f, const char *name) {
        return f.findChild<T *>(QLatin1String(name));
    }
    // configparser's view of a key of the stored file.
    QString Stored(const QString &section, const QString &key) {
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "c=configparser.RawConfigParser(strict=False)\n"
            "c.read(sys.argv[1],encoding='latin-1')\n"
            "print(c.get(sys.argv[2],sys.argv[3],fallback='<none>'))\n");
        const auto r = vtest::RunTool(QStringLiteral("python3"),
                                      {QStringLiteral("-c"), script, UserSettings()->FileName(), section, key});
        return QString::fromUtf8(r.out).trimmed();
    }
};

// OK stores every page's values; the file is read back by another reader.
TEST_F(SettingsDialog, OkStoresWhatAnotherReaderReads) {
    VTEST_REQUIRE_TOOL("python3");
    TfrmSettings f;
    f.Prepare(-1);
    C<QCheckBox>(f, "chkbAutoSave")->setChecked(true);
    C<TZuSpinEdit>(f, "seditAutoSave")->SetValue(10);
    C<QCheckBox>(f, "chkbSpellCheckRun")->setChecked(true);
    C<QCheckBox>(f, "chkbSpellLive")->setChecked(false);
    C<QCheckBox>(f, "chkbSpellDual")->setChecked(true);
    C<QComboBox>(f, "cbSpellCheckRun")->setCurrentIndex(1);
    // mm to cm: 5 mm shows as 0.5 cm and is stored so.
    auto *measure = C<QComboBox>(f, "cbMeasure");
    measure->setCurrentIndex(1);
    f.cbMeasureChange();
    EXPECT_DOUBLE_EQ(C<TZuSpinEdit>(f, "seditGridSize")->GetValue(), 0.5);
    C<QPushButton>(f, "btOK")->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));

    EXPECT_EQ(Stored("settings", "measure"), "2");
    EXPECT_EQ(Stored("settings", "grid_size"), "0.5");
    EXPECT_EQ(Stored("settings", "autosave"), "266");
    EXPECT_EQ(Stored("settings", "spellcheck"), QString::number(1 + 64));
    EXPECT_EQ(Stored("settings", "spellcheck_run"), "1");
    // The main window's grid stays 5 mm.
    M().ApplySettings(false);
    EXPECT_NEAR(E().Grid->SizeMM(), 5.0, 1e-4);

    // The grid's limits are 3 to 210 mm in every unit.
    TfrmSettings g;
    auto *grid = C<TZuSpinEdit>(g, "seditGridSize");
    EXPECT_NEAR(grid->MinValue(), 0.3, 1e-9);
    EXPECT_NEAR(grid->MaxValue(), 21, 1e-9);
    C<QComboBox>(g, "cbMeasure")->setCurrentIndex(3);
    g.cbMeasureChange();
    EXPECT_NEAR(grid->GetValue(), 14.17, 0.01);
    EXPECT_GE(grid->MaxValue(), 595);
}

// The grid colour's button opens the colour dialog on its colour; what is
// chosen there shows on the button and OK stores it (crudini reads it).
TEST_F(SettingsDialog, GridColourFromTheColourDialog) {
    VTEST_REQUIRE_TOOL("crudini");
    UserIniWriteValue(QStringLiteral("settings"), QStringLiteral("grid_color"), QStringLiteral("#102030"), false);
    TfrmSettings f;
    f.Prepare(-1);
    auto *button = C<TZuColorButton2>(f, "sbtGridColor");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ColorHex(), QLatin1String("#FF102030"));
    TColor opened = 0xFFFFFFFF;
    const auto answer = [&opened](bool ok) {
        QTimer::singleShot(0, [&opened, ok] {
            auto *pick = qobject_cast<TZuColorPick *>(QApplication::activeModalWidget());
            ASSERT_NE(pick, nullptr) << "no colour dialog";
            opened = pick->CurrentColor();
            pick->editHTMLCode->setText(QStringLiteral("#A1B2C3"));
            emit pick->editHTMLCode->editingFinished();
            (ok ? pick->btOK : pick->btCancel)->click();
        });
    };
    // Cancel keeps the colour.
    answer(false);
    button->click();
    EXPECT_EQ(opened, TColor(0x302010));
    EXPECT_EQ(button->ColorHex(), QLatin1String("#FF102030"));
    answer(true);
    button->click();
    EXPECT_EQ(button->ColorHex(), QLatin1String("#FFA1B2C3"));
    C<QPushButton>(f, "btOK")->click();
    ASSERT_EQ(f.result(), int(QDialog::Accepted));
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("crudini"), {QStringLiteral("--get"), UserSettings()->FileName(), QStringLiteral("settings"),
                                    QStringLiteral("grid_color")});
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed().toUpper(), QLatin1String("#A1B2C3")) << r.err.toStdString();
}

// The proxy: OK waits for every field and a port in range; the password is
// stored enciphered in a file only its owner can read, and the transfers
// get it back.
TEST_F(SettingsDialog, ProxyPasswordStaysPrivate) {
    VTEST_REQUIRE_TOOL("python3");
    TfrmSettings f;
    auto *ok = C<QPushButton>(f, "btOK");
    C<QCheckBox>(f, "chkbProxyUse")->setChecked(true);
    C<QLineEdit>(f, "editProxyHost")->setText("proxy.example");
    C<QLineEdit>(f, "editProxyPort")->setText("2121");
    C<QLineEdit>(f, "editProxyUsername")->setText("anna");
    C<QComboBox>(f, "cbProxyType")->setCurrentIndex(1);
    EXPECT_FALSE(ok->isEnabled()) << "no password";
    C<QLineEdit>(f, "editProxyPassword")->setText(QStringLiteral("s3cret-ä"));
    EXPECT_TRUE(ok->isEnabled());
    C<QLineEdit>(f, "editProxyPort")->setText("99999");
    EXPECT_FALSE(ok->isEnabled()) << "port out of range";
    C<QLineEdit>(f, "editProxyPort")->setText("2121");
    ok->click();
    ASSERT_EQ(f.result(), int(QDialog::Accepted));

    struct stat st {};
    ASSERT_EQ(::stat(UserSettings()->FileName().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray file = vtest::ReadFileBytes(UserSettings()->FileName());
    EXPECT_FALSE(file.contains("s3cret"));
    EXPECT_EQ(Stored("settings", "ftp_proxy_port"), "2121");
    TFtpClientOptions options;
    ApplyFtpProxySettings(options);
    EXPECT_EQ(options.ProxySettings.Host, QStringLiteral("proxy.example"));
    EXPECT_EQ(options.ProxySettings.Port, 2121);
    EXPECT_EQ(options.ProxySettings.Password, QStringLiteral("s3cret-ä"));
    // The dialog shows it again.
    TfrmSettings again;
    EXPECT_EQ(C<QLineEdit>(again, "editProxyPassword")->text(), QStringLiteral("s3cret-ä"));
}

// A language of another code page waits for the next start; Cancel keeps a
// waiting language; choosing the current one again drops it.
TEST_F(SettingsDialog, LanguageOfAnotherCodePageWaits) {
    const QString before = UserIniReadString("common", "language");
    {
        TfrmSettings f;
        auto *box = C<QComboBox>(f, "cbLanguage");
        const int hebrew = box->findData(QStringLiteral("HEBREW"));
        ASSERT_GE(hebrew, 0);
        box->setCurrentIndex(hebrew);
        C<QPushButton>(f, "btOK")->click();
    }
    EXPECT_EQ(UserIniReadString("common", "languageswap"), QStringLiteral("hebrew"));
    EXPECT_EQ(UserIniReadString("common", "language"), before);
    {
        TfrmSettings f;
        EXPECT_EQ(C<QComboBox>(f, "cbLanguage")->currentData().toString(), QStringLiteral("HEBREW"));
        f.reject();
    }
    EXPECT_EQ(UserIniReadString("common", "languageswap"), QStringLiteral("hebrew"));
    {
        TfrmSettings f;
        auto *box = C<QComboBox>(f, "cbLanguage");
        box->setCurrentIndex(box->findData(QStringLiteral("ENGLISH")));
        C<QPushButton>(f, "btOK")->click();
    }
    EXPECT_TRUE(UserIniReadString("common", "languageswap").isEmpty());
    EXPECT_EQ(UserIniReadString("common", "language"), QStringLiteral("english"));
}

// The resets: hidden hints shown again (creative mode's tip excepted), the
// picture cache emptied with its folders kept.
TEST_F(SettingsDialog, Resets) {
    UserIniWriteValue("messages", "preview", 0, false);
    UserIniWriteValue("messages", "creativemode", 0, false);
    const QString cache = ExpandPath(QStringLiteral("{_cache}"));
    QDir().mkpath(cache + QStringLiteral("/sub"));
    vtest::WriteFileBytes(cache + QStringLiteral("/albumlist.txt"), "x");
    vtest::WriteFileBytes(cache + QStringLiteral("/sub/a.bin"), "y");
    TfrmSettings f;
    auto *btCache = C<QPushButton>(f, "btCache");
    EXPECT_TRUE(btCache->isEnabled());
    btCache->click();
    EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/sub/a.bin")));
    EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/sub")).isDir());
    EXPECT_FALSE(btCache->isEnabled());
    C<QPushButton>(f, "btMsgDlg")->click();
    EXPECT_EQ(UserIniReadString("messages", "preview"), QStringLiteral("1"));
    EXPECT_EQ(UserIniReadString("messages", "creativemode"), QStringLiteral("0"));
}

// The spell checker's options open the spelling page alone; the File menu
// opens every page and the window applies what OK stored.
TEST_F(SettingsDialog, SpellingPageAndMenu) {
    ASSERT_TRUE(HasSpellOptionsHook());
    int pages = -1;
    int current = -1;
    WhenModal([&](QWidget *w) {
        if (auto *f = qobject_cast<TfrmSettings *>(w)) {
            auto *tabs = f->findChild<QTabWidget *>(QStringLiteral("PageControl"));
            pages = 0;
            for (int i = 0; i < tabs->count(); ++i)
                pages += tabs->isTabVisible(i) ? 1 : 0;
            current = tabs->currentIndex();
            f->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
        }
    });
    EXPECT_TRUE(ShowSettings(spSpellCheck));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(current, int(spSpellCheck));

    ASSERT_TRUE(A("mnuFileSettings")->isEnabled());
    UserIniWriteValue("settings", "grid_size", 7, false);
    A("mnuFileSettings")->trigger();
    EXPECT_EQ(pages, 4);
    EXPECT_NEAR(E().Grid->SizeMM(), 7.0, 1e-4);
}

// Every choice of every list shows whole in its closed box, and every box
// lies inside its page.
void ExpectChoicesShownWhole(TfrmSettings &f) {
    for (QComboBox *box : f.findChildren<QComboBox *>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_GT(box->count(), 0);
        EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()));
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width())
                << box->itemText(i).toStdString();
    }
}

TEST_F(SettingsDialog, ChoicesShowWhole) {
    TfrmSettings f;
    f.Prepare(-1);
    ExpectChoicesShownWhole(f);
}

using HebrewSettingsDialog = wtest::Hebrew<SettingsDialog>;

TEST_F(HebrewSettingsDialog, ChoicesShowWhole) {
    TfrmSettings f;
    f.Prepare(-1);
    ASSERT_TRUE(f.isRightToLeft());
    ExpectChoicesShownWhole(f);
}

} // namespace
