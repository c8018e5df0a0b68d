#pragma once
// The main window on the demo edition inside the test's process: the
// edition's product configuration, languages and libraries, settings and
// working folders of the test's own, an off-screen window, message dialogs
// answered from a list, and modal windows (file dialogs, tips) handled by
// the test while they are open.

#include "controls/dialogs/frm_tips.h"
#include "controls/i18n/form_language.h"
#include "controls/progress/progress_window.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/environment/tests/settings_files_test.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "tests/support/test_support.h"
#include "workspace/main/frm_main.h"
#include "workspace/main/main_entries.h"
#include "workspace/tests/demo_book.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace wtest {

// Answers message dialogs in order (Esc's answer when the list is empty) and
// keeps what they said.
class TDialogAnswers : public TMessageDialogHost {
public:
    TMessageDialogResult Run(const TMessageDialogRequest &r) override {
        shown.push_back(r.Msg);
        TMessageDialogResult out;
        out.ModalResult = answers.empty() ? EscapeResult(r.Buttons) : answers.front();
        if (!answers.empty())
            answers.pop_front();
        out.CheckMask = check;
        return out;
    }
    std::deque<int> answers;
    unsigned check = 0;
    QStringList shown;
};

class MainWindowTest : public vtest::SettingsFilesTest {
protected:
    // Settings the test changes before the window is made.
    virtual void PrepareSettings(TZuMemIniFile &) {}

    void SetUp() override {
        const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib")));
        ASSERT_TRUE(QFileInfo(lib + QStringLiteral("/00/210/cover/classic_linen.data")).isFile())
            << "the demo edition is not built";
        QByteArray defaults = vtest::ReadFileBytes(vtest::DataPath(QStringLiteral("../volumbra.ini")));
        ASSERT_FALSE(defaults.isEmpty());
        UseSettingsFiles(defaults);
        // The main language file beside the program's defaults, a copy of the
        // test's own: runs of this executable side by side never rewrite
        // each other's.
        const QString lng = Path(QStringLiteral("bin/volumbra.lng"));
        ASSERT_TRUE(QFile::copy(vtest::DataPath(QStringLiteral("../volumbra.lng")), lng));
        SetDefaultLanguageFileName(lng);
        const auto reg = [this](const char *name, const QString &folder, int flags) {
            RegisterVirtualPath(QLatin1String(name), folder, flags);
        };
        reg("data", vtest::DataPath(QString()), 0);
        reg("libroot", lib, 0);
        reg("common", lib + QStringLiteral("/common"), 0);
        reg("clipart", lib + QStringLiteral("/common/cliparts"), 0);
        reg("effect", lib + QStringLiteral("/common/effects"), 0);
        reg("_libroot", Path(QStringLiteral("user/lib")), vpCreate);
        reg("_tmp", Path(QStringLiteral("user/tmp")), vpCreate);
        reg("home", Path(QStringLiteral("user/tmp")), 0);
        reg("_data", Path(QStringLiteral("user/data")), vpCreate);
        reg("_cache", Path(QStringLiteral("user/cache")), vpCreate);
        reg("_projects", Path(QStringLiteral("Projects")), vpCreate);
        reg("_snapshots", Path(QStringLiteral("snapshots")), 0);
        reg("personal", Path(QStringLiteral("Documents")), vpCreate);
        reg("wtmp", Path(QStringLiteral("wtmp")), vpCreate);
        reg("customlng", vtest::DataPath(QStringLiteral("../volumbra.VLB-DEMO.lng")), 0);
        ASSERT_TRUE(OpenUserSettings());
        PrepareSettings(*UserSettings());
        SetLanguageIniFile(ExpandPath(QStringLiteral("{_ini}")));
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        ASSERT_TRUE(SelectLanguage());
        SetRightToLeftLayout(GetLanguageInfo(CurrentLanguage()).RightToLeft);
        InstallWidgetLanguageSupport();
        InstallProgressWindowHost();
        SetMessageDialogHost(&dialogs_);
        InitFBObjectsUnit();
        saved_ = MainEntries();
        // The start assistant is a modal form of its own; a test that wants
        // it answers it itself.
        MainEntries().ShowStartAssistant = nullptr;
        main_ = TfrmMain::Create();
        ASSERT_NE(main_, nullptr);
        main_->resize(1280, 860);
    }

    void TearDown() override {
        main_.reset();
        MainEntries() = saved_;
        DoneFBObjectsUnit();
        SetMessageDialogHost(nullptr);
        SetLanguageIniFile({});
        SetRightToLeftLayout(false);
        SetDefaultLanguageFileName({});
        ClearLanguageListCache();
        TLanguageSource::ClearSectionCache();
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
        vtest::SettingsFilesTest::TearDown();
    }

    TfrmMain &M() { return *main_; }
    TFBEdit &E() { return *main_->Editor(); }
    QAction *A(const char *name) { return main_->findChild<QAction *>(QLatin1String(name)); }
    QMenu *Menu(const char *name) { return main_->findChild<QMenu *>(QLatin1String(name)); }

    // The demo photo book as the start assistant would ask for it.
    static TZuNewData DemoBook(int Pages = 6) { return DemoBookData(Pages); }
    bool NewBook(int Pages = 6) {
        TZuNewData d = DemoBook(Pages);
        return main_->NewProject(d);
    }

    // Lets events run for Ms milliseconds, or until Done holds.
    static bool WaitFor(const std::function<bool()> &Done, int Ms) {
        QElapsedTimer t;
        t.start();
        while (!(Done && Done()) && t.elapsed() < Ms) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return Done && Done();
    }

    // Handler runs on each modal window that opens while the test waits in
    // a call (a file dialog, a tip); it must close it.
    void WhenModal(std::function<void(QWidget *)> Handler) {
        auto *timer = new QTimer(main_.get());
        QObject::connect(timer, &QTimer::timeout, timer, [Handler] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w->property("testSeen").toBool() || !w->isVisible())
                return;
            w->setProperty("testSeen", true);
            QTimer::singleShot(0, w, [Handler, w] { Handler(w); });
        });
        timer->start(10);
    }

    // File dialogs take the next of FileAnswers (none left: Cancel) and
    // note the name they proposed; tips close with their button and note
    // their caption; any other modal window is cancelled.
    void HandleModals() {
        WhenModal([this](QWidget *w) {
            if (auto *fd = w->findChild<QFileDialog *>(QStringLiteral("FileDialog"))) {
                proposed << QFileInfo(fd->selectedFiles().value(0)).fileName();
                if (fileAnswers.isEmpty()) {
                    fd->reject();
                    return;
                }
                if (auto *archive = w->findChild<QCheckBox *>(QStringLiteral("id103")))
                    archive->setChecked(asArchive);
                // As typed into the name field.
                const QFileInfo answer(fileAnswers.takeFirst());
                fd->setDirectory(answer.absolutePath());
                if (auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(answer.fileName());
                else
                    fd->selectFile(answer.fileName());
                static_cast<QDialog *>(fd)->accept();
            } else if (auto *tip = qobject_cast<TfrmTips *>(w)) {
                tips << tip->windowTitle();
                tip->btClose()->click();
            } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
                dialog->reject();
            }
        });
    }
    QStringList fileAnswers;
    bool asArchive = false;
    QStringList proposed;
    QStringList tips;

    TDialogAnswers dialogs_;
    std::unique_ptr<TfrmMain> main_;
    TMainEntries saved_;
};

// A main-window fixture whose user asked for Hebrew.
template <class Fixture> class Hebrew : public Fixture {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Fixture::PrepareSettings(Ini);
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"), QStringLiteral("hebrew"));
    }
};

} // namespace wtest
