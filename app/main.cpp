/*
 * Hands the shared start-up sequence the desktop program's own services.
 */
#include "app/startup_services.h"

int main(int argc, char **argv) { return ProgramMain(argc, argv, DesktopStartupServices()); }
