#pragma once
// A file the user running the test may not write: mode 0444, or for root, who
// may write any mode, the immutable flag as well (taken off again when it goes).
// Where neither holds (a file system without the flag) made() is false and
// reason() says why, for the test to skip with.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Sets or clears the immutable flag; false where the file system has none or
// the user may not set it (it takes root).
inline bool setImmutableFlag(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

class UnwritableFile
{
public:
    UnwritableFile(const QString &path, const QByteArray &content)
        : m_path(path)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_reason = f.errorString();
            return;
        }
        f.write(content);
        f.close();
        const QByteArray name = QFile::encodeName(path);
        ::chmod(name.constData(), 0444);
        if (::access(name.constData(), W_OK) != 0) {
            m_made = true;
            return;
        }
        m_immutable = setImmutableFlag(path, true);
        m_made = m_immutable && ::access(name.constData(), W_OK) != 0;
        if (!m_made)
            m_reason = QStringLiteral("root may write a read-only file, and the immutable flag cannot be set here");
    }
    ~UnwritableFile()
    {
        if (m_immutable)
            setImmutableFlag(m_path, false);
    }
    UnwritableFile(const UnwritableFile &) = delete;
    UnwritableFile &operator=(const UnwritableFile &) = delete;

    bool made() const { return m_made; }
    QString reason() const { return m_reason; }

private:
    QString m_path;
    bool m_made = false;
    bool m_immutable = false;
    QString m_reason;
};
