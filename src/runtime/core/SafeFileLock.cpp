#include <ombRuntime/SafeFileLock.h>

#include <ombRuntime/SafePath.h>

#include "SafeFileWriterParts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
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
            m_reason = lockText("another program holds the lock file \"%1\"").arg(QDir::toNativeSeparators(m_lockPath));
            return Busy;
        }
        ::usleep(PollMs * 1000);
    }
}

SafeFileLock::Result SafeFileLock::tryOnce(bool *retry, bool *strangersFree)
{
    const QString shown = QDir::toNativeSeparators(m_lockPath);
    const auto notPlain = [&] { return refuse(lockText("the lock file \"%1\" is not a plain file").arg(shown)); };
    int fd = ::openat(m_dir, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat found
    {
    };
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
        struct stat folder
        {
        };
        const bool looked = ::fstat(fd, &found) == 0 && ::fstat(m_dir, &folder) == 0;
        const int e = errno;
        ::close(fd);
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
                return refuse(lockText("the lock file \"%1\" is another user's (%2) and you may not open it: only they "
                                       "can remove it")
                                  .arg(shown, userName(found.st_uid)));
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
    if (found.st_ino != 0 && !omb::safefile::sameFile(found, opened)) {
        ::close(fd);
        *retry = true;
        return Busy;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && !omb::safefile::noLocksHere(errno)) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Busy;
        return refuse(QString::fromLocal8Bit(std::strerror(e)));
    }
    // Its holder removes the name before it lets go: a lock taken on a file no
    // longer under the name guards nothing.
    struct stat now
    {
    };
    if (::fstatat(m_dir, m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !omb::safefile::sameFile(now, opened)) {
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

void SafeFileLock::unlock()
{
    if (m_fd < 0)
        return;
    struct stat byName
    {
    };
    struct stat held
    {
    };
    if (::fstatat(m_dir, m_name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(m_fd, &held) == 0
        && omb::safefile::sameFile(byName, held))
        ::unlinkat(m_dir, m_name.constData(), 0);
    ::close(m_fd);
    m_fd = -1;
}
