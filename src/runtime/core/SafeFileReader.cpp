#include <ombRuntime/SafeFileReader.h>

#include <ombRuntime/SafePath.h>

#include "SafeFileWriterParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using omb::safefile::systemText;

namespace {

// The reader's texts are the script files' own, which were read this way first.
QString readerText(const char *s)
{
    return QCoreApplication::translate("ScriptFile", s);
}

} // namespace

SafeFileReader SafeFileReader::read(const QString &path, qint64 maxBytes)
{
    SafeFileReader r;
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](Status status, const QString &reason, const char *text = "Cannot open \"%1\": %2") {
        r.m_status = status;
        r.m_reason = reason;
        r.m_error = readerText(text).arg(shown, reason);
        return r;
    };
    const QString problem = SafePath::nameProblem(path);
    if (!problem.isEmpty())
        return fail(Status::BadName, problem);
    // Opened without blocking, then checked through the open handle: a pipe
    // opened for reading would otherwise wait for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(Status::Failed, systemText(errno));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Status::NotRegular, readerText("it is not a regular file"));
    }
    r.m_size = st.st_size;
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        ::close(fd);
        r.m_status = Status::TooLarge;
        r.m_reason = readerText("it is %1 MB").arg(double(st.st_size) / (1024.0 * 1024.0), 0, 'f', 1);
        r.m_error = readerText("\"%1\" is %2 MB").arg(shown).arg(double(st.st_size) / (1024.0 * 1024.0), 0, 'f', 1);
        return r;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return fail(Status::Failed, systemText(e), "Cannot read \"%1\": %2");
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        // A file that grows while it is read is still held to the bound.
        if (maxBytes >= 0 && bytes.size() > maxBytes) {
            ::close(fd);
            r.m_status = Status::TooLarge;
            r.m_size = bytes.size();
            r.m_reason = readerText("it is larger than %1 MB").arg(maxBytes / (1024 * 1024));
            r.m_error = readerText("\"%1\" is larger than %2 MB").arg(shown).arg(maxBytes / (1024 * 1024));
            return r;
        }
    }
    ::close(fd);
    r.m_bytes = bytes;
    r.m_status = Status::Ok;
    return r;
}
