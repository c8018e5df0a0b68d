/*
 * Tracks promised files as Waiting, Taken or Done under one mutex: writer threads Take batches
 * (asked-for files first, then in list order) and mark them Done, while readers Await the files a
 * relative name covers. FilesToCome owns a PendingFolder, registers it globally and runs the Take,
 * write, Done loop on its threads. The global registry lets a full path find its folders and wait
 * for them. A failure stops every Take and ends every wait.
 */
#include "platform/files/pending_files.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// "sub/a.e1.clp" -> "sub/a"
QString StemOf(const QString &relative) {
    const qsizetype slash = relative.lastIndexOf(u'/');
    const qsizetype dot = relative.indexOf(u'.', slash + 1);
    // Example: "sub/a.e1.clp" has its last slash at 3 and first dot after it at 5, giving "sub/a";
    // the search starts past the slash, so dots in folder names do not count.
    return dot < 0 ? relative : relative.left(dot);
}

std::mutex g_mutex;
std::vector<std::shared_ptr<PendingFolder>> g_folders;
// Mirrors g_folders.size() and is updated under g_mutex.
std::atomic<int> g_count{0}; // spares every expanded path the lock while nothing is pending

} // namespace

PendingFolder::PendingFolder(const QString &folder, const QStringList &relatives)
    : folder_(QDir::cleanPath(folder)), files_(relatives), state_(size_t(relatives.size()), State::Waiting),
      left_(relatives.size()) {
    // byStem_ lets Named and Done look only at files sharing a stem instead of scanning every
    // file.
    for (qsizetype i = 0; i < files_.size(); ++i)
        byStem_[StemOf(files_[i])].push_back(int(i));
}

std::vector<int> PendingFolder::Named(const QString &relative) const {
    std::vector<int> out;
    if (relative.isEmpty()) {
        for (size_t i = 0; i < state_.size(); ++i)
            if (state_[i] != State::Done)
                out.push_back(int(i));
        return out;
    }
    // Such files share the stem of Relative.
    const QString dotted = relative + u'.';
    if (const auto it = byStem_.constFind(StemOf(relative)); it != byStem_.cend())
        for (const int i : *it)
            if (state_[size_t(i)] != State::Done && (files_[i] == relative || files_[i].startsWith(dotted)))
                out.push_back(i);
    // A folder names what lies below it; a name with a dot in its last
    // part is a file.
    if (!relative.section(u'/', -1).contains(u'.')) {
        const QString below = relative + u'/';
        // This folder case scans every file, since files below a folder share no stem with it.
        for (size_t i = 0; i < state_.size(); ++i)
            if (state_[i] != State::Done && files_[qsizetype(i)].startsWith(below))
                out.push_back(int(i));
    }
    return out;
}

void PendingFolder::Promote(const std::vector<int> &files) {
    // Walking backwards while pushing to the front keeps the files in their order: [3, 5] leaves 3
    // then 5 at the front. Taken or Done files are skipped; duplicates left in wanted_ are dropped
    // later by Take.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (state_[size_t(*it)] == State::Waiting)
            wanted_.push_front(*it);
}

bool PendingFolder::Await(const QString &relative) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<int> files = Named(relative);
    // Nothing pending under that name, whether already written or never promised, needs no wait.
    if (files.empty())
        return true;
    if (!failure_.isEmpty())
        return false;
    Promote(files);
    changed_.notify_all();
    changed_.wait(lock, [&] {
        return !failure_.isEmpty() ||
               std::all_of(files.begin(), files.end(), [&](int i) { return state_[size_t(i)] == State::Done; });
    });
    // Checked again after the wait, so a failure that comes after every named file is Done still
    // returns true.
    return std::all_of(files.begin(), files.end(), [&](int i) { return state_[size_t(i)] == State::Done; });
}

void PendingFolder::Want(const QString &relative) {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a failure Take gives nothing, so moving files forward would have no effect.
    if (failure_.isEmpty())
        Promote(Named(relative));
}

bool PendingFolder::Pending(const QString &relative) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // After a failure this is false even though the files are not in place.
    return failure_.isEmpty() && !Named(relative).empty();
}

QString PendingFolder::Failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

bool PendingFolder::Complete() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return left_ == 0;
}

QStringList PendingFolder::Take(int most) {
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList out;
    if (!failure_.isEmpty())
        return out;
    const auto take = [&](int i) {
        state_[size_t(i)] = State::Taken;
        out << files_[i];
    };
    // Entries that are no longer Waiting are popped without counting against Most.
    while (!wanted_.empty() && out.size() < most) {
        const int i = wanted_.front();
        wanted_.pop_front();
        if (state_[size_t(i)] == State::Waiting)
            take(i);
    }
    // next_ only moves forward: files taken earlier through wanted_ are Taken when the cursor
    // reaches them and are passed over, and no state goes back to Waiting, so each file is taken
    // at most once.
    for (; next_ < state_.size() && out.size() < most; ++next_)
        if (state_[next_] == State::Waiting)
            take(int(next_));
    return out;
}

void PendingFolder::Done(const QStringList &relatives) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const QString &r : relatives) {
            const auto it = byStem_.constFind(StemOf(r));
            if (it == byStem_.cend())
                continue;
            // Names that are not among the promised files are ignored, and a repeated Done does
            // not lower left_ twice.
            for (const int i : *it)
                if (files_[i] == r && state_[size_t(i)] != State::Done) {
                    state_[size_t(i)] = State::Done;
                    --left_;
                }
        }
    }
    changed_.notify_all();
}

void PendingFolder::Fail(const QString &why) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_.isEmpty())
            failure_ = why.isEmpty() ? QStringLiteral("?") : why;
        wanted_.clear();
    }
    changed_.notify_all();
}

FilesToCome::FilesToCome(const QString &folder, const QStringList &relatives)
    : pending_(std::make_shared<PendingFolder>(folder, relatives)) {}

FilesToCome::~FilesToCome() { End(QStringLiteral("The files for %1 were stopped.").arg(pending_->Folder())); }

void FilesToCome::Start(int threads, std::function<void(int, const QStringList &)> write,
                        std::function<void()> halt) {
    write_ = std::move(write);
    halt_ = std::move(halt);
    // Registered before any thread starts, so a path reader already finds the folder while the
    // first batch is written.
    RegisterPendingFolder(pending_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (int t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this, t] { Run(t); });
            ++running_;
        } catch (const std::system_error &) {
            break;
        }
    }
    // With no thread nothing would ever be written, so the folder fails at once and waiters do not
    // hang.
    if (running_ == 0)
        pending_->Fail(QStringLiteral("no thread to write the files into %1").arg(pending_->Folder()));
}

void FilesToCome::Run(int thread) {
    // The user interface goes first: what it waits for is moved to the
    // front of the queue, and the rest may come a little later.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    QString failed;
    try {
        for (;;) {
            // Batches of four; an empty batch means every file is taken or the folder failed.
            const QStringList next = pending_->Take(4);
            if (next.isEmpty())
                break;
            write_(thread, next);
            // Not reached when write_ throws, so that batch stays Taken and is covered by the
            // failure below.
            pending_->Done(next);
        }
    } catch (const std::exception &e) {
        failed = QString::fromUtf8(e.what());
        if (failed.isEmpty())
            failed = QStringLiteral("?");
    }
    // A failure stops the other threads too; waiting readers hear of it
    // once the last has ended and taken back what it had not finished.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed.isEmpty()) {
        if (failure_.isEmpty())
            failure_ = failed;
        // Called under mutex_, as in End, so the two calls of halt_ never overlap.
        if (halt_)
            halt_();
    }
    if (--running_ == 0 && !failure_.isEmpty())
        pending_->Fail(failure_);
}

void FilesToCome::End(const QString &stopped) {
    // ended_ makes End run once, whether from a derived class or from the destructor.
    if (ended_)
        return;
    ended_ = true;
    // Unregistered first, so new path lookups stop finding the folder while it is being stopped.
    UnregisterPendingFolder(pending_.get());
    if (!pending_->Complete())
        pending_->Fail(stopped);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (halt_)
            halt_();
    }
    for (std::thread &t : threads_)
        t.join();
    threads_.clear();
}

bool FilesToCome::Wait() { return pending_->Await(QString()); }

QString FilesToCome::Failure() const { return pending_->Failure(); }

void RegisterPendingFolder(const std::shared_ptr<PendingFolder> &folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folders.push_back(folder);
    g_count = int(g_folders.size());
}

void UnregisterPendingFolder(const PendingFolder *folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Matched by raw pointer; other owners of the shared_ptr keep the folder alive.
    std::erase_if(g_folders, [&](const std::shared_ptr<PendingFolder> &f) { return f.get() == folder; });
    g_count = int(g_folders.size());
}

namespace {

// The registered folders holding Path, each with Path relative to it ("" for
// the folder itself).
std::vector<std::pair<std::shared_ptr<PendingFolder>, QString>> FoldersOf(const QString &path) {
    std::vector<std::pair<std::shared_ptr<PendingFolder>, QString>> out;
    if (g_count.load(std::memory_order_acquire) == 0 || path.isEmpty())
        return out;
    std::vector<std::shared_ptr<PendingFolder>> folders;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A copy of the shared_ptrs keeps each folder alive during a wait without holding g_mutex,
        // which Register and Unregister need.
        folders = g_folders;
    }
    const QString p = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    for (const std::shared_ptr<PendingFolder> &f : folders) {
        const QString &folder = f->Folder();
        if (p == folder)
            out.emplace_back(f, QString());
        else if (p.size() > folder.size() && p.startsWith(folder) && p.at(folder.size()) == u'/')
            out.emplace_back(f, p.mid(folder.size() + 1));
    }
    return out;
}

} // namespace

bool IsPendingPath(const QString &path) {
    for (const auto &[folder, relative] : FoldersOf(path))
        if (folder->Pending(relative))
            return true;
    return false;
}

bool AwaitPendingPath(const QString &path) {
    bool ok = true;
    for (const auto &[folder, relative] : FoldersOf(path))
        ok = folder->Await(relative) && ok;
    return ok;
}
