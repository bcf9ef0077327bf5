#include <ombRuntime/SafeFileLock.h>

#include <ombRuntime/SafePath.h>

#include "SafeFileWriterParts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using omb::safefile::Handle;
using omb::safefile::Removal;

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

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// flock, tried once: 0, or the errno it failed with.
int lockAtOnce(int fd)
{
    return omb::safefile::lockFile(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

bool isPlainFile(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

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

SafeFileLock::Result SafeFileLock::notPlain()
{
    return refuse(lockText("the lock file \"%1\" is not a plain file").arg(QDir::toNativeSeparators(m_lockPath)));
}

SafeFileLock::Result SafeFileLock::tryOnce(bool *retry, bool *strangersFree)
{
    m_holder.clear();
    Handle judged(::openat(m_dir, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (judged.isOpen())
        return tryFound(judged, retry, strangersFree);
    if (errno != ENOENT)
        return refuse(errnoText(errno));
    return tryNew(retry);
}

// No lock file at the name: this try makes one.
SafeFileLock::Result SafeFileLock::tryNew(bool *retry)
{
    // 0666 less the umask, as QLockFile: the other users who save into the
    // file take the same lock.
    Handle made(
        ::openat(m_dir, m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!made.isOpen()) {
        const int e = errno;
        if (e == EEXIST) {
            *retry = true;
            return Busy;
        }
        if (e == EACCES || e == EPERM || e == EROFS)
            return refuse(lockText("the folder \"%1\" is not writable").arg(QDir::toNativeSeparators(m_folderPath)));
        return refuse(errnoText(e));
    }
    if (!isPlainFile(made.get()))
        return notPlain();
    const int e = lockAtOnce(made.get());
    if (e != 0 && omb::safefile::noLocksHere(e)) {
        // The file system keeps no locks: the lock is the lock file's own
        // exclusive creation, as it was before flock.
        if (!writeAll(made.get(), holderRecord())) {
            const int written = errno;
            omb::safefile::removeJudged(m_dir, m_name, made.get());
            return refuse(errnoText(written));
        }
        m_fd = made.release();
        return Locked;
    }
    return holdIfNamed(made, e, false, retry, nullptr);
}

// A lock file found at the name, open as judged (O_PATH): opened again to be
// locked, and locked only when the file opened is the one judged.
SafeFileLock::Result SafeFileLock::tryFound(const Handle &judged, bool *retry, bool *strangersFree)
{
    struct stat found
    {
    };
    struct stat folder
    {
    };
    if (::fstat(judged.get(), &found) != 0 || ::fstat(m_dir, &folder) != 0)
        return refuse(errnoText(errno));
    if (!S_ISREG(found.st_mode))
        return notPlain();
    // Read-only is enough for flock, so another user's lock file is taken as
    // it stands; O_NONBLOCK: whatever is put at the name meanwhile, the open
    // returns at once.
    Handle opened(::openat(m_dir, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen()) {
        const int e = errno;
        if (e == ENOENT) {
            *retry = true;
            return Busy;
        }
        if (e == ELOOP)
            return notPlain();
        if (e == EACCES || e == EPERM)
            return refuse(unreadableText(folder, found));
        return refuse(errnoText(e));
    }
    if (!isPlainFile(opened.get()))
        return notPlain();
    // The judged file is still open, so its inode number is still its own.
    if (!omb::safefile::sameFile(judged.get(), opened.get())) {
        *retry = true;
        return Busy;
    }
    const int e = lockAtOnce(opened.get());
    if (e != 0 && omb::safefile::noLocksHere(e))
        return takeWithoutLocks(opened, retry);
    return holdIfNamed(opened, e, !SafePath::mayUse(folder, found), retry, strangersFree);
}

// Where the file system keeps no locks: a lock file found, open as opened, is
// held, unless its maker on this host has ended.
SafeFileLock::Result SafeFileLock::takeWithoutLocks(const Handle &opened, bool *retry)
{
    const Holder holder = holderOf(opened.get());
    // Removed only while still open: the file read is the one removed.
    if (holder.ended)
        return removeLeftBehind(opened.get(), retry);
    const QString shown = QDir::toNativeSeparators(m_lockPath);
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

// The end of a try whose flock returned lockError: locked is held while the
// name still names it. Its holder removes the name before it lets go: a lock
// taken on a file no longer under the name guards nothing.
SafeFileLock::Result SafeFileLock::holdIfNamed(
    Handle &locked, int lockError, bool stranger, bool *retry, bool *strangersFree)
{
    if (lockError != 0)
        return lockError == EWOULDBLOCK ? Busy : refuse(errnoText(lockError));
    if (!omb::safefile::namesFile(m_dir, m_name, locked.get())) {
        *retry = true;
        return Busy;
    }
    if (stranger) {
        // Free, but not the user's to remove or to keep using: one of another
        // user's programs may be about to take it, or it was left behind.
        *strangersFree = true;
        return Busy;
    }
    m_fd = locked.release();
    return Locked;
}

// A lock file whose maker, a process on this host, has ended. Removed under a
// second file made the same way ("<lock>.break"): while it is there no other
// program of ours removes the lock file, no new one can be made (the old one is
// in the way) and its maker cannot remove it. The removal itself takes only
// the judged file, by its own open handle, whatever another program put at the
// name. A program killed while it holds the second file leaves it: it is
// named, for the user to remove, never removed by guess.
SafeFileLock::Result SafeFileLock::removeLeftBehind(int judged, bool *retry)
{
    const QByteArray guardName = m_name + ".break";
    const QString guardShown = QDir::toNativeSeparators(m_lockPath + QStringLiteral(".break"));
    const Handle guard(
        ::openat(m_dir, guardName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!guard.isOpen()) {
        if (errno != EEXIST)
            return refuse(errnoText(errno));
        m_holder = lockText("the lock file \"%1\" was left by a program that has ended, and another program is "
                            "removing it; if \"%2\" stays, remove both")
                       .arg(QDir::toNativeSeparators(m_lockPath), guardShown);
        return Busy;
    }
    writeAll(guard.get(), holderRecord());
    QString why;
    QByteArray aside;
    switch (omb::safefile::removeJudged(m_dir, m_name, judged, &aside)) {
    case Removal::Failed:
        why = lockText("the lock file \"%1\" was left by a program that has ended, and it cannot be removed: %2")
                  .arg(QDir::toNativeSeparators(m_lockPath), errnoText(errno));
        break;
    case Removal::AnotherKeptAside:
        why = lockText("the lock file \"%1\" was replaced while it was being removed; the other program's file is "
                       "kept as \"%2\"")
                  .arg(QDir::toNativeSeparators(m_lockPath),
                      QDir::toNativeSeparators(QFileInfo(m_lockPath).dir().filePath(QFile::decodeName(aside))));
        break;
    default:
        break;
    }
    omb::safefile::removeJudged(m_dir, guardName, guard.get());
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
    omb::safefile::removeJudged(m_dir, m_name, m_fd);
    ::close(m_fd);
    m_fd = -1;
}
