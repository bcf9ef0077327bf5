#pragma once
#include "HostOdbcTest.h"
#include "PostgresCopyWatch.h"

#include <memory>

// The host stand-in's PostgreSQL itself (its server, not the host's front
// end), reached as a generic data source. Every session of this program on it
// is watched from SetUp to TearDown (PostgresCopyWatch): a COPY over the
// connection the program ever sends ends the test at once, named.
class HostPostgresTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_watch = std::make_unique<PostgresCopyWatch>(postgresConnectionString());
    }
    void TearDown() override
    {
        m_watch.reset();
        HostOdbcTest::TearDown();
    }
    // What the watch runs before it ends the program: what the test drops at its end.
    void setWatchCleanup(const QString &sql)
    {
        if (m_watch)
            m_watch->setCleanup(sql);
    }
    static QString postgresConnectionString()
    {
        return QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4;")
            .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
                OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), user(), password());
    }

private:
    std::unique_ptr<PostgresCopyWatch> m_watch;
};
