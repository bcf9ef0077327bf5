/*
 * Holds one index's definition, built from its KeyColTemp rows, and its DSPFD statistics, fetched
 * once on first need. Slot 0 of m_keyValues holds the live entries and slots 1 to 4 the distinct
 * values of the first i key columns; the selectivity methods divide these. GetBasicStats gets them
 * through IXStats, which runs DSPFD on the index and opens its outfile.
 */
#include "KeyDef.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "DspfdRows.h"
#include "HostFileCommands.h"
#include "LibDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

QString KeyDef::FullID() const
{
    return LibName + QLatin1Char('.') + TableName + QLatin1Char(';') + IndexName;
}

QString KeyDef::QualTableName() const
{
    return LibName + QLatin1Char('.') + TableName;
}

void KeyDef::Setup(const TableDef &table, const QList<KeyColTemp> &rows)
{
    TableName = table.Name();
    LibName = table.LibName();
    Ncols = qint32(rows.size());
    m_colNames.clear();
    m_collations.clear();
    // Sized before the empty check so keyValues(0) is valid even for a key with no rows; a
    // 3-column key gets 4 slots.
    m_keyValues = QList<qint32>(Ncols + 1, 0);
    if (rows.isEmpty())
        return;
    const KeyColTemp &first = rows.first();
    // Index attributes come from the first row only; columns keep the order of the rows, unsorted.
    Unique = first.Unique;
    IndexType = first.IxType;
    IndexName = first.Index;
    IndexLib = first.IndexLib;
    IndexComment = first.short_desc;
    for (const KeyColTemp &r : rows) {
        m_colNames << r.Name;
        m_collations << r.Collate;
    }
}

QString KeyDef::ColName(int i) const
{
    return i >= 1 && i <= m_colNames.size() ? m_colNames[i - 1] : QString();
}

short KeyDef::Collation(int i) const
{
    return i >= 1 && i <= m_collations.size() ? m_collations[i - 1] : short(0);
}

QString KeyDef::MatchColName(int i) const
{
    return StripSkipChars(ColName(i));
}

bool KeyDef::HasMatchColumn(const QString &m, int restrict) const
{
    // A negative restrict means every column; otherwise at most Ncols, so restrict 2 on a 3-column
    // key checks columns 1 and 2.
    const int n = restrict < 0 ? Ncols : qMin(restrict, Ncols);
    for (int i = 1; i <= n; ++i)
        if (MatchColName(i) == m)
            return true;
    return false;
}

QStringList KeyDef::MatchColList() const
{
    QStringList out;
    for (const QString &c : m_colNames)
        out << StripSkipChars(c);
    return out;
}

qint32 KeyDef::keyValues(int i) const
{
    return i >= 0 && i < m_keyValues.size() ? m_keyValues[i] : 0;
}

qint32 KeyDef::RecordCount()
{
    GetBasicStats();
    return TotalEntries - DeletedEntries;
}

qint32 KeyDef::NumKeyVals(int n)
{
    GetBasicStats();
    return keyValues(n);
}

double KeyDef::AbsoluteSelectivity(qint32 &n)
{
    GetBasicStats();
    if (n == -1)
        n = Ncols;
    const qint32 k = keyValues(n);
    if (k == 0)
        return -1;
    // With 1000 entries, 50 deleted and 100 distinct values this gives 1000/100 = 10 for a
    // select/omit index and 950/100 = 9.5 otherwise; 0 distinct values gives -1.
    if (SelectOmit)
        return TotalEntries == 0 ? -1 : double(TotalEntries) / double(k);
    return double(keyValues(0)) / double(k);
}

double KeyDef::RelativeSelectivity(qint32 n) const
{
    // The ratio of distinct values over n columns to those over n - 1; for n = 1 slot 0, the live
    // entries, is the base: 10 distinct among 950 gives about 0.0105.
    const qint32 before = keyValues(n - 1);
    if (before <= 0)
        return -1;
    return double(keyValues(n)) / double(before);
}

double KeyDef::WeightedSelectivity(qint32) const
{
    return 0.0;
}

QVariant KeyDef::IsUnique(qint32 n)
{
    if (n > Ncols)
        n = Ncols;
    // Once statistics are there the answer is a double selectivity; before, only the Unique flag,
    // and IsUnique never fetches them itself.
    if (BasicStatsFetched)
        return AbsoluteSelectivity(n);
    return Unique;
}

std::shared_ptr<AdoRecordset> KeyDef::IXStats()
{
    // Cleared first so that a failure from an earlier call does not outlive a successful one.
    m_statsError.reset();
    const QString command = HostFileCommands::memberStatsCommand(IndexLib, IndexName);
    if (command.isEmpty())
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("KeyDef"),
            QStringLiteral("The index %1/%2 has no valid host name.").arg(IndexLib.trimmed(), IndexName.trimmed()));
    const auto conn = CatalogQuery::requireConnection();
    conn->Errors().Clear();
    HostFileCommands::run(conn, command);
    if (conn->Errors().Count() == 0)
        return HostFileCommands::open(conn, HostFileCommands::memberStatsSql(true));
    const AdoError &first = conn->Errors().Item(0);
    m_statsError = StatsFailure { first.Description(), first.SQLState(), QString::number(first.NativeError()) };
    conn->Errors().Clear();
    // The failure becomes a notice and a null result, so GetBasicStats returns without statistics
    // and the next call tries again.
    CatalogModel::notice(QStringLiteral("User Authority Error"), m_statsError->description, m_statsError->sqlState,
        m_statsError->nativeError);
    return nullptr;
}

void KeyDef::GetBasicStats()
{
    if (BasicStatsFetched)
        return;
    const AdoRecordsetPtr rs = IXStats();
    if (!rs)
        return;
    rs->MoveFirst();
    if (rs->Eof())
        throw CatalogQuery::noCurrentRecord(QStringLiteral("KeyDef"));
    const DspfdRows::MemberStats s = DspfdRows::indexStats(HostFileCommands::row(rs->Fields()), Ncols);
    TotalEntries = s.totalEntries;
    SelectOmit = s.selectOmit;
    Join_Logical = s.joinLogical;
    DeletedEntries = s.deletedEntries;
    EVI_UNIQUE_KEYS = s.eviUniqueKeys;
    EVI_OVERFLOW_KV = s.eviOverflowKeyValues;
    if (m_keyValues.size() < Ncols + 1)
        m_keyValues.resize(Ncols + 1);
    // Both counts are 0 or more, so the difference cannot overflow.
    m_keyValues[0] = TotalEntries - DeletedEntries;
    // The outfile gives figures for at most four key columns; slots above 4 keep their values.
    const int m = qMin(Ncols, 4);
    for (int i = 1; i <= m; ++i)
        m_keyValues[i] = s.keyValues[std::size_t(i - 1)];
    rs->Close();
    BasicStatsFetched = true;
    WhenBasicStatsFetched = QDateTime::currentDateTime();
}

void KeyDef::setStatistics(qint32 totalEntries, qint32 deletedEntries, const QList<qint32> &keyValues, bool selectOmit)
{
    TotalEntries = totalEntries;
    DeletedEntries = deletedEntries;
    SelectOmit = selectOmit;
    // Every slot is reset first, so slots past the given list or past 4 end as 0.
    m_keyValues = QList<qint32>(Ncols + 1, 0);
    m_keyValues[0] = totalEntries - deletedEntries;
    for (int i = 1; i <= Ncols && i <= 4 && i - 1 < keyValues.size(); ++i)
        m_keyValues[i] = keyValues[i - 1];
    BasicStatsFetched = true;
    WhenBasicStatsFetched = QDateTime::currentDateTime();
}

void KeyDef::Drop()
{
    const TableDefPtr table = GetLibrary(LibName)->Table(TableName);
    if (!table)
        throw OmbError(91, QStringLiteral("KeyDef"), QStringLiteral("Object variable or With block variable not set"));
    table->KeyDrop(this);
}
