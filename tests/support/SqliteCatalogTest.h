#pragma once
#include "CatalogTestSession.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"

#include <QStringList>

#include <memory>

// A SQLite database made by the test's own statements, the main connection of a
// session of the test's own and an empty catalog (generic ODBC mode).
class SqliteCatalogTest : public SqliteOdbcTest
{
protected:
    // The tables and views every test of the fixture starts with.
    virtual QStringList schema() const = 0;

    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        m_exec = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_exec->connected()) << m_exec->lastError().toStdString();
        ASSERT_TRUE(m_exec->execAll(schema())) << m_exec->lastError().toStdString();
        m_ctx.open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
    }
    void TearDown() override
    {
        if (m_ctx.connection() && m_ctx.connection()->State())
            m_ctx.connection()->Close();
        m_exec.reset();
        SqliteOdbcTest::TearDown();
    }

    CatalogTestSession m_ctx;
    std::unique_ptr<OdbcExec> m_exec;
};
