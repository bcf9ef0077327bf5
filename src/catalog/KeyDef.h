#pragma once
#include "CatalogPointers.h"
#include "KeyColTemp.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class AdoRecordset;

// One index of one table: its key columns in key order with their collations,
// its unique flag, kind, library and description, and the statistics of its
// first member (read from the host on request).
class KeyDef
{
public:
    static KeyDefPtr create() { return std::make_shared<KeyDef>(); }

    QString LibName;
    QString TableName;
    // "LF" or "IX" (or the table's own attribute for its keyed access path) on
    // the host; "IX" from the indexes schema rowset.
    QString IndexType;
    bool SelectOmit = false;
    // The system name of the index file on the host; INDEX_NAME otherwise.
    QString IndexName;
    QString SQLName;
    QString IndexLib;
    QString IndexDesc;
    QString IndexComment;
    QString LogicalFile;
    bool Unique = false;
    qint32 TotalEntries = 0;
    qint32 DeletedEntries = 0;
    bool Join_Logical = false;
    qint32 Ncols = 0;
    qint32 EVI_UNIQUE_KEYS = 0;
    qint32 EVI_OVERFLOW_KV = 0;
    bool BasicStatsFetched = false;
    QDateTime WhenBasicStatsFetched;

    // LibName.TableName;IndexName
    QString FullID() const;
    // GetBasicStats, then entries less deleted entries.
    qint32 RecordCount();
    // Reads the statistics of the index's first member once. Raises when the
    // host command fails or the statistics have no row; BasicStatsFetched then
    // stays false and the next call tries again.
    void GetBasicStats();
    // Fills the object from the rows of one index, in key order.
    void Setup(const TableDef &table, const QList<KeyColTemp> &rows);
    // 1-based; an empty text (code 0) outside 1..Ncols.
    QString ColName(int i) const;
    short Collation(int i) const;
    QString MatchColName(int i) const;
    // True when one of the first n key columns has the match name m (n =
    // restrict, or Ncols when restrict is negative); exact comparison.
    bool HasMatchColumn(const QString &m, int restrict) const;
    QStringList ColList() const { return m_colNames; }
    QStringList MatchColList() const;
    // -1 when undefined. n == -1 means every key column, and n is changed to Ncols.
    double AbsoluteSelectivity(qint32 &n);
    double RelativeSelectivity(qint32 n) const;
    // LibName.TableName
    QString QualTableName() const;
    // Removes this index from its table's Keys.
    void Drop();
    // GetBasicStats, then the distinct values of the first n key columns (n = 0: records).
    qint32 NumKeyVals(int n);
    double WeightedSelectivity(qint32 n) const;
    // The statistics rows of the index's first member; raises when the host
    // command fails, nullptr (with StatsError set) when it reports an error.
    std::shared_ptr<AdoRecordset> IXStats();
    // The absolute selectivity once statistics were read, otherwise the Unique flag.
    QVariant IsUnique(qint32 n);

    // Why the last IXStats gave no rows although its command ran: the host's
    // first error, also given to CatalogModel::notice as "User Authority Error".
    struct StatsFailure
    {
        QString description;
        QString sqlState;
        QString nativeError;
    };
    const std::optional<StatsFailure> &StatsError() const { return m_statsError; }
    // The distinct-value count i, as it stands (0..Ncols; 0 outside).
    qint32 keyValues(int i) const;
    // Statistics known without asking the host (a report that read the outfile
    // itself, the selectivity tests): distinct values of the first 1..4 key columns.
    void setStatistics(qint32 totalEntries, qint32 deletedEntries, const QList<qint32> &keyValues, bool selectOmit);

private:
    QStringList m_colNames;
    QList<short> m_collations;
    QList<qint32> m_keyValues;
    std::optional<StatsFailure> m_statsError;
};
