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

// A result's rows held in memory (holdRestOfRows) so that the statement moves
// on to its next result: the next result opens while the first is still read,
// every row of it in order, whatever was read before the hold (a block, part
// of a rowset, a rowset fetched ahead), bound or read value by value (a long
// text column), and after the connection closed. Held within a bound of bytes,
// it stops and the rest still comes from the driver.
TEST_F(AdoResultsTest, RowsHeldAreReadAfterTheNextResultOpens)
{
    const AdoConnectionPtr conn = AdoConnection::create();
    conn->Open(genericHostConnectionString(user(), password()));
    const struct
    {
        const char *first; // the first query; its first column counts 1, 2, ...
        long readBefore; // rows read before the hold
        bool readAhead; // a rowset is fetched ahead when the hold starts
        qint64 bound; // bytes the hold may take
        bool all; // every row is held
        bool closeConnection; // the connection closes before the rows are read
    } cases[] = {
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 3, false, qint64(1) << 30, true,
            false },
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 260, true, qint64(1) << 30, true,
            false },
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 1, false, qint64(1) << 30, true,
            true },
        { "SELECT g, repeat('y', 300 + g % 5)::text AS t FROM generate_series(1, 3000) g", 5, false, qint64(1) << 30,
            true, false },
        { "SELECT g, ('n' || g)::varchar(20) AS t FROM generate_series(1, 20000) g", 3, false, 1, false, false },
        { "SELECT g, repeat('y', 300)::text AS t FROM generate_series(1, 3000) g", 3, false, 1, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " read " + std::to_string(c.readBefore) + (c.readAhead ? " ahead" : "")
            + " bound " + std::to_string(c.bound));
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->setKeepNextResults(true);
        rs->setFetchThread(c.readAhead);
        rs->Open(QString::fromUtf8(c.first) + QStringLiteral("; SELECT 'last' AS l"), conn);
        const long rows = QString::fromUtf8(c.first).contains(QStringLiteral("20000")) ? 20000 : 3000;
        long expected = 1;
        QStringList wrong;
        const auto readOne = [&] {
            const long value = rs->Fields().Item(0).Value().toLongLong();
            if (value != expected || rs->Fields().Item(1).Value().toString().isEmpty())
                wrong << QStringLiteral("%1 for %2").arg(value).arg(expected).left(wrong.size() < 3 ? 100 : 0);
            ++expected;
            rs->MoveNext();
        };
        if (c.readAhead)
            rs->setReadAhead(true);
        for (long i = 0; i < c.readBefore; ++i)
            readOne();
        rs->setReadAhead(false);
        qint64 steps = 0;
        EXPECT_EQ(rs->holdRestOfRows(c.bound, [&](qint64, qint64) { return ++steps > 0; }), c.all);
        EXPECT_GT(steps, 0);
        EXPECT_EQ(rs->hasNextRecordset(), c.all);
        AdoRecordsetPtr last;
        if (c.all) {
            EXPECT_EQ(rs->rowsInMemory(), rows - c.readBefore);
            last = rs->NextRecordset();
            ASSERT_TRUE(last);
            EXPECT_EQ(rowsOf(*last), QStringLiteral("last"));
        }
        if (c.closeConnection) {
            // The result's reader takes its end for the result's, though the connection is gone.
            ResultCursor cursor(rs);
            conn->Close();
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
                if (value != expected)
                    wrong << QStringLiteral("%1 for %2").arg(value).arg(expected).left(wrong.size() < 3 ? 100 : 0);
                ++expected;
            });
            while (cursor.readBatch(1000, sink) > 0) { }
            EXPECT_TRUE(cursor.atEnd());
            EXPECT_FALSE(cursor.failed()) << cursor.failure().toStdString();
        }
        while (!rs->Eof())
            readOne();
        EXPECT_EQ(expected - 1, rows);
        // The first rows out of place tell enough.
        wrong.removeAll(QString());
        EXPECT_EQ(wrong.join(QStringLiteral(", ")), QString());
        EXPECT_FALSE(rs->rowsLost());
        EXPECT_EQ(rs->allRowsHeld(), c.all);
        if (!c.all) {
            last = rs->NextRecordset();
            ASSERT_TRUE(last);
            EXPECT_EQ(rowsOf(*last), QStringLiteral("last"));
        }
        if (c.closeConnection)
            conn->Open(genericHostConnectionString(user(), password()));
    }
    conn->Close();
}
