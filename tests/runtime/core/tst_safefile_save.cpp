// What a save keeps of the file it replaces: rights, links, owner, mode,
// attributes; what it refuses; the temporaries it leaves. On real files, as root
// and, through runuser, as the unprivileged user "nobody".
#include "UnwritableFile.h"
#include "tst_safefile_helpers.h"

#include <ombRuntime/SafeFileWriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace safefiletest;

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

namespace {

QString refusedLink(const QString &target, const QString &link)
{
    return QStringLiteral("Cannot write \"%1\": the link \"%2\" is not followed: it is in a folder that everyone may "
                          "write, and belongs neither to you nor to the folder's owner")
        .arg(target, link);
}

// A link to target made at path, owned by uid as if that user had made it.
void linkAs(const QString &target, const QString &path, uid_t uid)
{
    ASSERT_EQ(::symlink(native(target).constData(), native(path).constData()), 0) << path.toStdString();
    ASSERT_EQ(::lchown(native(path).constData(), uid, uid == 0 ? 0 : nobodyGid()), 0) << path.toStdString();
}

} // namespace

// As the kernel's fs.protected_symlinks (whatever it is set to here): in a
// sticky folder that everyone may write, a link is followed only when it is the
// saver's own or the folder owner's, at every step of a chain. Anyone may put a
// link there under the name of a file that another user is about to save.
TEST(SafeFileWriterTest, ALinkAnotherUserPutInAStickyFolderIsNotFollowed)
{
    const QString fixture = qEnvironmentVariable(FixtureVariable);
    if (::geteuid() != 0) {
        if (fixture.isEmpty())
            GTEST_SKIP() << "links of another user need root to set up";
        // As "nobody", in a sticky folder of root's: root's link is the
        // folder owner's, daemon's is a stranger's.
        const QString drop = fixture + QStringLiteral("/drop");
        QString error;
        EXPECT_TRUE(SafeFileWriter::writeFile(drop + QStringLiteral("/roots.sql"), "new", &error))
            << error.toStdString();
        EXPECT_EQ(readAll(fixture + QStringLiteral("/open/roots.txt")), "new");
        EXPECT_FALSE(SafeFileWriter::writeFile(drop + QStringLiteral("/daemons.sql"), "new", &error));
        EXPECT_EQ(error, refusedLink(drop + QStringLiteral("/daemons.sql"), drop + QStringLiteral("/daemons.sql")));
        EXPECT_EQ(readAll(fixture + QStringLiteral("/open/daemons.txt")), "old");
        return;
    }
    if (!fixture.isEmpty())
        FAIL() << "runuser left the test running as root";
    QTemporaryDir locked; // 0700: root's alone
    const QString secret = locked.filePath("secret.txt");
    make(secret, "secret", 0600);
    QTemporaryDir drop;
    ASSERT_EQ(::chmod(native(drop.path()).constData(), 01777), 0);
    const uid_t nobody = nobodyUid();
    linkAs(secret, drop.filePath("export.sql"), nobody);
    linkAs(locked.filePath("made.sql"), drop.filePath("new.sql"), nobody);
    linkAs(QStringLiteral("export.sql"), drop.filePath("chain.sql"), 0);
    linkAs(locked.filePath("mine.txt"), drop.filePath("mine.sql"), 0);
    struct Case
    {
        const char *name;
        const char *refused; // the link named, or nullptr where the save follows the chain
    };
    for (const Case &c : { Case { "export.sql", "export.sql" }, Case { "new.sql", "new.sql" },
             Case { "chain.sql", "export.sql" }, Case { "mine.sql", nullptr } }) {
        SCOPED_TRACE(c.name);
        const QString path = drop.filePath(QLatin1String(c.name));
        QString error;
        const bool saved = SafeFileWriter::writeFile(path, "root's export", &error);
        EXPECT_EQ(saved, c.refused == nullptr) << error.toStdString();
        if (c.refused) {
            EXPECT_EQ(error, refusedLink(path, drop.filePath(QLatin1String(c.refused))));
            EXPECT_EQ(SafeFileWriter::resolvedPath(path), drop.filePath(QLatin1String(c.refused)))
                << "the lock beside a file is never put where the link leads";
        }
    }
    EXPECT_EQ(readAll(secret), "secret");
    EXPECT_EQ(readAll(locked.filePath("mine.txt")), "root's export");
    EXPECT_EQ(entries(locked.path()), QStringList({ "mine.txt", "secret.txt" })) << "nothing was made where links led";
    EXPECT_EQ(entries(drop.path()), QStringList({ "chain.sql", "export.sql", "mine.sql", "new.sql" }));

    // The kernel's rule and no more: a link of the folder's owner, and any
    // link in a folder without the sticky bit, are followed.
    QTemporaryDir theirs;
    ASSERT_EQ(::chmod(native(theirs.path()).constData(), 01777), 0);
    ASSERT_EQ(::chown(native(theirs.path()).constData(), nobody, nobodyGid()), 0);
    QTemporaryDir open;
    ASSERT_EQ(::chmod(native(open.path()).constData(), 0777), 0);
    for (const QString &folder : { theirs.path(), open.path() }) {
        const QString target = locked.filePath(QFileInfo(folder).fileName());
        linkAs(target, folder + QStringLiteral("/link.sql"), nobody);
        QString error;
        EXPECT_TRUE(SafeFileWriter::writeFile(folder + QStringLiteral("/link.sql"), "followed", &error))
            << error.toStdString();
        EXPECT_EQ(readAll(target), "followed");
    }

    if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        GTEST_SKIP() << "runuser (util-linux) is not installed";
    SharedDir shared;
    ASSERT_TRUE(QDir(shared.dir.path()).mkdir("drop"));
    ASSERT_TRUE(QDir(shared.dir.path()).mkdir("open"));
    ASSERT_EQ(::chmod(native(shared.path("drop")).constData(), 01777), 0);
    ASSERT_EQ(::chmod(native(shared.path("open")).constData(), 0777), 0);
    for (const char *name : { "open/roots.txt", "open/daemons.txt" }) {
        make(shared.path(name), "old", 0666);
    }
    linkAs(shared.path("open/roots.txt"), shared.path("drop/roots.sql"), 0);
    const QString daemons = shared.path("drop/daemons.sql");
    ASSERT_EQ(::symlink(native(shared.path("open/daemons.txt")).constData(), native(daemons).constData()), 0);
    ASSERT_EQ(::lchown(native(daemons).constData(), 1, 1), 0);
    QString output;
    EXPECT_TRUE(
        runAsNobody("SafeFileWriterTest.ALinkAnotherUserPutInAStickyFolderIsNotFollowed", shared.dir.path(), &output))
        << output.toStdString();
}

// An append-only folder (chattr +a) takes a new name but lets none go: a
// temporary could be neither renamed over the file nor removed, and would stay
// there holding the new text. The save is refused before anything is written.
TEST(SafeFileWriterTest, AnAppendOnlyFolderIsRefusedBeforeAnythingIsWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "setting a folder's append-only flag needs root";
    QTemporaryDir dir;
    make(dir.filePath("old.txt"), "old", 0644);
    const QByteArray folder = native(dir.path());
    const auto setAppendOnly = [&](bool on) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    if (!setAppendOnly(true))
        GTEST_SKIP() << "this file system has no append-only flag: " << std::strerror(errno);
    const QString expected = QStringLiteral("the folder \"%1\" is append-only: no file in it can be replaced")
                                 .arg(QFileInfo(SafeFileWriter::resolvedPath(dir.filePath("old.txt"))).path());
    for (const char *name : { "old.txt", "new.txt" }) {
        SafeFileWriter w(dir.filePath(QLatin1String(name)));
        EXPECT_FALSE(w.open()) << name;
        EXPECT_EQ(w.reason(), expected) << name;
        EXPECT_FALSE(w.commit()) << name;
    }
    const QStringList left = entries(dir.path());
    EXPECT_TRUE(setAppendOnly(false));
    EXPECT_EQ(left, QStringList({ "old.txt" })) << "nothing is left that no one could remove";
    EXPECT_EQ(readAll(dir.filePath("old.txt")), "old");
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
    // Old content a killed save in place kept beside the file is the user's: no
    // later save removes it.
    const QString keptAside = QStringLiteral("export.txt.ombrix-old");
    make(dir.filePath(keptAside), "older", 0600);

    SafeFileWriter running(path);
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("running"));
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(path, "next", &error)) << error.toStdString();
    left = entries(dir.path());
    EXPECT_FALSE(left.contains(stale));
    EXPECT_TRUE(left.contains(keptAside));
    EXPECT_TRUE(left.contains(staleOther)) << "another file's temporary is its own save's business";
    EXPECT_EQ(left.size(), 4) << "the running save's temporary stays: " << left.join(u' ').toStdString();
    ASSERT_TRUE(running.commit()) << running.errorString().toStdString();
    EXPECT_EQ(readAll(path), "running");
    EXPECT_EQ(entries(dir.path()), QStringList({ staleOther, "export.txt", keptAside }));
    EXPECT_EQ(readAll(dir.filePath(keptAside)), "older");
}

// Attributes and an ACL go with the new file: the save stays a rename (a new
// file), which a kill cannot cut.
TEST(SafeFileWriterTest, AttributesAndAnAclGoWithTheNewFile)
{
    QTemporaryDir dir;
    const QString tagged = dir.filePath("tagged.txt");
    make(tagged, "old", 0640);
    if (::setxattr(native(tagged).constData(), "user.omb.origin", "kept", 4, 0) != 0)
        GTEST_SKIP() << "this file system refuses user extended attributes: " << std::strerror(errno);
    ASSERT_EQ(::setxattr(native(tagged).constData(), "user.omb.empty", "", 0, 0), 0);
    if (!setAcl(tagged, "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---")) {
        if (errno == EOPNOTSUPP)
            GTEST_SKIP() << "this file system has no ACLs";
        FAIL() << "setting an ACL: " << std::strerror(errno);
    }
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::setxattr(native(tagged).constData(), "trusted.omb.root", "root's", 6, 0), 0);
    }
    const QByteArray acl = aclText(tagged);
    const struct stat before = statOf(tagged);
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(tagged, "new", &error)) << error.toStdString();
    const struct stat after = statOf(tagged);
    EXPECT_EQ(readAll(tagged), "new");
    EXPECT_NE(after.st_ino, before.st_ino) << "renamed, not written in place";
    EXPECT_EQ(attribute(tagged, "user.omb.origin"), "kept");
    EXPECT_EQ(attribute(tagged, "user.omb.empty"), "");
    if (root) {
        EXPECT_EQ(attribute(tagged, "trusted.omb.root"), "root's");
    }
    EXPECT_EQ(aclText(tagged), acl);
    EXPECT_TRUE(aclText(tagged).contains("user:nobody:rw-")) << aclText(tagged).toStdString();
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(entries(dir.path()), QStringList({ "tagged.txt" }));

    // A folder whose default ACL gives every new file one: a file that has none
    // is saved without one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    ASSERT_TRUE(setAcl(dir.filePath("shared"), "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT));
    const QString plain = dir.filePath("shared/plain.txt");
    make(plain, "old", 0640);
    ASSERT_TRUE(setAcl(plain, "u::rw-,g::r--,o::---"));
    ASSERT_EQ(::acl_extended_file(native(plain).constData()), 0);
    ASSERT_TRUE(SafeFileWriter::writeFile(plain, "new", &error)) << error.toStdString();
    EXPECT_EQ(readAll(plain), "new");
    EXPECT_EQ(::acl_extended_file(native(plain).constData()), 0) << aclText(plain).toStdString();
    EXPECT_EQ(statOf(plain).st_mode & 07777, 0640u);
}

// What the user may not give a new file keeps the file in place: a security
// attribute (set by root) that "nobody" may read but not set. The user's own
// attributes and ACL on a file of its own still go with a rename.
TEST(SafeFileWriterTest, AnAttributeTheUserCannotSetKeepsTheFileInPlace)
{
    const QString fixture = qEnvironmentVariable(FixtureVariable);
    if (::geteuid() == 0) {
        if (!fixture.isEmpty())
            FAIL() << "runuser left the test running as root";
        if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            GTEST_SKIP() << "runuser (util-linux) is not installed";
        SharedDir dir;
        for (const char *name : { "labelled.txt", "tagged.txt" }) {
            make(dir.path(name), "old", 0644);
            ASSERT_EQ(::chown(native(dir.path(name)).constData(), nobodyUid(), nobodyGid()), 0);
        }
        if (::setxattr(native(dir.path("labelled.txt")).constData(), "security.omb.label", "root's", 6, 0) != 0)
            GTEST_SKIP() << "this file system refuses security attributes: " << std::strerror(errno);
        QString output;
        EXPECT_TRUE(
            runAsNobody("SafeFileWriterTest.AnAttributeTheUserCannotSetKeepsTheFileInPlace", dir.dir.path(), &output))
            << output.toStdString();
        EXPECT_EQ(attribute(dir.path("labelled.txt"), "security.omb.label"), "root's");
        EXPECT_EQ(readAll(dir.path("labelled.txt")), "new");
        return;
    }
    if (fixture.isEmpty())
        GTEST_SKIP() << "a security attribute needs root to set";
    const QString labelled = fixture + QStringLiteral("/labelled.txt");
    const QString tagged = fixture + QStringLiteral("/tagged.txt");
    ASSERT_EQ(::setxattr(native(tagged).constData(), "user.omb.origin", "mine", 4, 0), 0) << std::strerror(errno);
    ASSERT_TRUE(setAcl(tagged, "u::rw-,u:root:rw-,g::r--,m::rw-,o::r--"));
    const ino_t labelledInode = statOf(labelled).st_ino;
    const ino_t taggedInode = statOf(tagged).st_ino;
    const QByteArray acl = aclText(tagged);
    QString error;
    ASSERT_TRUE(SafeFileWriter::writeFile(labelled, "new", &error)) << error.toStdString();
    ASSERT_TRUE(SafeFileWriter::writeFile(tagged, "new", &error)) << error.toStdString();
    EXPECT_EQ(statOf(labelled).st_ino, labelledInode) << "written in place";
    EXPECT_EQ(attribute(labelled, "security.omb.label"), "root's");
    EXPECT_NE(statOf(tagged).st_ino, taggedInode) << "renamed";
    EXPECT_EQ(attribute(tagged, "user.omb.origin"), "mine");
    EXPECT_EQ(aclText(tagged), acl);
    EXPECT_EQ(readAll(labelled), "new");
    EXPECT_EQ(readAll(tagged), "new");
    EXPECT_EQ(entries(fixture), QStringList({ "labelled.txt", "tagged.txt" }));
}

TEST(SafeFileWriterTest, AFolderSwappedForALinkBeforeTheCommitIsNotFollowed)
{
    enum class Way { Rename, InPlace, NewFile };
    for (const Way way : { Way::Rename, Way::InPlace, Way::NewFile }) {
        SCOPED_TRACE(int(way));
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("work"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
        const QString name = way == Way::NewFile ? QStringLiteral("new.txt") : QStringLiteral("f.txt");
        make(dir.filePath("other/" + name), "other's", 0644);
        QStringList expected = { name };
        if (way != Way::NewFile)
            make(dir.filePath("work/f.txt"), "old", 0644);
        if (way == Way::InPlace) {
            ASSERT_EQ(
                ::link(native(dir.filePath("work/f.txt")).constData(), native(dir.filePath("work/g.txt")).constData()),
                0);
            expected << QStringLiteral("g.txt");
        }
        SafeFileWriter w(dir.filePath("work/" + name));
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write("new"));
        ASSERT_EQ(::rename(native(dir.filePath("work")).constData(), native(dir.filePath("moved")).constData()), 0);
        ASSERT_EQ(::symlink("other", native(dir.filePath("work")).constData()), 0);
        const bool ok = way == Way::NewFile ? w.commitNew() : w.commit();
        EXPECT_TRUE(ok) << w.errorString().toStdString();
        EXPECT_EQ(readAll(dir.filePath("other/" + name)), "other's");
        EXPECT_EQ(readAll(dir.filePath("moved/" + name)), "new");
        if (way == Way::InPlace) {
            EXPECT_EQ(readAll(dir.filePath("moved/g.txt")), "new");
        }
        EXPECT_EQ(entries(dir.filePath("other")), QStringList({ name }));
        EXPECT_EQ(entries(dir.filePath("moved")), expected);
        EXPECT_EQ(entries(dir.path()), QStringList({ "moved", "other", "work" }));
    }

    // A library given the temporary's path writes through the folder's handle:
    // into the folder the save resolved, whatever its path names now.
    {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("work"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
        make(dir.filePath("work/f.txt"), "old", 0644);
        SafeFileWriter w(dir.filePath("work/f.txt"));
        const QString temp = w.temporaryPath();
        ASSERT_FALSE(temp.isEmpty());
        ASSERT_EQ(::rename(native(dir.filePath("work")).constData(), native(dir.filePath("moved")).constData()), 0);
        ASSERT_EQ(::symlink("other", native(dir.filePath("work")).constData()), 0);
        make(temp, "by name", 0600);
        EXPECT_TRUE(w.commit()) << w.errorString().toStdString();
        EXPECT_EQ(readAll(dir.filePath("moved/f.txt")), "by name");
        EXPECT_EQ(entries(dir.filePath("moved")), QStringList({ "f.txt" }));
        EXPECT_TRUE(entries(dir.filePath("other")).isEmpty());
    }

    // A save that fails after the swap removes its temporary where it made it.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("work"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    SafeFileWriter w(dir.filePath("work/f.txt"));
    ASSERT_TRUE(w.open());
    ASSERT_TRUE(w.write("new"));
    ASSERT_EQ(::rename(native(dir.filePath("work")).constData(), native(dir.filePath("moved")).constData()), 0);
    ASSERT_EQ(::symlink("other", native(dir.filePath("work")).constData()), 0);
    make(dir.filePath("moved/f.txt"), "made meanwhile", 0644);
    EXPECT_FALSE(w.commitNew());
    EXPECT_TRUE(w.targetExisted());
    EXPECT_EQ(readAll(dir.filePath("moved/f.txt")), "made meanwhile");
    EXPECT_EQ(entries(dir.filePath("moved")), QStringList({ "f.txt" }));
    EXPECT_TRUE(entries(dir.filePath("other")).isEmpty());
}

// withdraw() takes back the file its commitNew() put in place, and only that
// one: a file made at the name after that one was removed is another's, even
// where the file system gives it the removed file's inode number (ext4 does,
// at once, once no one holds the removed file open; tmpfs never does, so the
// folder is one on a file system that does). That another program makes its
// file between withdraw's judgement and its act is SafeRemovalTest's.
TEST(SafeFileWriterTest, WithdrawRemovesOnlyTheFileItPutInPlace)
{
    if (!ReusingTemporaryDir().reuses())
        GTEST_SKIP() << ReusingTemporaryDir::NoReuse;
    struct Case
    {
        const char *label;
        std::function<void(const QString &file)> meanwhile;
        bool withdrawn;
        QStringList left;
    };
    const std::vector<Case> cases = {
        { "nothing changed", [](const QString &) {}, true, {} },
        { "removed, and another file made at the name",
            [](const QString &file) {
                ASSERT_TRUE(QFile::remove(file));
                make(file, "another's", 0644);
            },
            false, { "new.txt" } },
        { "renamed away, and another file made at the name",
            [](const QString &file) {
                ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".moved")));
                make(file, "another's", 0644);
            },
            false, { "new.txt", "new.txt.moved" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ReusingTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("new.txt"));
        SafeFileWriter w(file);
        ASSERT_TRUE(w.open() && w.write("placed") && w.commitNew()) << w.errorString().toStdString();
        c.meanwhile(file);
        EXPECT_EQ(w.withdraw(), c.withdrawn);
        EXPECT_EQ(entries(dir.path()), c.left);
        if (!c.withdrawn) {
            EXPECT_EQ(readAll(file), "another's");
        }
    }
}

// A file the user may write in a folder the user may not write: a rename is
// impossible, and so is a copy of the old content beside it, so the save is
// refused, naming the folder. A new file there likewise.
TEST(SafeFileWriterTest, AFolderTheUserMayNotWriteIsNamed)
{
    const QString fixture = qEnvironmentVariable(FixtureVariable);
    QTemporaryDir own;
    QString base = fixture;
    if (::geteuid() == 0) {
        if (!fixture.isEmpty())
            FAIL() << "runuser left the test running as root";
        if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            GTEST_SKIP() << "runuser (util-linux) is not installed";
        SharedDir dir;
        ASSERT_TRUE(QDir(dir.dir.path()).mkdir("locked"));
        make(dir.path("locked/mine.txt"), "old", 0644);
        ASSERT_EQ(::chown(native(dir.path("locked/mine.txt")).constData(), nobodyUid(), nobodyGid()), 0);
        make(dir.path("locked/shared.txt"), "old", 0666);
        QString output;
        EXPECT_TRUE(runAsNobody("SafeFileWriterTest.AFolderTheUserMayNotWriteIsNamed", dir.dir.path(), &output))
            << output.toStdString();
        EXPECT_EQ(readAll(dir.path("locked/mine.txt")), "old");
        EXPECT_EQ(readAll(dir.path("locked/shared.txt")), "old");
        return;
    }
    if (base.isEmpty()) {
        // Without root: a folder of the user's own that it made read-only.
        base = own.path();
        ASSERT_TRUE(QDir(base).mkdir("locked"));
        make(base + QStringLiteral("/locked/mine.txt"), "old", 0644);
        make(base + QStringLiteral("/locked/shared.txt"), "old", 0666);
        ASSERT_EQ(::chmod(native(base + QStringLiteral("/locked")).constData(), 0555), 0);
    }
    const QString folder = QFileInfo(SafeFileWriter::resolvedPath(base + QStringLiteral("/locked/mine.txt"))).path();
    for (const char *name : { "mine.txt", "shared.txt", "new.txt" }) {
        const QString path = base + QStringLiteral("/locked/") + QLatin1String(name);
        QString error;
        EXPECT_FALSE(SafeFileWriter::writeFile(path, "new", &error)) << name;
        EXPECT_EQ(error, QStringLiteral("Cannot write \"%1\": the folder \"%2\" is not writable").arg(path, folder));
    }
    EXPECT_EQ(readAll(base + QStringLiteral("/locked/mine.txt")), "old");
    EXPECT_EQ(readAll(base + QStringLiteral("/locked/shared.txt")), "old");
    EXPECT_EQ(entries(base + QStringLiteral("/locked")), QStringList({ "mine.txt", "shared.txt" }));
    if (fixture.isEmpty())
        ::chmod(native(base + QStringLiteral("/locked")).constData(), 0755);
}
