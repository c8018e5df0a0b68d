#pragma once
// The element clipboard: copied elements as files in {clipboard}, one INI
// file "<id>.clipboard" per element (its record, template "clipboard") with
// the element's files beside it under their own names. Pasting rebuilds the
// elements with new ids on the page under edit. The system clipboard is not
// involved; it only ever gets an element's content (TFBObjectIni::CopyContent).

#include <QString>
#include <QStringList>

class TFBEdit;
class TFBObjectIni;

class TFBClipboardManager {
public:
    // Registers {clipboard} ({wtmp}/clipboard) and creates the folder.
    explicit TFBClipboardManager(TFBEdit *Edit);
    ~TFBClipboardManager();
    TFBClipboardManager(const TFBClipboardManager &) = delete;
    TFBClipboardManager &operator=(const TFBClipboardManager &) = delete;

    // Every file of the folder tree goes (not for an editor that shares
    // another's working folders); the list is emptied in any case.
    void Clear();
    // Writes the record's clipboard file and files; the caller clears
    // first when a new copy begins. Raises what writing raises.
    void Copy(TFBObjectIni &Record);
    // One new element per clipboard file on the editor's page under edit,
    // each with a new id, 5 mm further down and right while an element
    // already lies on its centre. The record of the last one; none when
    // nothing was pasted. Raises at the first file that cannot be read;
    // the elements pasted before it stay.
    TFBObjectIni *Paste();
    bool IsEmpty() const { return Files.isEmpty(); }

    // The clipboard folder; empty while {clipboard} is not registered.
    static QString Folder();

    QStringList Files; // the clipboard files since the last clear, in copy order
    TFBEdit *Edit = nullptr; // the owner
};
