// The save that writes into the old file itself, where a rename cannot keep
// the file (a second hard link, an owner or attribute the user cannot give).
#include "SafeFileWriterParts.h"

#include <ombRuntime/SafeFileWriter.h>

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace omb::safefile {
namespace {

// Copies all of from (from its start) over to (from its start); false with errno set.
bool copyContent(int from, int to)
{
    char buffer[64 * 1024];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::pwrite(to, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
        offset += n;
    }
}

} // namespace

bool replaceContent(int from, int to)
{
    return ::ftruncate(to, 0) == 0 && copyContent(from, to) && ::fsync(to) == 0;
}

// Waits at most waitMs (by default as long as the grid report store waits for
// its lock file), so that a program that holds the lock for good gets a
// message, not a hang.
bool lockForWriting(int fd, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (lockFile(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Where the file system keeps no locks, nothing keeps two saves'
        // bytes apart in the one file: the caller refuses.
        if (errno != EWOULDBLOCK)
            return false;
        if (deadline.hasExpired()) {
            errno = EWOULDBLOCK;
            return false;
        }
        ::usleep(20 * 1000);
    }
}

// "<name>.ombrix-old", or "<name>.ombrix-old-2" and on where that is taken (by a
// copy an earlier save left, which stays the user's). It is written and synced
// under a temporary's name first, so that a copy under the visible name always
// holds all of the old content. A long name is cut to leave room for the ending.
int keepOldContent(
    int dir, const QByteArray &stem, const QByteArray &name, int from, const struct stat &old, QByteArray *keptName)
{
    QByteArray hidden;
    const int fd = createTemporaryIn(dir, stem, &hidden);
    if (fd < 0)
        return -1;
    // Narrowed before the content goes in: a folder's default ACL may have
    // given the new file to readers the old one does not have.
    if (narrowCopy(from, fd, old) && copyContent(from, fd) && ::fsync(fd) == 0) {
        const long limit = nameLimit(dir);
        for (int n = 1; n < 1000; ++n) {
            const QByteArray ending = n == 1 ? QByteArray(KeptEnding) : KeptEnding + ('-' + QByteArray::number(n));
            const QByteArray candidate = cutName(name, qsizetype(limit) - ending.size()) + ending;
            if (renameNoReplace(dir, hidden, candidate) == 0) {
                unmarkTemporary(fd);
                *keptName = candidate;
                syncFolder(dir);
                return fd;
            }
            if (errno != EEXIST)
                break;
        }
    }
    const int e = errno;
    removeJudged(dir, hidden, fd);
    ::close(fd);
    errno = e;
    return -1;
}

} // namespace omb::safefile

using namespace omb::safefile;

// Writes the temporary's content into the old file itself, so that it stays the
// same file (links, owner, attributes). One save at a time: the lock on the file
// keeps two saves' bytes from mixing. The old content is first kept in a copy
// beside the file, synced with its name before the file is touched; it is
// written back when the new content cannot be written whole, and removed only
// once the new content is on disk. When neither can be done the copy stays and
// the message names it.
bool SafeFileWriter::writeInPlace(int file, const struct stat &old)
{
    const int out = ::openat(m_dir, m_name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0) {
        fail(errno);
        return false;
    }
    if (!lockForWriting(out, m_lockWaitMs)) {
        if (errno == EWOULDBLOCK) {
            // A reader's shared lock lets another shared one in; a writer's
            // exclusive lock does not.
            const bool readers = lockFile(out, LOCK_SH | LOCK_NB) == 0;
            if (readers)
                lockFile(out, LOCK_UN);
            fail(0,
                readers ? writerText("another program is using it; try again when it is closed")
                        : writerText("another program is writing it; try again when it is done"));
        } else if (noLocksHere(errno)) {
            fail(0,
                writerText("it can only be saved into the file itself, and its file system keeps no locks to keep "
                           "another save out meanwhile"));
        } else {
            fail(errno);
        }
        ::close(out);
        return false;
    }
    // Looked at under the lock: a save that held it may have put another file
    // in the name. file, the one judged, is still open: a file of its number is it.
    struct stat opened
    {
    };
    if (::fstat(out, &opened) != 0 || !sameFile(out, file) || !S_ISREG(opened.st_mode)
        || !namesFile(m_dir, m_name, out)) {
        ::close(out);
        fail(0, writerText("the file was replaced while it was being saved"));
        return false;
    }
    QByteArray keptName;
    const int kept = keepOldContent(m_dir, m_stem, m_name, out, old, &keptName);
    if (kept < 0) {
        const int e = errno;
        ::close(out);
        fail(0, writerText("the old content cannot be kept beside it: %1").arg(systemText(e)));
        return false;
    }
    bool ok = replaceContent(m_fd, out);
    if (!ok) {
        const int e = errno;
        if (replaceContent(kept, out)) {
            fail(e);
            removeJudged(m_dir, keptName, kept);
        } else {
            fail(0, writerText("%1; the old content is kept in \"%2\"").arg(systemText(e), inFolderText(keptName)));
        }
    } else {
        removeJudged(m_dir, keptName, kept);
    }
    ::close(kept);
    if (::close(out) != 0 && ok) {
        ok = false;
        fail(errno);
    }
    return ok;
}
