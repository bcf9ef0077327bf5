#pragma once
#include <QList>
#include <QString>

#include <memory>

class AdoRecordset;

// The rows of the index reports, built in memory from the catalog model: one
// row per key column of every index of a table (one per index for the unique
// values), in the order of the table's indexes. A table the library does not
// hold, or statistics the host refuses, raise OmbError with the reason.
namespace IndexReportRows {

struct TableRef
{
    QString schema;
    QString table;
};

// The 25 fields of "Index Statistics", with the table's and each index's member statistics.
std::shared_ptr<AdoRecordset> indexStatistics(const QString &library, const QString &table);
// The 17 fields of "SQL Usable Indexes"; reads no statistics.
std::shared_ptr<AdoRecordset> usableIndexes(const QString &library, const QString &table);
// The 21 fields of "Unique Values Report": key column 1 of every index with its statistics.
std::shared_ptr<AdoRecordset> uniqueValues(const QString &library, const QString &table);
// The 17 fields for each table of a statement in turn. An unqualified table is
// looked for in the catalog's libraries in their order; the first that holds it wins.
std::shared_ptr<AdoRecordset> combinedIndexes(const QList<TableRef> &tables);

} // namespace IndexReportRows
