#include <ombRuntime/SafeFileLock.h>

#include <ombRuntime/SafePath.h>

#include "SafeFileWriterParts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a lock file of another user's must be seen free before it counts
// as left behind: its maker holds it only just after creating it.
constexpr int StaleAfterMs = 200;
constexpr int PollMs = 20;

QString lockText(const char *source)
{
    return QCoreApplication::translate("SafeFileLock", source);
}

QString userName(uid_t uid)
{
    struct passwd pw
    {
    };
    struct passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Who made a lock file where only its being there is the lock: "<pid> <host>".
QByteArray holderRecord()
{
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return QByteArray::number(qint64(::getpid())) + ' ' + QByteArray(host) + '\n';
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

struct Holder
{
    qint64 pid = 0;
    QByteArray host;
    // Its maker was a process on this host that has ended.
    bool ended = false;
};

Holder holderOf(int fd)
{
    char buffer[512];
    ssize_t n;
    do
        n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    while (n < 0 && errno == EINTR);
    Holder h;
    if (n <= 0)
        return h;
    const QList<QByteArray> parts = QByteArray(buffer, n).trimmed().split(' ');
    bool ok = false;
    h.pid = parts.value(0).toLongLong(&ok);
    if (!ok || h.pid <= 0 || parts.size() != 2) {
        h.pid = 0;
        return h;
    }
    h.host = parts.at(1);
    const QByteArray own = holderRecord();
    h.ended = own.mid(own.indexOf(' ') + 1).trimmed() == h.host && ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH;
    return h;
}

// Closes what it holds when the try ends, whichever way.
struct FileHandle
{
    int fd = -1;
    FileHandle() = default;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

SafeFileLock::SafeFileLock(const QString &filePath)
    : m_filePath(filePath)
{
}

SafeFileLock::~SafeFileLock()
{
    unlock();
    if (m_dir >= 0)
        ::close(m_dir);
}

SafeFileLock::Result SafeFileLock::refuse(const QString &why)
{
    m_reason = why;
    return Refused;
}

SafeFileLock::Result SafeFileLock::lock(int waitMs)
{
    if (m_fd >= 0)
        return Locked;
    m_reason.clear();
    if (m_dir < 0) {
        SafePath walked(m_filePath);
        if (!walked.ok())
            return refuse(walked.reason());
        m_fileName = walked.name();
        m_name = walked.name() + ".lock";
        m_resolvedFile = walked.resolvedPath();
        m_lockPath = m_resolvedFile + QStringLiteral(".lock");
        m_folderPath = walked.folderPath();
        m_dir = walked.takeFolder();
    }
    QDeadlineTimer deadline(waitMs);
    QDeadlineTimer stale;
    bool strangerSeen = false;
    for (;;) {
        bool retry = false;
        bool strangersFree = false;
        const Result r = tryOnce(&retry, &strangersFree);
        if (r == Refused || r == Locked)
            return r;
        if (retry)
            continue;
        if (strangersFree) {
            if (!strangerSeen) {
                strangerSeen = true;
                stale = QDeadlineTimer(StaleAfterMs);
            } else if (stale.hasExpired()) {
                struct stat st
                {
                };
                const uid_t owner = ::fstatat(m_dir, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_uid : 0;
                return refuse(
                    lockText("the lock file \"%1\" is another user's (%2), left in a folder that everyone may "
                             "write: only they or the folder's owner can remove it")
                        .arg(QDir::toNativeSeparators(m_lockPath), userName(owner)));
            }
        } else {
            strangerSeen = false;
        }
        if (deadline.hasExpired()) {
            m_reason = m_holder.isEmpty()
                ? lockText("another program holds the lock file \"%1\"").arg(QDir::toNativeSeparators(m_lockPath))
                : m_holder;
            return Busy;
        }
        ::usleep(PollMs * 1000);
    }
}

SafeFileLock::Result SafeFileLock::tryOnce(bool *retry, bool *strangersFree)
{
    m_holder.clear();
    const QString shown = QDir::toNativeSeparators(m_lockPath);
    const auto notPlain = [&] { return refuse(lockText("the lock file \"%1\" is not a plain file").arg(shown)); };
    int fd = ::openat(m_dir, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat found
    {
    };
    // The lock file found at the name and judged, held open until the file
    // opened to be locked is known to be it: an open file keeps its inode
    // number, which a closed and removed one gives to the next file made.
    FileHandle judged;
    bool stranger = false;
    if (fd < 0) {
        if (errno != ENOENT)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        // 0666 less the umask, as QLockFile: the other users who save into the
        // file take the same lock.
        fd = ::openat(m_dir, m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int e = errno;
            if (e == EEXIST) {
                *retry = true;
                return Busy;
            }
            if (e == EACCES || e == EPERM || e == EROFS)
                return refuse(
                    lockText("the folder \"%1\" is not writable").arg(QDir::toNativeSeparators(m_folderPath)));
            return refuse(QString::fromLocal8Bit(std::strerror(e)));
        }
    } else {
        judged.fd = fd;
        struct stat folder
        {
        };
        const bool looked = ::fstat(fd, &found) == 0 && ::fstat(m_dir, &folder) == 0;
        const int e = errno;
        if (!looked)
            return refuse(QString::fromLocal8Bit(std::strerror(e)));
        if (!S_ISREG(found.st_mode))
            return notPlain();
        stranger = !SafePath::mayUse(folder, found);
        // Read-only is enough for flock, so another user's lock file is taken
        // as it stands; O_NONBLOCK: whatever is put at the name meanwhile, the
        // open returns at once.
        fd = ::openat(m_dir, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int e2 = errno;
            if (e2 == ENOENT) {
                *retry = true;
                return Busy;
            }
            if (e2 == ELOOP)
                return notPlain();
            if (e2 == EACCES || e2 == EPERM)
                return refuse(unreadableText(folder, found));
            return refuse(QString::fromLocal8Bit(std::strerror(e2)));
        }
    }
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notPlain();
    }
    if (judged.fd >= 0 && !omb::safefile::sameFile(judged.fd, fd)) {
        ::close(fd);
        *retry = true;
        return Busy;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && omb::safefile::noLocksHere(errno)) {
        // The file system keeps no locks: the lock is the lock file's own
        // exclusive creation, as it was before flock.
        if (judged.fd < 0) {
            if (!writeAll(fd, holderRecord())) {
                const int e = errno;
                ::unlinkat(m_dir, m_name.constData(), 0);
                ::close(fd);
                return refuse(QString::fromLocal8Bit(std::strerror(e)));
            }
            m_fd = fd;
            return Locked;
        }
        const Holder holder = holderOf(fd);
        if (holder.ended) {
            // Removed only while still open: the file read is the one removed.
            const Result r = removeLeftBehind(fd, retry);
            ::close(fd);
            return r;
        }
        ::close(fd);
        m_holder = holder.pid > 0
            ? lockText("the lock file \"%1\" is held by process %2 on %3 (this file system keeps no locks: the "
                       "file's being there is the lock); if that program has ended, remove the file")
                  .arg(shown)
                  .arg(holder.pid)
                  .arg(QString::fromLocal8Bit(holder.host))
            : lockText("the lock file \"%1\" is held (this file system keeps no locks: the file's being there is "
                       "the lock); if no program is saving into the file, remove the lock file")
                  .arg(shown);
        return Busy;
    }
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Busy;
        return refuse(QString::fromLocal8Bit(std::strerror(e)));
    }
    // Its holder removes the name before it lets go: a lock taken on a file no
    // longer under the name guards nothing.
    if (!omb::safefile::namesFile(m_dir, m_name, fd)) {
        ::close(fd);
        *retry = true;
        return Busy;
    }
    if (stranger) {
        // Free, but not the user's to remove or to keep using: one of another
        // user's programs may be about to take it, or it was left behind.
        ::close(fd);
        *strangersFree = true;
        return Busy;
    }
    m_fd = fd;
    return Locked;
}

// A lock file whose maker, a process on this host, has ended. Removed under a
// second file made the same way ("<lock>.break"): while it is there no other
// program removes the lock file, no new one can be made (the old one is in the
// way) and its maker cannot remove it, so the file judged left behind is the
// one removed. That holds only by the judged file's own open handle: its inode
// number alone, once it is closed, may be a new lock's that another program
// made after removing the judged one. A program killed while it holds the
// second file leaves it: it is named, for the user to remove, never removed by
// guess.
SafeFileLock::Result SafeFileLock::removeLeftBehind(int judged, bool *retry)
{
    const QByteArray guardName = m_name + ".break";
    const QString guardShown = QDir::toNativeSeparators(m_lockPath + QStringLiteral(".break"));
    const int guard
        = ::openat(m_dir, guardName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (guard < 0) {
        if (errno != EEXIST)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        m_holder = lockText("the lock file \"%1\" was left by a program that has ended, and another program is "
                            "removing it; if \"%2\" stays, remove both")
                       .arg(QDir::toNativeSeparators(m_lockPath), guardShown);
        return Busy;
    }
    writeAll(guard, holderRecord());
    QString why;
    if (omb::safefile::namesFile(m_dir, m_name, judged) && ::unlinkat(m_dir, m_name.constData(), 0) != 0)
        why = lockText("the lock file \"%1\" was left by a program that has ended, and it cannot be removed: %2")
                  .arg(QDir::toNativeSeparators(m_lockPath), QString::fromLocal8Bit(std::strerror(errno)));
    ::unlinkat(m_dir, guardName.constData(), 0);
    ::close(guard);
    if (!why.isEmpty())
        return refuse(why);
    *retry = true;
    return Busy;
}

QString SafeFileLock::unreadableText(const struct stat &folder, const struct stat &lockFile) const
{
    const QString shown = QDir::toNativeSeparators(m_lockPath);
    const QString owner = userName(lockFile.st_uid);
    if ((folder.st_mode & S_ISVTX) && folder.st_uid != ::geteuid())
        return lockText("the lock file \"%1\" is another user's (%2), readable to them alone, in a folder where only "
                        "they or the folder's owner can remove it")
            .arg(shown, owner);
    const QByteArray folderByHandle = "/proc/self/fd/" + QByteArray::number(m_dir);
    if (::faccessat(AT_FDCWD, folderByHandle.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return lockText("the lock file \"%1\" is another user's (%2), readable to them alone: if no program of "
                        "theirs is saving into the file, you may remove it")
            .arg(shown, owner);
    return lockText("the lock file \"%1\" is another user's (%2), readable to them alone, in the folder \"%3\", "
                    "which you may not write: if no program of theirs is saving into the file, ask them or the "
                    "folder's owner to remove it")
        .arg(shown, owner, QDir::toNativeSeparators(m_folderPath));
}

void SafeFileLock::unlock()
{
    if (m_fd < 0)
        return;
    if (omb::safefile::namesFile(m_dir, m_name, m_fd))
        ::unlinkat(m_dir, m_name.constData(), 0);
    ::close(m_fd);
    m_fd = -1;
}
