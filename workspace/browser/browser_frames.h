#pragma once
// The explorer panel and the image browser in the main window's left
// column: made in their hosts, set up with the window's switches, told of
// project and language changes, and asked to store their state.

#include <QString>

class TfrmMain;
class TfmExplorer;
class TfmImageView;

void BrowserFramesCreate(TfrmMain &Main);
// Once the switches are known; the first call loads the frames' settings.
void BrowserFramesApplySwitches(TfrmMain &Main);
void BrowserFramesProjectChanged(TfrmMain &Main);
void BrowserFramesLanguageChanged(TfrmMain &Main);
void BrowserFramesSaveState(TfrmMain &Main);
void BrowserFramesRefreshUsed(TfrmMain &Main);
// The folder the explorer shows; empty without one.
QString BrowserFramesFolder(const TfrmMain &Main);

TfmExplorer *ExplorerFrame(const TfrmMain &Main);
TfmImageView *ImageViewFrame(const TfrmMain &Main);
