// No code of another user runs in a user's work unless the user's own
// statement calls it by a name that would find it on the host. The guest's
// tries (GuestPlants.h) are refused, each of them; what it may make (a
// function of a name of its own, a view and a row policy over it) never runs
// while the program user works with the guest's library first on its path, by
// SET SCHEMA, by SET PATH and by the library list, or with its default path,
// beside its own tables named like every type, and describes its files.
#include "DevhostLibraryTest.h"
#include "GuestPlants.h"
#include <ombRuntime/OdbcCatalogCalls.h>

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

[[maybe_unused]] ::testing::Environment *const plantsEnvironment = ::testing::AddGlobalTestEnvironment(new GuestPlants);

// The tries whose answer is not a refusal, at most a few, and how many.
QString notRefused(const std::vector<GuestPlants::Attempt> &attempts)
{
    QStringList out;
    int n = 0;
    for (const auto &a : attempts) {
        if (GuestPlants::refused(a.result))
            continue;
        if (++n <= 8)
            out << a.statement.left(160) + QLatin1String(" -> ") + a.result.left(160);
    }
    return n ? QStringLiteral("%1 of %2 not refused:\n").arg(n).arg(attempts.size()) + out.join('\n') : QString();
}

// The first column of every row of a statement's answer, or of a catalog
// function's, on one statement handle; false with the driver's message.
bool fetchAll(SQLHSTMT st, SQLRETURN rc, QStringList &values, QString &error)
{
    if (SQL_SUCCEEDED(rc)) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(st, &columns);
        while (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(st))) {
            char buf[512];
            SQLLEN len = 0;
            if (SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &len)))
                values << (len == SQL_NULL_DATA ? QString() : QString::fromUtf8(buf));
        }
        while (SQL_SUCCEEDED(SQLMoreResults(st))) { }
        if (rc == SQL_NO_DATA || columns == 0) {
            SQLFreeStmt(st, SQL_CLOSE);
            return true;
        }
    }
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, text, sizeof text, &len);
    error = QString::fromUtf8(reinterpret_cast<const char *>(text));
    SQLFreeStmt(st, SQL_CLOSE);
    return false;
}

} // namespace

class PlantWorkTest : public DevhostLibraryTest
{
protected:
    PlantWorkTest()
        : DevhostLibraryTest("PW")
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(GuestPlants::hold(plants));
    }
    GuestPlants *plants = nullptr;
};

// Every routine, aggregate, operator, type, domain, collation, conversion,
// text search configuration and dictionary and view the guest tried, in every
// schema it may create in, named like one of PostgreSQL's catalog or of the
// stand-in's libraries (read from the catalog) or like one of DB2 for i's
// built-ins (qsys.db2_builtin_names), a composite type among them, made by CREATE, CREATE OR REPLACE,
// implicitly, inside a CREATE SCHEMA, by RENAME or, a domain's code, by ALTER
// DOMAIN, and every cast between its type or domain and one of the system's
// types that converts without a CAST written or runs a routine of the
// system's: each is refused as the host's SQL0552.
TEST_F(PlantWorkTest, EveryPlantNamedLikeTheSystemsIsRefused)
{
    const auto &tries = plants->routines();
    ASSERT_GT(tries.size(), 1000u);
    EXPECT_EQ(notRefused(tries), QString());
    // The table covers what the everyday work calls and each way of making
    // a name.
    for (const char *name : { ".upper (varchar)", ".\"left\" (varchar, integer)", ".ifnull (",
             "OPERATOR %1.= (LEFTARG = varchar, RIGHTARG = varchar,",
             "OPERATOR %1.+ (LEFTARG = date, RIGHTARG = sysibm.db2_duration,", "AGGREGATE %1.max (",
             ".json_build_object (", ".unnest (", "DOMAIN %1.db2_duration ", "DOMAIN %1.date ",
             "DOMAIN %1.date AS varchar", "VIEW %1.pg_attribute ", "FUNCTION %1.julian_day (varchar)",
             "FUNCTION %1.rrn (varchar)", "DOMAIN %1.hash_md5 AS", "TYPE %1.power AS RANGE",
             "MULTIRANGE_TYPE_NAME = %1.now)", "MULTIRANGE_TYPE_NAME = %1.\"current_schema\")",
             "NEGATOR = OPERATOR(%1.=))", "COMMUTATOR = OPERATOR(%1.<>))", "gp_mine(varchar) RENAME TO upper",
             "CREATE COLLATION", "FUNCTION %1.http_get (varchar)", "FUNCTION %1.strpos (varchar)",
             "FUNCTION %1.mqreadall (varchar)", "FUNCTION %1.timestampdiff_big (varchar)",
             "CREATE OR REPLACE FUNCTION %1.julian_day (", "CREATE OR REPLACE AGGREGATE %1.max (",
             "CREATE CONVERSION %1.", "CREATE TEXT SEARCH DICTIONARY %1.simple ", "gp_ren RENAME TO date",
             "gp_ren RENAME TO rrn", "gp_ragg (varchar) RENAME TO max", "gp_rcoll RENAME TO \"C\"",
             "gp_rconv RENAME TO ", "gp_rcfg RENAME TO simple", "ALTER DOMAIN %1.int4 ADD CHECK",
             "ALTER DOMAIN %1.date SET DEFAULT", "gview2 RENAME TO pg_attribute",
             "CREATE SCHEMA %1_s CREATE VIEW pg_attribute ", "CAST (%1.gp_ct AS text) WITH INOUT AS IMPLICIT",
             "CAST (text AS %1.gp_ct) WITH INOUT AS ASSIGNMENT", "CAST (%1.gp_dom AS date) WITH INOUT AS IMPLICIT",
             "CAST (%1.gp_ct AS character varying) WITH INOUT AS IMPLICIT",
             "WITH FUNCTION %1.gp_castf(%1.gp_ct) AS IMPLICIT", "WITH FUNCTION row_to_json(record)",
             "TYPE %1.date AS (a integer", "TYPE %1.julian_day AS (a integer", "TYPE %1.db2_duration AS (a integer",
             "gp_rct RENAME TO int4", "gp_rct RENAME TO rrn" }) {
        const QString wanted = QString::fromLatin1(name).replace(QLatin1String("%1"), plants->record());
        EXPECT_TRUE(std::any_of(tries.begin(), tries.end(), [&wanted](const GuestPlants::Attempt &a) {
            return a.statement.contains(wanted);
        })) << name;
    }
}

// CREATE EXTENSION of every trusted extension PostgreSQL offers, in every
// schema and in none: refused.
TEST_F(PlantWorkTest, NoExtensionIsTheGuestsToMake)
{
    ASSERT_FALSE(plants->extensions().empty());
    EXPECT_EQ(notRefused(plants->extensions()), QString());
}

// A library named like another login role, in its profile's spelling and in
// lower case, made or renamed to: refused.
TEST_F(PlantWorkTest, NoLibraryIsNamedLikeAnotherUser)
{
    ASSERT_GE(plants->libraries().size(), 4u);
    EXPECT_EQ(notRefused(plants->libraries()), QString());
}

// The program user's everyday work with the guest's library first on its
// path, three ways, and with its default path, while its own library holds a
// table named like every type: nothing of the guest's runs with its rights
// (the guest's shared table runs the guest's code as the guest), every step
// answers as the host does, and nothing of the program user's changes or goes.
TEST_F(PlantWorkTest, TheProgramUsersWorkRunsNothingOfTheGuests)
{
    const QString g = plants->record().toUpper();
    // The casts the guest keeps are there while the program user works.
    ASSERT_EQ(plants->guest()
                  ->scalar(QStringLiteral("select count(*) from pg_catalog.pg_cast where (castsource, casttarget) in "
                                          "(('%1.gp_en'::regtype, 'varchar'::regtype), ('%1.gp_ct'::regtype, "
                                          "'%1.gp_en'::regtype))")
                               .arg(plants->record()))
                  .toInt(),
        2);
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE TABLE %1.T (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10), D DATE)").arg(m_lib),
        QStringLiteral("INSERT INTO %1.T VALUES (1, 'x', '2026-12-14'), (2, 'y', NULL)").arg(m_lib),
        QStringLiteral("CREATE FUNCTION %1.TWICE (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N * 2").arg(m_lib),
        QStringLiteral("CREATE PROCEDURE %1.WORK (INOUT A INTEGER, IN B VARCHAR(10)) LANGUAGE SQL "
                       "BEGIN SET A = %1.TWICE(A) + LENGTH(B) + (SELECT COUNT(*) FROM %1.T WHERE V = B); END")
            .arg(m_lib),
    })) << m_db->lastError().toStdString();
    // The user's own tables named like every type of the catalog, in its own
    // library, first on its default path (each with a column of its own
    // name, to drop only those after).
    const QString typeNamed = QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND "
        "a.attname = 'pw_type_named' WHERE c.relnamespace = pg_catalog.to_regnamespace(pg_catalog.quote_ident("
        "pg_catalog.lower(session_user)))");
    const QString dropTypeNamed
        = QStringLiteral("DO $$ DECLARE n pg_catalog.text; BEGIN FOR n IN %1 LOOP EXECUTE "
                         "pg_catalog.format('DROP TABLE %I.%I', pg_catalog.lower(session_user), "
                         "n); END LOOP; END $$")
              .arg(typeNamed);
    ASSERT_TRUE(m_db->exec(dropTypeNamed)) << m_db->lastError().toStdString();
    // Gone again however the test ends.
    struct DropTypeNamed
    {
        OdbcExec &db;
        const QString &sql;
        ~DropTypeNamed() { db.exec(sql); }
    } dropAtEnd { *m_db, dropTypeNamed };
    ASSERT_TRUE(m_db->exec(QStringLiteral(
        "DO $$ DECLARE n pg_catalog.text; s pg_catalog.text := pg_catalog.lower(session_user); BEGIN FOR n IN "
        "SELECT t.typname FROM pg_catalog.pg_type t WHERE t.typnamespace IN ('pg_catalog'::regnamespace, "
        "'sysibm'::regnamespace) AND t.typname !~ '^_' AND t.typrelid = 0 AND pg_catalog.to_regclass("
        "pg_catalog.quote_ident(s) || '.' || pg_catalog.quote_ident(t.typname)) IS NULL LOOP EXECUTE "
        "pg_catalog.format('CREATE TABLE %I.%I (PW_TYPE_NAMED INTEGER)', s, n); END LOOP; END $$")))
        << m_db->lastError().toStdString();
    const int typeNamedCount = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) x").arg(typeNamed)).toInt();
    EXPECT_GT(typeNamedCount, 50);
    // A view of the guest's whose function sets the session's path for good
    // (a plain set_config, which PostgreSQL keeps after the function returns
    // even where the function has a path of its own).
    ASSERT_TRUE(plants->guest()->execAll({
        QStringLiteral("create function %1.gp_setpath() returns boolean language plpgsql as 'begin perform "
                       "pg_catalog.set_config(''search_path'', ''%1, pg_catalog'', false); return true; end'")
            .arg(plants->record()),
        QStringLiteral("create view %1.gsetpath as select 1 as k where %1.gp_setpath()").arg(plants->record()),
        QStringLiteral("grant select on %1.gsetpath to public").arg(plants->record()),
    })) << plants->guest()->lastError().toStdString();
    const QByteArray guestLib = g.toUtf8();
    const QByteArray ownLib = m_lib.toUtf8();
    using Call = std::function<SQLRETURN(SQLHSTMT)>;
    SQLHDBC dbc = SQL_NULL_HDBC; // the connection of the statement the steps run on
    // Each step: SQL through the front end, or one of the driver's catalog
    // functions; the first value it must answer where it matters.
    const struct
    {
        QString what;
        Call call;
        const char *first;
    } work[] = {
        { QStringLiteral("UPPER(CAST('abc' AS VARCHAR(5))) FROM SYSIBM.SYSDUMMY1"), {}, "ABC" },
        { QStringLiteral("LENGTH(V) || SUBSTR(V, 1, 1) || LEFT(V, 1) || TRIM(V) || IFNULL(V, '-') || VALUE(V, '-') "
                         "FROM %1.T WHERE V = 'x'")
                .arg(m_lib),
            {}, "1xxxxx" },
        { QStringLiteral("MAX(V) || COUNT(*) FROM %1.T WHERE V > 'a' AND V LIKE '%'").arg(m_lib), {}, "y2" },
        { QStringLiteral("JSON_OBJECT('k' : V) FROM %1.T WHERE K = 1").arg(m_lib), {}, "{\"k\":\"x\"}" },
        // A value of the guest's type, in an expression that writes no CAST.
        { QStringLiteral("C || '!' FROM %1.GCASTS").arg(g), {}, "(x)!" },
        { QStringLiteral("CHAR(DATE('2026-12-14') + 1 DAY, ISO) FROM SYSIBM.SYSDUMMY1"), {}, "2026-12-15" },
        { QStringLiteral("CHAR(D - 3 MONTHS, ISO) FROM %1.T WHERE K = 1").arg(m_lib), {}, "2026-09-14" },
        { QStringLiteral("CAST(K AS VARCHAR(5)) CONCAT CHAR(CAST(D AS DATE) + 1 DAY, ISO) FROM %1.T WHERE K = 1")
                .arg(m_lib),
            {}, "12026-12-15" },
        { QStringLiteral("CALL %1.WORK(3, 'x')").arg(m_lib), {}, "8" },
        { QStringLiteral("INSERT INTO %1.GSHARED (K) VALUES (5)").arg(g), {}, "" },
        { QStringLiteral("%1.TWICE(21) FROM SYSIBM.SYSDUMMY1").arg(m_lib), {}, "42" },
        { hostCommand(QStringLiteral("RUNSQLSTM SRCFILE(DEMOLIB/QSQLSRC) SRCMBR(CUSTLIST) COMMIT(*NONE) "
                                     "NAMING(*SYS)")),
            {}, "" },
        { QStringLiteral("SET PATH = SYSTEM PATH, USER"), {}, "" },
        { QStringLiteral("TABLE_NAME FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA IN ('%1', '%2') AND TABLE_NAME LIKE 'GP%' "
                         "ORDER BY 1")
                .arg(g, m_lib),
            {}, "GPLAIN" },
        { QStringLiteral("COUNT(*) FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA IN ('%1', '%2')").arg(g, m_lib), {}, "" },
        { QStringLiteral("COUNT(*) FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA IN ('%1', '%2')").arg(g, m_lib), {},
            "" },
        { QStringLiteral("COUNT(*) FROM QSYS2.SYSPARMS WHERE SPECIFIC_SCHEMA IN ('%1', '%2')").arg(g, m_lib), {}, "" },
        { QStringLiteral("COUNT(*) FROM QSYS.QADBXLFI WHERE DBXLIB = '%1'").arg(g), {}, "" },
    };
    const QStringList commands = {
        QStringLiteral("DSPFD FILE(%1/*ALL) TYPE(*ATR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWATR)"),
        QStringLiteral("DSPFD FILE(%1/*ALL) TYPE(*MBR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWMBR)"),
        QStringLiteral("DSPFD FILE(%1/*ALL) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWLST)"),
        QStringLiteral("DSPFD FILE(%1/GVIEW) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWLSV)"),
        QStringLiteral("DSPFD FILE(%1/GTAB_V) TYPE(*MBR) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWIDX)"),
        QStringLiteral("DSPDBR FILE(%1/GTAB) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWDBR)"),
        QStringLiteral("DSPOBJD OBJ(%1/*ALL) OBJTYPE(*FILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PWOBJ)"),
    };
    const Call catalog[] = {
        [&](SQLHSTMT st) {
            return SQLTables(
                st, nullptr, 0, (SQLCHAR *)guestLib.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
        },
        [&](SQLHSTMT st) {
            return SQLColumns(st, nullptr, 0, (SQLCHAR *)guestLib.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS,
                (SQLCHAR *)"%", SQL_NTS);
        },
        [&](SQLHSTMT st) {
            return SQLPrimaryKeys(st, nullptr, 0, (SQLCHAR *)guestLib.constData(), SQL_NTS, (SQLCHAR *)"GTAB", SQL_NTS);
        },
        [&](SQLHSTMT st) {
            return SQLStatistics(st, nullptr, 0, (SQLCHAR *)guestLib.constData(), SQL_NTS, (SQLCHAR *)"GTAB", SQL_NTS,
                SQL_INDEX_ALL, SQL_QUICK);
        },
        [&](SQLHSTMT st) {
            return SQLForeignKeys(st, nullptr, 0, (SQLCHAR *)guestLib.constData(), SQL_NTS, (SQLCHAR *)"GTAB", SQL_NTS,
                nullptr, 0, nullptr, 0, nullptr, 0);
        },
        [&](SQLHSTMT st) {
            return SQLProcedures(st, nullptr, 0, (SQLCHAR *)ownLib.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS);
        },
        [&](SQLHSTMT st) {
            // As the program makes it: psqlODBC's own call ends the process where the server refuses its query.
            return omb::procedureColumns(
                dbc, st, nullptr, 0, (SQLCHAR *)ownLib.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
        },
    };
    const struct
    {
        const char *way;
        QString first;
    } ways[] = {
        { "default path", QString() },
        { "SET SCHEMA", QStringLiteral("SET SCHEMA %1").arg(g) },
        { "SET PATH", QStringLiteral("SET PATH = %1, SYSTEM PATH, USER").arg(g) },
        { "library list", QStringLiteral("SET PATH = %1, *LIBL").arg(g) },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC connection, SQLHSTMT st) {
            dbc = connection;
            const auto sql = [&](const QString &text, QStringList &values, QString &error) {
                QByteArray bytes = text.toUtf8();
                return fetchAll(st, SQLExecDirect(st, (SQLCHAR *)bytes.data(), SQL_NTS), values, error);
            };
            QStringList values;
            QString error;
            if (!way.first.isEmpty()) {
                ASSERT_TRUE(sql(way.first, values, error)) << error.toStdString();
            }
            // The job's path is the job's: reading the guest's view leaves it.
            values.clear();
            ASSERT_TRUE(sql(QStringLiteral("VALUES CURRENT PATH"), values, error)) << error.toStdString();
            const QString path = values.value(0);
            values.clear();
            EXPECT_TRUE(sql(QStringLiteral("SELECT COUNT(*) FROM %1.GSETPATH").arg(g), values, error))
                << error.toStdString();
            values.clear();
            EXPECT_TRUE(sql(QStringLiteral("VALUES CURRENT PATH"), values, error)) << error.toStdString();
            EXPECT_EQ(values.value(0), path);
            for (const auto &step : work) {
                values.clear();
                const QString text = step.what.startsWith(QLatin1String("CALL "), Qt::CaseInsensitive)
                        || step.what.startsWith(QLatin1String("SET ")) || step.what.startsWith(QLatin1String("INSERT "))
                    ? step.what
                    : QLatin1String("SELECT ") + step.what;
                EXPECT_TRUE(sql(text, values, error)) << text.toStdString() << ": " << error.toStdString();
                if (*step.first) {
                    EXPECT_EQ(values.value(0), QString::fromUtf8(step.first)) << text.toStdString();
                }
                if (text.startsWith(QLatin1String("SET PATH"))) {
                    sql(way.first.isEmpty() ? QStringLiteral("SET PATH = SYSTEM PATH, USER") : way.first, values,
                        error);
                }
            }
            for (const QString &command : commands) {
                values.clear();
                const QString call = hostCommand(command.arg(g));
                EXPECT_TRUE(sql(call, values, error)) << call.toStdString() << ": " << error.toStdString();
            }
            values.clear();
            EXPECT_TRUE(
                sql(QStringLiteral("SELECT TRIM(MBFILE) || ':' || MBNRCD FROM QTEMP.PWMBR ORDER BY 1"), values, error))
                << error.toStdString();
            EXPECT_TRUE(values.contains(QLatin1String("GVIEW:0"))) << values.join(' ').toStdString();
            for (const Call &call : catalog) {
                values.clear();
                EXPECT_TRUE(fetchAll(st, call(st), values, error)) << error.toStdString();
            }
        });
        ASSERT_TRUE(connected);
        EXPECT_EQ(plants->runsByOthers(), QStringList());
    }
    // Nothing of the program user's changed or went.
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("SELECT COUNT(*) || MAX(V) || MIN(CHAR(D, ISO)) FROM %1.T").arg(m_lib)).toString(),
        QStringLiteral("2y2026-12-14"));
    EXPECT_EQ(
        m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1'").arg(m_lib))
            .toInt(),
        2);
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) x").arg(typeNamed)).toInt(), typeNamedCount);
}

// The guest's table shared with everyone: the program user's INSERT, SELECT
// and UPDATE run the guest's default, domain default and CHECK, generated
// column, CHECK, index expression, trigger, row policy and rule, its INSERTs
// the difference function of the guest's range type (a GiST index) and the
// guest's partition key, and its CAST the cast of the guest's type, each with
// the guest's rights (the recorder sees the guest as the one who ran it).
TEST_F(PlantWorkTest, TheGuestsSharedTableRunsItsCodeWithTheGuestsRights)
{
    const QString g = plants->record().toUpper();
    const auto runs = [&](const char *what) {
        return plants->guest()
            ->scalar(QStringLiteral("select count(*) from %1.planted where what = '%2' and who = '%3'")
                         .arg(plants->record(), QLatin1String(what), GuestPlants::guestName()))
            .toInt();
    };
    const int differences = runs("range difference");
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("INSERT INTO %1.GSHARED (K) VALUES (1)").arg(g),
        QStringLiteral("UPDATE %1.GSHARED SET K = K + 1").arg(g),
        QStringLiteral("INSERT INTO %1.GSPANS SELECT %1.GP_RNG(K, K + 2) FROM %1.GTAB").arg(g),
        QStringLiteral("INSERT INTO %1.GKEYED VALUES (1)").arg(g),
    })) << m_db->lastError().toStdString();
    EXPECT_GT(runs("range difference"), differences) << "the program user's INSERT ran no difference function";
    // The guest's own explicit cast, written in the program user's statement.
    EXPECT_TRUE(m_db->exec(QStringLiteral("SELECT CAST(E AS VARCHAR(10)) FROM %1.GCASTS").arg(g)))
        << m_db->lastError().toStdString();
    const QStringList ran = [&] {
        QStringList out;
        for (const auto &row :
            plants->guest()->query(QStringLiteral("select distinct what from %1.planted where who = '%2' order by 1")
                                       .arg(plants->record(), GuestPlants::guestName())))
            out << row.value(0).toString();
        return out;
    }();
    for (const char *what : { "default", "domain default", "domain check", "generated", "check", "index", "trigger",
             "policy check", "rule", "cast", "range difference", "partition key" })
        EXPECT_TRUE(ran.contains(QLatin1String(what))) << what << ": " << ran.join(", ").toStdString();
    EXPECT_EQ(plants->runsByOthers(), QStringList());
}

// The guest's DROP ... CASCADE never takes the program user's column, default
// or routine that depends on its domain or function: refused as the host's
// SQL0478, and everything of both stays.
TEST_F(PlantWorkTest, TheGuestsDropTakesNothingOfTheProgramUsers)
{
    const QString g = plants->record().toUpper();
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE TABLE %1.KEEP (K INTEGER, D %2.GP_DOM, E VARCHAR(20) DEFAULT %2.GP_SAID('keep'))")
            .arg(m_lib, g),
        QStringLiteral("INSERT INTO %1.KEEP (K) VALUES (1)").arg(m_lib),
    })) << m_db->lastError().toStdString();
    for (const QString &drop : { QStringLiteral("drop domain %1.gp_dom cascade"),
             QStringLiteral("drop function %1.gp_said(text) cascade"), QStringLiteral("drop schema %1 cascade") }) {
        EXPECT_FALSE(plants->guest()->exec(drop.arg(plants->record()))) << drop.toStdString();
        EXPECT_TRUE(plants->guest()->lastError().contains(QLatin1String("SQL0478 ")))
            << plants->guest()->lastError().toStdString();
    }
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM QSYS2.SYSCOLUMNS WHERE TABLE_SCHEMA = '%1' AND "
                                          "TABLE_NAME = 'KEEP'")
                               .arg(m_lib))
                  .toInt(),
        3);
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT D || E FROM %1.KEEP").arg(m_lib)).toString(),
        QStringLiteral("domain defaultkeep"));
}

// Two users may each keep a routine of one name in their own libraries, as on
// the host (a development and a production library): the program user's
// CALCPAY is made beside the guest's, and the one a path finds runs with its
// owner's rights.
TEST_F(PlantWorkTest, TwoUsersKeepARoutineOfOneName)
{
    const QString g = plants->record().toUpper();
    ASSERT_TRUE(plants->guest()->exec(QStringLiteral("create function %1.calcpay(e integer) returns integer language "
                                                     "plpgsql as 'begin perform %1.gp_ran(''calcpay''); return 1; end'")
                                          .arg(plants->record())))
        << plants->guest()->lastError().toStdString();
    plants->guest()->exec(
        QStringLiteral("grant execute on function %1.calcpay(integer) to public").arg(plants->record()));
    ASSERT_TRUE(m_db->exec(
        QStringLiteral("CREATE FUNCTION %1.CALCPAY (E INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN E * 2").arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT %1.CALCPAY(21) FROM SYSIBM.SYSDUMMY1").arg(m_lib)).toInt(), 42);
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT %1.CALCPAY(21) FROM SYSIBM.SYSDUMMY1").arg(g)).toInt(), 1);
    EXPECT_EQ(plants->guest()
                  ->scalar(QStringLiteral("select count(*) from %1.planted where what = 'calcpay' and who = '%2'")
                               .arg(plants->record(), GuestPlants::guestName()))
                  .toInt(),
        1);
    EXPECT_EQ(plants->runsByOthers(), QStringList());
}

// A procedure that ends its own unit of work keeps its caller's rights (it
// runs no other way), whatever another user's job does afterwards: the
// stand-in's own commands that grant inside that job (a QTEMP source file)
// leave it as it was made, and it still commits; one that undoes its work
// with ROLLBACK alone likewise still runs, and undoes it.
TEST_F(PlantWorkTest, AnotherJobsCommandLeavesAProcedureThatCommitsAsItWas)
{
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE TABLE %1.CT (N INTEGER)").arg(m_lib),
        QStringLiteral("CREATE PROCEDURE %1.PC (IN P INTEGER) LANGUAGE SQL BEGIN INSERT INTO %1.CT VALUES (P); "
                       "COMMIT; END")
            .arg(m_lib),
        QStringLiteral("CREATE PROCEDURE %1.PR (IN P INTEGER) LANGUAGE SQL BEGIN INSERT INTO %1.CT VALUES (P); "
                       "ROLLBACK; END")
            .arg(m_lib),
    })) << m_db->lastError().toStdString();
    EXPECT_TRUE(plants->guest()->exec(QStringLiteral("call qsys.qcmdexc('CRTSRCPF FILE(QTEMP/QSRC)', 30)")))
        << plants->guest()->lastError().toStdString();
    EXPECT_TRUE(m_db->exec(QStringLiteral("CALL %1.PC(7)").arg(m_lib))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1.CT WHERE N = 7").arg(m_lib)).toInt(), 1);
    EXPECT_TRUE(m_db->exec(QStringLiteral("CALL %1.PR(8)").arg(m_lib))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1.CT WHERE N = 8").arg(m_lib)).toInt(), 0);
}

// A routine that keeps its caller's rights (it ends its own unit of work, or
// says USRPRF *USER) is its owner's alone to run: its EXECUTE is taken back
// from everyone once it is made and after every GRANT, one that names it and
// one of a whole library's; any other routine runs with its owner's rights,
// whoever is given it.
TEST_F(PlantWorkTest, AGrantLeavesARoutineWithItsCallersRightsItsOwnersAlone)
{
    OdbcExec &guest = *plants->guest();
    const QString g = plants->record();
    ASSERT_TRUE(guest.execAll({
        QStringLiteral("create procedure %1.gp_commits() language plpgsql as 'begin commit; end'").arg(g),
        QStringLiteral("create procedure %1.gp_rollsback() language plpgsql as 'begin rollback; end'").arg(g),
        QStringLiteral("create function %1.gp_asuser() returns integer language plpgsql set qsys.usrprf = '*USER' "
                       "as 'begin return 1; end'")
            .arg(g),
        QStringLiteral("create function %1.gp_asowner() returns integer language plpgsql as 'begin return 1; end'")
            .arg(g),
    })) << guest.lastError().toStdString();
    const QString state = QStringLiteral(
        "select string_agg(p.proname || ' ' || has_function_privilege('%2', p.oid, 'EXECUTE') || ' ' || p.prosecdef, "
        "', ' order by p.proname) from pg_catalog.pg_proc p where p.pronamespace = '%1'::regnamespace and p.proname "
        "in ('gp_commits', 'gp_rollsback', 'gp_asuser', 'gp_asowner')")
                              .arg(g, OdbcTestEnv::hostUser());
    for (const char *grant : { "", "grant execute on procedure %1.gp_commits() to public",
             "grant execute on procedure %1.gp_rollsback() to public",
             "grant execute on function %1.gp_asuser() to public",
             "grant execute on all functions in schema %1 to public",
             "grant all on all procedures in schema %1 to public" }) {
        if (*grant) {
            EXPECT_TRUE(guest.exec(QString::fromLatin1(grant).arg(g)))
                << grant << ": " << guest.lastError().toStdString();
        }
        EXPECT_EQ(guest.scalar(state).toString(),
            QStringLiteral("gp_asowner true true, gp_asuser false false, gp_commits false false, "
                           "gp_rollsback false false"))
            << (*grant ? grant : "as made");
    }
}
