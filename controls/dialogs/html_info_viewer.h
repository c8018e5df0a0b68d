#pragma once
// A read-only HTML page inside a dialog (tips, information pages). The pages
// are the lab's or ours, some of them downloaded, so the viewer keeps to the
// page: pictures and style sheets come only from the page's own folder or the
// installation's data folder, nothing remote is fetched, nothing runs, and
// links are handed to the dialog instead of being followed.

#include <QTextBrowser>

#include <optional>
#include <utility>

class THtmlInfoViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit THtmlInfoViewer(QWidget *parent = nullptr);

    // Shows the page; relative references resolve against Folder.
    void SetPage(const QString &Html, const QString &Folder);
    QString PageFolder() const { return folder_; }

    // The local file a reference of the page names (relative to the page's
    // folder, a path or a file: address); none for any other scheme.
    std::optional<QString> LocalTarget(const QUrl &Reference) const;
    // True when the file lies inside the folder, also after symbolic links
    // are resolved.
    static bool IsInsideFolder(const QString &File, const QString &Folder);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString folder_;
};

// The text of an HTML file with each token ("{root}", ...) replaced without
// regard to case; none when the file is missing, unreadable or too large.
// A page declares UTF-8 or UTF-16 with a byte-order mark; otherwise text that
// is not UTF-8 is read in the language's code page.
std::optional<QString> ReadHtmlPage(const QString &FileName,
                                    const QList<std::pair<QString, QString>> &Tokens);
// A folder as the address a page refers to it by.
QString FolderAddress(const QString &Folder);
