#pragma once
// The forms of other parts of the program that the main window opens, one
// slot each, filled in main_entries.cpp with the form's own entry point.
// A slot that is still empty names a form that is not part of the program
// yet: the commands that need it stay disabled, and a call that comes
// anyway writes one line to the debug log and does nothing.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TFBEdit;
class TFBImageObject;
class TFBLayoutObject;
class TFBSpineObject;
class TFBTextObject;
class TTemplateBox;
struct TZuAutoFillData;
struct TZuTemplate;
struct TZuNewData;

struct TMainEntries {
    // --- Project commands ---------------------------------------------------
    // The start assistant (Mode 0 at start, 1 new, 2 new from a template)
    // fills Data and answers 0 new project, 1 or 2 open Data's file, 3 open
    // the last project; anything else does nothing.
    std::function<int(TZuNewData &Data, int Mode)> ShowStartAssistant;
    // The quick assistant on an auto-fill request; true: fill the pages.
    std::function<bool(TZuAutoFillData &Data)> ShowQuickAssistant;
    // The settings dialog (OnlyPage -1: all pages); true after OK.
    std::function<bool(int OnlyPage)> ShowSettings;
    // The date table editor on FileName (empty: the user's default table);
    // true when it was closed with OK and the table saved.
    std::function<bool(const QString &FileName)> ShowDateEdit;

    // --- Menus ---------------------------------------------------------------
    // The project check: Mode 0 before an order, 2 from the menu, 3 a
    // spread's warnings, 4 one element; true when the user may go on.
    std::function<bool(int Mode, TFBLayoutObject *Element)> ShowProjectCheck;
    std::function<void()> ShowPreview;
    // A QR code as a picture file for the page; true with its name.
    std::function<bool(QString &PictureFile)> ShowQRCode;
    // A picture file placed on the current spread (states as ObjectAdd).
    std::function<void(const QString &FileName, float X, float Y, float W, float H, quint32 States)> PlaceImageFile;
    // The picture frame inserts pictures as several (dropped from another
    // program).
    std::function<void(const QStringList &Files)> InsertImageFiles;
    // The current page saved as a content of the library; true when saved.
    std::function<bool()> ShowContentSave;
    // The order flow for the open, saved and checked project; the window is
    // disabled while the checkout program runs.
    std::function<void(TFBEdit &Edit, QWidget *MainWindow)> RunOrderFlow;
    std::function<bool()> HasCdWriter;
    std::function<void(const QString &FileName)> BurnOrderToCd;
    std::function<bool(const QString &FileName)> UploadOrder;
    std::function<void()> ShowShareAssistant;
    std::function<void()> ShowEmergencyTransfer;
    std::function<bool(int Mode)> CheckForUpdate;
    std::function<void()> ShowAbout;
    std::function<void(TFBImageObject &Image)> ShowImageInfo;

    // --- Element editors -------------------------------------------------------
    // The image editor on a picture element; true when the user applied it.
    std::function<bool(TFBImageObject &Image, QWidget *Parent)> EditImageObject;
    // The text editor on a text element or the spine; true after OK, when
    // the editor has already handed the text to the element.
    std::function<bool(TFBEdit &Edit, TFBTextObject *Text, QWidget *Parent)> EditTextObject;
    std::function<bool(TFBEdit &Edit, TFBSpineObject *Spine, QWidget *Parent)> EditSpineText;

    // --- The library panel's template commands, on the open project ----------
    // The template manager (GroupIndex 0 cover, 1 background, 2 layout).
    std::function<bool(int GroupIndex)> ShowTemplateManager;
    // Where a template goes; true with the auto-fill request in Data.
    std::function<bool(const QString &Caption, const TZuTemplate &Template, TZuAutoFillData &Data)>
        AskTemplateInsert;
    // The current spread saved as a template of Group into Box's categories.
    std::function<bool(int Group, TTemplateBox &Box)> ShowTemplateSave;

    // --- The image browser and the folder chooser ----------------------------
    // The browser's pictures (the selected ones, or all it lists) auto-filled
    // into the project from the current spread on; Ask: confirm first.
    std::function<bool(bool SelectedOnly, bool Ask)> InsertImages;
    // The folder chooser; true with the chosen folder in Folder.
    std::function<bool(const QString &Caption, const QString &Text, QString &Folder)> SelectFolder;
};

// The run's slots; tests and the program's driver build may replace some.
TMainEntries &MainEntries();

// True when Slot is filled; otherwise writes "<Name> is not available" to
// the debug log once per name.
template <class F>
bool EntryAvailable(const std::function<F> &Slot, const char *Name);
bool LogMissingEntry(bool Present, const char *Name);

template <class F>
bool EntryAvailable(const std::function<F> &Slot, const char *Name) {
    return LogMissingEntry(static_cast<bool>(Slot), Name);
}
