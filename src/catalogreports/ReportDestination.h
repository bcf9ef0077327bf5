#pragma once
#include <QString>
#include <QtGlobal>

// Where a catalog report goes: the route of the report router (ReportRoute)
// and, for a file route, the file. The table of routes fixes each file route's
// dialog filter and the report engine's format code.
class ReportDestination
{
public:
    qint16 route = -1;
    QString fileName;

    bool none() const { return route < 0 || route > 6; }
    bool screen() const { return route == 0; }

    // "" for routes without a filter (the text file takes any name).
    static QString filter(qint16 route);
    // The name a file route writes: a name typed without an extension gets the
    // route's own (".pdf", ".html", ".vsp"); the text route takes any name.
    static QString withExtension(qint16 route, const QString &fileName);
    // The engine's format code of a file route; -1 for the screen or no route.
    static int formatCode(qint16 route);

    // The path of the last file route chosen, kept for the run of the program;
    // "" after a cancelled file dialog.
    static QString lastFileName();
    static void setLastFileName(const QString &path);
};
