/*
 * Drives a report from layout to output: Load reads one named layout into m_layout, setRecordset
 * binds an open recordset, and Render or RenderToFile read every row once through ReportRows and
 * pass them to the document or file writers. Each step first calls loaded(), so binding or
 * rendering before Load raises an OmbError. Rendering also needs a bound recordset. RenderToFile
 * checks the format code and the path before reading any rows, then builds the whole file in
 * memory.
 */
#include "ReportEngine.h"

#include "PrintDoc.h"
#include "ReportDocWriter.h"
#include "ReportFileWriter.h"
#include "ReportRows.h"

#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QCoreApplication>
#include <QDir>

namespace {

const QString Source = QStringLiteral("ReportEngine");

} // namespace

QString ReportEngine::programLayoutFile()
{
    // The folder comes from the running executable, not the working directory, so the path does
    // not depend on where the program was started.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Ombrix Reports.xml"));
}

void ReportEngine::Load(const QString &layoutFile, const QString &reportName)
{
    // A failed load throws before the assignment, so any layout loaded earlier stays in place.
    m_layout = ReportLayout::load(layoutFile, reportName);
}

void ReportEngine::setRecordset(const std::shared_ptr<AdoRecordset> &recordset)
{
    // Called only for its check: a recordset cannot be bound before a layout is loaded.
    loaded();
    // A null pointer and a State of 0 both count as not open, and the previous binding is kept
    // when this throws.
    if (!recordset || recordset->State() == 0)
        throw OmbError(30006, Source, QStringLiteral("The report's recordset is not open."));
    m_recordset = recordset;
}

const ReportLayout &ReportEngine::loaded() const
{
    if (!m_layout)
        throw OmbError(30007, Source, QStringLiteral("No report layout is loaded."));
    return *m_layout;
}

void ReportEngine::Render(PrintDoc &doc)
{
    const ReportLayout &layout = loaded();
    if (!m_recordset)
        throw OmbError(30006, Source, QStringLiteral("No recordset is bound to the report."));
    // Reading the rows moves the recordset's cursor, and a missing field raises before the
    // document is touched.
    const ReportRows rows(*m_recordset, layout);
    ReportDocWriter::write(doc, layout, rows);
}

void ReportEngine::RenderToFile(const QString &path, int format)
{
    const ReportLayout &layout = loaded();
    if (!m_recordset)
        throw OmbError(30006, Source, QStringLiteral("No recordset is bound to the report."));
    // Portable is 0 and Text is 5, so any code outside 0 to 5, such as 6 or -1, is rejected before
    // rows are read.
    if (format < Portable || format > Text)
        throw OmbError(30008, Source, QStringLiteral("Report format %1 is not known.").arg(format));
    if (path.isEmpty())
        throw OmbError(30009, Source, QStringLiteral("No file name was given for the report."));
    const ReportRows rows(*m_recordset, layout);
    QByteArray bytes;
    // Pdf and Portable both lay the rows out on pages first; Portable then turns the page texts
    // into bytes, while Pdf saves the document itself and returns without reaching the writer
    // below.
    if (format == Pdf || format == Portable) {
        PrintDoc doc;
        ReportDocWriter::write(doc, layout, rows);
        if (format == Pdf) {
            // The PDF goes through the safe writer: a failure keeps what was there.
            if (!doc.saveAsPdf(path, layout.title))
                throw OmbError(
                    30010, Source, QStringLiteral("\"%1\" cannot be written: %2").arg(path, doc.errorString()));
            return;
        }
        bytes = ReportFileWriter::pagedFile(layout, doc);
    } else if (format == Html) {
        bytes = ReportFileWriter::html(layout, rows);
    } else if (format == PagedHtml) {
        bytes = ReportFileWriter::pagedHtml(layout, rows);
    } else if (format == DrillDownHtml) {
        bytes = ReportFileWriter::drillDownHtml(layout, rows);
    } else {
        bytes = ReportFileWriter::text(layout, rows);
    }
    // Only commit makes the bytes the file; a failure in open, write or commit raises with the
    // writer's reason.
    SafeFileWriter file(path);
    if (!file.open() || !file.write(bytes) || !file.commit())
        throw OmbError(30010, Source, QStringLiteral("\"%1\" cannot be written: %2").arg(path, file.reason()));
}
