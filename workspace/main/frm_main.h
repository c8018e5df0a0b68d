#pragma once
// The main window. For now it holds the workspace frame that later parts
// fill; it already takes part in start-up: it is translated and mirrored by
// its language source, opens the command-line project at its first idle
// moment, receives files handed over by a second start, and removes the
// project's working folder when it goes.

#include <QMainWindow>

#include <memory>

class TLanguageSource;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Builds and shows the main window; on failure reports MsgIntegrityError
    // and returns null.
    static std::unique_ptr<TfrmMain> Create();
    // The one main window while it exists.
    static TfrmMain *Instance();

    TLanguageSource *LanguageSource() const { return lngSource_; }

    // Opens a project file (filled in by the project commands).
    bool OpenProject(const QString &fileName, bool askSave);

public slots:
    // A second start handed over its argument.
    void WMCopyData(const QString &argument);
    // The first idle moment once maximised: the command-line project, else
    // the start assistant.
    void FirstIdle();

signals:
    void ProjectOpenRequested(const QString &fileName, bool askSave);
    void StartAssistantRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TLanguageSource *lngSource_ = nullptr;
    bool firstShown_ = false;
    bool firstIdleDone_ = false;
};
