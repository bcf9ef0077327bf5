#pragma once
#include <QString>

#include <memory>

class AdoConnection;
class AdoRecordset;

// The rows of the query reports, each opened client-side on the connection.
// Host commands run first where a report needs them. Every failure, of the
// host command or of the query, is raised as OmbError with the server's own
// message, never turned into a guess about rights.
namespace CatalogReportData {

// DSPFD *ATR of the file into QTEMP/DSPFDATR, then its attributes joined with
// the SQL catalog (cache 100).
std::shared_ptr<AdoRecordset> fileAttributes(
    const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &file);
// DSPDBR of the file into QTEMP/DSPDBR, then its dependents with their texts (cache 100).
std::shared_ptr<AdoRecordset> databaseRelations(
    const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &file);
// The key fields of the file's logical files and indexes and its own key (cache 1000).
std::shared_ptr<AdoRecordset> tableIndexes(
    const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &file);
// Every column of every table of the library (cache 1000).
std::shared_ptr<AdoRecordset> schemaColumns(const std::shared_ptr<AdoConnection> &connection, const QString &library);
// The columns of one table (cache 1000).
std::shared_ptr<AdoRecordset> tableColumns(
    const std::shared_ptr<AdoConnection> &connection, const QString &library, const QString &table);

} // namespace CatalogReportData
