/*
 * Drives the statement runner against a SQLite connection and checks each run by the exact order
 * of events its recorder logs. Each test starts a run with start(), calls one of SQLStmtRunner's
 * entry points (RunStatement, ExportStatement, Run3dBrowse, MakeAspPage or RunProcedure), and
 * compares the logged names with the expected sequence. Fake windows registered through
 * Windows::registerFactory stand in for the data window, the wizards and the cross-tab windows.
 * Each fake logs what it is handed, so a test can check which recordset or command reached it. The
 * parameter dialog is driven with QTest clicks and key presses, and weak pointers show who still
 * holds the runner at each stage.
 */
#include "IBrowse3dSetup.h"
#include "ICrossTabWindow.h"
#include "IExportWizard.h"
#include "IPageWizard.h"
#include "RunnerFixtures.h"
#include "ScriptedUserPrompt.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture whose runs are started the way the SQL editor starts them. Every test begins with table
// t holding a = 1, 2 and 3, and the counts asserted below depend on exactly those three rows.
class RunnerSqliteTest : public RunnerSqliteFixture
{
protected:
    // Starts runs like the SQL editor does: it holds the runner until the run ends.
    RunnerSqliteTest() { m_dropRunnerOnEnd = true; }
    // The three inserted rows give the counts seen later: 3 records read by a full select, 3 rows
    // copied by the insert ... select, and 4 rows left after the data-change cases.
    void SetUp() override
    {
        RunnerSqliteFixture::SetUp();
        exec("create table t (a integer, b varchar(10))");
        exec("insert into t values (1, 'one')");
        exec("insert into t values (2, 'two')");
        exec("insert into t values (3, 'three')");
    }
    void exec(const QString &sql) { con->Execute(sql); }
    // Runs a query directly on the connection, not through the runner, and returns the first field
    // of the row it is positioned on. This lets a test check table state without adding to the
    // event log.
    QVariant scalar(const QString &sql)
    {
        AdoRecordsetPtr r = con->Execute(sql);
        return r->Fields().Item(0).Value();
    }
};

} // namespace

TEST_F(RunnerSqliteTest, QueryOpensResultWindowBeforeRunComplete)
{
    // Held only weakly, so that once the inner scope ends the test can tell whether anything other
    // than the recorder still owns the runner.
    std::weak_ptr<SQLStmtRunner> weak;
    {
        EventRecorder &rec = start();
        weak = rec.runner();
        rec.runner()->RunStatement(QStringLiteral("select a, b from t order by a"), con, true);
    }
    // The data window is set up and shown before RunComplete fires, so whatever handles completion
    // already finds an open window.
    EXPECT_EQ(log,
        QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "DW.setMyStmtRunner", "DW.SetupDW",
            "DW.Show", "RunComplete" }));
    // A successful parameter refresh records support as 1 in the session. In
    // PreparationFailuresReportStatementPrep a failed first refresh leaves it at 0.
    EXPECT_EQ(session->recall().ParmRefreshSupport, 1);
    EXPECT_EQ(recorder->totalRecords, 3);
    // The rate depends on timing, so only its form is checked: "N/A" or a decimal string.
    EXPECT_EQ(recorder->rps == "N/A" || recorder->rps.endsWith(".000") || recorder->rps.contains('.'), true);
    // The editor let go of the runner; the result window holds it.
    auto runner = weak.lock();
    ASSERT_TRUE(runner);
    // A select gives kind 2, and StatementType() reports the same value as text. The data-change
    // cases below give 3, 4, 5 and 6.
    EXPECT_EQ(runner->StmtType, 2);
    EXPECT_EQ(runner->StatementType(), "2");
    ASSERT_TRUE(runner->cursor());
    // All three rows fit in the first batch, so the cursor reports nothing more to read.
    EXPECT_EQ(runner->cursor()->rowsRead(), 3);
    EXPECT_FALSE(runner->MoreRows());
    // The window got the runner's cursor and the command that made it.
    EXPECT_EQ(windows->last()->cursor, runner->cursor());
    EXPECT_EQ(windows->last()->command, runner->CMD1);
    EXPECT_EQ(runner->mDw(), windows->last());
    EXPECT_GT(runner->mvarRowSize, 0);
    ASSERT_EQ(windows->last()->rows.size(), 3);
    EXPECT_EQ(windows->last()->rows[2], QStringList({ "3", "three" }));

    log.clear();
    // Kill detaches the window from the runner before hiding and unloading it. That leaves mDw()
    // null and the local shared_ptr as the last owner, so resetting it expires the weak pointer.
    runner->Kill();
    EXPECT_EQ(log, QStringList({ "DW.setMyStmtRunner(null)", "DW.Hide", "DW.Unload" }));
    EXPECT_EQ(runner->mDw(), nullptr);
    runner.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunnerSqliteTest, LargeResultReadsFirstBatchAndLeavesMoreRows)
{
    exec("create table big (n integer)");
    exec("insert into big with recursive c(n) as (select 1 union all select n + 1 from c where n < 600) select n from "
         "c");
    // The option is changed before the run starts, so the runner's recordset takes a cache size of
    // 100 instead of the fixture's.
    session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 100; });
    ASSERT_EQ(scalar("select count(*) from big").toInt(), 600);
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("  SELECT n FROM big ORDER BY n"), con, true);
    EXPECT_EQ(log.last(), "RunComplete") << log.join(",").toStdString();
    auto runner = rec.runner();
    EXPECT_EQ(runner->rs->CacheSize(), 100);
    ASSERT_TRUE(runner->cursor());
    // The first read yields one row fewer than the cache size: 99 with 100 here, and 249 with 250
    // in the other runner tests.
    EXPECT_EQ(runner->cursor()->rowsRead(), 99);
    EXPECT_EQ(runner->TotalRecords(), 99);
    EXPECT_TRUE(runner->MoreRows());
    EXPECT_EQ(runner->CurrentRecordCount(), "99");

    // The counters the runner reports follow whatever reads its cursor.
    QList<QStringList> rows;
    TextRows sink(&rows);
    // Reading the cursor directly, outside the runner, still moves the runner's counters. After 98
    // more rows they go from 99 to 197.
    EXPECT_EQ(runner->cursor()->readBatch(98, sink), 98);
    EXPECT_EQ(runner->TotalRecords(), 197);
    EXPECT_EQ(runner->CurrentRecordCount(), "197");
    EXPECT_TRUE(runner->MoreRows());
    // The second batch continues right after row 99, so it starts at 100.
    EXPECT_EQ(rows.first(), QStringList({ "100" }));
    // TimeLastRender is seconds with exactly three decimals.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d{3}$").match(runner->TimeLastRender()).hasMatch())
        << runner->TimeLastRender().toStdString();
    EXPECT_GT(runner->LastRenderPerSecond().toDouble(), 0);
    // A batch of 1000 is asked for, but only 600 - 197 = 403 rows remain. After it the total is
    // 600 and MoreRows turns false.
    EXPECT_EQ(runner->cursor()->readBatch(1000, sink), 403);
    EXPECT_EQ(runner->TotalRecords(), 600);
    EXPECT_FALSE(runner->MoreRows());
    log.clear();
    // FetchMore on a drained cursor reads nothing and only reports completion.
    runner->FetchMore();
    EXPECT_EQ(log, QStringList({ "FetchMoreComplete" }));
}

// A select that matches no rows still opens and shows a window. With zero rows read, the rate is
// "N/A".
TEST_F(RunnerSqliteTest, QueryWithoutRowsShowsAnEmptyWindow)
{
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("select a from t where a > 99"), con, true);
    EXPECT_EQ(log.last(), "RunComplete");
    EXPECT_TRUE(log.contains("DW.Show"));
    EXPECT_EQ(rec.runner()->TotalRecords(), 0);
    EXPECT_FALSE(rec.runner()->MoreRows());
    EXPECT_EQ(rec.runner()->RPS(), "N/A");
}

TEST_F(RunnerSqliteTest, QueryWithoutResultWindowWhenNotWanted)
{
    EventRecorder &rec = start(false);
    // With the window not wanted, no DW events occur. Nothing reads past the first fetch, so
    // MoreRows stays true even though t holds only three rows.
    rec.runner()->RunStatement(QStringLiteral("select a from t"), con, false);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "RunComplete" }));
    EXPECT_TRUE(rec.runner()->MoreRows());
    EXPECT_EQ(rec.runner()->mDw(), nullptr);
}

TEST_F(RunnerSqliteTest, DataChangesCountRecordsAffected)
{
    // kind is the expected StmtType and affected is the expected RecordsEffected of each
    // statement.
    const struct
    {
        const char *sql;
        int kind;
        int affected;
    } cases[] = {
        { "insert into t select a + 10, b from t", 3, 3 },
        { "update t set b = 'x' where a > 10", 4, 3 },
        { "\n  delete from t where a in (11, 12)", 5, 2 },
        { "create table v (z integer)", 6, 0 },
    };
    for (const auto &c : cases) {
        log.clear();
        EventRecorder &rec = start(false);
        rec.runner()->RunStatement(QString::fromLatin1(c.sql), con, true);
        EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "RunComplete" }))
            << c.sql;
        EXPECT_EQ(rec.runner()->StmtType, c.kind) << c.sql;
        EXPECT_EQ(rec.runner()->RecordsEffected, c.affected) << c.sql;
        // Data changes fetch nothing: no records, a fetch time of "0.000", a rate of "N/A" and no
        // window.
        EXPECT_EQ(rec.runner()->TotalRecords(), 0);
        EXPECT_EQ(rec.runner()->TimeFetch(), "0.000");
        EXPECT_EQ(rec.runner()->RPS(), "N/A");
        EXPECT_EQ(rec.runner()->mDw(), nullptr);
    }
    // 3 original rows plus 3 copied, minus the 2 deleted, leaves 4.
    EXPECT_EQ(scalar("select count(*) from t").toInt(), 4);
}

TEST_F(RunnerSqliteTest, DuplicateFieldNamesStopBeforeTheWindow)
{
    EventRecorder &rec = start(false);
    // a and A count as the same name, so the clash is found ignoring case.
    rec.runner()->RunStatement(QStringLiteral("select a, b as A from t"), con, true);
    // The check runs after the first fetch and stops the run before any window is made, so neither
    // DW events nor RunComplete follow.
    EXPECT_EQ(log,
        QStringList(
            { "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "StatementError(Non Unique Fields)" }));
    EXPECT_EQ(rec.description,
        "Ombrix requires that each field in a select statement have a unique name.  The field A is used twice in "
        "the select statement, therefore the data window can not be shown.  Please rename the second instance of "
        "the field name to a unique value.");
    // The error comes from the runner's own check rather than the driver, so it carries no
    // SQLSTATE.
    EXPECT_EQ(rec.sqlState, "");
    EXPECT_TRUE(windows->windows.empty());
}

TEST_F(RunnerSqliteTest, PreparationFailuresReportStatementPrep)
{
    // Learning the provider's support: the failure comes from the connection's errors.
    EventRecorder &first = start(false);
    // The missing table fails during preparation, before any execution event is logged.
    first.runner()->RunStatement(QStringLiteral("select zz from nowhere"), con, true);
    EXPECT_EQ(log, QStringList({ "StatementError(Statement Prep)" }));
    EXPECT_FALSE(first.description.isEmpty());
    EXPECT_FALSE(first.sqlState.isEmpty());
    EXPECT_TRUE(first.runner()->StmtError);
    // The failed attempt leaves support recorded as 0, which is why the second half sets it to 1
    // by hand.
    EXPECT_EQ(session->recall().ParmRefreshSupport, 0);
    // The connection's errors, having supplied the description and SQLSTATE, are cleared
    // afterwards.
    EXPECT_EQ(con->Errors().Count(), 0);

    // Known support: the refresh's own failure, without state or native error.
    session->recall().ParmRefreshSupport = 1;
    log.clear();
    EventRecorder &second = start(false);
    second.runner()->RunStatement(QStringLiteral("select zz from nowhere"), con, true);
    EXPECT_EQ(log, QStringList({ "StatementError(Statement Prep)" }));
    // With support known, the message comes from the refresh failure itself and still names the
    // missing table.
    EXPECT_TRUE(second.description.contains("nowhere")) << second.description.toStdString();
    EXPECT_EQ(second.sqlState, "");
    EXPECT_EQ(second.nativeError.toString(), "");
}

TEST_F(RunnerSqliteTest, ExecutionFailureRaisesOnlyStatementError)
{
    exec("create table u (a integer primary key)");
    exec("insert into u values (1)");
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("insert into u values (1)"), con, true);
    // A primary-key violation fails at execution. No fetch, window or RunComplete event follows,
    // and the error is reported once.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementError(Execution)" }));
    EXPECT_FALSE(rec.description.isEmpty());
    EXPECT_TRUE(rec.runner()->StmtError);
}

TEST_F(RunnerSqliteTest, MarkersGoThroughTheParameterDialog)
{
    EventRecorder &rec = start();
    std::weak_ptr<SQLStmtRunner> weak = rec.runner();
    rec.runner()->RunStatement(QStringLiteral("select a, b from t where a >= ? and b <> ? order by a"), con, true);
    // The run pauses after announcing its two markers. Everything after that happens only once the
    // dialog's Command1 is clicked.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(2)" }));
    fBindParms *dlg = dialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "Statement Requires 2 bind parameters");
    // The dialog holds the runner while the user types.
    recorder->dropRunner();
    EXPECT_FALSE(weak.expired());

    auto *line0 = dlg->findChild<QLineEdit *>("BindData_0");
    auto *line1 = dlg->findChild<QLineEdit *>("BindData_1");
    ASSERT_TRUE(line0 && line1);
    line0->clear();
    QTest::keyClicks(line0, "2");
    line1->clear();
    QTest::keyClicks(line1, "three");
    // The click resumes the run synchronously, so every remaining event is already in the log when
    // the call returns.
    QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(log,
        QStringList({ "ParametersRefresh", "StatementHasParms(2)", "StatementExecute", "FirstFetchComplete",
            "DW.setMyStmtRunner", "DW.SetupDW", "DW.Show", "RunComplete" }));
    ASSERT_TRUE(windows->last());
    ASSERT_EQ(windows->last()->rows.size(), 1);
    EXPECT_EQ(windows->last()->rows[0], QStringList({ "2", "two" }));
    // The dialog disappears only after pending events are processed, hence the call before
    // checking that it is gone.
    QApplication::processEvents();
    EXPECT_EQ(dialog(), nullptr);

    // The bound values stay for the next dialog, with what each parameter held after the run.
    const AdoRecordsetPtr last = session->recall().LastBoundParms;
    ASSERT_TRUE(last);
    ASSERT_EQ(last->RecordCount(), 2);
    last->MoveFirst();
    // ParmNum is zero-based. Value holds what was typed, and ReturnVal holds what the parameter
    // held after the run.
    EXPECT_EQ(last->Fields().Item("ParmNum").Value().toInt(), 0);
    EXPECT_EQ(last->Fields().Item("Value").Value().toString(), "2");
    EXPECT_EQ(last->Fields().Item("ReturnVal").Value().toString(), "2");
    last->MoveNext();
    EXPECT_EQ(last->Fields().Item("Value").Value().toString(), "three");
    EXPECT_EQ(last->Fields().Item("ReturnVal").Value().toString(), "three");

    // A second statement with as many markers of the same types starts with those values.
    log.clear();
    EventRecorder &again = start(false);
    // Both markers are adVariant under SQLite, as
    // ParametersSelectWhatTheirValuesWrittenAsLiteralsSelect shows, so they match the stored
    // parameters and the dialog opens pre-filled.
    again.runner()->RunStatement(QStringLiteral("select a from t where a < ? or b = ?"), con, true);
    fBindParms *second = dialog();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->findChild<QLineEdit *>("BindData_0")->text(), "2");
    EXPECT_EQ(second->findChild<QLineEdit *>("BindData_1")->text(), "three");
    QTest::mouseClick(second->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(log.last(), "RunComplete");
    // a < 2 or b = 'three' matches rows 1 and 3, giving 2 records.
    EXPECT_EQ(again.runner()->TotalRecords(), 2);
}

TEST_F(RunnerSqliteTest, NullKeywordBindsNull)
{
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("insert into t (a, b) values (?, ?)"), con, true);
    fBindParms *dlg = dialog();
    ASSERT_TRUE(dlg);
    dlg->findChild<QLineEdit *>("BindData_0")->setText("7");
    // The keyword is recognised despite the surrounding spaces and the lower case, and NULL is
    // bound instead of the text.
    dlg->findChild<QLineEdit *>("BindData_1")->setText(" #null# ");
    QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(log.last(), "RunComplete");
    EXPECT_EQ(rec.runner()->RecordsEffected, 1);
    EXPECT_EQ(scalar("select count(*) from t where a = 7 and b is null").toInt(), 1);
    const AdoRecordsetPtr last = session->recall().LastBoundParms;
    last->MoveFirst();
    last->MoveNext();
    // The second parameter is stored as a database null, not as the keyword text.
    EXPECT_TRUE(omb::isDbNull(last->Fields().Item("Value").Value()));

    // A re-used NULL shows as the keyword.
    EventRecorder &next = start(false);
    next.runner()->RunStatement(QStringLiteral("select a from t where a = ? or b = ?"), con, true);
    ASSERT_TRUE(dialog());
    // When the stored null is reused it is shown as the upper-case keyword, whatever case was
    // typed.
    EXPECT_EQ(dialog()->findChild<QLineEdit *>("BindData_1")->text(), "#NULL#");
}

TEST_F(RunnerSqliteTest, CancelledOrClosedDialogEndsTheRun)
{
    // Cancel, then Cancel in the confirmation: the dialog stays.
    EventRecorder &rec = start();
    rec.runner()->RunStatement(QStringLiteral("select a from t where a = ?"), con, true);
    fBindParms *dlg = dialog();
    ASSERT_TRUE(dlg);
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Cancel);
    // Command2 asks for confirmation first. Answering Cancel leaves the dialog open and the run
    // unchanged, with nothing new logged.
    QTest::mouseClick(dlg->findChild<QPushButton *>("Command2"), Qt::LeftButton);
    EXPECT_EQ(dialog(), dlg);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(1)" }));

    // Cancel confirmed: the run ends and the starter hears so.
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(dlg->findChild<QPushButton *>("Command2"), Qt::LeftButton);
    // Both clicks asked the same question, so two prompts are recorded and the second one is
    // inspected.
    ASSERT_EQ(prompt.questions().size(), 2);
    EXPECT_EQ(prompt.questions().at(1).text, "Cancel executing this statement?");
    EXPECT_EQ(prompt.questions().at(1).buttons, UserPrompt::Ok | UserPrompt::Cancel);
    EXPECT_EQ(prompt.questions().at(1).icon, UserPrompt::Icon::Question);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(1)", "RunCanceled" }));
    QApplication::processEvents();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(windows->windows.empty());
    // A cancelled run stores no bound values for the next dialog.
    EXPECT_FALSE(session->recall().LastBoundParms);

    // The close box drops the run the same way.
    log.clear();
    EventRecorder &closed = start();
    std::weak_ptr<SQLStmtRunner> weak = closed.runner();
    closed.runner()->RunStatement(QStringLiteral("select a from t where a = ?"), con, true);
    ASSERT_TRUE(dialog());
    // Closing the dialog cancels the run just as a confirmed Cancel does. Once events are
    // processed the runner has no owner left, since the dialog was its last holder.
    dialog()->close();
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(1)", "RunCanceled" }));
    QApplication::processEvents();
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunnerSqliteTest, ProviderRefusingBoundValueEndsTheRunWithAnError)
{
    exec("create table u (a integer primary key)");
    exec("insert into u values (5)");
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("insert into u values (?)"), con, true);
    ASSERT_TRUE(dialog());
    dialog()->findChild<QLineEdit *>("BindData_0")->setText("5");
    QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    // The duplicate key is refused only at execution, after binding. The run ends with an
    // execution error and the dialog still closes.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementHasParms(1)", "StatementError(Execution)" }));
    QApplication::processEvents();
    EXPECT_EQ(dialog(), nullptr);
}

namespace {
// The wizards a hand-off shows, recording what they were given.
class FakeExportWizard : public IExportWizard
{
public:
    explicit FakeExportWizard(QStringList *log)
        : m_log(log)
    {
    }
    void SetupExport(const AdoRecordsetPtr &r) override
    {
        *m_log << "ExportWizard";
        rs = r;
    }
    void SetupCall(const AdoCommandPtr &c) override
    {
        *m_log << "ExportWizard(call)";
        call = c;
    }
    void Show() override { *m_log << "ExportWizard.Show"; }
    AdoRecordsetPtr rs;
    AdoCommandPtr call;

private:
    QStringList *m_log;
};

// Keeps only the command, so it records at hand-off time whether the recordset it was given was
// open.
class FakePageWizard : public IPageWizard
{
public:
    explicit FakePageWizard(QStringList *log)
        : m_log(log)
    {
    }
    void SetupPage(const AdoCommandPtr &c, const AdoRecordsetPtr &r) override
    {
        *m_log << "PageWizard";
        cmd = c;
        open = r->State() == adStateOpen;
    }
    void Show() override { *m_log << "PageWizard.Show"; }
    AdoCommandPtr cmd;
    bool open = false;

private:
    QStringList *m_log;
};

// Registers a factory for the test's lifetime that makes fakes and keeps them.
template <class Interface, class Fake> struct FakeWindows
{
    template <class... Args> explicit FakeWindows(QObject *owner, Args... args)
    {
        Windows::registerFactory<Interface>(
            [this, args...]() -> Interface * {
                made.push_back(std::make_unique<Fake>(args...));
                return made.back().get();
            },
            owner);
    }
    std::vector<std::unique_ptr<Fake>> made;
};
} // namespace

TEST_F(RunnerSqliteTest, HandOffsOpenTheRecordsetForTheirWindow)
{
    FakeWindows<IExportWizard, FakeExportWizard> exports(&registrations, &log);
    EventRecorder &rec = start(false);
    rec.runner()->ExportStatement(QStringLiteral("select a, b from t"), con);
    // Export logs no FirstFetchComplete: the wizard receives the open recordset positioned on its
    // first row, where a is 1.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute", "ExportWizard", "ExportWizard.Show" }));
    ASSERT_EQ(exports.made.size(), 1u);
    const AdoRecordsetPtr exported = exports.made[0]->rs;
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->State(), adStateOpen);
    EXPECT_EQ(exported->Fields().Item(0).Value().toInt(), 1);

    // Refused kinds, "{CALL" among them, make no command.
    const struct
    {
        const char *sql;
        int which;
        const char *message;
    } refusals[] = {
        { "update t set a = 1", 0, "Statement must be a procedure or SQL select statement to generate an Export" },
        { "{call p()}", 1, "Statement must be a procedure or Select in order to run the 3D browser" },
        { "show tables", 2, "Statement must be a procedure or Select in order to Create an ASP/JSP" },
    };
    // which picks the entry point: 0 export, 1 cross-tab, 2 page. Each entry point rejects the
    // statement before any refresh or execution event is logged.
    for (const auto &r : refusals) {
        log.clear();
        EventRecorder &refused = start(false);
        const QString sql = QString::fromLatin1(r.sql);
        if (r.which == 0)
            refused.runner()->ExportStatement(sql, con);
        else if (r.which == 1)
            refused.runner()->Run3dBrowse(sql, con);
        else
            refused.runner()->MakeAspPage(sql, con);
        EXPECT_EQ(log, QStringList({ "StatementError(User Error)" })) << r.sql;
        EXPECT_EQ(refused.description, QString::fromLatin1(r.message));
    }

    // The page wizard gets the command with its bound values, and the runner ends.
    FakeWindows<IPageWizard, FakePageWizard> pages(&registrations, &log);
    log.clear();
    EventRecorder &page = start(false);
    page.runner()->MakeAspPage(QStringLiteral("select b from t where a = ?"), con);
    // The marker makes the page hand-off wait for the parameter dialog, as a plain run does.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh" }));
    ASSERT_TRUE(dialog());
    dialog()->findChild<QLineEdit *>("BindData_0")->setText("3");
    QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute", "PageWizard", "PageWizard.Show" }));
    ASSERT_EQ(pages.made.size(), 1u);
    ASSERT_TRUE(pages.made[0]->cmd);
    EXPECT_TRUE(pages.made[0]->open);
    // The wizard receives the command with the value typed into the dialog, and the recordset was
    // still open when handed over.
    EXPECT_EQ(pages.made[0]->cmd->Parameters().Item(0).Value().toString(), "3");
}

TEST_F(RunnerSqliteTest, WithoutTheirWindowsHandOffsOpenTheResultAndEnd)
{
    // With all three factories removed, the export and page hand-offs end quietly after execution,
    // while the cross-tab setup reports an error.
    Windows::unregisterFactory<IExportWizard>();
    Windows::unregisterFactory<IPageWizard>();
    Windows::unregisterFactory<IBrowse3dSetup>();
    EventRecorder &exported = start(false);
    exported.runner()->ExportStatement(QStringLiteral("select a, b from t"), con);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute" }));
    EXPECT_FALSE(exported.runner()->StmtError);

    log.clear();
    EventRecorder &page = start(false);
    page.runner()->MakeAspPage(QStringLiteral("select b from t"), con);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute" }));

    log.clear();
    EventRecorder &browse = start(false);
    browse.runner()->Run3dBrowse(QStringLiteral("select a from t"), con);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute", "StatementError(Execution)" }));
    EXPECT_EQ(browse.description, "The cross-tab setup is not available.");
}

namespace {
// Keeps the recordset and the runner as the real setup dialog would, so the runner outlives the
// editor's reference while the dialog is open.
class FakeBrowseSetup : public QObject, public IBrowse3dSetup
{
public:
    void setHandlers(std::function<void()> configured, std::function<void()> canceled) override
    {
        m_configured = std::move(configured);
        m_canceled = std::move(canceled);
    }
    void SetupScreen(const AdoRecordsetPtr &r, const std::shared_ptr<SQLStmtRunner> &runner) override
    {
        rs = r;
        m_runner = runner;
    }
    void Show() override { shown = true; }
    // These fixed answers reach the cross-tab window as the axes "1", "a", "b", "a", "a".
    int browseType() const override { return 1; }
    QString xField() const override { return "a"; }
    QString yField() const override { return "b"; }
    QString zField() const override { return "a"; }
    QStringList aggregateFields() const override { return { "a" }; }
    void Unload() override { unloaded = true; }
    QObject *qobject() override { return this; }
    // Calls the configured handler while still holding the runner and recordset, so both are alive
    // while the cross-tab is built. Only then does it let them go.
    void ok()
    {
        m_configured();
        rs.reset();
        m_runner.reset();
    }
    // Lets go of the recordset and runner before reporting the cancel.
    void cancel()
    {
        rs.reset();
        m_runner.reset();
        m_canceled();
    }
    AdoRecordsetPtr rs;
    bool shown = false, unloaded = false;

private:
    std::shared_ptr<SQLStmtRunner> m_runner;
    std::function<void()> m_configured;
    std::function<void()> m_canceled;
};

// Reads the recordset to its end as the cross-tab window does, and keeps the axes.
class FakeCrossTab : public ICrossTabWindow
{
public:
    void SetupCrossTab(const AdoRecordsetPtr &r, int type, const QString &x, const QString &y, const QString &z,
        const QStringList &agg) override
    {
        rows = 0;
        while (!r->Eof()) {
            ++rows;
            r->MoveNext();
        }
        axes << QString::number(type) << x << y << z << agg;
    }
    void Show() override { shown = true; }
    // -1 until SetupCrossTab runs.
    int rows = -1;
    QStringList axes;
    bool shown = false;
};
} // namespace

TEST_F(RunnerSqliteTest, CrossTabSetupWaitsForItsDialog)
{
    FakeWindows<IBrowse3dSetup, FakeBrowseSetup> setupWindows(&registrations);
    auto &setups = setupWindows.made;
    FakeWindows<ICrossTabWindow, FakeCrossTab> crossTabs(&registrations);

    std::weak_ptr<SQLStmtRunner> weak;
    {
        EventRecorder &rec = start(true);
        weak = rec.runner();
        rec.runner()->Run3dBrowse(QStringLiteral("select a, b from t"), con);
    }
    // The run stops after execution, with no fetch and no RunComplete, while the setup dialog
    // waits for the user.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute" }));
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_TRUE(setups[0]->shown);
    ASSERT_TRUE(setups[0]->rs);
    recorder->dropRunner();
    EXPECT_FALSE(weak.expired()); // the setup dialog holds it
    // The command behind the cross-tab gets a timeout of 700.
    EXPECT_EQ(weak.lock()->CMD1->CommandTimeout(), 700);
    // Confirming builds the cross-tab from all 3 rows and unloads the setup. Because the setup
    // dropped its references, the runner's last owner is gone.
    setups[0]->ok();
    ASSERT_EQ(crossTabs.made.size(), 1u);
    EXPECT_EQ(crossTabs.made[0]->rows, 3);
    EXPECT_EQ(crossTabs.made[0]->axes, QStringList({ "1", "a", "b", "a", "a" }));
    EXPECT_TRUE(crossTabs.made[0]->shown);
    EXPECT_TRUE(setups[0]->unloaded);
    EXPECT_TRUE(weak.expired());

    log.clear();
    EventRecorder &cancelled = start(false);
    cancelled.runner()->Run3dBrowse(QStringLiteral("select a from t"), con);
    ASSERT_EQ(setups.size(), 2u);
    AdoRecordsetPtr opened = setups[1]->rs;
    // Cancelling closes the recordset the setup was given, logs no error and builds no cross-tab
    // window.
    setups[1]->cancel();
    EXPECT_EQ(opened->State(), adStateClosed);
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementExecute" }));
    EXPECT_EQ(crossTabs.made.size(), 1u);
}

TEST_F(RunnerSqliteTest, TheParameterDialogReportsToTheLastHandlersItWasGiven)
{
    IParameterDialog *dlg = Windows::create<IParameterDialog>();
    ASSERT_TRUE(dlg);
    QStringList seen;
    // Only the handlers from the second call receive the bind. The first pair is replaced, not
    // kept alongside it.
    dlg->setHandlers([&](const AdoRecordsetPtr &) { seen << "first bound"; }, [&] { seen << "first canceled"; });
    dlg->setHandlers([&](const AdoRecordsetPtr &bound) { seen << (bound ? "bound" : "bound nothing"); },
        [&] { seen << "canceled"; });
    AdoCommandPtr cmd = AdoCommand::create();
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("P1"), adInteger, adParamInput, 4));
    dlg->ParmsSetup(cmd);
    dlg->Show();
    ASSERT_TRUE(dialog());
    dialog()->findChild<QLineEdit *>("BindData_0")->setText("7");
    QTest::mouseClick(dialog()->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    // The bound recordset passed to the handler is not null, so "bound" is recorded.
    EXPECT_EQ(seen, QStringList { "bound" });
    QApplication::processEvents();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(RunnerSqliteTest, WithoutARegisteredParameterDialogAStatementWithMarkersFails)
{
    Windows::unregisterFactory<IParameterDialog>();
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("select a from t where a = ?"), con, true);
    // Without a dialog to ask for values, the run fails as a preparation error right after the
    // parameter refresh.
    EXPECT_EQ(log, QStringList({ "ParametersRefresh", "StatementError(Statement Prep)" }));
    EXPECT_EQ(rec.description, "The parameter dialog is not available.");
    EXPECT_TRUE(rec.runner()->StmtError);
}

TEST_F(RunnerSqliteTest, JobLogIsRefreshedWhileTheViewerIsOpen)
{
    int refreshes = 0;
    Commands::registerHandler(
        CommandId::RefreshJobLog,
        [&] {
            ++refreshes;
            log << "JobLog";
        },
        &registrations);
    session->recall().JobLogViewerOpen = true;
    start(false).runner()->RunStatement(QStringLiteral("select a from t"), con, false);
    // The job log refresh comes between the first fetch and RunComplete, and only while the viewer
    // is marked open.
    EXPECT_EQ(
        log, QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "JobLog", "RunComplete" }));
    log.clear();
    start(false).runner()->RunStatement(QStringLiteral("select a, a from t"), con, true);
    EXPECT_FALSE(log.contains("JobLog")); // not for duplicate names
    session->recall().JobLogViewerOpen = false;
    start(false).runner()->RunStatement(QStringLiteral("select a from t"), con, false);
    // Of the three runs, only the first refreshes: the duplicate-name run stops before that point,
    // and the third runs with the viewer closed.
    EXPECT_EQ(refreshes, 1);
}

namespace {
// Throws while the grid is being built, and never calls the base class, so no DW.SetupDW is
// logged.
class FailingDataWindow : public FakeDataWindow
{
public:
    using FakeDataWindow::FakeDataWindow;
    void SetupDW(const std::shared_ptr<ResultCursor> &, const AdoCommandPtr &) override
    {
        throw OmbError(5, "DataWindow", "the grid could not be built");
    }
};
} // namespace

TEST_F(RunnerSqliteTest, FailuresAfterTheWindowExistsStillEndTheRun)
{
    std::unique_ptr<FailingDataWindow> failing;
    Windows::registerFactory<IDataWindow>(
        [&]() -> IDataWindow * {
            failing = std::make_unique<FailingDataWindow>(&log);
            return failing.get();
        },
        &registrations);
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("select a from t"), con, true);
    // The runner detaches, hides and unloads the window it had made, then reports the thrown
    // message as an execution error instead of RunComplete.
    EXPECT_EQ(log,
        QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "DW.setMyStmtRunner",
            "DW.setMyStmtRunner(null)", "DW.Hide", "DW.Unload", "StatementError(Execution)" }));
    EXPECT_EQ(rec.description, "the grid could not be built");
    EXPECT_EQ(rec.runner()->mDw(), nullptr);
}

namespace {
// Its first read meets a result whose connection has closed under it.
class ConnectionLosingDataWindow : public FakeDataWindow
{
public:
    ConnectionLosingDataWindow(QStringList *log, AdoConnectionPtr con)
        : FakeDataWindow(log)
        , m_con(std::move(con))
    {
    }
    void SetupDW(const std::shared_ptr<ResultCursor> &result, const AdoCommandPtr &cmd) override
    {
        FakeDataWindow::SetupDW(result, cmd);
        m_con->Close();
        TextRows sink(&rows);
        result->readBatch(1000, sink);
    }

private:
    AdoConnectionPtr m_con;
};
} // namespace

TEST_F(RunnerSqliteTest, AResultThatBreaksOffIsNoCompleteRun)
{
    exec("create table big (n integer)");
    exec("insert into big with recursive c(n) as (select 1 union all select n + 1 from c where n < 600) select n from "
         "c");
    // A cache of 100 leaves rows unread after the first batch, so the window's read needs the
    // connection that it has just closed.
    session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 100; });
    std::unique_ptr<ConnectionLosingDataWindow> window;
    Windows::registerFactory<IDataWindow>(
        [&]() -> IDataWindow * {
            window = std::make_unique<ConnectionLosingDataWindow>(&log, con);
            return window.get();
        },
        &registrations);
    EventRecorder &rec = start(false);
    rec.runner()->RunStatement(QStringLiteral("select n from big order by n"), con, true);
    // The window was shown, but the run ends with StatementError instead of RunComplete.
    EXPECT_EQ(log,
        QStringList({ "ParametersRefresh", "StatementExecute", "FirstFetchComplete", "DW.setMyStmtRunner", "DW.SetupDW",
            "DW.Show", "StatementError(Execution)" }));
    ASSERT_TRUE(rec.runner()->cursor());
    EXPECT_TRUE(rec.runner()->cursor()->failed());
    // The error description is the cursor's own failure text, and a failed cursor reports no more
    // rows.
    EXPECT_EQ(rec.description, rec.runner()->cursor()->failure());
    EXPECT_FALSE(rec.runner()->MoreRows());
    // The rows read before the break stay with the window that shows them.
    EXPECT_EQ(window->rows.size(), rec.runner()->cursor()->rowsRead());
    EXPECT_EQ(rec.runner()->mDw(), window.get());
    // The window still holds the runner, so the test closes it itself to release it.
    window->closeByUser();
}

TEST_F(RunnerSqliteTest, ProcedureCatalogMissingIsReported)
{
    EventRecorder &rec = start(false);
    // SQLite has no sysparms catalog, so the procedure's parameters cannot be looked up. The run
    // fails before any refresh and never opens a dialog.
    rec.runner()->RunProcedure(QStringLiteral("P"), QStringLiteral("LIB"), con, true, QStringLiteral("P"));
    EXPECT_EQ(log, QStringList({ "StatementError(Statement Prep)" }));
    EXPECT_TRUE(rec.description.contains("sysparms", Qt::CaseInsensitive)) << rec.description.toStdString();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(RunnerSqliteTest, HandOffPreparationFailures)
{
    EventRecorder &exp = start(false);
    exp.runner()->ExportStatement(QStringLiteral("select zz from nowhere"), con);
    EXPECT_EQ(log, QStringList({ "StatementError(Preparing Statement)" }));
    EXPECT_EQ(con->Errors().Count(), 0); // the export clears them

    log.clear();
    EventRecorder &browse = start(false);
    browse.runner()->Run3dBrowse(QStringLiteral("select zz from nowhere"), con);
    // The export and the cross-tab report preparation failures under different stage labels, which
    // the test matches exactly.
    EXPECT_EQ(log, QStringList({ "StatementError(Statement Preperation)" }));
    EXPECT_GT(con->Errors().Count(), 0); // the cross-tab leaves them
    EXPECT_TRUE(browse.runner()->StmtError);

    // a statement without rows cannot feed the cross-tab setup
    log.clear();
    EventRecorder &noRows = start(false);
    // The parameter refresh runs, but no setup window is registered here, so the run ends with an
    // execution error.
    noRows.runner()->Run3dBrowse(QStringLiteral("select a from t where 1 = 0"), con);
    EXPECT_EQ(log.first(), "ParametersRefresh");
    EXPECT_EQ(log.last(), "StatementError(Execution)"); // no setup dialog is registered here
}

TEST_F(RunnerSqliteTest, ParametersSelectWhatTheirValuesWrittenAsLiteralsSelect)
{
    for (const QString &sql : ParameterTable::statements(QStringLiteral("pt")))
        exec(sql);
    for (const ParameterLiteralCase &c : parameterLiteralCases()) {
        SCOPED_TRACE(c.name);
        const QString literal = ParameterTable::select(QStringLiteral("pt"), c.sqliteWhere, c.sqliteLiteral);
        const QString marked = ParameterTable::select(QStringLiteral("pt"), c.sqliteWhere, QStringLiteral("?"));
        // ASSERT_EQ guards each case: the literal form must select the expected ids before the
        // marker forms are compared with it.
        ASSERT_EQ(firstColumn(con->Execute(literal)), c.ids);

        // The same marked query is run once through a command with the typed value bound, and once
        // through the runner and its dialog.
        EXPECT_EQ(idsThroughTheCommand(con, marked, c.typed), c.ids);

        log.clear();
        EventRecorder &rec = start(false);
        rec.runner()->RunStatement(marked, con, true);
        fBindParms *dlg = dialog();
        ASSERT_TRUE(dlg);
        // SQLite knows no parameter types.
        EXPECT_EQ(dlg->findChild<QLineEdit *>("DataType_0")->text(), "adVariant");
        auto *line = dlg->findChild<QLineEdit *>("BindData_0");
        line->clear();
        QTest::keyClicks(line, c.typed);
        QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        ASSERT_EQ(log.last(), "RunComplete");
        ASSERT_TRUE(windows->last());
        // The window's first column must hold the same ids that the literal query selected.
        EXPECT_EQ(windows->last()->firstValues(), c.ids);
    }
}
