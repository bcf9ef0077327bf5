#include "GridReportFileStore.h"

#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <pugixml.hpp>

namespace {

enum class Step { Written, NeedsAnswer, Failed };

// One read-change-write under the lock: the file as it is now, the report put in, written back.
Step storeLocked(const QString &path, const ombGridReport &report, bool mayReplace, QString *error)
{
    // Locked by the file's own name: a program that reaches it through a link
    // and one that uses its real name must wait for each other.
    QLockFile lock(SafeFileWriter::resolvedPath(path) + QStringLiteral(".lock"));
    if (!lock.tryLock(GridReportFileStore::LockWaitMs)) {
        *error = lock.error() == QLockFile::LockFailedError
            ? QStringLiteral("Another program is saving into %1; try again when it is done.")
                  .arg(QDir::toNativeSeparators(path))
            : QStringLiteral("The lock file for %1 cannot be made.").arg(QDir::toNativeSeparators(path));
        return Step::Failed;
    }
    ombGridReportFile file;
    if (QFileInfo::exists(path)) {
        const ombGridReportFile::Status status = file.load(path);
        if (status != ombGridReportFile::Ok) {
            *error = status == ombGridReportFile::NotXml
                ? QStringLiteral("File is not an Valid XML File, Pick another file.")
                : QStringLiteral("File is not an Ombrix XML file, either pick and OMBX file or create a new file.");
            return Step::Failed;
        }
    }
    if (!mayReplace && file.contains(report.StmtDesc()))
        return Step::NeedsAnswer;
    file.writeReport(report, true);
    if (!file.save(path)) {
        *error = file.errorString();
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
