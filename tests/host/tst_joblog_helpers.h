/*
 * Shared support for the job log tests. It wraps CL commands in calls to qsys.qcmdexc, reads the
 * first column of any query on the local or main connection, and records WYKJobLog's signals as
 * lists of strings. The fixture opens a local work database in a temporary directory plus the
 * program's main and ODBC host connections, then reads the job identity. Tests call send() to put
 * messages into the main connection's job log, then compare EventLog's lists with host() and
 * local() results.
 */
#pragma once
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "HostServices.h"
#include "HostSessionTest.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "ScriptedUserPrompt.h"
#include "WYKJobLog.h"
#include "frmMain.h"
#include "myJobLog.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Windows.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <gtest/gtest.h>

// The job log test's sources share these: its includes, host commands and reads,
// the mirror's event record and the fixture with the program's connections.
using namespace Ombrix40MainMod;

inline QString qcmdexc(const QString &command)
{
    // Quotes are doubled to fit the SQL literal, but the length passed is that of the undoubled
    // command, e.g. SNDMSG MSG('a') is sent as 'SNDMSG MSG(''a'')', 15.
    QString doubled = command;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("call qsys.qcmdexc('%1', %2)").arg(doubled).arg(command.size());
}

inline QList<QVariant> firstColumn(const AdoConnectionPtr &connection, const QString &sql)
{
    // Field 0 of each row until Eof; an empty result gives an empty list, so callers' value(0)
    // yields an invalid QVariant.
    QList<QVariant> out;
    auto rs = AdoRecordset::create();
    rs->Open(sql, connection);
    while (!rs->Eof()) {
        out << rs->Fields().Item(0).Value();
        rs->MoveNext();
    }
    rs->Close();
    return out;
}

// Records the mirror's events as one line each, in the order they come.
struct EventLog
{
    explicit EventLog(WYKJobLog &log)
    {
        // The lambdas capture this, so the EventLog must live as long as the log may still emit.
        QObject::connect(&log, &WYKJobLog::JobLogRefreshStarted, [this] { events << "Started"; });
        QObject::connect(&log, &WYKJobLog::JobLogRefreshCompleted, [this] { events << "Completed"; });
        QObject::connect(&log, &WYKJobLog::NewJobLogMsg, [this, &log] {
            events << "New";
            // Read while the signal runs, so it shows which mirror row is current during each new
            // message.
            current << log.JobLogMsg()->Fields().Item(QStringLiteral("LastMessageNumber")).Value().toString();
        });
        QObject::connect(&log, &WYKJobLog::NewMessageWithData,
            [this](const QString &id, const QString &number, const QString &data) {
                events << "Data";
                keys << number;
                // Trimmed so ids compare with plain message ids such as CPIAD02.
                ids << id.trimmed();
                datas << data;
            });
    }
    void clear()
    {
        events.clear();
        keys.clear();
        ids.clear();
        datas.clear();
        current.clear();
    }
    QStringList events, keys, ids, datas, current;
};

// The program's two host connections and a local work database of its own.
class WYKJobLogTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // Without a working base session there is nothing to connect, so the rest is skipped.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // The database file lives in the per-test temporary directory, so no test sees another's
        // mirror.
        session->setLocalConnection(AdoLocalDatabase::openOrCreate(m_dir.filePath(AdoLocalDatabase::fileName())));
        openMainConnection();
        ASSERT_TRUE(openOdbcConnection());
        // The job identity as the program reads it at logon.
        GetServerInfo();
        // The tests pass this six-character number to the log's read calls.
        ASSERT_EQ(job().HostJobNumber.size(), 6);
    }

    void TearDown() override
    {
        // Closed only when open, then cleared before the base teardown runs.
        if (const AdoConnectionPtr local = session->LocalConnection(); local && local->State())
            local->Close();
        session->setLocalConnection(nullptr);
        HostSessionTest::TearDown();
    }

    const HostJob &job() { return session->job(); }

    // A message in the main connection's job log.
    void send(const QString &text)
    {
        // The text goes inside CL quotes unchanged, so callers double any quote they want shown.
        session->MainConnection()->Execute(qcmdexc(QStringLiteral("SNDMSG MSG('%1')").arg(text)));
    }

    QList<QVariant> local(const QString &sql) { return firstColumn(session->LocalConnection(), sql); }
    QList<QVariant> host(const QString &sql) { return firstColumn(session->MainConnection(), sql); }
    QString jobAttribute(const QString &attr)
    {
        const auto v
            = host(QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid() and attr = %1")
                       .arg(QLatin1Char('\'') + attr + QLatin1Char('\'')));
        // An attribute with no row reads as an empty string.
        return v.isEmpty() ? QString() : v.first().toString();
    }
    QString option(const QString &parm)
    {
        // Reads the job's QTEMP copy of QAQQINI; a parameter with no row gives an empty string.
        const auto v = host(QStringLiteral("select trim(qqval) from qtemp.qaqqini where qqparm = '%1'").arg(parm));
        return v.isEmpty() ? QString() : v.first().toString();
    }

    QTemporaryDir m_dir;
};
