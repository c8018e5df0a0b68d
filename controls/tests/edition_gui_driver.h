#pragma once
// For the scenes of the controls' GUI driver: the program's own start-up
// environment on the demo installation the test prepared (folders, product
// configuration, user settings, language, right-to-left layout, translated
// widgets and dialogs), released again when the driver ends.

// False when the environment could not be set up (reported as "error").
bool StartEdition();
