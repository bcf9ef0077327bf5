// One job's open unit of work stops no other job's logon on the AS/400 host
// stand-in: the stand-in's own bookkeeping (a new job's row, its first job-log
// message, the purge of ended jobs' state, the shared QTEMP names) runs in no
// unit of work of a user, and holds no lock past its own statement.
#include "DevhostLibraryTest.h"
#include "EventWait.h"
#include "TransactionJob.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class LogonTest : public DevhostLibraryTest
{
protected:
    LogonTest()
        : DevhostLibraryTest("DHL")
    {
    }

    // A job that has ended, leaving rows in the job store (its log, its QTEMP
    // file list) for the next new job to purge; its backend is gone when this returns.
    void endedJob(QString *endedPid = nullptr)
    {
        QString pid;
        {
            TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
            ASSERT_TRUE(job.connected());
            ASSERT_TRUE(job.exec(hostCommand(QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/ENDED)"))).ok);
            pid = job.scalar(QStringLiteral("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1"));
        }
        ASSERT_FALSE(pid.isEmpty());
        // The backend ends soon after its client disconnects; one that stays
        // would leave the rows unpurged, and the logons below would test nothing.
        const QString alive = QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid);
        ASSERT_TRUE(eventwait::until([&] { return m_db->scalar(alive).toInt() == 0; }))
            << "the ended job's backend " << pid.toStdString() << " is still there long after it disconnected";
        if (endedPid)
            *endedPid = pid;
    }
};

QString qcmdexc(const QString &command)
{
    QString call = command;
    return MakeQcmdexcCall(call, QStringLiteral("."));
}

// The program's logon as it runs it (the isolation statement, the job's log
// into QTEMP, where CPIAD02 names the job, the job-log programs), and the QTEMP
// file `outfile`: empty when every step answered, else the first failure.
QString logOn(TransactionJob &job, const QString &isolation, const QString &outfile)
{
    const auto failed = [](const QString &sql, const TransactionJob::Result &r) {
        return r.ok ? QString() : sql + QStringLiteral(": ") + r.message;
    };
    const QString steps[] = {
        QStringLiteral("set transaction isolation level ") + isolation,
        qcmdexc(QStringLiteral("QSYS/DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/QAUGDBJOBN) OUTMBR(*FIRST *REPLACE)")),
        qcmdexc(QStringLiteral("call KESTLIB/WYKrCUSP")),
        qcmdexc(QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/%1)").arg(outfile)),
    };
    for (const QString &sql : steps) {
        const TransactionJob::Result r = job.exec(sql);
        if (!r.ok)
            return failed(sql, r);
    }
    const QString number = job.scalar(
        QStringLiteral("SELECT char(SUBSTRING(QMHJOB, 21, 6), 6) FROM QTEMP.QAUGDBJOBN WHERE QMHMID = 'CPIAD02'"));
    if (number.isEmpty())
        return QStringLiteral("no CPIAD02 in the job's log");
    const QString user = job.scalar(QStringLiteral("SELECT CURRENT USER FROM SYSIBM.SYSDUMMY1"));
    const QString messages = job.scalar(
        QStringLiteral("SELECT COUNT(*) FROM KESTLIB.WYKRJOBL('QZDASOINIT', '%1', '%2', 0)").arg(user, number));
    return messages.toInt() > 0 ? QString() : QStringLiteral("WYKRJOBL found no message of job ") + number;
}

} // namespace

// A table of units of work held open (autocommit off, under *CS and *ALL): a
// first command, a CALL, a catalog read, DSPJOBLOG into a QTEMP file no job has
// made yet, the program's whole logon (Environment > Recycle Database Connection
// with "Use Autocommit?" cleared), and a first command on a connection to the
// server itself, past the front end. Against each, a new job of the guest and of
// the same user logs on, under autocommit and with it off, and makes the same
// QTEMP file: every step answers, within a lock wait of two seconds.
TEST_F(LogonTest, AHeldUnitOfWorkStopsNoOtherJobsLogon)
{
    ASSERT_TRUE(m_db->execAll({ lib("create table %1.t (id integer)"),
        lib("CREATE PROCEDURE %1.P () LANGUAGE SQL MODIFIES SQL DATA BEGIN INSERT INTO %1.T VALUES (1); END") }))
        << m_db->lastError().toStdString();
    const QString shortWait = QStringLiteral(";pqopt={options=-clock_timeout=2s}");
    const QString guest = guestConnectionString();
    ASSERT_FALSE(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")).isEmpty());
    const int pid = static_cast<int>(QCoreApplication::applicationPid() % 10000);
    int file = 0;
    enum class Held { FirstCommand, Call, CatalogRead, JobLog, Logon, ServerItself };
    for (const Held held :
        { Held::FirstCommand, Held::Call, Held::CatalogRead, Held::JobLog, Held::Logon, Held::ServerItself }) {
        for (const char *isolation : { "CS", "ALL" }) {
            if (held == Held::ServerItself && QByteArray(isolation) == "ALL")
                continue;
            SCOPED_TRACE(std::to_string(static_cast<int>(held)) + " " + isolation);
            // A QTEMP file no job has made yet.
            const QString outfile = QStringLiteral("L%1N%2").arg(pid).arg(++file);
            TransactionJob holder(connectionString());
            ASSERT_TRUE(holder.connected());
            ASSERT_TRUE(
                holder.exec(QStringLiteral("set transaction isolation level %1").arg(QLatin1String(isolation))).ok);
            ASSERT_TRUE(holder.commit());
            // Rows for the held job's first command to purge.
            ASSERT_NO_FATAL_FAILURE(endedJob());
            QProcess server;
            switch (held) {
            case Held::FirstCommand:
                ASSERT_TRUE(holder.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(30)"))).ok);
                break;
            case Held::Call:
                ASSERT_TRUE(holder.exec(lib("CALL %1.P()")).ok);
                break;
            case Held::CatalogRead:
                ASSERT_FALSE(
                    holder.scalar(lib("SELECT COUNT(*) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = '%1'")).isEmpty());
                break;
            case Held::JobLog:
                ASSERT_TRUE(
                    holder
                        .exec(hostCommand(QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/%1)").arg(outfile)))
                        .ok);
                break;
            case Held::Logon: {
                const QString failed = logOn(holder, QLatin1String(isolation), outfile);
                ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
                break;
            }
            case Held::ServerItself: {
                // psql on the server's own port: a job's first command in a unit of work there.
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("PGPASSWORD"), password());
                server.setProcessEnvironment(env);
                server.start(QStringLiteral("psql"),
                    { QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-q"), QStringLiteral("-At"),
                        QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")), QStringLiteral("-U"), user(),
                        QStringLiteral("-d"), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")) });
                ASSERT_TRUE(server.waitForStarted());
                server.write("BEGIN;\nCALL QSYS.QCMDEXC('CHGJOB DFTWAIT(30)', 0000000018.00000);\nSELECT 'held';\n");
                QByteArray answer;
                // psql's answer, whenever it comes: until it holds the word or psql has ended.
                eventwait::until([&] {
                    server.waitForReadyRead(100);
                    answer += server.readAllStandardOutput();
                    return answer.contains("held") || server.state() == QProcess::NotRunning;
                });
                ASSERT_TRUE(answer.contains("held")) << server.readAllStandardError().toStdString();
                break;
            }
            }
            for (const QString &who : { guest, connectionString() }) {
                for (const auto commit : { TransactionJob::Commit::Autocommit, TransactionJob::Commit::AtEnd }) {
                    TransactionJob next(who + shortWait, commit);
                    ASSERT_TRUE(next.connected());
                    const QString failed = logOn(next, QStringLiteral("CS"), outfile);
                    EXPECT_TRUE(failed.isEmpty()) << (who == guest ? "guest: " : "same user: ") << failed.toStdString();
                }
            }
            if (server.state() != QProcess::NotRunning) {
                server.closeWriteChannel();
                EXPECT_TRUE(server.waitForFinished(eventwait::kLimitMs)) << "psql did not end at its input's end";
            }
        }
    }
}

// A job's log is the job's from its start: rolling back its first unit of work
// takes none of it away, neither its first message CPIAD02 nor the messages of a
// command that failed in that unit of work.
TEST_F(LogonTest, TheJobLogOutlivesARollbackOfTheFirstUnitOfWork)
{
    TransactionJob job(connectionString());
    ASSERT_TRUE(job.connected());
    EXPECT_FALSE(job.exec(hostCommand(QStringLiteral("NOSUCHCMD"))).ok);
    ASSERT_TRUE(job.rollback());
    ASSERT_TRUE(job.exec(hostCommand(QStringLiteral("DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/JL)"))).ok);
    EXPECT_EQ(
        job.scalar(QStringLiteral("SELECT COUNT(*) FROM QTEMP.JL WHERE QMHMID = 'CPIAD02'")), QStringLiteral("1"));
    EXPECT_EQ(
        job.scalar(QStringLiteral("SELECT COUNT(*) FROM QTEMP.JL WHERE QMHMID = 'CPF0006'")), QStringLiteral("1"));
}

// A new job purges what a job that has ended left in the job store, and only
// that: WYKRJOBL of the ended job's number finds none of its messages (the
// CPIAD02 that names its number among them), of a job still connected all.
TEST_F(LogonTest, ANewJobPurgesTheStateOfJobsThatHaveEndedOnly)
{
    TransactionJob live(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(live.connected());
    const QString livePid = live.scalar(QStringLiteral("SELECT pg_backend_pid() FROM SYSIBM.SYSDUMMY1"));
    QString endedPid;
    ASSERT_NO_FATAL_FAILURE(endedJob(&endedPid));
    TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(job.connected());
    const QString user = job.scalar(QStringLiteral("SELECT CURRENT USER FROM SYSIBM.SYSDUMMY1"));
    ASSERT_FALSE(user.isEmpty());
    const struct
    {
        const char *what;
        QString pid;
        const char *messages;
    } jobs[] = { { "ended", endedPid, "0" }, { "connected", livePid, "1" } };
    for (const auto &j : jobs) {
        const QString number = QStringLiteral("%1").arg(j.pid.toInt() % 1000000, 6, 10, QLatin1Char('0'));
        EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM KESTLIB.WYKRJOBL('QZDASOINIT', '%1', '%2', 0) "
                                            "WHERE MSGID = 'CPIAD02' AND MSGDATA LIKE '%%2'")
                                 .arg(user, number)),
            QLatin1String(j.messages))
            << "the job " << j.what << ", " << number.toStdString();
    }
}
