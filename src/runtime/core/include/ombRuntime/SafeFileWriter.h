#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
struct stat;

// Every file the program writes goes through this writer, so that a full disk,
// a killed program or a failing library never leaves a half-written file where
// a good one was. The bytes go to a temporary file beside the target; every
// write, the flush and the sync are checked; only then is the temporary renamed
// over the target. Any failure keeps the old file, removes the temporary and
// names the system's reason ("No space left on device").
//
// What a save keeps of the file it replaces:
// - the path is walked one name at a time (SafePath): a symbolic link, at the
//   name or as any folder of the path, is followed, the file it points to
//   getting the new content; but as the kernel's fs.protected_symlinks, a link
//   in a sticky folder that everyone may write (/tmp) is followed only when it
//   is the user's own or the folder owner's, at every step of a chain of links;
// - in such a folder a file that is neither the user's nor the folder owner's
//   is not written over (the kernel's protected_regular rule);
// - a file the user may not write (access(W_OK)), a file in a folder the user
//   may not write or that is append-only or immutable, and anything that is not
//   a regular file (a FIFO, a device, a socket, a folder), is refused with the
//   reason, before anything is written;
// - the new file takes the old one's owner, group, mode, ACL and extended
//   attributes (libacl, libattr, as "cp --preserve"); a value the system gave
//   the new file already (a security label) counts as copied;
// - only where a rename cannot keep the file (a second hard link, an owner or
//   group the user cannot give, an attribute it cannot copy) is the new content
//   written into the old file instead: under an exclusive lock on the file (a
//   lock it cannot get is named: a reader's shared one or a writer's), with
//   the old content first kept in "<name>.ombrix-old" beside it (numbered where
//   that name is taken; the file's owner, ACL and mode, so no more readable
//   than the file), removed by that save only once the new content is on disk;
//   a save that fails or is killed leaves the copy, and no other save touches it;
// - set-user-id and set-group-id bits stay only on a file whose owner stays;
// - the file replaced is the one judged, or another save's file met at the
//   name that the save may replace as it could the first (renameat2's
//   RENAME_EXCHANGE, then a look at what came out): any other file put there
//   meanwhile goes back and stays, and the save is refused.
// The folder is found once, by that walk, and every step acts in it, whatever
// its path comes to name meanwhile; a library gets the temporary's path through
// the folder's handle (/proc/self/fd/<n>/<name>). Temporaries are named ".<name>.<hash>.ombnew-XXXXXX"
// (whatever the name's length, within the folder's name limit), locked (flock)
// while in use and marked as the writer's own (the extended attribute
// "user.ombrix.temp", holding the temporary's name) until placed; a save
// removes the unlocked, marked ones of its target, which a killed save left. Any
// other file at such a name (what a save killed between its exchange and the
// exchange back leaves: the file that was at the target, perhaps another
// program's) is kept, and the save is refused with its name.
//
// Two ways to use it:
// - stream: open(), then write() or device() (for QTextStream, QPdfWriter and
//   the like), then commit();
// - by name, for libraries that open a file themselves (dBASE, xlsx, SQLite):
//   temporaryPath() gives an empty file beside the target for the library to
//   open and write, then commit(). The file must be written where it is: a
//   caller that removed it and wrote the name again would write wherever a link
//   put at the freed name meanwhile leads. Code of our own writes through
//   write() or device() instead.
// Destroying the writer without commit() throws the temporary away.
class OMB_RUNTIME_EXPORT SafeFileWriter
{
public:
    explicit SafeFileWriter(const QString &targetPath);
    // A file in a folder already found by the walk (a lock's, whose file this
    // save replaces): the folder is used as it is, never looked up again.
    // targetPath is for messages; resolvedPath the walk's text of the file.
    SafeFileWriter(const QString &targetPath, int folder, const QByteArray &name, const QString &resolvedPath);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    const QString &targetPath() const { return m_target; }

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // A device over the temporary file; open() must have succeeded. A failed
    // write through it is remembered and makes commit() fail.
    QIODevice *device();

    // Creates the temporary (empty, closed) and returns its path; empty on failure.
    QString temporaryPath();

    // Syncs, closes and renames the temporary over the target.
    bool commit();
    // As commit(), for a file that must not replace one made meanwhile (an
    // export's new table): the rename refuses to replace, so that no moment lies
    // between a check and the rename. When a file of the name exists, nothing is
    // replaced, the temporary is thrown away and targetExisted() is true.
    bool commitNew();
    bool targetExisted() const { return m_targetExisted; }
    // Throws the temporary away; the target is untouched.
    void cancel();
    // Takes back the new file a commitNew() put in place (one of a pair whose
    // other half could not follow): removed from the writer's folder only while
    // its name there still names that file. False when nothing was removed.
    bool withdraw();

    bool failed() const { return !m_error.isEmpty(); }
    // "Cannot write "<path>": <reason>" for the first failure; empty when none.
    QString errorString() const { return m_error; }
    // The system's words alone ("No space left on device").
    QString reason() const { return m_reason; }

    // The file a save of path writes, as SafePath resolves it: symbolic links
    // followed as the rule allows, the folders' real names. Every way to one
    // file gives one name.
    static QString resolvedPath(const QString &path);

    // Writes bytes as the whole new content of targetPath. On failure error (when
    // given) gets errorString().
    static bool writeFile(const QString &targetPath, const QByteArray &bytes, QString *error = nullptr);

    // Removes the file at path (found as a save finds it), as it was judged:
    // a file another program puts at the name meanwhile stays. True when the
    // name names nothing afterwards; otherwise error (when given) gets the
    // reason alone.
    static bool removeFile(const QString &path, QString *error = nullptr);

    // Records a failure found by a caller (a library's own write that failed,
    // with errno set by it): the message names the target and the reason, and
    // commit() will refuse. errnoValue 0 uses reasonText as it stands.
    void fail(int errnoValue, const QString &reasonText = {});

    // How long a save into the file itself waits for another program's lock on
    // it before it gives up with a message (20 s unless set).
    void setLockWait(int milliseconds) { m_lockWaitMs = milliseconds; }

private:
    class Device;
    bool createTemporary();
    void closeFd();
    void removeTemporary();
    bool finishTemporary();
    bool placeTemporary(bool replace);
    bool checkTarget(int *file, struct stat *st);
    bool checkFolder();
    bool mayReplace(int met) const;
    bool judgeTarget(int file, struct stat *st, int *e, QString *text) const;
    bool giveIdentity(int oldFile, const struct stat &old, bool *inPlace);
    bool setMode(unsigned mode);
    // file: the target as judged (O_PATH), open until the write has found it again.
    bool writeInPlace(int file, const struct stat &old);
    QString inFolderText(const QByteArray &name) const;

    QString m_target;
    QString m_resolved;
    QString m_temp;
    QByteArray m_stem;
    // The resolved folder, opened once: every step acts in it by name.
    int m_dir = -1;
    QByteArray m_name;
    QByteArray m_tempName;
    bool m_handedOut = false;
    int m_fd = -1;
    bool m_committed = false;
    bool m_targetExisted = false;
    int m_lockWaitMs = 20000;
    // The file commitNew() put in place, open (O_PATH) for withdraw().
    int m_placed = -1;
    QString m_error;
    QString m_reason;
    std::unique_ptr<Device> m_device;
};
