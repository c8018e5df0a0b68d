#pragma once
// The modal browser window for the lab's pages. Links of the schemes
// "zudownload:" (fetch something and stay) and "zuopen:" (fetch or select
// something and close) are not followed but handed to the caller's handler.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWebEngineView;
class TBrowserPage;
class TLanguageSource;
class TZuImageList;
class TZuToolBar;
class TZuToolbarButton;
class QPushButton;

namespace Ui {
class TfrmBrowser;
}

class TfrmBrowser;

// The caller's link handler: the window, the link as written, and the
// success flag it sets.
using TBrowserLinkEvent = std::function<void(TfrmBrowser *Sender, const QString &Link, bool &Result)>;

enum class TBrowserLinkKind { blkNone, blkDownload, blkOpen };

// What a link target is, judged lower-cased and trimmed.
TBrowserLinkKind BrowserLinkKind(const QString &Target);

enum class TBrowserNavigation { bnNavigate, bnRefuse, bnLink, bnLinkAndClose };

// What the window does with a navigation to Target requested from the page
// at Current (the main frame when MainFrame) for a window started at Start:
// the two private schemes reach the handler only from a main-frame page of
// the start URL's host; everything else is followed only over http and https.
TBrowserNavigation BrowserNavigationFor(const QUrl &Target, const QUrl &Current, const QUrl &Start, bool MainFrame);

class TfrmBrowser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBrowser(QWidget *parent = nullptr);
    ~TfrmBrowser() override;

    void SetHelpTopic(const QString &Topic) { helpTopic_ = Topic; }
    void SetStartUrl(const QString &Url) { startUrl_ = Url; }
    void SetOnLink(TBrowserLinkEvent Handler) { onLink_ = std::move(Handler); }
    void SetShowToolBar(bool Show);
    void Navigate(const QString &Url);
    // True once a link handler reported success.
    bool LinkSucceeded() const { return linkSucceeded_; }

    TZuToolBar *ToolBar() const;
    QWebEngineView *Browser() const;
    QPushButton *btCancel() const;
    QPushButton *btHelp() const;
    TZuToolbarButton *tbNavigatePrev() const { return tbNavigatePrev_; }
    TZuToolbarButton *tbNavigateNext() const { return tbNavigateNext_; }
    TZuToolbarButton *tbNavigateStop() const { return tbNavigateStop_; }
    TZuToolbarButton *tbNavigateRefresh() const { return tbNavigateRefresh_; }
    TZuToolbarButton *tbNavigateHome() const { return tbNavigateHome_; }

    void tbNavigatePrevClick();
    void tbNavigateNextClick();
    void tbNavigateStopClick();
    void tbNavigateRefreshClick();
    void tbNavigateHomeClick();
    void btHelpClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TBrowserPage;
    // The page's verdict on a navigation; links are handled after it returns.
    bool BeforeNavigate(const QUrl &Url, bool MainFrame);
    void HandleLink(const QString &Link, bool Close);
    void UpdateHistoryButtons();

    std::unique_ptr<Ui::TfrmBrowser> ui_;
    TLanguageSource *lngSource_;
    TBrowserPage *page_;
    TZuImageList *images_;
    TZuImageList *disabledImages_;
    TZuToolbarButton *tbNavigatePrev_;
    TZuToolbarButton *tbNavigateNext_;
    TZuToolbarButton *tbNavigateStop_;
    TZuToolbarButton *tbNavigateRefresh_;
    TZuToolbarButton *tbNavigateHome_;
    QString helpTopic_;
    QString startUrl_;
    TBrowserLinkEvent onLink_;
    bool linkSucceeded_ = false;
};

// Shows Url in a modal browser window; true when it closed with OK (Esc, a
// "zuopen:" link) or when a link handler reported success.
bool ShowBrowser(const QString &Caption, const QString &HelpTopic, const QString &Url, bool ShowToolBar,
                 TBrowserLinkEvent OnLink, int Height, int Width);
