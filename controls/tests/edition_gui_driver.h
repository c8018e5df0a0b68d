#pragma once
// For the scenes of the controls' GUI driver: the program's own start-up
// environment on the demo installation the test prepared (folders, product
// configuration, user settings, language, right-to-left layout, translated
// widgets and dialogs), released again when the driver ends.

// False when the environment could not be set up (reported as "error").
bool StartEdition();

#include <initializer_list>

class QString;
class QWidget;
class TFBEdit;
class TImgView32;

// A window of Title (in the language's direction) filled by a page view that
// draws its layers on grey; Window receives the window.
TImgView32 *PageViewWindow(const QString &Title, QWidget *&Window);

// An editor on View of a new book of the demo product and format in the
// default style, with spreads of Parts (spCover…); deleted with Window.
TFBEdit *DemoBookEditor(TImgView32 &View, QWidget &Window, std::initializer_list<int> Parts);
