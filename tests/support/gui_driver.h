#pragma once
// The shared main of the GUI driver programs (see gui_session.h for how the
// tests use them). A driver runs one scene, named by its first argument,
// in a QApplication with the program's style on the test display:
//
//   VGUI_SCENE(name) { ... }    registers a scene; its body gets
//                               `const QStringList &args` (the arguments
//                               after the scene name) and builds its windows
//   vgui::Report({...})         one tab-separated line on standard output
//   vgui::ShowAndReport(w, n)   shows w and reports "window n <X id>" once it
//                               is on screen (also inside modal loops)
//   vgui::ReportNextModal(n)    the same for the next modal window that a
//                               call about to run opens itself
//   vgui::OnCommand(f)          commands from standard input, one line each,
//                               split at tabs; "quit" is handled by the main
//   vgui::RecordOpenedUrls()    addresses the program opens (http, https,
//                               mailto, file) are reported as "open <address>"
//                               instead of reaching a browser
//
// The driver ends when a scene calls QCoreApplication::quit, on "quit", when
// its standard input closes (the test went away) or after two minutes.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vgui {

using TScene = std::function<void(const QStringList &args)>;
bool RegisterScene(const char *name, TScene scene);

void Report(const QStringList &fields);
void ShowAndReport(QWidget *window, const QString &name);
// Reports an already visible window (a menu, a pop-up) once it is on screen;
// Then (when given) runs right after the report.
void ReportWhenShown(QWidget *window, const QString &name, std::function<void(QWidget *)> then = {});
// Reports the next modal window under Name once it is on screen.
void ReportNextModal(const QString &name, std::function<void(QWidget *)> then = {});
void OnCommand(std::function<void(const QStringList &fields)> handler);
void RecordOpenedUrls();

} // namespace vgui

#define VGUI_SCENE(name)                                                                    \
    static void vguiScene_##name(const QStringList &args);                                  \
    static const bool vguiRegistered_##name = ::vgui::RegisterScene(#name, vguiScene_##name); \
    static void vguiScene_##name([[maybe_unused]] const QStringList &args)
