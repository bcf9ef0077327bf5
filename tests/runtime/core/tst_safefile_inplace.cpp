// Saves that write into the old file itself, and saves of one file at once:
// the lock that makes them take turns, the copy of the old text kept beside the
// file, what a kill at any moment leaves. Moments inside a save are caught with
// ptrace, so that another save runs exactly then.
#include "FileSizeLimit.h"
#include "tst_safefile_helpers.h"

#include <ombRuntime/SafeFileWriter.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace safefiletest;

namespace {

// A child process that the kernel stops at the entry of the first system call
// `at` accepts, after the child called traceFromHere(); held there until
// release(). The call then runs as it would have.
class HeldChild
{
public:
    using Stop = std::function<bool(pid_t, const __ptrace_syscall_info &)>;

    // In the child: from here on its system calls are looked at.
    static void traceFromHere()
    {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
    }

    // work runs in the child; what it returns is the child's exit code.
    HeldChild(const std::function<int()> &work, const Stop &at)
    {
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(work());
        int status = 0;
        if (m_pid < 0 || ::waitpid(m_pid, &status, 0) != m_pid || !WIFSTOPPED(status)) {
            end(status);
            return;
        }
        if (::ptrace(PTRACE_SETOPTIONS, m_pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
            m_untraceable = true;
            ::kill(m_pid, SIGKILL);
            end(::waitpid(m_pid, &status, 0) == m_pid ? status : -1);
            return;
        }
        int signal = 0;
        for (;;) {
            if (::ptrace(PTRACE_SYSCALL, m_pid, nullptr, signal) != 0 || ::waitpid(m_pid, &status, 0) != m_pid
                || !WIFSTOPPED(status)) {
                end(status);
                return;
            }
            signal = 0;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                signal = WSTOPSIG(status);
                continue;
            }
            __ptrace_syscall_info info {};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY
                && at(m_pid, info)) {
                m_held = true;
                return;
            }
        }
    }
    ~HeldChild()
    {
        if (!m_ended && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            release();
        }
    }
    HeldChild(const HeldChild &) = delete;
    HeldChild &operator=(const HeldChild &) = delete;

    bool held() const { return m_held; }
    // The system lets no process trace another here (a container's policy).
    bool untraceable() const { return m_untraceable; }
    // Lets the child go on and waits for its end: its exit code, or -1.
    int release()
    {
        if (m_held) {
            ::ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
            m_held = false;
        }
        if (!m_ended) {
            int status = 0;
            end(::waitpid(m_pid, &status, 0) == m_pid ? status : -1);
        }
        return m_status;
    }

private:
    void end(int status)
    {
        m_ended = true;
        m_status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_pid = -1;
    bool m_held = false;
    bool m_ended = false;
    bool m_untraceable = false;
    int m_status = -1;
};

// Whether descriptor fd of process pid is the file path names.
bool isFile(pid_t pid, quint64 fd, const QString &path)
{
    const QByteArray handle = "/proc/" + QByteArray::number(pid) + "/fd/" + QByteArray::number(fd);
    struct stat byHandle
    {
    };
    const struct stat byName = statOf(path);
    return ::stat(handle.constData(), &byHandle) == 0 && byHandle.st_ino == byName.st_ino
        && byHandle.st_dev == byName.st_dev;
}

// The text at address in process pid, up to its NUL.
QByteArray textAt(pid_t pid, quint64 address)
{
    char buffer[512] = {};
    iovec local { buffer, sizeof buffer - 1 };
    iovec remote { reinterpret_cast<void *>(address), sizeof buffer - 1 };
    return ::process_vm_readv(pid, &local, 1, &remote, 1, 0) > 0 ? QByteArray(buffer) : QByteArray();
}

// Waits up to ms for the child to end; true when it did.
bool endsWithin(pid_t child, int ms, int *status)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (::waitpid(child, status, WNOHANG) == child)
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

// A held child's save of text to path, traced from its commit on: 0 when it
// commits, 1 (its error on stderr) when the commit fails, 2 when it cannot
// even write its temporary.
int saveTracedFromItsCommit(const QString &path, const QByteArray &text)
{
    SafeFileWriter w(path);
    if (!w.open() || !w.write(text))
        return 2;
    HeldChild::traceFromHere();
    if (w.commit())
        return 0;
    std::fprintf(stderr, "%s\n", w.errorString().toLocal8Bit().constData());
    return 1;
}

} // namespace

// A rename would give the new content a new file: the other name of a hard link
// would keep the old text.
TEST(SafeFileWriterTest, AFileWithASecondNameIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.txt");
    const QString second = dir.filePath("second.txt");
    make(first, "old", 0644);
    ASSERT_EQ(::link(native(first).constData(), native(second).constData()), 0);
    const ino_t inode = statOf(first).st_ino;
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(first, "new and longer", &error)) << error.toStdString();
    EXPECT_EQ(readAll(second), "new and longer");
    EXPECT_EQ(statOf(first).st_ino, inode);
    EXPECT_EQ(statOf(first).st_nlink, 2u);
    ASSERT_TRUE(SafeFileWriter::writeFile(second, "short", &error)) << error.toStdString();
    EXPECT_EQ(readAll(first), "short") << "the old content's end is cut off";

    // A failure while the old file is written gives its content back.
    {
        SafeFileWriter w(first);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write(QByteArray(256 * 1024, 'n')));
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(w.commit());
        EXPECT_EQ(w.reason(), QStringLiteral("File too large"));
    }
    EXPECT_EQ(readAll(first), "short");
    EXPECT_EQ(readAll(second), "short");
    EXPECT_EQ(entries(dir.path()), QStringList({ "first.txt", "second.txt" })) << "nothing kept aside is left";
}

// Two saves in place of one file at once (a file with a second name) take
// turns: the second, started while the first is held half way through writing
// the file, waits for the first one's lock, and the file ends as its whole text.
TEST(SafeFileWriterTest, TwoSavesInPlaceAtOnceNeverMix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.bin");
    make(path, "old", 0644);
    ASSERT_EQ(::link(native(path).constData(), native(dir.filePath("second.bin")).constData()), 0);
    // Of two lengths, so that a cut or a mixed file cannot pass for either.
    const QByteArray texts[2] = { QByteArray(8 << 20, 'a'), QByteArray(6 << 20, 'b') };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The first is held as it writes the file past its first block.
        HeldChild first(
            [&] {
                HeldChild::traceFromHere();
                return SafeFileWriter::writeFile(path, texts[0]) ? 0 : 1;
            },
            [&](pid_t pid, const __ptrace_syscall_info &call) {
                return call.entry.nr == SYS_pwrite64 && call.entry.args[3] > 0 && isFile(pid, call.entry.args[0], path);
            });
        if (first.untraceable())
            GTEST_SKIP() << "processes may not be traced here";
        ASSERT_TRUE(first.held()) << "the first save never wrote the file";
        const pid_t second = ::fork();
        ASSERT_GE(second, 0);
        if (second == 0)
            ::_exit(SafeFileWriter::writeFile(path, texts[1]) ? 0 : 1);
        int status = 0;
        const bool endedAlone = endsWithin(second, 1500, &status);
        EXPECT_FALSE(endedAlone) << "the second save did not wait for the first";
        EXPECT_EQ(first.release(), 0);
        if (!endedAlone) {
            ASSERT_EQ(::waitpid(second, &status, 0), second);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save reports success";
        const QByteArray now = readAll(path);
        EXPECT_TRUE(now == texts[1]) << "the later save's whole text: " << describe(now);
        EXPECT_EQ(entries(dir.path()), QStringList({ "second.bin", "shared.bin" }));
    }
}

// A file with one name is saved by a rename, the last save's text winning: a
// save that finds the file replaced by another save's rename as it commits
// takes what the file it met has, and replaces it in turn.
// A save held right after its exchange: the file it replaces is under its
// temporary's name, unmarked, and the target holds its marked, locked
// temporary. A second save meeting that is no save killed there: it neither
// takes the file away nor refuses, and both saves end well.
TEST(SafeFileWriterTest, ASaveMeetsAnotherInItsExchangeAndBothEndWell)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.txt");
    make(path, "old", 0640);
    bool exchanged = false;
    HeldChild first([&] { return saveTracedFromItsCommit(path, "first"); },
        [&](pid_t, const __ptrace_syscall_info &call) {
            if (exchanged)
                return true;
            exchanged = call.entry.nr == SYS_renameat2 && call.entry.args[4] == RENAME_EXCHANGE;
            return false;
        });
    if (first.untraceable())
        GTEST_SKIP() << "processes may not be traced here";
    ASSERT_TRUE(first.held());
    ASSERT_EQ(readAll(path), "first") << "held after its exchange";
    QString error;
    EXPECT_TRUE(SafeFileWriter::writeFile(path, "second", &error)) << error.toStdString();
    EXPECT_EQ(first.release(), 0) << "the held save failed";
    EXPECT_EQ(readAll(path), "second");
    EXPECT_EQ(entries(dir.path()), QStringList({ "shared.txt" }));
}

TEST(SafeFileWriterTest, TheLastOfTwoSavesOfAFileWins)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.txt");
    make(path, "old", 0640);
    // Held inside the commit's window: the commit has looked the file up under
    // its name (the first call that names it) and is held at its next call, so
    // that the second save renames its own file in before the first one reads
    // the identity it gives its file and renames it. A commit that looked the
    // name up again, finding the second save's file, would fail here every run.
    bool lookedUp = false;
    HeldChild first([&] { return saveTracedFromItsCommit(path, "first"); },
        [&](pid_t pid, const __ptrace_syscall_info &call) {
            if (lookedUp)
                return true;
            lookedUp = (call.entry.nr == SYS_openat || call.entry.nr == SYS_newfstatat)
                && textAt(pid, call.entry.args[1]) == "shared.txt";
            return false;
        });
    if (first.untraceable())
        GTEST_SKIP() << "processes may not be traced here";
    ASSERT_TRUE(first.held());
    const ino_t before = statOf(path).st_ino;
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(path, "second", &error)) << error.toStdString();
    ASSERT_NE(statOf(path).st_ino, before) << "the second save did not put its own file in while the first was held";
    EXPECT_EQ(first.release(), 0) << "the held save failed";
    EXPECT_EQ(readAll(path), "first");
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList({ "shared.txt" }));
}

namespace {
// Every copy of old content kept beside files in dir, by name.
std::map<QString, QByteArray> keptCopies(const QString &dir)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : entries(dir)) {
        if (isKeptCopy(name))
            out[name] = readAll(dir + u'/' + name);
    }
    return out;
}

// After a save in place was killed: the file holds the old text or the new
// one, or else a copy beside it holds the whole old text; a copy under the
// visible name never holds less. A later save removes what the killed one left
// hidden and keeps every such copy as it is.
void expectOldContentSurvives(const QString &dir, const QString &path, const QByteArray &oldText,
    const QByteArray &newText, const std::string &when)
{
    const QByteArray now = readAll(path);
    const std::map<QString, QByteArray> copies = keptCopies(dir);
    for (const auto &copy : copies)
        EXPECT_EQ(copy.second, oldText) << when << ": " << copy.first.toStdString() << " has " << describe(copy.second);
    EXPECT_TRUE(now == oldText || now == newText || !copies.empty())
        << when << ": the file has " << describe(now) << " and no copy holds the old text";
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(path, "later", &error)) << when << ": " << error.toStdString();
    EXPECT_EQ(readAll(path), "later");
    EXPECT_TRUE(keptCopies(dir) == copies) << when << ": a later save changed a copy it did not make";
    QStringList expected = { QFileInfo(path).fileName(), QStringLiteral("second.txt") };
    for (const auto &copy : copies)
        expected << copy.first;
    expected.sort();
    EXPECT_EQ(entries(dir), expected) << when;
}
} // namespace

// A save in place killed at any point: while the old content is copied aside,
// as the file is cut, half way through the new content. The old text is never
// lost, the copy has a name the user sees beside the file, and no later save
// removes it.
TEST(SafeFileWriterTest, ASaveInPlaceKilledAnywhereLeavesTheOldTextWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    const QString second = dir.filePath("second.txt");
    const QByteArray oldText(256 * 1024, 'o');
    const QByteArray newText(1024 * 1024, 'n');
    const auto reset = [&] {
        for (const QString &name : entries(dir.path()))
            QFile::remove(dir.filePath(name));
        make(path, oldText, 0644);
        ASSERT_EQ(::link(native(path).constData(), native(second).constData()), 0);
    };
    // The kernel kills the save (SIGXFSZ) when its next write would pass the
    // size limit: first in the copy of the old content, then in the file.
    struct Limit
    {
        const char *when;
        rlim_t bytes;
    };
    for (const Limit &limit :
        { Limit { "at the copy's start", 4096 }, Limit { "half way through the copy", 128 * 1024 },
            Limit { "as the file is cut", 256 * 1024 }, Limit { "half way through the new text", 640 * 1024 } }) {
        SCOPED_TRACE(limit.when);
        reset();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SafeFileWriter w(path);
            if (!w.open() || !w.write(newText))
                ::_exit(2);
            // The signal's default action dumps core: none wanted.
            const rlimit noCore {};
            ::setrlimit(RLIMIT_CORE, &noCore);
            rlimit limited {};
            ::getrlimit(RLIMIT_FSIZE, &limited);
            limited.rlim_cur = limit.bytes;
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &limited);
            ::_exit(w.commit() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
        const QByteArray now = readAll(path);
        if (limit.bytes < rlim_t(oldText.size())) {
            EXPECT_EQ(now, oldText) << "killed before the file was touched: " << describe(now);
            EXPECT_TRUE(keptCopies(dir.path()).empty()) << "only a whole copy gets the visible name";
        } else {
            EXPECT_EQ(now, newText.left(qsizetype(limit.bytes))) << describe(now);
            EXPECT_EQ(readAll(dir.filePath("report.txt.ombrix-old")), oldText);
        }
        expectOldContentSurvives(dir.path(), path, oldText, newText, limit.when);
    }

    // Killed from outside at moments along a larger save.
    const QByteArray bigOld(8 << 20, 'O');
    const QByteArray bigNew(12 << 20, 'N');
    for (const int delayMs : { 0, 2, 10, 20, 30, 45, 80, 200 }) {
        const std::string when = "killed " + std::to_string(delayMs) + " ms into the commit";
        SCOPED_TRACE(when);
        for (const QString &name : entries(dir.path()))
            QFile::remove(dir.filePath(name));
        make(path, bigOld, 0644);
        ASSERT_EQ(::link(native(path).constData(), native(second).constData()), 0);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SafeFileWriter w(path);
            if (!w.open() || !w.write(bigNew))
                ::_exit(2);
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "c", 1);
            ::_exit(w.commit() ? 0 : 3);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(useconds_t(delayMs) * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        expectOldContentSurvives(dir.path(), path, bigOld, bigNew, when);
    }
}

// A save killed as it makes the temporary of the copy, before the temporary is
// locked and marked as a save's own: the next save must not meet an unmarked
// file there that it has to keep for good.
TEST(SafeFileWriterTest, ASaveKilledAsItMakesATemporaryLeavesNoFileBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    const QByteArray oldText(64 * 1024, 'o');
    struct Moment
    {
        const char *when;
        long call; // held at the call after the first of these on the temporary
    };
    for (const Moment &moment :
        { Moment { "made", SYS_openat }, Moment { "locked", SYS_flock }, Moment { "marked", SYS_fsetxattr } }) {
        SCOPED_TRACE(std::string("killed just after the copy's temporary is ") + moment.when);
        for (const QString &name : entries(dir.path()))
            QFile::remove(dir.filePath(name));
        make(path, oldText, 0644);
        ASSERT_EQ(::link(native(path).constData(), native(dir.filePath("second.txt")).constData()), 0);
        bool made = false;
        bool after = false;
        {
            HeldChild save([&] { return saveTracedFromItsCommit(path, "new"); },
                [&](pid_t pid, const __ptrace_syscall_info &call) {
                    if (after)
                        return true;
                    const auto nr = long(call.entry.nr);
                    if (!made && nr == SYS_openat)
                        made = (call.entry.args[2] & O_TMPFILE) == O_TMPFILE
                            || textAt(pid, call.entry.args[1]).contains(".ombnew-");
                    after = made && nr == moment.call;
                    return false;
                });
            if (save.untraceable())
                GTEST_SKIP() << "processes may not be traced here";
            ASSERT_TRUE(save.held()) << "the save made no temporary for the copy";
        } // killed here
        expectOldContentSurvives(dir.path(), path, oldText, "new", moment.when);
    }
}

// The copy of the old text is the file's own: a folder's default ACL that
// gives another user every right does not let that user read the copy of a
// file it may not read. Left by a save killed half way through the new text.
TEST(SafeFileWriterTest, TheCopyOfTheOldTextIsNoMoreReadableThanTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "reading as another user needs root";
    SharedDir dir;
    ASSERT_TRUE(QDir(dir.dir.path()).mkdir("shared"));
    if (!setAcl(dir.path("shared"), "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "this file system has no ACLs";
    struct Case
    {
        const char *name;
        const char *acl; // nullptr: none beyond the mode
    };
    for (const Case &c :
        { Case { "plain.txt", nullptr }, Case { "acl.txt", "u::rw-,u:daemon:r--,g::r--,m::r--,o::---" } }) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path(QStringLiteral("shared/") + QLatin1String(c.name));
        make(path, QByteArray(64 * 1024, 'o'), 0640);
        ASSERT_TRUE(setAcl(path, c.acl ? c.acl : "u::rw-,g::r--,o::---"));
        ASSERT_EQ(::link(native(path).constData(), native(path + QStringLiteral(".second")).constData()), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SafeFileWriter w(path);
            if (!w.open() || !w.write(QByteArray(1024 * 1024, 'n')))
                ::_exit(2);
            const rlimit noCore {};
            ::setrlimit(RLIMIT_CORE, &noCore);
            rlimit limited {};
            ::getrlimit(RLIMIT_FSIZE, &limited);
            limited.rlim_cur = 256 * 1024;
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &limited);
            ::_exit(w.commit() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        const QString copy = path + QStringLiteral(".ombrix-old");
        ASSERT_EQ(readAll(copy), QByteArray(64 * 1024, 'o'));
        EXPECT_EQ(aclText(copy), aclText(path));
        EXPECT_EQ(statOf(copy).st_mode & 07777, statOf(path).st_mode & 07777);
        // As "nobody": the file and its copy alike are closed to it.
        const pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            if (::setgid(nobodyGid()) != 0 || ::setuid(nobodyUid()) != 0)
                ::_exit(2);
            const bool fileOpen = ::access(native(path).constData(), R_OK) == 0;
            const bool copyOpen = ::access(native(copy).constData(), R_OK) == 0;
            ::_exit(fileOpen ? 3 : copyOpen ? 4 : 0);
        }
        ASSERT_EQ(::waitpid(reader, &status, 0), reader);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "exit " << WEXITSTATUS(status) << " (4: the copy is open to nobody)";
    }
}

namespace {

// In a child running as "nobody": watches folder for every name made in it
// and keeps trying to open each for reading, as fast as it can, until the
// parent writes to done; then reads whatever it opened. Its exit code: 0 when
// no byte of secret came its way, 3 when one did, 2 when it could not watch.
int readEverythingMade(const QString &folder, int ready, int done, char secret)
{
    if (::setgid(nobodyGid()) != 0 || ::setuid(nobodyUid()) != 0)
        return 2;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, native(folder).constData(), IN_CREATE | IN_MOVED_TO) < 0)
        return 2;
    const char go = 1;
    if (::write(ready, &go, 1) != 1)
        return 2;
    std::vector<QByteArray> names;
    std::vector<int> opened;
    for (;;) {
        pollfd wait[2] = { { watch, POLLIN, 0 }, { done, POLLIN, 0 } };
        ::poll(wait, 2, names.empty() ? 50 : 0);
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0)
                    names.push_back(native(folder) + '/' + event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        // Tried again and again: a file closed to "nobody" when it was made
        // may be opened to it later.
        for (auto name = names.begin(); name != names.end();) {
            const int fd = ::open(name->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened.push_back(fd);
                name = names.erase(name);
            } else {
                ++name;
            }
        }
        if (wait[1].revents)
            break;
    }
    for (const int fd : opened) {
        char chunk[65536];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
            if (std::memchr(chunk, secret, size_t(n)))
                return 3;
        }
    }
    return 0;
}

} // namespace

// The copy of the old text is made no more readable than the file before any
// of that text goes in: a reader that opens every file the moment it appears
// in the folder, and keeps what it opened, never reads a byte of it. The folder's
// default ACL gives that reader every new file there, masked only by the mode.
TEST(SafeFileWriterTest, AReaderWatchingTheFolderReadsNothingOfTheKeptCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "reading as another user needs root";
    SharedDir dir;
    ASSERT_TRUE(QDir(dir.dir.path()).mkdir("shared"));
    if (!setAcl(dir.path("shared"), "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "this file system has no ACLs";
    const QString path = dir.path(QStringLiteral("shared/plain.txt"));
    make(path, QByteArray(256 * 1024, 'o'), 0640);
    ASSERT_TRUE(setAcl(path, "u::rw-,g::r--,o::---"));
    // A second name: the save writes in place, keeping a copy of the old text.
    ASSERT_EQ(::link(native(path).constData(), native(path + QStringLiteral(".second")).constData()), 0);
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0)
        ::_exit(readEverythingMade(dir.path(QStringLiteral("shared")), ready[1], done[0], 'o'));
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    QString error;
    // Long enough in the writing for the reader to try every file many times.
    EXPECT_TRUE(SafeFileWriter::writeFile(path, QByteArray(32 * 1024 * 1024, 'n'), &error)) << error.toStdString();
    ASSERT_EQ(::write(done[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (3: the reader read the old text)";
    for (const int fd : { ready[0], ready[1], done[0], done[1] })
        ::close(fd);
    EXPECT_EQ(readAll(path + QStringLiteral(".second")).size(), 32 * 1024 * 1024);
}

// The order itself: the save is held at its first write of old text into the
// copy; by then the copy already has the file's mode and ACL, so that no one
// who opens it at any moment (and keeps it open) is given more than the file.
TEST(SafeFileWriterTest, TheCopyIsNarrowedBeforeItsFirstByte)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the file's owner and ACL need root to set up";
    SharedDir dir;
    ASSERT_TRUE(QDir(dir.dir.path()).mkdir("shared"));
    if (!setAcl(dir.path("shared"), "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT))
        GTEST_SKIP() << "this file system has no ACLs";
    const QString path = dir.path(QStringLiteral("shared/plain.txt"));
    make(path, QByteArray(64 * 1024, 'o'), 0640);
    ASSERT_TRUE(setAcl(path, "u::rw-,g::r--,o::---"));
    ASSERT_EQ(::link(native(path).constData(), native(path + QStringLiteral(".second")).constData()), 0);
    QByteArray copy;
    HeldChild save([&] { return saveTracedFromItsCommit(path, "new"); },
        [&](pid_t pid, const __ptrace_syscall_info &call) {
            if (call.entry.nr != SYS_pwrite64 || call.entry.args[2] == 0)
                return false;
            // The descriptor of a temporary the folder names: the copy. (A
            // file made unnamed and named later keeps no name in /proc.)
            const QStringList temporaries = entries(dir.path("shared")).filter(QStringLiteral(".ombnew-"));
            if (!std::any_of(temporaries.begin(), temporaries.end(), [&](const QString &name) {
                    return isFile(pid, call.entry.args[0], dir.path(QStringLiteral("shared/") + name));
                }))
                return false;
            copy = "/proc/" + QByteArray::number(pid) + "/fd/" + QByteArray::number(call.entry.args[0]);
            return true;
        });
    if (save.untraceable())
        GTEST_SKIP() << "processes may not be traced here";
    ASSERT_TRUE(save.held()) << "no copy of the old text was written";
    const QString held = QString::fromLatin1(copy);
    EXPECT_EQ(aclText(held), aclText(path));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(copy.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, statOf(path).st_mode & 0666);
    EXPECT_EQ(st.st_uid, statOf(path).st_uid);
    EXPECT_EQ(st.st_gid, statOf(path).st_gid);
    EXPECT_EQ(st.st_size, 0) << "old text went in before the copy was narrowed";
    EXPECT_EQ(save.release(), 0);
    EXPECT_EQ(readAll(path), "new");
}

// A save in place that cannot get the file's lock says why: a program reading
// it (a shared lock) has it in use; one writing it (an exclusive lock) is
// writing it. Both wait for the lock as long as a save waits, side by side.
TEST(SafeFileWriterTest, ALockedFileIsNamedInUseOrBeingWritten)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        int lock;
        QString reason;
    };
    const Case cases[] = {
        { "read.txt", LOCK_SH, QStringLiteral("another program is using it; try again when it is closed") },
        { "written.txt", LOCK_EX, QStringLiteral("another program is writing it; try again when it is done") },
    };
    std::vector<int> holders;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        make(path, "old", 0644);
        ASSERT_EQ(::link(native(path).constData(), native(path + QStringLiteral(".second")).constData()), 0);
        const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, c.lock | LOCK_NB), 0);
        holders.push_back(fd);
    }
    QString reasons[std::size(cases)];
    std::vector<std::thread> saves;
    for (size_t i = 0; i < std::size(cases); ++i)
        saves.emplace_back([&, i] {
            SafeFileWriter w(dir.filePath(QLatin1String(cases[i].name)));
            // The lock is held for good here: how long the save waits is not
            // what this case tests.
            w.setLockWait(200);
            if (!w.open() || !w.write("new") || !w.commit())
                reasons[i] = w.reason();
        });
    for (std::thread &t : saves)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(reasons[i], cases[i].reason) << cases[i].name;
        EXPECT_EQ(readAll(dir.filePath(QLatin1String(cases[i].name))), "old");
    }
    for (const int fd : holders)
        ::close(fd);
    EXPECT_EQ(entries(dir.path()), QStringList({ "read.txt", "read.txt.second", "written.txt", "written.txt.second" }));
}
