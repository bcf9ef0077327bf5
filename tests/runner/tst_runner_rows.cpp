// On SQLite: a statement returns rows when the driver says it has columns,
// whatever its first word; the others count the rows they changed.
#include "RunnerTestHelpers.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"

#include <gtest/gtest.h>

namespace {

class RunnerRowsTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        RunnerWindows::registerWindows(&registrations);
        con = AdoConnection::create();
        con->Open(connectionString());
        session->setMainConnection(con);
        session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 250; });
        con->Execute(QStringLiteral("create table t (a integer, b varchar(10))"));
        con->Execute(QStringLiteral("insert into t values (1, 'one'), (2, 'two')"));
    }
    void TearDown() override
    {
        windows.reset();
        if (con->State())
            con->Close();
        SqliteOdbcTest::TearDown();
    }

    ScopedSession session;
    AdoConnectionPtr con;
    QStringList log;
    std::unique_ptr<FakeDataWindows> windows = std::make_unique<FakeDataWindows>(&log);
    QObject registrations;
};

} // namespace

TEST_F(RunnerRowsTest, StatementsThatReturnRowsShowThemWhateverTheirFirstWord)
{
    const struct
    {
        const char *sql;
        const char *rows; // the window's rows, "v,v;v,v"; null: no window
        qint32 count; // rows read, or rows changed
    } cases[] = {
        // The SQLite driver describes PRAGMA and EXPLAIN results, not VALUES
        // or RETURNING ones: those it gives no columns, and no window opens.
        { "PRAGMA table_info(t)", "0,a,INTEGER,0,,0;1,b,varchar(10),0,,0", 2 },
        { "pragma user_version", "0", 1 },
        { "  -- first\n  PRAGMA index_list(t)", "", 0 },
        { "EXPLAIN QUERY PLAN SELECT a FROM t", "2,0,0,SCAN t", 1 },
        { "/* block */ WITH x AS (SELECT 5 AS v) SELECT v FROM x", "5", 1 },
        { "insert into t values (3, 'three')", nullptr, 1 },
        { "select a from t order by a", "1;2;3", 3 },
        { "insert into t values (4, 'four')", nullptr, 1 },
        { "update t set b = 'x' where a >= 3", nullptr, 2 },
        { "delete from t where a = 4", nullptr, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        log.clear();
        const size_t before = windows->windows.size();
        EventRecorder rec(SQLStmtRunner::create(), &log);
        rec.runner()->RunStatement(QString::fromUtf8(c.sql), con, true);
        EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
        EXPECT_EQ(windows->windows.size(), before + (c.rows ? 1 : 0));
        if (c.rows && windows->windows.size() > before) {
            QStringList rows;
            for (const QStringList &r : windows->last()->rows)
                rows << r.join(QLatin1Char(','));
            EXPECT_EQ(rows.join(QLatin1Char(';')), QString::fromUtf8(c.rows));
            EXPECT_EQ(rec.totalRecords, c.count);
            EXPECT_EQ(rec.runner()->StmtType, qint32(SQLStmtRunner::KindQuery));
        } else {
            EXPECT_EQ(rec.recordsEffected, c.count);
        }
    }
}
