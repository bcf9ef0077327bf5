// What a save keeps of the file it replaces: rights, links, owner, mode,
// attributes; what it refuses; the temporaries it leaves. On real files, as root
// and, through runuser, as the unprivileged user "nobody".
#include "FileSizeLimit.h"
#include "UnwritableFile.h"

#include <ombRuntime/SafeFileWriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

const char FixtureVariable[] = "OMB_SAFEFILE_FIXTURE";

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(native(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

void make(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
    f.close();
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
}

QStringList entries(const QString &dir)
{
    QStringList out = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    out.sort();
    return out;
}

uid_t nobodyUid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

gid_t nobodyGid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

QString notWritable(const QString &path)
{
    return QStringLiteral("Cannot write \"%1\": the existing file is not writable").arg(path);
}

// Runs one test of this program again as "nobody"; its output on failure.
bool runAsNobody(const char *test, const QString &fixture, QString *output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(FixtureVariable), fixture);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("runuser"),
        { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=") + QString::fromLatin1(test) });
    const bool finished = p.waitForFinished(120000);
    *output = QString::fromLocal8Bit(p.readAll());
    if (!finished)
        *output += QStringLiteral("\n(runuser did not finish)");
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
        && output->contains(QStringLiteral("[  PASSED  ] 1 test"));
}

// A folder that "nobody" may use too.
struct SharedDir
{
    SharedDir() { ::chmod(native(dir.path()).constData(), 0777); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// As QSaveFile: the file's own right decides, not the folder's, which is all a
// rename needs. Root prepares files of its own in a folder anyone may write,
// then the test runs again as "nobody".
TEST(SafeFileWriterTest, AnUnprivilegedUserWritesOnlyWhatTheFileAllows)
{
    const QString fixture = qEnvironmentVariable(FixtureVariable);
    if (::geteuid() == 0) {
        if (!fixture.isEmpty())
            FAIL() << "runuser left the test running as root";
        if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            GTEST_SKIP() << "runuser (util-linux) is not installed";
        SharedDir dir;
        const uid_t nobody = nobodyUid();
        make(dir.path("mine-readonly.txt"), "old", 0444);
        ASSERT_EQ(::chown(native(dir.path("mine-readonly.txt")).constData(), nobody, nobodyGid()), 0);
        make(dir.path("roots.txt"), "old", 0644);
        make(dir.path("roots-shared.txt"), "old", 0666);
        make(dir.path("roots-setuid"), "old", 04777);
        // The group is one "nobody" is not in, so it cannot give it to a new file.
        make(dir.path("group-root.txt"), "old", 0664);
        ASSERT_EQ(::chown(native(dir.path("group-root.txt")).constData(), nobody, 0), 0);
        QString output;
        EXPECT_TRUE(
            runAsNobody("SafeFileWriterTest.AnUnprivilegedUserWritesOnlyWhatTheFileAllows", dir.dir.path(), &output))
            << output.toStdString();
        // Seen from root as well: nothing the other user could not do happened.
        EXPECT_EQ(readAll(dir.path("roots.txt")), "old");
        EXPECT_EQ(statOf(dir.path("roots-setuid")).st_uid, 0u);
        return;
    }
    QTemporaryDir own;
    const QString base = fixture.isEmpty() ? own.path() : fixture;
    const QString readOnly = base + QStringLiteral("/mine-readonly.txt");
    if (fixture.isEmpty())
        make(readOnly, "old", 0444);

    QString error;
    EXPECT_FALSE(SafeFileWriter::writeFile(readOnly, "new", &error));
    EXPECT_EQ(error, notWritable(readOnly));
    EXPECT_EQ(readAll(readOnly), "old");
    SafeFileWriter refused(readOnly);
    EXPECT_FALSE(refused.open()) << "refused before anything is written";
    EXPECT_EQ(refused.reason(), QStringLiteral("the existing file is not writable"));

    if (fixture.isEmpty()) {
        std::printf("Files of another user need root to set up; only the read-only file was tried.\n");
        return;
    }
    const QString roots = base + QStringLiteral("/roots.txt");
    EXPECT_FALSE(SafeFileWriter::writeFile(roots, "new", &error));
    EXPECT_EQ(error, notWritable(roots));
    EXPECT_EQ(readAll(roots), "old");

    // A file the user may write but whose owner or group it cannot give a new
    // file is written in place: it stays root's, or keeps its group.
    struct Case
    {
        const char *name;
        uid_t uid;
        gid_t gid;
    };
    for (const Case &c : { Case { "roots-shared.txt", 0, 0 }, Case { "roots-setuid", 0, 0 },
             Case { "group-root.txt", ::geteuid(), 0 } }) {
        const QString path = base + u'/' + QLatin1String(c.name);
        const mode_t before = statOf(path).st_mode;
        ASSERT_TRUE(SafeFileWriter::writeFile(path, "new", &error)) << error.toStdString();
        const struct stat st = statOf(path);
        EXPECT_EQ(readAll(path), "new") << c.name;
        EXPECT_EQ(st.st_uid, c.uid) << c.name;
        EXPECT_EQ(st.st_gid, c.gid) << c.name;
        EXPECT_EQ(st.st_mode & 0777, before & 0777) << c.name;
        EXPECT_TRUE((st.st_mode & (S_ISUID | S_ISGID)) == 0 || st.st_uid == 0)
            << c.name << ": a set-id file changed hands";
    }
    EXPECT_EQ(entries(base),
        QStringList({ "group-root.txt", "mine-readonly.txt", "roots-setuid", "roots-shared.txt", "roots.txt" }))
        << "no temporary or kept copy is left";
}

// Root may write a read-only file (access() says so, as QSaveFile asks), and a
// file of another user keeps its owner: its set-id bits never pass to root.
TEST(SafeFileWriterTest, RootKeepsAnotherUsersOwnerModeAndSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need root to set up";
    SharedDir dir;
    const QString theirs = dir.path("theirs");
    make(theirs, "old", 0755);
    ASSERT_EQ(::chown(native(theirs).constData(), nobodyUid(), nobodyGid()), 0);
    ASSERT_EQ(::chmod(native(theirs).constData(), 04755), 0);
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(theirs, "new", &error)) << error.toStdString();
    struct stat st = statOf(theirs);
    EXPECT_EQ(readAll(theirs), "new");
    EXPECT_EQ(st.st_uid, nobodyUid()) << "a file of another user is not made root's";
    EXPECT_EQ(st.st_gid, nobodyGid());
    EXPECT_EQ(st.st_mode & 07777, 04755u) << "the owner is kept, so its bits are";

    const QString readOnly = dir.path("read-only.txt");
    make(readOnly, "old", 0444);
    ASSERT_TRUE(SafeFileWriter::writeFile(readOnly, "new", &error)) << error.toStdString();
    EXPECT_EQ(readAll(readOnly), "new");
    EXPECT_EQ(statOf(readOnly).st_mode & 07777, 0444u);

    // Not even root may write an immutable file.
    const QString fixed = dir.path("immutable.txt");
    make(fixed, "old", 0644);
    if (!setImmutableFlag(fixed, true)) {
        std::printf("The file system has no immutable flag; that case was not tried.\n");
    } else {
        EXPECT_FALSE(SafeFileWriter::writeFile(fixed, "new", &error));
        EXPECT_EQ(error, notWritable(fixed));
        EXPECT_TRUE(setImmutableFlag(fixed, false));
        EXPECT_EQ(readAll(fixed), "old");
    }
    EXPECT_EQ(entries(dir.dir.path()), QStringList({ "immutable.txt", "read-only.txt", "theirs" }));
}

TEST(SafeFileWriterTest, ALinkIsFollowedToTheFileItNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
    const QString real = dir.filePath("data/real.txt");
    make(real, "old", 0640);
    const QString link = dir.filePath("link.txt");
    const QString chain = dir.filePath("chain.txt");
    ASSERT_EQ(::symlink("data/real.txt", native(link).constData()), 0);
    ASSERT_EQ(::symlink("link.txt", native(chain).constData()), 0);
    ASSERT_EQ(::symlink("data", native(dir.filePath("folder-link")).constData()), 0);

    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(chain, "through two links", &error)) << error.toStdString();
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(chain).st_mode));
    EXPECT_EQ(readAll(real), "through two links");
    EXPECT_EQ(statOf(real).st_mode & 0777, 0640u);

    // Every way to the file gives one name, for the lock beside it.
    const QString canonical = SafeFileWriter::resolvedPath(real);
    for (const QString &way : { link, chain, dir.filePath("folder-link/real.txt"), dir.filePath("data/../link.txt") })
        EXPECT_EQ(SafeFileWriter::resolvedPath(way), canonical) << way.toStdString();

    // A link to a file not yet there makes the file where the link points.
    const QString dangling = dir.filePath("dangling.txt");
    ASSERT_EQ(::symlink("data/made.txt", native(dangling).constData()), 0);
    ASSERT_TRUE(SafeFileWriter::writeFile(dangling, "made", &error)) << error.toStdString();
    EXPECT_TRUE(S_ISLNK(statOf(dangling).st_mode));
    EXPECT_EQ(readAll(dir.filePath("data/made.txt")), "made");
    const mode_t mask = ::umask(027);
    ::umask(mask);
    EXPECT_EQ(statOf(dir.filePath("data/made.txt")).st_mode & 0777, 0666u & ~mask)
        << "a new file: what the umask gives";

    const QString loop = dir.filePath("loop");
    ASSERT_EQ(::symlink("loop", native(loop).constData()), 0);
    EXPECT_FALSE(SafeFileWriter::writeFile(loop, "x", &error));
    EXPECT_TRUE(error.contains("Too many levels of symbolic links")) << error.toStdString();
    EXPECT_EQ(entries(dir.filePath("data")), QStringList({ "made.txt", "real.txt" }));
}

// A rename would give the new content a new file: the other name of a hard link
// would keep the old text, and extended attributes would be lost.
TEST(SafeFileWriterTest, AFileWithASecondNameOrAttributesIsWrittenInPlace)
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

    const QString tagged = dir.filePath("tagged.txt");
    make(tagged, "old", 0644);
    if (::setxattr(native(tagged).constData(), "user.omb.origin", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system refuses user extended attributes: " << std::strerror(errno);
    }
    ASSERT_TRUE(SafeFileWriter::writeFile(tagged, "new", &error)) << error.toStdString();
    EXPECT_EQ(readAll(tagged), "new");
    char value[16] = {};
    EXPECT_EQ(::getxattr(native(tagged).constData(), "user.omb.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

TEST(SafeFileWriterTest, OnlyARegularFileIsWritten)
{
    QTemporaryDir dir;
    std::vector<QString> nodes;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0666), 0);
    nodes.push_back(fifo);

    const QString socketPath = dir.filePath("socket");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, native(socketPath).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    nodes.push_back(socketPath);

    // A device node of our own (the null device's numbers): as root, /dev/null
    // itself would have been replaced.
    const QString device = dir.filePath("null");
    if (::mknod(native(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        nodes.push_back(device);
    else
        std::printf("mknod needs root; the device case was not tried.\n");

    for (const QString &node : nodes) {
        const mode_t kind = statOf(node).st_mode & S_IFMT;
        QString error;
        EXPECT_FALSE(SafeFileWriter::writeFile(node, "text", &error)) << node.toStdString();
        EXPECT_EQ(error, QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(node));
        EXPECT_EQ(statOf(node).st_mode & S_IFMT, kind) << node.toStdString();
    }
    ::close(s);
    EXPECT_EQ(entries(dir.path()).size(), static_cast<qsizetype>(nodes.size())) << "no temporary is left";
}

TEST(SafeFileWriterTest, ANameAsLongAsTheSystemAllowsIsSaved)
{
    QTemporaryDir dir;
    const QString umlaut = QString(127, QChar(0xfc)) + u'x'; // 255 bytes in UTF-8
    for (const QString &name : { QString(255, u'a'), QString(248, u'b'), umlaut }) {
        ASSERT_LE(native(name).size(), 255);
        const QString path = dir.filePath(name);
        QString error;
        ASSERT_TRUE(SafeFileWriter::writeFile(path, "first", &error)) << error.toStdString();
        ASSERT_TRUE(SafeFileWriter::writeFile(path, "second", &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), "second");
    }
    // In place too: the copy kept aside needs a name as well.
    const QString longest = dir.filePath(QString(255, u'a'));
    ASSERT_EQ(::link(native(longest).constData(), native(dir.filePath("short")).constData()), 0);
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(longest, "third", &error)) << error.toStdString();
    EXPECT_EQ(readAll(dir.filePath("short")), "third");
    EXPECT_EQ(entries(dir.path()).size(), 4) << "no temporary is left";
}

TEST(SafeFileWriterTest, AFailedPermissionChangeIsReported)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the temporary immutable needs root";
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    make(path, "old", 0644);
    SafeFileWriter w(path);
    const QString temp = w.temporaryPath();
    ASSERT_FALSE(temp.isEmpty());
    make(temp, "new", 0600);
    if (!setImmutableFlag(temp, true))
        GTEST_SKIP() << "the file system has no immutable flag";
    EXPECT_FALSE(w.commit());
    setImmutableFlag(temp, false);
    QFile::remove(temp);
    EXPECT_EQ(w.errorString(),
        QStringLiteral("Cannot write \"%1\": the permissions of the new file cannot be set: Operation not permitted")
            .arg(path));
    EXPECT_EQ(readAll(path), "old");
}

// A killed save leaves its temporary; the next save of that file removes it,
// but never one that a save still running holds, nor another file's.
TEST(SafeFileWriterTest, ATemporaryLeftByAKilledSaveGoesAtTheNextSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export.txt");
    const QString other = dir.filePath("other.txt");
    make(path, "old", 0644);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFileWriter a(path);
        SafeFileWriter b(other);
        if (a.open() && a.write(QByteArray(1024 * 1024, 'x')) && b.open())
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not start its saves";
    QStringList left = entries(dir.path());
    ASSERT_EQ(left.size(), 3) << left.join(u' ').toStdString();
    left.removeAll(QStringLiteral("export.txt"));
    const QString staleOther = left.filter(QStringLiteral(".other.txt.")).value(0);
    ASSERT_FALSE(staleOther.isEmpty());
    const QString stale = left.filter(QStringLiteral(".export.txt.")).value(0);
    ASSERT_TRUE(stale.contains(QStringLiteral(".ombnew-"))) << stale.toStdString();
    // Old content a killed in-place save kept aside, for the same file.
    const QString keptAside = stale.left(stale.indexOf(QStringLiteral(".ombnew-"))) + QStringLiteral(".ombold-aB3dE9");
    make(dir.filePath(keptAside), "older", 0600);

    SafeFileWriter running(path);
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("running"));
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(path, "next", &error)) << error.toStdString();
    left = entries(dir.path());
    EXPECT_FALSE(left.contains(stale));
    EXPECT_FALSE(left.contains(keptAside));
    EXPECT_TRUE(left.contains(staleOther)) << "another file's temporary is its own save's business";
    EXPECT_EQ(left.size(), 3) << "the running save's temporary stays: " << left.join(u' ').toStdString();
    ASSERT_TRUE(running.commit()) << running.errorString().toStdString();
    EXPECT_EQ(readAll(path), "running");
    EXPECT_EQ(entries(dir.path()), QStringList({ staleOther, "export.txt" }));
}
