#pragma once
// What the safe-file tests share: real files made and read back, their rights,
// attributes and ACLs, and a test run again as the unprivileged user "nobody".
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace safefiletest {

inline constexpr char FixtureVariable[] = "OMB_SAFEFILE_FIXTURE";

inline QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

inline struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(native(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

inline void make(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
    f.close();
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
}

inline QStringList entries(const QString &dir)
{
    QStringList out = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    out.sort();
    return out;
}

inline uid_t nobodyUid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

inline gid_t nobodyGid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

inline QString notWritable(const QString &path)
{
    return QStringLiteral("Cannot write \"%1\": the existing file is not writable").arg(path);
}

// Runs one test of this program again as "nobody"; its output on failure.
inline bool runAsNobody(const char *test, const QString &fixture, QString *output)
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
inline QByteArray attribute(const QString &path, const char *name)
{
    char value[256];
    const ssize_t n = ::lgetxattr(native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, n);
}

// The file's access ACL as text ("user::rw-\nuser:nobody:r--\n..."), or "<none>".
inline QByteArray aclText(const QString &path)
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

inline bool setAcl(const QString &path, const char *text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t acl = ::acl_from_text(text);
    if (!acl)
        return false;
    const bool ok = ::acl_set_file(native(path).constData(), type, acl) == 0;
    ::acl_free(acl);
    return ok;
}

// For a failure message: what a large content is, not the content.
inline std::string describe(const QByteArray &content)
{
    if (content.isEmpty())
        return "empty";
    return std::to_string(content.size()) + " bytes from '" + content.front() + "' to '" + content.back() + "'";
}

// A copy of the old content that a save in place kept beside the file.
inline bool isKeptCopy(const QString &name)
{
    return name.contains(QStringLiteral(".ombrix-old"));
}

// This host's name, as a lock file's maker records it.
inline QByteArray thisHost()
{
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// The id of a process that ran here and has ended.
inline pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A folder that "nobody" may use too.
struct SharedDir
{
    SharedDir() { ::chmod(native(dir.path()).constData(), 0777); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

struct User
{
    uid_t uid;
    gid_t gid;
};

inline User userNamed(const char *name, uid_t fallback)
{
    const passwd *pw = ::getpwnam(name);
    return pw ? User { pw->pw_uid, pw->pw_gid } : User { fallback, fallback };
}

// Runs work in a child process as user; what it returns comes back, or
// nothing when the child did not end within ms (killed then) or died.
inline std::optional<QString> runAs(const User &user, const std::function<QString()> &work, int ms = 20000)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(out[0]);
        if (user.uid != ::geteuid() && (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
            ::_exit(2);
        QByteArray said;
        try {
            said = work().toUtf8();
        } catch (const std::exception &e) {
            said = QByteArray("exception: ") + e.what();
        }
        for (qsizetype done = 0; done < said.size();) {
            const ssize_t n = ::write(out[1], said.constData() + done, size_t(said.size() - done));
            if (n <= 0)
                ::_exit(3);
            done += n;
        }
        ::_exit(0);
    }
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    QByteArray said;
    QDeadlineTimer deadline(ms);
    int status = 0;
    bool ended = false;
    // Woken by the child's words and by its exit, which closes the pipe; a
    // slice of the wait at most, for a child whose pipe something it started
    // still holds.
    bool open = true;
    const auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, n);
        if (n == 0)
            open = false;
    };
    while (!deadline.hasExpired()) {
        if (open) {
            pollfd p { out[0], POLLIN, 0 };
            ::poll(&p, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(50))));
            drain();
        } else {
            ::usleep(200);
        }
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    drain();
    ::close(out[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return QString::fromUtf8(said);
}

// Whether the file system of folder gives the inode number of a file removed
// and closed to the next file made there (ext4 does at once, tmpfs never).
inline bool reusesInodeNumbers(const QString &folder)
{
    const auto madeAndRemoved = [&](const char *name) -> ino_t {
        const QByteArray path = native(folder + u'/' + QLatin1String(name));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        struct stat st
        {
        };
        const bool looked = fd >= 0 && ::fstat(fd, &st) == 0;
        if (fd >= 0)
            ::close(fd);
        ::unlink(path.constData());
        return looked ? st.st_ino : 0;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ino_t first = madeAndRemoved(".reuse-first");
        if (first != 0 && madeAndRemoved(".reuse-second") == first)
            return true;
    }
    return false;
}

// A temporary folder on a file system that gives freed inode numbers again,
// for the cases whose fault (a file known by a number kept past its close)
// shows only there: TMPDIR's where it does, else one in the system's other
// temporary folders (/var/tmp, /tmp), as TMPDIR is tmpfs on many systems. Never
// in the build tree, which may be read-only. reuses() false: no folder here
// does, and such a case cannot show that fault; the test is skipped, saying so.
class ReusingTemporaryDir
{
public:
    ReusingTemporaryDir()
    {
        QStringList tried;
        for (const QString &folder : { QDir::tempPath(), QStringLiteral("/var/tmp"), QStringLiteral("/tmp") }) {
            const QString real = QFileInfo(folder).canonicalFilePath();
            if (real.isEmpty() || tried.contains(real))
                continue;
            tried += real;
            auto dir = std::make_unique<QTemporaryDir>(real + QStringLiteral("/tst-XXXXXX"));
            if (!dir->isValid())
                continue;
            m_reuses = reusesInodeNumbers(dir->path());
            if (m_reuses || !m_dir)
                m_dir = std::move(dir);
            if (m_reuses)
                return;
        }
        if (!m_dir)
            m_dir = std::make_unique<QTemporaryDir>();
    }
    bool isValid() const { return m_dir->isValid(); }
    bool reuses() const { return m_reuses; }
    QString path() const { return m_dir->path(); }
    QString filePath(const QString &name) const { return m_dir->filePath(name); }
    // Why a test whose fault needs the reuse is skipped where none is to be had.
    static constexpr char NoReuse[]
        = "no temporary folder here (TMPDIR's, /var/tmp, /tmp) is on a file system that gives a freed inode number "
          "to the next file: a file known by a number kept past its close cannot be told from the right one here, "
          "and this test cannot show that";

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_reuses = false;
};

} // namespace safefiletest
