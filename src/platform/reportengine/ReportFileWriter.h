#pragma once
#include <QByteArray>

class PrintDoc;
class ReportLayout;
class ReportRows;

// The report as the bytes of a file format: plain text, one HTML page, HTML
// cut into pages of rows, drill-down HTML (each group folded under its heading)
// and the engine's own paged file, the pages of a rendered print document.
class ReportFileWriter
{
public:
    static QByteArray text(const ReportLayout &layout, const ReportRows &rows);
    static QByteArray html(const ReportLayout &layout, const ReportRows &rows);
    static QByteArray pagedHtml(const ReportLayout &layout, const ReportRows &rows, int rowsPerPage = 50);
    static QByteArray drillDownHtml(const ReportLayout &layout, const ReportRows &rows);
    // "OMBRIX PAGED REPORT 1", the title, then each page as "PAGE n" and its lines.
    static QByteArray pagedFile(const ReportLayout &layout, const PrintDoc &doc);
};
