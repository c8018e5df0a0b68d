#pragma once
// Files promised to a folder and not yet in it: an extraction that goes on
// after the caller has what it needs first (ZipArchive::ExtractLater). A
// reader of such a file waits until it is in place, and its wait moves the
// file to the front. The path expander waits for every path it expands
// (AwaitPendingPath), so whatever reaches a project file by its path finds
// it whole or not at all.

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PendingFolder {
public:
    // Relatives: the files to come, relative to Folder with '/', in the
    // order the writer takes them unless asked otherwise.
    PendingFolder(const QString &folder, const QStringList &relatives);

    PendingFolder(const PendingFolder &) = delete;
    PendingFolder &operator=(const PendingFolder &) = delete;

    const QString &Folder() const { return folder_; }

    // Waits until every pending file Relative names is in place: the file
    // itself, the files whose names go on after it with a dot ("a" names
    // "a.jpg" and "a.e1.clp", "a.e1" the latter) and those below it as a
    // folder; an empty Relative names them all. Those not taken yet go
    // first. False when one of them will not come (Failure says why).
    bool Await(const QString &relative);
    // The same files go first; nothing waits.
    void Want(const QString &relative);
    // True while a file Relative names is neither in place nor failed
    // (nothing waits, nothing moves).
    bool Pending(const QString &relative) const;
    // Empty unless files will not come.
    QString Failure() const;
    bool Complete() const;

    // The writer's side: the next files to write (asked-for ones first),
    // at most Most; empty when none is left or it was failed.
    QStringList Take(int most);
    void Done(const QStringList &relatives);
    // Every file not in place now will not come; waits end. The first
    // reason is kept.
    void Fail(const QString &why);

private:
    enum class State { Waiting, Taken, Done };
    // The pending files Relative names (the lock held).
    std::vector<int> Named(const QString &relative) const;
    void Promote(const std::vector<int> &files);

    QString folder_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QStringList files_;
    std::vector<State> state_;
    QHash<QString, std::vector<int>> byStem_;
    std::deque<int> wanted_;
    size_t next_ = 0; // in files_, for Take
    qsizetype left_ = 0;
    QString failure_;
};

// Files that a piece of work still writes into a folder after the call that
// began it returned (ZipArchive::ExtractLater, CopyFolderTreeLater): the
// folder is registered as pending while they come, and they come on
// threads of their own, a few at a time, below the user interface's
// priority, each whole or not at all.
class FilesToCome {
public:
    // Stops the writing and waits for its threads: a file not in place by
    // then is not written (nor half written); readers waiting for one are
    // told it will not come.
    virtual ~FilesToCome();
    FilesToCome(const FilesToCome &) = delete;
    FilesToCome &operator=(const FilesToCome &) = delete;

    PendingFolder &Pending() const { return *pending_; }
    // Waits for every file; false, with Failure, when one will not come.
    bool Wait();
    // Empty while nothing failed: else why (a damaged file, a failed
    // write, the stop).
    QString Failure() const;

protected:
    // Relatives: the files to come into Folder, in the order they are
    // written unless asked for.
    FilesToCome(const QString &folder, const QStringList &relatives);
    // Registers the folder and starts Threads threads that write the files
    // a batch at a time with Write (the thread's number, the batch); a
    // batch that raises stops them all, the reason going to the folder's
    // readers. Halt tells a write under way to stop.
    void Start(int threads, std::function<void(int, const QStringList &)> write, std::function<void()> halt);
    // The end of the destructor, for a derived class to run before its own
    // members go (once); Stopped tells the readers of the files that did
    // not come why.
    void End(const QString &stopped);

private:
    void Run(int thread);

    std::shared_ptr<PendingFolder> pending_;
    std::function<void(int, const QStringList &)> write_;
    std::function<void()> halt_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    int running_ = 0;  // threads not yet ended
    QString failure_;  // the first thread's that failed
    bool ended_ = false;
};

// While registered, AwaitPendingPath waits for the folder's files.
void RegisterPendingFolder(const std::shared_ptr<PendingFolder> &folder);
void UnregisterPendingFolder(const PendingFolder *folder);
// Waits for the pending files that Path names when it is, or lies in, a
// registered folder (Path may use '\' too). True when nothing was pending
// or all came.
bool AwaitPendingPath(const QString &path);
// True while a registered folder's file that Path names is still to come;
// nothing waits.
bool IsPendingPath(const QString &path);
