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

#include <acl/libacl.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/resource.h>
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
    // The run's own report file (ctest, CI) is root's: the child would fail
    // writing it after its test passed. Its result comes back through its output.
    env.remove(QStringLiteral("GTEST_OUTPUT"));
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

// An extended attribute's value, or "<none>".
QByteArray attribute(const QString &path, const char *name)
{
    char value[256];
    const ssize_t n = ::lgetxattr(native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, n);
}

// The file's access ACL as text ("user::rw-\nuser:nobody:r--\n..."), or "<none>".
QByteArray aclText(const QString &path)
{
    acl_t acl = ::acl_get_file(native(path).constData(), ACL_TYPE_ACCESS);
    if (!acl)
        return "<none>";
    char *text = ::acl_to_text(acl, nullptr);
    const QByteArray out(text ? text : "<none>");
    ::acl_free(text);
    ::acl_free(acl);
    return out;
}

bool setAcl(const QString &path, const char *text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t acl = ::acl_from_text(text);
    if (!acl)
        return false;
    const bool ok = ::acl_set_file(native(path).constData(), type, acl) == 0;
    ::acl_free(acl);
    return ok;
}

// For a failure message: what a large content is, not the content.
std::string describe(const QByteArray &content)
{
    if (content.isEmpty())
        return "empty";
    return std::to_string(content.size()) + " bytes from '" + content.front() + "' to '" + content.back() + "'";
}

// A copy of the old content that a save in place kept beside the file.
bool isKeptCopy(const QString &name)
{
    return name.contains(QStringLiteral(".ombrix-old"));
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

// Two saves in place of one file at once (here: two processes, a file with a
// second name) take turns: the file is always one save's whole text.
TEST(SafeFileWriterTest, TwoSavesInPlaceAtOnceNeverMix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.bin");
    make(path, "old", 0644);
    ASSERT_EQ(::link(native(path).constData(), native(dir.filePath("second.bin")).constData()), 0);
    // Of two lengths, so that a cut or a mixed file cannot pass for either.
    const QByteArray texts[2] = { QByteArray(8 << 20, 'a'), QByteArray(6 << 20, 'b') };
    for (int round = 0; round < 4; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t children[2] = { -1, -1 };
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            if (children[i] == 0) {
                ::close(gate[1]);
                char c = 0;
                // Both start when the parent closes the pipe.
                [[maybe_unused]] const ssize_t n = ::read(gate[0], &c, 1);
                bool ok = true;
                for (int k = 0; k < 3 && ok; ++k)
                    ok = SafeFileWriter::writeFile(path, texts[i]);
                ::_exit(ok ? 0 : 1);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (const pid_t child : children) {
            ASSERT_GT(child, 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save reports success";
        }
        const QByteArray now = readAll(path);
        EXPECT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ": " << describe(now);
        EXPECT_EQ(entries(dir.path()), QStringList({ "second.bin", "shared.bin" }));
    }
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

// The folder of the file is swapped for a link to another folder between open()
// and the commit: every step still acts in the folder that was resolved, and
// no temporary is left in either.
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

    // A library given the temporary's path writes where the path now leads: the
    // save sees that its temporary was not written and fails, the file untouched.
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
        EXPECT_FALSE(w.commit());
        EXPECT_EQ(w.reason(), QStringLiteral("the folder was replaced while the file was being saved"));
        EXPECT_EQ(readAll(dir.filePath("moved/f.txt")), "old");
        EXPECT_EQ(entries(dir.filePath("moved")), QStringList({ "f.txt" }));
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
