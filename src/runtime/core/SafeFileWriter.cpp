#include <ombRuntime/SafeFileWriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// A symbolic link stays a link: the file it points to is the one replaced.
QString resolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        return info.symLinkTarget();
    }
    return info.absoluteFilePath();
}

mode_t currentUmask()
{
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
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
        m_reason = QCoreApplication::translate("SafeFileWriter", "the file could not be written");
    m_error = QCoreApplication::translate("SafeFileWriter", "Cannot write \"%1\": %2")
                  .arg(QDir::toNativeSeparators(m_target), m_reason);
}

bool SafeFileWriter::createTemporary()
{
    if (m_fd >= 0 || !m_temp.isEmpty())
        return !failed();
    if (m_target.isEmpty()) {
        fail(0, QCoreApplication::translate("SafeFileWriter", "no file name was given"));
        return false;
    }
    const QString target = resolvedTarget(m_target);
    const QFileInfo info(target);
    if (info.isDir()) {
        fail(EISDIR);
        return false;
    }
    QByteArray pattern
        = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        fail(errno);
        return false;
    }
    m_fd = fd;
    m_temp = QFile::decodeName(pattern);
    // The new file keeps the old one's permissions; a new file gets what the
    // user's umask gives any file the program creates.
    struct stat st
    {
    };
    const mode_t mode
        = ::stat(QFile::encodeName(target).constData(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    ::fchmod(m_fd, mode);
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
    closeFd();
    return failed() ? QString() : m_temp;
}

void SafeFileWriter::closeFd()
{
    if (m_fd < 0)
        return;
    if (::close(m_fd) != 0 && errno != EINTR)
        fail(errno);
    m_fd = -1;
}

bool SafeFileWriter::finishTemporary()
{
    if (m_temp.isEmpty() && !failed())
        createTemporary();
    if (m_device)
        m_device->close();
    if (!failed()) {
        // A library that wrote the temporary by name has closed its own handle;
        // its data is made durable through a handle of ours.
        if (m_fd < 0) {
            m_fd = ::open(QFile::encodeName(m_temp).constData(), O_RDONLY | O_CLOEXEC);
            if (m_fd < 0)
                fail(errno);
        }
        if (m_fd >= 0 && ::fsync(m_fd) != 0)
            fail(errno);
    }
    closeFd();
    if (failed()) {
        removeTemporary();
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

bool SafeFileWriter::placeTemporary(bool replace)
{
    const QString target = resolvedTarget(m_target);
    const QByteArray from = QFile::encodeName(m_temp);
    const QByteArray to = QFile::encodeName(target);
    const int rc = replace ? ::rename(from.constData(), to.constData()) : renameNoReplace(from, to);
    if (rc != 0) {
        m_targetExisted = !replace && errno == EEXIST;
        fail(errno);
        removeTemporary();
        return false;
    }
    m_temp.clear();
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    removeTemporary();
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
