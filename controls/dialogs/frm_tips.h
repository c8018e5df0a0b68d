#pragma once
// The tip window: an HTML page of the language's data folder with a check
// box that stops the tip from coming back (tips of the message bar, the
// creative-mode tip, the reminder after saving), and the same window for any
// HTML information page (the order flow's and the update check's pages).

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QUrl;
class THtmlInfoViewer;
class TLanguageSource;
namespace Ui {
class TfrmTips;
}

class TfrmTips : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTips(QWidget *parent = nullptr);
    ~TfrmTips() override;

    // The page TipName + ".html" of the language's data folder, with the
    // texts of Kind; False when the page cannot be read.
    bool SetupTip(int Kind, const QString &TipName);
    // Any HTML file, {cssroot} standing for the language folders and {root}
    // for the file's own folder; False when it cannot be read.
    bool SetupHtml(int Kind, const QString &HtmlFile);

    // The user setting that btClose writes (empty: none).
    QString Section;
    QString Key;

    TLanguageSource *LanguageSource() const { return lngSource_; }
    QLabel *labHeader() const;
    QLabel *Image() const;
    THtmlInfoViewer *Viewer() const;
    QCheckBox *chkbCheck() const;
    QPushButton *btClose() const;

public slots:
    // Stores the inverse of the check box under [Section] Key and closes with OK.
    void btCloseClick();
    // Links open outside, never in the viewer.
    void ViewerAnchorClick(const QUrl &Link);

protected:
    // Escape closes with OK too, storing nothing.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetKindTexts(int Kind);
    QString Field(const QString &Key, int Index) const;

    std::unique_ptr<Ui::TfrmTips> ui_;
    TLanguageSource *lngSource_ = nullptr;
};

// The tip unless user [Section] Key reads "0"; True when it closed with OK.
bool ShowTip(int Kind, const QString &TipName, const QString &Section, const QString &Key);
// The tip with its check box starting as Checked; True when it closed with
// OK, and then Checked holds the box.
bool ShowTipChecked(int Kind, const QString &TipName, bool &Checked);
// Any HTML page, with check box and result as ShowTipChecked.
bool ShowHtmlInfo(int Kind, const QString &HtmlFile, bool &Checked);
