// Who reaches the AS/400 host stand-in's server, and the database monitor API,
// which acts for its caller only.
#include "DevhostTest.h"
#include "EventWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <unistd.h>

// Only the user who started the stand-in reaches its server through the socket:
// another local account can neither enter the socket folder nor be the
// superuser, and the program's role needs its password there as everywhere.
// The server's own rules are tried apart from the folder's mode, through a link
// to the socket in a folder anyone may enter.
TEST_F(DevhostTest, OnlyTheStarterReachesTheServerThroughTheSocket)
{
    const QString socketFolder = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_SOCK"));
    const QString port = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT"));
    const QString db = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB"));
    ASSERT_FALSE(socketFolder.isEmpty() || port.isEmpty() || db.isEmpty())
        << "devhost/start names no socket in " << OdbcTestEnv::hostEnvFile().toStdString();
    const QFileInfo folder(socketFolder);
    EXPECT_FALSE(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
        << "others may enter " << socketFolder.toStdString();

    // Another account: runuser as root, else sudo without a password.
    QStringList asNobody;
    if (geteuid() == 0)
        asNobody = { QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--") };
    else if (QProcess::execute(QStringLiteral("sudo"),
                 { QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("true") })
        == 0)
        asNobody = { QStringLiteral("sudo"), QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("nobody"),
            QStringLiteral("--") };
    else
        GTEST_SKIP() << "this account cannot run a program as nobody";

    // The same socket, reached through a folder that anyone may enter.
    QTemporaryDir openFolder;
    ASSERT_TRUE(openFolder.isValid());
    ASSERT_TRUE(QFile::setPermissions(openFolder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString socketName = QStringLiteral("/.s.PGSQL.") + port;
    ASSERT_EQ(::link(QFile::encodeName(socketFolder + socketName).constData(),
                  QFile::encodeName(openFolder.path() + socketName).constData()),
        0)
        << "cannot link the socket into " << openFolder.path().toStdString() << ": " << std::strerror(errno);

    // psql's answer to "select current_user" through a socket folder, or its error.
    auto connectAs = [&](const QStringList &prefix, const QString &socketDir, const QString &role,
                         const QString &password) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGHOST", "PGUSER" })
            env.remove(QString::fromLatin1(name));
        if (!password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), password);
        // A logon that never answers is a fault, bounded as the suite bounds one.
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"),
            QString::number(std::chrono::duration_cast<std::chrono::seconds>(eventwait::kLimit).count()));
        QStringList command = prefix;
        command << QStringLiteral("psql") << QStringLiteral("-X") << QStringLiteral("-w") << QStringLiteral("-At")
                << QStringLiteral("-h") << socketDir << QStringLiteral("-p") << port << QStringLiteral("-U") << role
                << QStringLiteral("-d") << db << QStringLiteral("-c") << QStringLiteral("select current_user");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QStringLiteral("/"));
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(eventwait::kLimitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    };
    const struct
    {
        bool starter;
        bool linked; // through the open folder's link
        QString role;
        QString password;
        QString answer; // empty: the connection is refused
    } cases[] = {
        { true, false, QStringLiteral("postgres"), QString(), QStringLiteral("postgres") },
        { true, false, user(), password(), user() },
        { true, false, user(), QString(), QString() },
        { false, false, QStringLiteral("postgres"), QString(), QString() },
        { false, false, user(), QString(), QString() },
        { false, false, user(), password(), QString() },
        // Past the folder, the server itself never lets nobody be the superuser, nor a role without its password.
        { false, true, QStringLiteral("postgres"), QString(), QString() },
        { false, true, QStringLiteral("postgres"), password(), QString() },
        { false, true, user(), QString(), QString() },
        { false, true, user(), password(), user() },
    };
    for (const auto &c : cases) {
        const QString answer = connectAs(
            c.starter ? QStringList() : asNobody, c.linked ? openFolder.path() : socketFolder, c.role, c.password);
        const std::string what = (c.starter ? "the starter as " : "nobody as ") + c.role.toStdString()
            + (c.password.isEmpty() ? " without a password" : " with the password")
            + (c.linked ? " through the open folder: " : ": ") + answer.toStdString();
        if (c.answer.isEmpty())
            EXPECT_TRUE(answer.startsWith(QLatin1String("failed: "))) << what;
        else
            EXPECT_EQ(answer, c.answer) << what;
    }
    // Nor does a user reach the superuser through the server's own socket, by
    // the link the job log's autonomous messages take.
    const std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    for (const QString &password : { QString(), QStringLiteral(" password=x") })
        EXPECT_FALSE(
            guest->exec(QStringLiteral("select qsysjob.dblink_exec('dbname=%1 host=%2 port=%3 user=postgres%4', "
                                       "'alter role \"%5\" superuser')")
                            .arg(db, socketFolder, port, password,
                                OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")))))
            << password.toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from pg_catalog.pg_roles where rolsuper and rolname <> "
                                          "'postgres'"))
                  .toString(),
        "0");
}

// The database monitor API acts for its caller only: a user starts monitors for
// its own jobs and profile, and sees and ends only the monitors it started.
TEST_F(DevhostTest, TheMonitorApiActsOnTheCallersOwnMonitorsOnly)
{
    const std::unique_ptr<OdbcExec> guestConnection = openGuest();
    ASSERT_TRUE(guestConnection && guestConnection->connected());
    OdbcExec &guest = *guestConnection;
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    const QString date
        = QStringLiteral("2%1 ").arg(QCoreApplication::applicationPid() % 100000000, 8, 10, QLatin1Char('0'));
    struct Answer
    {
        bool ok = false;
        QString p14;
        QString error;
    };
    // One call of the API with a start stamp of this test; an end gets an end stamp.
    auto call = [&](OdbcExec &db, const QString &function, const QString &job, const QString &profile,
                    const QString &time) {
        const bool end = function == QLatin1String("08");
        const auto rows = db.query(
            QStringLiteral("{Call QIWS.QZDGDBPM ('%1','OMBRIX1','%2','0000000000000000010','0','QUSRSYS','1','%3',"
                           "'*LRU','%4','%5','%6','%7')}")
                .arg(function, job, profile, date, time, end ? date : QStringLiteral("         "),
                    end ? QStringLiteral("235959 ") : QStringLiteral("       ")));
        Answer a;
        a.ok = rows.size() == 1;
        a.p14 = a.ok ? rows[0].value(2).toString().trimmed() : QString();
        a.error = a.ok ? QString() : db.lastError();
        return a;
    };
    auto monitors = [&](OdbcExec &db, const QString &extra = QString()) {
        return db
            .scalar(
                QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where date_00001 = '%1'%2").arg(date, extra))
            .toInt();
    };
    auto active = [&](const QString &time) {
        return m_db
            ->scalar(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where date_00001 = '%1' and "
                                    "time_00001 = '%2'")
                         .arg(date, time))
            .toString();
    };
    const QString programJob = m_db->scalar(QStringLiteral("select qsys.job_ident()")).toString();
    const QString guestJob = guest.scalar(QStringLiteral("select qsys.job_ident()")).toString();
    ASSERT_EQ(programJob.size(), 26) << m_db->lastError().toStdString();
    ASSERT_EQ(guestJob.size(), 26) << guest.lastError().toStdString();

    // The program user's monitor, on its own job.
    ASSERT_TRUE(call(*m_db, QStringLiteral("07"), programJob, user(), QStringLiteral("101010 ")).ok)
        << m_db->lastError().toStdString();
    EXPECT_EQ(monitors(*m_db), 1);

    // The guest neither sees nor ends it.
    EXPECT_EQ(monitors(guest), 0) << guest.lastError().toStdString();
    const Answer end = call(guest, QStringLiteral("08"), programJob, QString(), QStringLiteral("101010 "));
    ASSERT_TRUE(end.ok) << end.error.toStdString();
    EXPECT_EQ(end.p14, "1");
    EXPECT_EQ(active(QStringLiteral("101010 ")), "Y");

    // Nor does it start one for another user's job or profile.
    const QString spoofedUser = programJob.left(10) + guestJob.mid(10, 10) + programJob.right(6);
    const struct
    {
        QString job;
        QString profile;
        QString message;
    } refused[] = {
        { programJob, guestUid,
            QStringLiteral("CPF1344 Not authorized to control job %1/%2/QZDASOINIT.")
                .arg(programJob.right(6), programJob.mid(10, 10).trimmed()) },
        { spoofedUser, guestUid, QStringLiteral("CPF1344 Not authorized to control job") },
        { guestJob, user(), QStringLiteral("CPF2217 Not authorized to user profile %1.").arg(user().toUpper()) },
    };
    for (const auto &r : refused) {
        const Answer a = call(guest, QStringLiteral("07"), r.job, r.profile, QStringLiteral("202020 "));
        EXPECT_FALSE(a.ok) << r.job.toStdString() << " " << r.profile.toStdString();
        EXPECT_TRUE(a.error.contains(r.message)) << a.error.toStdString();
    }
    EXPECT_EQ(monitors(guest), 0);
    EXPECT_EQ(monitors(*m_db), 1);
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from qsysjob.joblog where job = pg_backend_pid() and "
                                         "msgid = 'CPF1344' and msgtype = '*ESCAPE'"))
                  .toInt(),
        2);

    // Its own monitor it starts, on its own job or on the calling one, sees and ends;
    // the program user neither sees nor ends it.
    for (const QString &job : { guestJob, QString() }) {
        const Answer a = call(guest, QStringLiteral("07"), job, guestUid.toLower(), QStringLiteral("303030 "));
        EXPECT_TRUE(a.ok) << a.error.toStdString();
    }
    EXPECT_EQ(monitors(guest), 2);
    EXPECT_EQ(monitors(guest, QStringLiteral(" and user_00001 = '%1'").arg(guestUid.left(10))), 2);
    EXPECT_EQ(monitors(*m_db), 1);
    EXPECT_EQ(call(*m_db, QStringLiteral("08"), programJob, QString(), QStringLiteral("303030 ")).p14, "1");
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where date_00001 = '%1' and "
                                         "active0001 = 'Y'")
                              .arg(date))
                  .toInt(),
        2);
    const Answer own = call(guest, QStringLiteral("08"), guestJob, QString(), QStringLiteral("303030 "));
    EXPECT_EQ(own.p14, "0") << own.error.toStdString();
    EXPECT_EQ(guest
                  .scalar(QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where date_00001 = '%1' and "
                                         "active0001 = 'N'")
                              .arg(date))
                  .toInt(),
        2);
    const Answer mine = call(*m_db, QStringLiteral("08"), programJob, QString(), QStringLiteral("101010 "));
    EXPECT_EQ(mine.p14, "0") << mine.error.toStdString();
    EXPECT_EQ(active(QStringLiteral("101010 ")), "N");
}
