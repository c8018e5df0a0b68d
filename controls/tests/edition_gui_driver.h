#pragma once
// For the scenes of the controls' GUI driver: the program's own start-up
// environment on the demo installation the test prepared (folders, product
// configuration, user settings, language, right-to-left layout, translated
// widgets and dialogs), released again when the driver ends.

// False when the environment could not be set up (reported as "error").
bool StartEdition();

class QString;
class QWidget;
class TImgView32;

// A window of Title (in the language's direction) filled by a page view that
// draws its layers on grey; Window receives the window.
TImgView32 *PageViewWindow(const QString &Title, QWidget *&Window);
