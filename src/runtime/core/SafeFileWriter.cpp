#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/SafePath.h>

#include "SafeFileWriterParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omb::safefile {

QString systemText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QString writerText(const char *text)
{
    return QCoreApplication::translate("SafeFileWriter", text);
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

QByteArray handlePath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

long nameLimit(int dir)
{
    const long limit = ::fpathconf(dir, _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

QByteArray cutName(const QByteArray &name, qsizetype room)
{
    room = std::max<qsizetype>(0, room);
    if (room >= name.size())
        return name;
    while (room > 0 && (static_cast<unsigned char>(name.at(room)) & 0xC0) == 0x80)
        --room;
    return name.left(room);
}

namespace {

bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool sameFile(int a, int b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && sameInode(first, second);
}

bool namesFile(int dir, const QByteArray &name, int fd)
{
    struct stat byName
    {
    };
    struct stat byHandle
    {
    };
    return ::fstatat(dir, name.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byHandle) == 0
        && sameInode(byName, byHandle);
}

int lockFile(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc;
}

bool noLocksHere(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS;
}

bool noRenameFlagsHere(int e)
{
    return e == EINVAL || e == ENOSYS || e == ENOTSUP;
}

QByteArray randomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(RandomLength, 'x');
    for (char &c : out)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return out;
}

// The lock marks the temporary as in use: a save that finds one of these
// unlocked, and marked as the writer's own, removes it. Where the file system
// keeps no locks, no temporary can be found unlocked (removeLeftBehind needs
// the lock too), so none is removed while in use: they are only left behind
// when a save is killed.
namespace {

// The file system makes no unnamed files (an old kernel takes O_TMPFILE for a
// folder opened to write), or there is no /proc to give one a name through.
bool noUnnamedFilesHere(int e)
{
    return e == EOPNOTSUPP || e == EISDIR || e == ENOENT;
}

// The temporary made unnamed, locked and marked before it gets its name: a
// save killed at any moment leaves nothing, or a temporary the next save knows
// for one left behind, never an unmarked file it must keep. -2 where this
// system cannot make one that way.
int createUnnamedIn(int dir, const QByteArray &stem, QByteArray *name)
{
    const int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return noUnnamedFilesHere(errno) ? -2 : -1;
    int e = 0;
    if (lockFile(fd, LOCK_EX) != 0 && !noLocksHere(errno)) {
        e = errno;
    } else {
        const QByteArray self = handlePath(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = stem + NewMark + randomLetters();
            markTemporary(fd, candidate);
            if (::linkat(AT_FDCWD, self.constData(), dir, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
                *name = candidate;
                return fd;
            }
            if (errno != EEXIST)
                break;
        }
        e = errno;
    }
    ::close(fd);
    errno = e;
    return e == ENOENT ? -2 : -1;
}

} // namespace

int createTemporaryIn(int dir, const QByteArray &stem, QByteArray *name)
{
    if (const int fd = createUnnamedIn(dir, stem, name); fd != -2)
        return fd;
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
            removeJudged(dir, candidate, fd);
            ::close(fd);
            errno = e;
            return -1;
        }
        markTemporary(fd, candidate);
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

// A folder the user may pass but not read cannot be opened for it; the rename
// or removal still took place.
void syncFolder(int dir)
{
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// renameat2's RENAME_NOREPLACE, or where the file system lacks it, a hard link
// (which fails on an existing name) then unlink.
int renameNoReplace(int dir, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(dir, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!noRenameFlagsHere(errno))
        return -1;
    if (::linkat(dir, from.constData(), dir, to.constData(), 0) != 0)
        return -1;
    // The file linked is the one to take from's name away from.
    const Handle linked(::openat(dir, to.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (linked.isOpen())
        removeJudged(dir, from, linked.get());
    return 0;
}

} // namespace omb::safefile

using namespace omb::safefile;

namespace {

// The folder's append-only and immutable flags (FS_APPEND_FL, FS_IMMUTABLE_FL);
// 0 where the file system keeps none or will not tell. statx needs no right to
// read the folder; the ioctl is for a kernel whose statx does not say.
unsigned folderFlags(int dir)
{
    struct statx sx
    {
    };
    constexpr quint64 Both = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    if (::statx(dir, "", AT_EMPTY_PATH, STATX_TYPE, &sx) == 0 && (sx.stx_attributes_mask & Both) == Both)
        return ((sx.stx_attributes & STATX_ATTR_APPEND) ? FS_APPEND_FL : 0u)
            | ((sx.stx_attributes & STATX_ATTR_IMMUTABLE) ? FS_IMMUTABLE_FL : 0u);
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    ::close(fd);
    return unsigned(flags) & (FS_APPEND_FL | FS_IMMUTABLE_FL);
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

SafeFileWriter::SafeFileWriter(
    const QString &targetPath, int folder, const QByteArray &name, const QString &resolvedPath)
    : m_target(targetPath)
    , m_resolved(resolvedPath)
    , m_name(name)
{
    m_dir = folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1;
    if (m_dir < 0)
        fail(folder >= 0 ? errno : EBADF);
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_committed)
        cancel();
    if (m_placed >= 0)
        ::close(m_placed);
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
    return SafePath(path).resolvedPath();
}

// A name in the resolved folder, as the user reads it in a message.
QString SafeFileWriter::inFolderText(const QByteArray &name) const
{
    return QDir::toNativeSeparators(QFile::decodeName(inFolder(folderOf(QFile::encodeName(m_resolved)), name)));
}

// The target as it is now: a regular file the user may write, open as *file
// (O_PATH), or none (-1). The handle is what the commit then decides by:
// another save may put its own file in the name at any moment.
bool SafeFileWriter::checkTarget(int *file, struct stat *st)
{
    *file = ::openat(m_dir, m_name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (*file < 0) {
        if (errno == ENOENT)
            return true;
        fail(errno);
        return false;
    }
    int e = 0;
    QString text;
    if (judgeTarget(*file, st, &e, &text))
        return true;
    ::close(*file);
    *file = -1;
    fail(e, text);
    return false;
}

// Whether the save may replace the file open as file (st gets its stat); where
// not, e and text get the refusal for fail().
bool SafeFileWriter::judgeTarget(int file, struct stat *st, int *e, QString *text) const
{
    const auto refuse = [&](int error, const QString &why) {
        *e = error;
        *text = why;
        return false;
    };
    if (::fstat(file, st) != 0)
        return refuse(errno, {});
    if (S_ISDIR(st->st_mode))
        return refuse(EISDIR, {});
    if (S_ISLNK(st->st_mode))
        return refuse(ELOOP, {});
    // A rename would put a regular file where a pipe, a device or a socket was.
    if (!S_ISREG(st->st_mode))
        return refuse(0, writerText("it is not a regular file"));
    // The rename and the copy of the old file's identity would keep a planted
    // file's owner and mode on the user's text, whatever fs.protected_regular says.
    struct stat folder
    {
    };
    if (::fstat(m_dir, &folder) != 0)
        return refuse(errno, {});
    if (!SafePath::mayUse(folder, *st))
        return refuse(0, SafePath::refusedFileText(m_resolved));
    // The file's own right decides, as for any editor's save. access() asks the
    // kernel, which knows ACLs, read-only mounts and immutable files.
    if (::faccessat(AT_FDCWD, handlePath(file).constData(), W_OK, AT_EACCESS) != 0) {
        const int denied = errno;
        if (denied == EACCES || denied == EPERM)
            return refuse(0, writerText("the existing file is not writable"));
        return refuse(denied, {});
    }
    return true;
}

// What a save met at the name as it replaced the file (another save's file,
// renamed in meanwhile) is replaced too only where checkTarget would have let
// the save replace it.
bool SafeFileWriter::mayReplace(int met) const
{
    struct stat st
    {
    };
    int e = 0;
    QString text;
    return judgeTarget(met, &st, &e, &text);
}

// Every save needs the folder: for the temporary, and for the copy of the old
// content when the file is written in place. A writable file in a folder the
// user may not write is refused too: writing into it with no copy kept anywhere
// would let a failure cut it.
bool SafeFileWriter::checkFolder()
{
    const QString folder = QDir::toNativeSeparators(QFile::decodeName(folderOf(QFile::encodeName(m_resolved))));
    // An append-only folder takes a new name but lets no name go: the
    // temporary could neither be renamed nor removed, and would stay there
    // holding the new text.
    const unsigned flags = folderFlags(m_dir);
    if (flags & FS_IMMUTABLE_FL) {
        fail(0, writerText("the folder \"%1\" is immutable: nothing in it can be changed").arg(folder));
        return false;
    }
    if (flags & FS_APPEND_FL) {
        fail(0, writerText("the folder \"%1\" is append-only: no file in it can be replaced").arg(folder));
        return false;
    }
    if (::faccessat(m_dir, ".", W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    if (errno == EACCES || errno == EPERM)
        fail(0, writerText("the folder \"%1\" is not writable").arg(folder));
    else
        fail(errno);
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
    if (m_dir < 0) {
        // The path is walked once; every later step acts in the folder found.
        SafePath walked(m_target);
        m_resolved = walked.resolvedPath();
        m_name = walked.name();
        if (!walked.ok()) {
            fail(walked.errnoValue(), walked.reason());
            return false;
        }
        m_dir = walked.takeFolder();
    }
    int file = -1;
    struct stat st
    {
    };
    if (!checkTarget(&file, &st))
        return false;
    if (file >= 0)
        ::close(file);
    if (!checkFolder())
        return false;
    m_stem = temporaryStem(nameLimit(m_dir), m_name);
    const QByteArray notOurs = removeLeftBehind(m_dir, m_stem, m_name);
    if (!notOurs.isEmpty()) {
        fail(0,
            writerText("a file this program did not write is at the name of one of its temporaries, \"%1\" (another "
                       "program put it there, or a save that was stopped left it there); it is kept: move it away or "
                       "remove it, then save again")
                .arg(inFolderText(notOurs)));
        return false;
    }
    QByteArray name;
    const int fd = createTemporaryIn(m_dir, m_stem, &name);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    m_fd = fd;
    m_tempName = name;
    // A library opens the temporary through the folder's handle, never by the folder's name.
    m_temp = QFile::decodeName(handlePath(m_dir) + '/' + name);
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
            markTemporary(fd, m_tempName);
            closeFd();
            m_fd = fd;
        }
    }
    // A library writes by the path it was given: that must still lead into the
    // folder the save resolved, or the library's bytes went elsewhere.
    if (!failed() && m_handedOut && !namesFile(AT_FDCWD, QFile::encodeName(m_temp), m_fd))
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

bool SafeFileWriter::placeTemporary(bool replace)
{
    int file = -1;
    struct stat old
    {
    };
    // Looked at again: the file may have changed since open(). A new file's
    // rename refuses any file of the name by itself.
    bool ok = !replace || checkTarget(&file, &old);
    bool inPlace = false;
    if (ok && file >= 0) {
        inPlace = old.st_nlink > 1;
        if (!inPlace)
            ok = giveIdentity(file, old, &inPlace);
    } else if (ok) {
        // A new file gets what the user's umask gives any file the program creates.
        ok = setMode(0666 & ~currentUmask());
    }
    if (ok && inPlace) {
        // The file judged stays open until the file written into is known to be it.
        ok = writeInPlace(file, old);
    } else if (ok) {
        // The temporary stays locked (m_fd open) until it has its new name.
        // The file replaced is the one judged (file), or none: a file put at
        // the name meanwhile stays.
        const int rc = replace
            ? replaceJudged(m_dir, m_tempName, m_name, file, [this](int met) { return mayReplace(met); })
            : renameNoReplace(m_dir, m_tempName, m_name);
        if (rc != 0) {
            m_targetExisted = !replace && errno == EEXIST;
            if (replace && errno == EEXIST)
                fail(0,
                    writerText("another file was put at its name while it was being saved; it is kept, and the new "
                               "text is in no file, only in the window it was being saved from"));
            else
                fail(errno);
            ok = false;
        } else {
            // Its name is the target's now: the mark would tell a save killed
            // in its exchange that the file met there is a temporary.
            unmarkTemporary(m_fd);
            // Kept open for withdraw(): only its own handle tells the new file
            // from one made at the name after it was replaced.
            if (!replace)
                m_placed = ::open(handlePath(m_fd).constData(), O_PATH | O_CLOEXEC);
            m_temp.clear();
            m_tempName.clear();
            syncFolder(m_dir);
        }
    }
    if (file >= 0)
        ::close(file);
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

bool SafeFileWriter::withdraw()
{
    if (!m_committed || m_dir < 0 || m_placed < 0)
        return false;
    QByteArray aside;
    const Removal r = removeJudged(m_dir, m_name, m_placed, &aside);
    if (r == Removal::AnotherKeptAside)
        fail(0,
            writerText("another program's file put at its name meanwhile is kept as \"%1\"").arg(inFolderText(aside)));
    if (r != Removal::Removed)
        return false;
    syncFolder(m_dir);
    ::close(m_placed);
    m_placed = -1;
    return true;
}

void SafeFileWriter::removeTemporary()
{
    if (!m_tempName.isEmpty() && m_dir >= 0) {
        // A library given the temporary's path may have made it anew: what
        // it left at the name is the temporary then.
        Handle made;
        if (m_handedOut && (m_fd < 0 || !namesFile(m_dir, m_tempName, m_fd)))
            made.reset(::openat(m_dir, m_tempName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        removeJudged(m_dir, m_tempName, made.isOpen() ? made.get() : m_fd);
    }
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

bool SafeFileWriter::removeFile(const QString &path, QString *error)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    SafePath walked(path);
    if (!walked.ok())
        return refuse(walked.reason());
    const Handle judged(::openat(walked.folder(), walked.name().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!judged.isOpen())
        return errno == ENOENT || refuse(systemText(errno));
    switch (removeJudged(walked.folder(), walked.name(), judged.get())) {
    case Removal::Removed:
    case Removal::Gone:
        syncFolder(walked.folder());
        return true;
    case Removal::Failed:
        return refuse(systemText(errno));
    default:
        return refuse(writerText("another file was put at its name meanwhile; it is kept"));
    }
}
