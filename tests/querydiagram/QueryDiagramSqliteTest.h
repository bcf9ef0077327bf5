#pragma once
#include "CatalogTestSession.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"

#include <memory>

// A SQLite database with two tables and a view over them, the main connection of a
// session of the test's own, and an empty catalog (generic ODBC mode).
class QueryDiagramSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        m_exec = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_exec->connected()) << m_exec->lastError().toStdString();
        ASSERT_TRUE(m_exec->execAll({
            "create table customer (cust_no integer primary key, cust_name varchar(40))",
            "create table orders (order_no integer, cust_no integer)",
            "create view cust_orders as select c.cust_no, o.order_no from customer c join orders o on o.cust_no = "
            "c.cust_no",
        })) << m_exec->lastError().toStdString();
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
