#pragma once
#include "SourceFile.h"

#include <QString>

// The source physical files of one host library, listed once at first use and
// again on Refresh. The list comes from the file cross-reference (QADBXLFI), or
// for QTEMP from DSPFD into QTEMP/SRCLIST.
class SourceFiles
{
public:
    QString Library;

    void Refresh();
    // nullptr while Library is empty.
    SourceFileCollection *GetFileList();
    // nullptr while Library is empty and for a file that is not in the list.
    SourceFilePtr GetFile(const QString &fileName);
    // The named file's members; empty for a file that is not listed or whose
    // members cannot be read (lastError() then says why).
    MemberCollection MemberList(const QString &fileName);
    MemberCollection RefreshMemberList(const QString &fileName);

    bool Loaded() const { return m_loaded; }
    QString lastError() const { return m_error; }

private:
    void LoadSourceFileList();

    SourceFileCollection m_files;
    bool m_loaded = false;
    bool m_loading = false;
    QString m_error;
};
