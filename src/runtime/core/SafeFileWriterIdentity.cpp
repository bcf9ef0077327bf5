// What a saved file keeps of the one it replaces: owner, group, ACL, mode and
// extended attributes; and what the copy of the old content a save in place
// keeps is given of them.
#include "SafeFileWriterParts.h"

#include <ombRuntime/SafeFileWriter.h>

#include <QFile>

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace omb::safefile {
namespace {

// What libattr reports while it copies: only whether anything failed.
struct AttributeCopy
{
    error_context context {}; // first, so libattr's pointer is this one's
    int from = -1;
    int to = -1;
    bool failed = false;
};

void noteAttributeError(error_context *context, const char *, ...)
{
    reinterpret_cast<AttributeCopy *>(context)->failed = true;
}

QByteArray attributeValue(int fd, const char *name, bool *ok)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            break;
        QByteArray value(size, '\0');
        const ssize_t got = ::fgetxattr(fd, name, value.data(), static_cast<size_t>(value.size()));
        if (got >= 0) {
            value.truncate(got);
            *ok = true;
            return value;
        }
        if (errno != ERANGE)
            break;
    }
    *ok = false;
    return {};
}

// Which attributes libattr copies: not those /etc/xattr.conf says to skip, nor
// ACLs (libacl copies them with the mode), nor the writer's mark, nor a value the new file has already
// (a security label the system gives every new file in the folder).
int attributeToCopy(const char *name, error_context *context)
{
    // The temporary's own mark, which a file put in place by a killed save may still carry.
    if (std::strcmp(name, TemporaryMark) == 0)
        return 0;
    const int action = ::attr_copy_action(name, context);
    if (action == ATTR_ACTION_SKIP || action == ATTR_ACTION_PERMISSIONS)
        return 0;
    const auto *copy = reinterpret_cast<const AttributeCopy *>(context);
    bool fromOk = false;
    bool toOk = false;
    const QByteArray wanted = attributeValue(copy->from, name, &fromOk);
    const QByteArray given = attributeValue(copy->to, name, &toOk);
    return fromOk && toOk && wanted == given ? 0 : 1;
}

// The copy as its maker's alone: read and write for the owner, no ACL entries.
bool ownerOnly(int copy)
{
    if (acl_t acl = ::acl_from_mode(0600)) {
        const int rc = ::acl_set_fd(copy, acl);
        const int e = errno;
        ::acl_free(acl);
        // A file system without ACLs gave the copy none either.
        if (rc != 0 && e != ENOTSUP) {
            errno = e;
            return false;
        }
    }
    return ::fchmod(copy, 0600) == 0;
}

} // namespace

bool hasExtendedAcl(int fd)
{
    return ::acl_extended_fd(fd) == 1;
}

bool narrowCopy(int file, int copy, const struct stat &old)
{
    if (::fchown(copy, old.st_uid, old.st_gid) != 0)
        return ownerOnly(copy);
    if (hasExtendedAcl(file) || hasExtendedAcl(copy)) {
        const QByteArray from = handlePath(file);
        const QByteArray to = handlePath(copy);
        if (::perm_copy_fd(from.constData(), file, to.constData(), copy, nullptr) != 0)
            return ownerOnly(copy);
    }
    // After the ACL, whose mask the mode's group bits then narrow; nothing
    // executes or gains an id from a copy.
    return ::fchmod(copy, old.st_mode & 0666) == 0;
}

} // namespace omb::safefile

using namespace omb::safefile;

bool SafeFileWriter::setMode(unsigned mode)
{
    if (::fchmod(m_fd, mode) == 0)
        return true;
    const int e = errno;
    fail(0, writerText("the permissions of the new file cannot be set: %1").arg(systemText(e)));
    return false;
}

// Gives the temporary the old file's owner, group, mode, ACL and extended
// attributes, read from oldFile: the file this commit found under the name
// (another save may have renamed its own file there since; this save then
// replaces that one, the last save's content winning). inPlace becomes true
// where part of that cannot be given (an owner or group not the user's to give,
// an attribute the user may not set): then the old file is written in place.
// False for a failure to report.
bool SafeFileWriter::giveIdentity(int oldFile, const struct stat &old, bool *inPlace)
{
    struct stat now
    {
    };
    if (::fstat(m_fd, &now) != 0) {
        fail(errno);
        return false;
    }
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            // EPERM: not ours to give; EINVAL: an owner this user namespace cannot name.
            const int e = errno;
            if (e != EPERM && e != EINVAL) {
                fail(0, writerText("the owner of the new file cannot be set: %1").arg(systemText(e)));
                return false;
            }
            *inPlace = true;
            return true;
        }
    }
    const QByteArray oldPath = handlePath(oldFile);
    const int oldFd = ::open(oldPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (oldFd < 0) {
        // A file the user may write but not read: its attributes are listed
        // through the handle, and any there are cannot be read.
        const ssize_t listed = ::listxattr(oldPath.constData(), nullptr, 0);
        if (listed > 0 || (listed < 0 && errno != ENOTSUP)) {
            *inPlace = true;
            return true;
        }
    } else {
        const QByteArray oldText = QFile::encodeName(m_resolved);
        const QByteArray newText = QFile::encodeName(m_temp);
        bool copied = true;
        // perm_copy_fd also takes away an ACL the folder's default gave the temporary.
        if (hasExtendedAcl(oldFd) || hasExtendedAcl(m_fd))
            copied = ::perm_copy_fd(oldText.constData(), oldFd, newText.constData(), m_fd, nullptr) == 0;
        if (copied) {
            AttributeCopy copy;
            copy.context.error = noteAttributeError;
            copy.from = oldFd;
            copy.to = m_fd;
            copied
                = ::attr_copy_fd(oldText.constData(), oldFd, newText.constData(), m_fd, attributeToCopy, &copy.context)
                    == 0
                && !copy.failed;
        }
        ::close(oldFd);
        if (!copied) {
            *inPlace = true;
            return true;
        }
    }
    // After the owner and the ACL: a change of owner clears set-id bits, and an
    // ACL may clear set-group-id; the bits are the old file's own only because
    // its owner is kept. Setting the mode the ACL came with leaves the ACL as it is.
    if (!setMode(old.st_mode & 07777))
        return false;
    // A file system may keep less than was asked (a group, a bit): the old file keeps all of it.
    if (::fstat(m_fd, &now) != 0) {
        fail(errno);
        return false;
    }
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid || (now.st_mode & 07777) != (old.st_mode & 07777))
        *inPlace = true;
    return true;
}
