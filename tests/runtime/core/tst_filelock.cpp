// Locks where the file system keeps none: flock failing with ENOLCK (NFS
// without its lock manager), as this program's own flock() makes it when
// OMB_TEST_NO_FLOCK is set (the runtime's calls reach it before the C
// library's). Every place that meets a file system without locks: the save
// lock (grid reports saved by two processes at once), the save in place, and
// the temporaries of plain saves. A lock file left by a process that has ended,
// found by several at once. And what a lock file left by another user tells
// the user to do.
#include "EventWait.h"
#include "GridReportFileStore.h"
#include "tst_safefile_helpers.h"

#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/SafeFileLock.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDeadlineTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

using namespace safefiletest;

namespace {
constexpr char NoFlockVariable[] = "OMB_TEST_NO_FLOCK";
}

extern "C" int flock(int fd, int operation) noexcept
{
    if (std::getenv(NoFlockVariable)) {
        errno = ENOLCK;
        return -1;
    }
    return int(::syscall(SYS_flock, fd, operation));
}

namespace {

// flock fails with ENOLCK while this lives, here and in processes forked meanwhile.
struct NoLocks
{
    NoLocks() { ::setenv(NoFlockVariable, "1", 1); }
    ~NoLocks() { ::unsetenv(NoFlockVariable); }
    NoLocks(const NoLocks &) = delete;
    NoLocks &operator=(const NoLocks &) = delete;
};

// Runs work(0) .. work(count - 1) in as many processes, released at one moment
// (each waits on a pipe until the parent closes it); what each returned, or
// "(the process failed)". The processes may wait for each other (a barrier):
// one that fails would leave the others waiting for it, so as soon as one
// fails the others are ended too. Each ends with this process.
QStringList inProcesses(int count, const std::function<QString(int)> &work)
{
    QStringList said(count);
    int gate[2];
    if (::pipe(gate) != 0)
        return {};
    std::vector<int> pipes(size_t(count), -1);
    std::vector<pid_t> children(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        int out[2];
        if (::pipe(out) != 0)
            break;
        children[size_t(i)] = ::fork();
        if (children[size_t(i)] == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(out[0]);
            ::close(gate[1]);
            char none;
            while (::read(gate[0], &none, 1) < 0 && errno == EINTR) { }
            const QByteArray text = work(i).toUtf8();
            for (qsizetype done = 0; done < text.size();) {
                const ssize_t n = ::write(out[1], text.constData() + done, size_t(text.size() - done));
                if (n <= 0)
                    ::_exit(3);
                done += n;
            }
            ::_exit(0);
        }
        ::close(out[1]);
        pipes[size_t(i)] = out[0];
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::vector<QByteArray> bytes(static_cast<size_t>(count));
    std::vector<bool> failed(size_t(count), false);
    for (int i = 0; i < count; ++i)
        failed[size_t(i)] = pipes[size_t(i)] < 0 || children[size_t(i)] <= 0;
    // Read as the processes write; a pipe's end is its process's end.
    for (;;) {
        std::vector<pollfd> waiting;
        std::vector<int> whose;
        for (int i = 0; i < count; ++i) {
            if (pipes[size_t(i)] >= 0) {
                waiting.push_back({ pipes[size_t(i)], POLLIN, 0 });
                whose.push_back(i);
            }
        }
        if (waiting.empty())
            break;
        if (::poll(waiting.data(), nfds_t(waiting.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (waiting[k].revents == 0)
                continue;
            const size_t i = size_t(whose[k]);
            char buffer[4096];
            const ssize_t n = ::read(pipes[i], buffer, sizeof buffer);
            if (n > 0) {
                bytes[i].append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            ::close(pipes[i]);
            pipes[i] = -1;
            int status = 0;
            ::waitpid(children[i], &status, 0);
            children[i] = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                continue;
            failed[i] = true;
            for (const pid_t other : children)
                if (other > 0)
                    ::kill(other, SIGKILL);
        }
    }
    for (int i = 0; i < count; ++i)
        said[i] = failed[size_t(i)] || children[size_t(i)] > 0 ? QStringLiteral("(the process failed)")
                                                               : QString::fromUtf8(bytes[size_t(i)]);
    return said;
}

// One grid report stored as the program stores it: "stored <desc>", or
// "refused <why>".
QString storeReport(const QString &file, const QString &desc)
{
    ombGridReport report;
    report.setStmtDesc(desc);
    QString error;
    return GridReportFileStore::store(file, report, {}, &error) == GridReportFileStore::Stored
        ? QStringLiteral("stored ") + desc
        : QStringLiteral("refused ") + error;
}

// The report file holds every report said stored, and all of them in all.
void expectStoredKept(const QString &file, const QStringList &stored, qsizetype all)
{
    ombGridReportFile read;
    ASSERT_EQ(read.load(file), ombGridReportFile::Ok) << read.errorString().toStdString();
    QStringList inFile;
    for (const ombGridReportFile::Entry &e : read.reports())
        inFile << e.StmtDesc;
    QStringList lost;
    for (const QString &desc : stored)
        if (!inFile.contains(desc))
            lost << desc;
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << stored.size()
                                << " reports said stored, but lost: " << lost.join(u' ').toStdString();
    EXPECT_EQ(inFile.size(), all);
}

constexpr int SavesEach = 200;

// One place that guards a save with a lock, saved into one file SavesEach
// times by each of two processes. Each save's line: "stored <what>" or
// "refused <why>". check() judges the file against what the saves said.
struct Guarded
{
    const char *label;
    std::function<void(const QString &file)> prepare;
    std::function<QString(const QString &file, int process, int n)> save;
    std::function<void(const QString &file, const QStringList &stored, const QStringList &refused)> check;
};

QString saveLines(const QString &file, int process, const std::function<QString(const QString &, int, int)> &save)
{
    QString out;
    for (int n = 0; n < SavesEach; ++n)
        out += save(file, process, n) + u'\n';
    return out;
}

const std::vector<Guarded> &guardedPlaces()
{
    static const std::vector<Guarded> all = {
        { "grid report store (the save lock)", [](const QString &) {},
            [](const QString &file, int process, int n) {
                return storeReport(file, QStringLiteral("p%1-%2").arg(process).arg(n));
            },
            [](const QString &file, const QStringList &stored, const QStringList &refused) {
                expectStoredKept(file, stored, stored.size());
                for (const QString &why : refused)
                    EXPECT_FALSE(why.trimmed().isEmpty()) << "a refusal without its reason";
            } },
        { "plain save (its temporaries)", [](const QString &) {},
            [](const QString &file, int process, int n) {
                const QByteArray content = QByteArray(4096, char('a' + process)) + QByteArray::number(n);
                QString error;
                return SafeFileWriter::writeFile(file, content, &error) ? QStringLiteral("stored ") + content.right(8)
                                                                        : QStringLiteral("refused ") + error;
            },
            [](const QString &file, const QStringList &stored, const QStringList &refused) {
                // Nothing guards two whole saves from each other but the
                // rename: every save lands whole, none loses its temporary.
                EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
                EXPECT_EQ(stored.size(), 2 * SavesEach);
                const QByteArray last = readAll(file);
                ASSERT_GT(last.size(), 4096);
                EXPECT_EQ(last.left(4096), QByteArray(4096, last.at(0)));
                EXPECT_EQ(entries(QFileInfo(file).path()), QStringList { QFileInfo(file).fileName() });
            } },
        { "save in place (a file with a second name)",
            [](const QString &file) {
                make(file, "the old content", 0644);
                ASSERT_EQ(::link(native(file).constData(), native(file + QStringLiteral(".second")).constData()), 0);
            },
            [](const QString &file, int process, int n) {
                QString error;
                return SafeFileWriter::writeFile(
                           file, QByteArray(4096, char('a' + process)) + QByteArray::number(n), &error)
                    ? QStringLiteral("stored")
                    : QStringLiteral("refused ") + error;
            },
            [](const QString &file, const QStringList &stored, const QStringList &refused) {
                // Nothing keeps two saves' bytes apart in the one file: refused.
                EXPECT_TRUE(stored.isEmpty());
                ASSERT_EQ(refused.size(), 2 * SavesEach);
                EXPECT_TRUE(refused.first().contains(QLatin1String("keeps no locks"))) << refused.first().toStdString();
                EXPECT_EQ(readAll(file), QByteArray("the old content"));
            } },
    };
    return all;
}

} // namespace

TEST(NoLocksTest, EveryGuardedSaveIsKeptOrRefusedWhereTheFileSystemKeepsNoLocks)
{
    for (const Guarded &place : guardedPlaces()) {
        SCOPED_TRACE(place.label);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shared.XML"));
        place.prepare(file);
        QStringList said;
        {
            NoLocks none;
            said = inProcesses(2, [&](int process) { return saveLines(file, process, place.save); });
        }
        ASSERT_EQ(said.size(), 2);
        QStringList stored;
        QStringList refused;
        for (const QString &text : said) {
            ASSERT_FALSE(text.startsWith(u'(')) << text.toStdString();
            for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
                if (line.startsWith(QLatin1String("stored")))
                    stored << line.mid(7);
                else
                    refused << line.mid(8);
            }
        }
        EXPECT_EQ(stored.size() + refused.size(), 2 * SavesEach);
        place.check(file, stored, refused);
    }
}

TEST(NoLocksTest, ALockFileIsTakenOnlyWhenItsMakerHasEnded)
{
    struct Left
    {
        const char *label;
        QByteArray record;
        bool taken;
        // What the message says when it is not.
        const char *says;
    };
    const std::vector<Left> left = {
        { "made by a process here that has ended", QByteArray::number(qint64(endedProcess())) + ' ' + thisHost() + '\n',
            true, "" },
        { "made by a process here that runs", QByteArray::number(qint64(::getpid())) + ' ' + thisHost() + '\n', false,
            "is held by process" },
        { "made on another host", "1 elsewhere.example\n", false, "on elsewhere.example" },
        { "being made (nothing in it yet)", "", false, "if no program is saving into the file" },
    };
    NoLocks none;
    for (const Left &l : left) {
        SCOPED_TRACE(l.label);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("r.XML"));
        make(file + QStringLiteral(".lock"), l.record, 0644);
        SafeFileLock lock(file);
        const SafeFileLock::Result r = lock.lock(0);
        if (l.taken) {
            EXPECT_EQ(r, SafeFileLock::Locked) << lock.reason().toStdString();
            // Its own record now, and no guard left behind.
            EXPECT_EQ(readAll(file + QStringLiteral(".lock")).split(' ').value(0), QByteArray::number(::getpid()));
            lock.unlock();
            EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(u' ').toStdString();
        } else {
            EXPECT_EQ(r, SafeFileLock::Busy);
            EXPECT_TRUE(lock.reason().contains(QLatin1String(l.says))) << lock.reason().toStdString();
            EXPECT_EQ(readAll(file + QStringLiteral(".lock")), l.record);
        }
    }
}

namespace {

// How many processes take one left-behind lock file at once. Where the file
// system gives a freed inode number to the next file at once (ext4; tmpfs
// never does, so the test's folder is on one that does: ReusingTemporaryDir),
// a lock file removed by its number alone, after the file judged was closed,
// shows as two holders a few times in a thousand rounds, and as a lost report
// about once in a hundred stores.
constexpr int Takers = 4;
constexpr int StoreRounds = 80;

// What the processes share: a page mapped before they fork. The barrier lines
// them up for each round; holders counts who holds the lock, tried who of the
// round has had their try.
struct Shared
{
    pthread_barrier_t barrier;
    std::atomic<int> holders;
    std::atomic<int> tried;
};

class SharedPage
{
public:
    SharedPage()
        : m_page(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (m_page == MAP_FAILED)
            return;
        Shared *s = new (m_page) Shared;
        s->holders = 0;
        s->tried = 0;
        pthread_barrierattr_t attr;
        ::pthread_barrierattr_init(&attr);
        ::pthread_barrierattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        ::pthread_barrier_init(&s->barrier, &attr, unsigned(Takers));
        ::pthread_barrierattr_destroy(&attr);
    }
    ~SharedPage()
    {
        if (m_page == MAP_FAILED)
            return;
        ::pthread_barrier_destroy(&get()->barrier);
        ::munmap(m_page, sizeof(Shared));
    }
    SharedPage(const SharedPage &) = delete;
    SharedPage &operator=(const SharedPage &) = delete;
    Shared *get() const { return m_page == MAP_FAILED ? nullptr : static_cast<Shared *>(m_page); }

private:
    void *m_page;
};

// One way the program takes a lock file. take: one process's turn in a round,
// "held" or what went wrong; check: what all the turns and the file must show.
struct Taker
{
    const char *label;
    // The lock alone is quick: tried once a round by all at once (the losers
    // give up), so many rounds. A store waits its turn and writes: fewer.
    int rounds;
    std::function<QString(const QString &file, Shared *shared, int round, int process)> take;
    std::function<void(const QString &file, const QStringList &said)> check;
};

const std::vector<Taker> &takers()
{
    static const std::vector<Taker> all = {
        { "the lock itself", 2000,
            [](const QString &file, Shared *shared, int, int) {
                SafeFileLock lock(file);
                const SafeFileLock::Result r = lock.lock(0);
                const int others = r == SafeFileLock::Locked ? shared->holders.fetch_add(1) : 0;
                shared->tried.fetch_add(1);
                if (r == SafeFileLock::Busy)
                    return QStringLiteral("busy");
                if (r != SafeFileLock::Locked)
                    return QStringLiteral("not taken: ") + lock.reason();
                // Held, as a save holds it, until every process of the round
                // has had its try: a second holder always meets the first,
                // however late it was scheduled (the limit bounds a process
                // that died, and says so).
                QDeadlineTimer bound { std::chrono::milliseconds(eventwait::kLimit) };
                while (shared->tried.load() < Takers && !bound.hasExpired())
                    ::usleep(100);
                const bool allTried = shared->tried.load() >= Takers;
                shared->holders.fetch_sub(1);
                lock.unlock();
                if (!allTried)
                    return QStringLiteral("held, but the round's other processes never tried");
                return others == 0 ? QStringLiteral("held") : QStringLiteral("held while another held it");
            },
            [](const QString &, const QStringList &said) {
                const qsizetype two = said.count(QStringLiteral("held while another held it"));
                EXPECT_EQ(two, 0) << two << " of " << said.size() << " turns held it while another held it";
                EXPECT_GT(said.count(QStringLiteral("held")), 0);
                const QStringList known { QStringLiteral("held"), QStringLiteral("busy"),
                    QStringLiteral("held while another held it") };
                const auto other = std::find_if(
                    said.begin(), said.end(), [&](const QString &line) { return !known.contains(line); });
                EXPECT_EQ(said.count(QStringLiteral("held")) + said.count(QStringLiteral("busy")) + two, said.size())
                    << (other == said.end() ? QString() : *other).toStdString();
            } },
        { "grid report store", StoreRounds,
            [](const QString &file, Shared *, int round, int process) {
                return storeReport(file, QStringLiteral("r%1-p%2").arg(round).arg(process));
            },
            [](const QString &file, const QStringList &said) {
                QStringList stored;
                QStringList notStored;
                for (const QString &line : said) {
                    if (line.startsWith(QLatin1String("stored ")))
                        stored << line.mid(7);
                    else
                        notStored << line;
                }
                EXPECT_TRUE(notStored.isEmpty()) << notStored.join(u'\n').toStdString();
                expectStoredKept(file, stored, qsizetype(Takers) * StoreRounds);
            } },
    };
    return all;
}

} // namespace

// Several processes find the lock file a process that has ended left, at once:
// each judges it left behind, and one removes it and makes its own. The others
// must never remove that one, however its inode number compares. The processes
// live through all the rounds; the first of them puts the left-behind file
// back while the others wait at the barrier.
TEST(NoLocksTest, ALockFileLeftBehindIsTakenByOneOfThoseWhoFindItAtOnce)
{
    const QByteArray left = QByteArray::number(qint64(endedProcess())) + ' ' + thisHost() + '\n';
    if (!ReusingTemporaryDir().reuses())
        GTEST_SKIP() << ReusingTemporaryDir::NoReuse;
    for (const Taker &t : takers()) {
        SCOPED_TRACE(t.label);
        ReusingTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shared.XML"));
        const QByteArray lockFile = native(file + QStringLiteral(".lock"));
        SharedPage page;
        Shared *shared = page.get();
        ASSERT_NE(shared, nullptr);
        QStringList said;
        {
            NoLocks none;
            said = inProcesses(Takers, [&](int process) {
                QString out;
                for (int round = 0; round < t.rounds; ++round) {
                    ::pthread_barrier_wait(&shared->barrier);
                    if (process == 0) {
                        // Each holder of the round before removed its own lock file.
                        if (::access(lockFile.constData(), F_OK) == 0)
                            out += QStringLiteral("a lock file was left in round %1\n").arg(round);
                        const int fd = ::open(lockFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                        if (fd < 0 || ::write(fd, left.constData(), size_t(left.size())) != left.size())
                            out += QStringLiteral("the left-behind lock file could not be made\n");
                        if (fd >= 0)
                            ::close(fd);
                        shared->tried = 0;
                    }
                    ::pthread_barrier_wait(&shared->barrier);
                    out += t.take(file, shared, round, process) + u'\n';
                }
                return out;
            });
        }
        QStringList turns;
        for (const QString &text : said) {
            ASSERT_FALSE(text.startsWith(u'(')) << text.toStdString();
            turns += text.split(u'\n', Qt::SkipEmptyParts);
        }
        // No guard stays either.
        EXPECT_EQ(entries(dir.path()).filter(QLatin1String(".lock")), QStringList {});
        t.check(file, turns);
    }
}

TEST(SafeFileLockTest, AnotherUsersUnreadableLockFileIsNamedWithWhatTheUserCanDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's lock file needs root to set up";
    const User saver = userNamed("nobody", 65534);
    const User owner = userNamed("daemon", 1);
    struct Folder
    {
        const char *label;
        mode_t mode;
        const char *says;
    };
    const std::vector<Folder> folders = {
        { "a folder the user may write", 0777, "you may remove it" },
        { "a sticky folder everyone may write", 01777, "only they or the folder's owner can remove it" },
        { "a folder the user may not write", 0755, "ask them or the folder's owner to remove it" },
    };
    for (const Folder &f : folders) {
        SCOPED_TRACE(f.label);
        QTemporaryDir base;
        ::chmod(native(base.path()).constData(), 0755);
        const QString folder = base.filePath(QStringLiteral("f"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ::chmod(native(folder).constData(), f.mode);
        const QString lockFile = folder + QStringLiteral("/r.XML.lock");
        make(lockFile, {}, 0600);
        ASSERT_EQ(::chown(native(lockFile).constData(), owner.uid, owner.gid), 0);
        const std::optional<QString> said = runAs(saver, [&] {
            SafeFileLock lock(folder + QStringLiteral("/r.XML"));
            return lock.lock(0) == SafeFileLock::Refused ? lock.reason() : QStringLiteral("(not refused)");
        });
        ASSERT_TRUE(said.has_value());
        EXPECT_TRUE(said->contains(QLatin1String(f.says))) << said->toStdString();
    }
}
