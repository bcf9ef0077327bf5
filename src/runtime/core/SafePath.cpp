#include <ombRuntime/SafePath.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the kernel's MAXSYMLINKS.
constexpr int MaxLinks = 40;

QString pathText(const char *source)
{
    return QCoreApplication::translate("SafeFileWriter", source);
}

int openFolder(const char *path)
{
    return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

QByteArray joined(const QList<QByteArray> &folders, const QByteArray &name = {})
{
    QByteArray out;
    for (const QByteArray &f : folders)
        out += '/' + f;
    if (!name.isEmpty())
        out += '/' + name;
    return out.isEmpty() ? QByteArray("/") : out;
}

QList<QByteArray> namesOf(const QByteArray &path)
{
    QList<QByteArray> out;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty())
            out << part;
    }
    return out;
}

// A link's own text, read through its O_PATH handle (no name looked up again).
bool readLink(int link, QByteArray *target)
{
    QByteArray buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(link, "", buffer.data(), static_cast<size_t>(buffer.size()));
    if (n < 0)
        return false;
    if (n == 0 || n >= buffer.size()) {
        errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    buffer.truncate(n);
    *target = buffer;
    return true;
}

} // namespace

bool SafePath::mayUse(const struct stat &folder, const struct stat &entry)
{
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid;
}

bool SafePath::mayUse(int folder, const QByteArray &name)
{
    struct stat dir
    {
    };
    struct stat entry
    {
    };
    if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return ::fstat(folder, &dir) == 0 && mayUse(dir, entry);
}

QString SafePath::refusedLinkText(const QString &link)
{
    return pathText("the link \"%1\" is not followed: it is in a folder that everyone may write, and belongs "
                    "neither to you nor to the folder's owner")
        .arg(QDir::toNativeSeparators(link));
}

QString SafePath::refusedFileText(const QString &file)
{
    return pathText("the file \"%1\" is not written over: it is in a folder that everyone may write, and belongs "
                    "neither to you nor to the folder's owner")
        .arg(QDir::toNativeSeparators(file));
}

QString SafePath::nameProblem(const QString &path)
{
    if (path.isEmpty())
        return pathText("no file name was given");
    // The kernel takes a name up to its first NUL: the rest would be dropped
    // and another file acted on.
    if (path.contains(QChar(0)))
        return pathText("the name holds a NUL character, which no file name can hold");
    // A name whose bytes are not valid UTF-8 is listed (by the file dialog, in
    // a command line) with U+FFFD in their place, and U+FFFD reaches the kernel
    // as its own three bytes: the name would read or replace another file, one
    // that really holds U+FFFD. No text can carry the real bytes, so no name
    // holding U+FFFD is used, whichever file it was meant for.
    if (path.contains(QChar(QChar::ReplacementCharacter)))
        return pathText("the name is not valid UTF-8 or holds U+FFFD (the mark shown for bytes that are not), "
                        "so it could name another file: rename the file to a name in valid UTF-8");
    // A character the system's encoding cannot hold would reach the kernel as
    // a stand-in, naming another file.
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        return pathText("the name holds a character that file names here cannot hold");
    return {};
}

SafePath::SafePath(const QString &path)
{
    const QString problem = nameProblem(path);
    if (!problem.isEmpty()) {
        fail(0, problem);
        return;
    }
    const QByteArray given = QFile::encodeName(path);
    QList<QByteArray> rest = namesOf(given);
    QList<QByteArray> folders;
    if (given.startsWith('/')) {
        m_folder = openFolder("/");
    } else {
        // The current folder's own handle; its name only for the text.
        m_folder = openFolder(".");
        folders = namesOf(QFile::encodeName(QDir::currentPath()));
    }
    if (m_folder < 0) {
        fail(errno);
        return;
    }
    // A name ending in a folder ("x/", "x/.", "x/..") is no file to write.
    if (rest.isEmpty() || given.endsWith('/') || rest.last() == "." || rest.last() == "..") {
        fail(EISDIR);
        return;
    }
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        const bool last = rest.isEmpty();
        if (part == ".")
            continue;
        if (part == "..") {
            const int up = ::openat(m_folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) {
                fail(errno);
                return;
            }
            ::close(m_folder);
            m_folder = up;
            if (!folders.isEmpty())
                folders.removeLast();
            continue;
        }
        const int fd = ::openat(m_folder, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // The end of the path, or of the last link met, is where a new file goes.
            if (errno == ENOENT && last) {
                m_name = part;
                break;
            }
            fail(errno);
            return;
        }
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0) {
            fail(errno);
            ::close(fd);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat dir
            {
            };
            QByteArray target;
            const bool read = ::fstat(m_folder, &dir) == 0 && (!mayUse(dir, st) || readLink(fd, &target));
            const int e = errno;
            ::close(fd);
            if (!read) {
                fail(e);
                return;
            }
            if (!mayUse(dir, st)) {
                m_name = part;
                m_resolved = QFile::decodeName(joined(folders, part));
                fail(0, refusedLinkText(m_resolved));
                return;
            }
            if (++links > MaxLinks) {
                fail(ELOOP);
                return;
            }
            rest = namesOf(target) + rest;
            if (target.startsWith('/')) {
                const int root = openFolder("/");
                if (root < 0) {
                    fail(errno);
                    return;
                }
                ::close(m_folder);
                m_folder = root;
                folders.clear();
            }
            // A link to a folder ("x -> dir/") at the end leaves nothing to write.
            if (rest.isEmpty() || (last && (target.endsWith('/') || rest.last() == "." || rest.last() == ".."))) {
                fail(EISDIR);
                return;
            }
            continue;
        }
        if (last) {
            // What it is (a folder, a FIFO) is for the caller to judge.
            ::close(fd);
            m_name = part;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            fail(ENOTDIR);
            return;
        }
        ::close(m_folder);
        m_folder = fd;
        folders << part;
    }
    m_resolved = QFile::decodeName(joined(folders, m_name));
}

SafePath::~SafePath()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

int SafePath::takeFolder()
{
    if (!ok())
        return -1;
    const int fd = m_folder;
    m_folder = -1;
    return fd;
}

QString SafePath::folderPath() const
{
    const qsizetype slash = m_resolved.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : m_resolved.left(slash);
}

QByteArray SafePath::inFolderPath(const QByteArray &name) const
{
    return "/proc/self/fd/" + QByteArray::number(m_folder) + '/' + name;
}

void SafePath::fail(int errnoValue, const QString &reasonText)
{
    if (!m_reason.isEmpty())
        return;
    m_errno = errnoValue;
    m_reason = errnoValue != 0 ? QString::fromLocal8Bit(std::strerror(errnoValue)) : reasonText;
}
