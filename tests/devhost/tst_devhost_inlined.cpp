// The stand-in's DB2 functions that a query calls once a row and that are one
// expression (IFNULL, VALUE, SUBSTR, LEFT, DECIMAL, DAYS, date - date,
// timestamp - timestamp) reach the planner as that expression: PostgreSQL
// inlines an SQL function only when it keeps no path or settings of its own,
// is not SECURITY DEFINER and is one SELECT, and a call it cannot inline costs
// several times the expression per row. The plan the user's job gets through
// the front end must name none of them. The date and timestamp durations are
// computed by C functions of the stand-in's: the operator's SQL function is
// inlined to a direct call of one, which keeps no path or settings of its own
// either (a function that sets one is called through a wrapper that sets and
// restores it every row).
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"

#include <QRegularExpression>
#include <QStringList>

class DevhostInlinedTest : public DevhostLibraryTest
{
protected:
    DevhostInlinedTest()
        : DevhostLibraryTest("DHI")
    {
    }
    // The plan's text, one line a row.
    QString plan(const QString &sql)
    {
        QStringList lines;
        for (const auto &row : m_db->query(QStringLiteral("EXPLAIN VERBOSE ") + sql))
            lines << row.value(0).toString();
        return lines.join(QLatin1Char('\n'));
    }
};

TEST_F(DevhostInlinedTest, PerRowFunctionsReachThePlanAsTheirExpression)
{
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.T (NAME VARCHAR(30), CODE VARCHAR(30), X DECIMAL(11, 3), D DATE, "
                               "E DATE, S TIMESTAMP, U TIMESTAMP)")))
        << m_db->lastError().toStdString();
    // The expression, and the routines that implement it, by the names the
    // plan would give a call of them: the routine behind the date operator is
    // the one the server finds in the user's path, read from the catalog.
    struct Row
    {
        const char *expression;
        QStringList routines;
        QString direct = {}; // the C function the plan calls, if any
    };
    const QString dateMinus
        = m_db->scalar(QStringLiteral("select n.nspname || '.' || p.proname from pg_catalog.pg_operator o join "
                                      "pg_catalog.pg_proc p on p.oid = o.oprcode join pg_catalog.pg_namespace n on "
                                      "n.oid = p.pronamespace where o.oid = '-(date, date)'::regoperator"))
              .toString();
    ASSERT_TRUE(dateMinus.startsWith(QLatin1String("sysibm."))) << dateMinus.toStdString();
    const Row rows[] = {
        { "IFNULL(NAME, CODE)", { QStringLiteral("ifnull") } },
        { "VALUE(NAME, CODE)", { QStringLiteral("value") } },
        { "SUBSTR(NAME, 2, 3)", { QStringLiteral("substr") } },
        { "LEFT(NAME, 3)", { QStringLiteral("left") } },
        { "DECIMAL(X, 9, 2)", { QStringLiteral("decimal"), QStringLiteral("db2_decimal") } },
        { "DAYS(D) - DAYS(E)", { QStringLiteral("days") } },
        { "D - E", { dateMinus.section(QLatin1Char('.'), -1) }, QStringLiteral("db2_date_minus") },
        { "S - U", { dateMinus.section(QLatin1Char('.'), -1) }, QStringLiteral("db2_timestamp_minus") },
    };
    for (const Row &row : rows) {
        const QString text = plan(lib("SELECT MAX(%2) FROM %1.T").arg(QString::fromLatin1(row.expression)));
        ASSERT_TRUE(text.contains(QLatin1String("Output: max(")))
            << row.expression << ": " << m_db->lastError().toStdString();
        for (const QString &routine : row.routines) {
            // A call unqualified or qualified by the stand-in's library; a
            // function of PostgreSQL's that an inlined body calls is printed
            // with pg_catalog's name where the stand-in has one of its name.
            const QRegularExpression call(
                QStringLiteral(R"((?<![\w."])(sysibm\.)?"?%1"?\()").arg(QRegularExpression::escape(routine)),
                QRegularExpression::CaseInsensitiveOption);
            EXPECT_FALSE(text.contains(call))
                << row.expression << " calls " << routine.toStdString() << ", not inlined:\n"
                << text.toStdString();
        }
        if (row.direct.isEmpty())
            continue;
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral(R"((?<![\w."])(sysibm\.)?%1\()").arg(QRegularExpression::escape(row.direct)))))
            << row.expression << " does not call sysibm." << row.direct.toStdString() << ":\n"
            << text.toStdString();
        EXPECT_EQ(m_db->scalar(QStringLiteral("select l.lanname || ' ' || coalesce(array_to_string(p.proconfig, ' '), "
                                              "'no settings') from pg_catalog.pg_proc p join pg_catalog.pg_language l "
                                              "on l.oid = p.prolang where p.oid = 'sysibm.%1'::regproc")
                                   .arg(row.direct))
                      .toString(),
            QStringLiteral("c no settings"))
            << row.direct.toStdString() << ": " << m_db->lastError().toStdString();
    }
}
