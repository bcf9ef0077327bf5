// The members of a host file and the statistics of its first member, from
// DSPFD outfiles in QTEMP. The file is named by its system name: an SQL name
// longer than ten characters is no file name on the host.
#include "TableDef.h"

#include "CatalogQuery.h"
#include "DspfdRows.h"
#include "HostFileCommands.h"
#include "Mlist.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

MemberCollection &TableDef::GetMembers()
{
    if (!m_membersLoaded)
        LoadMembers();
    return m_members;
}

void TableDef::LoadMembers()
{
    m_members.Clear();
    m_membersLoaded = true;
    const TableDefPtr self = shared_from_this();
    try {
        const QString command = HostFileCommands::memberListCommand(m_libName, m_sysName);
        if (command.isEmpty())
            return;
        const auto conn = CatalogQuery::requireConnection();
        HostFileCommands::run(conn, command);
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(1000);
        rs->Open(HostFileCommands::memberListSql(), conn, adOpenForwardOnly, adLockReadOnly);
        CatalogQuery::countRoundTrip();
        AdoFields &f = rs->Fields();
        for (; !rs->Eof(); rs->MoveNext()) {
            // A null value ends the list here, as every other failure does.
            const MlistPtr m = std::make_shared<Mlist>(DspfdRows::member(HostFileCommands::columns(f)));
            m_members.Add(m, m->Name);
        }
        rs->Close();
    } catch (...) {
        // The list ends where the failure was; the window shows what was read.
    }
}

std::shared_ptr<AdoRecordset> TableDef::OpenMemberStats()
{
    try {
        const QString command = HostFileCommands::memberStatsCommand(m_libName, m_sysName);
        if (!command.isEmpty()) {
            const auto conn = CatalogQuery::requireConnection();
            HostFileCommands::run(conn, command);
            return HostFileCommands::open(conn, HostFileCommands::memberStatsSql(false));
        }
    } catch (...) {
    }
    return AdoRecordset::create();
}

void TableDef::GetBasicStats()
{
    if (m_statsFetched)
        return;
    const AdoRecordsetPtr rs = OpenMemberStats();
    m_statsFetched = true;
    if (rs->State() != adStateOpen)
        return;
    if (rs->Eof())
        throw CatalogQuery::noCurrentRecord(QStringLiteral("TableDef"));
    const DspfdRows::MemberStats s = DspfdRows::tableStats(HostFileCommands::row(rs->Fields()));
    m_totalEntries = s.totalEntries;
    m_deletedEntries = s.deletedEntries;
    rs->Close();
}
