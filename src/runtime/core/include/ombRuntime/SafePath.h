#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QString>

struct stat;

// The folder a name the user gave lies in, and the last name in it, found as
// the kernel walks a path: one name at a time from the root (or the current
// folder), each opened relative to the folder before it (openat with O_PATH |
// O_NOFOLLOW), never through realpath(), which reads links itself and hands
// back a text that must be opened again by name. Every symbolic link met, in
// any folder of the path, in a chain, or dangling at the end, is followed only
// as the kernel's fs.protected_symlinks allows (whatever that setting is here):
// in a sticky folder that others may write, a link that belongs neither to the
// user nor to the folder's owner is refused. The folder found stays open
// (folder()): everything done with the name afterwards, by this program or by a
// library given inFolderPath(), acts in that folder, whatever its path comes to
// name meanwhile.
//
// Every file the program creates, replaces, adds to, locks or reads by a name
// the user gave is reached through this walk (SafeFileWriter, SafeFileLock,
// SafeFileReader, the SQLite export target).
class OMB_RUNTIME_EXPORT SafePath
{
public:
    explicit SafePath(const QString &path);
    ~SafePath();
    SafePath(const SafePath &) = delete;
    SafePath &operator=(const SafePath &) = delete;

    // False when the walk failed or a link was refused: reason() says why.
    bool ok() const { return m_reason.isEmpty(); }
    // The folder (an O_PATH descriptor), open while this lives (unless taken).
    int folder() const { return m_folder; }
    // Hands the descriptor over: the caller closes it.
    int takeFolder();
    // The last name, links at it followed; the refused link's own name when one was.
    const QByteArray &name() const { return m_name; }
    // The path as the walk resolved it (the folders' real names); at a refused
    // link, that link's path. Every way to one file gives one text.
    const QString &resolvedPath() const { return m_resolved; }
    QString folderPath() const;
    // The path through the open folder ("/proc/self/fd/<n>/<name>") for a
    // library that opens files by path only: the kernel starts from the folder
    // itself, not from its name.
    QByteArray inFolderPath(const QByteArray &name) const;
    // The system's words or the rule's, without the file's name; errnoValue() is
    // 0 for a refusal by the rule.
    const QString &reason() const { return m_reason; }
    int errnoValue() const { return m_errno; }

    // The kernel's protected_symlinks and protected_regular rule: in a folder
    // with the sticky bit that others may write, only what belongs to the user
    // or to the folder's owner is followed, saved over or locked. Anyone may
    // put a file or link there under a name another user is about to use.
    static bool mayUse(const struct stat &folder, const struct stat &entry);
    // Whether the entry under name in folder, as it is now, passes mayUse();
    // true when there is none.
    static bool mayUse(int folder, const QByteArray &name);

    // Why the kernel could not be given path as it stands (empty, a NUL, a
    // character the system's encoding cannot hold, U+FFFD: what a name that
    // is not valid UTF-8 is read as); empty when it can. Every name the
    // program writes, reads, locks or removes by passes this here.
    static QString nameProblem(const QString &path);

    // The refusals' texts, shared by every place that applies the rule.
    static QString refusedLinkText(const QString &link);
    static QString refusedFileText(const QString &file);

private:
    void fail(int errnoValue, const QString &text = {});

    int m_folder = -1;
    QByteArray m_name;
    QString m_resolved;
    QString m_reason;
    int m_errno = 0;
};
