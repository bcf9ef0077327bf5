#pragma once
// The pieces of SafeFileWriter that its files share: names in the resolved
// folder, temporaries, locks, and the identity of the copy a save in place keeps.
#include <QByteArray>
#include <QString>

#include <functional>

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

// A handle that closes itself: every file a step judges or opens is one, so
// that each comparison names the handles it compares and no return leaks one.
class Handle
{
public:
    Handle() = default;
    explicit Handle(int fd)
        : m_fd(fd)
    {
    }
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept
        : m_fd(other.release())
    {
    }
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// What removeJudged did.
enum class Removal {
    Removed,
    // The name names nothing now: nothing was removed.
    Gone,
    // The name names another file (put there meanwhile): left where it is.
    Another,
    // Another file was put at the name meanwhile, and again once that one
    // was moved aside to be compared: the one moved aside is kept under the
    // name removeJudged gave back, for the user to judge.
    AnotherKeptAside,
    // The system refused (errno set); nothing was removed.
    Failed,
};
// The one way the program removes a name it judged: only the file open as
// judged is removed. The name is first moved aside, never over anything
// (renameat2's RENAME_NOREPLACE), to a name of the writer's own beside it
// (".<name>.ombgone-XXXXXX"); the file moved is compared with the judged one
// while both are known (the judged one by its open handle), and then removed,
// or moved back. A check of the name followed by a removal of the name would
// remove whatever another program put there in between. keptAside, when
// given, gets the aside name for AnotherKeptAside.
Removal removeJudged(int dir, const QByteArray &name, int judged, QByteArray *keptAside = nullptr);
// Puts the file named from in place of the judged file at to, in one step
// (renameat2's RENAME_EXCHANGE), so that the file replaced is one judged: the
// file judged before, or a file another save put at to meanwhile that
// mayReplace (given its handle) judges as the save judged the first. Any other
// is put back and kept, and -1 is returned with errno EEXIST. judged -1:
// nothing was at to when the save judged it.
int replaceJudged(
    int dir, const QByteArray &from, const QByteArray &to, int judged, const std::function<bool(int)> &mayReplace);

int lockFile(int fd, int how);
// The errors of flock on a file system that keeps no locks (NFS without its
// lock manager). A lock that cannot be had there is never taken as held.
bool noLocksHere(int e);
// The errors of renameat2 on a file system (or kernel) that takes none of its
// flags (RENAME_NOREPLACE, RENAME_EXCHANGE): the plain calls stand in there.
bool noRenameFlagsHere(int e);

// Letters for a name no other program is to guess: from the system's source,
// as a forked process would repeat its parent's.
QByteArray randomLetters();

// Makes, locks and marks a new file "<stem>.ombnew-XXXXXX" in the folder; -1
// with errno set on failure.
int createTemporaryIn(int dir, const QByteArray &stem, QByteArray *name);
// The mark a temporary carries from its making until it has its target's
// name: an extended attribute holding the temporary's own name. Only a file
// that carries it, under the name it holds, is one of the writer's own; what a
// killed save's exchange left at a temporary's name (the file that was at the
// target, another program's perhaps) does not, nor a copy of a temporary, nor
// the file a save put in place (its mark is taken away; and never copied on).
// Where the file system keeps no user attributes, no temporary is marked, and
// none a killed save left there is taken for the writer's own.
inline constexpr char TemporaryMark[] = "user.ombrix.temp";
void markTemporary(int fd, const QByteArray &name);
bool isMarkedTemporary(int fd, const QByteArray &name);
void unmarkTemporary(int fd);
// Removes the writer's temporaries of target (named "<stem>.ombnew-XXXXXX")
// that a killed save left; the first other file found at such a name, kept,
// is given back (empty: none).
QByteArray removeLeftBehind(int dir, const QByteArray &stem, const QByteArray &target);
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
bool lockForWriting(int fd, int waitMs);

} // namespace omb::safefile
