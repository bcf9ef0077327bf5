/*
 * Builds the DSPFD commands and the SELECTs over their QTEMP outfiles, runs and opens them, and
 * copies the current outfile row into the shapes DspfdRows reads. A caller runs a command first
 * and then opens the matching SQL, since the select reads the outfile that command writes.
 */
#include "HostFileCommands.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ClText.h>

namespace {

QString dspfd(const QString &library, const QString &file, const QString &rest)
{
    const QString lib = library.trimmed();
    const QString f = file.trimmed();
    // Both names are trimmed and checked; a failing name yields an empty command, which
    // KeyDef::IXStats, for one, tests before running anything.
    if (!isHostSystemName(lib) || !isHostSystemName(f))
        return QString();
    return QStringLiteral("DSPFD FILE(") + lib + QLatin1Char('/') + f + QStringLiteral(") ") + rest;
}

} // namespace

namespace HostFileCommands {

QString memberListCommand(const QString &library, const QString &file)
{
    return dspfd(library, file, QStringLiteral("TYPE(*MBRLIST) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/MBRLIST)"));
}

QString memberStatsCommand(const QString &library, const QString &file)
{
    return dspfd(
        library, file, QStringLiteral("TYPE(*MBR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/MBRINFO) OUTMBR(*FIRST *REPLACE)"));
}

QString memberListSql()
{
    // LSTUPD joins characters 3-4 and 5-6 of MLCHGD, a century prefix from MLCHGC ('0' gives 19,
    // anything else 20) and characters 1-2, then MLCHGT split into three pairs with colons.
    return QStringLiteral(
               "select trim(MLNAME),(SUBSTRING(MLCHGD,3,2)|| '/' ||SUBSTRING(MLCHGD,5,2)|| '/' || (CASE MLCHGC "
               "WHEN '0' THEN '19' ELSE '20' END)|| SUBSTRING(MLCHGD,1,2))|| ' ' || SUBSTRING(MLCHGT,1,2)|| ':' "
               "||SUBSTRING(MLCHGT,3,2)|| ':' || SUBSTRING(MLCHGT,5,2) AS LSTUPD, trim(MLMTXT) from QTEMP")
        + CatalogModel::Separator() + QStringLiteral("MBRLIST");
}

QString memberStatsSql(bool indexEntries)
{
    // Each column is aliased to the name DspfdRows reads; only the source of NUM_ENTRIES changes
    // with indexEntries.
    return QStringLiteral("SELECT MBISZ2 AS IDX_SIZE, MBDSZ2 AS DS_USED,MBISUN AS UNIQUE_RULE, MBSELO AS "
                          "SELECT_OMIT, MBJOIN AS JOIN_LOGICAL, MBJRNL AS JOURNALED, ")
        + (indexEntries ? QStringLiteral("MBBOR AS NUM_ENTRIES") : QStringLiteral("MBNRCD AS NUM_ENTRIES"))
        + QStringLiteral(
            ", MBNDTR AS DELETED_ENTRIES, MBUEV1 AS EVI_UNIQUE_KEYS, MBUKV1 AS KV_FIELD1, MBUKV2 AS "
            "KV_FIELD2, MBUKV3 AS KV_FIELD3, MBUKV4 AS KV_FIELD4, MBIOVF AS EVI_OVERFLOW_KV, MBFILE, MBLIB "
            "FROM QTEMP")
        + CatalogModel::Separator() + QStringLiteral("MBRINFO");
}

void run(const std::shared_ptr<AdoConnection> &connection, const QString &command)
{
    QString call = command;
    // The command is wrapped into the host command call before it reaches the connection.
    MakeQcmdexcCall(call, CatalogModel::Separator());
    CatalogQuery::execute(connection, call);
}

std::shared_ptr<AdoRecordset> open(const std::shared_ptr<AdoConnection> &connection, const QString &sql)
{
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(1000);
    rs->setCursorLocation(adUseClient);
    rs->Open(sql, connection);
    CatalogQuery::countRoundTrip();
    return rs;
}

QVariantList columns(const AdoFields &fields)
{
    QVariantList out;
    out.reserve(fields.Count());
    for (int i = 0; i < fields.Count(); ++i)
        out << fields.Item(i).Value();
    return out;
}

DspfdRows::Row row(const AdoFields &fields)
{
    DspfdRows::Row out;
    for (int i = 0; i < fields.Count(); ++i) {
        const AdoField &f = fields.Item(i);
        const QString name = f.Name().toUpper();
        // A later column whose name differs only in case is ignored, so the first one wins.
        if (!out.contains(name))
            out.insert(name, f.Value());
    }
    return out;
}

} // namespace HostFileCommands
