#include "SourceFiles.h"

#include "HostCatalogQuery.h"
#include "HostNames.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

#include <QCoreApplication>

void SourceFiles::Refresh()
{
    m_files = SourceFileCollection();
    m_loaded = false;
    LoadSourceFileList();
}

SourceFileCollection *SourceFiles::GetFileList()
{
    if (Library.trimmed().isEmpty())
        return nullptr;
    if (!m_loaded)
        LoadSourceFileList();
    return &m_files;
}

SourceFilePtr SourceFiles::GetFile(const QString &fileName)
{
    SourceFileCollection *files = GetFileList();
    return files ? files->Item(fileName.trimmed()) : nullptr;
}

MemberCollection SourceFiles::MemberList(const QString &fileName)
{
    m_error.clear();
    try {
        if (const SourceFilePtr file = GetFile(fileName)) {
            MemberCollection members = file->GetMembers();
            m_error = file->lastError();
            return members;
        }
    } catch (const OmbError &e) {
        m_error = e.description();
    }
    return MemberCollection();
}

MemberCollection SourceFiles::RefreshMemberList(const QString &fileName)
{
    m_error.clear();
    try {
        if (const SourceFilePtr file = GetFile(fileName)) {
            MemberCollection members = file->RefreshMembers();
            m_error = file->lastError();
            return members;
        }
    } catch (const OmbError &e) {
        m_error = e.description();
    }
    return MemberCollection();
}

void SourceFiles::LoadSourceFileList()
{
    // The load lets window events run; a second load started from one of them waits its turn.
    if (m_loading)
        return;
    m_loading = true;
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done { m_loading };
    m_error.clear();
    const QString library = Library.trimmed();
    const AdoConnectionPtr conn = Session::instance().MainConnection();
    if (library.isEmpty() || !conn)
        return;
    try {
        AdoRecordsetPtr rs;
        if (library.toUpper() == QLatin1String("QTEMP")) {
            HostCatalogQuery::command(conn,
                QStringLiteral("DSPFD FILE(QTEMP/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) "
                               "OUTFILE(QTEMP/SRCLIST)"));
            rs = HostCatalogQuery::open(conn,
                QStringLiteral("select phfile from qtemp") + HostCatalogQuery::separator()
                    + QStringLiteral("srclist where phdtat = 'S'"),
                {}, 100);
        } else {
            rs = HostCatalogQuery::open(conn,
                QStringLiteral("SELECT dbxfil,dbxlib, dbxtxt,DBXATS FROM QSYS") + HostCatalogQuery::separator()
                    + QStringLiteral("QADBXLFI WHERE dbxatr='PF' AND DBXTYP='S' AND DBXLIB=? ORDER BY dbxfil"),
                { library }, 500);
        }
        QStringList names;
        for (; !rs->Eof(); rs->MoveNext())
            names.append(HostCatalogQuery::text(rs->Fields().Item(0).Value()).trimmed());
        rs->Close();
        m_loaded = true;
        for (const QString &name : names) {
            QCoreApplication::processEvents();
            if (!name.isEmpty() && !m_files.Contains(name))
                m_files.Add(std::make_shared<SourceFile>(name, library), name);
        }
    } catch (const OmbError &e) {
        m_error = e.description();
    }
}
