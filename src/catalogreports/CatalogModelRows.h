#pragma once
#include <QString>

#include <memory>

class AdoRecordset;

// The rows of the column and index reports built from the catalog model, for
// sources that have no host catalog files (generic mode): the same fields, in
// the same order, as the host queries give the layouts. Values the source does
// not report (a table's column count or row length where the catalog has none)
// are Null, never 0. A table or library the catalog does not hold raises
// OmbError with the reason.
namespace CatalogModelRows {

// "ColumnsList": the columns of one table, or of every table of the library
// when table is empty; by table name, then column position.
std::shared_ptr<AdoRecordset> columns(const QString &library, const QString &table = QString());
// "TableIndexes": a row per key column of the table's primary key and of each
// of its indexes, by index library, index name and key position.
std::shared_ptr<AdoRecordset> tableIndexes(const QString &library, const QString &table);

} // namespace CatalogModelRows
