/*
 * Reads a plain file's device, inode, size and times in nanoseconds with stat, and tells whether
 * its last change lies two seconds back by the real-time clock.
 */
#include "platform/files/file_identity.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

bool FileIdentityOf(const QString &file, TFileIdentity &identity) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(file);
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    identity.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // ctime moves on any write or metadata change, so putting back the modification time with
    // utimensat still changes the identity.
    identity.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

bool IsSettled(const TFileIdentity &identity) {
    constexpr qint64 kSettled = qint64(2) * 1000000000;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Example: a file changed 1.5 s ago gives 1,500,000,000 ns, below kSettled, so false.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec - identity.changed >= kSettled;
}
