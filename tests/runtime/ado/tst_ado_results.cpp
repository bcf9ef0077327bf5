// The results after a statement's first (NextRecordset): a text of several
// queries through psqlODBC, its results read as each one's recordset, the
// counts between them passed, the rows of one not read given up.
#include "DriverDateCases.h"
#include "HostOdbcTest.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

class AdoResultsTest : public HostOdbcTest
{
};

// Each result's rows as "v,v;v,v", results joined by " || ".
QString rowsOf(AdoRecordset &rs)
{
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList values;
        for (int c = 0; c < rs.Fields().Count(); ++c)
            values << rs.Fields().Item(c).Value().toString();
        rows << values.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char(';'));
}

} // namespace

TEST_F(AdoResultsTest, EveryResultOfATextOfSeveralQueries)
{
    const AdoConnectionPtr conn = AdoConnection::create();
    conn->Open(genericHostConnectionString(user(), password()));
    conn->Execute(QStringLiteral("CREATE TEMPORARY TABLE nr (k integer)"));
    const struct
    {
        const char *sql;
        int cursorLocation;
        long readFirst; // rows of each result read before the next is asked for; -1 all
        const char *results;
    } cases[] = {
        { "SELECT 1 AS a", adUseServer, -1, "1" },
        { "SELECT 1 AS a; SELECT 2 AS b, 3 AS c", adUseServer, -1, "1 || 2,3" },
        { "SELECT 1 AS a; SELECT 2 AS b, 3 AS c", adUseClient, -1, "1 || 2,3" },
        { "SELECT 1; INSERT INTO nr VALUES (1), (2); SELECT k FROM nr ORDER BY k", adUseServer, -1, "1 || 1;2" },
        { "SELECT 1; INSERT INTO nr VALUES (3); SELECT count(*) FROM nr", adUseClient, -1, "1 || 3" },
        { "SELECT g FROM generate_series(1, 2000) g; SELECT 'last'", adUseServer, -1, "(2000 rows) || last" },
        // A result not read to its end gives up its other rows.
        { "SELECT g FROM generate_series(1, 2000) g; SELECT 'last'", adUseServer, 3, "1;2;3 || last" },
        { "SELECT 'one'; SELECT 'two'; SELECT 'three'", adUseServer, -1, "one || two || three" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->setCursorLocation(c.cursorLocation);
        rs->setKeepNextResults(true);
        rs->Open(QString::fromUtf8(c.sql), conn);
        QStringList results;
        while (rs && rs->State() != adStateClosed) {
            if (c.readFirst < 0) {
                const QString rows = rowsOf(*rs);
                results << (rows.count(QLatin1Char(';')) >= 1999 ? QStringLiteral("(2000 rows)") : rows);
                EXPECT_EQ(rs->hasNextRecordset(), results.size() < QString::fromUtf8(c.results).count("||") + 1);
            } else {
                QStringList rows;
                for (long i = 0; i < c.readFirst && !rs->Eof(); ++i, rs->MoveNext())
                    rows << rs->Fields().Item(0).Value().toString();
                results << rows.join(QLatin1Char(';'));
            }
            rs = rs->NextRecordset();
        }
        EXPECT_EQ(results.join(QStringLiteral(" || ")), QString::fromUtf8(c.results));
    }
    // Without asking for them, the statement ends with its first result.
    AdoRecordsetPtr one = AdoRecordset::create();
    one->Open(QStringLiteral("SELECT 1; SELECT 2"), conn);
    EXPECT_EQ(rowsOf(*one), QStringLiteral("1"));
    EXPECT_FALSE(one->hasNextRecordset());
    EXPECT_EQ(one->NextRecordset(), nullptr);
    conn->Close();
}

// A statement's next result follows the last row of the one before it: that
// one's rows come from the driver in blocks (bound, fetched ahead, or value by
// value for a long text column), every one in order, and only past the last is
// the next result there, so that no more of a result is in memory than its
// block and rowset while it is read, as a query's. A connection closed before
// the last row loses the rest: the reader says so instead of taking the rows
// read for the whole result, and no next result is reached.
TEST_F(AdoResultsTest, TheNextResultFollowsTheLastRowOfTheOneBefore)
{
    const AdoConnectionPtr conn = AdoConnection::create();
    conn->Open(genericHostConnectionString(user(), password()));
    const struct
    {
        const char *first; // the first query; its first column counts 1, 2, ...
        long rows;
        bool readAhead; // each rowset's successor is fetched while it is read
        long closeAfter; // rows read before the connection closes; 0 never
    } cases[] = {
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 20000, false, 0 },
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 20000, true, 0 },
        { "SELECT g, repeat('y', 300 + g % 5)::text AS t FROM generate_series(1, 3000) g", 3000, false, 0 },
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 20000, false, 260 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            std::string(c.first) + (c.readAhead ? " ahead" : "") + " closed after " + std::to_string(c.closeAfter));
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->setKeepNextResults(true);
        rs->setFetchThread(c.readAhead);
        rs->Open(QString::fromUtf8(c.first) + QStringLiteral("; SELECT 'last' AS l"), conn);
        ResultCursor cursor(rs);
        long expected = 1;
        QStringList wrong;
        bool nextBeforeEnd = false;
        class Rows : public RowSink
        {
        public:
            explicit Rows(const std::function<void()> &read)
                : m_read(read)
            {
            }
            void begin(const AdoFields &) override { }
            void row(const ResultRow &) override { m_read(); }

        private:
            std::function<void()> m_read;
        } sink([&] {
            const long value = rs->Fields().Item(0).Value().toLongLong();
            if (value != expected || rs->Fields().Item(1).Value().toString().isEmpty())
                wrong << QStringLiteral("%1 for %2").arg(value).arg(expected).left(wrong.size() < 3 ? 100 : 0);
            ++expected;
            nextBeforeEnd = nextBeforeEnd || rs->hasNextRecordset();
        });
        if (c.readAhead)
            rs->setReadAhead(true);
        while (cursor.moreRows() && (c.closeAfter == 0 || cursor.rowsRead() < c.closeAfter))
            if (cursor.readBatch(int(c.closeAfter ? c.closeAfter - cursor.rowsRead() : 1000), sink) == 0)
                break;
        rs->setReadAhead(false);
        EXPECT_FALSE(nextBeforeEnd);
        wrong.removeAll(QString());
        EXPECT_EQ(wrong.join(QStringLiteral(", ")), QString());
        if (c.closeAfter) {
            conn->Close();
            while (cursor.readBatch(1000, sink) > 0) { }
            EXPECT_TRUE(cursor.failed());
            EXPECT_FALSE(cursor.atEnd());
            EXPECT_LT(cursor.rowsRead(), c.rows);
            EXPECT_EQ(rs->NextRecordset(), nullptr);
            conn->Open(genericHostConnectionString(user(), password()));
            continue;
        }
        EXPECT_TRUE(cursor.atEnd());
        EXPECT_EQ(cursor.rowsRead(), c.rows);
        EXPECT_TRUE(rs->hasNextRecordset());
        const AdoRecordsetPtr last = rs->NextRecordset();
        ASSERT_TRUE(last);
        EXPECT_EQ(rowsOf(*last), QStringLiteral("last"));
    }
    conn->Close();
}
