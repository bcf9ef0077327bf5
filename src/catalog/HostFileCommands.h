#pragma once
#include "DspfdRows.h"

#include <QString>
#include <QVariantList>

#include <memory>

class AdoConnection;
class AdoFields;
class AdoRecordset;

// The DSPFD outfiles that the member list and the member statistics read. Every
// command goes through the one host command call (MakeQcmdexcCall), and the
// names in it must obey the host's name rules, so that a catalog name can
// never change what the command does.
namespace HostFileCommands {

// "DSPFD FILE(lib/file) TYPE(*MBRLIST) ... OUTFILE(QTEMP/MBRLIST)"; empty when
// either name breaks the host's rules.
QString memberListCommand(const QString &library, const QString &file);
// "DSPFD FILE(lib/file) TYPE(*MBR) ... OUTFILE(QTEMP/MBRINFO) OUTMBR(*FIRST *REPLACE)";
// empty when either name breaks the host's rules.
QString memberStatsCommand(const QString &library, const QString &file);
QString memberListSql();
// indexEntries: the entries of the access path (MBBOR) instead of the records.
QString memberStatsSql(bool indexEntries);
// Runs the command through the host command processor; raises the provider's error.
void run(const std::shared_ptr<AdoConnection> &connection, const QString &command);
// The outfile rows, client-side with a cache of 1000 rows.
std::shared_ptr<AdoRecordset> open(const std::shared_ptr<AdoConnection> &connection, const QString &sql);
// The current row for the readers of DspfdRows: the values by position, or by
// upper-case column name (the first of equal names).
QVariantList columns(const AdoFields &fields);
DspfdRows::Row row(const AdoFields &fields);

} // namespace HostFileCommands
