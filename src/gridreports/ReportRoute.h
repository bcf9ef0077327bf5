#pragma once
#include <QtGlobal>

// Where a catalog report goes, as the report router or the grid print
// configuration left it: -1 none chosen, else the position of the route in the
// router's list ("Screen", "Text File", "PDF File", "HTML File", "Ombrix
// Portable", "HTML Paged", "HTML Drill Down"). Program-wide; the catalog
// reports read it right after the router has closed.
class ReportRoute
{
public:
    static constexpr qint16 None = -1;
    static constexpr qint16 Screen = 0;

    static qint16 value();
    static void setValue(qint16 route);
};
