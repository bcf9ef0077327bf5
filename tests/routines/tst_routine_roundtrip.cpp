// A routine retrieved into the routine editor, dropped and compiled again from
// the retrieved text is the same routine: the host catalog describes it as its
// CREATE said (result sets, data access, DETERMINISTIC, a table function's
// columns, a trigger's action as written) before and after, and calling it
// gives the same rows and values. And a procedure's cursors that it does not
// return are closed when it returns, so that a second CALL in the same unit of
// work, or a caller with a cursor of the same name, goes as on the host.
#include "AS400Utils.h"
#include "HostSessionTest.h"
#include "OdbcExec.h"
#include "RoutineCommands.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include <functional>

#include <sql.h>
#include <sqlext.h>

namespace {

using Kind = RoutineCommands::RoutineKind;

// A statement's every result (SQLMoreResults) on stmt, as runInOneUnitOfWork
// gives it.
QString resultsOf(SQLHSTMT stmt, const QString &sql)
{
    // The text goes out as UTF-8 with SQL_NTS, relying on QByteArray keeping a trailing null; the
    // one stmt handle is reused for every statement of a unit, which is why it is closed before
    // returning.
    QByteArray text = sql.toUtf8();
    SQLRETURN rc = SQLExecDirectA(stmt, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS);
    QStringList results;
    // One pass per result: a CALL of P2, which opens two returned cursors, goes round once for
    // each before SQLMoreResults gives SQL_NO_DATA.
    while (SQL_SUCCEEDED(rc)) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        QStringList rows;
        // A statement with no result columns, such as DECLARE or CLOSE, is never fetched; each
        // fetched row becomes one comma-joined string.
        while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt)))
            rows << odbcRowValues(stmt, columns, QStringLiteral("-")).join(QLatin1Char(','));
        // Only a result with columns adds an entry, so a statement with none yields the empty
        // string after the join, as the "" entries expected for DECLARE and CLOSE show; a query
        // with no rows still adds an empty entry.
        if (columns > 0)
            results << rows.join(QLatin1Char(';'));
        // Past the last result this gives SQL_NO_DATA and ends the loop; an error here also ends
        // it, with rc holding the failure.
        rc = SQLMoreResults(stmt);
    }
    // Anything but SQL_NO_DATA means the statement or a later result failed, so the diagnostics
    // close the list; the round-trip test treats any "[" in an entry as such a failure.
    if (rc != SQL_NO_DATA)
        results << odbcDiagnostics(SQL_HANDLE_STMT, stmt);
    // Closing the ODBC cursor frees the handle for the unit's next statement; a cursor the unit
    // itself DECLAREd stays open across it, as the FETCH C1 of "the caller's own C1" expects its
    // first row.
    SQLFreeStmt(stmt, SQL_CLOSE);
    return results.join(QStringLiteral(" | "));
}

// Each statement's every result (SQLMoreResults) on a connection of its own
// with autocommit off, as text: a result's rows joined by ";", its values by
// ","; results by " | ". A failure ends the list with "[SQLSTATE] text". The
// unit of work is rolled back at the end.
QStringList runInOneUnitOfWork(const QString &connectionString, const QStringList &statements)
{
    QStringList out;
    // Every statement runs on the one stmt handle and in the one transaction, so cursors and
    // uncommitted rows left by one statement are seen by the next.
    const auto work = [&](SQLHDBC dbc, SQLHSTMT stmt) {
        for (const QString &sql : statements)
            out << resultsOf(stmt, sql);
        // Undoing what the probes wrote lets the run after the recompile see the same tables: P0's
        // CALL inserts (5, 'p0') into RTLOG, and its SELECT must show that one row both times.
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    };
    QString refused;
    // The false asks for autocommit off; when no connection is made, the refusal text becomes the
    // only entry, so the test's comparison fails with that text in view.
    if (!onFreshOdbcConnection(connectionString, false, work, &refused))
        out << refused;
    return out;
}

class RoutineRoundTripTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // After a skip or a fatal failure in the base SetUp there is no session to build tables
        // on, and gtest runs no test body after either.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conn = openMainConnection();
        m_lib = makeOwnLibrary(QStringLiteral("RRT"));
        m_conn->Execute(
            QStringLiteral("create table %1.item (item_no integer, qty integer, label varchar(30))").arg(m_lib));
        // Three items with quantities 4, 7 and 0 give the probes their numbers: FORSUM sums 11,
        // FS2(1) counts 2 (quantities above 1), FT1(1) keeps items 1 and 2.
        m_conn->Execute(QStringLiteral("insert into %1.item values (1, 4, 'a'), (2, 7, 'b'), (3, 0, 'c')").arg(m_lib));
        m_conn->Execute(QStringLiteral("create table %1.rtlog (item_no integer, what varchar(30))").arg(m_lib));
    }
    // Each row's first column as text, in the query's order; callers pack several fields into that
    // one column with '|'.
    QStringList rows(const QString &sql) const
    {
        QStringList out;
        const AdoRecordsetPtr rs = m_conn->Execute(sql);
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->Fields().Item(0).Value().toString();
        rs->Close();
        return out;
    }

    // What the catalog says of a routine or trigger, each body without its
    // blanks (a body on one line is broken into lines when retrieved).
    QStringList catalog(Kind kind, const QString &name) const
    {
        // Looks the routine up by specific name, which matches its name here because no CREATE in
        // these tests gives a SPECIFIC clause.
        const QString where = QStringLiteral("specific_schema = '%1' and specific_name = '%2'").arg(m_lib, name);
        // A trigger gives one row of its event, timing, modes, correlation names, condition and
        // blank-free action, then one row per column of an UPDATE OF list, so TRU adds a row for
        // QTY; coalesce writes '-' for a null.
        if (kind == Kind::Trigger) {
            const QString trigger = QStringLiteral("trigger_schema = '%1' and trigger_name = '%2'").arg(m_lib, name);
            return rows(QStringLiteral("select event_manipulation || '|' || action_timing || '|' || action_orientation "
                                       "|| '|' || trigger_mode || '|' || coalesce(action_reference_old_row, '-') || "
                                       "'|' || coalesce(action_reference_new_row, '-') || '|' || "
                                       "coalesce(action_condition, '-') || '|' || regexp_replace(action_statement, "
                                       "'\\s+', '') from qsys2.systriggers where %1")
                            .arg(trigger))
                + rows(QStringLiteral("select triggered_update_columns from qsys2.systrigupd where %1 order by 1")
                           .arg(trigger));
        }
        // The routine row leads with result sets, data access and determinism, the fields the
        // cases' declared text checks as a prefix; then one row per parameter in ordinal order,
        // then the sysfuncs row that only functions have.
        return rows(QStringLiteral("select result_sets || '|' || sql_data_access || '|' || is_deterministic || '|' || "
                                   "in_parms || '|' || out_parms || '|' || inout_parms || '|' || routine_type || '|' "
                                   "|| regexp_replace(routine_definition, '\\s+', '') from qsys2.sysroutines "
                                   "where %1")
                        .arg(where))
            + rows(QStringLiteral("select ordinal_position || '|' || parameter_mode || '|' || coalesce(parameter_name, "
                                  "'-') || '|' || data_type || '|' || coalesce(character_maximum_length, -1) || '|' "
                                  "|| coalesce(numeric_precision, -1) || '|' || coalesce(numeric_scale, -1) || '|' "
                                  "|| row_type from qsys2.sysparms where %1 order by ordinal_position")
                       .arg(where))
            + rows(QStringLiteral("select function_type || '|' || number_of_results || '|' || is_null_call from "
                                  "qsys2.sysfuncs where %1")
                       .arg(where));
    }

    // Fetches the definition the editor would show, through AS400Utils with "." as separator; the
    // trigger call takes name before library, unlike the other two.
    QString retrieve(Kind kind, const QString &name) const
    {
        AS400Utils utils;
        const QString sep = QStringLiteral(".");
        switch (kind) {
        case Kind::Procedure:
            return utils.RetrieveProcedureDef(m_lib, name, name, m_conn, sep);
        case Kind::Function:
            return utils.RetrieveFunctionDef(m_lib, name, name, m_conn, sep);
        case Kind::Trigger:
            return utils.ParseTrigger(name, m_lib, m_conn, sep);
        }
        // Reached only for a kind outside the three cases; the empty text would then fail to
        // compile in the test.
        return {};
    }

    AdoConnectionPtr m_conn;
    QString m_lib;
};

} // namespace

// Every routine kind and every clause of the catalog's lists: procedures with
// no, one and two result sets, each SQL data access, DETERMINISTIC and not,
// scalar and table functions, triggers whose action uses DB2's own words.
TEST_F(RoutineRoundTripTest, RetrieveDropAndCompileGiveBackTheSameRoutine)
{
    const QString L = m_lib;
    // One entry per routine, each compiled, checked, probed, retrieved, dropped and recompiled in
    // turn, all in the fixture's own library filled by SetUp.
    const struct
    {
        // Written in upper case as the host folds the unquoted names of these CREATEs, so catalog
        // lookups by it match.
        const char *name;
        Kind kind;
        QString create;
        // What the catalog must say of the CREATE: result sets, data access,
        // deterministic (a routine), or the condition and action as written
        // (a trigger).
        QString declared;
        // Statements whose results show what the routine does.
        QStringList probe;
    } cases[] = {
        { "P0", Kind::Procedure,
            QStringLiteral("CREATE PROCEDURE %1.P0 (IN P_N INTEGER, OUT P_OUT INTEGER) LANGUAGE SQL BEGIN INSERT INTO "
                           "%1.RTLOG VALUES (P_N, 'p0'); SET P_OUT = P_N * 2; END")
                .arg(L),
            QStringLiteral("0|MODIFIES|NO"),
            { QStringLiteral("CALL %1.P0(5, 0)").arg(L), QStringLiteral("SELECT * FROM %1.RTLOG").arg(L) } },
        { "P1", Kind::Procedure,
            QStringLiteral(
                "CREATE PROCEDURE %1.P1 (IN P_MIN INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 READS SQL DATA "
                "DETERMINISTIC BEGIN DECLARE C1 CURSOR WITH RETURN FOR SELECT ITEM_NO, QTY FROM %1.ITEM "
                "WHERE QTY >= P_MIN ORDER BY ITEM_NO; OPEN C1; END")
                .arg(L),
            QStringLiteral("1|READS|YES"), { QStringLiteral("CALL %1.P1(4)").arg(L) } },
        { "P2", Kind::Procedure,
            QStringLiteral("CREATE PROCEDURE %1.P2 (INOUT P_N INTEGER) RESULT SETS 2 LANGUAGE SQL MODIFIES SQL DATA "
                           "NOT DETERMINISTIC BEGIN DECLARE C1 CURSOR WITH RETURN FOR SELECT ITEM_NO FROM %1.ITEM "
                           "ORDER BY 1; DECLARE C2 CURSOR WITH RETURN TO CLIENT FOR SELECT LABEL FROM %1.ITEM ORDER "
                           "BY 1 DESC; SET P_N = P_N + 1; OPEN C1; OPEN C2; END")
                .arg(L),
            QStringLiteral("2|MODIFIES|NO"), { QStringLiteral("CALL %1.P2(1)").arg(L) } },
        { "PNONE", Kind::Procedure,
            QStringLiteral("CREATE PROCEDURE %1.PNONE (IN P_N INTEGER, OUT P_OUT VARCHAR(20)) LANGUAGE SQL NO SQL "
                           "DETERMINISTIC SET P_OUT = 'n=' CONCAT VARCHAR(P_N)")
                .arg(L),
            QStringLiteral("0|NONE|YES"), { QStringLiteral("CALL %1.PNONE(3, '')").arg(L) } },
        { "PCONT", Kind::Procedure,
            QStringLiteral("CREATE PROCEDURE %1.PCONT (OUT P_OUT INTEGER) LANGUAGE SQL CONTAINS SQL BEGIN DECLARE V "
                           "INTEGER DEFAULT 6; SET P_OUT = V * 7; END")
                .arg(L),
            QStringLiteral("0|CONTAINS|NO"), { QStringLiteral("CALL %1.PCONT(0)").arg(L) } },
        { "FS1", Kind::Function,
            QStringLiteral("CREATE FUNCTION %1.FS1 (P DECIMAL(7, 2)) RETURNS DECIMAL(9, 2) LANGUAGE SQL NO SQL "
                           "DETERMINISTIC RETURN P * 2")
                .arg(L),
            QStringLiteral("0|NONE|YES"), { QStringLiteral("VALUES %1.FS1(3.25)").arg(L) } },
        { "FS2", Kind::Function,
            QStringLiteral("CREATE FUNCTION %1.FS2 (P INTEGER) RETURNS INTEGER LANGUAGE SQL READS SQL DATA BEGIN "
                           "RETURN (SELECT COUNT(*) FROM %1.ITEM WHERE QTY > P); END")
                .arg(L),
            QStringLiteral("0|READS|NO"), { QStringLiteral("VALUES %1.FS2(1)").arg(L) } },
        { "FS3", Kind::Function,
            QStringLiteral("CREATE FUNCTION %1.FS3 (P INTEGER) RETURNS VARCHAR(20) LANGUAGE SQL CONTAINS SQL "
                           "RETURNS NULL ON NULL INPUT RETURN 'qty ' CONCAT VARCHAR(P)")
                .arg(L),
            QStringLiteral("0|CONTAINS|NO"),
            { QStringLiteral("VALUES %1.FS3(12)").arg(L), QStringLiteral("VALUES %1.FS3(NULL)").arg(L) } },
        { "FT1", Kind::Function,
            QStringLiteral("CREATE FUNCTION %1.FT1 (P_MIN INTEGER) RETURNS TABLE (ITEM_NO INTEGER, LABEL VARCHAR(30)) "
                           "LANGUAGE SQL READS SQL DATA DETERMINISTIC RETURN SELECT ITEM_NO, LABEL FROM %1.ITEM "
                           "WHERE QTY >= P_MIN")
                .arg(L),
            QStringLiteral("0|READS|YES"),
            { QStringLiteral("SELECT * FROM TABLE(%1.FT1(1)) AS T ORDER BY 1").arg(L) } },
        { "FT2", Kind::Function,
            QStringLiteral("CREATE FUNCTION %1.FT2 () RETURNS TABLE (N INTEGER, WHAT VARCHAR(30)) LANGUAGE SQL "
                           "MODIFIES SQL DATA NOT DETERMINISTIC BEGIN RETURN SELECT ITEM_NO, 'qty ' CONCAT "
                           "VARCHAR(QTY) FROM %1.ITEM; END")
                .arg(L),
            QStringLiteral("0|MODIFIES|NO"),
            { QStringLiteral("SELECT * FROM TABLE(%1.FT2()) AS T ORDER BY 1").arg(L) } },
        { "TRI", Kind::Trigger,
            QStringLiteral("CREATE TRIGGER %1.TRI AFTER INSERT ON %1.ITEM REFERENCING NEW AS N FOR EACH ROW MODE "
                           "DB2ROW WHEN (N.QTY > 0) BEGIN ATOMIC INSERT INTO %1.RTLOG VALUES (N.ITEM_NO, 'qty ' "
                           "CONCAT VARCHAR(N.QTY)); END")
                .arg(L),
            QStringLiteral(
                "(N.QTY > 0)|BEGIN ATOMIC INSERT INTO %1.RTLOG VALUES (N.ITEM_NO, 'qty ' CONCAT VARCHAR(N.QTY)); END")
                .arg(L),
            { QStringLiteral("INSERT INTO %1.ITEM VALUES (8, 5, 'h'), (9, 0, 'i')").arg(L),
                QStringLiteral("SELECT * FROM %1.RTLOG").arg(L) } },
        { "TRU", Kind::Trigger,
            QStringLiteral("CREATE TRIGGER %1.TRU BEFORE UPDATE OF QTY ON %1.ITEM REFERENCING OLD AS O NEW AS N FOR "
                           "EACH ROW MODE DB2ROW WHEN (VARCHAR(N.QTY) <> VARCHAR(O.QTY)) SET N.LABEL = 'was ' CONCAT "
                           "VARCHAR(O.QTY)")
                .arg(L),
            QStringLiteral("(VARCHAR(N.QTY) <> VARCHAR(O.QTY))|SET N.LABEL = 'was ' CONCAT VARCHAR(O.QTY)"),
            { QStringLiteral("UPDATE %1.ITEM SET QTY = QTY + ITEM_NO - 1 WHERE ITEM_NO < 3").arg(L),
                QStringLiteral("SELECT * FROM %1.ITEM ORDER BY 1").arg(L) } },
    };
    const QString sep = QStringLiteral(".");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // Compiles on the main connection through the editor's own path; details holds the
        // server's answer when ok is false.
        const RoutineCommands::Outcome made = RoutineCommands::compile(m_conn, sep, c.create);
        ASSERT_TRUE(made.ok) << qPrintable(made.details);
        const QStringList before = catalog(c.kind, name);
        // An empty list would mean the lookup found nothing, and the later equality with another
        // empty list would then pass without proving anything.
        ASSERT_FALSE(before.isEmpty());
        // The catalog says what the CREATE said.
        if (c.kind == Kind::Trigger) {
            // A trigger's condition and action are compared as stored, blanks included, against
            // the CREATE's own wording, so TRU's declared text is exactly its WHEN and SET
            // clauses.
            EXPECT_EQ(rows(QStringLiteral("select coalesce(action_condition, '-') || '|' || action_statement from "
                                          "qsys2.systriggers where trigger_schema = "
                                          "'%1' and trigger_name = '%2'")
                               .arg(m_lib, name)),
                QStringList { c.declared });
        } else {
            // The '|' ends the match at the determinism field; P0 states neither data access nor
            // determinism, so its "0|MODIFIES|NO" is what the catalog records when both are left
            // out.
            EXPECT_TRUE(before.first().startsWith(c.declared + QLatin1Char('|'))) << qPrintable(before.first());
        }
        // Probes run on a connection of their own and are rolled back, so every case starts from
        // the three items; FS3, for instance, gives "qty 12" and then its result for a null
        // argument under RETURNS NULL ON NULL INPUT.
        const QStringList calledBefore = runInOneUnitOfWork(connectionString(), c.probe);
        // An entry holding '[' is a diagnostic from resultsOf, meaning the probe failed before the
        // round trip began.
        for (const QString &result : calledBefore)
            EXPECT_FALSE(result.contains(QLatin1Char('['))) << qPrintable(result);

        // Must come before the drop, since afterwards there is no routine of that name on the host
        // to retrieve.
        const QString text = retrieve(c.kind, name);
        ASSERT_TRUE(RoutineCommands::drop(m_conn, c.kind, m_lib, name, sep).ok);
        const RoutineCommands::Outcome again = RoutineCommands::compile(m_conn, sep, text);
        // On failure the retrieved text is printed beside the server's answer, as that text is
        // what is under test.
        ASSERT_TRUE(again.ok) << qPrintable(again.details) << "\n" << qPrintable(text);
        // Equal lists, bodies compared without blanks, show the retrieved text restated every
        // clause of the CREATE, parameters and function type included.
        EXPECT_EQ(catalog(c.kind, name), before) << qPrintable(text);
        // The same entries per statement and per result as before the drop.
        EXPECT_EQ(runInOneUnitOfWork(connectionString(), c.probe), calledBefore) << qPrintable(text);
        // Retrieved again, the text is the same.
        EXPECT_EQ(retrieve(c.kind, name), text);
    }
    // The table holds every value the catalog gives of each clause, for
    // procedures and for functions alike, and both function types.
    QSet<QString> seen;
    for (const auto &c : cases) {
        // For a routine the declared text splits into result sets, data access and determinism;
        // d.value gives an empty string for a missing field rather than failing.
        const QStringList d = c.declared.split(QLatin1Char('|'));
        // A trigger's declared text is its condition and action, not catalog clauses, so it adds
        // nothing here.
        if (c.kind == Kind::Trigger)
            continue;
        const QString kind = c.kind == Kind::Procedure ? QStringLiteral("P ") : QStringLiteral("F ");
        // Adds, for instance, "P READS" and "P YES" for P1, and "F MODIFIES" and "F NO" for FT2.
        seen << kind + d.value(1) << kind + d.value(2);
        if (c.kind == Kind::Procedure)
            seen << QStringLiteral("RESULT SETS ") + d.value(0);
    }
    // Every function the loop above recompiled in the library is counted, so FS1 to FS3 and FT1
    // and FT2 must yield both S and T.
    for (const QString &type : rows(QStringLiteral("select distinct function_type from qsys2.sysfuncs where "
                                                   "specific_schema = '%1'")
                                        .arg(m_lib)))
        seen << QStringLiteral("TYPE ") + type;
    // Twelve checks, each data access value and YES and NO for both kinds; PNONE and FS1 supply
    // NONE, PCONT and FS3 supply CONTAINS.
    for (const char *value : { "NONE", "CONTAINS", "READS", "MODIFIES", "YES", "NO" })
        for (const char *kind : { "P ", "F " })
            EXPECT_TRUE(seen.contains(QLatin1String(kind) + QLatin1String(value))) << kind << value;
    // P0, P1 and P2 give the three result set counts; TYPE S and TYPE T need at least one scalar
    // and one table function.
    for (const char *value : { "RESULT SETS 0", "RESULT SETS 1", "RESULT SETS 2", "TYPE S", "TYPE T" })
        EXPECT_TRUE(seen.contains(QLatin1String(value))) << value;
}

// A compile that fails after the routine was dropped leaves no routine of its
// name: the editor can tell, and says so with the server's answer.
TEST_F(RoutineRoundTripTest, ACompileThatFailsAfterTheDropIsTold)
{
    const QString sep = QStringLiteral(".");
    // The quoted mixed-case name is kept as written by the host, so the drop and the message must
    // use Fx, not FX.
    const QString create = QStringLiteral("CREATE FUNCTION %1.\"Fx\" (P INTEGER) RETURNS INTEGER LANGUAGE SQL "
                                          "RETURN P + 1")
                               .arg(m_lib);
    ASSERT_TRUE(RoutineCommands::compile(m_conn, sep, create).ok);
    // createdRoutine reads kind, library and name from the CREATE text alone; the expectations
    // require the quotes stripped and the name's case kept.
    const RoutineCommands::CreatedRoutine named = RoutineCommands::createdRoutine(create);
    EXPECT_EQ(named.kind, QStringLiteral("FUNCTION"));
    EXPECT_EQ(named.library, m_lib);
    EXPECT_EQ(named.name, QStringLiteral("Fx"));
    // routineOnHost takes the CREATE text, not a name, and finds the routine that text names.
    EXPECT_TRUE(RoutineCommands::routineOnHost(m_conn, sep, create));

    ASSERT_TRUE(RoutineCommands::drop(m_conn, Kind::Function, m_lib, QStringLiteral("Fx"), sep).ok);
    // Cutting the expression after '+' leaves a statement the server rejects while the CREATE
    // still names the same function, so the checks below can still name it.
    const QString broken = QString(create).replace(QStringLiteral("RETURN P + 1"), QStringLiteral("RETURN P +"));
    const RoutineCommands::Outcome out = RoutineCommands::compile(m_conn, sep, broken);
    ASSERT_FALSE(out.ok);
    // The drop stays in force after the failed compile, so no routine of that name is left and the
    // editor must say so.
    EXPECT_FALSE(RoutineCommands::routineOnHost(m_conn, sep, broken));
    // The message opens with the kind in lower case and the library and unquoted name, and must
    // carry the server's answer word for word.
    const QString message = RoutineCommands::notCompiledMessage(broken, out);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The function %1.Fx was not compiled").arg(m_lib)))
        << qPrintable(message);
    EXPECT_TRUE(message.contains(out.details)) << qPrintable(message);
}

// A cursor the procedure does not return is closed when it returns: called
// twice in one unit of work, or by a caller that has its own C1 open, the
// procedure opens its C1 again; its returned cursor gives its rows each time.
TEST_F(RoutineRoundTripTest, CursorsNotReturnedAreClosedWhenTheProcedureReturns)
{
    const QString L = m_lib;
    const QString sep = QStringLiteral(".");
    // Each routine leaves cursors in its own way: FIRSTQ leaves C1 open, EARLYQ(1) returns before
    // its CLOSE, OUTER1 keeps C1 open across a CALL of FIRSTQ, RET1 and SETRS open a cursor they
    // do not return beside the one they do, FORSUM uses C1 in a FOR loop and FIRSTF is a function
    // with C1 open.
    for (const QString &create : {
             QStringLiteral("CREATE PROCEDURE %1.FIRSTQ (OUT P_QTY INTEGER) LANGUAGE SQL BEGIN DECLARE C1 CURSOR FOR "
                            "SELECT QTY FROM %1.ITEM ORDER BY ITEM_NO; OPEN C1; FETCH C1 INTO P_QTY; END")
                 .arg(L),
             QStringLiteral("CREATE PROCEDURE %1.EARLYQ (IN P_STOP INTEGER, OUT P_QTY INTEGER) LANGUAGE SQL BEGIN "
                            "DECLARE C1 CURSOR FOR SELECT QTY FROM %1.ITEM ORDER BY ITEM_NO DESC; OPEN C1; FETCH C1 "
                            "INTO P_QTY; IF P_STOP = 1 THEN RETURN 5; END IF; CLOSE C1; END")
                 .arg(L),
             QStringLiteral("CREATE PROCEDURE %1.OUTER1 (OUT P_SUM INTEGER) LANGUAGE SQL BEGIN DECLARE V INTEGER; "
                            "DECLARE W INTEGER; DECLARE C1 CURSOR FOR SELECT ITEM_NO FROM %1.ITEM ORDER BY 1 DESC; "
                            "OPEN C1; FETCH C1 INTO V; CALL %1.FIRSTQ(W); FETCH C1 INTO P_SUM; SET P_SUM = P_SUM * 100 "
                            "+ V * 10 + W; CLOSE C1; END")
                 .arg(L),
             QStringLiteral("CREATE PROCEDURE %1.RET1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C9 CURSOR "
                            "FOR SELECT 1 FROM %1.ITEM; DECLARE C1 CURSOR WITH RETURN FOR SELECT ITEM_NO FROM %1.ITEM "
                            "ORDER BY 1; OPEN C9; OPEN C1; END")
                 .arg(L),
             QStringLiteral("CREATE PROCEDURE %1.SETRS () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR "
                            "FOR SELECT ITEM_NO FROM %1.ITEM ORDER BY 1 DESC; DECLARE C2 CURSOR FOR SELECT 0 FROM "
                            "%1.ITEM; OPEN C2; OPEN C1; SET RESULT SETS CURSOR C1; END")
                 .arg(L),
             QStringLiteral("CREATE PROCEDURE %1.FORSUM (OUT P_SUM INTEGER) LANGUAGE SQL BEGIN SET P_SUM = 0; FOR R "
                            "AS C1 CURSOR FOR SELECT QTY FROM %1.ITEM DO SET P_SUM = P_SUM + QTY; END FOR; END")
                 .arg(L),
             QStringLiteral("CREATE FUNCTION %1.FIRSTF () RETURNS INTEGER LANGUAGE SQL READS SQL DATA BEGIN DECLARE V "
                            "INTEGER; DECLARE C1 CURSOR FOR SELECT QTY FROM %1.ITEM ORDER BY ITEM_NO; OPEN C1; FETCH "
                            "C1 INTO V; RETURN V; END")
                 .arg(L),
         }) {
        const RoutineCommands::Outcome made = RoutineCommands::compile(m_conn, sep, create);
        ASSERT_TRUE(made.ok) << qPrintable(made.details);
    }
    // Every cursor but the count's own, which the driver declares under a
    // name of its own (SQL_CUR..., or on a statement that read a procedure's
    // cursors, that cursor's name again).
    const QString open = QStringLiteral(
        "SELECT count(*) FROM pg_catalog.pg_cursors WHERE name NOT LIKE 'SQL_CUR%' AND statement NOT LIKE "
        "'%pg_catalog.pg_cursors%'");
    // OUTER1's 234 traces as V = 3 (first item_no descending), W = 4 from FIRSTQ, then P_SUM = 2
    // from C1's next row, giving 2*100 + 3*10 + 4; EARLYQ's 0 is item 3's qty, first in descending
    // order.
    const struct
    {
        const char *what;
        // Run in order in one unit of work; the cursor count comes last so it sees whatever the
        // earlier statements left open.
        QStringList statements;
        // One entry per statement in the form resultsOf gives: "" for a statement with no result
        // columns, the count query's number last.
        QStringList expected;
    } units[] = {
        { "two CALLs", { QStringLiteral("CALL %1.FIRSTQ(0)").arg(L), QStringLiteral("CALL %1.FIRSTQ(0)").arg(L), open },
            { "4", "4", "0" } },
        { "a RETURN between OPEN and CLOSE",
            { QStringLiteral("CALL %1.EARLYQ(1, 0)").arg(L), QStringLiteral("CALL %1.EARLYQ(1, 0)").arg(L), open },
            { "0", "0", "0" } },
        { "the caller's own C1",
            { QStringLiteral("DECLARE C1 CURSOR WITH HOLD FOR SELECT 1"), QStringLiteral("CALL %1.FIRSTQ(0)").arg(L),
                QStringLiteral("CALL %1.FORSUM(0)").arg(L), QStringLiteral("FETCH C1"), QStringLiteral("CLOSE C1"),
                open },
            { "", "4", "11", "1", "", "0" } },
        { "a calling procedure's C1", { QStringLiteral("CALL %1.OUTER1(0)").arg(L), open }, { "234", "0" } },
        { "a returned cursor beside one not returned",
            { QStringLiteral("CALL %1.RET1()").arg(L), QStringLiteral("CALL %1.RET1()").arg(L), open },
            { "1;2;3", "1;2;3", "0" } },
        { "SET RESULT SETS of a cursor declared without RETURN",
            { QStringLiteral("CALL %1.SETRS()").arg(L), QStringLiteral("CALL %1.SETRS()").arg(L), open },
            { "3;2;1", "3;2;1", "0" } },
        { "a function called for each row", { QStringLiteral("SELECT %1.FIRSTF() FROM %1.ITEM").arg(L), open },
            { "4;4;4", "0" } },
    };
    // Each unit opens a fresh connection, so cursors left by one unit cannot reach the next.
    for (const auto &u : units) {
        SCOPED_TRACE(u.what);
        EXPECT_EQ(runInOneUnitOfWork(connectionString(), u.statements), u.expected);
    }
}
