#include "GridReportFileStore.h"

#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>

#include <QFileInfo>
#include <pugixml.hpp>

GridReportFileStore::Result GridReportFileStore::store(
    const QString &path, const ombGridReport &report, const std::function<bool()> &overwrite, QString *error)
{
    ombGridReportFile file;
    if (QFileInfo::exists(path)) {
        const ombGridReportFile::Status status = file.load(path);
        if (status != ombGridReportFile::Ok) {
            if (error)
                *error = status == ombGridReportFile::NotXml
                    ? QStringLiteral("File is not an Valid XML File, Pick another file.")
                    : QStringLiteral("File is not an Ombrix XML file, either pick and OMBX file or create a new file.");
            return Failed;
        }
    }
    if (file.contains(report.StmtDesc()) && !(overwrite && overwrite()))
        return Declined;
    file.writeReport(report, true);
    if (!file.save(path)) {
        if (error)
            *error = file.errorString();
        return Failed;
    }
    return Stored;
}
