#pragma once
// A user's journey through the program on its own X server: a copied demo
// installation with a fresh home and XDG folders, the program's test driver
// with its real dialogs and start assistant (it reports its windows and
// answers questions on its input), keys and clicks through xdotool, and
// the project MIME type and desktop entry installed into a prefix of their
// own so that xdg-open starts the program on a saved book.

#include "tests/support/gui_session.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace vjourney {

// Names each journey's instance by its language ("…/en", "…/he").
inline std::string LanguageName(const ::testing::TestParamInfo<const char *> &info) { return info.param; }

class JourneyOnScreen : public vtest::TempDirTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override;
    void TearDown() override;

    // "en" or "he", the test's parameter.
    QString Lang() const { return QLatin1String(GetParam()); }
    bool Hebrew() const { return Lang() == u"he"; }

    // The program (started by Program, the driver by default) with the
    // given arguments in the installation's language and Environment
    // entries ("NAME=value"); waits for its main window. Assistant: the
    // program's own start assistant.
    void Start(const QStringList &args = {}, bool assistant = false, const QStringList &environment = {});
    // xdg-open on File, through the installed MIME type and desktop entry,
    // while the program runs: the start it makes hands the file over.
    void XdgOpen(const QString &file);
    // Ends the program through File > Exit; its exit code.
    int Exit();

    QStringList Ask(const QStringList &command, const QString &answer, int timeoutMs = 60000);
    QStringList State() { return Ask({QStringLiteral("state")}, QStringLiteral("state")); }
    QString Transcript() const { return app_ ? app_->Transcript() : QString(); }
    // Waits until no dialog or task of the program is open; false (and a
    // failure) after the time-out.
    bool Ready(int timeoutMs = 120000);
    // The open modal window or pop-up once it is one of Names: {name, X id},
    // empty after the time-out.
    QStringList WaitModal(const QStringList &names, int timeoutMs = 60000);
    QString WaitModal(const QString &name, int timeoutMs = 60000) {
        return WaitModal(QStringList{name}, timeoutMs).value(1);
    }
    void WaitPageView();
    // The page view as shown now, cut from the screen, kept as Name plus
    // the language; the file.
    QString ShootPage(const QString &name);
    // The whole screen, or Window, kept as Name plus the language.
    QImage Shot(const QString &name) { return Shot(QStringLiteral("root"), name); }
    QImage Shot(const QString &window, const QString &name);
    // Opens Menu's Item with clicks; waits for Window unless it is empty.
    QString FromMenu(const QString &menu, const QString &item, const QString &window = {});
    // Clicks a named control of the modal window shown in Window (else the
    // main window): its centre, or near its far end.
    void Press(const QString &window, const QString &name, bool end = false);
    // Ticks the named check box of the modal window shown in Window: a
    // click on its box, on the leading side (the right in Hebrew).
    void Tick(const QString &window, const QString &name);
    // A message of the program: kept as a screenshot, answered with Return.
    void AnswerMessage(const QString &step);
    // Types Text into the focused field of Window.
    void Type(const QString &window, const QString &text);
    // A picture or a text on the X clipboard, as another program puts it there.
    void ClipboardPicture(const QString &file);
    void ClipboardText(const QString &text);
    // Adds a picture box from the tool bar and pastes a generated picture
    // of the given colour into it.
    void AddPicture(const QColor &colour);

    // The project archive's project.dat, as Python's zipfile reads it with
    // the archive password and configparser parses it: "<section> <key>
    // <value>" lines of Script's output, which gets the parser as `ini`
    // (and Args as `args`).
    QStringList ProjectIni(const QString &book, const QString &script, const QStringList &args = {});

    QString ShotFolder() const;
    QString DesktopPrefix() const { return Path(QStringLiteral("prefix")); }

    vtest::TDemoInstallation inst_{Path(QStringLiteral("demo"))};
    std::unique_ptr<vtest::TGuiDriver> app_;
    QString main_;

private:
    bool InstallDesktopFiles();
    void Clipboard(const QStringList &args, const QByteArray &input, const QByteArray &target);
    void WaitMain();
};

} // namespace vjourney
