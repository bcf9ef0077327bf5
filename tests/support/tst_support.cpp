/*
 * Checks the test fixtures themselves: a SQLite data source reached through ODBC that starts empty
 * for each test and reports driver errors, the host data source answering a query, and a host
 * session whose main and ODBC connections open in the test's own session.
 */
#include "HostOdbcTest.h"
#include "HostSessionTest.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"

#include <QFile>

using SupportSqliteTest = SqliteOdbcTest;
using SupportHostTest = HostOdbcTest;

// The non-ASCII name checks that text survives the round trip; the NULL name must come back as an
// invalid QVariant, and the file check shows the data source wrote to a file on disk.
TEST_F(SupportSqliteTest, DataSourceReachesARealSqliteFile)
{
    OdbcExec db(connectionString());
    ASSERT_TRUE(db.connected()) << db.lastError().toStdString();
    ASSERT_TRUE(db.execAll({ "create table t (id integer primary key, name varchar(20))",
        "insert into t values (1, 'Grüße')", "insert into t values (2, NULL)" }))
        << db.lastError().toStdString();
    const auto rows = db.query("select id, name from t order by id");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][1].toString(), QString::fromUtf8("Grüße"));
    EXPECT_FALSE(rows[1][1].isValid());
    EXPECT_TRUE(QFile::exists(databasePath()));
}

// sqlite_master lists every table, so a count of 0 means nothing a test made, such as the table
// above, is left over.
TEST_F(SupportSqliteTest, EveryTestStartsWithAnEmptyDatabase)
{
    OdbcExec db(connectionString());
    ASSERT_TRUE(db.connected());
    EXPECT_EQ(db.scalar("select count(*) from sqlite_master").toInt(), 0);
}

TEST_F(SupportSqliteTest, BadSqlReportsTheDriverError)
{
    OdbcExec db(connectionString());
    EXPECT_FALSE(db.exec("select * from no_such_table"));
    EXPECT_TRUE(db.lastError().contains("no_such_table")) << db.lastError().toStdString();
}

TEST_F(SupportHostTest, HostDataSourceAnswers)
{
    OdbcExec db(connectionString());
    ASSERT_TRUE(db.connected()) << db.lastError().toStdString();
    EXPECT_EQ(db.scalar("select 40 + 2").toInt(), 42);
}

using SupportHostSessionTest = HostSessionTest;

// session is the fixture's own and must be what Session::instance() returns, so code that reaches
// the session globally sees the test's.
TEST_F(SupportHostSessionTest, BothConnectionsOpenInTheTestsOwnSession)
{
    EXPECT_EQ(&Session::instance(), &*session);
    EXPECT_TRUE(session->AS400SpecificMode());
    EXPECT_EQ(session->CatalogSeparator(), ".");
    const AdoConnectionPtr main = openMainConnection();
    EXPECT_EQ(main->State(), 1);
    EXPECT_EQ(Session::instance().MainConnection(), main);
    ASSERT_TRUE(openOdbcConnection());
    ASSERT_TRUE(session->MainOdbcConnection());
    EXPECT_TRUE(session->MainOdbcConnection()->OK());
    EXPECT_TRUE(session->OdbcEnvironment());
}
