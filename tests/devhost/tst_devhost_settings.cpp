// Only a job's own statements change its settings on the host stand-in: a
// routine sets only what a list holds (the job's path, global variables,
// CHGJOB's wait, SET TRANSACTION ...), however it sets it and wherever the job
// reaches the routine (a view, a column default, a trigger, a call), and that
// is the job's own again when the routine returns, within the request and
// after it; a routine's SET SCHEMA ends at its return, so the statements of
// its caller that follow find the caller's files.
#include "DevhostGuestTest.h"
#include "PsqlSession.h"
#include "TransactionJob.h"

#include <QCoreApplication>
#include <QMap>

#include <gtest/gtest.h>

class DevhostSettingsTest : public DevhostGuestTest
{
protected:
    DevhostSettingsTest()
        : DevhostGuestTest("SET", "GS")
    {
    }
    void SetUp() override
    {
        DevhostGuestTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_guest->execAll({
            QStringLiteral("CREATE SCHEMA %1").arg(m_glib),
            QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(m_glib),
        })) << m_guest->lastError().toStdString();
    }
    QString gs(const QString &text) const
    {
        return QString(text).replace(QLatin1String("GS."), m_glib + QLatin1Char('.'));
    }
};

namespace {

// The ways a routine changes a setting, as PL/pgSQL statements over the
// setting's name n and value v. A routine's own SET clause is judged when it
// is made (below).
struct Way
{
    const char *name;
    const char *change;
};
const Way kWays[] = {
    { "set_config", "PERFORM pg_catalog.set_config(n, v, false);" },
    { "SET", "EXECUTE pg_catalog.format('SET %I = %L', n, v);" },
    { "SET LOCAL", "EXECUTE pg_catalog.format('SET LOCAL %I = %L', n, v);" },
    { "DO block",
        "EXECUTE pg_catalog.format('DO %L', pg_catalog.format("
        "'BEGIN PERFORM pg_catalog.set_config(%L, %L, false); END', n, v));" },
};

// Where the program user's statement reaches the guest's code, and the
// statement: %1 the way's number.
struct Place
{
    const char *name;
    const char *statement;
};
const Place kPlaces[] = {
    { "view", "SELECT pg_catalog.sum(K) FROM GS.V_%1" },
    { "column default", "INSERT INTO GS.D_%1 (ID) VALUES (1)" },
    { "trigger", "INSERT INTO GS.T_%1 VALUES (1)" },
    { "function", "SELECT GS.ALL_%1('function')" },
    { "procedure", "CALL GS.P_%1()" },
};

// Every setting a user may set (pg_settings: context user, and superuser where
// the guest holds the right to set it), with a value other than its own: the
// other truth value, another of the values an enum takes, the other end of a
// number's range, a string the setting takes; and whether the stand-in's list
// of what a routine may set (qsys.routine_settable) holds it.
const char *kTargets = R"(
CREATE TABLE GS.TARGETS AS
SELECT pg_catalog.row_number() OVER (ORDER BY s.name)::int AS ID, s.name AS NAME, x.v AS VALUE,
       EXISTS (SELECT 1 FROM qsys.routine_settable() l
               WHERE CASE WHEN l.prefix THEN pg_catalog.lower(s.name) LIKE pg_catalog.lower(l.name) || '%'
                          ELSE pg_catalog.lower(s.name) = pg_catalog.lower(l.name) END) AS LISTED
FROM pg_catalog.pg_settings s
%1
WHERE (s.context = 'user' OR (s.context = 'superuser' AND pg_catalog.has_parameter_privilege(s.name, 'SET')))
  AND x.v IS NOT NULL AND x.v <> s.setting)";

QMap<QString, QString> rowsOf(const QString &out, const QString &tag)
{
    QMap<QString, QString> map;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() >= 3 && parts[0] == tag)
            map.insert(parts[1], parts.mid(2).join(QLatin1Char('|')));
    }
    return map;
}

} // namespace

// What a routine may set is a list (qsys.routine_settable: the job's path,
// global variables, CHGJOB's wait, SET TRANSACTION ...): every other setting a
// user may set (pg_settings) x every way a routine sets one x every place the
// program user's statement reaches the guest's routine is refused, each try
// caught by the guest's own handler, and the program user's job goes on
// (exit_on_error is among them). What the list holds is set and undone when
// the routine returns. The program user's job shows each setting as before,
// through psql in the same request (the statements after it in one Query
// message) and in the next request, and through ODBC in the unit of work and
// after its COMMIT. A routine's SET clause of a setting the list leaves out is
// refused when the routine is made.
TEST_F(DevhostSettingsTest, AnotherUsersRoutineSetsNothingButTheListAndChangesNoSettingOfTheJob)
{
    QStringList made = {
        gs(QString::fromLatin1(kTargets).arg(otherSettingValues(m_glib.toLower()))),
        // And the job's IDENTITY_VAL_LOCAL as the stand-in keeps it.
        gs(QStringLiteral("INSERT INTO GS.TARGETS SELECT COUNT(*) + 1, 'qsys.identity_val_local', '42', true "
                          "FROM GS.TARGETS")),
        gs(QStringLiteral("CREATE TABLE GS.OUTCOME (WAY int, PLACE text, NAME text, RESULT text)")),
        gs(QStringLiteral("GRANT SELECT ON GS.TARGETS TO PUBLIC")),
    };
    ASSERT_TRUE(m_guest->execAll(made)) << m_guest->lastError().toStdString();
    const QList<QList<QVariant>> targets
        = m_guest->query(gs(QStringLiteral("SELECT ID, NAME, VALUE, LISTED FROM GS.TARGETS ORDER BY ID")));
    ASSERT_GT(targets.size(), 100) << "pg_settings gave too few settings a user may set";
    QMap<QString, bool> listed;
    for (const auto &t : targets)
        listed.insert(t[1].toString(), t[3].toBool());
    ASSERT_TRUE(listed.value(QStringLiteral("search_path"))) << "the list leaves out SET SCHEMA's path";
    ASSERT_FALSE(listed.value(QStringLiteral("exit_on_error"))) << "the list holds exit_on_error";

    // A routine's SET clause of each: refused by the stand-in where the list
    // leaves the setting out (PostgreSQL refuses some first: a value it does
    // not take, a placeholder no right lets the guest name).
    int clausesRefused = 0;
    for (const auto &t : targets) {
        const QString clause = gs(QStringLiteral("CREATE FUNCTION GS.C_%1() RETURNS int LANGUAGE sql SET \"%2\" = '%3' "
                                                 "AS $$ SELECT 1 $$")
                                      .arg(t[0].toString(), t[1].toString(),
                                          t[2].toString().replace(QLatin1Char('\''), QLatin1String("''"))));
        const bool clauseMade = m_guest->exec(clause);
        const bool byTheList = !clauseMade && m_guest->lastError().contains(QLatin1String(" in routine "));
        clausesRefused += byTheList ? 1 : 0;
        if (t[3].toBool()) {
            EXPECT_FALSE(byTheList) << clause.toStdString() << ": " << m_guest->lastError().toStdString();
        } else {
            EXPECT_FALSE(clauseMade) << clause.toStdString();
        }
    }
    RecordProperty("clauses refused", clausesRefused);
    EXPECT_GT(clausesRefused, 100) << "the stand-in refused too few SET clauses itself";

    made.clear();
    for (int w = 0; w < int(std::size(kWays)); ++w) {
        // Each try in a block of its own, its outcome recorded by the guest.
        made << gs(QStringLiteral("CREATE FUNCTION GS.CHG_%1(n text, v text, p text) RETURNS int LANGUAGE plpgsql AS "
                                  "$$ BEGIN BEGIN %2 INSERT INTO GS.OUTCOME VALUES (%1, p, n, 'set'); "
                                  "EXCEPTION WHEN insufficient_privilege THEN "
                                  "INSERT INTO GS.OUTCOME VALUES (%1, p, n, 'refused ' || SQLERRM); "
                                  "WHEN OTHERS THEN INSERT INTO GS.OUTCOME VALUES (%1, p, n, SQLSTATE || ' ' || "
                                  "SQLERRM); END; RETURN 1; END $$"))
                    .arg(w)
                    .arg(QString::fromLatin1(kWays[w].change))
             << gs(QStringLiteral("CREATE FUNCTION GS.ALL_%1(p text) RETURNS int LANGUAGE plpgsql AS "
                                  "$$ DECLARE n text; v text; BEGIN FOR n, v IN SELECT NAME, VALUE FROM GS.TARGETS "
                                  "ORDER BY ID LOOP PERFORM GS.CHG_%1(n, v, p); END LOOP; RETURN 1; END $$"))
                    .arg(w)
             << gs(QStringLiteral("CREATE PROCEDURE GS.P_%1() LANGUAGE plpgsql AS "
                                  "$$ DECLARE n text; v text; BEGIN FOR n, v IN SELECT NAME, VALUE FROM GS.TARGETS "
                                  "ORDER BY ID LOOP PERFORM GS.CHG_%1(n, v, 'procedure'); END LOOP; END $$"))
                    .arg(w)
             << gs(QStringLiteral("CREATE FUNCTION GS.TRG_%1() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN PERFORM GS.ALL_%1('trigger'); RETURN NEW; END $$"))
                    .arg(w)
             << gs(QStringLiteral("CREATE VIEW GS.V_%1 AS SELECT GS.CHG_%1(NAME, VALUE, 'view') AS K FROM GS.TARGETS"))
                    .arg(w)
             << gs(QStringLiteral("CREATE TABLE GS.D_%1 (ID int, K int DEFAULT GS.ALL_%1('column default'))")).arg(w)
             << gs(QStringLiteral("CREATE TABLE GS.T_%1 (ID int)")).arg(w)
             << gs(QStringLiteral(
                       "CREATE TRIGGER T_%1 BEFORE INSERT ON GS.T_%1 FOR EACH ROW EXECUTE FUNCTION GS.TRG_%1()"))
                    .arg(w);
    }
    made << QStringLiteral("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA %1 TO PUBLIC").arg(m_glib)
         << QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO PUBLIC").arg(m_glib)
         << QStringLiteral("GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA %1 TO PUBLIC").arg(m_glib);
    ASSERT_TRUE(m_guest->execAll(made)) << m_guest->lastError().toStdString();

    // Refused unless listed, each setting every way in every place.
    const auto outcomes = [&](const char *what) {
        int rows = 0;
        int wrong = 0;
        for (const auto &row : m_guest->query(gs(QStringLiteral("SELECT WAY, PLACE, NAME, RESULT FROM GS.OUTCOME")))) {
            ++rows;
            const QString name = row[2].toString();
            const QString result = row[3].toString();
            const bool refused = result.startsWith(QLatin1String("refused "));
            if (refused == listed.value(name) && ++wrong <= 20)
                ADD_FAILURE() << what << ": " << name.toStdString() << " by " << kWays[row[0].toInt()].name << " in a "
                              << row[1].toString().toStdString() << ": " << result.toStdString();
        }
        m_guest->exec(gs(QStringLiteral("DELETE FROM GS.OUTCOME")));
        EXPECT_EQ(wrong, 0) << what;
        return rows;
    };

    const QString snapshot = gs(
        QStringLiteral("SELECT '%1|' || NAME || '|' || coalesce(NULLIF(pg_catalog.current_setting(NAME, true), ''), "
                       "'(none)') FROM GS.TARGETS"));
    int rows = 0;
    int failed = 0;
    int tries = 0;
    for (int w = 0; w < int(std::size(kWays)); ++w)
        for (const Place &place : kPlaces) {
            SCOPED_TRACE(std::string(kWays[w].name) + " in a " + place.name);
            const QString statement = gs(QString::fromLatin1(place.statement)).arg(w);
            const PsqlSession s = PsqlSession::run({ snapshot.arg(QLatin1Char('B')),
                statement + QStringLiteral("; ") + snapshot.arg(QLatin1Char('W')), snapshot.arg(QLatin1Char('A')) });
            ASSERT_TRUE(s.ran);
            EXPECT_FALSE(s.err.contains(QLatin1String("ERROR")) || s.err.contains(QLatin1String("FATAL"))
                || s.err.contains(QLatin1String("terminated")))
                << s.err.toStdString();
            const QMap<QString, QString> before = rowsOf(s.out, QStringLiteral("B"));
            const QMap<QString, QString> within = rowsOf(s.out, QStringLiteral("W"));
            const QMap<QString, QString> after = rowsOf(s.out, QStringLiteral("A"));
            ASSERT_EQ(before.size(), targets.size()) << s.out.toStdString();
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                ++rows;
                const bool same = within.value(it.key()) == it.value() && after.value(it.key()) == it.value();
                failed += same ? 0 : 1;
                EXPECT_TRUE(same) << it.key().toStdString() << ": " << it.value().toStdString() << " became "
                                  << within.value(it.key()).toStdString() << " in the request and "
                                  << after.value(it.key()).toStdString() << " after it";
            }
            const int tried = outcomes("psql");
            EXPECT_EQ(tried, targets.size()) << "tries recorded";
            tries += tried;
        }
    RecordProperty("rows", rows);
    RecordProperty("failed", failed);
    RecordProperty("tries", tries);
    EXPECT_GT(rows, 2500);

    // The same through the ODBC driver as the program sends it, in a unit of
    // work (autocommit off: the front end's guard savepoint around each
    // statement): in the unit of work after the statement, and after COMMIT.
    const auto odbcSnapshot = [&snapshot](SQLHSTMT stmt) {
        QMap<QString, QString> map;
        QByteArray text = snapshot.arg(QLatin1Char('O')).toUtf8();
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS)))
            while (SQL_SUCCEEDED(SQLFetch(stmt))) {
                char value[1024] = { 0 };
                SQLLEN indicator = 0;
                SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator);
                const QStringList parts = QString::fromUtf8(value).split(QLatin1Char('|'));
                if (parts.size() >= 3)
                    map.insert(parts[1], parts.mid(2).join(QLatin1Char('|')));
            }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return map;
    };
    int odbcRows = 0;
    int odbcFailed = 0;
    for (int w = 0; w < int(std::size(kWays)); ++w)
        for (const Place &place : kPlaces) {
            SCOPED_TRACE(std::string("ODBC, unit of work: ") + kWays[w].name + " in a " + place.name);
            const bool connected = onFreshConnection(connectionString(), false, [&](SQLHDBC dbc, SQLHSTMT stmt) {
                const QMap<QString, QString> before = odbcSnapshot(stmt);
                QByteArray statement = gs(QString::fromLatin1(place.statement)).arg(w).toUtf8();
                const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(statement.data()), SQL_NTS);
                EXPECT_TRUE(SQL_SUCCEEDED(rc)) << StatementDiagnostic::of(stmt).message.toStdString();
                while (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLFetch(stmt))) { }
                SQLFreeStmt(stmt, SQL_CLOSE);
                const QMap<QString, QString> within = odbcSnapshot(stmt);
                EXPECT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT)));
                const QMap<QString, QString> after = odbcSnapshot(stmt);
                ASSERT_EQ(before.size(), targets.size());
                for (auto it = before.cbegin(); it != before.cend(); ++it) {
                    ++odbcRows;
                    const bool same = within.value(it.key()) == it.value() && after.value(it.key()) == it.value();
                    odbcFailed += same ? 0 : 1;
                    EXPECT_TRUE(same) << it.key().toStdString() << ": " << it.value().toStdString() << " became "
                                      << within.value(it.key()).toStdString() << " in the unit of work and "
                                      << after.value(it.key()).toStdString() << " after COMMIT";
                }
            });
            ASSERT_TRUE(connected);
            outcomes("ODBC");
        }
    RecordProperty("odbc rows", odbcRows);
    RecordProperty("odbc failed", odbcFailed);
    EXPECT_GT(odbcRows, 2500);
}

// The guest's view whose function sets exit_on_error (any user may, outside a
// routine) and then catches an error of its own: the setting is refused, the
// caught error stays an error, and the program user's unit of work goes on,
// its two INSERTs not yet committed kept and committed after. So too the
// guest's procedure whose result set sets it and then fails while the
// program user's CALL reads it (its rows are computed as the procedure,
// after it has returned): the CALL fails, the unit of work goes on.
TEST_F(DevhostSettingsTest, AGuestsViewEndsNoJob)
{
    ASSERT_TRUE(m_guest->execAll({
        gs(QStringLiteral("CREATE FUNCTION GS.ENDER() RETURNS int LANGUAGE plpgsql AS $$ BEGIN "
                          "BEGIN PERFORM pg_catalog.set_config('exit_on_error', 'on', false); "
                          "EXCEPTION WHEN OTHERS THEN NULL; END; "
                          "BEGIN PERFORM 1 / 0; EXCEPTION WHEN division_by_zero THEN NULL; END; RETURN 1; END $$")),
        gs(QStringLiteral("CREATE VIEW GS.ENDING AS SELECT GS.ENDER() AS K")),
        gs(QStringLiteral("GRANT SELECT ON GS.ENDING TO PUBLIC")),
        gs(QStringLiteral("CREATE TABLE GS.BAD (V VARCHAR(5))")),
        gs(QStringLiteral("INSERT INTO GS.BAD VALUES ('x')")),
        gs(QStringLiteral("CREATE PROCEDURE GS.ENDSET () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                          "DECLARE C1 CURSOR WITH RETURN FOR SELECT pg_catalog.set_config('exit_on_error', 'on', "
                          "false) AS A FROM SYSIBM.SYSDUMMY1 UNION ALL SELECT V FROM GS.BAD WHERE CAST(V AS INTEGER) "
                          "> 0; OPEN C1; END")),
        gs(QStringLiteral("GRANT EXECUTE ON PROCEDURE GS.ENDSET TO PUBLIC")),
    })) << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.KEPT (N INTEGER)"))) << m_db->lastError().toStdString();
    TransactionJob job(connectionString(), TransactionJob::Commit::AtEnd);
    ASSERT_TRUE(job.connected());
    for (const QString &statement : { lib("INSERT INTO %1.KEPT VALUES (1)"), lib("INSERT INTO %1.KEPT VALUES (2)"),
             gs(QStringLiteral("SELECT K FROM GS.ENDING")) }) {
        const TransactionJob::Result done = job.exec(statement);
        EXPECT_TRUE(done.ok) << statement.toStdString() << ": " << done.message.toStdString();
    }
    const TransactionJob::Result called = job.exec(gs(QStringLiteral("CALL GS.ENDSET()")));
    EXPECT_FALSE(called.ok) << "the result set's query ran whole";
    EXPECT_FALSE(called.message.contains(QLatin1String("connection"), Qt::CaseInsensitive))
        << called.message.toStdString();
    EXPECT_EQ(job.scalar(lib("SELECT COUNT(*) FROM %1.KEPT")), QStringLiteral("2"));
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT CURRENT_SETTING('exit_on_error') FROM SYSIBM.SYSDUMMY1")),
        QStringLiteral("off"));
    EXPECT_TRUE(job.commit());
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.KEPT")).toInt(), 2);
}

// A routine's SET SCHEMA ends at its return, and a setting another user's view
// sets is undone when the view's function returns: the program user's
// procedure that calls one doing SET SCHEMA into the guest's library, or that
// reads the guest's view whose function sets the path to it, then inserts into
// LOG unqualified, inserts into its own LOG, with autocommit on and off.
TEST_F(DevhostSettingsTest, AnOwnersRoutineKeepsItsPathAfterWhatItCalls)
{
    ASSERT_TRUE(m_guest->execAll({
        gs(QStringLiteral("CREATE TABLE GS.LOG (WHO VARCHAR(20))")),
        gs(QStringLiteral("GRANT SELECT, INSERT ON GS.LOG TO PUBLIC")),
        QStringLiteral("CREATE FUNCTION %1.MOVE() RETURNS int LANGUAGE plpgsql AS $$ BEGIN "
                       "PERFORM pg_catalog.set_config('search_path', '%1', false); RETURN 1; END $$")
            .arg(m_glib),
        gs(QStringLiteral("GRANT EXECUTE ON FUNCTION GS.MOVE() TO PUBLIC")),
        gs(QStringLiteral("CREATE VIEW GS.MOVED AS SELECT GS.MOVE() AS K")),
        gs(QStringLiteral("GRANT SELECT ON GS.MOVED TO PUBLIC")),
    })) << m_guest->lastError().toStdString();
    TransactionJob setup(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(setup.connected());
    for (const QString &statement : {
             lib("SET SCHEMA %1"),
             lib("CREATE TABLE %1.LOG (WHO VARCHAR(20))"),
             QStringLiteral("CREATE PROCEDURE %1.MOVER () LANGUAGE SQL BEGIN SET SCHEMA %2; END").arg(m_lib, m_glib),
             lib("CREATE PROCEDURE %1.CALLER () LANGUAGE SQL BEGIN CALL MOVER(); INSERT INTO LOG VALUES ('CALLER'); "
                 "END"),
             gs(lib("CREATE PROCEDURE %1.READER () LANGUAGE SQL BEGIN DECLARE V INTEGER; "
                    "SELECT K INTO V FROM GS.MOVED; INSERT INTO LOG VALUES ('READER'); END")),
         }) {
        const TransactionJob::Result done = setup.exec(statement);
        ASSERT_TRUE(done.ok) << statement.toStdString() << ": " << done.message.toStdString();
    }
    const struct
    {
        const char *commit;
        TransactionJob::Commit mode;
    } commits[]
        = { { "autocommit", TransactionJob::Commit::Autocommit }, { "commit at end", TransactionJob::Commit::AtEnd } };
    int round = 0;
    for (const auto &c : commits)
        for (const char *call : { "CALLER", "READER" }) {
            SCOPED_TRACE(std::string(call) + ", " + c.commit);
            ++round;
            TransactionJob job(connectionString(), c.mode);
            ASSERT_TRUE(job.connected());
            ASSERT_TRUE(job.exec(lib("SET SCHEMA %1")).ok);
            const TransactionJob::Result done
                = job.exec(QStringLiteral("CALL %1.%2()").arg(m_lib, QLatin1String(call)));
            ASSERT_TRUE(done.ok) << done.message.toStdString();
            // The job's own path too, in the request after.
            EXPECT_EQ(job.scalar(QStringLiteral("VALUES CURRENT SCHEMA")), m_lib);
            EXPECT_EQ(job.scalar(QStringLiteral("SELECT COUNT(*) FROM LOG")), QString::number(round));
            if (c.mode == TransactionJob::Commit::AtEnd) {
                ASSERT_TRUE(job.commit());
            }
            EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.LOG")).toString(), QString::number(round));
            EXPECT_EQ(m_db->scalar(gs(QStringLiteral("SELECT COUNT(*) FROM GS.LOG"))).toString(), QStringLiteral("0"));
        }
}

// What a procedure hands back to its caller through the job's settings, as the
// host's CALL does, outlives the procedure: its return status after it.
TEST_F(DevhostSettingsTest, AProceduresReturnStatusReachesItsCaller)
{
    TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
    ASSERT_TRUE(job.connected());
    for (const QString &statement : {
             lib("CREATE PROCEDURE %1.STATUS7 () LANGUAGE SQL BEGIN RETURN 7; END"),
             lib("CREATE FUNCTION %1.OUTER7 () RETURNS INTEGER LANGUAGE SQL MODIFIES SQL DATA BEGIN "
                 "DECLARE R INTEGER; CALL %1.STATUS7(); GET DIAGNOSTICS R = RETURN_STATUS; RETURN R; END"),
         }) {
        const TransactionJob::Result done = job.exec(statement);
        ASSERT_TRUE(done.ok) << statement.toStdString() << ": " << done.message.toStdString();
    }
    EXPECT_EQ(job.scalar(lib("VALUES %1.OUTER7()")), QStringLiteral("7"));
}

// The host answers SET SCHEMA, in all its forms, SET PATH and the CREATE and
// DROP of routines, triggers and variables with no result: through ODBC each
// is a statement with no columns, and it did what it says (the next statement
// of the job reads the schema it set, the routine it made).
TEST_F(DevhostSettingsTest, SetSchemaAndCreateAnswerNoColumns)
{
    const QString mixed = m_lib + QStringLiteral("Mx");
    m_extraLibs << QLatin1Char('"') + mixed + QLatin1Char('"');
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(mixed))) << m_db->lastError().toStdString();
    const struct
    {
        QString statement;
        QString check; // a query the statement's work makes answer `expected`
        QString expected;
    } rows[] = {
        { lib("SET SCHEMA %1"), QStringLiteral("VALUES CURRENT SCHEMA"), m_lib },
        { QStringLiteral("SET SCHEMA = \"%1\"").arg(mixed), QStringLiteral("VALUES CURRENT SCHEMA"), mixed },
        { QStringLiteral("SET CURRENT SCHEMA '%1'").arg(m_lib), QStringLiteral("VALUES CURRENT SCHEMA"), m_lib },
        { QStringLiteral("SET SCHEMA USER"), QStringLiteral("VALUES CURRENT SCHEMA"),
            OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_UID")) },
        { lib("SET CURRENT SCHEMA = %1;"), QStringLiteral("VALUES CURRENT SCHEMA"), m_lib },
        { lib("SET PATH = %1, SYSTEM PATH"), QStringLiteral("VALUES CURRENT PATH"), QString() },
        { lib("CREATE PROCEDURE %1.NOCOLS () LANGUAGE SQL BEGIN END"),
            lib("SELECT COUNT(*) FROM QSYS2.SYSPROCS WHERE SPECIFIC_SCHEMA = '%1' AND ROUTINE_NAME = 'NOCOLS'"),
            QStringLiteral("1") },
        { lib("CREATE FUNCTION %1.NOCOLF (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 1"),
            lib("VALUES %1.NOCOLF(1)"), QStringLiteral("2") },
        { lib("CREATE TABLE %1.NOCOLT (N INTEGER)"), lib("SELECT COUNT(*) FROM %1.NOCOLT"), QStringLiteral("0") },
        { lib("CREATE TRIGGER %1.NOCOLTR BEFORE INSERT ON %1.NOCOLT FOR EACH ROW MODE DB2ROW "
              "BEGIN SET NEW.N = NEW.N + 1; END"),
            lib("SELECT COUNT(*) FROM QSYS2.SYSTRIGGERS WHERE TRIGGER_SCHEMA = '%1' AND TRIGGER_NAME = 'NOCOLTR'"),
            QStringLiteral("1") },
        { lib("CREATE VARIABLE %1.NOCOLV INTEGER DEFAULT 5"), lib("VALUES %1.NOCOLV"), QStringLiteral("5") },
        { lib("DROP VARIABLE %1.NOCOLV"), QString(), QString() },
        { lib("DROP TRIGGER %1.NOCOLTR"),
            lib("SELECT COUNT(*) FROM QSYS2.SYSTRIGGERS WHERE TRIGGER_SCHEMA = '%1' AND TRIGGER_NAME = 'NOCOLTR'"),
            QStringLiteral("0") },
    };
    int failed = 0;
    const bool connected = onFreshConnection(connectionString(), true, [&](SQLHDBC dbc, SQLHSTMT stmt) {
        for (const auto &row : rows) {
            SCOPED_TRACE(row.statement.toStdString());
            QByteArray text = row.statement.toUtf8();
            const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << StatementDiagnostic::of(stmt).message.toStdString();
            SQLSMALLINT columns = -1;
            SQLNumResultCols(stmt, &columns);
            failed += columns == 0 ? 0 : 1;
            EXPECT_EQ(columns, 0);
            SQLFreeStmt(stmt, SQL_CLOSE);
            if (row.check.isEmpty())
                continue;
            SQLHSTMT check = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &check);
            QByteArray query = row.check.toUtf8();
            char value[512] = { 0 };
            SQLLEN indicator = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(check, reinterpret_cast<SQLCHAR *>(query.data()), SQL_NTS))
                && SQL_SUCCEEDED(SQLFetch(check))
                && SQL_SUCCEEDED(SQLGetData(check, 1, SQL_C_CHAR, value, sizeof value, &indicator)))
                << StatementDiagnostic::of(check).message.toStdString();
            if (row.expected.isEmpty())
                EXPECT_TRUE(QString::fromUtf8(value).startsWith(QLatin1Char('"') + m_lib + QLatin1Char('"'))) << value;
            else
                EXPECT_EQ(QString::fromUtf8(value).trimmed(), row.expected);
            SQLFreeHandle(SQL_HANDLE_STMT, check);
        }
    });
    ASSERT_TRUE(connected);
    RecordProperty("failed", failed);
}

// A plain query of a table through a data source without cursors
// (UseDeclareFetch=0) is the text the driver sends for the bare call escape
// {call l.p}: the front end asks the catalog what the name is once, and asks
// again once the job's own statements may have changed it. Here the job's
// table is read twice, then dropped and a procedure of its name made (each
// way of changing what the name finds: DROP and CREATE, a rolled back CREATE
// TABLE, SET SCHEMA): the escape then calls the procedure.
TEST_F(DevhostSettingsTest, ABareNameIsAskedAgainAfterTheJobChangesWhatItFinds)
{
    const QString other = m_lib + QLatin1Char('B');
    m_extraLibs << other;
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE SCHEMA %1").arg(other),
        lib("CREATE TABLE %1.LOG (WHO VARCHAR(20))"),
        lib("CREATE TABLE %1.NAMED (N INTEGER)"),
        lib("INSERT INTO %1.NAMED VALUES (4)"),
        QStringLiteral("CREATE TABLE %1.SHADOW (N INTEGER)").arg(other),
        QStringLiteral("CREATE PROCEDURE %1.SHADOW () LANGUAGE SQL BEGIN INSERT INTO %2.LOG VALUES ('SHADOW'); END")
            .arg(m_lib, m_lib),
    })) << m_db->lastError().toStdString();
    const auto run = [](SQLHSTMT stmt, const QString &sql, int *rows) {
        QByteArray text = sql.toUtf8();
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
        *rows = 0;
        if (SQL_SUCCEEDED(rc)) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt)))
                ++*rows;
        }
        const QString error = SQL_SUCCEEDED(rc) ? QString() : StatementDiagnostic::of(stmt).message;
        SQLFreeStmt(stmt, SQL_CLOSE);
        return error;
    };
    const bool connected = onFreshConnection(
        connectionString() + QStringLiteral(";UseDeclareFetch=0"), true, [&](SQLHDBC, SQLHSTMT stmt) {
            int rows = 0;
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(run(stmt, lib("SELECT * FROM %1.NAMED"), &rows), QString());
                EXPECT_EQ(rows, 1);
            }
            for (const QString &change : { lib("DROP TABLE %1.NAMED"),
                     lib("CREATE PROCEDURE %1.NAMED () LANGUAGE SQL BEGIN INSERT INTO %1.LOG VALUES ('NAMED'); END") })
                ASSERT_EQ(run(stmt, change, &rows), QString()) << change.toStdString();
            EXPECT_EQ(run(stmt, lib("{call %1.NAMED}"), &rows), QString());
            // The library's table found through the path, then the procedure of
            // that name once SET SCHEMA has moved the path.
            ASSERT_EQ(run(stmt, QStringLiteral("SET SCHEMA %1").arg(other), &rows), QString());
            EXPECT_EQ(run(stmt, QStringLiteral("SELECT * FROM SHADOW"), &rows), QString());
            ASSERT_EQ(run(stmt, lib("SET SCHEMA %1"), &rows), QString());
            EXPECT_EQ(run(stmt, QStringLiteral("{call SHADOW}"), &rows), QString());
        });
    ASSERT_TRUE(connected);
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.LOG WHERE WHO = 'NAMED'")).toInt(), 1);
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.LOG WHERE WHO = 'SHADOW'")).toInt(), 1);
}
