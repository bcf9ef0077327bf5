#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QString>

struct stat;
namespace omb::safefile {
class Handle;
}

// A lock that programs changing one file take before they read and write it:
// "<name>.lock" beside the file its path leads to (found by SafePath, so that
// the walk's rule for links holds and every way to one file meets at one lock),
// held with flock on the lock file and removed by its holder on unlock.
//
// Nothing at the lock's name is trusted: a link or anything that is not a plain
// file (a FIFO another user made there) is refused at once, and no open ever
// waits (O_NOFOLLOW, O_NONBLOCK). A lock file nobody holds is free, whoever
// made it; only in a sticky folder that others may write is one of another
// user's (neither the user's nor the folder owner's) left alone and named, as
// the user cannot remove it and another may hold its name against the user.
//
// Where the file system keeps no locks (flock fails with ENOLCK, as on NFS
// without its lock manager), the lock is the lock file's exclusive creation
// (O_CREAT | O_EXCL), holding its maker's process and host: one whose maker on
// this host has ended is removed as left behind, while it is still open (its
// inode number, once it is closed, may be a new lock's); any other is held, and
// named with its maker when the wait runs out. A lock is never taken as held when
// neither way holds it.
class OMB_RUNTIME_EXPORT SafeFileLock
{
public:
    enum Result { Locked, Busy, Refused };

    explicit SafeFileLock(const QString &filePath);
    ~SafeFileLock();
    SafeFileLock(const SafeFileLock &) = delete;
    SafeFileLock &operator=(const SafeFileLock &) = delete;

    // Tries for waitMs while another holds it: Busy when the wait ran out,
    // Refused (reason() says why) when the lock cannot be taken at all.
    Result lock(int waitMs);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // The folder the walk found (an O_PATH descriptor, this lock's), and the
    // locked file's name in it: to read the file where it was locked.
    int folder() const { return m_dir; }
    const QByteArray &fileName() const { return m_fileName; }
    // The locked file's path as the walk resolved it.
    const QString &filePath() const { return m_resolvedFile; }
    // The lock file's path as the walk resolved it.
    const QString &lockPath() const { return m_lockPath; }
    const QString &reason() const { return m_reason; }

private:
    Result refuse(const QString &why);
    Result notPlain();
    // One try: Locked, Busy (held by another), or Refused; retry is set when
    // the name changed under the try and it should simply be made again.
    Result tryOnce(bool *retry, bool *strangersFree);
    Result tryNew(bool *retry);
    Result tryFound(const omb::safefile::Handle &judged, bool *retry, bool *strangersFree);
    Result takeWithoutLocks(const omb::safefile::Handle &opened, bool *retry);
    Result holdIfNamed(omb::safefile::Handle &locked, int lockError, bool stranger, bool *retry, bool *strangersFree);
    // judged: the lock file judged left behind, still open.
    Result removeLeftBehind(int judged, bool *retry);
    QString unreadableText(const struct stat &folder, const struct stat &lockFile) const;

    QString m_filePath;
    int m_dir = -1;
    QByteArray m_fileName;
    QByteArray m_name;
    QString m_resolvedFile;
    QString m_lockPath;
    QString m_folderPath;
    int m_fd = -1;
    QString m_reason;
    // Who holds it, where the file system keeps no locks; for the message.
    QString m_holder;
};
