/*
 * Maps the report router's routes 0 to 6 to file dialog filters, file extensions and engine format
 * codes. It also keeps the last chosen file name for the run of the program.
 */
#include "ReportDestination.h"

#include <QFileInfo>

namespace {
QString g_lastFileName;
}

QString ReportDestination::filter(qint16 route)
{
    switch (route) {
    case 2:
        return QStringLiteral("PDF Files|*.pdf");
    case 3:
        return QStringLiteral("HTML Files|*.html;*.htm");
    case 4:
        return QStringLiteral("Portable Viewer|*.vsp");
    case 5:
        return QStringLiteral("Paged HTML|*html;*htm");
    case 6:
        return QStringLiteral("HTML Drilldown|*html;*htm");
    default:
        return QString();
    }
}

QString ReportDestination::withExtension(qint16 route, const QString &fileName)
{
    static const char *const Extensions[] = { "", "", ".pdf", ".html", ".vsp", ".html", ".html" };
    // The name is returned as typed in four cases: a route outside 0 to 6, an empty name, a name
    // that already has a suffix, or one ending in a slash. Route 2 turns "report" into
    // "report.pdf" but leaves "report.txt" as it is.
    if (route < 0 || route > 6 || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()
        || fileName.endsWith(QLatin1Char('/')))
        return fileName;
    return fileName + QLatin1String(Extensions[route]);
}

int ReportDestination::formatCode(qint16 route)
{
    // Indexed by route; route 0 maps to -1 like any route out of range.
    static constexpr int Codes[] = { -1, 5, 4, 1, 0, 2, 3 };
    return route >= 0 && route <= 6 ? Codes[route] : -1;
}

QString ReportDestination::lastFileName()
{
    return g_lastFileName;
}

void ReportDestination::setLastFileName(const QString &path)
{
    g_lastFileName = path;
}
