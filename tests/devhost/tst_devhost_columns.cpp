// Result column names on the AS/400 host stand-in, seen through ODBC: a column
// the statement does not name is named by its position, as the host names it,
// and one it names carries the host's name, an ordinary name in upper case.
#include "DevhostLibraryTest.h"

#include <gtest/gtest.h>

namespace {

class ColumnNameTest : public DevhostLibraryTest
{
protected:
    ColumnNameTest()
        : DevhostLibraryTest("DHC")
    {
    }
    // The result's column names as the driver describes them, after the
    // statement ran (direct) or once it is prepared, before it runs.
    static QStringList names(const QString &sql, bool prepared)
    {
        QStringList out;
        onFreshStatement(connectionString(), [&](SQLHSTMT stmt) {
            QByteArray text = sql.toUtf8();
            SQLRETURN rc = prepared ? SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)
                                    : SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
            if (!SQL_SUCCEEDED(rc)) {
                out << QStringLiteral("failed");
                return;
            }
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            for (SQLUSMALLINT c = 1; c <= columns; ++c)
                out << odbcColumnName(stmt, c);
        });
        return out;
    }
};

} // namespace

TEST_F(ColumnNameTest, AColumnTheStatementDoesNotNameIsNamedByItsPosition)
{
    ASSERT_TRUE(m_db->execAll({
        lib("create table %1.t (id integer, code char(4))"),
        lib("insert into %1.t values (1, 'A')"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *sql;
        QStringList names;
    } cases[] = {
        // Expressions: two of them never clash.
        { "SELECT 'a' CONCAT 'b', CODE CONCAT ']' FROM %1.T", { "00001", "00002" } },
        { "SELECT 'a' || 'b', 1 + 2 FROM SYSIBM.SYSDUMMY1", { "00001", "00002" } },
        // Functions, casts and keywords, which PostgreSQL names after themselves.
        { "SELECT ID, UPPER(CODE), COUNT(*) OVER (), LENGTH(CODE) FROM %1.T", { "ID", "00002", "00003", "00004" } },
        { "SELECT CAST('1' AS CHAR(5)), CHAR(ID), CURRENT DATE, CASE WHEN ID = 1 THEN 'x' END FROM %1.T",
            { "00001", "00002", "00003", "00004" } },
        { "SELECT COALESCE(CODE, 'x'), MAX(ID) FROM %1.T GROUP BY CODE", { "00001", "00002" } },
        // Named by the statement: AS, a bare alias, a delimited name, a column.
        { "SELECT UPPER(CODE) AS UPPER, CODE AS \"Mixed\", LENGTH(CODE) LEN, ID + 1 AS NEXT FROM %1.T",
            { "UPPER", "Mixed", "LEN", "NEXT" } },
        { "SELECT ID AS \"low\", CODE AS \"CODE\", ID \"Id\" FROM %1.T", { "low", "CODE", "Id" } },
        { "SELECT ID FROM %1.T UNION SELECT ID + 1 FROM %1.T", { "ID" } },
        { "SELECT X.ID, X.CODE FROM (SELECT ID, CODE FROM %1.T) X", { "ID", "CODE" } },
        // The named columns of a table function.
        { "SELECT * FROM KESTLIB.WYKRJOBL('A', 'B', '000000', 0)",
            { "MSGKEY", "MSGID", "MSGTYPE", "MSGFILEN", "MSGFILEL", "MSGSEV", "MSGHELP", "MSGDATA", "MSGSENT" } },
    };
    for (const auto &c : cases) {
        const QString sql = lib(c.sql);
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(names(sql, false), c.names);
        EXPECT_EQ(names(sql, true), c.names);
    }
}
