// The results after a statement's first (NextRecordset): a text of several
// queries through psqlODBC, its results read as each one's recordset, the
// counts between them passed, the rows of one not read given up.
#include "DriverDateCases.h"
#include "HostOdbcTest.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QStringList>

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
