/*
 * Loads one library's AS/400 table list in two queries: a count that sets the progress maximum,
 * then one row per object, each made into a TableDef and registered in the library. ProgressScope
 * wraps the sink made by the window factory and calls finished in its destructor, so every return
 * and every exception closes the window. Between the queries events are processed, and the load
 * stops if the library has left the catalog list meanwhile.
 */
#include "HostTableListLoader.h"

#include <ombRuntime/Windows.h>

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "CatalogSql.h"
#include "LibDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QCoreApplication>

namespace {

QString text(const QVariant &v)
{
    return omb::isDbNull(v) || !v.isValid() ? QString() : v.toString();
}

qint32 number(const QVariant &v)
{
    return omb::isDbNull(v) || !v.isValid() ? 0 : v.toInt();
}

// Brackets one load on the progress sink, so that the window closes on every path.
class ProgressScope
{
public:
    explicit ProgressScope(const QString &library)
    {
        // The factory may give no sink; every method then does nothing.
        m_sink.reset(Windows::create<ITableLoadProgress>());
        if (m_sink)
            m_sink->started(library);
    }
    ~ProgressScope()
    {
        if (m_sink)
            m_sink->finished();
    }
    void status(const QString &t) const
    {
        if (m_sink)
            m_sink->setStatus(t);
    }
    void maximum(int n) const
    {
        if (m_sink)
            m_sink->setMaximum(n);
    }
    void value(int n) const
    {
        if (m_sink)
            m_sink->setValue(n);
    }

private:
    std::unique_ptr<ITableLoadProgress> m_sink;
};

} // namespace

HostTableListLoader::HostTableListLoader(LibDefPtr library)
    : m_library(std::move(library))
{
}

QString HostTableListLoader::countSql()
{
    return QStringLiteral("select count(*) from ")
        + CatalogSql::catalogObject(QStringLiteral("qsys"), QStringLiteral("qadbxlfi"))
        + QStringLiteral(" where dbxlib = ? and DBXATR <> 'IX'");
}

QString HostTableListLoader::listSql()
{
    return QStringLiteral("select trim(DBXLFI),TRIM(dbxfil),trim(dbxtxt),integer(dbxnfl),integer(dbxrdl) as "
                          "row_length,CASE DBXATR when 'A' then 'ALIAS' WHEN 'LF' THEN 'DDS LGL' WHEN 'PF' THEN 'DDS "
                          "PHY' WHEN 'TB' THEN 'SQL TBL' WHEN 'VW' THEN 'VIEW' ELSE 'UNKNOWN' "
                          "END,dbxtyp,dbxupd,dbxats,integer(dbxnkf),trim(dbxown),dbxrel,dbxfil from ")
        + CatalogSql::catalogObject(QStringLiteral("qsys"), QStringLiteral("qadbxlfi"))
        + QStringLiteral(" where dbxlib = ? and DBXATR <> 'IX' order by dbxfil");
}

void HostTableListLoader::run()
{
    LibDef &lib = *m_library;
    const QString libName = lib.Name().trimmed();
    ProgressScope progress(lib.Name());
    progress.status(QStringLiteral("Getting Count of Objects!"));
    // A reload starts from an empty table list.
    if (lib.TablesLoaded())
        lib.ClearTables();

    const auto conn = CatalogQuery::requireConnection();
    qint32 count = 0;
    {
        const AdoRecordsetPtr rs
            = CatalogQuery::open(conn, countSql(), { libName }, 500, CatalogQuery::Cursor::Server, 999999);
        // A closed or empty result leaves the count at 0.
        if (rs->State() == adStateOpen && !rs->Eof())
            count = number(rs->Fields().Item(0).Value());
        if (rs->State() == adStateOpen)
            rs->Close();
    }
    // Returning here skips setTablesLoaded, so a library with no objects is not marked loaded by
    // this run.
    if (count <= 0)
        return;

    progress.status(QStringLiteral("Loading ") + QString::number(count) + QStringLiteral(" objects"));
    progress.maximum(count);
    // Lets the progress window paint its new maximum; other code can also run now, hence the check
    // below.
    QCoreApplication::processEvents();
    // A window may have dropped the library while events ran; its tables must
    // not reappear in the program-wide list under a library nobody can reach.
    if (CatalogModel::CatalogLibraries().Item(lib.Name()) != m_library)
        return;

    const AdoRecordsetPtr rs = CatalogQuery::open(conn, listSql(), { libName }, 500, CatalogQuery::Cursor::Server);
    // Rows the library's list cannot take, each with the reason: the rest are
    // listed, and then these are reported, never left out without a word.
    QStringList refused;
    int counter = 0;
    if (rs->State() == adStateOpen) {
        AdoFields &f = rs->Fields();
        for (; !rs->Eof(); rs->MoveNext()) {
            // counter counts every row, refused ones too; it drives the progress bar and gives the
            // "of N" of the error.
            ++counter;
            const TableDefPtr t = TableDef::create();
            progress.value(counter);
            // Fields are read by position in listSql's select order: trimmed DBXLFI is the name,
            // dbxfil the system name, and so on.
            t->SetId(lib.Name(), text(f.Item(0).Value()));
            t->setSysName(text(f.Item(1).Value()));
            t->setText(text(f.Item(2).Value()));
            t->setNcols(number(f.Item(3).Value()));
            t->setRow_length(number(f.Item(4).Value()));
            t->setTtype(text(f.Item(5).Value()));
            // Only an exact "S" in dbxtyp marks a source file.
            t->setpIsSource(text(f.Item(6).Value()) == QLatin1String("S"));
            t->setpIsUpdateable(text(f.Item(7).Value()));
            // The change stamp is stored as the driver gives it, null included.
            t->setpLastChange(f.Item(8).Value());
            t->setpMaxKeys(number(f.Item(9).Value()));
            t->setpOwner(text(f.Item(10).Value()));
            t->setpRelational(text(f.Item(11).Value()));
            try {
                // A refusal is an OmbError and costs only this row; other exceptions end the load.
                lib.registerTable(t);
            } catch (const OmbError &e) {
                refused << t->Name() + QStringLiteral(" (") + t->SysName() + QStringLiteral("): ") + e.description();
            }
        }
        rs->Close();
    }
    // The library is marked loaded before the error below, so the listed tables stay usable.
    lib.setTablesLoaded(true);
    lib.setWhenTablesLoaded(QDateTime::currentDateTime());
    // For example "2 of 150 objects of library L could not be listed: A (A1): reason; B (B1):
    // reason".
    if (!refused.isEmpty())
        throw OmbError(CatalogCollectionError::DuplicateKey, QStringLiteral("HostTableListLoader"),
            QString::number(refused.size()) + QStringLiteral(" of ") + QString::number(counter)
                + QStringLiteral(" objects of library ") + libName + QStringLiteral(" could not be listed: ")
                + refused.join(QStringLiteral("; ")));
}
