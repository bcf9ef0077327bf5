// Every place that removes (or renames over) a name after judging the file
// under it removes only the file judged. The runtime's removal seam runs
// between the judgement and the act: there another program's file is put at
// the name (the judged one removed, or renamed away), as another program may
// at that moment. That file must stay, on any file system: nothing here hangs
// on inode numbers being given again.
#include "FileSizeLimit.h"
#include "tst_safefile_helpers.h"

#include <ombRuntime/SafeFileLock.h>
#include <ombRuntime/SafeFileRemoval.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

using namespace safefiletest;

namespace {
// flock fails with this errno (a number) while it is set.
constexpr char FlockFailsVariable[] = "OMB_TEST_FLOCK_FAILS";
// While it is set, no file is made unnamed (O_TMPFILE), as on a file system
// that makes none: a save then names its temporary from the start.
constexpr char NoUnnamedFilesVariable[] = "OMB_TEST_NO_UNNAMED_FILES";
} // namespace

extern "C" int openat(int dir, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv(NoUnnamedFilesVariable)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(::syscall(SYS_openat, dir, path, flags, mode));
}

// The C library's flock, which the runtime's calls reach through this one
// (the struct of the same name is fcntl's, not used here).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int flock(int fd, int operation) noexcept
{
    if (const char *e = std::getenv(FlockFailsVariable)) {
        errno = std::atoi(e);
        return -1;
    }
    return int(::syscall(SYS_flock, fd, operation));
}
#pragma GCC diagnostic pop

namespace {

struct NoUnnamedFiles
{
    NoUnnamedFiles() { ::setenv(NoUnnamedFilesVariable, "1", 1); }
    ~NoUnnamedFiles() { ::unsetenv(NoUnnamedFilesVariable); }
    NoUnnamedFiles(const NoUnnamedFiles &) = delete;
    NoUnnamedFiles &operator=(const NoUnnamedFiles &) = delete;
};

struct FlockFails
{
    explicit FlockFails(int e) { ::setenv(FlockFailsVariable, QByteArray::number(e).constData(), 1); }
    ~FlockFails() { ::unsetenv(FlockFailsVariable); }
    FlockFails(const FlockFails &) = delete;
    FlockFails &operator=(const FlockFails &) = delete;
};

constexpr char Another[] = "another program's";

// Another program, at the moment the seam gives it: once, at the first name
// that matches, the file there is taken away and a file of its own put there.
struct Planter
{
    std::function<bool(const QByteArray &name)> matches;
    bool byRename = false;
    // A link to a file of its own instead: what a save refuses to replace.
    bool asLink = false;
    QByteArray planted;
};
Planter *planter = nullptr;

void plantAnother(int dir, const QByteArray &name)
{
    if (!planter || !planter->planted.isEmpty() || !planter->matches(name))
        return;
    planter->planted = name;
    if (planter->byRename)
        ::renameat(dir, name.constData(), dir, (name + ".moved").constData());
    else
        ::unlinkat(dir, name.constData(), 0);
    // Written whatever file size limit the place under test runs with.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit open = old;
    open.rlim_cur = old.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &open);
    const QByteArray file = planter->asLink ? name + ".another" : name;
    const int fd = ::openat(dir, file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (planter->asLink && ::symlinkat(file.constData(), dir, name.constData()) != 0)
        planter->planted += " (no link)";
    if (fd >= 0) {
        if (::write(fd, Another, sizeof Another - 1) < 0)
            planter->planted += " (not written)";
        ::close(fd);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
}

struct Seam
{
    explicit Seam(Planter *p)
    {
        planter = p;
        omb::safefile::setRemovalSeam(plantAnother);
    }
    ~Seam()
    {
        omb::safefile::setRemovalSeam(nullptr);
        planter = nullptr;
    }
    Seam(const Seam &) = delete;
    Seam &operator=(const Seam &) = delete;
};

// A lock file whose maker, a process on this host, has ended.
void leftBehindLock(const QString &file)
{
    make(file + QStringLiteral(".lock"), QByteArray::number(qint64(endedProcess())) + ' ' + thisHost() + '\n', 0644);
}

bool named(const QByteArray &name, const char *want)
{
    return name == want;
}

// The temporaries of a save in dir.
QStringList temporaries(const QString &dir)
{
    return entries(dir).filter(QStringLiteral(".ombnew-"));
}

// What a save of f killed while it writes leaves: its temporary's name.
QByteArray killedSaveLeaves(const QString &dir, const QString &f)
{
    const pid_t child = ::fork();
    if (child == 0) {
        omb::safefile::setRemovalSeam(nullptr);
        SafeFileWriter w(f);
        if (w.open() && w.write("left by a killed save"))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const QStringList left = temporaries(dir);
    return WIFSIGNALED(status) && left.size() == 1 ? QFile::encodeName(left.front()) : QByteArray();
}
QByteArray leftByKilledSave;

// One place that removes a judged name: what leads to the removal, in the
// folder dir with the file f ("f.txt" there), and which name it removes.
struct Place
{
    const char *label;
    std::function<bool(const QByteArray &name)> removes;
    std::function<void(const QString &dir, const QString &f)> act;
    bool plantsLink = false;
};

const std::vector<Place> &places()
{
    static const std::vector<Place> all = {
        { "SafeFileWriter::withdraw: the file commitNew put in place",
            [](const QByteArray &n) { return named(n, "f.txt"); },
            [](const QString &, const QString &f) {
                SafeFileWriter w(f);
                ASSERT_TRUE(w.open() && w.write("placed") && w.commitNew()) << w.errorString().toStdString();
                EXPECT_FALSE(w.withdraw());
            } },
        // Another save's file met there is replaced as the judged one would
        // be (the last save wins); a file the save would have refused is not.
        { "SafeFileWriter::commit: the file the save replaces (renamed over)",
            [](const QByteArray &n) { return named(n, "f.txt"); },
            [](const QString &, const QString &f) {
                make(f, "old", 0644);
                QString error;
                EXPECT_FALSE(SafeFileWriter::writeFile(f, "new", &error));
                // The user's new text was written to no file: the message says where it still is.
                EXPECT_EQ(error,
                    QStringLiteral("Cannot write \"%1\": another file was put at its name while it was being saved; "
                                   "it is kept, and the new text is in no file, only in the window it was being saved "
                                   "from")
                        .arg(f));
            },
            true },
        { "save in place: the copy of the old content, once the new one is written",
            [](const QByteArray &n) { return n.endsWith(".ombrix-old"); },
            [](const QString &dir, const QString &f) {
                make(f, "old", 0644);
                ASSERT_EQ(::link(native(f).constData(), native(dir + QStringLiteral("/second")).constData()), 0);
                QString error;
                EXPECT_TRUE(SafeFileWriter::writeFile(f, "new", &error)) << error.toStdString();
                EXPECT_EQ(readAll(f), "new");
            } },
        { "save in place: the copy of the old content, once the old one is written back",
            [](const QByteArray &n) { return n.endsWith(".ombrix-old"); },
            [](const QString &dir, const QString &f) {
                make(f, "old", 0644);
                ASSERT_EQ(::link(native(f).constData(), native(dir + QStringLiteral("/second")).constData()), 0);
                SafeFileWriter w(f);
                ASSERT_TRUE(w.open() && w.write(QByteArray(64 * 1024, 'n')));
                FileSizeLimit limit(4096);
                EXPECT_FALSE(w.commit());
                EXPECT_EQ(readAll(f), "old");
            } },
        { "save in place: the copy's temporary, when the copy cannot be made",
            [](const QByteArray &n) { return n.contains(".ombnew-"); },
            [](const QString &dir, const QString &f) {
                make(f, QByteArray(16 * 1024, 'o'), 0644);
                ASSERT_EQ(::link(native(f).constData(), native(dir + QStringLiteral("/second")).constData()), 0);
                SafeFileWriter w(f);
                ASSERT_TRUE(w.open() && w.write("new"));
                // The temporary of the new content is written; the copy of the old is not.
                FileSizeLimit limit(4096);
                EXPECT_FALSE(w.commit());
                EXPECT_EQ(readAll(f), QByteArray(16 * 1024, 'o'));
            } },
        { "SafeFileWriter::cancel: the temporary", [](const QByteArray &n) { return n.contains(".ombnew-"); },
            [](const QString &, const QString &f) {
                SafeFileWriter w(f);
                ASSERT_TRUE(w.open() && w.write("new"));
                w.cancel();
            } },
        // A temporary made unnamed is locked before it has a name: nothing to remove.
        { "a new temporary whose lock fails, where no file is made unnamed",
            [](const QByteArray &n) { return n.contains(".ombnew-"); },
            [](const QString &, const QString &f) {
                NoUnnamedFiles named;
                FlockFails fails(EIO);
                SafeFileWriter w(f);
                EXPECT_FALSE(w.open());
            } },
        { "a save: a temporary a killed save left", [](const QByteArray &n) { return n == leftByKilledSave; },
            [](const QString &dir, const QString &f) {
                leftByKilledSave = killedSaveLeaves(dir, f);
                ASSERT_FALSE(leftByKilledSave.isEmpty());
                QString error;
                EXPECT_TRUE(SafeFileWriter::writeFile(f, "new", &error)) << error.toStdString();
            } },
        { "SafeFileWriter::removeFile (the job log's dump, replaced by the next)",
            [](const QByteArray &n) { return named(n, "f.txt"); },
            [](const QString &, const QString &f) {
                make(f, "the last dump", 0644);
                QString error;
                EXPECT_FALSE(SafeFileWriter::removeFile(f, &error));
                EXPECT_TRUE(error.contains(QLatin1String("it is kept"))) << error.toStdString();
            } },
        { "SafeFileLock::unlock: the lock file", [](const QByteArray &n) { return named(n, "f.txt.lock"); },
            [](const QString &, const QString &f) {
                SafeFileLock lock(f);
                ASSERT_EQ(lock.lock(0), SafeFileLock::Locked) << lock.reason().toStdString();
                lock.unlock();
            } },
        { "SafeFileLock without locks: a lock file whose maker has ended",
            [](const QByteArray &n) { return named(n, "f.txt.lock"); },
            [](const QString &, const QString &f) {
                leftBehindLock(f);
                FlockFails none(ENOLCK);
                SafeFileLock lock(f);
                EXPECT_EQ(lock.lock(0), SafeFileLock::Busy);
            } },
        { "SafeFileLock without locks: the guard of that removal",
            [](const QByteArray &n) { return named(n, "f.txt.lock.break"); },
            [](const QString &, const QString &f) {
                leftBehindLock(f);
                FlockFails none(ENOLCK);
                SafeFileLock lock(f);
                EXPECT_EQ(lock.lock(0), SafeFileLock::Locked) << lock.reason().toStdString();
            } },
        { "SafeFileLock without locks: a new lock file its maker's record cannot be written to",
            [](const QByteArray &n) { return named(n, "f.txt.lock"); },
            [](const QString &, const QString &f) {
                FlockFails none(ENOLCK);
                FileSizeLimit limit(0);
                SafeFileLock lock(f);
                EXPECT_EQ(lock.lock(0), SafeFileLock::Refused);
            } },
    };
    return all;
}

} // namespace

TEST(SafeRemovalTest, EveryPlaceRemovesOnlyTheFileItJudged)
{
    for (const Place &place : places()) {
        for (const bool byRename : { false, true }) {
            SCOPED_TRACE(std::string(place.label) + (byRename ? ", renamed away" : ", removed"));
            QTemporaryDir dir;
            const QString f = dir.filePath(QStringLiteral("f.txt"));
            Planter p { place.removes, byRename, place.plantsLink, {} };
            {
                Seam seam(&p);
                place.act(dir.path(), f);
            }
            if (p.planted.isEmpty()) {
                ADD_FAILURE() << "the place never came to remove the name through the one removal";
                continue;
            }
            EXPECT_EQ(readAll(dir.filePath(QString::fromUtf8(p.planted))), Another)
                << "another program's file at " << p.planted.toStdString()
                << " is gone; left: " << entries(dir.path()).join(u' ').toStdString();
            EXPECT_TRUE(entries(dir.path()).filter(QLatin1String(".ombgone-")).isEmpty())
                << entries(dir.path()).join(u' ').toStdString();
        }
    }
}

namespace {

// What a save is killed just after, in a child process: the exchange that puts
// its temporary at the target, the file met there going to the temporary's
// name. Before it, another program may put a read-only file of its own at the
// target.
struct KilledExchange
{
    QByteArray target;
    bool anotherFirst = false;
};
KilledExchange killedExchange;

void exchangeAndDie(int dir, const QByteArray &name)
{
    if (name != killedExchange.target)
        return;
    if (killedExchange.anotherFirst) {
        ::unlinkat(dir, name.constData(), 0);
        const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0 || ::write(fd, Another, sizeof Another - 1) < 0)
            ::_exit(4);
        ::close(fd);
    }
    const QStringList temp = temporaries(QStringLiteral("/proc/self/fd/%1").arg(dir));
    if (temp.size() != 1
        || ::renameat2(dir, QFile::encodeName(temp.front()).constData(), dir, name.constData(), RENAME_EXCHANGE) != 0)
        ::_exit(5);
    ::raise(SIGKILL);
}

// A save of f killed in its exchange; whether it was.
bool killedInTheExchange(const QString &f, bool anotherFirst)
{
    killedExchange = { QFile::encodeName(QFileInfo(f).fileName()), anotherFirst };
    const pid_t child = ::fork();
    if (child == 0) {
        omb::safefile::setRemovalSeam(exchangeAndDie);
        SafeFileWriter w(f);
        if (w.open() && w.write("the killed save's"))
            w.commit();
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// What may be found at the name of a temporary of f, as a save of f leaves it
// or another program puts it there; only the writer's own temporary is taken
// away by the next save.
struct LeftAtATemporary
{
    const char *label;
    // Makes it; its content, which stays when it is not the writer's.
    std::function<QByteArray(const QString &dir, const QString &f)> make;
    bool writersOwn;
};

const std::vector<LeftAtATemporary> &leftAtATemporary()
{
    static const std::vector<LeftAtATemporary> all = {
        { "the temporary of a save killed while it wrote",
            [](const QString &dir, const QString &f) {
                EXPECT_FALSE(killedSaveLeaves(dir, f).isEmpty());
                return QByteArray("left by a killed save");
            },
            true },
        { "another program's read-only file, put at the target just before a killed save's exchange",
            [](const QString &, const QString &f) {
                EXPECT_TRUE(killedInTheExchange(f, true));
                EXPECT_EQ(readAll(f), "the killed save's");
                return QByteArray(Another);
            },
            false },
        { "the old file, met at the target by a killed save's exchange",
            [](const QString &, const QString &f) {
                EXPECT_TRUE(killedInTheExchange(f, false));
                return QByteArray("old");
            },
            false },
        { "a copy of a killed save's temporary, attributes and all, under another temporary's name",
            [](const QString &dir, const QString &f) {
                const QByteArray left = killedSaveLeaves(dir, f);
                const QString copy = dir + u'/' + QFile::decodeName(left.chopped(6)) + QStringLiteral("copied");
                EXPECT_EQ(QProcess::execute(QStringLiteral("cp"),
                              { QStringLiteral("--preserve=all"), dir + u'/' + QFile::decodeName(left), copy }),
                    0);
                EXPECT_EQ(::unlink(native(dir + u'/' + QFile::decodeName(left)).constData()), 0);
                return QByteArray("left by a killed save");
            },
            false },
    };
    return all;
}

} // namespace

// Another save's temporary, between its making and its lock, is an empty file
// that no one holds and no one marked: a save that meets it goes on, and
// leaves it (two exports of one name at once both made their tables).
TEST(SafeRemovalTest, AnEmptyFileAtATemporarysNameStopsNoSave)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("t.sql"));
    make(f, "old", 0644);
    // A temporary's name as the writer makes them, its file made anew, empty.
    QString name;
    {
        SafeFileWriter w(f);
        ASSERT_TRUE(w.open());
        name = temporaries(dir.path()).value(0);
        w.cancel();
    }
    ASSERT_FALSE(name.isEmpty());
    make(dir.filePath(name), "", 0600);
    QString error;
    EXPECT_TRUE(SafeFileWriter::writeFile(f, "next", &error)) << error.toStdString();
    EXPECT_EQ(readAll(f), "next");
    EXPECT_EQ(entries(dir.path()), QStringList({ name, QStringLiteral("t.sql") }));
}

// A save killed between its exchange and the exchange back leaves the file that
// was at the target under its temporary's name. The next save takes away only
// a temporary the writer marked as its own; any other file there stays, and the
// save says where, so that the user finds it.
TEST(SafeRemovalTest, ASaveTakesAwayOnlyTheTemporariesItsWriterLeft)
{
    for (const LeftAtATemporary &row : leftAtATemporary()) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("t.sql"));
        make(f, "old", 0644);
        // Where the file system takes no user attributes no temporary is
        // marked: the writer's own is kept and named too.
        const bool marked = ::setxattr(native(f).constData(), "user.ombrix.probe", "", 0, 0) == 0;
        ::removexattr(native(f).constData(), "user.ombrix.probe");
        const QByteArray content = row.make(dir.path(), f);
        const QStringList left = temporaries(dir.path());
        ASSERT_EQ(left.size(), 1) << entries(dir.path()).join(u' ').toStdString();
        const QString leftPath = dir.filePath(left.front());
        EXPECT_EQ(readAll(leftPath), content);
        QString error;
        const bool saved = SafeFileWriter::writeFile(f, "next", &error);
        if (row.writersOwn && marked) {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_EQ(readAll(f), "next");
            EXPECT_EQ(entries(dir.path()), QStringList({ "t.sql" }));
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error,
            QStringLiteral("Cannot write \"%1\": a file this program did not write is at the name of one of its "
                           "temporaries, \"%2\" (another program put it there, or a save that was stopped left it "
                           "there); it is kept: move it away or remove it, then save again")
                .arg(f, leftPath));
        EXPECT_EQ(readAll(leftPath), content) << "kept";
        EXPECT_EQ(entries(dir.path()), QStringList({ left.front(), "t.sql" }));
        // Moved away by the user, the name is free again; the file put in place
        // carries no mark, whatever the file it replaced carried.
        ASSERT_TRUE(QFile::rename(leftPath, dir.filePath(QStringLiteral("found"))));
        EXPECT_TRUE(SafeFileWriter::writeFile(f, "next", &error)) << error.toStdString();
        EXPECT_EQ(readAll(f), "next");
        EXPECT_EQ(attribute(f, "user.ombrix.temp"), "<none>");
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("found"))), content);
    }
}
