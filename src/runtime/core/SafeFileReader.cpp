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

constexpr qint64 Megabyte = 1024 * 1024;

// A size as the user reads it, with its bytes: one byte over a bound of
// 256 MB is 256.0 MB too.
QString sizeText(qint64 bytes)
{
    return bytes < Megabyte
        ? readerText("%1 bytes").arg(bytes)
        : readerText("%1 MB (%2 bytes)").arg(double(bytes) / double(Megabyte), 0, 'f', 1).arg(bytes);
}

// The bound itself, as the caller set it.
QString boundText(qint64 bytes)
{
    return bytes > 0 && bytes % Megabyte == 0 ? readerText("%1 MB (%2 bytes)").arg(bytes / Megabyte).arg(bytes)
                                              : readerText("%1 bytes").arg(bytes);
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
    // The reason on its own ("it is ...") and with the file's name ("\"<path>\" is ...").
    const auto tooLarge = [&](const char *reason, const char *error, const QString &size) {
        r.m_status = Status::TooLarge;
        r.m_reason = readerText(reason).arg(size, boundText(maxBytes));
        r.m_error = readerText(error).arg(shown, size, boundText(maxBytes));
        return r;
    };
    if (maxBytes >= 0 && st.st_size > maxBytes) {
        ::close(fd);
        return tooLarge("it is %1, over the limit of %2", "\"%1\" is %2, over the limit of %3", sizeText(st.st_size));
    }
    // Read straight into the array's own room, the size it has now and one
    // byte more to see the end in: a large file is not copied a second time.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size) + 1);
    for (;;) {
        const qsizetype had = bytes.size();
        const qsizetype room = bytes.capacity() > had ? bytes.capacity() - had : 65536;
        bytes.resize(had + room);
        const ssize_t n = ::read(fd, bytes.data() + had, size_t(room));
        bytes.resize(n > 0 ? had + n : had);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return fail(Status::Failed, systemText(e), "Cannot read \"%1\": %2");
        }
        if (n == 0)
            break;
        // A file that grows while it is read is still held to the bound.
        if (maxBytes >= 0 && bytes.size() > maxBytes) {
            ::close(fd);
            r.m_size = bytes.size();
            return tooLarge("it grew to %1 while it was read, over the limit of %2",
                "\"%1\" grew to %2 while it was read, over the limit of %3", sizeText(bytes.size()));
        }
    }
    ::close(fd);
    r.m_bytes = bytes;
    r.m_status = Status::Ok;
    return r;
}
