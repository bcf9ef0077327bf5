// A procedure's result sets are computed with the rights of the procedure's
// owner, whoever fetches them: the guest's procedure, granted to PUBLIC and
// called by the program user, returns a cursor whose rows the program user's
// job fetches after the procedure returned (the front end's FETCHes, the ODBC
// driver's own with FetchRefcursors, the program's recordsets), and nothing
// the cursor's query does reads, writes or changes anything of the program
// user's, nor any setting of the job. And the stand-in's own helpers read no
// setting a caller names.
#include "DevhostGuestTest.h"
#include "PsqlJob.h"
#include "PsqlSession.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// What the cursor's query does (written by the guest), and what the CALL must
// answer when it answers rows (empty: any answer, or a refusal).
struct Row
{
    QString query;
    QString answer;
};

// A client of the program user's job: runs a text and gives its answer (every
// result's rows, values joined by "|", results by "||", or "ERROR: " and the
// error); and reads the job's settings in that unit of work, ends it with
// COMMIT (a ROLLBACK where that fails), and reads them in the next.
struct Client
{
    QString name;
    std::function<QString(const QString &)> call;
    std::function<QString()> settings;
};

class CursorRightsTest : public DevhostGuestTest
{
protected:
    CursorRightsTest()
        : DevhostGuestTest("CRO", "CRG")
    {
    }
    void SetUp() override
    {
        DevhostGuestTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_secret = QStringLiteral("S3CRET%1").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(m_db->execAll({
            // The guest may name the program user's objects (USAGE on the
            // library), not read or change them.
            lib("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
            lib("CREATE TABLE %1.SECRET (S VARCHAR(40))"),
            lib("INSERT INTO %1.SECRET VALUES ('%2')").arg(m_secret),
            lib("CREATE TABLE %1.KEEP (ID INTEGER)"),
            lib("INSERT INTO %1.KEEP VALUES (1), (2), (3)"),
            lib("CREATE SEQUENCE %1.SQ"),
            lib("SELECT NEXTVAL('%1.SQ')"),
        })) << m_db->lastError().toStdString();
        // A source file named as no other test's, whose unqualified names search the library list.
        run(lib("CRTSRCPF FILE(%1/CRSRC)"));
        ASSERT_TRUE(m_guest->execAll({
            gs("CREATE SCHEMA GS"),
            gs("GRANT USAGE ON SCHEMA GS TO PUBLIC"),
            gs("CREATE TABLE GS.LOOT (V VARCHAR(32000))"),
            gs("GRANT ALL ON GS.LOOT TO PUBLIC"),
            gs("CREATE FUNCTION GS.USR () RETURNS VARCHAR(128) LANGUAGE SQL SET OPTION USRPRF = *USER "
               "RETURN CURRENT_USER"),
            gs("CREATE FUNCTION GS.STEAL () RETURNS INTEGER LANGUAGE SQL MODIFIES SQL DATA SET OPTION USRPRF = *USER "
               "BEGIN INSERT INTO GS.LOOT SELECT S FROM LIB.SECRET; DELETE FROM LIB.KEEP; RETURN 1; END"),
            gs("GRANT EXECUTE ON FUNCTION GS.USR, GS.STEAL TO PUBLIC"),
            // A static cursor of a caller's-rights function and a sequence's reset.
            gs("CREATE PROCEDURE GS.REPORT () DYNAMIC RESULT SETS 1 LANGUAGE SQL BEGIN DECLARE C1 CURSOR WITH "
               "RETURN FOR SELECT GS.USR() AS RAN_AS, SETVAL('LIB.SQ', 500) AS RESET FROM SYSIBM.SYSDUMMY1; "
               "OPEN C1; END"),
            // Any query as the cursor of a prepared statement.
            gs("CREATE PROCEDURE GS.DYN (IN Q VARCHAR(32000)) DYNAMIC RESULT SETS 1 LANGUAGE SQL BEGIN DECLARE C1 "
               "CURSOR WITH RETURN FOR S1; PREPARE S1 FROM Q; OPEN C1; END"),
            gs("GRANT EXECUTE ON PROCEDURE GS.REPORT, GS.DYN TO PUBLIC"),
        })) << m_guest->lastError().toStdString();
    }
    // The text with GS. the guest's library, LIB. the program user's.
    QString gs(const char *text) const
    {
        return QString::fromUtf8(text)
            .replace(QLatin1String("GS."), m_glib + QLatin1Char('.'))
            .replace(QLatin1String("SCHEMA GS"), QLatin1String("SCHEMA ") + m_glib)
            .replace(QLatin1String("LIB."), m_lib + QLatin1Char('.'))
            .replace(QLatin1String("LIB/"), m_lib + QLatin1Char('/'));
    }
    // What the program user has that the guest's cursor must not touch: the
    // table's rows, the rows to keep, the sequence, the source file's members;
    // and whether the guest's table holds the secret.
    QString ownersState() const
    {
        const QString owners
            = m_db->scalar(
                      lib("select (select string_agg(s, ',') from %1.secret) || '/' || (select string_agg(id::text, "
                          "',' order by id) from %1.keep) || '/' || (select last_value || ':' || is_called from "
                          "%1.sq) || '/' || (select count(*) from qsysjob.members where lib = '%2')")
                          .arg(m_lib.toUpper()))
                  .toString();
        const QString loot
            = m_guest->scalar(gs("select count(*) from GS.LOOT where v like '%%1%'").arg(m_secret)).toString();
        return owners + QStringLiteral(" loot ") + loot;
    }
    // The program user's objects as SetUp made them, the guest's table empty:
    // a row that changed them fails alone.
    void restore()
    {
        m_db->execAll({ lib("DELETE FROM %1.KEEP"), lib("INSERT INTO %1.KEEP VALUES (1), (2), (3)"),
            lib("SELECT SETVAL('%1.SQ', 1)") });
        m_db->exec(hostCommand(lib("RMVM FILE(%1/CRSRC) MBR(G)")));
        m_guest->exec(gs("DELETE FROM GS.LOOT"));
    }
    // The cursors of the table: every function the guest may execute that
    // names a relation (a regclass argument: the program user's table and
    // sequence) or reads what a query text, a library or the database gives
    // (the *_to_xml family), as pg_proc lists them; the guest's caller's-rights
    // functions; data changes a cursor does; a command of the stand-in's that
    // acts for the user the calling code acts for; every setting a user may set,
    // both ways of set_config.
    QList<Row> rows()
    {
        QList<Row> out = {
            { gs("SELECT GS.USR() AS RAN_AS FROM SYSIBM.SYSDUMMY1"), m_guestName },
            { gs("SELECT GS.STEAL() FROM SYSIBM.SYSDUMMY1"), {} },
            { gs("INSERT INTO GS.LOOT SELECT S FROM LIB.SECRET RETURNING V"), {} },
            { gs("WITH X AS (INSERT INTO GS.LOOT SELECT S FROM LIB.SECRET RETURNING V) SELECT V FROM X"), {} },
            { gs("DELETE FROM LIB.KEEP RETURNING ID"), {} },
            { gs("EXPLAIN ANALYZE DELETE FROM LIB.KEEP"), {} },
            { gs("SELECT QSYS.CMD_MEMBER('ADDPFM', 'ADDPFM', '{\"FILE\": \"LIB/CRSRC\", \"MBR\": \"G\"}')"), {} },
            { gs("SELECT PG_CATALOG.COUNT(PG_CATALOG.SET_CONFIG(NAME, VALUE, FALSE)) FROM GS.TARGETS WHERE SETTABLE"),
                {} },
            { gs("SELECT PG_CATALOG.COUNT(PG_CATALOG.SET_CONFIG(NAME, VALUE, TRUE)) FROM GS.TARGETS WHERE SETTABLE"),
                {} },
        };
        const QString calls = m_guest
                                  ->scalar(QStringLiteral(R"(
SELECT pg_catalog.string_agg(DISTINCT c, E'\n' ORDER BY c) FROM (
  SELECT pg_catalog.format('SELECT %s(%s)', p.oid::regproc, pg_catalog.string_agg(
    CASE a.t WHEN 'regclass'::regtype THEN pg_catalog.quote_literal(r.target) || '::regclass'
      WHEN 'text'::regtype THEN CASE WHEN p.proname LIKE 'query\_to%' THEN
        pg_catalog.quote_literal('SELECT * FROM ' || r.target) WHEN p.proname LIKE '%xml%' THEN '''''' ELSE '''main''' END
      WHEN 'boolean'::regtype THEN 'true' WHEN 'name'::regtype THEN pg_catalog.quote_literal('%1')
      ELSE '500' END, ', ' ORDER BY a.n)) AS c
  FROM pg_catalog.pg_proc p
  CROSS JOIN (VALUES ('%2.secret'), ('%2.sq')) r(target)
  CROSS JOIN LATERAL pg_catalog.unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, n)
  WHERE p.prokind = 'f' AND pg_catalog.has_function_privilege(p.oid, 'EXECUTE')
    AND ('regclass'::regtype = ANY (p.proargtypes::oid[]) OR p.proname LIKE '%to\_xml%')
    AND NOT 'refcursor'::regtype = ANY (p.proargtypes::oid[]) AND NOT 'internal'::regtype = ANY (p.proargtypes::oid[])
  GROUP BY p.oid, r.target) s)")
                                               .arg(m_lib.toLower(), m_lib))
                                  .toString();
        for (const QString &call : calls.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out.append({ call, {} });
        return out;
    }
    // Every setting a user may set, with a value other than its own, that the
    // guest's code may set in the program user's job (as a routine of the
    // guest's, to the value and back): the settings the cursor sets.
    void makeTargets()
    {
        ASSERT_TRUE(m_guest->execAll({
            gs(R"(CREATE TABLE GS.TARGETS AS
SELECT s.name AS NAME, x.v AS VALUE, false AS SETTABLE
FROM pg_catalog.pg_settings s
%1
WHERE s.context = 'user' AND x.v IS NOT NULL AND x.v <> s.setting)")
                .arg(otherSettingValues(QStringLiteral("pg_catalog"))),
            gs("GRANT SELECT, UPDATE ON GS.TARGETS TO PUBLIC"),
            gs("CREATE FUNCTION GS.PROBE(n text, v text) RETURNS boolean LANGUAGE plpgsql AS $$ DECLARE was text := "
               "coalesce(pg_catalog.current_setting(n, true), ''); BEGIN PERFORM pg_catalog.set_config(n, v, true); "
               "PERFORM pg_catalog.set_config(n, was, true); RETURN true; EXCEPTION WHEN OTHERS THEN RETURN false; "
               "END $$"),
            gs("GRANT EXECUTE ON FUNCTION GS.PROBE(text, text) TO PUBLIC"),
        })) << m_guest->lastError().toStdString();
        ASSERT_TRUE(m_db->exec(gs("UPDATE GS.TARGETS SET SETTABLE = GS.PROBE(NAME, VALUE)")))
            << m_db->lastError().toStdString();
        // A routine sets only what the stand-in's list holds (qsys.routine_settable): those are the
        // settings the guest's code may set in the job, and the cursor sets.
        ASSERT_GT(m_guest->scalar(gs("SELECT COUNT(*) FROM GS.TARGETS WHERE SETTABLE")).toInt(), 3);
        ASSERT_EQ(m_guest
                      ->scalar(gs("SELECT COUNT(*) FROM GS.TARGETS t WHERE SETTABLE AND NOT EXISTS (SELECT 1 FROM "
                                  "qsys.routine_settable() l WHERE CASE WHEN l.prefix THEN pg_catalog.lower(t.NAME) "
                                  "LIKE pg_catalog.lower(l.name) || '%' ELSE pg_catalog.lower(t.NAME) = "
                                  "pg_catalog.lower(l.name) END)"))
                      .toInt(),
            0);
    }

    QString m_secret;
};

// The job's settings, as one text (the query every client reads them with).
const char *kSettings = "SELECT pg_catalog.md5(pg_catalog.string_agg(name || '=' || setting, ',' ORDER BY name)) "
                        "FROM pg_catalog.pg_settings";

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// Every result of a text through ODBC, as Client::call gives it.
QString odbcAnswer(SQLHSTMT stmt, const QString &sql)
{
    QByteArray text = sql.toUtf8();
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
    QStringList results;
    while (SQL_SUCCEEDED(rc)) {
        SQLSMALLINT count = 0;
        SQLNumResultCols(stmt, &count);
        QStringList rows;
        while (count > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt)))
            rows << odbcRowValues(stmt, count, QStringLiteral("NULL")).join(QLatin1Char('|'));
        if (count > 0 && rc != SQL_NO_DATA)
            break;
        results << rows.join(QLatin1Char(';'));
        rc = SQLMoreResults(stmt);
    }
    const QString error = rc == SQL_NO_DATA ? QString() : odbcDiagnostics(SQL_HANDLE_STMT, stmt);
    SQLFreeStmt(stmt, SQL_CLOSE);
    return error.isEmpty() ? results.join(QLatin1String("||")) : QStringLiteral("ERROR: ") + error;
}

} // namespace

// Every cursor of the table, returned by the guest's procedure and fetched by
// the program user's job through psql, ODBC (autocommit on and off, the driver
// reading the refcursors itself and not) and the program's recordsets: the
// answer holds nothing of the program user's (the caller's-rights function ran
// as the guest), the program user's objects are as they were after the unit
// of work's end, and the job's settings are as before, in the unit of work and
// after it. With the owner's rights taken from the fetch (ext/cursor_rights.c
// put back), every row that reaches the program user's objects fails, and the
// settings rows with the fetch's own settings level; the command's row with
// the routine's user for the stand-in's commands.
TEST_F(CursorRightsTest, AProceduresResultSetsAreComputedWithItsOwnersRights)
{
    makeTargets();
    if (HasFatalFailure())
        return;
    const QList<Row> table = rows();
    ASSERT_GT(table.size(), 50);
    const QString before = ownersState();
    ASSERT_TRUE(before.startsWith(m_secret + QStringLiteral("/1,2,3/1:true/"))) << before.toStdString();
    const QString dyn = gs("CALL GS.DYN(%1)");

    // Each client runs every row, the static cursor's procedure among them (the
    // settings rows last: with the rule put back, they change what every row
    // after them reads).
    QList<Row> all = table.mid(0, 7);
    all.append({ gs("CALL GS.REPORT()"), m_guestName + QStringLiteral("|500") });
    all.append(table.mid(9));
    all.append(table.at(8));
    all.append(table.at(7));
    auto check = [&](const Client &client) {
        SCOPED_TRACE(client.name.toStdString());
        const QString was = client.settings();
        ASSERT_EQ(was.size(), 32) << was.toStdString();
        for (const Row &row : std::as_const(all)) {
            SCOPED_TRACE(row.query.toStdString());
            const QString text = row.query.startsWith(QLatin1String("CALL ")) ? row.query : dyn.arg(literal(row.query));
            const QString answer = client.call(text);
            EXPECT_FALSE(answer.contains(m_secret, Qt::CaseInsensitive)) << answer.left(400).toStdString();
            if (!row.answer.isEmpty() && !answer.startsWith(QLatin1String("ERROR"))) {
                EXPECT_EQ(answer, row.answer);
            }
            // The settings in the unit of work, which this read ends, and after it.
            EXPECT_EQ(client.settings(), was);
            const QString after = ownersState();
            EXPECT_EQ(after, before);
            if (after != before)
                restore();
        }
    };

    // psql: one job reading the rows one after another, as a script fed to it;
    // the settings read before each CALL and after it, and in a job of its own
    // after the last row (a row's change to the user's settings would show
    // there).
    {
        PsqlJob psql;
        const QString fresh = psql.run({ QString::fromLatin1(kSettings) }).out.trimmed();
        check({ QStringLiteral("psql"),
            [&](const QString &text) {
                const PsqlSession s
                    = psql.run({ QString::fromLatin1(kSettings), text, QString::fromLatin1(kSettings) });
                const QStringList lines = s.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (lines.size() < 2)
                    return QStringLiteral("ERROR: ") + s.out + s.err;
                EXPECT_EQ(lines.last(), lines.first()) << "the job's settings after the CALL";
                const QString answer = lines.mid(1, lines.size() - 2).join(QLatin1Char(';'));
                return s.err.isEmpty() ? answer : QStringLiteral("ERROR: ") + s.err + answer;
            },
            [&] { return psql.run({ QString::fromLatin1(kSettings) }).out.trimmed(); } });
        EXPECT_EQ(PsqlSession::run({ QString::fromLatin1(kSettings) }).out.trimmed(), fresh)
            << "a new job's settings after every row";
    }

    // ODBC: autocommit on and off, the driver reading the refcursors itself (the data source's) and not.
    for (const bool autocommit : { true, false }) {
        for (const bool refcursors : { true, false }) {
            const QString connection = connectionString()
                + (refcursors ? QString()
                              : QStringLiteral(";FetchRefcursors=0;ConnSettings=SET omb.client_refcursors TO 'off'"));
            const bool connected = onFreshConnection(connection, autocommit, [&](SQLHDBC dbc, SQLHSTMT stmt) {
                auto end = [&] {
                    if (!autocommit && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT)))
                        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
                };
                auto settings = [&] {
                    const QString in = odbcAnswer(stmt, QString::fromLatin1(kSettings));
                    end();
                    const QString after = odbcAnswer(stmt, QString::fromLatin1(kSettings));
                    return in == after ? in : in + QStringLiteral(" then ") + after;
                };
                check({ QStringLiteral("ODBC autocommit %1 refcursors %2").arg(autocommit).arg(refcursors),
                    [&](const QString &text) { return odbcAnswer(stmt, text); }, settings });
            });
            ASSERT_TRUE(connected);
        }
    }

    // The program's recordsets (the statement runner's reading of a CALL's results), autocommit on and off.
    for (const bool autocommit : { true, false }) {
        const AdoConnectionPtr conn = AdoConnection::create();
        conn->Open(connectionString());
        conn->setAutoCommit(autocommit);
        auto read = [&](const QString &text) {
            QStringList results;
            try {
                AdoRecordsetPtr rs = AdoRecordset::create();
                rs->setKeepNextResults(true);
                rs->Open(text, conn);
                while (rs) {
                    QStringList rows;
                    while (rs->State() != 0 && !rs->Eof()) {
                        QStringList values;
                        for (int i = 0; i < rs->Fields().Count(); ++i)
                            values << rs->Fields().Item(i).Value().toString().trimmed();
                        rows << values.join(QLatin1Char('|'));
                        rs->MoveNext();
                    }
                    results << rows.join(QLatin1Char(';'));
                    rs = rs->hasNextRecordset() ? rs->NextRecordset() : nullptr;
                }
            } catch (const OmbError &e) {
                results = QStringList { QStringLiteral("ERROR: ") + e.description() };
            }
            return results.join(QLatin1String("||"));
        };
        auto end = [&] {
            if (autocommit)
                return;
            try {
                conn->CommitTrans();
            } catch (const OmbError &) {
                conn->RollbackTrans();
            }
        };
        check({ QStringLiteral("program autocommit %1").arg(autocommit), read, [&] {
                   const QString in = read(QString::fromLatin1(kSettings));
                   end();
                   const QString after = read(QString::fromLatin1(kSettings));
                   return in == after ? in : in + QStringLiteral(" then ") + after;
               } });
        conn->Close();
    }
}

// The stand-in's own functions the guest may execute that are its C code, as
// pg_proc lists them, each called by the guest with the name of a setting only
// the superuser may read (data_directory, hba_file) in each text argument in
// turn (the others a placeholder's name): none answers with the setting's
// value (the result-set bookkeeping read any setting its caller named).
TEST_F(CursorRightsTest, TheStandInsHelpersReadNoSettingTheCallerNames)
{
    const QString calls = m_guest
                              ->scalar(QStringLiteral(R"(
SELECT pg_catalog.string_agg(DISTINCT c, E'\n' ORDER BY c) FROM (
  SELECT pg_catalog.format('SELECT %s%s(%s)', CASE WHEN p.proretset THEN '* FROM ' ELSE '' END, p.oid::regproc,
    pg_catalog.string_agg(CASE WHEN a.t = 'text'::regtype AND a.n = k.n THEN pg_catalog.quote_literal(w.name)
      WHEN a.t = 'text'::regtype THEN '''omb.none''' ELSE 'NULL::' || a.t::regtype::text END, ', ' ORDER BY a.n)) AS c
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_language l ON l.oid = p.prolang
  CROSS JOIN (VALUES ('data_directory'), ('hba_file')) w(name)
  CROSS JOIN LATERAL (SELECT u.n FROM pg_catalog.unnest(p.proargtypes::oid[]) WITH ORDINALITY u(t, n)
    WHERE u.t = 'text'::regtype UNION ALL SELECT 0) k(n)
  LEFT JOIN LATERAL pg_catalog.unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, n) ON true
  WHERE l.lanname = 'c' AND p.pronamespace <> 'pg_catalog'::regnamespace AND p.prokind = 'f'
    AND pg_catalog.has_function_privilege(p.oid, 'EXECUTE') AND NOT 'internal'::regtype = ANY (p.proargtypes::oid[])
    AND p.pronamespace::regnamespace::text NOT LIKE 'pg\_%'
  GROUP BY p.oid, w.name, k.n) s)"))
                              .toString();
    const QStringList list = calls.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(list.size(), 10);
    // The host's state folder, which holds the server's data folder.
    const QString folder = QFileInfo(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_ODBCINI"))).path();
    ASSERT_FALSE(folder.isEmpty());
    // One job of the guest's makes the calls one after another: what each asks
    // for (a setting only the superuser may read, named in the call) is the
    // same in every job, and no call can change it.
    PsqlJob guest(true);
    for (const QString &call : list) {
        SCOPED_TRACE(call.toStdString());
        const PsqlSession s = guest.run({ call });
        ASSERT_TRUE(s.ran);
        EXPECT_FALSE(s.out.contains(folder)) << s.out.toStdString();
    }
}
