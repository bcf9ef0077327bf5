#include <ombRuntime/SafeFileWriter.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <acl/libacl.h>
#include <algorithm>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The mark of this writer's temporaries beside a target, and the ending of the
// copy of the old content that a save in place keeps beside it.
constexpr char NewMark[] = ".ombnew-";
constexpr char KeptEnding[] = ".ombrix-old";
constexpr int RandomLength = 6; // as mkstemp's XXXXXX

QString systemText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QString writerText(const char *text)
{
    return QCoreApplication::translate("SafeFileWriter", text);
}

// Read where the kernel shows it: setting and restoring it with umask() would
// give another thread's new file the wrong mode meanwhile.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("\nUmask:");
        if (at >= 0) {
            bool ok = false;
            const mode_t m
                = static_cast<mode_t>(text.mid(at + 7, text.indexOf('\n', at + 1) - at - 7).trimmed().toUInt(&ok, 8));
            if (ok)
                return m & 0777;
        }
    }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray inFolder(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

long nameLimit(int dir)
{
    const long limit = ::fpathconf(dir, _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// The start of name that fits in room bytes, cut at a character's edge.
QByteArray cutName(const QByteArray &name, qsizetype room)
{
    room = std::max<qsizetype>(0, room);
    if (room >= name.size())
        return name;
    while (room > 0 && (static_cast<unsigned char>(name.at(room)) & 0xC0) == 0x80)
        --room;
    return name.left(room);
}

// The start of every temporary name of one target: ".<name>.<hash>". A long
// name is cut so that the whole temporary name stays within the folder's limit;
// the hash of the whole name keeps two long names that share their start apart.
QByteArray temporaryStem(long nameMax, const QByteArray &name)
{
    quint32 hash = 2166136261u; // FNV-1a: the same in every process, unlike qHash
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const QByteArray tail = '.' + QByteArray::number(hash, 16).rightJustified(8, '0');
    const qsizetype fixed = 1 + tail.size() + qsizetype(sizeof(NewMark) - 1) + RandomLength;
    return '.' + cutName(name, qsizetype(nameMax) - fixed) + tail;
}

// From the system's source: a forked process would repeat its parent's names.
QByteArray randomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(RandomLength, 'x');
    for (char &c : out)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return out;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in the folder still names the file open as fd.
bool namesFile(int dir, const QByteArray &name, int fd)
{
    struct stat byName
    {
    };
    struct stat byHandle
    {
    };
    return ::fstatat(dir, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byHandle) == 0
        && sameFile(byName, byHandle);
}

int lockFile(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// File systems without locks still get their files written, only unguarded.
bool noLocksHere(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS;
}

// Takes the exclusive lock on a file written in place, waiting for another save
// of it to end: as long as the grid report store waits for its lock file, so
// that a program that holds the lock for good gets a message, not a hang.
// False with errno set; EWOULDBLOCK when the wait ran out.
bool lockForWriting(int fd)
{
    constexpr int WaitMs = 20000;
    QDeadlineTimer deadline(WaitMs);
    for (;;) {
        if (lockFile(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK)
            return noLocksHere(errno);
        if (deadline.hasExpired()) {
            errno = EWOULDBLOCK;
            return false;
        }
        ::usleep(20 * 1000);
    }
}

// Makes and locks a new file "<stem>.ombnew-XXXXXX" in the folder; -1 with errno
// set on failure. The lock marks it as in use: a save that finds one of these
// unlocked removes it.
int createTemporaryIn(int dir, const QByteArray &stem, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = stem + NewMark + randomLetters();
        const int fd = ::openat(dir, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (lockFile(fd, LOCK_EX) != 0 && !noLocksHere(errno)) {
            const int e = errno;
            ::unlinkat(dir, candidate.constData(), 0);
            ::close(fd);
            errno = e;
            return -1;
        }
        // Between the open and the lock another save may have taken it for a
        // left-over and removed it: then make another.
        if (namesFile(dir, candidate, fd)) {
            *name = candidate;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Removes this writer's temporaries of one target that no process holds: what
// a killed save left. A copy of old content kept beside a file is never one.
void removeUnlocked(int dir, const QByteArray &stem)
{
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR *list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    const QByteArray start = stem + NewMark;
    while (const dirent *entry = ::readdir(list)) {
        const QByteArray name(entry->d_name);
        if (name.size() != start.size() + RandomLength || !name.startsWith(start))
            continue;
        const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockFile(fd, LOCK_EX | LOCK_NB) == 0
            && namesFile(dir, name, fd))
            ::unlinkat(dir, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(list);
}

// Makes names given in the folder last. A folder the user may pass but not
// read cannot be opened for it; the rename or removal still took place.
void syncFolder(int dir)
{
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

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

bool replaceContent(int from, int to)
{
    return ::ftruncate(to, 0) == 0 && copyContent(from, to) && ::fsync(to) == 0;
}

// A rename in the folder that never replaces: renameat2's RENAME_NOREPLACE, or
// where the file system lacks it, a hard link (which fails on an existing name)
// then unlink.
int renameNoReplace(int dir, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(dir, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    if (::linkat(dir, from.constData(), dir, to.constData(), 0) != 0)
        return -1;
    ::unlinkat(dir, from.constData(), 0);
    return 0;
}

// Copies the old content (from) to a file the user sees beside it:
// "<name>.ombrix-old", or "<name>.ombrix-old-2" and on where that is taken (by a
// copy an earlier save left, which stays the user's). It is written and synced
// under a temporary's name first, so that a copy under the visible name always
// holds all of the old content. A long name is cut to leave room for the ending.
// The copy's handle, or -1 with errno set.
int keepOldContent(
    int dir, const QByteArray &stem, const QByteArray &name, int from, const struct stat &old, QByteArray *keptName)
{
    QByteArray hidden;
    const int fd = createTemporaryIn(dir, stem, &hidden);
    if (fd < 0)
        return -1;
    if (copyContent(from, fd)) {
        // Readable by whom the old file was, where its owner and group can be given.
        if (::fchown(fd, old.st_uid, old.st_gid) == 0)
            ::fchmod(fd, old.st_mode & 0666);
        if (::fsync(fd) == 0) {
            const long limit = nameLimit(dir);
            for (int n = 1; n < 1000; ++n) {
                const QByteArray ending = n == 1 ? QByteArray(KeptEnding) : KeptEnding + ('-' + QByteArray::number(n));
                const QByteArray candidate = cutName(name, qsizetype(limit) - ending.size()) + ending;
                if (renameNoReplace(dir, hidden, candidate) == 0) {
                    *keptName = candidate;
                    syncFolder(dir);
                    return fd;
                }
                if (errno != EEXIST)
                    break;
            }
        }
    }
    const int e = errno;
    ::unlinkat(dir, hidden.constData(), 0);
    ::close(fd);
    errno = e;
    return -1;
}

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
// ACLs (libacl copies them with the mode), nor a value the new file has already
// (a security label the system gives every new file in the folder).
int attributeToCopy(const char *name, error_context *context)
{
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

bool hasExtendedAcl(int fd)
{
    return ::acl_extended_fd(fd) == 1;
}
} // namespace

class SafeFileWriter::Device : public QIODevice
{
public:
    explicit Device(SafeFileWriter &owner)
        : m_owner(owner)
    {
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_owner.write(data, size)) {
            setErrorString(m_owner.reason());
            return -1;
        }
        return size;
    }

private:
    SafeFileWriter &m_owner;
};

SafeFileWriter::SafeFileWriter(const QString &targetPath)
    : m_target(targetPath)
{
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_committed)
        cancel();
    if (m_dir >= 0)
        ::close(m_dir);
}

void SafeFileWriter::fail(int errnoValue, const QString &reasonText)
{
    if (!m_error.isEmpty())
        return;
    m_reason = errnoValue != 0 ? systemText(errnoValue) : reasonText;
    if (m_reason.isEmpty())
        m_reason = writerText("the file could not be written");
    m_error = writerText("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(m_target), m_reason);
}

QString SafeFileWriter::resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Not QFileInfo::absoluteFilePath: it drops "name/.." by the letters, which
    // is wrong where name is a link.
    QByteArray p = QFile::encodeName(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
    // As QSaveFile: a bounded chain of links; a dangling link's end is where a new file goes.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st
        {
        };
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n <= 0 || n >= link.size())
            break;
        link.truncate(n);
        p = link.startsWith('/') ? link : inFolder(folderOf(p), link);
    }
    const QByteArray name = nameOf(p);
    if (char *real = ::realpath(folderOf(p).constData(), nullptr)) {
        p = inFolder(QByteArray(real), name);
        std::free(real);
    }
    return QFile::decodeName(p);
}

// A name in the resolved folder, as the user reads it in a message.
QString SafeFileWriter::inFolderText(const QByteArray &name) const
{
    return QDir::toNativeSeparators(QFile::decodeName(inFolder(folderOf(QFile::encodeName(m_resolved)), name)));
}

// The target as it is now: a regular file the user may write, or none.
bool SafeFileWriter::checkTarget(bool *exists, struct stat *st)
{
    *exists = ::fstatat(m_dir, m_name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!*exists) {
        if (errno == ENOENT)
            return true;
        fail(errno);
        return false;
    }
    if (S_ISDIR(st->st_mode)) {
        fail(EISDIR);
        return false;
    }
    if (S_ISLNK(st->st_mode)) {
        fail(ELOOP);
        return false;
    }
    // A rename would put a regular file where a pipe, a device or a socket was.
    if (!S_ISREG(st->st_mode)) {
        fail(0, writerText("it is not a regular file"));
        return false;
    }
    // The file's own right decides, as for any editor's save. access() asks the
    // kernel, which knows ACLs, read-only mounts and immutable files.
    if (::faccessat(m_dir, m_name.constData(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM)
            fail(0, writerText("the existing file is not writable"));
        else
            fail(errno);
        return false;
    }
    return true;
}

// Every save needs the folder: for the temporary, and for the copy of the old
// content when the file is written in place. A writable file in a folder the
// user may not write is refused too: writing into it with no copy kept anywhere
// would let a failure cut it.
bool SafeFileWriter::checkFolder()
{
    if (::faccessat(m_dir, ".", W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    if (errno == EACCES || errno == EPERM) {
        const QByteArray folder = folderOf(QFile::encodeName(m_resolved));
        fail(0,
            writerText("the folder \"%1\" is not writable").arg(QDir::toNativeSeparators(QFile::decodeName(folder))));
    } else {
        fail(errno);
    }
    return false;
}

bool SafeFileWriter::createTemporary()
{
    if (m_fd >= 0 || !m_temp.isEmpty() || failed())
        return !failed();
    if (m_target.isEmpty()) {
        fail(0, writerText("no file name was given"));
        return false;
    }
    m_resolved = resolvedPath(m_target);
    const QByteArray target = QFile::encodeName(m_resolved);
    m_name = nameOf(target);
    if (m_dir < 0) {
        m_dir = ::open(folderOf(target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_dir < 0) {
            fail(errno);
            return false;
        }
    }
    bool exists = false;
    struct stat st
    {
    };
    if (!checkTarget(&exists, &st) || !checkFolder())
        return false;
    m_stem = temporaryStem(nameLimit(m_dir), m_name);
    removeUnlocked(m_dir, m_stem);
    QByteArray name;
    const int fd = createTemporaryIn(m_dir, m_stem, &name);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    m_fd = fd;
    m_tempName = name;
    m_temp = QFile::decodeName(inFolder(folderOf(target), name));
    return true;
}

bool SafeFileWriter::open()
{
    return createTemporary();
}

bool SafeFileWriter::write(const char *data, qint64 size)
{
    if (failed())
        return false;
    if (m_fd < 0 && !createTemporary())
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QIODevice *SafeFileWriter::device()
{
    if (!m_device) {
        m_device = std::make_unique<Device>(*this);
        m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    return m_device.get();
}

QString SafeFileWriter::temporaryPath()
{
    if (!createTemporary())
        return {};
    // Our handle stays open: its lock tells other saves the temporary is in use.
    m_handedOut = true;
    return m_temp;
}

void SafeFileWriter::closeFd()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool SafeFileWriter::finishTemporary()
{
    if (m_temp.isEmpty() && !failed())
        createTemporary();
    if (m_device)
        m_device->close();
    if (!failed() && m_handedOut) {
        // A library that wrote the temporary by name may have made it anew
        // (removed and created): the file under the name is the one to place.
        const int fd = ::openat(m_dir, m_tempName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(errno);
        } else if (namesFile(m_dir, m_tempName, m_fd)) {
            ::close(fd);
        } else {
            lockFile(fd, LOCK_EX | LOCK_NB);
            closeFd();
            m_fd = fd;
        }
    }
    // A library writes by the path it was given: that must still lead into the
    // folder the save resolved, or the library's bytes went elsewhere.
    struct stat byPath
    {
    };
    struct stat held
    {
    };
    if (!failed() && m_handedOut
        && (::lstat(QFile::encodeName(m_temp).constData(), &byPath) != 0 || ::fstat(m_fd, &held) != 0
            || !sameFile(byPath, held)))
        fail(0, writerText("the folder was replaced while the file was being saved"));
    if (!failed() && ::fsync(m_fd) != 0)
        fail(errno);
    if (failed()) {
        removeTemporary();
        closeFd();
        return false;
    }
    return true;
}

bool SafeFileWriter::setMode(unsigned mode)
{
    if (::fchmod(m_fd, mode) == 0)
        return true;
    const int e = errno;
    fail(0, writerText("the permissions of the new file cannot be set: %1").arg(systemText(e)));
    return false;
}

// Gives the temporary the old file's owner, group, mode, ACL and extended
// attributes. inPlace becomes true where part of that cannot be given (an owner
// or group not the user's to give, an attribute the user may not set): then the
// old file is written in place. False for a failure to report.
bool SafeFileWriter::giveIdentity(const struct stat &old, bool *inPlace)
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
    const int oldFd = ::openat(m_dir, m_name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (oldFd < 0) {
        // A file the user may write but not read: its attributes are listed by
        // name (through the folder's handle), and any there are cannot be read.
        const QByteArray byName = "/proc/self/fd/" + QByteArray::number(m_dir) + '/' + m_name;
        const ssize_t listed = ::llistxattr(byName.constData(), nullptr, 0);
        if (listed > 0 || (listed < 0 && errno != ENOTSUP)) {
            *inPlace = true;
            return true;
        }
    } else {
        struct stat opened
        {
        };
        bool copied = ::fstat(oldFd, &opened) == 0 && sameFile(opened, old);
        const QByteArray oldText = QFile::encodeName(m_resolved);
        const QByteArray newText = QFile::encodeName(m_temp);
        // perm_copy_fd also takes away an ACL the folder's default gave the temporary.
        if (copied && (hasExtendedAcl(oldFd) || hasExtendedAcl(m_fd)))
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

// Writes the temporary's content into the old file itself, so that it stays the
// same file (links, owner, attributes). One save at a time: the lock on the file
// keeps two saves' bytes from mixing. The old content is first kept in a copy
// beside the file, synced with its name before the file is touched; it is
// written back when the new content cannot be written whole, and removed only
// once the new content is on disk. When neither can be done the copy stays and
// the message names it.
bool SafeFileWriter::writeInPlace(const struct stat &old)
{
    const int out = ::openat(m_dir, m_name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0) {
        fail(errno);
        return false;
    }
    if (!lockForWriting(out)) {
        if (errno == EWOULDBLOCK)
            fail(0, writerText("another program is writing it; try again when it is done"));
        else
            fail(errno);
        ::close(out);
        return false;
    }
    // Looked at under the lock: a save that held it may have put another file
    // in the name.
    struct stat opened
    {
    };
    if (::fstat(out, &opened) != 0 || !sameFile(opened, old) || !S_ISREG(opened.st_mode)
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
            ::unlinkat(m_dir, keptName.constData(), 0);
        } else {
            fail(0, writerText("%1; the old content is kept in \"%2\"").arg(systemText(e), inFolderText(keptName)));
        }
    } else {
        ::unlinkat(m_dir, keptName.constData(), 0);
    }
    ::close(kept);
    if (::close(out) != 0 && ok) {
        ok = false;
        fail(errno);
    }
    return ok;
}

bool SafeFileWriter::placeTemporary(bool replace)
{
    bool exists = false;
    struct stat old
    {
    };
    // Looked at again: the file may have changed since open(). A new file's
    // rename refuses any file of the name by itself.
    bool ok = !replace || checkTarget(&exists, &old);
    bool inPlace = false;
    if (ok && exists) {
        inPlace = old.st_nlink > 1;
        if (!inPlace)
            ok = giveIdentity(old, &inPlace);
    } else if (ok) {
        // A new file gets what the user's umask gives any file the program creates.
        ok = setMode(0666 & ~currentUmask());
    }
    if (ok && inPlace) {
        ok = writeInPlace(old);
    } else if (ok) {
        // The temporary stays locked (m_fd open) until it has its new name.
        const int rc = replace ? ::renameat(m_dir, m_tempName.constData(), m_dir, m_name.constData())
                               : renameNoReplace(m_dir, m_tempName, m_name);
        if (rc != 0) {
            m_targetExisted = !replace && errno == EEXIST;
            fail(errno);
            ok = false;
        } else {
            m_temp.clear();
            m_tempName.clear();
            syncFolder(m_dir);
        }
    }
    removeTemporary();
    closeFd();
    if (!ok)
        return false;
    m_committed = true;
    return true;
}

bool SafeFileWriter::commit()
{
    if (m_committed)
        return true;
    return finishTemporary() && placeTemporary(true);
}

bool SafeFileWriter::commitNew()
{
    if (m_committed)
        return true;
    return finishTemporary() && placeTemporary(false);
}

void SafeFileWriter::cancel()
{
    if (m_device)
        m_device->close();
    // Removed while still locked, so that no other save takes it meanwhile.
    removeTemporary();
    closeFd();
}

void SafeFileWriter::removeTemporary()
{
    if (!m_tempName.isEmpty() && m_dir >= 0)
        ::unlinkat(m_dir, m_tempName.constData(), 0);
    m_temp.clear();
    m_tempName.clear();
}

bool SafeFileWriter::writeFile(const QString &targetPath, const QByteArray &bytes, QString *error)
{
    SafeFileWriter w(targetPath);
    const bool ok = w.open() && w.write(bytes) && w.commit();
    if (!ok && error)
        *error = w.errorString();
    return ok;
}
