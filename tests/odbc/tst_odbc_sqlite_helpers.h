#pragma once
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"

#include <ombODBC400/OdbcTimestamp.h>
#include <ombODBC400/VariantMatrix.h>
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombODBC400/odbcstmt.h>

#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <cmath>

#include <sqlext.h>

// The ODBC over SQLite test's sources share these: its includes and the fixture
// with a connection of the ODBC classes and one of its own.
using odbcmodules::errorNumber;

class odbcstmtSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        m_exec = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_exec->connected()) << m_exec->lastError().toStdString();
        m_env = odbcenv::create();
        ASSERT_TRUE(m_env->Sql_Init());
        m_con = odbccon::create();
        ASSERT_TRUE(m_con->Connect(m_env, dsn(), QString(), QString())) << m_con->VBerr();
    }
    void TearDown() override
    {
        EXPECT_EQ(odbcmodules::hourglassDepth(), 0);
        m_env->Sql_End();
        m_exec.reset();
        SqliteOdbcTest::TearDown();
    }
    std::shared_ptr<odbcstmt> made()
    {
        auto s = odbcstmt::create();
        EXPECT_TRUE(s->Make(m_con));
        return s;
    }
    void exec(const QString &sql) { ASSERT_TRUE(m_exec->exec(sql)) << m_exec->lastError().toStdString(); }

    std::unique_ptr<OdbcExec> m_exec;
    std::shared_ptr<odbcenv> m_env;
    std::shared_ptr<odbccon> m_con;
};
