#pragma once
// The template preview: a borderless pop-up that shows a template package's
// snapshots as a slideshow with its description, until the user clicks
// anywhere or switches to another application.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTimer;

// What a package shows.
struct TTemplatePackage {
    // snapshot0.jpg, snapshot1.jpg, ... in number order, up to the first gap.
    QStringList Snapshots;
    QString Description;
    // The largest snapshot's size.
    QSize Largest;
};

// At most this many snapshots are shown.
inline constexpr int kMaxPreviewSnapshots = 100;

// Empties Folder and unpacks the package's "preview/" files into it, each
// under its own name without its path; false (and nothing in Package) when
// the archive cannot be read or the password does not fit.
bool LoadTemplatePackage(const QString &ArchiveName, const QString &Folder, TTemplatePackage &Package);

class TfrmTemplatePreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTemplatePreview(QWidget *parent = nullptr);
    ~TfrmTemplatePreview() override;

    void LoadArchive(const QString &ArchiveName);
    const TTemplatePackage &Package() const { return package_; }
    int Current() const { return current_; }
    QTimer *Timer() const { return timer_; }
    QLabel *Image() const { return image_; }
    QLabel *Description() const { return description_; }
    // Runs until a click or the application's deactivation closes it.
    void Execute();

public slots:
    void TimerTick();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void ShowSnapshot(int Index);

    QLabel *image_ = nullptr;
    QLabel *description_ = nullptr;
    QTimer *timer_ = nullptr;
    QString folder_;
    TTemplatePackage package_;
    int current_ = -1;
    QSize imageSize_;
    bool running_ = false;
};

// Shows the package over the active window until it is closed; true.
bool ShowTemplatePreview(const QString &ArchiveName);
