#include <ombRuntime/SafeFileWriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The marks that tell this writer's own files beside a target: the new content
// being written, and the old content kept aside while a file is written in place.
constexpr char NewMark[] = ".ombnew-";
constexpr char OldMark[] = ".ombold-";
constexpr int RandomLength = 6; // mkstemp's XXXXXX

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

// The start of every temporary name of one target: ".<name>.<hash>". A long
// name is cut (at a character's edge) so that the whole temporary name stays
// within the folder's limit; the hash of the whole name keeps two long names
// that share their start apart.
QByteArray temporaryStem(const QByteArray &folder, const QByteArray &name)
{
    long nameMax = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    quint32 hash = 2166136261u; // FNV-1a: the same in every process, unlike qHash
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const QByteArray tail = '.' + QByteArray::number(hash, 16).rightJustified(8, '0');
    const qsizetype fixed = 1 + tail.size() + qsizetype(sizeof(NewMark) - 1) + RandomLength;
    qsizetype room = std::max<qsizetype>(0, qsizetype(nameMax) - fixed);
    if (room < name.size()) {
        while (room > 0 && (static_cast<unsigned char>(name.at(room)) & 0xC0) == 0x80)
            --room;
    }
    return '.' + name.left(room) + tail;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still names the file open as fd.
bool namesFile(const QByteArray &path, int fd)
{
    struct stat byName
    {
    };
    struct stat byHandle
    {
    };
    return ::lstat(path.constData(), &byName) == 0 && ::fstat(fd, &byHandle) == 0 && sameFile(byName, byHandle);
}

int lockFile(int fd, int how)
{
    int rc;
    do
        rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Makes and locks a new file "<folder>/<stem><mark>XXXXXX"; -1 with errno set on failure.
// The lock marks it as in use: a save that finds one of these unlocked removes it.
int createMarked(const QByteArray &folder, const QByteArray &stem, const char *mark, QByteArray *path)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray pattern = inFolder(folder, stem + mark + QByteArray(RandomLength, 'X'));
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // File systems without locks still get a temporary, only unguarded.
        if (lockFile(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) {
            const int e = errno;
            ::unlink(pattern.constData());
            ::close(fd);
            errno = e;
            return -1;
        }
        // Between mkostemp and the lock another save may have taken it for a
        // left-over and removed it: then make another.
        if (namesFile(pattern, fd)) {
            *path = pattern;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Removes this writer's files of one target that no process holds: what a
// killed save left.
void removeUnlocked(const QByteArray &folder, const QByteArray &stem, const char *mark)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const QByteArray start = stem + mark;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != start.size() + RandomLength || !name.startsWith(start))
            continue;
        const QByteArray path = inFolder(folder, name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockFile(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(path, fd))
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

bool hasExtendedAttributes(const QByteArray &path)
{
    const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    return size > 0;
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

// The target as it is now: a regular file the user may write, or none.
bool SafeFileWriter::checkTarget(bool *exists, struct stat *st)
{
    const QByteArray target = QFile::encodeName(m_resolved);
    *exists = ::lstat(target.constData(), st) == 0;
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
    // A rename needs only the folder's right; the file's own decides, as for
    // any editor's save. access() asks the kernel, which knows ACLs, read-only
    // mounts and immutable files.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM)
            fail(0, writerText("the existing file is not writable"));
        else
            fail(errno);
        return false;
    }
    return true;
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
    bool exists = false;
    struct stat st
    {
    };
    if (!checkTarget(&exists, &st))
        return false;
    const QByteArray target = QFile::encodeName(m_resolved);
    const QByteArray folder = folderOf(target);
    m_stem = temporaryStem(folder, nameOf(target));
    removeUnlocked(folder, m_stem, NewMark);
    QByteArray path;
    const int fd = createMarked(folder, m_stem, NewMark, &path);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    m_fd = fd;
    m_temp = QFile::decodeName(path);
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
        const QByteArray path = QFile::encodeName(m_temp);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(errno);
        } else if (namesFile(path, m_fd)) {
            ::close(fd);
        } else {
            lockFile(fd, LOCK_EX | LOCK_NB);
            closeFd();
            m_fd = fd;
        }
    }
    if (!failed() && ::fsync(m_fd) != 0)
        fail(errno);
    if (failed()) {
        removeTemporary();
        closeFd();
        return false;
    }
    return true;
}

namespace {
// rename() that never replaces: renameat2's RENAME_NOREPLACE, or where the file
// system lacks it, a hard link (which fails on an existing name) then unlink.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    if (::link(from.constData(), to.constData()) != 0)
        return -1;
    ::unlink(from.constData());
    return 0;
}
} // namespace

bool SafeFileWriter::setMode(unsigned mode)
{
    if (::fchmod(m_fd, mode) == 0)
        return true;
    const int e = errno;
    fail(0, writerText("the permissions of the new file cannot be set: %1").arg(systemText(e)));
    return false;
}

// Gives the temporary the old file's owner, group and mode. inPlace becomes true
// where that cannot be done (the user may not give the owner or group): then the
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
    // After the owner: a change of owner clears set-id bits, and the bits are
    // the old file's own only because its owner is kept.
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
// same file (links, owner, attributes). The old content is kept aside first and
// written back when the new content cannot be written whole.
bool SafeFileWriter::writeInPlace(const struct stat &old)
{
    const QByteArray target = QFile::encodeName(m_resolved);
    const int out = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out < 0) {
        fail(errno);
        return false;
    }
    struct stat opened
    {
    };
    if (::fstat(out, &opened) != 0 || !sameFile(opened, old) || !S_ISREG(opened.st_mode)) {
        ::close(out);
        fail(0, writerText("the file was replaced while it was being saved"));
        return false;
    }
    QByteArray keptPath;
    const int kept = createMarked(folderOf(target), m_stem, OldMark, &keptPath);
    if (kept < 0 || !copyContent(out, kept) || ::fsync(kept) != 0) {
        const int e = errno;
        if (kept >= 0) {
            ::unlink(keptPath.constData());
            ::close(kept);
        }
        ::close(out);
        fail(e);
        return false;
    }
    bool ok = replaceContent(m_fd, out);
    if (!ok) {
        const int e = errno;
        if (replaceContent(kept, out)) {
            fail(e);
            ::unlink(keptPath.constData());
        } else {
            fail(0,
                writerText("%1; the old content is kept in \"%2\"")
                    .arg(systemText(e), QDir::toNativeSeparators(QFile::decodeName(keptPath))));
        }
    } else {
        ::unlink(keptPath.constData());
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
    const QByteArray target = QFile::encodeName(m_resolved);
    const QByteArray from = QFile::encodeName(m_temp);
    bool exists = false;
    struct stat old
    {
    };
    // Looked at again: the file may have changed since open(). A new file's
    // rename refuses any file of the name by itself.
    bool ok = !replace || checkTarget(&exists, &old);
    bool inPlace = false;
    if (ok && exists) {
        inPlace = old.st_nlink > 1 || hasExtendedAttributes(target);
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
        const int rc = replace ? ::rename(from.constData(), target.constData()) : renameNoReplace(from, target);
        if (rc != 0) {
            m_targetExisted = !replace && errno == EEXIST;
            fail(errno);
            ok = false;
        } else {
            m_temp.clear();
            const int dir = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
    }
    removeTemporary();
    closeFd();
    if (!ok)
        return false;
    m_committed = true;
    // Old content a killed in-place save kept aside is stale once a save is whole.
    removeUnlocked(folderOf(target), m_stem, OldMark);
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
    if (!m_temp.isEmpty()) {
        ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }
}

bool SafeFileWriter::writeFile(const QString &targetPath, const QByteArray &bytes, QString *error)
{
    SafeFileWriter w(targetPath);
    const bool ok = w.open() && w.write(bytes) && w.commit();
    if (!ok && error)
        *error = w.errorString();
    return ok;
}
