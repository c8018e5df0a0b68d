#pragma once
// The text editor on the demo edition, in the test's own folders: the
// product configuration (a copy, so a test may change it), the edition's
// default settings as the user's, the language file, the reference printer
// at 300 dpi and a message host that answers and remembers. The demo book
// with its elements comes from the project editor's fixture.

#include "document/editor/tests/demo_book.h"

#include "controls/i18n/form_language.h"
#include "core/environment/settings.h"
#include "core/i18n/language_file.h"
#include "core/i18n/language_source.h"
#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "core/util/printer_dc.h"
#include "document/elements/fb_objects.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "editors/text/text_editor.h"
#include "graphics/richtext/rtf_tools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>

namespace ttest {

// Answers each message through Answer (by default with OK) and keeps them.
class Host : public TMessageDialogHost {
public:
    Host() { SetMessageDialogHost(this); }
    ~Host() override { SetMessageDialogHost(nullptr); }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
    TMessageDialogResult Run(const TMessageDialogRequest &r) override {
        requests.push_back(r);
        TMessageDialogResult out;
        out.ModalResult = mrOk;
        if (Answer)
            Answer(r, out);
        return out;
    }
    QStringList Texts() const {
        QStringList t;
        for (const TMessageDialogRequest &r : requests)
            t << r.Msg;
        return t;
    }
    std::function<void(const TMessageDialogRequest &, TMessageDialogResult &)> Answer;
    std::vector<TMessageDialogRequest> requests;
};

// The text editor on the demo book (two middle spreads, the middle one shown).
class TextEditorTest : public etest::DemoSpreadTest {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(vtest::DataPath(QStringLiteral("license.dat"))) ||
            !QFileInfo::exists(vtest::DataPath(QStringLiteral("../volumbra.lng"))))
            GTEST_SKIP() << "the demo edition is not built";
        etest::DemoSpreadTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterSpineObjectClass();
        // {data}: a copy of the edition's configuration and dictionary maps.
        QDir().mkpath(Path(QStringLiteral("data/spellcheck")));
        QFile::copy(vtest::DataPath(QStringLiteral("license.dat")), Path(QStringLiteral("data/license.dat")));
        QFile(Path(QStringLiteral("data/license.dat"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        for (const QString &f : QDir(vtest::DataPath(QStringLiteral("spellcheck"))).entryList(QDir::Files))
            QFile::copy(vtest::DataPath(QStringLiteral("spellcheck/") + f), Path(QStringLiteral("data/spellcheck/") + f));
        const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib")));
        RegisterVirtualPath(QStringLiteral("data"), Path(QStringLiteral("data")), 0);
        RegisterVirtualPath(QStringLiteral("common"), lib + QStringLiteral("/common"), 0);
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("udata")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        for (const char *ext : {".dbf", ".dbt"})
            QFile::copy(vtest::DataPath(QStringLiteral("mytext") + QLatin1String(ext)),
                        Path(QStringLiteral("udata/mytext") + QLatin1String(ext)));
        // The edition's defaults become the user's settings.
        ReleaseSettings();
        QDir().mkpath(Path(QStringLiteral("bin")));
        RegisterVirtualPath(QStringLiteral("ini"), Path(QStringLiteral("common/volumbra.ini")), 0);
        RegisterVirtualPath(QStringLiteral("ini_"), Path(QStringLiteral("bin/volumbra.ini")), 0);
        RegisterVirtualPath(QStringLiteral("_ini"), Path(QStringLiteral("user/volumbra.ini")), 0);
        QFile::copy(vtest::SourcePath(QStringLiteral("edition/program/volumbra.ini")), Path(QStringLiteral("bin/volumbra.ini")));
        ASSERT_TRUE(OpenUserSettings());
        // The language file beside the test program, the language in the user's settings.
        SetDefaultLanguageFileName(Path(QStringLiteral("volumbra.lng")));
        QFile::remove(DefaultLanguageFileName());
        ASSERT_TRUE(QFile::copy(vtest::DataPath(QStringLiteral("../volumbra.lng")), DefaultLanguageFileName()));
        SetLanguageIniFile(UserIni());
        Language(QStringLiteral("english"));
        InstallWidgetLanguageSupport();
        // The widgets' message form would wait for a user: ours answers.
        SetMessageDialogHost(&host);
        // The reference printer the texts are laid out on.
        SetCachedPrinterDC(std::make_unique<TPrinterDC>(QStringLiteral("test"), 300));
        ASSERT_TRUE(InitRtfEngine(CachedPrinterDC()));
    }
    void TearDown() override {
        host.Answer = nullptr;
        SetRightToLeftLayout(false);
        SetLanguageApplier(nullptr);
        SetLanguageIniFile({});
        QFile::remove(DefaultLanguageFileName());
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        ReleaseSettings();
        RegisterVirtualPath(QStringLiteral("data"), QStringLiteral("{data}"), 0);
        etest::DemoSpreadTest::TearDown();
    }

    QString UserIni() const { return Path(QStringLiteral("user/volumbra.ini")); }

    void Language(const QString &name) {
        SetCurrentLanguage(name);
        UserIniWriteValue(QStringLiteral("common"), QStringLiteral("language"), name, true);
        SetRightToLeftLayout(name == u"hebrew");
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
    }

    // Changes one value of the product configuration (read again afterwards).
    void Product(const QString &section, const QString &key, const QString &value) {
        {
            TZuMemIniFile ini(Path(QStringLiteral("data/license.dat")));
            ini.WriteString(section, key, value);
            ini.UpdateFile();
        }
        ReleaseSettings();
        ASSERT_TRUE(OpenUserSettings());
    }

    // A text element of the shown spread: Rtf written (none: empty), Width mm wide.
    TFBTextObject *AddText(const QString &Rtf, float Width = 100, float Height = 40) {
        auto *t = dynamic_cast<TFBTextObject *>(E().ObjectAdd(otText, QString(), 105, 150, Width, Height, 0, 0));
        if (t && !Rtf.isEmpty())
            E().TextCommand(5, Rtf, t);
        return t;
    }

    std::unique_ptr<TfrmTextEditor> Form() {
        auto form = std::make_unique<TfrmTextEditor>(CachedPrinterDC().lock());
        return form;
    }

    // Runs Action on the modal editor once it is up (it ends the run).
    static void WhenShown(std::function<void(TfrmTextEditor &)> Action) {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, Action] {
            if (auto *f = qobject_cast<TfrmTextEditor *>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                Action(*f);
            }
        });
        timer->start();
    }

    Host host;
};

} // namespace ttest
