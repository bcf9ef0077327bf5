#pragma once
// The pieces of SafeFileWriter that its files share: names in the resolved
// folder, temporaries, locks, and the identity of the copy a save in place keeps.
#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace omb::safefile {

// The mark of the writer's temporaries beside a target, and the ending of the
// copy of the old content that a save in place keeps beside it.
inline constexpr char NewMark[] = ".ombnew-";
inline constexpr char KeptEnding[] = ".ombrix-old";
inline constexpr int RandomLength = 6; // as mkstemp's XXXXXX

QString systemText(int e);
QString writerText(const char *text);

QByteArray folderOf(const QByteArray &path);
QByteArray nameOf(const QByteArray &path);
QByteArray inFolder(const QByteArray &folder, const QByteArray &name);
// The kernel's own name for an open file, for calls that take a path only.
QByteArray handlePath(int fd);

long nameLimit(int dir);
// The start of name that fits in room bytes, cut at a character's edge.
QByteArray cutName(const QByteArray &name, qsizetype room);

// Files are compared by device and inode number, and only while a handle keeps
// each one open: a file removed and closed gives its number to the next file
// made (ext4 at once), so a number kept past the close may be another file's.
// Hence no comparison of a stat kept from earlier: the file judged stays open
// until it has been compared, or acted on.
// Whether the files open as a and b are one.
bool sameFile(int a, int b);
// Whether name in the folder (AT_FDCWD: a path, its last link not followed)
// still names the file open as fd.
bool namesFile(int dir, const QByteArray &name, int fd);

int lockFile(int fd, int how);
// The errors of flock on a file system that keeps no locks (NFS without its
// lock manager). A lock that cannot be had there is never taken as held.
bool noLocksHere(int e);

// Makes and locks a new file "<stem>.ombnew-XXXXXX" in the folder; -1 with errno
// set on failure.
int createTemporaryIn(int dir, const QByteArray &stem, QByteArray *name);
// Makes names given in the folder last.
void syncFolder(int dir);
// A rename in the folder that never replaces; -1 with errno set.
int renameNoReplace(int dir, const QByteArray &from, const QByteArray &to);

bool hasExtendedAcl(int fd);
// Gives the copy of a file's old content the file's owner, group, ACL and mode
// (without execute bits), so that no one reads the copy who may not read the
// file; where the owner and group cannot be given, the copy is the saver's
// alone (0600, no ACL entries a folder's default gave it). False with errno set
// when the copy cannot be made that narrow.
bool narrowCopy(int file, int copy, const struct stat &old);

// Copies the old content (from) to a file the user sees beside it; the copy's
// handle, or -1 with errno set.
int keepOldContent(
    int dir, const QByteArray &stem, const QByteArray &name, int from, const struct stat &old, QByteArray *keptName);
bool replaceContent(int from, int to);
// Takes the exclusive lock on a file written in place, waiting for another save
// of it to end. False with errno set; EWOULDBLOCK when the wait ran out.
bool lockForWriting(int fd);

} // namespace omb::safefile
