#pragma once
#include <QString>

// The statements and host commands of the catalog reports. Host commands take
// names only when they obey the host's rules (an empty command otherwise), so a
// name can never change what the command does; query values go through
// parameter markers.
namespace CatalogReportSql {

// "DSPFD FILE(lib/file) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/DSPFDATR)".
QString fileAttributesCommand(const QString &library, const QString &file);
// "DSPDBR FILE(lib/file) OUTPUT(*OUTFILE) OUTFILE(QTEMP/DSPDBR)".
QString databaseRelationsCommand(const QString &library, const QString &file);
QString fileAttributesQuery(const QString &separator);
QString databaseRelationsQuery(const QString &separator);
// Markers: file, library, file, library.
QString tableIndexesQuery();
// Marker: library.
QString schemaColumnsQuery();
// Markers: library, table.
QString tableColumnsQuery();

} // namespace CatalogReportSql
