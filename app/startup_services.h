#pragma once
// What the desktop program plugs into the start-up sequence: the widget
// application, the translated widgets and dialogs (script warnings among
// them), the splash, the main window and the update check.

#include "core/startup/program_main.h"

TStartupServices DesktopStartupServices();
