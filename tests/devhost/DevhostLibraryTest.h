#pragma once
// A host stand-in test with a throw-away library of its own, named by the
// test's prefix and process so that runs side by side never meet.
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "ScratchLibrary.h"
#include <ombRuntime/ClText.h>

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <memory>

#include <sql.h>
#include <sqlext.h>

class DevhostLibraryTest : public HostOdbcTest
{
protected:
    explicit DevhostLibraryTest(const char *prefix)
        : m_prefix(QString::fromLatin1(prefix))
    {
    }
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_lib = scratchlibrary::name(m_prefix);
        m_db = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_db->connected()) << m_db->lastError().toStdString();
        ASSERT_TRUE(scratchlibrary::make(*m_db, m_lib)) << m_db->lastError().toStdString();
    }
    void TearDown() override
    {
        if (m_db) {
            m_db->exec(hostCommand(QStringLiteral("DLTF FILE(%1/SRC)").arg(m_lib)));
            scratchlibrary::drop(*m_db, m_lib);
            for (const QString &lib : std::as_const(m_extraLibs))
                scratchlibrary::drop(*m_db, lib);
        }
    }
    // The statement with %1 as this test's library.
    QString lib(const char *sql) const
    {
        const QString text = QString::fromUtf8(sql);
        return text.contains(QLatin1String("%1")) ? text.arg(m_lib) : text;
    }
    // The host command processor call exactly as the program builds it.
    static QString hostCommand(const QString &command)
    {
        QString call = command;
        return MakeQcmdexcCall(call, QStringLiteral("."));
    }
    // The second user of devhost/start, who owns nothing of the host's.
    static QString guestConnectionString()
    {
        return QStringLiteral("DSN=%1;UID=%2;PWD=%3")
            .arg(dsn(), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")),
                OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD")));
    }
    static std::unique_ptr<OdbcExec> openGuest()
    {
        if (OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")).isEmpty())
            return nullptr;
        return std::make_unique<OdbcExec>(guestConnectionString());
    }
    // Runs work on a statement of a connection of its own, which shares nothing
    // with m_db, with autocommit on (the driver's default) or off; false when the
    // driver refused the connection (work not run).
    static bool onFreshConnection(
        const QString &connectionString, bool autocommit, const std::function<void(SQLHDBC, SQLHSTMT)> &work)
    {
        return onFreshOdbcConnection(connectionString, autocommit, work);
    }
    static bool onFreshStatement(const QString &connectionString, const std::function<void(SQLHSTMT)> &work)
    {
        return onFreshConnection(connectionString, true, [&work](SQLHDBC, SQLHSTMT stmt) { work(stmt); });
    }
    void run(const QString &command)
    {
        ASSERT_TRUE(m_db->exec(hostCommand(command)))
            << command.toStdString() << ": " << m_db->lastError().toStdString();
    }

    QString m_prefix;
    QString m_lib;
    // Further libraries a test makes, dropped with its own.
    QStringList m_extraLibs;
    std::unique_ptr<OdbcExec> m_db;
};
