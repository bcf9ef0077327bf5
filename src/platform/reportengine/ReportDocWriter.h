#pragma once

class PrintDoc;
class ReportLayout;
class ReportRows;

// Draws a report into a print document, band by band: the title once, each
// group's heading, the column headings at the top of every page and after each
// group heading, then the detail rows; a page number in the footer.
class ReportDocWriter
{
public:
    static void write(PrintDoc &doc, const ReportLayout &layout, const ReportRows &rows);
};
