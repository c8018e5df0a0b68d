#include "workspace/main/frm_main.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/startup/environment.h"
#include "core/startup/program_main.h"
#include "core/util/files_ext.h"
#include "core/util/single_instance.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
TfrmMain *g_main = nullptr;
}

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    auto *workspace = new QWidget(this);
    workspace->setObjectName(QStringLiteral("pnlWorkspace"));
    auto *layout = new QVBoxLayout(workspace);
    auto *label = new QLabel(workspace);
    label->setObjectName(QStringLiteral("labWelcome"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    setCentralWidget(workspace);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    auto *statusText = new QLabel(status);
    statusText->setObjectName(QStringLiteral("labStatus"));
    status->addWidget(statusText, 1);
    setStatusBar(status);
    setWindowTitle(QCoreApplication::applicationName());
    resize(1024, 700);

    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();

    if (TSingleInstanceGuard *guard = NamedMutex())
        connect(guard, &TSingleInstanceGuard::ArgumentReceived, this, &TfrmMain::WMCopyData);
    g_main = this;
}

TfrmMain::~TfrmMain() {
    if (g_main == this)
        g_main = nullptr;
    const QString tmp = ExpandPath(QStringLiteral("{_tmp}"));
    if (!tmp.startsWith(QLatin1Char('{')))
        DeleteFolderTreeW(tmp);
}

TfrmMain *TfrmMain::Instance() { return g_main; }

std::unique_ptr<TfrmMain> TfrmMain::Create() {
    try {
        return std::make_unique<TfrmMain>();
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Main window: ") + QString::fromLocal8Bit(e.what()));
        LngMessageDlg(GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("frmMain"),
                                  QStringLiteral("MsgIntegrityError")),
                      mtError, MsgButtons({mbOK}), 0);
        return nullptr;
    }
}

bool TfrmMain::OpenProject(const QString &fileName, bool askSave) {
    DebugLog(QStringLiteral("OpenProject ") + fileName);
    emit ProjectOpenRequested(fileName, askSave);
    return false;
}

void TfrmMain::WMCopyData(const QString &argument) {
    if (isMinimized())
        showMaximized();
    raise();
    activateWindow();
    if (IsHandOverProjectFile(argument))
        OpenProject(argument, true);
    else if (!argument.isEmpty())
        DebugLog(QStringLiteral("Hand-over ignored: ") + argument);
}

void TfrmMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Idle: once the event queue is empty after the window came up (start-up
    // shows it only when the splash has gone).
    if (!firstShown_) {
        firstShown_ = true;
        QTimer::singleShot(0, this, &TfrmMain::FirstIdle);
    }
}

void TfrmMain::FirstIdle() {
    if (firstIdleDone_)
        return;
    // Window managers maximise asynchronously: wait until it happened.
    if (!isMaximized() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QTimer::singleShot(50, this, &TfrmMain::FirstIdle);
        return;
    }
    firstIdleDone_ = true;
    const QString first = CommandLineArguments().value(0);
    if (IsHandOverProjectFile(first))
        OpenProject(first, false);
    else
        emit StartAssistantRequested();
}
