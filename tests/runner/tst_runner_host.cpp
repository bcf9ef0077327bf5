/*
 * Drives the statement runner against a live connection and checks what each run produces: the
 * ordered events in log, the bind-parameter dialog, the data windows, the procedure status window,
 * and the rows or server state left afterwards. Each test calls start() for an EventRecorder,
 * hands its runner a statement or a procedure, and, where markers exist, answers the dialog with
 * bind(), which lets the run continue. log is cleared before a later run in the same test, so each
 * comparison covers that run's events alone. Several tests close open status windows first, so the
 * one looked up belongs to the current run. Tables and procedures are created in the runnertst
 * schema.
 */
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "IProcedureStatus.h"
#include "RunnerFixtures.h"
#include "fBindParms.h"
#include "frmProcedureResults.h"
#include <ombRuntime/DbNull.h>

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shared by every test below: it names the schema, sets the recordset cache before each test, and
// reads back the values a procedure returned.
class RunnerHostTest : public RunnerHostFixture
{
protected:
    // The schema name is assigned before RunnerHostFixture::SetUp runs, so it is already in place
    // for that SetUp. The option change runs only when the base neither skipped nor failed.
    void SetUp() override
    {
        m_schemaToDrop = QStringLiteral("runnertst");
        RunnerHostFixture::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        // Every run in these tests uses a recordset cache size of 250.
        session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 250; });
    }
    // Collects the ReturnVal field of each row of the session's last bound-parameter recordset, in
    // row order. The tests index the list by parameter position, values[0] being the first
    // parameter. MoveFirst starts the walk at the first row whatever the cursor's position
    // beforehand.
    QList<QVariant> returnValues()
    {
        QList<QVariant> out;
        const AdoRecordsetPtr last = session->recall().LastBoundParms;
        for (last->MoveFirst(); !last->Eof(); last->MoveNext())
            out << last->Fields().Item("ReturnVal").Value();
        return out;
    }
};

} // namespace

// A SELECT produces the full event sequence with the data window's setup; an INSERT into a fresh
// table produces no window events.
TEST_F(RunnerHostTest, QueryAndDataChangeOnTheHost)
{
    EventRecorder &rec = start();
    rec.runner()->RunStatement(
        QStringLiteral("SELECT cust_no, cust_name FROM DEMOLIB.CUSTOMER ORDER BY cust_no"), con, true);
    EXPECT_EQ(log,
        QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "DW.setMyStmtRunner", "DW.SetupDW",
            "DW.Show", "RunComplete" }));
    // Recalled after the first run, once the ParametersRefresh event has fired.
    EXPECT_EQ(session->recall().ParmRefreshSupport, 1);
    EXPECT_EQ(rec.runner()->TotalRecords(), 4);
    ASSERT_TRUE(windows->last());
    // rows.value(1) is the second row, which is customer 2 because the query orders by cust_no.
    EXPECT_EQ(windows->last()->rows.value(1), QStringList({ "2", "Bergmann GmbH" }));

    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(QStringLiteral("create table runnertst.t (a integer)"));
    // Without this clear the second comparison would also see the SELECT's seven events.
    log.clear();
    EventRecorder &ins = start();
    ins.runner()->RunStatement(QStringLiteral("insert into runnertst.t values (1), (2), (3)"), con, true);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "RunComplete" }));
    EXPECT_EQ(ins.runner()->RecordsEffected, 3);
    // The INSERT returns no rows, so TotalRecords is 0, while RecordsEffected counts the three
    // inserted.
    EXPECT_EQ(ins.runner()->TotalRecords(), 0);
}

// Each of the seven markers takes its type from its column: integer, date, time, timestamp,
// decimal, varchar and char. The run stops after StatementHasParms(7) and stays there until bind()
// fills the dialog.
TEST_F(RunnerHostTest, TypedParametersBindNullDatesTimesAndDecimals)
{
    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(
        QStringLiteral("create table runnertst.p (id integer, d date, tm time, ts timestamp, amt decimal(9,2), "
                       "note varchar(20), code char(4))"));
    EventRecorder &rec = start();
    rec.runner()->RunStatement(QStringLiteral("insert into runnertst.p values (?, ?, ?, ?, ?, ?, ?)"), con, true);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(7)" }));
    fBindParms *dlg = dialog();
    ASSERT_TRUE(dlg);
    // Dialog fields are named by kind plus the zero-based marker index: _0 is id, _3 is ts and _4
    // is amt.
    EXPECT_EQ(dlg->findChild<QLineEdit *>("DataType_0")->text(), "adInteger");
    EXPECT_EQ(dlg->findChild<QLineEdit *>("DataType_3")->text(), "adDBTimeStamp");
    EXPECT_EQ(dlg->findChild<QLineEdit *>("DataType_4")->text(), "adNumeric");
    // precision and scale as the driver describes the marker
    EXPECT_FALSE(dlg->findChild<QLineEdit *>("Length_4")->text().isEmpty());
    EXPECT_EQ(dlg->findChild<QLineEdit *>("Nullable_4")->text(), "Y");

    // A value that does not fit its type keeps the dialog open and binds nothing.
    bind({ "abc" });
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(7)" }));
    // The same dialog is still there, so the next bind() fills it again.
    ASSERT_TRUE(dialog());

    // The texts show what the binder accepts: "1,500" with a grouping comma becomes 1500,
    // "1,234.50" becomes 1234.50, "#NULL#" binds a database null to note, and "ab" goes into the
    // char(4) column.
    bind({ "1,500", "2024-03-05", "10:30", "2024-03-05 16:45:00", "1,234.50", "#NULL#", "ab" });
    EXPECT_EQ(log,
        QStringList(
            { "ParametersRefresh", "StatementHasParms(7)", "StatementExecute", "FirstFetchComplete", "RunComplete" }));
    EXPECT_EQ(rec.runner()->RecordsEffected, 1);

    // The table is read back through the connection directly, independent of the runner.
    AdoRecordsetPtr r = con->Execute(QStringLiteral("select id, d, tm, ts, amt, note, code from runnertst.p"));
    ASSERT_FALSE(r->Eof());
    EXPECT_EQ(r->Fields().Item(0).Value().toInt(), 1500);
    EXPECT_EQ(r->Fields().Item(1).Value().toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(r->Fields().Item(2).Value().toTime(), QTime(10, 30));
    // the afternoon stays on its own day and keeps its time
    EXPECT_EQ(r->Fields().Item(3).Value().toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(16, 45)));
    // decimal(9,2) reads back as text with its two-place scale, so 1,234.50 comes back as
    // "1234.50".
    EXPECT_EQ(r->Fields().Item(4).Value().toString(), "1234.50");
    EXPECT_TRUE(omb::isDbNull(r->Fields().Item(5).Value()));
    // char(4) pads "ab" with two blanks to its declared length.
    EXPECT_EQ(r->Fields().Item(6).Value().toString(), "ab  ");
}

// A catalogued procedure skips ParametersRefresh: the runner builds the CALL with one marker per
// parameter and opens the dialog before any event is logged.
TEST_F(RunnerHostTest, ProcedureCallReturnsItsParameters)
{
    std::vector<frmProcedureResults *> statusWindows;
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(
        QStringLiteral("CUST_SUMMARY"), QStringLiteral("DEMOLIB"), con, true, QStringLiteral("CUST_SUMMARY"));
    EXPECT_TRUE(log.isEmpty()) << log.join(",").toStdString();
    // Three parameters give three comma-separated markers after the schema-qualified name.
    EXPECT_EQ(rec.runner()->CMD1->CommandText(), "CALL DEMOLIB.CUST_SUMMARY (?,?,?)");
    ASSERT_TRUE(rec.runner()->CmdParms);
    ASSERT_EQ(rec.runner()->CmdParms->Parameters().Count(), 3);
    // Directions come from the catalog: input, output and input-output, in declaration order.
    EXPECT_EQ(rec.runner()->CmdParms->Parameters().Item(0).Direction(), adParamInput);
    EXPECT_EQ(rec.runner()->CmdParms->Parameters().Item(1).Direction(), adParamOutput);
    EXPECT_EQ(rec.runner()->CmdParms->Parameters().Item(2).Direction(), adParamInputOutput);
    fBindParms *dlg = dialog();
    ASSERT_TRUE(dlg);
    // The title counts the markers the dialog asks for.
    EXPECT_EQ(dlg->windowTitle(), "Statement Requires 3 bind parameters");

    // The OUT parameter is bound 0 yet comes back 2, and the INOUT bound 3 comes back 6, so the
    // values checked below are the server's, not the texts typed.
    bind({ "1", "0", "3" });
    EXPECT_EQ(log, QStringList({ "StatementExecute", "FirstFetchComplete", "RunComplete" }));
    EXPECT_EQ(rec.runner()->RecordsEffected, 0);
    EXPECT_EQ(rec.runner()->TimeRefresh(), "0.000");
    // After the run CMD1 and CmdParms are the same command, so the call ran through the command
    // the dialog filled.
    EXPECT_EQ(rec.runner()->CMD1, rec.runner()->CmdParms);
    // The command ran with a timeout of 0.
    EXPECT_EQ(rec.runner()->CMD1->CommandTimeout(), 0);
    EXPECT_TRUE(windows->windows.empty()); // parameter mode: no result window
    const QList<QVariant> values = returnValues();
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0].toInt(), 1);
    EXPECT_EQ(values[1].toInt(), 2);
    EXPECT_EQ(values[2].toDouble(), 6.0);

    // The status window stays open with the parameters and their returned values.
    auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->findChild<QLabel *>("lblExecute")->text().startsWith("Execute: "));
    auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
    // fixedRows() heading rows are subtracted, leaving one grid row per parameter: three.
    ASSERT_EQ(grid->rows() - grid->fixedRows(), 3);
    // The ReturnVal column is found by its heading in row 0 rather than by position; if two
    // headings matched, the last would win.
    int returnColumn = -1;
    for (int c = 0; c < grid->cols(); ++c)
        if (grid->textMatrix(0, c) == "ReturnVal")
            returnColumn = c;
    ASSERT_GE(returnColumn, 0);
    // With the heading in row 0, row 2 is the second parameter, the OUT one that returned 2.
    EXPECT_EQ(grid->textMatrix(2, returnColumn), "2");
    // ProcStatus is null after the run even though the status window is still open.
    EXPECT_EQ(rec.runner()->ProcStatus(), nullptr);
}

// With ProcReturnsResultSet set, the same call also opens a data window, here with one row whose
// first value is "1".
TEST_F(RunnerHostTest, ProcedureInResultSetModeOpensAResultWindow)
{
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(
        QStringLiteral("CUST_SUMMARY"), QStringLiteral("DEMOLIB"), con, true, QStringLiteral("CUST_SUMMARY"));
    bind({ "2", "0", "5" });
    EXPECT_EQ(log,
        QStringList({ "StatementExecute", "FirstFetchComplete", "DW.setMyStmtRunner", "DW.SetupDW", "DW.Show",
            "RunComplete" }));
    ASSERT_TRUE(windows->last());
    ASSERT_EQ(windows->last()->rows.size(), 1);
    EXPECT_EQ(windows->last()->rows[0].value(0), "1");
    const QList<QVariant> values = returnValues();
    ASSERT_EQ(values.size(), 3);
    // Input 2 and INOUT 5 give 10 in the third parameter.
    EXPECT_EQ(values[2].toDouble(), 10.0);
}

// A procedure with no parameters gets an empty marker list and runs straight from RunProcedure: no
// dialog, and a status window whose grid has no parameter rows.
TEST_F(RunnerHostTest, ProcedureWithoutParametersRunsAtOnce)
{
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(
        QStringLiteral("WYKRCUSP"), QStringLiteral("KESTLIB"), con, false, QStringLiteral("WYKRCUSP"));
    EXPECT_EQ(rec.runner()->CMD1->CommandText(), "CALL KESTLIB.WYKRCUSP ()");
    EXPECT_EQ(log, QStringList({ "StatementExecute", "FirstFetchComplete", "RunComplete" }));
    EXPECT_EQ(dialog(), nullptr);
    auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
    ASSERT_TRUE(status);
    const omb::FlexGrid *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
    EXPECT_EQ(grid->rows() - grid->fixedRows(), 0);
}

// p_echo comes back as upper(p_code) padded with blanks to 500, so the grid has to size its
// columns from the text, not from the padded value.
TEST_F(RunnerHostTest, CharParametersAreSizedToTheirTextNotTheirPadding)
{
    // Long CHAR values come back padded with blanks to their length.
    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(QStringLiteral("create procedure runnertst.padded(in p_code char(500), inout p_echo char(500), "
                                "out p_count integer) language plpgsql as $$ begin "
                                "p_echo := rpad(upper(p_code), 500); p_count := 3; end $$"));
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(
        QStringLiteral("PADDED"), QStringLiteral("RUNNERTST"), con, true, QStringLiteral("PADDED"));
    // "ab" uppercased and padded gives "AB" followed by 498 blanks in p_echo.
    bind({ "ab", "x", "0" });
    ASSERT_EQ(log, QStringList({ "StatementExecute", "FirstFetchComplete", "RunComplete" }))
        << rec.description.toStdString();
    const QList<QVariant> values = returnValues();
    ASSERT_EQ(values.size(), 3);
    EXPECT_TRUE(values[1].toString().startsWith("AB  ")) << "the value keeps its padding";

    auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
    ASSERT_TRUE(status);
    auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
    // Returns the first column whose row-0 heading matches, or -1 when none does.
    const auto column = [grid](const char *heading) {
        for (int c = 0; c < grid->cols(); ++c)
            if (grid->textMatrix(0, c) == QLatin1String(heading))
                return c;
        return -1;
    };
    const int value = column("Value");
    const int returned = column("ReturnVal");
    ASSERT_GE(value, 0);
    ASSERT_GE(returned, 0);
    // The grid shows "AB" without the trailing blanks the returned value itself keeps.
    EXPECT_EQ(grid->textMatrix(2, returned), "AB");
    // Widths are measured with the grid's own font, so the bound follows whatever font the grid
    // uses.
    const QFontMetrics fm(grid->font());
    for (const int c : { value, returned }) {
        SCOPED_TRACE(grid->textMatrix(0, c).toStdString());
        // As wide as the heading or the longest value shown, with a margin; not as
        // wide as the blanks.
        EXPECT_LT(grid->columnWidth(c), fm.horizontalAdvance(QStringLiteral("ReturnVal")) + 60);
    }
    // The ReturnVal column's right edge must lie inside the viewport; columns widened to fit 500
    // characters would push it past.
    EXPECT_LE(grid->columnViewportPosition(returned) + grid->columnWidth(returned), grid->viewport()->width())
        << "the returned values are in view";
    // mkpath creates the artifacts folder under the working directory when it does not exist yet,
    // so the save below has a place to write.
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(status->grab().save(QDir::currentPath() + "/artifacts/procedure-run-status-char.png"));
}

// The catalog name passed last holds text that, used unquoted, would end the CALL and add a DROP.
// The run fails at execution instead, and the customer table still has its four rows afterwards.
TEST_F(RunnerHostTest, CatalogNamesCannotChangeTheCall)
{
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(QStringLiteral("X"), QStringLiteral("KESTLIB"), con, false,
        QStringLiteral("WYKRCUSP(); drop schema demolib cascade; --"));
    // The odd name was called as one delimited name, which does not exist.
    EXPECT_EQ(log, QStringList({ "StatementError(Execution)" }));
    // The error event comes with a description of the failure.
    EXPECT_FALSE(rec.description.isEmpty());
    AdoRecordsetPtr r = con->Execute(QStringLiteral("select count(*) from DEMOLIB.CUSTOMER"));
    EXPECT_EQ(r->Fields().Item(0).Value().toInt(), 4);
}

// A CALL typed with markers follows the statement path: ParametersRefresh, then the dialog for its
// three markers.
TEST_F(RunnerHostTest, TypedCallWithMarkersUsesTheDialog)
{
    EventRecorder &rec = start();
    rec.runner()->RunStatement(QStringLiteral("CALL DEMOLIB.CUST_SUMMARY(?, ?, ?)"), con, true);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(3)" }));
    bind({ "1", "0", "4" });
    EXPECT_EQ(log,
        QStringList(
            { "ParametersRefresh", "StatementHasParms(3)", "StatementExecute", "FirstFetchComplete", "RunComplete" }));
    // StmtType is 1 for a typed CALL, as in the result-set CALL test below; a host command leaves
    // it 0.
    EXPECT_EQ(rec.runner()->StmtType, 1);
    const QList<QVariant> values = returnValues();
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[1].toInt(), 2);
    // Input 1 and INOUT 4 give 8 in the third parameter and 2 in the OUT one.
    EXPECT_EQ(values[2].toDouble(), 8.0);
}

// Text that starts with 400, leading blanks allowed, runs as a host command. It gives a single
// RunComplete when it succeeds or a single StatementError at Statement Prep when it fails, with
// none of the SQL events in either case.
TEST_F(RunnerHostTest, HostCommandsEndWithOneEvent)
{
    EventRecorder &ok = start();
    ok.runner()->RunStatement(QStringLiteral("  400 SNDMSG MSG('runner test')"), con, true);
    EXPECT_EQ(log, QStringList({ "RunComplete" }));
    EXPECT_EQ(ok.runner()->StmtType, 0);
    // The total time is formatted to three decimals, "0.000" for this command.
    EXPECT_EQ(ok.runner()->TimeTotal(), "0.000");

    log.clear();
    EventRecorder &bad = start();
    bad.runner()->RunStatement(QStringLiteral("400 NOSUCHCMD FILE(X)"), con, true);
    EXPECT_EQ(log, QStringList({ "StatementError(Statement Prep)" }));
    // The description carries the host's message id and sqlState is filled in, while the
    // connection's Errors collection stays empty: the failure is reported through the runner's
    // event alone.
    EXPECT_TRUE(bad.description.contains("CPD0030")) << bad.description.toStdString();
    EXPECT_FALSE(bad.sqlState.isEmpty());
    EXPECT_EQ(con->Errors().Count(), 0);
}

// The procedure is made in DB2 SQL through the host's SQL front end, whose
// catalog keeps the declared lengths PostgreSQL drops.
TEST_F(RunnerHostTest, CharacterParametersTakeTextsUpToTheirDeclaredLength)
{
    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(QStringLiteral("CREATE PROCEDURE RUNNERTST.LONGTEXT (IN P_TEXT VARCHAR(500), INOUT P_ECHO CHAR(500), "
                                "OUT P_LEN INTEGER) LANGUAGE SQL BEGIN SET P_LEN = LENGTH(P_TEXT); "
                                "SET P_ECHO = RPAD(UPPER(RTRIM(P_ECHO)), 500, '€'); END"));
    // The cases rely on the procedure existing, so the test stops here if the CREATE raised an
    // error.
    ASSERT_EQ(con->Errors().Count(), 0);

    // Each case fixes the length of both texts, how many of their first characters are emoji, and,
    // where the IN text is over 500, the message that refuses it.
    const struct
    {
        int length; // of both texts, in characters
        int emoji; // how many of them are emoji, two UTF-16 units each
        const char *refused; // the message of a text too long, or none
    } cases[] = {
        { 300, 0, nullptr },
        { 500, 0, nullptr },
        { 500, 10, nullptr },
        { 501, 0, "VarChar Data in Bind # 1 is too long" },
    };
    // One emoji, repeated to make up the leading characters of both texts.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " characters, " + std::to_string(c.emoji) + " emoji");
        log.clear();
        // The error window is unloaded before every case, so exists() below reflects only this
        // case's refusal.
        ErrDisplay::unload();
        EventRecorder &rec = start();
        rec.runner()->RunProcedure(
            QStringLiteral("LONGTEXT"), QStringLiteral("RUNNERTST"), con, true, QStringLiteral("LONGTEXT"));
        fBindParms *dlg = dialog();
        ASSERT_TRUE(dlg);
        // Both character parameters show their declared length of 500, not a driver default.
        EXPECT_EQ(dlg->findChild<QLineEdit *>("Length_0")->text(), "500");
        EXPECT_EQ(dlg->findChild<QLineEdit *>("Length_1")->text(), "500");
        // Emoji first, then x's, then a single y, so the text has exactly c.length characters. For
        // 300 with no emoji that is 299 x's and a y; for 500 with 10 emoji, 10 emoji, 489 x's and
        // a y, which is 510 UTF-16 units but 500 characters and must still be accepted.
        const QString text
            = emoji.repeated(c.emoji) + QString(c.length - c.emoji - 1, QLatin1Char('x')) + QLatin1Char('y');
        // The echo body uses three-byte UTF-8 characters and ends in z; the procedure trims
        // blanks, uppercases it and pads it back to 500 with the same character.
        const QString echo
            = emoji.repeated(c.emoji) + QString(c.length - c.emoji - 1, QChar(0x20AC)) + QLatin1Char('z');
        bind({ text, echo, "0" });
        // A refused run logs no event, shows the exact message in the error window and keeps the
        // same dialog instance open.
        if (c.refused) {
            EXPECT_TRUE(log.isEmpty()) << log.join(",").toStdString();
            ASSERT_TRUE(ErrDisplay::exists());
            EXPECT_EQ(ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText(), c.refused);
            ASSERT_EQ(dialog(), dlg) << "the dialog stays open";
            // The CHAR parameter alone too long: its own message.
            bind({ text.left(500), echo });
            EXPECT_EQ(ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText(),
                "Data is too long for parameter 2");
            EXPECT_TRUE(log.isEmpty()) << log.join(",").toStdString();
            // The refused run never finished, so the dialog is closed by hand before the next case
            // opens its own.
            dlg->close();
            continue;
        }
        ASSERT_EQ(log, QStringList({ "StatementExecute", "FirstFetchComplete", "RunComplete" }))
            << rec.description.toStdString();
        const QList<QVariant> values = returnValues();
        ASSERT_EQ(values.size(), 3);
        // LENGTH counts characters, so ten emoji in a 500-character text still give 500.
        EXPECT_EQ(values[2].toInt(), c.length) << "the IN text arrived whole";
        // Filled up to its declared length with characters of three bytes in
        // UTF-8: the value read back needs room for that length, not for the
        // driver's default one.
        EXPECT_EQ(values[1].toString(), echo.toUpper() + QString(500 - c.length, QChar(0x20AC)))
            << "the INOUT text came back whole";
    }
}

// For each case from parameterLiteralCases, the ids a literal selects are the reference. The same
// query with a marker must select those ids both through a bare command and through the runner
// with its dialog.
TEST_F(RunnerHostTest, ParametersSelectWhatTheirValuesWrittenAsLiteralsSelect)
{
    con->Execute(QStringLiteral("create schema runnertst"));
    const QString table = QStringLiteral("runnertst.pt");
    for (const QString &sql : ParameterTable::statements(table))
        con->Execute(sql);
    for (const ParameterLiteralCase &c : parameterLiteralCases()) {
        SCOPED_TRACE(c.name);
        const QString literal = ParameterTable::select(table, c.postgresWhere, c.postgresLiteral);
        const QString marked = ParameterTable::select(table, c.postgresWhere, QStringLiteral("?"));
        // The literal query has to match the case's ids first; the marker comparisons are measured
        // against it.
        ASSERT_EQ(firstColumn(con->Execute(literal)), c.ids);

        EXPECT_EQ(idsThroughTheCommand(con, marked, c.typed), c.ids);

        log.clear();
        EventRecorder &rec = start();
        rec.runner()->RunStatement(marked, con, true);
        ASSERT_TRUE(dialog());
        // The case's typed text is UTF-8 and is converted before it is put in the dialog.
        bind({ QString::fromUtf8(c.typed) });
        // Only the final event is asserted here; the rows are checked through the data window's
        // first values.
        ASSERT_EQ(log.last(), "RunComplete");
        ASSERT_TRUE(windows->last());
        EXPECT_EQ(windows->last()->firstValues(), c.ids);
    }
}

// A CALL typed in the SQL editor, in result-set mode, of a procedure that
// returns result sets: a result window for each of its cursors, in the order
// opened, and the status window opens.
TEST_F(RunnerHostTest, CallOfProcedureWithResultSetsShowsItsRows)
{
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    con->Execute(QStringLiteral("create schema runnertst"));
    // Each case gives the procedure's form, its CREATE, the CALL typed, and the rows of each
    // result window in the order the windows open.
    const struct
    {
        const char *form;
        const char *create;
        const char *call;
        QList<QList<QStringList>> windows; // the rows of each result window
    } cases[] = {
        { "a cursor WITH RETURN",
            "CREATE PROCEDURE runnertst.P1 () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 CURSOR WITH RETURN "
            "FOR SELECT cust_no, cust_name FROM DEMOLIB.CUSTOMER WHERE cust_no <= 2 ORDER BY cust_no; OPEN C1; END",
            "CALL runnertst.P1()", { { { "1", "Acme Tools" }, { "2", "Bergmann GmbH" } } } },
        { "WITH RETURN TO CLIENT beside an IN parameter",
            "CREATE PROCEDURE runnertst.P2 (IN P_NO INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
            "CURSOR WITH RETURN TO CLIENT FOR SELECT cust_name FROM DEMOLIB.CUSTOMER WHERE cust_no = P_NO; OPEN C1; "
            "END",
            "CALL runnertst.P2(2)", { { { "Bergmann GmbH" } } } },
        { "two cursors WITH RETURN TO CALLER, the first opened first",
            "CREATE PROCEDURE runnertst.P3 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
            "DECLARE C1 CURSOR WITH RETURN TO CALLER FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN TO CALLER FOR SELECT 2 AS B FROM SYSIBM.SYSDUMMY1; OPEN C2; OPEN C1; END",
            "CALL runnertst.P3()", { { { "2" } }, { { "1" } } } },
    };
    // windows->windows keeps growing across cases, so before marks where this case's windows
    // start.
    for (const auto &c : cases) {
        con->Execute(QString::fromUtf8(c.create));
        log.clear();
        const size_t before = windows->windows.size();
        EventRecorder &rec = start();
        rec.runner()->RunStatement(QString::fromUtf8(c.call), con, true);
        // One set of three DW events per expected window, between FirstFetchComplete and
        // RunComplete: P3 expects two sets.
        QStringList expected { "ParametersRefresh", "StatementExecute", "FirstFetchComplete" };
        for (int w = 0; w < c.windows.size(); ++w)
            expected += QStringList { "DW.setMyStmtRunner", "DW.SetupDW", "DW.Show" };
        expected << "RunComplete";
        EXPECT_EQ(log, expected) << c.form << ": " << rec.description.toStdString();
        EXPECT_EQ(rec.runner()->StmtType, 1) << c.form;
        ASSERT_EQ(windows->windows.size(), before + size_t(c.windows.size())) << c.form;
        // P3 opens C2 before C1, so its first window holds "2": windows follow the order the
        // cursors were opened, not the order they were declared.
        for (int w = 0; w < c.windows.size(); ++w)
            EXPECT_EQ(windows->windows[before + size_t(w)]->rows, c.windows[w]) << c.form << ", window " << w + 1;
        EXPECT_TRUE(findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"))) << c.form;
    }
}

// The procedure editor's test of a procedure that returns a result set: its
// parameter in the dialog, its cursor's rows in the result window.
TEST_F(RunnerHostTest, ProcedureTestShowsItsResultSet)
{
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(QStringLiteral(
        "CREATE PROCEDURE runnertst.BYNO (IN P_NO INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
        "CURSOR WITH RETURN FOR SELECT cust_no, cust_name FROM DEMOLIB.CUSTOMER WHERE cust_no >= P_NO ORDER BY "
        "cust_no; "
        "OPEN C1; END"));
    EventRecorder &rec = start();
    rec.runner()->RunProcedure(QStringLiteral("BYNO"), QStringLiteral("RUNNERTST"), con, true, QStringLiteral("BYNO"));
    // Binding 3 selects customers 3 and 4 through cust_no >= P_NO.
    bind({ "3" });
    EXPECT_EQ(log,
        QStringList(
            { "StatementExecute", "FirstFetchComplete", "DW.setMyStmtRunner", "DW.SetupDW", "DW.Show", "RunComplete" }))
        << rec.description.toStdString();
    ASSERT_TRUE(windows->last());
    EXPECT_EQ(windows->last()->rows, QList<QStringList>({ { "3", "Corvo Srl" }, { "4", "Dupont SA" } }));
    auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
    ASSERT_TRUE(status);
    const omb::FlexGrid *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
    // A single grid row, for the single IN parameter.
    EXPECT_EQ(grid->rows() - grid->fixedRows(), 1);
}

// A procedure's test and a typed CALL with markers in result-set mode, for IN,
// OUT and INOUT parameters beside none, one and two cursors: the data window
// shows the call's result, and the status window each parameter's value. The driver
// reads one result of a CALL with markers and the values of OUT and INOUT
// parameters from it: a procedure with such parameters answers with their
// row, one without them with its first result set.
TEST_F(RunnerHostTest, ResultSetModeCallsShowTheirResultAndTheirParameters)
{
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    con->Execute(QStringLiteral("create schema runnertst"));
    const QString c1 = QStringLiteral("DECLARE C1 CURSOR WITH RETURN FOR SELECT cust_no, cust_name FROM "
                                      "DEMOLIB.CUSTOMER WHERE cust_no >= 3 ORDER BY cust_no; ");
    const QString c2 = QStringLiteral("DECLARE C2 CURSOR WITH RETURN FOR SELECT cust_name FROM DEMOLIB.CUSTOMER; ");
    const struct
    {
        const char *form;
        const char *parameters; // of the CREATE
        const char *body; // after the cursors' declarations
        int cursors; // declared and opened: none, C1, C1 and C2
        QStringList texts; // typed into the parameter dialog
        QList<QStringList> rows; // of the data window; none: no window
        QStringList returned; // "ReturnVal" of each parameter
        const char *notReturned; // what the driver's warning says was returned instead; null: no warning
    } cases[] = {
        { "IN, no cursor", "IN P INTEGER", "", 0, { "3" }, {}, { "3" }, nullptr },
        { "IN, one cursor", "IN P INTEGER", "", 1, { "3" }, { { "3", "Corvo Srl" }, { "4", "Dupont SA" } }, { "3" },
            nullptr },
        { "IN, two cursors", "IN P INTEGER", "", 2, { "3" }, { { "3", "Corvo Srl" }, { "4", "Dupont SA" } }, { "3" },
            "returned 2 result sets. A CALL with parameter markers returns its first result here (its first result "
            "set)" },
        { "IN and OUT, no cursor", "IN P INTEGER, OUT N INTEGER", "SET N = P * 10; ", 0, { "3", "0" }, { { "30" } },
            { "3", "30" }, nullptr },
        { "IN and OUT, one cursor", "IN P INTEGER, OUT N INTEGER", "SET N = P * 10; ", 1, { "3", "0" }, { { "30" } },
            { "3", "30" },
            "returned 1 result sets. A CALL with parameter markers returns its first result here (the values of its "
            "OUT and INOUT parameters)" },
        { "INOUT, one cursor", "INOUT P INTEGER", "SET P = P + 1; ", 1, { "3" }, { { "4" } }, { "4" },
            "returned 1 result sets. A CALL with parameter markers returns its first result here (the values of its "
            "OUT and INOUT parameters)" },
        { "IN, OUT and INOUT, two cursors", "IN A INTEGER, OUT B INTEGER, INOUT C INTEGER",
            "SET B = A * 2; SET C = C + A; ", 2, { "3", "0", "10" }, { { "6", "13" } }, { "3", "6", "13" },
            "returned 2 result sets. A CALL with parameter markers returns its first result here (the values of its "
            "OUT and INOUT parameters)" },
    };
    // The first loop creates P1, P2 and so on in case order; the second loop rebuilds the same
    // names with a counter reset to 0, so both loops must walk the cases in the same order.
    int n = 0;
    for (const auto &c : cases) {
        // cursors chooses the declarations and OPENs: 0 none, 1 C1, 2 C1 and C2. The at() index
        // requires cursors to be 0, 1 or 2.
        const QString declared = c.cursors == 0 ? QString() : c.cursors == 1 ? c1 : c1 + c2;
        const QString opened
            = QStringList({ QString(), QStringLiteral("OPEN C1; "), QStringLiteral("OPEN C1; OPEN C2; ") })
                  .at(c.cursors);
        // For the fourth case this builds CREATE PROCEDURE RUNNERTST.P4 (IN P INTEGER, OUT N
        // INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN SET N = P * 10; END.
        con->Execute(QStringLiteral("CREATE PROCEDURE RUNNERTST.P%1 (%2) LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN ")
                         .arg(++n)
                         .arg(QString::fromUtf8(c.parameters))
            + declared + QString::fromUtf8(c.body) + opened + QStringLiteral("END"));
    }
    n = 0;
    for (const auto &c : cases) {
        const QString proc = QStringLiteral("P%1").arg(++n);
        QStringList markers;
        // One marker per dialog text, e.g. three for the last case, giving CALL RUNNERTST.P7(?, ?,
        // ?).
        for (int i = 0; i < c.texts.size(); ++i)
            markers << QStringLiteral("?");
        // Every case runs twice, first as the procedure test and then as a typed CALL; only the
        // typed run adds ParametersRefresh and StatementHasParms to the expected events.
        for (const bool typed : { false, true }) {
            const std::string how = std::string(c.form) + (typed ? ", typed" : ", test");
            // Visible status windows from earlier runs are closed so that the status window found
            // below is this run's.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmProcedureResults") && w->isVisible())
                    w->close();
            log.clear();
            const size_t before = windows->windows.size();
            EventRecorder &rec = start();
            if (typed)
                rec.runner()->RunStatement(
                    QStringLiteral("CALL RUNNERTST.%1(%2)").arg(proc, markers.join(QStringLiteral(", "))), con, true);
            else
                rec.runner()->RunProcedure(proc, QStringLiteral("RUNNERTST"), con, true, proc);
            bind(c.texts);
            QStringList expected;
            if (typed)
                expected << QStringLiteral("ParametersRefresh")
                         << QStringLiteral("StatementHasParms(%1)").arg(c.texts.size());
            expected << QStringLiteral("StatementExecute") << QStringLiteral("FirstFetchComplete");
            // A data window is expected only when the case lists rows; "IN, no cursor" lists none,
            // so it has no DW events.
            if (!c.rows.isEmpty())
                expected << QStringLiteral("DW.setMyStmtRunner") << QStringLiteral("DW.SetupDW")
                         << QStringLiteral("DW.Show");
            expected << QStringLiteral("RunComplete");
            EXPECT_EQ(log, expected) << how << ": " << rec.description.toStdString();
            EXPECT_EQ(windows->windows.size(), before + (c.rows.isEmpty() ? 0 : 1)) << how;
            // The count is checked first so that last() is never read when the window did not
            // open.
            if (!c.rows.isEmpty() && windows->windows.size() > before) {
                EXPECT_EQ(windows->last()->rows, c.rows) << how;
            }
            // The status window lists each parameter with its value after the call.
            auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
            ASSERT_TRUE(status) << how;
            const auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
            int column = -1;
            for (int col = 0; col < grid->cols(); ++col)
                if (grid->textMatrix(0, col) == QLatin1String("ReturnVal"))
                    column = col;
            ASSERT_GE(column, 0) << how;
            QStringList shown;
            for (int row = grid->fixedRows(); row < grid->rows(); ++row)
                shown << grid->textMatrix(row, column);
            EXPECT_EQ(shown, c.returned) << how;
            // What the driver did not return is said where the run is told: the
            // runner's warning event, and the status window under the parameters.
            const QString warning = c.notReturned
                ? QStringLiteral(
                    "Execution 0100C: WARNING: SQL0466 Procedure %1 in RUNNERTST %2; a CALL without markers "
                    "returns them all.")
                      .arg(proc, QString::fromUtf8(c.notReturned))
                : QString();
            EXPECT_EQ(rec.warnings, warning.isEmpty() ? QStringList() : QStringList { warning }) << how;
            const auto *said = status->findChild<QLabel *>("lblWarnings");
            ASSERT_TRUE(said) << how;
            // The warnings label is shown exactly when the case expects a warning.
            EXPECT_EQ(said->isVisibleTo(status), c.notReturned != nullptr) << how;
            if (c.notReturned) {
                // Only the text after "Execution " has to appear in the label.
                EXPECT_TRUE(said->text().contains(warning.mid(QStringLiteral("Execution ").size())))
                    << how << ": " << said->text().toStdString();
            }
        }
    }
}

// The provider property "Force no command preparation when executing a
// parameterized command" runs a prepared command with parameters directly:
// no statement is prepared on the server for it.
TEST_F(RunnerHostTest, ForceNoCommandPreparationRunsTheCommandDirectly)
{
    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(QStringLiteral("CREATE PROCEDURE RUNNERTST.BYNO (IN P_NO INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 "
                                "BEGIN DECLARE C1 CURSOR WITH RETURN FOR SELECT cust_name FROM DEMOLIB.CUSTOMER "
                                "WHERE cust_no = P_NO; OPEN C1; END"));
    // Runs once without and once with the property, each time on a fresh prepared command with its
    // parameters refreshed.
    for (const bool force : { false, true }) {
        auto command = AdoCommand::create();
        command->setActiveConnection(con);
        command->setCommandText(QStringLiteral("CALL RUNNERTST.BYNO(?)"));
        command->setPrepared(true);
        command->Parameters().Refresh();
        command->Properties()
            .Item(QStringLiteral("Force no command preparation when executing a parameterized command"))
            .setValue(force);
        // prepares() is read after the property is set, so it follows the property: true when not
        // forced.
        EXPECT_EQ(command->prepares(), !force);
        // Runs with 2 as the only parameter value, which selects one customer name.
        AdoRecordsetPtr rs = command->Execute(nullptr, { 2 });
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Fields().Item(0).Value().toString(), QStringLiteral("Bergmann GmbH"));
        // pg_prepared_statements lists what this connection has prepared: one statement naming
        // BYNO when the command is prepared, none when preparation is forced off.
        AdoRecordsetPtr prepared = con->Execute(QStringLiteral(
            "SELECT COUNT(*) FROM pg_catalog.pg_prepared_statements WHERE upper(statement) LIKE '%RUNNERTST.BYNO%'"));
        EXPECT_EQ(prepared->Fields().Item(0).Value().toInt(), force ? 0 : 1) << (force ? "forced" : "prepared");
        rs->Close();
    }
}

// A CALL typed with markers, however it is written, learns from the catalog
// which markers are OUT (their names in the status window), and the status
// window shows what the server returned in each: the value of the call's row
// that names it, or the driver's, or, where neither came, no value and a
// warning that says so, never the value bound.
TEST_F(RunnerHostTest, TypedCallsShowWhatTheDriverReturnedInEachParameter)
{
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    con->Execute(QStringLiteral("create schema runnertst"));
    con->Execute(QStringLiteral("CREATE PROCEDURE RUNNERTST.P5 (IN P INTEGER, OUT N INTEGER) LANGUAGE SQL "
                                "SET N = P * 10"));
    // Each case writes the same call differently: lower case, spaces around the dot, line breaks,
    // quoted names, a leading comment. All of them expect P=3 and N=30 with no warning.
    const struct
    {
        const char *call;
        QStringList returned; // "Name=ReturnVal" of each parameter
        const char *warning; // the run's warning; null: none
    } cases[] = {
        { "CALL RUNNERTST.P5(?, ?)", { "P=3", "N=30" }, nullptr },
        { "call runnertst.p5(?, ?)", { "P=3", "N=30" }, nullptr },
        { "CALL RUNNERTST . P5 (?, ?)", { "P=3", "N=30" }, nullptr },
        { "CALL\n  RUNNERTST\n  .P5(?, ?)", { "P=3", "N=30" }, nullptr },
        { "CALL \"RUNNERTST\".\"P5\"(?, ?)", { "P=3", "N=30" }, nullptr },
        // The driver takes a CALL after a comment for another statement and
        // sets no OUT parameter: the value is the server's row's, which names it.
        { "-- the test\nCALL RUNNERTST.P5(?, ?)", { "P=3", "N=30" }, nullptr },
        { "/* the test */ CALL RUNNERTST.P5(?, ?)", { "P=3", "N=30" }, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        // Earlier status windows are closed so the window looked up below is the one this run
        // opened.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmProcedureResults") && w->isVisible())
                w->close();
        log.clear();
        EventRecorder &rec = start();
        rec.runner()->RunStatement(QString::fromUtf8(c.call), con, true);
        // Binding 3 and 0: N comes back as P * 10 = 30, and the bound 0 must not be what is shown.
        bind({ "3", "0" });
        EXPECT_EQ(log.last(), "RunComplete") << rec.description.toStdString();
        auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
        ASSERT_TRUE(status);
        const auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
        int name = -1, value = -1;
        for (int col = 0; col < grid->cols(); ++col) {
            if (grid->textMatrix(0, col) == QLatin1String("Name"))
                name = col;
            if (grid->textMatrix(0, col) == QLatin1String("ReturnVal"))
                value = col;
        }
        ASSERT_TRUE(name >= 0 && value >= 0);
        QStringList shown;
        for (int row = grid->fixedRows(); row < grid->rows(); ++row)
            shown << grid->textMatrix(row, name) + QLatin1Char('=') + grid->textMatrix(row, value);
        EXPECT_EQ(shown, c.returned);
        EXPECT_EQ(rec.warnings, c.warning ? QStringList { QString::fromUtf8(c.warning) } : QStringList());
        const auto *said = status->findChild<QLabel *>("lblWarnings");
        EXPECT_EQ(said->isVisibleTo(status), c.warning != nullptr);
        if (c.warning) {
            // section(" : ", 1) keeps the warning's text after its first " : ", the part the label
            // has to contain.
            EXPECT_TRUE(said->text().contains(QString::fromUtf8(c.warning).section(QStringLiteral(" : "), 1)))
                << said->text().toStdString();
        }
    }
}
