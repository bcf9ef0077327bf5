#include "SourceFile.h"

#include "HostCatalogQuery.h"
#include "HostNames.h"
#include <HostFileCommands.h>
#include <Mlist.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

SourceFile::SourceFile(const QString &fileName, const QString &libName)
    : FileName(fileName.trimmed())
    , LibName(libName.trimmed())
{
}

MemberCollection &SourceFile::GetMembers()
{
    if (!m_loaded)
        LoadSourceMembers();
    return m_members;
}

MemberCollection &SourceFile::RefreshMembers()
{
    if (m_loaded) {
        m_members = MemberCollection();
        m_loaded = false;
    }
    LoadSourceMembers();
    return m_members;
}

void SourceFile::LoadSourceMembers()
{
    m_error.clear();
    const AdoConnectionPtr conn = Session::instance().MainConnection();
    const QString command = HostFileCommands::memberListCommand(LibName, FileName);
    try {
        if (command.isEmpty() || !conn)
            throw OmbError(0, QStringLiteral("SourceFile"), QString());
        HostCatalogQuery::command(conn, command);
    } catch (const OmbError &) {
        m_error = QStringLiteral("Not authorized to member.");
        return;
    }
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(1000);
    rs->Open(HostFileCommands::memberListSql(), conn, adOpenForwardOnly, adLockReadOnly);
    MemberCollection members;
    for (; !rs->Eof(); rs->MoveNext()) {
        const MlistPtr m = std::make_shared<Mlist>();
        // Blank-padded to the host's ten characters, as the member lines show it.
        m->Name = HostCatalogQuery::text(rs->Fields().Item(0).Value()).leftJustified(10);
        m->LastChange = HostCatalogQuery::text(rs->Fields().Item(1).Value());
        m->Description = HostCatalogQuery::text(rs->Fields().Item(2).Value()).trimmed();
        if (!members.Contains(m->Name))
            members.Add(m, m->Name);
    }
    rs->Close();
    m_members = members;
    m_loaded = true;
}

std::optional<QString> SourceFile::GetSource(const QString &member)
{
    m_error.clear();
    QString why;
    const QString lib = HostNames::checked(LibName, QStringLiteral("Library"), &why);
    const QString file = lib.isEmpty() ? QString() : HostNames::checked(FileName, QStringLiteral("Source file"), &why);
    const QString mbr = file.isEmpty() ? QString() : HostNames::checked(member, QStringLiteral("Member"), &why);
    if (mbr.isEmpty()) {
        m_error = why;
        return std::nullopt;
    }
    const AdoConnectionPtr conn = Session::instance().MainConnection();
    if (!conn) {
        m_error = QStringLiteral("There is no connection to the host.");
        return std::nullopt;
    }
    // The host opens no member that the file does not have; the list says which it has.
    const MemberCollection &members = GetMembers();
    if (m_loaded && !members.Contains(mbr.leftJustified(10))) {
        m_error = QStringLiteral("Member %1 not found in file %2 in library %3.").arg(mbr, file, lib);
        return std::nullopt;
    }
    if (!m_error.isEmpty())
        return std::nullopt;
    QString text;
    bool overridden = false;
    try {
        HostCatalogQuery::command(
            conn, QStringLiteral("OVRDBF FILE(%1) TOFILE(%2/%1) MBR(%3) OVRSCOPE(*JOB)").arg(file, lib, mbr));
        overridden = true;
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(1000);
        rs->Open(QStringLiteral("select rtrim(srcdta),srcseq from ") + lib + HostCatalogQuery::separator() + file
                + QStringLiteral(" order by srcseq"),
            conn);
        for (; !rs->Eof(); rs->MoveNext())
            text += HostCatalogQuery::text(rs->Fields().Item(0).Value()) + QStringLiteral("\r\n");
        rs->Close();
    } catch (const OmbError &e) {
        m_error = e.description();
    }
    if (overridden) {
        try {
            HostCatalogQuery::command(conn, QStringLiteral("DLTOVR FILE(%1) LVL(*JOB)").arg(file));
        } catch (const OmbError &e) {
            const QString left = QStringLiteral("The override of %1 to member %2 could not be removed: %3")
                                     .arg(file, mbr, e.description());
            m_error = m_error.isEmpty() ? left : m_error + QLatin1Char('\n') + left;
        }
    }
    if (!m_error.isEmpty())
        return std::nullopt;
    return text;
}
