#pragma once
// The one way the program replaces a file. The new content goes to a
// temporary file created exclusively in the target's folder (O_CREAT|O_EXCL,
// never through a link planted under its name); Commit flushes it to disk,
// renames it over the target and flushes the folder, so that after a crash
// or power cut the target holds either the old or the whole new content.
// A write that fails or is abandoned removes the temporary file and leaves
// the target as it was. An existing target keeps its permissions, a new one
// gets what the umask leaves of 0666; a target that is a symbolic link is
// written through to the file it names.
//
// Temporary files are named ".<target name>.<pid>-<8 hex digits>.vtmp".
// One left by a process killed while saving is removed by the first atomic
// write of a later process into that folder (and by RemoveStaleAtomicTemps
// at start-up): any such file older than the running process whose writer
// is gone.

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct stat;

class AtomicFile : public QFile {
public:
    explicit AtomicFile(const QString &target);
    // Discards the temporary file unless Commit succeeded.
    ~AtomicFile() override;

    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file and opens it: WriteOnly or ReadWrite
    // (Truncate, Append and Text are ignored: it starts empty). False, with
    // errorString(), when it cannot be created.
    bool open(OpenMode mode) override;
    // Flushes and closes the temporary file, renames it over the target and
    // flushes the folder. False, with errorString(), when any step fails or
    // the writing was cancelled; the target is then unchanged.
    bool commit();
    // Drops what was written; a later commit fails.
    void cancelWriting();
    // Closes the temporary file without flushing it to disk (its writeback
    // starts); CommitAtomicFiles brings many such files in at once. False,
    // with errorString(), when the writing failed.
    bool finishWriting();

    // The file the content lands in (a link's target resolved).
    const QString &TargetName() const { return target_; }

private:
    friend bool CommitAtomicFiles(const std::vector<AtomicFile *> &, QStringList *, QString *);
    void Discard();

    QString target_;
    QString temp_;
    bool committed_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

// Commits many finished files (finishWriting) with one flush instead of one
// per file and folder: the file system is flushed once (a few files are
// flushed one by one), then each file is renamed over its target in order
// (a later one of the same target wins) and each folder flushed once. A
// crash before the renames leaves every target as it was; after them each
// holds its whole new content. False, with Error, when a step fails: the
// targets renamed so far are in Committed, the others stay as they were.
bool CommitAtomicFiles(const std::vector<AtomicFile *> &files, QStringList *committed, QString *error);

// Whole contents written to temporary files now and brought in together
// by Commit (CommitAtomicFiles). Until then no target changes; what was
// added but not committed is removed with the batch.
class AtomicFileBatch {
public:
    // False, with Error, when Bytes cannot be written; the batch stays
    // usable and Target unchanged.
    bool Add(const QString &target, const QByteArray &bytes, QString *error = nullptr);
    // The same, except that a Target holding exactly Bytes already is left
    // alone (its time too, so that copies made by time stay as they are).
    // Unchanged, when given, tells whether Target held them already.
    bool AddUnlessSame(const QString &target, const QByteArray &bytes, QString *error = nullptr,
                       bool *unchanged = nullptr);
    // Target, known to hold what it would be given, stays as it is.
    void Keep(const QString &target) { targets_ << target; }
    bool Commit(QString *error = nullptr);
    bool Empty() const { return files_.empty(); }
    // What Add, AddUnlessSame and Keep were given, in order.
    const QStringList &Targets() const { return targets_; }

private:
    std::vector<std::unique_ptr<AtomicFile>> files_;
    QStringList targets_;
};

// The same steps for writers that keep their own QFile (a stream that is
// read back and patched while it is written):
// - the name the content lands in: Target with its symbolic links resolved;
QString AtomicTargetName(const QString &target);
// - the temporary file for Target, created and opened read-write: its
//   descriptor and name, or -1 and Error;
int CreateAtomicTemp(const QString &target, QString &tempName, QString *error);
// - File, open on the temporary file TempName, flushed, closed and renamed
//   over Target (a large Target released later, as RenameOverReleasingLater
//   does), and the folder flushed; false and Error (File then closed, the
//   temporary file still there for the caller to remove) when a step fails.
bool CommitAtomicTemp(QFile &file, const QString &tempName, const QString &target, QString *error);

// - Temp (closed and flushed) renamed over Target and the folder flushed,
//   as the last step; false, Error and errno when the rename fails, Target
//   then unchanged. A large file replaced keeps a temporary second name until
//   the rename is done, so that the rename does not wait while its blocks
//   are freed; another thread then removes that name (or, after a crash,
//   the next save in the folder, as any leftover temporary file).
bool RenameOverReleasingLater(const QString &temp, const QString &target, QString *error);

// Source, a whole file written elsewhere under a temporary name of its own
// (owner only, as temporary files are), brought in as Target: the last step
// of writing Target, as commit is for AtomicFile. Target gets the mode a file
// written in place gets (its own when it is a regular file, else what the
// umask leaves of 0666), and comes whole or not at all: renamed over it and
// flushed, or across file systems copied in through a temporary file beside
// it and Source removed. A target that is a link is written through. False
// and Error when it fails: Target then unchanged, Source still there.
bool MoveIntoPlace(const QString &source, const QString &target, QString *error = nullptr);

// A copy of Source written to a temporary file beside Target and finished
// (finishWriting), not yet in place; null when it fails. Source's mode and
// times go into SourceStat when it is given and they can be read (Stated).
std::unique_ptr<AtomicFile> CopyToAtomicFile(const QString &source, const QString &target,
                                             struct stat *sourceStat = nullptr, bool *stated = nullptr);

// Removes temporary files of atomic writes in Folder left by processes
// killed while saving. Runs once per folder per process; atomic writes call
// it for their own folder.
void RemoveStaleAtomicTemps(const QString &folder);

// Flushes a folder's entries (a rename or a new name in it) to disk.
bool SyncFolder(const QString &folder);

// The program's working folders, which it empties when it starts: nothing
// written there is read after a crash, so files committed inside them are
// renamed into place without being flushed to disk (the rename keeps them
// whole for every reader; only a power cut would lose them, and the next
// start deletes them anyway). Key names the folder's role ("wtmp");
// an empty Folder forgets it.
void SetScratchFolder(const QString &key, const QString &folder);
// Path lies inside one of the working folders.
bool IsScratchPath(const QString &path);
