// What the host stand-in's DB2 dialect front end rewrites answering as the host
// does: the host's date and time strings and functions, the file a lock names,
// large statements, the user's tables named like types, time expressions.
#include "tst_devhost_dialect_helpers.h"

// The host's string forms of a date, a time and a timestamp are taken
// wherever one meets a column or value of that type: INSERT, UPDATE, WHERE,
// comparisons, CASE and COALESCE; and stay strings where a string is wanted.
TEST_F(DevhostDialectTest, TheHostsDateAndTimeStringsAreTakenWhereADateOrTimeIs)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.W (D DATE, TM TIME, TS TIMESTAMP, V VARCHAR(30))"),
        lib("INSERT INTO %1.W VALUES ('14.12.2026', '13.05.09', '2026-12-14-13.05.09.000000', '14.12.2026')"),
        lib("INSERT INTO %1.W VALUES ('12/15/2026', '01:05 PM', '2026-12-15-13.05.09', '13.05.09')"),
        lib("INSERT INTO %1.W VALUES ('2026-12-16', '13:05:09', '2026-12-16 13:05:09', '2026-12-16')"),
        lib("UPDATE %1.W SET TM = '14.00.00' WHERE D = '16.12.2026' AND TM = '13.05.09'"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *where; // of %1.W
        const char *count;
    } cases[] = {
        { "D = '14.12.2026'", "1" }, // EUR
        { "D = '12/14/2026'", "1" }, // USA
        { "D = '2026-12-14'", "1" }, // ISO, JIS
        { "D >= '15.12.2026'", "2" },
        { "D BETWEEN '14.12.2026' AND '15.12.2026'", "2" },
        { "TM = '13.05.09'", "1" }, // ISO, EUR
        { "TM = '13:05:09'", "1" }, // JIS
        { "TM = '01:05 PM'", "1" }, // USA
        { "TM > '13.30.00'", "1" },
        { "TS = '2026-12-14-13.05.09.000000'", "1" },
        { "TS > '2026-12-14-13.05.09'", "2" },
        { "COALESCE(D, '01.01.2000') = '14.12.2026'", "1" },
        { "CASE WHEN TM < '14.00.00' THEN 'a' ELSE 'b' END = 'a'", "2" },
        { "V = '14.12.2026'", "1" }, // a VARCHAR keeps the text as written
        { "V = '13.05.09'", "1" },
        { "V CONCAT '!' = '14.12.2026!'", "1" },
        { "'14.12.2026' CONCAT '|' CONCAT '13.05.09' = '14.12.2026|13.05.09'", "3" },
    };
    for (const auto &c : cases) {
        const QString sql = lib("SELECT COUNT(*) FROM %1.W WHERE ") + QLatin1String(c.where);
        EXPECT_EQ(m_db->scalar(sql).toString(), QLatin1String(c.count))
            << sql.toStdString() << ": " << m_db->lastError().toStdString();
    }
}

// The host's date and time functions, casting functions with their formats,
// labeled durations (every unit, singular and plural, added and taken, on
// dates, times, timestamps and the special registers), LISTAGG and
// IDENTITY_VAL_LOCAL give DB2 for i's values.
TEST_F(DevhostDialectTest, DateFunctionsAndDurationsGiveTheHostsValues)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.DT (ID INTEGER, D DATE, E DATE, TM TIME, TS TIMESTAMP, C CHAR(5), AMT DECIMAL(5, 2))"),
        lib("INSERT INTO %1.DT VALUES (1, '2026-12-14', '2026-01-31', '13:05:09', '2026-12-14-13.05.09.123456', 'ab', "
            "1.5)"),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *expression; // selected FROM %1.DT
        const char *value;
    } cases[] = {
        // Casting functions inside CHAR's format, VARCHAR of a CHAR, CHAR of a decimal with its separator.
        { "CHAR(TIME('13:05:09'), USA)", "01:05 PM" },
        { "CHAR(DATE('14.12.2026'), ISO)", "2026-12-14" },
        { "VARCHAR(CHAR(D, EUR), 10)", "14.12.2026" },
        { "'[' CONCAT VARCHAR(C) CONCAT ']'", "[ab   ]" },
        { "CHAR(AMT, ',')", "1,50" },
        { "CHAR(TS, ISO)", "2026-12-14-13.05.09.123456" },
        // Date and time functions, of values and of the host's strings.
        { "YEAR(D)", "2026" },
        { "MONTH(TS)", "12" },
        { "DAY('14.12.2026')", "14" },
        { "HOUR(TM)", "13" },
        { "MINUTE(TS)", "5" },
        { "SECOND('13.05.09')", "9" },
        { "MICROSECOND(TS)", "123456" },
        { "DAYOFWEEK(D)", "2" },
        { "DAYOFYEAR(D)", "348" },
        { "DAYNAME(D)", "Monday" },
        { "MONTHNAME(E)", "January" },
        { "WEEK(D)", "51" },
        { "QUARTER(E)", "1" },
        { "DAYS('2026-01-01')", "739617" },
        { "DAYS(D) - DAYS(E)", "317" },
        { "MIDNIGHT_SECONDS(TM)", "47109" },
        { "LAST_DAY(D)", "2026-12-31" },
        { "ADD_MONTHS(D, 2)", "2027-02-14" },
        { "ADD_MONTHS(E, 1)", "2026-02-28" },
        { "VARCHAR_FORMAT(TS, 'YYYY-MM-DD HH24:MI:SS.NNNNNN')", "2026-12-14 13:05:09.123456" },
        { "TIMESTAMP_FORMAT('2026-12-14 13:05', 'YYYY-MM-DD HH24:MI')", "2026-12-14 13:05:00" },
        // Labeled durations on a date.
        { "D + 1 YEAR", "2027-12-14" },
        { "D - 2 YEARS", "2024-12-14" },
        { "D - 1 MONTH", "2026-11-14" },
        { "E + 1 MONTHS", "2026-02-28" },
        { "D + 1 DAY", "2026-12-15" },
        { "D - 30 DAYS", "2026-11-14" },
        { "D + 1 YEAR - 2 DAYS", "2027-12-12" },
        { "D + (ID + 1) DAYS", "2026-12-16" },
        // On a time.
        { "TM + 11 HOURS", "00:05:09" },
        { "TM - 1 HOUR", "12:05:09" },
        { "TM - 5 MINUTES", "13:00:09" },
        { "TM + 1 MINUTE", "13:06:09" },
        { "TM + 51 SECONDS", "13:06:00" },
        { "TM - 1 SECOND", "13:05:08" },
        // On a timestamp.
        { "TS - 1 YEAR", "2025-12-14 13:05:09.123456" },
        { "TS + 2 YEARS", "2028-12-14 13:05:09.123456" },
        { "TS + 1 MONTH", "2027-01-14 13:05:09.123456" },
        { "TS - 12 MONTHS", "2025-12-14 13:05:09.123456" },
        { "TS + 1 DAY", "2026-12-15 13:05:09.123456" },
        { "TS - 14 DAYS", "2026-11-30 13:05:09.123456" },
        { "TS + 2 HOURS", "2026-12-14 15:05:09.123456" },
        { "TS - 1 HOUR", "2026-12-14 12:05:09.123456" },
        { "TS + 1 MINUTE", "2026-12-14 13:06:09.123456" },
        { "TS - 5 MINUTES", "2026-12-14 13:00:09.123456" },
        { "TS + 1 SECOND", "2026-12-14 13:05:10.123456" },
        { "TS - 9 SECONDS", "2026-12-14 13:05:00.123456" },
        { "TS + 1 MICROSECOND", "2026-12-14 13:05:09.123457" },
        { "TS - 123456 MICROSECONDS", "2026-12-14 13:05:09" },
        // On the special registers: a date stays a date, a timestamp a timestamp.
        { "CASE WHEN CURRENT DATE + 1 DAY = DATE(CURRENT TIMESTAMP + 24 HOURS) THEN 'ok' END", "ok" },
        { "CASE WHEN CURRENT DATE - 1 MONTH < CURRENT DATE THEN 'ok' END", "ok" },
        { "CASE WHEN CURRENT TIMESTAMP - 1 YEAR < CURRENT TIMESTAMP THEN 'ok' END", "ok" },
        { "CASE WHEN CHAR(CURRENT DATE + 1 DAY) LIKE '__/__/__' THEN 'ok' END", "ok" },
        { "CASE WHEN CURRENT TIME + 1 HOUR IS NOT NULL THEN 'ok' END", "ok" },
        // A word that is no duration stays what it is.
        { "EXTRACT(DAY FROM D) + DAY(D)", "28" },
    };
    for (const auto &c : cases) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2.DT").arg(QLatin1String(c.expression), m_lib);
        EXPECT_EQ(m_db->scalar(sql).toString(), QLatin1String(c.value))
            << sql.toStdString() << ": " << m_db->lastError().toStdString();
    }

    // LISTAGG, with and without its separator and order; IDENTITY_VAL_LOCAL
    // after a row's insert.
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.LA (ID INTEGER GENERATED ALWAYS AS IDENTITY, N VARCHAR(5))"),
        lib("INSERT INTO %1.LA (N) VALUES ('nut')"),
        lib("INSERT INTO %1.LA (N) VALUES ('bolt')"),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar("VALUES IDENTITY_VAL_LOCAL()").toString(), "2") << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT LISTAGG(N, ', ') WITHIN GROUP (ORDER BY N) FROM %1.LA")).toString(), "bolt, nut")
        << m_db->lastError().toStdString();
    EXPECT_EQ(
        m_db->scalar(lib("SELECT LISTAGG(DISTINCT N) WITHIN GROUP (ORDER BY N DESC) FROM %1.LA")).toString(), "nutbolt")
        << m_db->lastError().toStdString();
}

// A lock another job holds ends the wait with SQL0913 naming the file as the
// statement names it: LOCK TABLE ... NOWAIT names the file in its library,
// and a row met through a view names the view, the file the statement opened.
TEST_F(DevhostDialectTest, ALockMetNamesTheFileTheStatementNames)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.T (ID INTEGER PRIMARY KEY, V INTEGER)"),
        lib("INSERT INTO %1.T VALUES (1, 1)"),
        lib("CREATE VIEW %1.VT AS SELECT ID, V FROM %1.T"),
    })) << m_db->lastError().toStdString();
    TransactionJob holder(connectionString());
    TransactionJob waiter(connectionString());
    ASSERT_TRUE(holder.connected() && waiter.connected());
    ASSERT_TRUE(waiter.exec(hostCommand(QStringLiteral("CHGJOB DFTWAIT(1)"))).ok);
    ASSERT_TRUE(waiter.commit());
    const QString row = lib("UPDATE %1.T SET V = V + 1 WHERE ID = 1");
    const QString file = lib("LOCK TABLE %1.T IN EXCLUSIVE MODE");
    const struct
    {
        QString hold;
        QString wait;
        QString message;
    } cases[] = {
        { file, lib("LOCK TABLE %1.T IN SHARE MODE NOWAIT"), lib("SQL0913 Row or object T in %1 type *FILE in use.") },
        { file, lib("LOCK TABLE %1/T IN EXCLUSIVE MODE NOWAIT"),
            lib("SQL0913 Row or object T in %1 type *FILE in use.") },
        { row, lib("UPDATE %1.VT SET V = 5 WHERE ID = 1"), lib("SQL0913 Row or object VT in %1 type *FILE in use.") },
        { row, lib("SELECT * FROM %1.VT WHERE ID = 1 FOR UPDATE"),
            lib("SQL0913 Row or object VT in %1 type *FILE in use.") },
        { row, lib("DELETE FROM %1.VT WHERE ID = 1"), lib("SQL0913 Row or object VT in %1 type *FILE in use.") },
    };
    for (const auto &c : cases) {
        const std::string what = c.hold.toStdString() + " / " + c.wait.toStdString();
        ASSERT_TRUE(holder.exec(c.hold).ok) << what;
        const TransactionJob::Result r = waiter.exec(c.wait);
        EXPECT_FALSE(r.ok) << what;
        EXPECT_EQ(r.state, QLatin1String("57033")) << what << ": " << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.message)) << what << ": " << r.message.toStdString();
        waiter.rollback();
        holder.rollback();
    }
}

// A statement of many JSON_OBJECTs, or one of many rows in the host's
// timestamp form, is rewritten whole (no rewrite depends on recursion depth)
// and gives the host's value.
TEST_F(DevhostDialectTest, LargeStatementsAreRewrittenWhole)
{
    QStringList objects;
    for (int i = 0; i < 1500; ++i)
        objects << QStringLiteral("JSON_OBJECT('k' : %1)").arg(i % 10);
    const QString joined = m_db->scalar(QStringLiteral("VALUES ") + objects.join(QLatin1String(" CONCAT "))).toString();
    EXPECT_EQ(joined.size(), 1500 * 7) << m_db->lastError().toStdString();
    EXPECT_TRUE(joined.startsWith(QLatin1String("{\"k\":0}{\"k\":1}"))) << joined.left(40).toStdString();

    QString nested = QStringLiteral("1");
    for (int i = 0; i < 50; ++i)
        nested = QStringLiteral("JSON_OBJECT('k' : %1)").arg(nested);
    EXPECT_EQ(m_db->scalar(QStringLiteral("VALUES ") + nested).toString(),
        QString(QStringLiteral("{\"k\":")).repeated(50) + QLatin1Char('1') + QString(QLatin1Char('}')).repeated(50))
        << m_db->lastError().toStdString();

    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.BIG (TS TIMESTAMP, N INTEGER)"))) << m_db->lastError().toStdString();
    QStringList rows;
    for (int i = 0; i < 4000; ++i)
        rows << QStringLiteral("('2026-12-14-12.%1.00', %2)").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
    ASSERT_TRUE(m_db->exec(lib("INSERT INTO %1.BIG VALUES ") + rows.join(QLatin1String(", "))))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.BIG WHERE TS = '2026-12-14-12.59.00'")).toString(), "66")
        << m_db->lastError().toStdString();
}

// A built-in type name always means the system's: the user's own tables named
// like every type of PostgreSQL's catalog and of the stand-in's SYSIBM (each a
// row type of that name, first in the user's path after SET SCHEMA) change no
// answer of everyday statements, whose values are taken first in a job without
// them. Neither in the stand-in's own function bodies nor in what the front end
// writes for the user's statement (CAST AS DATE, a column's type).
TEST_F(DevhostDialectTest, TheUsersTablesNamedLikeTypesChangeNoAnswer)
{
    ASSERT_TRUE(m_db->execAll({ lib("CREATE PROCEDURE %1.ECHO (IN A DATE) LANGUAGE SQL "
                                    "BEGIN DECLARE B DATE; SET B = A + 1 DAY; END") }))
        << m_db->lastError().toStdString();
    const QStringList everyday {
        QStringLiteral("VALUES DATE('2026-12-15')"),
        QStringLiteral("VALUES DAYS('2026-12-15')"),
        QStringLiteral("VALUES CAST('2026-12-15' AS DATE)"),
        QStringLiteral("VALUES CAST('<a/>' AS XML)"),
        QStringLiteral("VALUES JSON_OBJECT('k' : 1, 'd' : DATE('2026-12-15'))"),
        QStringLiteral("SELECT LISTAGG(N, ',') WITHIN GROUP (ORDER BY N) FROM (VALUES 'b', 'a') X(N)"),
        QStringLiteral("VALUES DATE('2026-12-15') - DATE('2026-01-01')"),
        QStringLiteral("VALUES TIMESTAMP('2026-12-15-10.11.12') + 1 DAY + 2 HOURS"),
        QStringLiteral("VALUES TIME('10.11.12')"),
        QStringLiteral("VALUES DATE(739000)"),
        QStringLiteral("VALUES CHAR(DATE('2026-12-15'), USA)"),
        QStringLiteral("VALUES CHAR(1.5, ',')"),
        QStringLiteral("VALUES SUBSTR('abcdef', 2, 3) CONCAT LEFT('xyz', 2)"),
        QStringLiteral("VALUES DECIMAL('12.5', 5, 2)"),
        QStringLiteral("VALUES VARCHAR_FORMAT(TIMESTAMP('2026-12-15-10.11.12'), 'YYYY-MM-DD HH24:MI:SS')"),
        QStringLiteral(
            "VALUES TIMESTAMPDIFF(16, CHAR(TIMESTAMP('2026-12-15-00.00.00') - TIMESTAMP('2026-12-01-00.00.00')))"),
        lib("CALL %1.ECHO('2026-12-15')"),
        lib("SELECT COUNT(*) FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME = 'ECHO'"),
        QStringLiteral("VALUES IFNULL(NULL, 'x') CONCAT VALUE(NULL, 'y')"),
    };
    const auto answers = [&](TransactionJob &job) {
        QStringList out;
        for (const QString &sql : everyday)
            out << (sql.startsWith(QLatin1String("CALL")) ? QString::number(job.exec(sql).ok) : job.scalar(sql));
        // A table of the user's own with a date column, filled and read.
        out << QString::number(job.exec(lib("CREATE TABLE %1.DATED (D DATE, N INTEGER)")).ok)
            << QString::number(job.exec(lib("INSERT INTO %1.DATED VALUES ('2026-12-15', 1)")).ok)
            << job.scalar(lib("SELECT CHAR(D + 1 MONTH, ISO) FROM %1.DATED"));
        job.exec(lib("DROP TABLE %1.DATED"));
        return out;
    };
    QStringList expected;
    {
        TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
        ASSERT_TRUE(job.connected());
        ASSERT_TRUE(job.exec(lib("SET SCHEMA %1")).ok);
        expected = answers(job);
    }
    for (const QString &a : expected)
        ASSERT_FALSE(a.isEmpty() || a == QLatin1String("0")) << expected.join(QLatin1String(" | ")).toStdString();
    // Every type name of the catalog (no array types: their names are made for
    // the element type), and the DB2 names PostgreSQL takes as type words.
    const QString names = QStringLiteral(
        "SELECT t.typname FROM pg_catalog.pg_type t WHERE t.typnamespace IN ('pg_catalog'::regnamespace, "
        "'sysibm'::regnamespace) AND t.typname !~ '^_' AND t.typrelid = 0 UNION SELECT unnest(ARRAY['integer', "
        "'smallint', 'bigint', 'decimal', 'numeric', 'real', 'double', 'float', 'char', 'character', 'varchar', "
        "'time', 'timestamp', 'boolean', 'xml'])");
    const TransactionJob::Result made = TransactionJob(connectionString(), TransactionJob::Commit::Autocommit)
                                            .exec(lib("DO $$ DECLARE n pg_catalog.text; BEGIN FOR n IN %2 LOOP "
                                                      "EXECUTE pg_catalog.format('CREATE TABLE %1.%I (A INTEGER)', "
                                                      "n); END LOOP; END $$")
                                                      .arg(names));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    ASSERT_EQ(m_db->scalar(lib("select count(*) from pg_tables where schemaname = lower('%1')")).toInt(),
        m_db->scalar(QStringLiteral("select count(*) from (%1) n").arg(names)).toInt());
    TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(job.connected());
    ASSERT_TRUE(job.exec(lib("SET SCHEMA %1")).ok);
    const QStringList got = answers(job);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got.value(i), expected.at(i)) << (i < everyday.size() ? everyday.at(i).toStdString() : "DATED");
}

// A TIME value has no fraction on the host: every TIME expression (a cast, a
// function's result, an aggregate, CURRENT TIME, a procedure's result set) is
// described to the driver as a TIME column is, and read as one, 10:11:12
// where the server's time without a declared precision would be described
// with six fraction digits and shown as 10:11:12.000000.
TEST_F(DevhostDialectTest, EveryTimeExpressionIsDescribedAsATimeColumn)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE TABLE %1.TM (T TIME)"),
        lib("INSERT INTO %1.TM VALUES ('10:11:12')"),
        lib("CREATE FUNCTION %1.TF () RETURNS TIME LANGUAGE SQL RETURN TIME('10:11:12')"),
        lib("CREATE PROCEDURE %1.TP () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN FOR "
            "SELECT TIME('10:11:12') FROM %1.TM; OPEN C1; END"),
    })) << m_db->lastError().toStdString();
    struct Described
    {
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = -1;
        QString text;
    };
    const auto described = [](SQLHSTMT stmt, const QString &sql) {
        Described d;
        const QByteArray text = sql.toUtf8();
        if (!SQL_SUCCEEDED(
                SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())), SQL_NTS))) {
            d.text = odbcDiagnostics(SQL_HANDLE_STMT, stmt);
            return d;
        }
        SQLCHAR name[128] = {};
        SQLSMALLINT length = 0, nullable = 0;
        SQLDescribeCol(stmt, 1, name, sizeof name, &length, &d.type, &d.size, &d.digits, &nullable);
        char value[64] = {};
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(SQLFetch(stmt)))
            SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator);
        d.text = QString::fromUtf8(value);
        SQLFreeStmt(stmt, SQL_CLOSE);
        return d;
    };
    const QString expressions[] = {
        QStringLiteral("VALUES TIME('10:11:12')"),
        QStringLiteral("VALUES CAST('10:11:12' AS TIME)"),
        QStringLiteral("VALUES TIME(TIMESTAMP('2026-12-15-10.11.12.345678'))"),
        lib("VALUES %1.TF()"),
        lib("SELECT TIME(T) FROM %1.TM"),
        lib("SELECT T + 0 SECONDS FROM %1.TM"),
        lib("SELECT MAX(T) FROM %1.TM"),
        lib("SELECT COALESCE(T, TIME('00:00:00')) FROM %1.TM"),
        lib("SELECT CASE WHEN T IS NULL THEN NULL ELSE T END FROM %1.TM"),
        lib("CALL %1.TP()"),
        QStringLiteral("VALUES CURRENT TIME"),
    };
    const bool connected = onFreshStatement(connectionString(), [&](SQLHSTMT stmt) {
        const Described column = described(stmt, lib("SELECT T FROM %1.TM"));
        ASSERT_EQ(column.text, QStringLiteral("10:11:12"));
        ASSERT_EQ(column.digits, 0);
        static const QRegularExpression wholeSeconds(QStringLiteral(R"(^\d\d:\d\d:\d\d$)"));
        for (const QString &sql : expressions) {
            SCOPED_TRACE(sql.toStdString());
            const Described d = described(stmt, sql);
            EXPECT_EQ(d.type, column.type);
            EXPECT_EQ(d.size, column.size);
            EXPECT_EQ(d.digits, column.digits);
            if (sql.contains(QLatin1String("CURRENT"))) {
                EXPECT_TRUE(wholeSeconds.match(d.text).hasMatch()) << d.text.toStdString();
            } else {
                EXPECT_EQ(d.text, column.text);
            }
        }
    });
    ASSERT_TRUE(connected);
}
