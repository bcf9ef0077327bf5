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

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>

using namespace safefiletest;

namespace {
// flock fails with this errno (a number) while it is set.
constexpr char FlockFailsVariable[] = "OMB_TEST_FLOCK_FAILS";
} // namespace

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
                EXPECT_TRUE(error.contains(QLatin1String("it is kept"))) << error.toStdString();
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
        { "a new temporary whose lock fails", [](const QByteArray &n) { return n.contains(".ombnew-"); },
            [](const QString &, const QString &f) {
                FlockFails fails(EIO);
                SafeFileWriter w(f);
                EXPECT_FALSE(w.open());
            } },
        { "a save: a temporary a killed save left",
            [](const QByteArray &n) { return n.contains(".ombnew-") && n.endsWith("zzzzzz"); },
            [](const QString &dir, const QString &f) {
                QString left;
                {
                    SafeFileWriter w(f);
                    const QString path = w.temporaryPath();
                    ASSERT_FALSE(path.isEmpty());
                    left = QFileInfo(path).fileName().chopped(6) + QStringLiteral("zzzzzz");
                }
                make(dir + u'/' + left, "left by a killed save", 0600);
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
