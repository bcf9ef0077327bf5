// The host's second user logs on through the program's own logon, typed in
// lower case as users do, and works in its own job: it reads its own job log,
// catalog and database monitor, never the program user's, nor the catalog of a
// library it may not use.
#include "CatalogModel.h"
#include "CatalogTestSession.h"
#include "DatabaseConnection.h"
#include "HostOdbcTest.h"
#include "HostProgramBeforeLogon.h"
#include "HostServices.h"
#include "IHostJobLog.h"
#include "LibDef.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "ScriptedUserPrompt.h"
#include "WYKJobLog.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Windows.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString qcmdexc(const QString &command)
{
    QString doubled = command;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("call qsys.qcmdexc('%1', %2)").arg(doubled).arg(command.size());
}

} // namespace

// The program before its logon in AS/400 mode, and the program user at work in
// a job of its own on the same host.
class GuestLogonTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_guest = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
        m_guestPassword = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"));
        ASSERT_FALSE(m_guest.isEmpty()) << "devhost/start names no second user in "
                                        << OdbcTestEnv::hostEnvFile().toStdString();
        ASSERT_NO_FATAL_FAILURE(app.open());

        m_program = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_program->connected()) << m_program->lastError().toStdString();
    }
    void TearDown() override
    {
        if (m_program && !m_programMonitor.isEmpty())
            m_program->exec(monitorCall(QStringLiteral("08"), m_programJob, QString()));
        app.close([this](AdoConnection &main) {
            if (!m_guestLibrary.isEmpty())
                main.Execute(QStringLiteral("drop schema if exists %1 cascade").arg(m_guestLibrary));
        });
        HostOdbcTest::TearDown();
    }

    // The monitor API's call with this test's start stamp.
    QString monitorCall(const QString &function, const QString &job, const QString &profile) const
    {
        return QStringLiteral("{Call QIWS.QZDGDBPM ('%1','OMBRIX1','%2','0000000000000000010','0','QUSRSYS','1','%3',"
                              "'*LRU','%4','121212 ','%4','121213 ')}")
            .arg(function, job, profile, m_stamp);
    }

    HostProgramBeforeLogon app;
    ScriptedUserPrompt prompt;
    QString m_guest;
    QString m_guestPassword;
    QString m_guestLibrary;
    std::unique_ptr<OdbcExec> m_program;
    QString m_programJob;
    QString m_programMonitor;
    const QString m_stamp
        = QStringLiteral("3%1 ").arg(QCoreApplication::applicationPid() % 100000000, 8, 10, QLatin1Char('0'));
};

TEST_F(GuestLogonTest, TheGuestTypedInLowerCaseLogsOnAndSeesItsOwnJobOnly)
{
    // The program user's job: a message in its log and a monitor of its own.
    ASSERT_TRUE(m_program->exec(qcmdexc(QStringLiteral("SNDMSG MSG('for the program user only')"))))
        << m_program->lastError().toStdString();
    m_programJob = m_program->scalar(QStringLiteral("select qsys.job_ident()")).toString();
    ASSERT_EQ(m_programJob.size(), 26) << m_program->lastError().toStdString();
    ASSERT_TRUE(m_program->exec(monitorCall(QStringLiteral("07"), m_programJob, user())))
        << m_program->lastError().toStdString();
    m_programMonitor = m_program
                           ->scalar(QStringLiteral("select trim(saved00001) from qusrsys.qaugdbpmd2 where "
                                                   "date_00001 = '%1'")
                                        .arg(m_stamp))
                           .toString();
    ASSERT_FALSE(m_programMonitor.isEmpty()) << m_program->lastError().toStdString();

    // The logon folds the user to the host's profile name, which the stand-in knows.
    ASSERT_TRUE(frmODBCLogon::logOnWith(dsn(), QStringLiteral(" ") + m_guest.toLower(), m_guestPassword))
        << (prompt.questions().isEmpty() ? std::string() : prompt.questions().constLast().text.toStdString());
    Session &s = *app.catalog.session;
    EXPECT_EQ(s.logon().LogonUser, m_guest.toUpper());
    const AdoConnectionPtr main = s.MainConnection();
    ASSERT_TRUE(main && main->State());
    EXPECT_EQ(firstColumnTexts(main, QStringLiteral("select session_user")), QStringList({ m_guest }));
    EXPECT_EQ(s.job().HostJobUser.trimmed(), m_guest.left(10));
    ASSERT_EQ(s.job().HostJobNumber.trimmed().size(), 6);
    EXPECT_NE(s.job().HostJobNumber, m_programJob.right(6));

    // Its job log: the program's mirror holds the guest's own connect message
    // and nothing of the program user's job.
    auto *log = dynamic_cast<WYKJobLog *>(Windows::service<IHostJobLog>());
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->JobLogAvailable());
    main->Execute(qcmdexc(QStringLiteral("SNDMSG MSG('the guest at work')")));
    log->RJobLog(s.job().HostJobUser, s.job().HostJobName, s.job().HostJobNumber);
    const QStringList mirrored
        = firstColumnTexts(s.LocalConnection(), QStringLiteral("select Message from TempJobLog"));
    EXPECT_TRUE(mirrored.contains(QStringLiteral("the guest at work"))) << mirrored.join('\n').toStdString();
    EXPECT_EQ(mirrored.filter(QStringLiteral("User %1 from client").arg(m_guest)).size(), 1)
        << mirrored.join('\n').toStdString();
    EXPECT_FALSE(mirrored.contains(QStringLiteral("for the program user only")));
    // Asked for the program user's job by its number, the log programs answer with the guest's own.
    log->RJobLog(user(), QStringLiteral("QZDASOINIT"), m_programJob.right(6));
    EXPECT_FALSE(firstColumnTexts(s.LocalConnection(), QStringLiteral("select Message from TempJobLog"))
                     .contains(QStringLiteral("for the program user only")));

    // Its catalog: a library of its own, listed by the program's catalog load.
    m_guestLibrary = QStringLiteral("GL%1").arg(QCoreApplication::applicationPid() % 100000);
    main->Execute(QStringLiteral("create schema %1").arg(m_guestLibrary));
    main->Execute(QStringLiteral("create table %1.mine (n integer)").arg(m_guestLibrary));
    const LibDefPtr lib = GetLibrary(m_guestLibrary);
    EXPECT_EQ(tableNames(lib->Tables()), QStringList({ QStringLiteral("MINE") }))
        << (lib->LoadError() ? lib->LoadError()->description().toStdString() : std::string());
    ASSERT_NE(lib->Table(QStringLiteral("MINE")), nullptr);
    EXPECT_EQ(firstColumnTexts(main,
                  QStringLiteral("select trim(table_owner) from qsys2.systables where table_schema = '%1'")
                      .arg(m_guestLibrary)),
        QStringList({ m_guest }));
    // A library it may not use shows it no tables, though the program user sees them.
    const LibDefPtr refused = GetLibrary(QStringLiteral("CATDEMO"));
    EXPECT_EQ(tableNames(refused->Tables()), QStringList())
        << (refused->LoadError() ? refused->LoadError()->description().toStdString() : std::string());
    EXPECT_FALSE(
        m_program->query(QStringLiteral("select 1 from qsys2.systables where table_schema = 'CATDEMO'")).isEmpty());

    // Its database monitor: the program starts it for the guest's job, and the
    // guest sees that one and not the program user's.
    log->StartDatabaseMonitor();
    EXPECT_TRUE(log->MonitorOn());
    const QString file = log->CurrentMonitorFile();
    EXPECT_TRUE(file.startsWith(QLatin1String("QUSRSYS/QZG"))) << file.toStdString();
    // Of the monitor records it reads only its own (other tests' guests may have left some).
    const QStringList seen = firstColumnTexts(main, QStringLiteral("select trim(saved00001) from qusrsys.qaugdbpmd2"));
    EXPECT_TRUE(seen.contains(file)) << seen.join(' ').toStdString();
    EXPECT_FALSE(seen.contains(m_programMonitor)) << seen.join(' ').toStdString();
    EXPECT_EQ(firstColumnTexts(main, QStringLiteral("select distinct trim(user_00001) from qusrsys.qaugdbpmd2")),
        QStringList({ m_guest.left(10) }));
    // Ending the program user's monitor with its stamp changes nothing.
    EXPECT_FALSE(firstColumnTexts(main, monitorCall(QStringLiteral("08"), m_programJob, QString())).isEmpty());
    EXPECT_EQ(m_program
                  ->scalar(QStringLiteral("select active0001 from qusrsys.qaugdbpmd2 where trim(saved00001) = '%1'")
                               .arg(m_programMonitor))
                  .toString(),
        "Y");
    // The program user, for its part, sees its own monitor and not the guest's.
    EXPECT_EQ(
        m_program
            ->scalar(QStringLiteral("select count(*) from qusrsys.qaugdbpmd2 where trim(saved00001) = '%1'").arg(file))
            .toString(),
        "0");
}
