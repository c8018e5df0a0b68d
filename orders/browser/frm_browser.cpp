/*
 * A modal web-engine dialog with a five-button navigation bar, whose page asks the dialog before
 * every navigation. TBrowserPage sends acceptNavigationRequest to BeforeNavigate, which applies
 * BrowserNavigationFor: http and https are followed. The zudownload: and zuopen: schemes are
 * always refused to the engine; from a main-frame page on the start URL's host they are also
 * queued to HandleLink. Everything else is refused. HandleLink calls the caller's onLink_, records
 * success in linkSucceeded_, and accepts the dialog for a zuopen: link. ShowBrowser sets the start
 * URL before navigating and returns true on acceptance or any successful link.
 */
#include "orders/browser/frm_browser.h"

#include "controls/imagelist/zu_image_list.h"
#include "controls/toolbar/zu_toolbar.h"
#include "core/environment/help.h"
#include "core/startup/environment.h"
#include "core/i18n/language_source.h"

#include "ui_frm_browser.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {

// The target is lower-cased and trimmed before it is compared, so these prefixes must stay lower
// case.
const QLatin1String kDownloadScheme("zudownload:");
const QLatin1String kOpenScheme("zuopen:");

bool IsWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // An invalid URL never counts as a web URL, whatever its scheme text.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The engine shares its drawing context with the application's windows,
// which must be said before the application object exists.
[[maybe_unused]] const bool kContextsShared = [] {
    // The attribute only works before the application object exists, which is why it is set during
    // static initialisation.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace

TBrowserLinkKind BrowserLinkKind(const QString &Target) {
    const QString target = Target.trimmed().toLower();
    if (target.startsWith(kDownloadScheme))
        return TBrowserLinkKind::blkDownload;
    if (target.startsWith(kOpenScheme))
        return TBrowserLinkKind::blkOpen;
    return TBrowserLinkKind::blkNone;
}

TBrowserNavigation BrowserNavigationFor(const QUrl &Target, const QUrl &Current, const QUrl &Start, bool MainFrame) {
    const TBrowserLinkKind kind = BrowserLinkKind(Target.toString());
    if (kind != TBrowserLinkKind::blkNone) {
        // A page of another site must not drive the caller's downloads.
        const bool trusted = MainFrame && IsWebUrl(Current) && IsWebUrl(Start) && !Start.host().isEmpty() &&
                             Current.host().compare(Start.host(), Qt::CaseInsensitive) == 0;
        if (!trusted)
            return TBrowserNavigation::bnRefuse;
        // The kind decides whether the window closes after the handler runs.
        return kind == TBrowserLinkKind::blkOpen ? TBrowserNavigation::bnLinkAndClose : TBrowserNavigation::bnLink;
    }
    // Plain navigation goes to any host, but file:, javascript:, data: and ftp: targets are
    // refused.
    return IsWebUrl(Target) ? TBrowserNavigation::bnNavigate : TBrowserNavigation::bnRefuse;
}

// The browser control's page: asks the window before each navigation, opens
// no new windows and keeps the page's message boxes silent.
class TBrowserPage : public QWebEnginePage {
public:
    TBrowserPage(TfrmBrowser *form, QObject *parent) : QWebEnginePage(parent), form_(form) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        // form_ is a QPointer, so once the window is gone every navigation is refused.
        return form_ ? form_->BeforeNavigate(url, isMainFrame) : false;
    }
    // Returning no page means target=_blank links and script pop-ups open nothing.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    // Alerts are swallowed, while confirm and prompt both answer no.
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }

private:
    QPointer<TfrmBrowser> form_;
};

TfrmBrowser::TfrmBrowser(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmBrowser>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    // Both 24x24 lists belong to the window; the second supplies the greyed pictures.
    images_ = new TZuImageList(24, 24, this);
    disabledImages_ = new TZuImageList(24, 24, this);
    LoadImageListPair(images_, disabledImages_, QStringLiteral("ZU_IL_BROWSER"));
    ui_->ToolBar->SetButtonWidth(33);
    ui_->ToolBar->SetButtonHeight(32);
    ui_->ToolBar->SetImages(images_);
    ui_->ToolBar->SetDisabledImages(disabledImages_);
    // Image indices follow creation order: 0 back, 1 forward, 2 stop, 3 refresh, 4 home.
    auto addButton = [this](const char *name, int image, void (TfrmBrowser::*click)()) {
        auto *button = new TZuToolbarButton(ui_->ToolBar);
        button->setObjectName(QLatin1String(name));
        button->SetImageIndex(image);
        connect(button, &TZuToolbarButton::clicked, this, click);
        return button;
    };
    tbNavigatePrev_ = addButton("tbNavigatePrev", 0, &TfrmBrowser::tbNavigatePrevClick);
    tbNavigateNext_ = addButton("tbNavigateNext", 1, &TfrmBrowser::tbNavigateNextClick);
    tbNavigateStop_ = addButton("tbNavigateStop", 2, &TfrmBrowser::tbNavigateStopClick);
    tbNavigateRefresh_ = addButton("tbNavigateRefresh", 3, &TfrmBrowser::tbNavigateRefreshClick);
    tbNavigateHome_ = addButton("tbNavigateHome", 4, &TfrmBrowser::tbNavigateHomeClick);
    // The layout is computed once all five buttons exist.
    ui_->ToolBar->ArrangeButtons();

    // The view is the page's parent, but the destructor detaches and deletes the page itself.
    page_ = new TBrowserPage(this, ui_->Browser);
    QWebEngineSettings *settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Runs in the application world once each document is ready and adds a style that turns off
    // text selection.
    QWebEngineScript noSelection;
    noSelection.setName(QStringLiteral("noselection"));
    noSelection.setInjectionPoint(QWebEngineScript::DocumentReady);
    noSelection.setWorldId(QWebEngineScript::ApplicationWorld);
    noSelection.setSourceCode(QStringLiteral(
        "(function(){var s=document.createElement('style');"
        "s.textContent='*{-webkit-user-select:none !important;user-select:none !important}';"
        "(document.head||document.documentElement).appendChild(s);})();"));
    page_->scripts().insert(noSelection);
    ui_->Browser->setPage(page_);
    ui_->Browser->setAcceptDrops(false);
    // Back and Forward state, the URL and the end of a load can change at different moments, so
    // all four signals refresh the two buttons.
    connect(page_->action(QWebEnginePage::Back), &QAction::changed, this, &TfrmBrowser::UpdateHistoryButtons);
    connect(page_->action(QWebEnginePage::Forward), &QAction::changed, this, &TfrmBrowser::UpdateHistoryButtons);
    connect(page_, &QWebEnginePage::urlChanged, this, &TfrmBrowser::UpdateHistoryButtons);
    connect(page_, &QWebEnginePage::loadFinished, this, &TfrmBrowser::UpdateHistoryButtons);
    // Stop means something only while a page loads.
    connect(page_, &QWebEnginePage::loadStarted, this, [this] { tbNavigateStop_->setEnabled(true); });
    connect(page_, &QWebEnginePage::loadFinished, this, [this] { tbNavigateStop_->setEnabled(false); });
    // Stop stays off until the first load starts.
    tbNavigateStop_->setEnabled(false);
    // The history is still empty here, so both arrows start off.
    UpdateHistoryButtons();

    connect(ui_->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btHelp, &QPushButton::clicked, this, &TfrmBrowser::btHelpClick);
    // The web view takes the keys while it has the focus.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc accepts rather than rejects, so ShowBrowser reports true for it.
    connect(esc, &QShortcut::activated, this, &QDialog::accept);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TfrmBrowser::btHelpClick);

    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->Loaded();
    if (RightToLeftLayout()) {
        // Right to left the bar runs from the right, Back outermost, and its
        // arrows point the other way.
        for (int i = 0; i < images_->Count(); ++i)
            MirrorImageListPair(images_, disabledImages_, i);
        for (TZuToolbarButton *b : {tbNavigatePrev_, tbNavigateNext_, tbNavigateStop_, tbNavigateRefresh_,
                                    tbNavigateHome_})
            b->SetAlignRight(true);
        // The pictures are redrawn and the buttons placed again after the alignment change.
        ui_->ToolBar->UpdateButtonImages();
        ui_->ToolBar->ArrangeButtons();
    }
}

TfrmBrowser::~TfrmBrowser() {
    // The page goes before the view that shows it.
    ui_->Browser->setPage(nullptr);
    delete page_;
}

TZuToolBar *TfrmBrowser::ToolBar() const { return ui_->ToolBar; }
QWebEngineView *TfrmBrowser::Browser() const { return ui_->Browser; }
QPushButton *TfrmBrowser::btCancel() const { return ui_->btCancel; }
QPushButton *TfrmBrowser::btHelp() const { return ui_->btHelp; }

void TfrmBrowser::SetShowToolBar(bool Show) { ui_->ToolBar->setVisible(Show); }

// fromUserInput also accepts an address without a scheme and treats it as http.
void TfrmBrowser::Navigate(const QString &Url) { ui_->Browser->setUrl(QUrl::fromUserInput(Url)); }

bool TfrmBrowser::BeforeNavigate(const QUrl &Url, bool MainFrame) {
    // The request is judged against the page currently shown; startUrl_ goes through the same
    // fromUserInput as Navigate, so both agree on the host.
    switch (BrowserNavigationFor(Url, page_->url(), QUrl::fromUserInput(startUrl_), MainFrame)) {
    case TBrowserNavigation::bnNavigate:
        return true;
    case TBrowserNavigation::bnRefuse:
        return false;
    case TBrowserNavigation::bnLink:
    case TBrowserNavigation::bnLinkAndClose: {
        // The handler may show dialogs: it runs after the engine's callback.
        const bool close = BrowserLinkKind(Url.toString()) == TBrowserLinkKind::blkOpen;
        const QString link = Url.toString();
        // The link is copied into the queued call because Url belongs to the engine's callback,
        // which has returned by the time the handler runs.
        QMetaObject::invokeMethod(this, [this, link, close] { HandleLink(link, close); }, Qt::QueuedConnection);
        // Refusing stops the engine from loading the private scheme, so the current page stays.
        return false;
    }
    }
    // Reached only with a value outside the enum.
    return false;
}

void TfrmBrowser::HandleLink(const QString &Link, bool Close) {
    // Without a handler nothing happens, and even a zuopen: link leaves the window open.
    if (onLink_) {
        bool result = false;
        onLink_(this, Link, result);
        // Success is sticky: a later link whose handler fails does not clear it.
        if (result)
            linkSucceeded_ = true;
    }
    if (Close && onLink_)
        accept();
}

void TfrmBrowser::UpdateHistoryButtons() {
    tbNavigatePrev_->setEnabled(page_->history()->canGoBack());
    tbNavigateNext_->setEnabled(page_->history()->canGoForward());
}

void TfrmBrowser::tbNavigatePrevClick() { ui_->Browser->back(); }
void TfrmBrowser::tbNavigateNextClick() { ui_->Browser->forward(); }
void TfrmBrowser::tbNavigateStopClick() { ui_->Browser->stop(); }
void TfrmBrowser::tbNavigateRefreshClick() { ui_->Browser->reload(); }
void TfrmBrowser::tbNavigateHomeClick() { Navigate(startUrl_); }
void TfrmBrowser::btHelpClick() { ShowHelp(helpTopic_); }

// Handles Esc and F1 while the dialog itself has the keys; Esc accepts instead of QDialog's usual
// reject.
void TfrmBrowser::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        btHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowBrowser(const QString &Caption, const QString &HelpTopic, const QString &Url, bool ShowToolBar,
                 TBrowserLinkEvent OnLink, int Height, int Width) {
    // The parent is whatever window is active, which may be none.
    TfrmBrowser form(QApplication::activeWindow());
    form.setWindowTitle(Caption);
    form.SetHelpTopic(HelpTopic);
    // The start URL is set before Navigate so that every request, including the first, is judged
    // against its host.
    form.SetStartUrl(Url);
    form.SetOnLink(std::move(OnLink));
    // resize takes width first, while this function receives Height before Width.
    form.resize(Width, Height);
    form.SetShowToolBar(ShowToolBar);
    form.Navigate(Url);
    const bool ok = form.exec() == QDialog::Accepted;
    // Cancel still yields true once any link handler has reported success.
    return ok || form.LinkSucceeded();
}
