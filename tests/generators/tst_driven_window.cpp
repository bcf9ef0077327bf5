/*
 * Drives the Driven Query window end to end against a SQLite database reached through ODBC: the
 * fixture fills a 1000-row table src, opens the window through the shared command and keeps a
 * guarded pointer to it. Each test puts a source select and a parameterised target statement into
 * the two editors and presses Run, Pause or Continue. It then checks the status panels (1 status,
 * 2 read, 3 written, 4 errors, 5 rate), the error and log boxes and the row counts in the
 * database. The tests expect a Run or Continue click to return only once the run has finished or
 * paused, and atRow hooks the engine's Exec signal to act in the middle of a run.
 */
#include "CodeEditor.h"
#include "DrivenQuery.h"
#include "QueryDriver.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class QueryDriverTest : public SqliteOdbcTest
{
protected:
    // Builds the data before the window opens, then registers the window, shows it through the
    // shared command and picks it out of the top-level widgets; w stays null if no QueryDriver
    // appears, which the first test's ASSERT_TRUE catches.
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        con = AdoConnection::create();
        con->Open(connectionString());
        session->setMainConnection(con);
        con->Execute(QStringLiteral("create table src (n integer, v varchar(20))"));
        // The recursive CTE counts from 1 and stops once n reaches 1000, so src holds exactly 1000
        // rows (n, 'v' || n); RefusedStatements relies on this count to show that no target
        // statement ran.
        con->Execute(
            QStringLiteral("insert into src with recursive c(n) as (select 1 union all select n + 1 from c where n < "
                           "1000) select n, 'v' || n from c"));
        // registrations is a fixture member, so whatever registerWindow ties to it lasts for the
        // whole test.
        QueryDriver::registerWindow(&registrations);
        Commands::run(CommandId::ShowDrivenQuery);
        // w is a QPointer, so it turns null on its own if the window is deleted while a test runs.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *q = qobject_cast<QueryDriver *>(top))
                w = q;
    }
    void TearDown() override
    {
        // If the window has already gone, data() is null and the delete does nothing; otherwise
        // the window is destroyed before its connection is detached and closed.
        delete w.data();
        session->setMainConnection(nullptr);
        // Only an open connection is closed; ADO reports a closed connection as state zero.
        if (con->State())
            con->Close();
        SqliteOdbcTest::TearDown();
    }
    // Returns the first column of the first row the statement yields, e.g. 25 for select count(*)
    // from dst after a 25-row run.
    QVariant scalar(const QString &sql)
    {
        AdoRecordsetPtr r = con->Execute(sql);
        return r->Fields().Item(0).Value();
    }
    // TxQry takes the select that yields the rows; TxCmd takes the statement run for each row, its
    // ? marks filled from that row's columns.
    void statements(const QString &source, const QString &target)
    {
        w->findChild<CodeEditor *>(QStringLiteral("TxQry"))->setText(source);
        w->findChild<CodeEditor *>(QStringLiteral("TxCmd"))->setText(target);
    }
    // QTest delivers a real mouse click, which a disabled button ignores; tests call the slots
    // directly where they need to get past the button state.
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QPushButton *button(const char *name) { return w->findChild<QPushButton *>(QString::fromLatin1(name)); }
    // Text1 holds the messages for refused or failed statements; txtLog holds the per-row log.
    QString errorList() { return w->findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText(); }
    QString log() { return w->findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))->toPlainText(); }
    // Runs f from inside the run, when row `row` has been executed.
    void atRow(qint32 row, std::function<void()> f)
    {
        // The zero-delay timer defers the hookup until the event loop next turns, which happens
        // inside the run once the engine exists; the ASSERT only leaves this lambda, so a missing
        // engine fails the test and f never runs. The connection lasts as long as the engine, so f
        // runs at every Exec after which RecordsRead() equals row.
        QTimer::singleShot(0, w, [this, row, f] {
            ASSERT_TRUE(w->engine());
            QObject::connect(w->engine(), &DrivenQuery::Exec, w, [this, row, f](bool, bool *) {
                if (w->engine()->RecordsRead() == row)
                    f();
            });
        });
    }

    ScopedSession session;
    AdoConnectionPtr con;
    QPointer<QueryDriver> w;
    QObject registrations;
};

} // namespace

TEST_F(QueryDriverTest, OpensFromTheSharedCommandWithItsControls)
{
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Driven Query");
    EXPECT_TRUE(w->findChild<QRadioButton *>(QStringLiteral("Option1_0"))->isChecked());
    EXPECT_TRUE(w->findChild<QCheckBox *>(QStringLiteral("Check1"))->isChecked());
    // The idle rate panel reads "0.0000", whereas rateText(0.0) gives ".0000" in the test below.
    EXPECT_EQ(w->panelText(2), "0");
    EXPECT_EQ(w->panelText(5), "0.0000");
    // Each counter has its caption beside it.
    const char *captions[] = { "Read:", "Written:", "Errors:", "Recs per Second:" };
    for (int i = 0; i < 4; ++i) {
        // Captions are named after the panel they label, sb1_caption_2 to sb1_caption_5, so i + 2
        // pairs Read with panel 2 and the rate with panel 5.
        auto *caption = w->findChild<QLabel *>(QStringLiteral("sb1_caption_%1").arg(i + 2));
        ASSERT_TRUE(caption) << i;
        EXPECT_EQ(caption->text(), QString::fromLatin1(captions[i]));
    }
    EXPECT_TRUE(button("CBRun")->isEnabled());
    EXPECT_FALSE(button("CBContinue")->isEnabled());
}

TEST(QueryDriverRateTest, TheRateIsWrittenAsItsFormatWritesIt)
{
    // rateText groups thousands with commas, rounds to four decimals (12.34567 gives 12.3457) and
    // writes no zero before the point below 1 (0.5 gives .5000).
    const struct
    {
        double rate;
        const char *text;
    } cases[] = { { 0.5, ".5000" }, { 0.0, ".0000" }, { 1.0, "1.0000" }, { 12.34567, "12.3457" },
        { 12345.678, "12,345.6780" }, { 1234567.0, "1,234,567.0000" } };
    for (const auto &c : cases)
        EXPECT_EQ(QueryDriver::rateText(c.rate), QString::fromLatin1(c.text)) << c.rate;
}

TEST_F(QueryDriverTest, FinishedRunShowsItsLastCounters)
{
    con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    statements(QStringLiteral("select n, v from src where n <= 25 order by n"),
        QStringLiteral("insert into dst (n, v) values (?, ?)"));
    // The 25-row run ends inside this click: read and written are both 25 and no row failed.
    click("CBRun");
    EXPECT_EQ(w->panelText(1), "Done");
    EXPECT_EQ(w->panelText(2), "25");
    EXPECT_EQ(w->panelText(3), "25");
    EXPECT_EQ(w->panelText(4), "0");
    // The rate as "##,###.0000" writes it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^(\\d{1,3}(,\\d{3})*)?\\.\\d{4}$")).match(w->panelText(5)).hasMatch())
        << w->panelText(5).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 25);
    EXPECT_FALSE(button("CBContinue")->isEnabled());
    // Continue with nothing stopped does nothing.
    w->CBContinueClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 25);

    // mkpath makes the artifacts folder under the working directory if needed, so the grabbed
    // window image can be saved there.
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/driven_query.png"));
}

TEST_F(QueryDriverTest, PauseAt500AndContinueWritesEveryRowOnce)
{
    con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    statements(
        QStringLiteral("select n, v from src order by n"), QStringLiteral("insert into dst (n, v) values (?, ?)"));
    bool runRefused = false;
    // At row 500 the Run button is disabled, so the slot is called directly; the refusal shows as
    // the same engine still running. The pause click happens inside the Exec handler of row 500.
    atRow(500, [this, &runRefused] {
        // A second Run while this one runs is refused.
        EXPECT_FALSE(button("CBRun")->isEnabled());
        DrivenQuery *engine = w->engine();
        w->CBRunClick();
        runRefused = w->engine() == engine && w->running();
        click("CBPause");
    });
    click("CBRun");
    EXPECT_TRUE(runRefused);
    EXPECT_EQ(w->panelText(1), "Paused");
    // The click is seen after row 500: the run stops on the next row, done with it.
    EXPECT_EQ(w->panelText(2), "501");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 501);
    EXPECT_TRUE(button("CBContinue")->isEnabled());

    // Continue carries on after row 501 and writes the other 499 rows; count(distinct n) of 1000
    // shows that no row was written twice or skipped.
    click("CBContinue");
    EXPECT_EQ(w->panelText(1), "Done");
    EXPECT_EQ(w->panelText(2), "1000");
    EXPECT_EQ(w->panelText(3), "1000");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 1000);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct n) from dst")).toInt(), 1000);
}

TEST_F(QueryDriverTest, StopOnErrorsRetriesTheFailedRowUntilTheBoxIsCleared)
{
    // The primary key plus the pre-inserted n = 7 make row 7 the only row whose insert fails.
    con->Execute(QStringLiteral("create table dst (n integer primary key, v varchar(20))"));
    con->Execute(QStringLiteral("insert into dst values (7, 'blocker')"));
    statements(QStringLiteral("select n, v from src where n <= 20 order by n"),
        QStringLiteral("insert into dst (n, v) values (?, ?)"));
    // Option1_1 stops on errors: rows 1 to 6 go in, row 7 fails and the run pauses, so dst holds 6
    // new rows plus the blocker, 7 in all.
    w->findChild<QRadioButton *>(QStringLiteral("Option1_1"))->click();
    click("CBRun");
    EXPECT_EQ(w->panelText(1), "Paused");
    EXPECT_FALSE(errorList().isEmpty());
    EXPECT_EQ(w->panelText(4), "1");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 7);

    // Continue retries row 7 rather than skipping it: it fails again, the error count becomes 2
    // and nothing more is written.
    click("CBContinue");
    EXPECT_EQ(w->panelText(1), "Paused");
    EXPECT_EQ(w->panelText(4), "2");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 7);

    // Clearing Check1, which starts checked, lets the next failure pass: row 7 fails a third time,
    // then rows 8 to 20 go in, so written is 6 + 13 = 19 and dst holds 19 + 1 = 20.
    w->findChild<QCheckBox *>(QStringLiteral("Check1"))->click();
    click("CBContinue");
    EXPECT_EQ(w->panelText(1), "Done");
    EXPECT_EQ(w->panelText(4), "3");
    EXPECT_EQ(w->panelText(3), "19");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 20);
    // The failed rows were logged and the log is shown at the end.
    EXPECT_EQ(log().count(QStringLiteral("Row 7:")), 3) << log().toStdString();
}

TEST_F(QueryDriverTest, LogAllShowsEveryRow)
{
    con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    statements(QStringLiteral("select n, v from src where n <= 150 order by n"),
        QStringLiteral("insert into dst (n, v) values (?, ?)"));
    // Option1_2 logs every row on its own line: "Row n: 1 written; " followed by the row's values
    // joined with ", ".
    w->findChild<QRadioButton *>(QStringLiteral("Option1_2"))->click();
    click("CBRun");
    EXPECT_EQ(w->panelText(1), "Done");
    // 150 rows give exactly 150 lines, so the log has no header, footer or trailing newline.
    const QStringList lines = log().split('\n');
    ASSERT_EQ(lines.size(), 150);
    EXPECT_EQ(lines.first(), "Row 1: 1 written; 1, v1");
    EXPECT_EQ(lines.last(), "Row 150: 1 written; 150, v150");
}

// A query that holds no statement (nothing, blanks, comments, ";") is named as
// empty before either query reaches the driver: the source is not even opened
// (its row count stays 0).
TEST_F(QueryDriverTest, RefusedStatements)
{
    const char *sourceEmpty = "The Record Source Query is empty.";
    const char *targetEmpty = "The Target Query is empty.";
    // With both queries empty, the two messages appear joined by a newline, source first.
    const char *bothEmpty = "The Record Source Query is empty.\nThe Target Query is empty.";
    const char *source = "select n, v from src";
    const char *target = "delete from src where n = ?";
    const struct
    {
        const char *source;
        const char *target;
        const char *status;
        const char *error;
        // What the source's row count shows: "0" where it was never opened.
        const char *read;
    } cases[] = {
        { "select n, v from src", "delete from src", "Prepare failed", "No parameters in query", nullptr },
        { "select nothing from nowhere", target, "Select failed", nullptr, nullptr },
        { "", "", "Both queries are empty.", bothEmpty, "0" },
        { " \n\t ", "-- nothing yet", "Both queries are empty.", bothEmpty, "0" },
        { "", target, sourceEmpty, sourceEmpty, "0" },
        { "-- the rows\n/* to come */", target, sourceEmpty, sourceEmpty, "0" },
        { ";", target, sourceEmpty, sourceEmpty, "0" },
        { source, "", targetEmpty, targetEmpty, "0" },
        { source, "\n\n", targetEmpty, targetEmpty, "0" },
        { source, "/* delete from src where n = ?", targetEmpty, targetEmpty, "0" },
        { source, " ; -- later", targetEmpty, targetEmpty, "0" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " | " + c.target);
        statements(QString::fromLatin1(c.source), QString::fromLatin1(c.target));
        click("CBRun");
        EXPECT_EQ(w->panelText(1), c.status);
        // A target without ? is refused at prepare with a fixed message; a source that cannot run
        // gives "Select failed" with whatever text the driver reports, so only a non-empty list is
        // required. Those two cases leave read unchecked.
        if (c.error) {
            EXPECT_EQ(errorList(), c.error);
        } else {
            EXPECT_FALSE(errorList().isEmpty());
        }
        if (c.read) {
            EXPECT_EQ(w->panelText(2), c.read);
        }
        // Every refusal must leave the window ready for another run, and src keeps its 1000 rows,
        // so neither delete target ran.
        EXPECT_TRUE(button("CBRun")->isEnabled());
        EXPECT_FALSE(button("CBContinue")->isEnabled());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from src")).toInt(), 1000);
    }
}

TEST_F(QueryDriverTest, ClosingDuringARunStopsItAfterTheRowAndCloses)
{
    con->Execute(QStringLiteral("create table dst (n integer, v varchar(20))"));
    statements(
        QStringLiteral("select n, v from src order by n"), QStringLiteral("insert into dst (n, v) values (?, ?)"));
    bool stayedOpen = false;
    // close() during the run is held off: the window stays visible while the run finishes row 101,
    // as with Pause, and closes afterwards.
    atRow(100, [this, &stayedOpen] {
        w->close();
        stayedOpen = w->isVisible();
    });
    w->CBRunClick();
    EXPECT_TRUE(stayedOpen);
    // Lets the deferred close take effect; the window may be hidden or deleted by then, so either
    // is accepted.
    QApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from dst")).toInt(), 101);
}
