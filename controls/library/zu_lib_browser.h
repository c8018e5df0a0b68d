#pragma once
// A drop-down grid of thumbnails to pick one item from: entries of library
// files ("library|entry"), whole libraries, or files found by a pattern
// (".data" files with their ".thumb" pictures). The caller fills Sources,
// pops it up under a control and reads the picked item's reference, or
// opens the picked library entry through the browser's Reader.

#include "controls/dropdown/drop_down.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QListView;
class TZuLibBrowserModel;
class TZuLibReader;
class TZuPaintPanel;

class TZuLibBrowserItem {
public:
    // "library|entry", or a file path, with the placeholders expanded.
    QString Reference;
    // The same as the browser's list has it: the source line that listed
    // the item, or for a whole library or a file pattern that line's
    // library ("library|entry") or folder with the item's name, placeholders
    // kept. This is what callers send on (the effect row's command).
    QString Source;
    // The entry's name (16 characters at most).
    QString Name;
    bool NoSelection = false;
    QImage Thumbnail;
};

enum TLibBrowserOption { lboNoSelectionCell = 1, lboShowEmptyText = 2, lboMirror = 4 };

class TZuLibBrowser : public TfmDropDown {
    Q_OBJECT
public:
    explicit TZuLibBrowser(QWidget *owner = nullptr);
    ~TZuLibBrowser() override;

    // One line each: a file pattern with "*", "library|entry", or a file;
    // with LibraryMode every line is a library whose entries are all listed.
    QStringList Sources;
    bool LibraryMode = false;
    QString EmptyText;
    int Options = 0;
    // How many chunks after an entry's header are searched for its "THUM".
    int ThumbnailChunks = 2;
    // Called for each added item with the entry's or the file's stream (none
    // for ".data" files); when set the browser loads no library thumbnails.
    std::function<void(TZuLibBrowser *Sender, TZuLibBrowserItem &Item, QIODevice *Stream)> OnAddItem;

    QListView *ELV = nullptr;
    TZuPaintPanel *Panel = nullptr;

    // Fills the list, shows it at Point (Control's coordinates) and waits; true
    // when an item was picked.
    bool Popup(QWidget *Control, QPoint Point, int Columns, int Rows);
    void FillList(int Columns, int Rows);
    // Opens the library of "library|entry" positioned at exactly that entry
    // (and chunk, when given); the reader stays open as Reader.
    bool OpenPickedEntry(const QString &ItemRef, const QByteArray &TypeTag, const QByteArray &ChunkTag);

    TZuLibReader *Reader() const { return reader_.get(); }
    TZuLibBrowserItem *PickedItem() const { return picked_; }
    bool Picked() const { return picked_ != nullptr; }
    int ItemCount() const { return int(items_.size()); }
    TZuLibBrowserItem *Item(int index) const;
    QSize CellSize() const { return cell_; }
    int Columns() const { return columns_; }
    bool ScrollBarOn() const { return scrollBar_; }

    // Handlers of the list: a click or Enter picks the item and closes.
    void ELVItemClick(int index);
    void ELVKeyAction(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Clear();
    void AddLibrary(const QString &fileName, const QString &sourceName, const QString &onlyEntry, bool all);
    void AddFile(const QString &fileName, const QString &sourceName);
    void PanelDraw(TZuPaintPanel *sender, QPainter &canvas);

    std::vector<std::unique_ptr<TZuLibBrowserItem>> items_;
    TZuLibBrowserModel *model_;
    std::unique_ptr<TZuLibReader> reader_;
    TZuLibBrowserItem *picked_ = nullptr;
    QSize cell_;
    int columns_ = 1;
    bool scrollBar_ = false;
};
