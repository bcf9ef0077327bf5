#pragma once
#include <CatalogPointers.h>

#include <QString>

#include <memory>
#include <optional>

// One source physical file of a host library: its members, read once and again
// on request, and the text of a member. Everything runs on the main connection.
// Nothing here asks the user: a failure is answered by lastError().
class SourceFile
{
public:
    SourceFile(const QString &fileName, const QString &libName);

    QString FileName;
    QString LibName;

    // The members, loaded at the first call.
    MemberCollection &GetMembers();
    // The members read again from the host.
    MemberCollection &RefreshMembers();
    bool MembersLoaded() const { return m_loaded; }

    // The member's records in sequence order, each without trailing blanks and
    // followed by CR LF. The override that points the file at the member is
    // deleted again before this returns, so later statements of the job read
    // the file's first member as before. nullopt with lastError() on failure.
    std::optional<QString> GetSource(const QString &member);

    QString lastError() const { return m_error; }

private:
    void LoadSourceMembers();

    MemberCollection m_members;
    bool m_loaded = false;
    QString m_error;
};

using SourceFilePtr = std::shared_ptr<SourceFile>;
using SourceFileCollection = CatalogCollection<SourceFilePtr>;
