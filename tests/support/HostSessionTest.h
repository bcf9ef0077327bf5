#pragma once
#include "EventWait.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "ScopedSession.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>

#include <memory>

// The program's state after a logon to the AS/400 host stand-in, in a Session
// of the test's own: AS/400 mode and the "." separator, and on request the ADO
// main connection and the ODBC connection with its environment. Both
// connections are closed at the end. Tests link the ODBC classes (ombODBC400)
// to use the ODBC connection.
class HostSessionTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        session->setAS400SpecificMode(true);
        session->setCatalogSeparator(QStringLiteral("."));
    }

    void TearDown() override
    {
        if (const AdoConnectionPtr main = session->MainConnection(); main && main->State() && !m_ownLibrary.isEmpty()) {
            try {
                main->Execute(QStringLiteral("drop schema ") + m_ownLibrary + QStringLiteral(" cascade"));
            } catch (const OmbError &) {
            }
        }
        if (const std::shared_ptr<odbccon> odbc = session->MainOdbcConnection())
            odbc->Disconnect();
        session->setOdbcConnection(nullptr, nullptr);
        if (const AdoConnectionPtr main = session->MainConnection(); main && main->State())
            main->Close();
        session->setMainConnection(nullptr);
        HostOdbcTest::TearDown();
    }

    // Ends the job of server process pid from outside, as an operator's ENDJOB
    // or a dropped line does, and waits until the server has let it go.
    static ::testing::AssertionResult endJob(OdbcExec &db, int pid)
    {
        if (!db.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)))
            return ::testing::AssertionFailure() << "the job (backend " << pid << ") could not be ended";
        if (!eventwait::until([&] {
                return db.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid))
                           .toInt()
                    == 0;
            }))
            return ::testing::AssertionFailure() << "the job (backend " << pid << ") did not end";
        return ::testing::AssertionSuccess();
    }

    // The main connection, which nearly every statement of the program uses.
    AdoConnectionPtr openMainConnection()
    {
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionString());
        session->setMainConnection(main);
        return main;
    }

    // The ODBC connection of the job log and of source-member saving; false
    // when the driver refused it.
    bool openOdbcConnection()
    {
        auto environment = std::make_shared<odbcenv>();
        environment->Sql_Init();
        const auto connection = odbccon::create();
        const bool ok = connection->DriverConnect(environment, nullptr, connectionString());
        session->setOdbcConnection(environment, connection);
        return ok;
    }

    // A library of the test's own, made on the main connection and named
    // prefix and the process id, so that tests run at once never share one;
    // dropped with all it holds at the end.
    QString makeOwnLibrary(const QString &prefix)
    {
        m_ownLibrary = prefix + QString::number(QCoreApplication::applicationPid() % 100000);
        session->MainConnection()->Execute(QStringLiteral("create schema ") + m_ownLibrary);
        return m_ownLibrary;
    }

    ScopedSession session;

private:
    QString m_ownLibrary;
};
