// The job's path on the host stand-in: the path a routine was made in is the
// one the catalog shows for it, and a job's own QTEMP files, whatever their
// names, are never taken for a type nor stand in for a library's file.
#include "DevhostLibraryTest.h"
#include "TransactionJob.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DevhostPathsTest : public DevhostLibraryTest
{
protected:
    DevhostPathsTest()
        : DevhostLibraryTest("PTH")
    {
    }
};

// A routine runs with the path it was made in, and SYSROUTINES, SYSPROCS and
// SYSCAT.ROUTINES give that path as CURRENT PATH gave it when the routine was
// made: with the default path, and with the test's library put first by SET
// SCHEMA and by SET PATH, and a library of a delimited lower-case name, which
// the path gives as written.
TEST_F(DevhostPathsTest, ARoutinesSqlPathIsThePathItWasMadeIn)
{
    const QString lower = QLatin1Char('"') + m_lib.toLower() + QLatin1Char('"');
    m_extraLibs << lower;
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE SCHEMA %1").arg(lower))) << m_db->lastError().toStdString();
    const struct
    {
        const char *way;
        QString set;
        QString first;
    } ways[] = {
        { "default path", QString(), QString() },
        { "SET SCHEMA", QStringLiteral("SET SCHEMA %1").arg(m_lib), m_lib },
        { "SET PATH", QStringLiteral("SET PATH = %1, SYSTEM PATH, USER").arg(m_lib), m_lib },
        { "SET SCHEMA of a delimited name", QStringLiteral("SET SCHEMA %1").arg(lower), m_lib.toLower() },
    };
    QStringList paths;
    for (int i = 0; i < int(std::size(ways)); ++i) {
        SCOPED_TRACE(ways[i].way);
        TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
        ASSERT_TRUE(job.connected());
        if (!ways[i].set.isEmpty()) {
            const TransactionJob::Result set = job.exec(ways[i].set);
            ASSERT_TRUE(set.ok) << set.message.toStdString();
        }
        const QString current = job.scalar(QStringLiteral("VALUES CURRENT PATH"));
        ASSERT_FALSE(current.isEmpty());
        if (!ways[i].first.isEmpty()) {
            EXPECT_TRUE(current.contains(QStringLiteral("\"%1\",").arg(ways[i].first))) << current.toStdString();
        }
        paths << current;
        for (const QString &create :
            { QStringLiteral("CREATE FUNCTION %1.F%2 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 1"),
                QStringLiteral("CREATE PROCEDURE %1.P%2 (INOUT N INTEGER) LANGUAGE SQL BEGIN SET N = N + 1; END") }) {
            const TransactionJob::Result made = job.exec(create.arg(m_lib).arg(i));
            ASSERT_TRUE(made.ok) << made.message.toStdString();
        }
        for (const QString &read : {
                 QStringLiteral("SELECT SQL_PATH FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND "
                                "ROUTINE_NAME = 'F%2'"),
                 QStringLiteral("SELECT SQL_PATH FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND "
                                "ROUTINE_NAME = 'P%2'"),
                 QStringLiteral("SELECT SQL_PATH FROM QSYS2.SYSPROCS WHERE ROUTINE_SCHEMA = '%1' AND "
                                "ROUTINE_NAME = 'P%2'"),
                 QStringLiteral("SELECT FUNC_PATH FROM SYSCAT.ROUTINES WHERE ROUTINESCHEMA = '%1' AND "
                                "ROUTINENAME = 'F%2'"),
             }) {
            // Read from a job of its own, whose path is the default one.
            EXPECT_EQ(m_db->scalar(read.arg(m_lib).arg(i)).toString(), current) << read.toStdString();
        }
    }
    EXPECT_EQ(paths.removeDuplicates(), 0) << paths.join(QLatin1String(" | ")).toStdString();
}

// SET SCHEMA leaves function and type resolution to the path, which keeps the
// job user's own library whatever library SET SCHEMA names: each user's own
// unqualified function and distinct type are still found after SET SCHEMA of
// every form, for the program's user and the guest alike, each its own (both
// send the same statements in turn, so a path kept for one user's text is
// never the other's).
TEST_F(DevhostPathsTest, SetSchemaKeepsTheUsersOwnLibraryOnThePath)
{
    const QString lower = QLatin1Char('"') + m_lib.toLower() + QLatin1Char('"');
    m_extraLibs << lower;
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE SCHEMA %1").arg(lower),
        lib("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
    })) << m_db->lastError().toStdString();
    const QString fn = m_lib + QLatin1String("UF");
    const QString type = m_lib + QLatin1String("UT");
    struct User
    {
        const char *who;
        QString connection;
        QString library;
        int adds;
    };
    const User users[] = {
        { "program user", connectionString(), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_UID")), 1 },
        { "guest", guestConnectionString(), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")), 2 },
    };
    std::vector<std::unique_ptr<TransactionJob>> jobs;
    for (const User &user : users) {
        ASSERT_FALSE(user.library.isEmpty()) << user.who;
        jobs.push_back(std::make_unique<TransactionJob>(user.connection, TransactionJob::Commit::Autocommit));
        TransactionJob &job = *jobs.back();
        ASSERT_TRUE(job.connected()) << user.who;
        // Left by a run that ended early.
        job.exec(QStringLiteral("DROP FUNCTION %1.%2").arg(user.library, fn));
        job.exec(QStringLiteral("DROP DISTINCT TYPE %1.%2").arg(user.library, type));
        // Unqualified: a CREATE puts its object in the user's own library.
        for (const QString &make :
            { QStringLiteral("CREATE FUNCTION %1 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + %2")
                    .arg(fn)
                    .arg(user.adds),
                QStringLiteral("CREATE DISTINCT TYPE %1 AS INTEGER").arg(type) }) {
            const TransactionJob::Result made = job.exec(make);
            ASSERT_TRUE(made.ok) << user.who << ": " << make.toStdString() << ": " << made.message.toStdString();
        }
    }
    const QString sets[] = {
        lib("SET SCHEMA %1"),
        lib("SET CURRENT SCHEMA = %1"),
        lib("SET SCHEMA '%1'"),
        QStringLiteral("SET SCHEMA %1").arg(lower),
        QStringLiteral("SET SCHEMA QSYS2"),
        QStringLiteral("SET SCHEMA DEMOLIB"),
        QStringLiteral("SET SCHEMA USER"),
        QStringLiteral("SET SCHEMA DEFAULT"),
    };
    for (const QString &set : sets) {
        for (int u = 0; u < int(std::size(users)); ++u) {
            SCOPED_TRACE(std::string(users[u].who) + ": " + set.toStdString());
            TransactionJob &job = *jobs[u];
            const TransactionJob::Result done = job.exec(set);
            ASSERT_TRUE(done.ok) << done.message.toStdString();
            EXPECT_TRUE(job.scalar(QStringLiteral("VALUES CURRENT PATH"))
                            .contains(QLatin1Char('"') + users[u].library + QLatin1Char('"')));
            EXPECT_EQ(job.scalar(QStringLiteral("VALUES %1(40)").arg(fn)), QString::number(40 + users[u].adds));
            EXPECT_EQ(
                job.scalar(QStringLiteral("VALUES CAST(CAST(7 AS %1) AS INTEGER) + 1").arg(type)), QStringLiteral("8"));
        }
    }
    for (int u = 0; u < int(std::size(users)); ++u) {
        jobs[u]->exec(QStringLiteral("DROP FUNCTION %1.%2").arg(users[u].library, fn));
        jobs[u]->exec(QStringLiteral("DROP DISTINCT TYPE %1.%2").arg(users[u].library, type));
    }
}

// SET SCHEMA moves only the default schema, where unqualified tables are
// found; the SQL path a SET PATH gave (its functions and types) stays, and a
// library the path names stays on it when the schema moves on. Each row a
// job of its own: after its statements, the unqualified functions of the
// libraries on the path and a distinct type of one are found, a function of
// a library that was only the schema is not, CURRENT SCHEMA and CURRENT PATH
// read as set, and the unqualified table T is the schema's.
TEST_F(DevhostPathsTest, SetSchemaLeavesTheSqlPathAlone)
{
    const QString a = m_lib + QLatin1Char('A');
    const QString b = m_lib + QLatin1Char('B');
    const QString c = m_lib + QLatin1Char('C');
    m_extraLibs << a << b << c;
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE SCHEMA %1").arg(a),
        QStringLiteral("CREATE SCHEMA %1").arg(b),
        QStringLiteral("CREATE SCHEMA %1").arg(c),
        QStringLiteral("CREATE FUNCTION %1.FA (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 1").arg(a),
        QStringLiteral("CREATE FUNCTION %1.FB (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 2").arg(b),
        QStringLiteral("CREATE DISTINCT TYPE %1.TB AS INTEGER").arg(b),
        QStringLiteral("CREATE FUNCTION %1.FC (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 3").arg(c),
        QStringLiteral("CREATE TABLE %1.T (V CHAR(1))").arg(c),
        QStringLiteral("INSERT INTO %1.T VALUES ('C')").arg(c),
        lib("CREATE TABLE %1.T (V CHAR(1))"),
        lib("INSERT INTO %1.T VALUES ('L')"),
    })) << m_db->lastError().toStdString();
    const QString own = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_UID"));
    ASSERT_FALSE(own.isEmpty());
    const auto quoted = [](const QStringList &libs) {
        return QLatin1Char('"') + libs.join(QLatin1String("\",\"")) + QLatin1Char('"');
    };
    const struct
    {
        const char *statements; // %1 this test's library; A, B, C its others, named %1A ...
        QString schema;
        QStringList path; // CURRENT PATH
        bool fc; // C's function found
        const char *table; // T's value; null: the schema has no T
    } rows[] = {
        { "SET PATH = %1A, %1B; SET SCHEMA %1C", c, { c, a, b, "SYSIBM" }, true, "C" },
        { "SET CURRENT PATH %1A, %1B; SET CURRENT SCHEMA = %1C", c, { c, a, b, "SYSIBM" }, true, "C" },
        { "SET CURRENT_PATH = \"%1A\", %1B; SET SCHEMA '%1C'", c, { c, a, b, "SYSIBM" }, true, "C" },
        { "SET PATH = %1A, %1B; SET SCHEMA %1C; SET SCHEMA %1", m_lib, { m_lib, a, b, "SYSIBM" }, false, "L" },
        { "SET SCHEMA %1C; SET PATH = %1A, %1B; SET SCHEMA %1", m_lib, { m_lib, a, b, "SYSIBM" }, false, "L" },
        { "SET SCHEMA %1C; SET PATH = %1A, %1B", c, { c, a, b, "SYSIBM" }, true, "C" },
        { "SET PATH = %1C, %1A, %1B; SET SCHEMA %1C; SET SCHEMA %1", m_lib, { m_lib, c, a, b, "SYSIBM" }, true, "L" },
        { "SET PATH = %1A, %1B; SET SCHEMA %1C; SET SCHEMA DEFAULT", own, { own, a, b, "SYSIBM" }, false, nullptr },
        { "SET PATH = %1A, %1B, USER; SET SCHEMA %1C; SET SCHEMA USER", own, { own, a, b, "SYSIBM" }, false, nullptr },
    };
    for (const auto &row : rows) {
        const QString statements = QString::fromUtf8(row.statements).arg(m_lib);
        SCOPED_TRACE(statements.toStdString());
        TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
        ASSERT_TRUE(job.connected());
        for (const QString &statement : statements.split(QLatin1String("; "))) {
            const TransactionJob::Result done = job.exec(statement);
            ASSERT_TRUE(done.ok) << statement.toStdString() << ": " << done.message.toStdString();
        }
        EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT SCHEMA")), row.schema);
        EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT PATH")), quoted(row.path));
        EXPECT_EQ(job.scalar(QStringLiteral("VALUES FA(40)")), QStringLiteral("41"));
        EXPECT_EQ(job.scalar(QStringLiteral("VALUES FB(40)")), QStringLiteral("42"));
        EXPECT_EQ(job.scalar(QStringLiteral("VALUES CAST(CAST(7 AS TB) AS INTEGER) + 1")), QStringLiteral("8"));
        EXPECT_EQ(job.exec(QStringLiteral("VALUES FC(40)")).ok, row.fc);
        if (row.table) {
            EXPECT_EQ(job.scalar(QStringLiteral("SELECT V FROM T")), QString::fromUtf8(row.table));
        }
    }
}

// SET SCHEMA inside a routine moves the routine's default schema and leaves
// the path it was made with, and the caller's schema and path are as they
// were when it returns.
TEST_F(DevhostPathsTest, SetSchemaInARoutineLeavesItsPath)
{
    const QString a = m_lib + QLatin1Char('A');
    const QString c = m_lib + QLatin1Char('C');
    m_extraLibs << a << c;
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE SCHEMA %1").arg(a),
        QStringLiteral("CREATE SCHEMA %1").arg(c),
        QStringLiteral("CREATE FUNCTION %1.FA (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 1").arg(a),
        QStringLiteral("CREATE TABLE %1.T (V CHAR(1))").arg(c),
        QStringLiteral("INSERT INTO %1.T VALUES ('C')").arg(c),
    })) << m_db->lastError().toStdString();
    TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(job.connected());
    for (const QString &statement : {
             QStringLiteral("SET PATH = %1A").arg(m_lib),
             lib("SET SCHEMA %1"),
             QStringLiteral(
                 "CREATE FUNCTION %1.G () RETURNS VARCHAR(40) LANGUAGE SQL BEGIN DECLARE R VARCHAR(40); "
                 "SET SCHEMA %1C; SELECT TRIM(CHAR(FA(40))) || V || CURRENT SCHEMA INTO R FROM T; RETURN R; END")
                 .arg(m_lib),
         }) {
        const TransactionJob::Result done = job.exec(statement);
        ASSERT_TRUE(done.ok) << statement.toStdString() << ": " << done.message.toStdString();
    }
    const QString before = job.scalar(QStringLiteral("VALUES CURRENT PATH"));
    EXPECT_EQ(job.scalar(lib("VALUES %1.G()")), QStringLiteral("41C") + c);
    EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT SCHEMA")), m_lib);
    EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT PATH")), before);
}

// A job's QTEMP file named like a type (a temporary table's row type) is not
// the type: with QTEMP files named like every type of the catalog and the DB2
// names PostgreSQL takes as type words, made every way a job makes one (CREATE
// TABLE QTEMP, DECLARE GLOBAL TEMPORARY TABLE with and without SESSION, a
// command's outfile), the job's everyday work answers as before, and QTEMP.X
// and SESSION.X name the job's own file, not a library's of that name.
TEST_F(DevhostPathsTest, AJobsQtempFilesNamedLikeTypesChangeNoAnswer)
{
    ASSERT_TRUE(m_db->execAll({
        lib("CREATE PROCEDURE %1.ECHO (IN A DATE) LANGUAGE SQL BEGIN DECLARE B DATE; SET B = A + 1 DAY; END"),
        lib("CREATE TABLE %1.QTSAME (A INTEGER)"),
        lib("INSERT INTO %1.QTSAME VALUES (1)"),
    })) << m_db->lastError().toStdString();
    const QStringList everyday {
        QStringLiteral("VALUES DATE('2026-12-15')"),
        QStringLiteral("VALUES DAYS('2026-12-15')"),
        QStringLiteral("VALUES CAST('2026-12-15' AS DATE)"),
        QStringLiteral("VALUES CAST(12 AS TEXT) CONCAT CAST('abc' AS VARCHAR(2))"),
        QStringLiteral("VALUES CAST('7' AS INTEGER) + CAST(1.5 AS DECIMAL(5, 2))"),
        QStringLiteral("VALUES CAST('<a/>' AS XML)"),
        QStringLiteral("VALUES JSON_OBJECT('k' : 1, 'd' : DATE('2026-12-15'))"),
        QStringLiteral("SELECT LISTAGG(N, ',') WITHIN GROUP (ORDER BY N) FROM (VALUES 'b', 'a') X(N)"),
        QStringLiteral("VALUES TIMESTAMP('2026-12-15-10.11.12') + 1 DAY + 2 HOURS"),
        QStringLiteral("VALUES CHAR(DATE('2026-12-15'), USA)"),
        QStringLiteral("VALUES DECIMAL('12.5', 5, 2)"),
        QStringLiteral("VALUES VARCHAR_FORMAT(TIMESTAMP('2026-12-15-10.11.12'), 'YYYY-MM-DD HH24:MI:SS')"),
        QStringLiteral("VALUES IFNULL(NULL, 'x') CONCAT VALUE(NULL, 'y')"),
        lib("CALL %1.ECHO('2026-12-15')"),
        lib("SELECT COUNT(*) FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1'"),
    };
    const auto answers = [&](TransactionJob &job) {
        QStringList out;
        for (const QString &sql : everyday)
            out << (sql.startsWith(QLatin1String("CALL")) ? QString::number(job.exec(sql).ok) : job.scalar(sql));
        // A table of the user's own with a date column, made, filled and read.
        out << QString::number(job.exec(lib("CREATE TABLE %1.DATED (D DATE, T TIMESTAMP, N INTEGER)")).ok)
            << QString::number(job.exec(lib("INSERT INTO %1.DATED VALUES ('2026-12-15', NULL, 1)")).ok)
            << job.scalar(lib("SELECT CHAR(D + 1 MONTH, ISO) FROM %1.DATED"));
        job.exec(lib("DROP TABLE %1.DATED"));
        return out;
    };
    QStringList expected;
    {
        TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
        ASSERT_TRUE(job.connected());
        expected = answers(job);
    }
    for (const QString &a : expected)
        ASSERT_FALSE(a.isEmpty() || a == QLatin1String("0")) << expected.join(QLatin1String(" | ")).toStdString();

    TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(job.connected());
    for (const QString &make : {
             QStringLiteral("CREATE TABLE QTEMP.TEXT (A INTEGER)"),
             QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE DATE (A INTEGER) ON COMMIT PRESERVE ROWS"),
             QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE SESSION.VARCHAR (A INTEGER) WITH REPLACE ON COMMIT "
                            "PRESERVE ROWS"),
             hostCommand(
                 QStringLiteral("DSPFD FILE(%1/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/INTEGER)").arg(m_lib)),
             QStringLiteral("CREATE TABLE QTEMP.QTSAME (A INTEGER)"),
             QStringLiteral("INSERT INTO QTEMP.QTSAME VALUES (2), (3)"),
             QStringLiteral("INSERT INTO SESSION.DATE VALUES (4)"),
         }) {
        const TransactionJob::Result made = job.exec(make);
        ASSERT_TRUE(made.ok) << make.toStdString() << ": " << made.message.toStdString();
    }
    // Every type name of the catalog (no array types: their names are made
    // for the element type), and the DB2 names PostgreSQL takes as type words.
    const TransactionJob::Result made = job.exec(QStringLiteral(
        "DO $$ DECLARE n pg_catalog.text; BEGIN FOR n IN SELECT t.typname FROM pg_catalog.pg_type t WHERE "
        "t.typnamespace IN ('pg_catalog'::regnamespace, 'sysibm'::regnamespace) AND t.typname !~ '^_' AND "
        "t.typrelid = 0 UNION SELECT unnest(ARRAY['integer', 'smallint', 'bigint', 'decimal', 'numeric', 'real', "
        "'double', 'float', 'char', 'character', 'varchar', 'time', 'timestamp', 'boolean', 'xml']) LOOP EXECUTE "
        "pg_catalog.format('CREATE TEMPORARY TABLE IF NOT EXISTS %I (A INTEGER)', n); END LOOP; END $$"));
    ASSERT_TRUE(made.ok) << made.message.toStdString();
    ASSERT_GT(job.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relnamespace = "
                                        "pg_catalog.pg_my_temp_schema() AND relname IN ('text', 'date', 'int4')"))
                  .toInt(),
        2);
    const QStringList got = answers(job);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got.value(i), expected.at(i)) << (i < everyday.size() ? everyday.at(i).toStdString() : "DATED");

    // QTEMP.X and SESSION.X are the job's own, with the library first on the
    // path that has a file of the same name; a name the job has no file of is
    // the host's "not found" in QTEMP.
    ASSERT_TRUE(job.exec(lib("SET SCHEMA %1")).ok);
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM QTEMP.QTSAME")), QStringLiteral("2"));
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM SESSION.QTSAME")), QStringLiteral("2"));
    EXPECT_EQ(job.scalar(lib("SELECT COUNT(*) FROM %1.QTSAME")), QStringLiteral("1"));
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT SUM(A) FROM QTEMP.DATE")), QStringLiteral("4"));
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM QTEMP.INTEGER")).isEmpty(), false);
    const TransactionJob::Result missing = job.exec(QStringLiteral("SELECT * FROM QTEMP.PTHNONE"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QLatin1String("SQL0204 PTHNONE in QTEMP type *FILE not found.")))
        << missing.message.toStdString();
    EXPECT_TRUE(job.exec(QStringLiteral("DROP TABLE SESSION.DATE")).ok);
    EXPECT_EQ(job.scalar(QStringLiteral("VALUES CHAR(CAST('2026-12-15' AS DATE) + 1 DAY, ISO)")),
        QStringLiteral("2026-12-16"));
}
