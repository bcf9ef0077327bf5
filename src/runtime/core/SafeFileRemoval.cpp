// The one way a name the program judged is removed or replaced: only the file
// judged goes. Where another program put its own file at the name meanwhile,
// that file stays.
#include "SafeFileWriterParts.h"

#include <ombRuntime/SafeFileRemoval.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace omb::safefile {

namespace {

std::atomic<RemovalSeam> removalSeam { nullptr };

void beforeRemoval(int dir, const QByteArray &name)
{
    if (const RemovalSeam seam = removalSeam.load())
        seam(dir, name);
}

constexpr char GoneMark[] = ".ombgone-";

// Whether the unmarked file found at a temporary's name is the one a running
// save's exchange has just put there (the file it replaces, or one it puts back
// next): the target then holds that save's temporary, marked with the name and
// still locked. A save killed there left its temporary unlocked.
bool inARunningExchange(int dir, const QByteArray &target, const QByteArray &name, int found)
{
    const Handle atTarget(::openat(dir, target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (atTarget.isOpen() && isMarkedTemporary(atTarget.get(), name))
        return lockFile(atTarget.get(), LOCK_EX | LOCK_NB) != 0;
    // That save ended meanwhile: it took the file away, or back, before it
    // took its temporary's mark away.
    return !namesFile(dir, name, found);
}

// ".<name>.ombgone-XXXXXX", within the folder's name limit.
QByteArray asideName(int dir, const QByteArray &name)
{
    const qsizetype fixed = 1 + qsizetype(sizeof(GoneMark) - 1) + RandomLength;
    return '.' + cutName(name, qsizetype(nameLimit(dir)) - fixed) + GoneMark + randomLetters();
}

// Moves name to a new aside name of the writer's own. Where the file system
// has no RENAME_NOREPLACE, a plain rename: the aside name is new and random,
// and no other program makes it.
int moveAside(int dir, const QByteArray &name, QByteArray *aside)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *aside = asideName(dir, name);
        int rc = ::renameat2(dir, name.constData(), dir, aside->constData(), RENAME_NOREPLACE);
        if (rc != 0 && noRenameFlagsHere(errno)) {
            struct stat st
            {
            };
            if (::fstatat(dir, aside->constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            rc = ::renameat(dir, name.constData(), dir, aside->constData());
        }
        if (rc == 0 || errno != EEXIST)
            return rc;
    }
    errno = EEXIST;
    return -1;
}

// Moves back what moveAside moved, never over a file put at the name since.
Removal putBack(int dir, const QByteArray &aside, const QByteArray &name, QByteArray *keptAside)
{
    if (renameNoReplace(dir, aside, name) == 0)
        return Removal::Another;
    if (keptAside)
        *keptAside = aside;
    return Removal::AnotherKeptAside;
}

} // namespace

void markTemporary(int fd, const QByteArray &name)
{
    // A file system that takes no user attributes leaves it unmarked: one a
    // killed save leaves there is then kept, and named, by the next save.
    ::fsetxattr(fd, TemporaryMark, name.constData(), size_t(name.size()), 0);
}

bool isMarkedTemporary(int fd, const QByteArray &name)
{
    char value[NAME_MAX + 1];
    const ssize_t n = ::fgetxattr(fd, TemporaryMark, value, sizeof value);
    return n == name.size() && name == QByteArrayView(value, n);
}

void unmarkTemporary(int fd)
{
    ::fremovexattr(fd, TemporaryMark);
}

// Removes this writer's temporaries of one target that no process holds: what
// a killed save left. Only a file marked as the writer's own goes: a save
// killed between its exchange and the exchange back leaves the file that was at
// the target under the temporary's name, another program's perhaps. The first
// such file met is named; every one stays. A copy of old content kept beside a
// file is never one.
QByteArray removeLeftBehind(int dir, const QByteArray &stem, const QByteArray &target)
{
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return {};
    DIR *list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return {};
    }
    QByteArray kept;
    const auto keep = [&kept](const QByteArray &name) {
        if (kept.isEmpty())
            kept = name;
    };
    const QByteArray start = stem + NewMark;
    while (const dirent *entry = ::readdir(list)) {
        const QByteArray name(entry->d_name);
        if (name.size() != start.size() + RandomLength || !name.startsWith(start))
            continue;
        struct stat st
        {
        };
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The writer makes only regular files: a link or the like at such a
        // name is no temporary of a save, and holds no content a save could
        // lose. It is left where it is and stops no save.
        if (!S_ISREG(st.st_mode))
            continue;
        const Handle fd(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.isOpen()) {
            if (errno != ENOENT)
                keep(name);
            continue;
        }
        // Held, or where the file system keeps no locks, in use perhaps: left
        // alone (an unmarked one held is a temporary being made, marked once
        // locked, or one a library made anew, marked before it is placed).
        if (lockFile(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (isMarkedTemporary(fd.get(), name)) {
            removeJudged(dir, name, fd.get());
            continue;
        }
        // An empty one holds nothing a save could lose, and is what another
        // save's temporary is between its making and its lock (and mark): it
        // is left, and stops no save.
        struct stat held
        {
        };
        if (::fstat(fd.get(), &held) == 0 && held.st_size == 0)
            continue;
        if (!inARunningExchange(dir, target, name, fd.get()))
            keep(name);
    }
    ::closedir(list);
    return kept;
}

void setRemovalSeam(RemovalSeam seam)
{
    removalSeam.store(seam);
}

void Handle::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

Removal removeJudged(int dir, const QByteArray &name, int judged, QByteArray *keptAside)
{
    struct stat st
    {
    };
    if (judged < 0 || ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || judged < 0 ? Removal::Gone : Removal::Failed;
    if (!namesFile(dir, name, judged))
        return Removal::Another;
    beforeRemoval(dir, name);
    QByteArray aside;
    if (moveAside(dir, name, &aside) != 0)
        return errno == ENOENT ? Removal::Gone : Removal::Failed;
    // Under a name of the writer's own now: whatever it is, no other program
    // changes it, and it is compared while the judged file is still open.
    if (!namesFile(dir, aside, judged))
        return putBack(dir, aside, name, keptAside);
    if (::unlinkat(dir, aside.constData(), 0) != 0) {
        const int e = errno;
        renameNoReplace(dir, aside, name);
        errno = e;
        return Removal::Failed;
    }
    return Removal::Removed;
}

int replaceJudged(
    int dir, const QByteArray &from, const QByteArray &to, int judged, const std::function<bool(int)> &mayReplace)
{
    // Nothing judged: nothing is replaced, but another save's file made
    // meanwhile, which the exchange judges as any met there.
    if (judged < 0) {
        if (renameNoReplace(dir, from, to) == 0)
            return 0;
        if (errno != EEXIST)
            return -1;
    }
    beforeRemoval(dir, to);
    if (::renameat2(dir, from.constData(), dir, to.constData(), RENAME_EXCHANGE) != 0) {
        // Removed meanwhile: there is nothing to replace.
        if (errno == ENOENT)
            return renameNoReplace(dir, from, to);
        if (!noRenameFlagsHere(errno))
            return -1;
        // No exchange on this file system: the rename alone, as any editor's save.
        return ::renameat(dir, from.constData(), dir, to.constData());
    }
    // from names what was at to now, under the save's own name: judged there.
    const Handle met(::openat(dir, from.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (met.isOpen() && ((judged >= 0 && sameFile(met.get(), judged)) || mayReplace(met.get()))) {
        removeJudged(dir, from, met.get());
        return 0;
    }
    // Not a file the save may replace: it goes back, and the new file with it.
    ::renameat2(dir, from.constData(), dir, to.constData(), RENAME_EXCHANGE);
    errno = EEXIST;
    return -1;
}

} // namespace omb::safefile
