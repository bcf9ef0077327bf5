#include "GridReportFileStore.h"

#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/SafeFileLock.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Step { Written, NeedsAnswer, Failed };

// One read-change-write under the lock: the file as it is now, the report put in, written back.
Step storeLocked(const QString &path, const ombGridReport &report, bool mayReplace, QString *error)
{
    // Locked beside the file a link leads to: a program that reaches it
    // through a link and one that uses its real name must wait for each other.
    SafeFileLock lock(path);
    switch (lock.lock(GridReportFileStore::LockWaitMs)) {
    case SafeFileLock::Locked:
        break;
    case SafeFileLock::Busy:
        *error = QStringLiteral("Another program is saving into %1; try again when it is done.")
                     .arg(QDir::toNativeSeparators(path));
        return Step::Failed;
    case SafeFileLock::Refused:
        *error
            = QStringLiteral("%1 cannot be locked for saving: %2.").arg(QDir::toNativeSeparators(path), lock.reason());
        return Step::Failed;
    }
    ombGridReportFile file;
    // Read where it was locked, without waiting: a FIFO at the name would
    // hold an open for reading until someone writes to it.
    const int fd = ::openat(
        lock.folder(), lock.fileName().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        *error = QStringLiteral("%1 cannot be read: %2.")
                     .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return Step::Failed;
    }
    if (fd >= 0) {
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            *error = QStringLiteral("%1 cannot be read: it is not a regular file.").arg(QDir::toNativeSeparators(path));
            return Step::Failed;
        }
        const ombGridReportFile::Status status = file.load(QStringLiteral("/proc/self/fd/%1").arg(fd));
        ::close(fd);
        if (status != ombGridReportFile::Ok) {
            *error = status == ombGridReportFile::Unreadable
                ? QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString())
                : status == ombGridReportFile::NotXml
                ? QStringLiteral("File is not an Valid XML File, Pick another file.")
                : QStringLiteral("File is not an Ombrix XML file, either pick and OMBX file or create a new file.");
            return Step::Failed;
        }
    }
    if (!mayReplace && file.contains(report.StmtDesc()))
        return Step::NeedsAnswer;
    file.writeReport(report, true);
    // Into the folder the lock was taken in, not looked up again by name.
    SafeFileWriter writer(path, lock.folder(), lock.fileName(), lock.filePath());
    if (!writer.open() || !writer.write(file.text().toUtf8()) || !writer.commit()) {
        *error = writer.errorString();
        return Step::Failed;
    }
    return Step::Written;
}

} // namespace

GridReportFileStore::Result GridReportFileStore::store(
    const QString &path, const ombGridReport &report, const std::function<bool()> &overwrite, QString *error)
{
    QString reason;
    bool mayReplace = false;
    for (;;) {
        switch (storeLocked(path, report, mayReplace, &reason)) {
        case Step::Written:
            return Stored;
        case Step::Failed:
            if (error)
                *error = reason;
            return Failed;
        case Step::NeedsAnswer:
            // Never asked while holding the lock: the other programs would wait for the user.
            if (!(overwrite && overwrite()))
                return Declined;
            mayReplace = true;
            break;
        }
    }
}

std::optional<QString> GridReportFileStore::fileNameFor(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    if (name.endsWith(QLatin1String(".XML"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".XML");
}
