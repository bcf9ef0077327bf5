#include "ResultsTestHelpers.h"
#include <ombRuntime/Commands.h>

#include "DataWindowStatusBar.h"
#include "ErrDisplay.h"
#include "HostOdbcTest.h"
#include "IRunHistory.h"
#include "OdbcExec.h"
#include "ResultCellText.h"
#include "ResultGridSink.h"
#include "ResultWindows.h"
#include "SqliteOdbcTest.h"
#include "ToolbarIcons.h"
#include "frmFetchRemaining.h"
#include "frmMain.h"
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/WinColor.h>

#include <QDir>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {

// The rows a result window holds after its first batch and after each further
// batch, for a result of `total` rows read with the cache size.
QList<int> expectedBatches(int cache, int total)
{
    QList<int> out;
    int read = std::min(total, cache == 1 ? 20 : cache - 1);
    out << read;
    const int step = cache - 2;
    while (read < total && step > 0) {
        read = std::min(total, read + step);
        out << read;
    }
    return out;
}

class DataWindowTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        ResultWindows::registerWindows(&registrations);
        ASSERT_TRUE(connectMain(dsn(), QString(), QString()));
    }
    void TearDown() override
    {
        closeAllWindows();
        closeMainConnection();
        SqliteOdbcTest::TearDown();
    }
    // n, a group of three, an amount and a text per row.
    void fill(int rows)
    {
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.exec("create table t (n integer, grp varchar(10), amt integer, txt varchar(20))"))
            << ex.lastError().toStdString();
        ASSERT_TRUE(ex.exec(QStringLiteral("insert into t with recursive c(x) as (select 1 union all select x + 1 "
                                           "from c where x < %1) select x, 'G' || (x % 3), x * 3, 'row ' || x from c")
                                .arg(rows)))
            << ex.lastError().toStdString();
    }
    // What the test registers goes with it.
    QObject registrations;
};

} // namespace

TEST_F(DataWindowTest, BatchesFollowTheCacheSize)
{
    fill(1000);
    const int caches[] = { 1, 20, 250 };
    for (int cache : caches) {
        for (int total : { 0, 17, cache - 1, cache, 1000 }) {
            SCOPED_TRACE(QStringLiteral("cache %1, rows %2").arg(cache).arg(total).toStdString());
            WindowRun run = runQuery(QStringLiteral("select n, txt from t where n <= %1 order by n").arg(total), cache);
            ASSERT_TRUE(run.window);
            DataWindow *w = run.window;
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->grid()->colKey(0), "R#");
            const QList<int> batches = expectedBatches(cache, total);
            for (int i = 0; i < batches.size(); ++i) {
                const int rows = batches[i];
                ASSERT_EQ(rowsRead(run), rows) << "batch " << i;
                EXPECT_EQ(run.runner->TotalRecords(), rows);
                EXPECT_EQ(w->grid()->rows(), rows + 1);
                EXPECT_EQ(columnTexts(w, "R#"), numbers(1, rows));
                EXPECT_EQ(columnTexts(w, "n"), numbers(1, rows));
                const bool more = rows < total;
                EXPECT_EQ(run.runner->MoreRows(), more);
                EXPECT_EQ(panel(w, 3), QString::number(rows) + (more ? "..." : ""));
                moveToLastRow(w);
            }
            // Nothing more is read: at a cache of 1 a further batch reads no row and rows remain.
            moveToLastRow(w);
            EXPECT_EQ(rowsRead(run), batches.last());
            if (total == 0) {
                EXPECT_EQ(w->grid()->rows(), 1);
                EXPECT_EQ(panel(w, 3), "0");
            }
            w->close();
            flushDeletes();
        }
    }
}

TEST_F(DataWindowTest, BatchesOfLongValuesStopAtTheirTextsSize)
{
    // Values of 400,000 characters: a batch ends with the row that brings its
    // text past ResultGridSink::BatchChars, whatever the cache size allows.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table big (n integer, v text)",
        "insert into big with recursive c(x) as (select 1 union all select x + 1 from c where x < 12) "
        "select x, substr(replace(hex(zeroblob(200000)), '0', 'x'), 1, 400000) from c",
        "insert into big values (13, 'short')" }))
        << ex.lastError().toStdString();
    constexpr int perBatch = int((ResultGridSink::BatchChars + 399999) / 400000);
    static_assert(perBatch == 3);
    WindowRun run = runQuery("select n, v from big order by n", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    EXPECT_EQ(rowsRead(run), perBatch);
    EXPECT_TRUE(run.runner->MoreRows());
    EXPECT_EQ(panel(w, 3), QString::number(perBatch) + "...");
    moveToLastRow(w);
    EXPECT_EQ(rowsRead(run), 2 * perBatch);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 2 * perBatch));
    const int v = w->grid()->colIndex(QStringLiteral("v"));
    EXPECT_EQ(w->grid()->textMatrix(2 * perBatch, v), QString(400000, QLatin1Char('x')));
    // A read of all rows is not bounded.
    w->FetchRest();
    EXPECT_EQ(rowsRead(run), 13);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 13));
    EXPECT_EQ(w->grid()->textMatrix(13, v), "short");
    EXPECT_EQ(w->grid()->textMatrix(12, v).size(), 400000);
}

TEST_F(DataWindowTest, NullAndUnreadableValuesAreVisible)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table bad (d date, n integer, s varchar(10))",
        "insert into bad values ('not a date', 5, null)", "insert into bad values ('2024-01-02', null, 'x')" }));
    WindowRun run = runQuery("select d, n, s from bad", 250);
    ASSERT_TRUE(run.window);
    const omb::FlexGrid &g = *run.window->grid();
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(1, g.colIndex("d")), "++++++++");
    EXPECT_EQ(g.textMatrix(1, g.colIndex("n")), "5");
    EXPECT_EQ(g.textMatrix(1, g.colIndex("s")), "#NULL#");
    EXPECT_EQ(g.textMatrix(2, g.colIndex("d")), "2024-01-02"); // ISO 8601 under the C locale of the tests
    EXPECT_EQ(g.textMatrix(2, g.colIndex("n")), "#NULL#");
    EXPECT_EQ(g.textMatrix(2, g.colIndex("s")), "x");
}

TEST_F(DataWindowTest, ResultWindowScreenshot)
{
    // Numbers, texts, dates and a long value side by side: one vertical
    // alignment, long values elided, nothing painted right of the last column.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table shot (n integer, name varchar(30), born date, amount double, note text)",
        "insert into shot values (1, 'Alpha', '2024-01-02', 12.5, 'short note')",
        "insert into shot values (2, 'Beta', '1999-12-31', -3.25, printf('%.*c', 5000, 'x'))",
        "insert into shot values (3, null, null, 1e6, 'three')" }));
    // the colours a first start reads from its settings
    SessionOptions options = Session::instance().options();
    options.RowColor1 = 16770017;
    options.RowColor2 = 16777215;
    options.FixedBackColor = 14737632;
    options.TotalRowBackColor = 14737632;
    Session::instance().setOptions(options);
    WindowRun run = runQuery("select n, name, born, amount, note from shot order by n", 250);
    ASSERT_TRUE(run.window);
    run.window->resize(900, 300);
    run.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(run.window));
    QTest::qWait(50);
    if (qEnvironmentVariableIsSet("OMB_HOLD_SCREENSHOT"))
        QTest::qWait(qEnvironmentVariableIntValue("OMB_HOLD_SCREENSHOT"));
    const QImage shot = run.window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/result-window.png"));
}

TEST_F(DataWindowTest, CellTextsOfValues)
{
    EXPECT_EQ(ResultCellText::text(omb::dbNull()), "#NULL#");
    EXPECT_EQ(ResultCellText::text(QVariant(qlonglong(9007199254740993LL))), "9007199254740993");
    EXPECT_EQ(ResultCellText::text(QVariant(-12)), "-12");
    EXPECT_EQ(ResultCellText::text(QVariant(QStringLiteral("12.50"))), "12.50");
    EXPECT_EQ(ResultCellText::text(QVariant(true)), "True");
    EXPECT_EQ(ResultCellText::text(QVariant(0.5)), omb::vbFormat(0.5, QString()));
}

TEST(ResultCellTextTest, DoublesReadAsFifteenSignificantDigits)
{
    // The reference: fifteen significant digits, never an exponent in this range.
    const auto fifteen = [](double v) {
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        return QString::fromLatin1(buf, r.ptr - buf);
    };
    const double table[] = { 0.5, -0.5, 1.0, 0.1, 0.2 + 0.1, 1.0 / 3, 2.0 / 3, 100000.0, 120000.0, 1e14,
        99999999999999.9, 999999999999999.0, 123456789012345.0, 123456789012345.6, 0.0001, 0.00012345678901234567,
        -1234.5678, 12.34, 1e-4 * 3, 4503599627370495.5 / 10, 0.1 * 3 * 1e10, 987654321.123456789 };
    for (const double v : table)
        EXPECT_EQ(ResultCellText::text(QVariant(v)), fifteen(v)) << v;
    // Every magnitude of the range, with every length of digits.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double mantissa = double(state >> 11) / double(1ULL << 53);
        const int exponent = int((state >> 3) % 19) - 4;
        double v = (1 + mantissa * 9) * std::pow(10.0, exponent);
        if (i % 3 == 0)
            v = std::round(v * 100) / 100; // money-like values with short digits
        if (i % 2)
            v = -v;
        if (std::fabs(v) < 1e-4 || std::fabs(v) >= 1e15)
            continue;
        ASSERT_EQ(ResultCellText::text(QVariant(v)), fifteen(v)) << v;
    }
}

TEST_F(DataWindowTest, CellsReadAsTextShowWhatTheirValuesShow)
{
    // Integers, characters and exact digits go to their cells as text straight
    // from the driver's buffers; they must read as the same values read one by one.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table cells (i integer, b bigint, s varchar(20), n numeric(12,2), t text)",
        "insert into cells values (42, 9007199254740993, 'plain', 12.5, 'Gr\u00fc\u00dfe')",
        "insert into cells values (-7, -1, '', 0, 'a b ')",
        "insert into cells values (2147483647, "
        "-9223372036854775808, ' x ', -0.01, '')",
        "insert into cells values (null, null, null, null, null)" }));
    const QString sql = QStringLiteral("select i, b, s, n, t from cells");
    WindowRun run = runQuery(sql, 250);
    ASSERT_TRUE(run.window);
    const omb::FlexGrid &g = *run.window->grid();
    auto c = AdoConnection::create();
    c->setCursorLocation(adUseClient);
    c->Open(connectionString());
    auto rs = AdoRecordset::create();
    rs->Open(sql, c);
    int row = 1;
    for (; !rs->Eof(); rs->MoveNext(), ++row) {
        ASSERT_LT(row, g.rows());
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(g.textMatrix(row, f + 1), ResultCellText::text(rs->Fields().Item(f).Value())) << row << " " << f;
    }
    EXPECT_EQ(row, g.rows());
    EXPECT_EQ(g.textMatrix(1, 3), "plain");
    EXPECT_EQ(g.textMatrix(1, 5), QString::fromUtf8("Gr\u00fc\u00dfe"));
    EXPECT_EQ(g.textMatrix(2, 5), "a b ");
    EXPECT_EQ(g.textMatrix(3, 2), "-9223372036854775808");
    EXPECT_EQ(g.textMatrix(4, 1), "#NULL#");
}

TEST_F(DataWindowTest, ValuesWithTabsStayInTheirCells)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table tabs (a varchar(20), b varchar(20))",
        "insert into tabs values ('one' || char(9) || 'two', 'b')" }));
    WindowRun run = runQuery("select a, b from tabs", 250);
    ASSERT_TRUE(run.window);
    EXPECT_EQ(run.window->grid()->textMatrix(1, 1), "one\ttwo");
    EXPECT_EQ(run.window->grid()->textMatrix(1, 2), "b");
}

TEST_F(DataWindowTest, ABatchAfterAColumnMoveWritesUnderTheHeadings)
{
    fill(60);
    WindowRun run = runQuery("select n, txt from t order by n", 20);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    // The user drags "txt" (column 2) to the front.
    w->grid()->setColPosition(2, 0);
    emit w->grid()->afterMoveColumn(2, 0);
    EXPECT_EQ(w->gridReport()->FieldsByGridOffset()->Item(1)->FieldName(), "txt");
    moveToLastRow(w);
    ASSERT_EQ(rowsRead(run), 37);
    EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 37));
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 37));
    EXPECT_EQ(w->grid()->textMatrix(37, w->grid()->colIndex("txt")), "row 37");
    EXPECT_EQ(w->grid()->colKey(0), "txt");
}

TEST_F(DataWindowTest, TheCursorOnTheLastRowReadsNothingWhileIgnored)
{
    fill(100);
    WindowRun run = runQuery("select n from t order by n", 20);
    ASSERT_TRUE(run.window);
    const QString status = panel(run.window, 3);
    run.window->reader().setIgnoreRowColChange(true);
    moveToLastRow(run.window);
    EXPECT_EQ(rowsRead(run), 19);
    EXPECT_EQ(panel(run.window, 3), status);
    EXPECT_EQ(panel(run.window, 1), "1");
    run.window->reader().setIgnoreRowColChange(false);
}

TEST_F(DataWindowTest, ReadAllReadsEveryRowAndUpdatesTheDialog)
{
    fill(1000);
    WindowRun run = runQuery("select n, txt from t order by n", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    w->setYieldInterval(0);
    QStringList counts;
    w->setYieldHook([&] {
        ASSERT_TRUE(w->fetchDialog());
        EXPECT_TRUE(w->fetchDialog()->isVisible());
        if (run.runner->TotalRecords() % 100 == 0)
            counts << w->fetchDialog()->countLabel()->text();
    });
    w->FetchRest();
    EXPECT_EQ(counts, QStringList({ "300", "400", "500", "600", "700", "800", "900", "1,000" }));
    EXPECT_FALSE(w->fetchDialog());
    EXPECT_EQ(rowsRead(run), 1000);
    EXPECT_EQ(run.runner->TotalRecords(), 1000);
    EXPECT_FALSE(run.runner->MoreRows());
    EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 1000));
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 1000));
    EXPECT_EQ(panel(w, 3), "1000");

    // At the end already: nothing is read, the report is laid on again.
    w->FetchRest();
    EXPECT_EQ(rowsRead(run), 1000);
    EXPECT_EQ(w->grid()->rows(), 1001);
}

TEST_F(DataWindowTest, ReadAllAlsoReadsWhatACacheOfOneLeaves)
{
    fill(50);
    WindowRun run = runQuery("select n from t order by n", 1);
    ASSERT_TRUE(run.window);
    EXPECT_EQ(rowsRead(run), 20);
    run.window->FetchRest();
    EXPECT_EQ(columnTexts(run.window, "n"), numbers(1, 50));
    EXPECT_FALSE(run.runner->MoreRows());
}

TEST_F(DataWindowTest, CancelStopsTheReadAndBatchesGoOnAfterIt)
{
    fill(1000);
    WindowRun run = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        if (rowsRead(run) == 500)
            QTest::mouseClick(w->fetchDialog()->cancelButton(), Qt::LeftButton);
    });
    w->FetchRest();
    EXPECT_EQ(rowsRead(run), 500);
    EXPECT_TRUE(run.runner->MoreRows());
    EXPECT_EQ(panel(w, 3), "500...");
    EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Cancelled);
    // Batches read the rest.
    moveToLastRow(w);
    EXPECT_EQ(rowsRead(run), 748);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 748));

    // Closing the dialog cancels as well.
    w->setYieldHook([&] {
        if (rowsRead(run) == 800)
            w->fetchDialog()->close();
    });
    w->FetchRest();
    EXPECT_EQ(rowsRead(run), 800);
    EXPECT_TRUE(run.runner->MoreRows());
    EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 800));
}

TEST_F(DataWindowTest, NoSecondReadOrBatchInterleavesWithAReadOfAllRows)
{
    fill(700);
    WindowRun run = runQuery("select n from t order by n", 20);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    w->setYieldInterval(0);
    int nested = 0;
    w->setYieldHook([&] {
        if (rowsRead(run) % 97 == 0) {
            ++nested;
            w->FetchRest(); // a second read: refused
            moveToLastRow(w); // a batch read: held off
            w->ApplyGridReport();
        }
    });
    w->FetchRest();
    EXPECT_GT(nested, 0);
    EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 700));
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 700));
    EXPECT_EQ(run.runner->TotalRecords(), 700);
}

TEST_F(DataWindowTest, ClosingTheWindowDuringReadAllStopsTheReadAndThenCloses)
{
    fill(1000);
    WindowRun run = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(run.window);
    std::weak_ptr<SQLStmtRunner> weak = run.runner;
    QPointer<DataWindow> w = run.window;
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        if (rowsRead(run) == 400)
            w->close();
    });
    w->FetchRest();
    EXPECT_EQ(weak.lock()->CurrentRecordCount().toInt(), 400);
    flushDeletes();
    EXPECT_FALSE(w);
    EXPECT_EQ(weak.lock()->mDw(), nullptr);
    run.runner.reset();
    EXPECT_TRUE(weak.expired()) << "the closed window still holds its runner";
}

TEST_F(DataWindowTest, AWindowDeletedWhileItsReadYieldsIsNotUsedAgain)
{
    fill(1000);
    WindowRun run = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(run.window);
    QPointer<DataWindow> w = run.window;
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        if (rowsRead(run) == 300)
            delete w.data();
    });
    w->FetchRest();
    EXPECT_FALSE(w);
    EXPECT_EQ(rowsRead(run), 300);
    EXPECT_EQ(run.runner->mDw(), nullptr);
    // No dialog is left behind.
    for (QWidget *t : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmFetchRemaining *>(t) && t->isVisible());
}

TEST_F(DataWindowTest, ReadAllOverManyRowsetsEndsWhereverItIsStopped)
{
    // Rows past the first rowsets, which the read fetches ahead of the grid:
    // read whole, and stopped at a yield by each way a read of all rows ends.
    fill(20000);
    enum class Stop { None, CloseWindow, DeleteWindow, Kill, CloseConnection };
    for (const auto &[stop, at] :
        { std::pair(Stop::None, 0), std::pair(Stop::CloseWindow, 5400), std::pair(Stop::DeleteWindow, 9300),
            std::pair(Stop::Kill, 13100), std::pair(Stop::CloseConnection, 1200) }) {
        SCOPED_TRACE(int(stop));
        if (Session::instance().MainConnection()->State() != adStateOpen)
            Session::instance().MainConnection()->Open(connectionString());
        ErrDisplay::unload();
        WindowRun run = runQuery("select n, txt from t order by n", 250);
        ASSERT_TRUE(run.window);
        QPointer<DataWindow> w = run.window;
        w->setYieldInterval(0);
        w->setYieldHook([&, stop = stop, at = at] {
            if (rowsRead(run) != at)
                return;
            switch (stop) {
            case Stop::CloseWindow:
                w->close();
                break;
            case Stop::DeleteWindow:
                delete w.data();
                break;
            case Stop::Kill:
                run.runner->Kill();
                break;
            case Stop::CloseConnection:
                Session::instance().MainConnection()->Close();
                break;
            case Stop::None:
                break;
            }
        });
        w->FetchRest();
        flushDeletes();
        if (stop == Stop::None) {
            ASSERT_TRUE(w);
            EXPECT_EQ(rowsRead(run), 20000);
            EXPECT_EQ(columnTexts(w, "n"), numbers(1, 20000));
            EXPECT_EQ(columnTexts(w, "R#"), numbers(1, 20000));
            EXPECT_EQ(w->grid()->textMatrix(20000, w->grid()->colIndex(QStringLiteral("txt"))), "row 20000");
        } else if (stop == Stop::CloseConnection) {
            ASSERT_TRUE(w);
            EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Failed);
            // The block in hand when the connection closed is read to its end.
            EXPECT_GE(rowsRead(run), at);
            EXPECT_LT(rowsRead(run), 20000);
            EXPECT_EQ(columnTexts(w, "n"), numbers(1, rowsRead(run)));
        } else {
            EXPECT_FALSE(w);
            EXPECT_EQ(rowsRead(run), at);
        }
        if (w) {
            w->close();
            flushDeletes();
        }
        // Nothing of the read is left running on the connection.
        if (Session::instance().MainConnection()->State() == adStateOpen) {
            auto count = Session::instance().MainConnection()->Execute(QStringLiteral("select count(*) from t"));
            EXPECT_EQ(count->Fields().Item(0).Value().toInt(), 20000);
        }
    }
}

TEST_F(DataWindowTest, TheRunnersKillDuringReadAllEndsTheReadAndTheWindow)
{
    fill(1000);
    WindowRun run = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(run.window);
    QPointer<DataWindow> w = run.window;
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        if (rowsRead(run) == 600)
            run.runner->Kill();
    });
    w->FetchRest();
    EXPECT_EQ(rowsRead(run), 600);
    flushDeletes();
    EXPECT_FALSE(w);
}

TEST_F(DataWindowTest, ClosingReleasesTheRunnerBothWays)
{
    fill(10);
    WindowRun run = runQuery("select n from t", 250);
    ASSERT_TRUE(run.window);
    std::weak_ptr<SQLStmtRunner> weak = run.runner;
    std::weak_ptr<AdoRecordset> rs = run.runner->rs;
    EXPECT_EQ(run.window->myStmtRunner(), run.runner);
    run.runner.reset();
    EXPECT_FALSE(weak.expired()) << "the window keeps its runner";
    QAction *close = nullptr;
    for (QMenu *m : run.window->menus())
        if (!close)
            close = m->findChild<QAction *>("mnuFileClose");
    ASSERT_TRUE(close);
    close->trigger();
    flushDeletes();
    EXPECT_FALSE(run.window);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(rs.expired());
}

TEST_F(DataWindowTest, AReportAppliedAfterEveryBatchMatchesOneAppliedAfterReadingAll)
{
    fill(300);
    const auto configure = [](ombGridReport &report) {
        auto group = std::make_shared<ombGridGroup>();
        group->setGroupField("grp");
        group->setSortDirection(1);
        group->setCaption("Group %s");
        report.AddGroup(group);
        const struct
        {
            const char *field;
            int type;
        } totals[] = { { "amt", 0 }, { "n", 1 } };
        for (const auto &t : totals) {
            auto total = std::make_shared<ombGridSubtotal>();
            total->setSubtotalField(t.field);
            total->setTotalType(t.type);
            total->setGrandTotal(true);
            report.AddSubTotal(total);
        }
    };
    const QString sql = "select n, grp, amt from t order by n";
    WindowRun batches = runQuery(sql, 20);
    ASSERT_TRUE(batches.window);
    configure(*batches.window->gridReport());
    int guard = 0;
    while (batches.runner->MoreRows() && ++guard < 100)
        batches.window->grid()->select(batches.window->grid()->rows() - 1, 1);
    ASSERT_FALSE(batches.runner->MoreRows());

    WindowRun once = runQuery(sql, 250);
    ASSERT_TRUE(once.window);
    configure(*once.window->gridReport());
    once.window->FetchRest();

    EXPECT_EQ(rowsRead(batches), 300);
    EXPECT_EQ(rowsRead(once), 300);
    // 3 groups with one heading row each, and the grand total.
    EXPECT_EQ(once.window->grid()->rows(), 1 + 300 + 3 + 1);
    EXPECT_EQ(gridTexts(*batches.window->grid()), gridTexts(*once.window->grid()));
    const omb::FlexGrid &g = *once.window->grid();
    const int grand = g.findRow("Grand Totals", 1, g.colIndex("grp"));
    ASSERT_GT(grand, 0) << gridTexts(g).join("\n").toStdString();
    EXPECT_EQ(g.textMatrix(grand, g.colIndex("amt")), QString::number(3 * 300 * 301 / 2));
    EXPECT_EQ(g.textMatrix(grand, g.colIndex("n")), "300");
    // Each group heading carries its count.
    const int first = g.findRow("Group G0", 1, g.colIndex("grp"));
    ASSERT_GT(first, 0) << gridTexts(g).join("\n").toStdString();
    EXPECT_EQ(g.textMatrix(first, g.colIndex("n")), "100");
}

TEST_F(DataWindowTest, ReportModeLoadsEveryRowUnderItsHeadings)
{
    fill(30);
    auto report = std::make_shared<ombGridReport>();
    auto rs = AdoRecordset::create();
    rs->setCacheSize(1000);
    rs->Open("select txt, n from t order by n", Session::instance().MainConnection());
    report->SetupFromStatement(*rs);
    report->setSubtotalPosition(0);
    auto total = std::make_shared<ombGridSubtotal>();
    total->setSubtotalField("n");
    total->setGrandTotal(true);
    report->AddSubTotal(total);

    auto *w = new DataWindow;
    QPointer<DataWindow> alive = w;
    w->SetupDWGR(rs, report);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->reportMode());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->grid()->rows(), 1 + 30 + 1);
    EXPECT_EQ(w->grid()->textMatrix(30, w->grid()->colIndex("txt")), "row 30");
    EXPECT_EQ(w->grid()->textMatrix(30, w->grid()->colIndex("n")), "30");
    EXPECT_EQ(w->grid()->textMatrix(31, w->grid()->colIndex("n")), "465");
    EXPECT_EQ(panel(w, 3), "31");
    EXPECT_FALSE(w->toolBar()->findChild<QAction *>("FetchRest")->isEnabled());
    EXPECT_FALSE(w->dataWindowMenu()->findChild<QAction *>("mnuDWFetchRemaining")->isEnabled());
    EXPECT_TRUE(w->dataWindowMenu()->findChild<QAction *>("mnuDWParmInformation") != nullptr);
    moveToLastRow(w);
    w->FetchRest();
    EXPECT_EQ(w->grid()->rows(), 32);
    w->close();
    flushDeletes();
    EXPECT_FALSE(alive);
}

TEST_F(DataWindowTest, TheRunnerHandsOverItsCursorAndCommand)
{
    fill(100);
    WindowRun run = runQuery("select n, txt from t order by n", 20);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    ASSERT_TRUE(w->cursor());
    EXPECT_EQ(w->cursor(), run.runner->cursor());
    EXPECT_EQ(w->command(), run.runner->CMD1);
    EXPECT_EQ(w->cursor()->rowsRead(), 19);
    // What the runner reports is the cursor's count, batch after batch.
    for (int rows : { 19, 37, 55 }) {
        EXPECT_EQ(run.runner->TotalRecords(), rows);
        EXPECT_EQ(run.runner->CurrentRecordCount(), QString::number(rows));
        EXPECT_TRUE(run.runner->MoreRows());
        moveToLastRow(w);
    }
    w->FetchRest();
    EXPECT_EQ(run.runner->TotalRecords(), 100);
    EXPECT_FALSE(run.runner->MoreRows());
    EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Complete);
}

TEST_F(DataWindowTest, WidgetsAreFoundByNameAndByAccessor)
{
    // Exit runs the program's shutdown command and follows its availability.
    QObject shutdownOwner;
    Commands::registerHandler(
        CommandId::ShutdownProgram, [] {}, &shutdownOwner);
    auto *w = new DataWindow;
    QPointer<DataWindow> alive = w;
    EXPECT_EQ(w->findChild<omb::FlexGrid *>("DG"), w->grid());
    EXPECT_EQ(w->findChild<QToolBar *>("tbToolBar"), w->toolBar());
    EXPECT_EQ(w->findChild<QStatusBar *>("StatusBar1"), w->statusBar());
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i)), w->statusBar()->panel(i));
    EXPECT_EQ(panel(w, 3), "Total Records");
    QStringList menuNames;
    for (QMenu *m : w->menus())
        menuNames << m->objectName();
    EXPECT_TRUE(menuNames.contains("mnuDataWindow"));
    EXPECT_EQ(w->dataWindowMenu()->objectName(), "mnuDataWindow");
    // Enabled exactly where a command family has connected the item.
    const struct
    {
        const char *name;
        bool enabled;
    } items[] = { { "mnuFileClose", true }, { "mnuFileExit", true }, { "mnuDWFetchRemaining", true },
        { "mnuFileSave", false }, { "mnuEditCopy", true }, { "mnuDWConnectionProperties", true },
        { "mnuDWTotalSum", true }, { "mnuDWGroupBy", true }, { "mnuEditFind", false }, { "mnuEditUndo", false } };
    for (const auto &item : items) {
        QAction *a = w->menuAction(item.name);
        ASSERT_TRUE(a) << item.name;
        EXPECT_EQ(a->isEnabled(), item.enabled) << item.name;
    }
    Commands::unregisterHandler(CommandId::ShutdownProgram);
    EXPECT_FALSE(w->menuAction("mnuFileExit")->isEnabled());
    EXPECT_TRUE(w->toolbarButton("FetchRest")->isEnabled());
    for (const char *key : { "Copy", "Print", "SortRec", "SortAsc" })
        EXPECT_TRUE(w->toolbarButton(key)->isEnabled()) << key;
    // The designer and the save dialog are other modules' windows, not registered here.
    for (const char *key : { "Save", "ViewReport" })
        EXPECT_FALSE(w->toolbarButton(key)->isEnabled()) << key;
    delete w;
    EXPECT_FALSE(alive);
}

TEST_F(DataWindowTest, EveryWindowShowsItsCommandsWithTheProcessesOnePictures)
{
    const char *const keys[] = { "Copy", "Print", "Save", "SortRec", "FetchRest", "ViewReport", "SortAsc" };
    const int before = ToolbarIcons::filesRead();
    auto *first = new DataWindow;
    EXPECT_EQ(ToolbarIcons::filesRead(), before) << "building a window reads no picture";
    first->resize(800, 400);
    first->show();
    first->grab();
    const int afterFirst = ToolbarIcons::filesRead();
    EXPECT_LE(afterFirst - before, int(std::size(keys)));
    auto *second = new DataWindow;
    second->resize(800, 400);
    second->show();
    second->grab();
    EXPECT_EQ(ToolbarIcons::filesRead(), afterFirst) << "a later window draws the pictures already read";
    for (DataWindow *w : { first, second }) {
        QStringList onBar;
        for (QAction *a : w->toolBar()->actions())
            if (!a->isSeparator())
                onBar << a->objectName();
        EXPECT_EQ(onBar.size(), int(std::size(keys)));
        for (const char *key : keys) {
            QAction *a = w->toolbarButton(key);
            ASSERT_TRUE(a) << key;
            EXPECT_TRUE(onBar.contains(key)) << key;
            EXPECT_TRUE(a->isVisible()) << key;
            EXPECT_FALSE(a->icon().isNull()) << key;
            EXPECT_EQ(a->icon().cacheKey(), ToolbarIcons::icon(key).cacheKey()) << key;
        }
        QStringList menuNames;
        for (QMenu *m : w->menus())
            menuNames << m->objectName();
        EXPECT_EQ(menuNames,
            QStringList(
                { "mnuFile", "mnuEdit", "mnuDataWindow", "mnuTools", "mnuEnvironment", "mnuWindow", "mnuHelp" }));
    }
    delete first;
    delete second;
}

TEST_F(DataWindowTest, ColoursComeFromTheSessionOptions)
{
    Session session;
    SessionOptions options;
    options.RowColor1 = 0x0000FF;
    options.RowColor2 = 0x00FF00;
    options.DetailForeColor = 0x112233;
    options.FixedBackColor = 0x445566;
    options.FixedForeColor = 0x778899;
    options.TotalRowBackColor = 0xAABBCC;
    options.TotalRowForeColor = 0xDDEEFF;
    options.GridLinesFixedStyle = 2;
    options.GridLinesStyle = 3;
    session.setOptions(options);
    Session *previous = Session::install(&session);
    auto w = std::make_unique<DataWindow>();
    Session::install(previous);

    EXPECT_EQ(w->grid()->backColor(), omb::fromWinColor(0x0000FF));
    EXPECT_EQ(w->grid()->backColorAlt(), omb::fromWinColor(0x00FF00));
    const ombGridReport &r = *w->gridReport();
    EXPECT_EQ(r.DetailBackgroundColor(), 0x0000FF);
    EXPECT_EQ(r.DetailBackgroundColorAlt(), 0x00FF00);
    EXPECT_EQ(r.DetailForeGroundColor(), 0x112233);
    EXPECT_EQ(r.HeaderBackgroundColor(), 0x445566);
    EXPECT_EQ(r.HeaderForeGroundColor(), 0x778899);
    EXPECT_EQ(r.TotalRowBackgroundColor(), 0xAABBCC);
    EXPECT_EQ(r.TotalRowForeGroundColor(), 0xDDEEFF);
    EXPECT_EQ(r.GridLinesFixedStyle(), 2);
    EXPECT_EQ(r.GridLinesDetailStyle(), 3);
}

TEST_F(DataWindowTest, AConnectionClosedUnderTheReadKeepsTheRowsAndSaysWhy)
{
    fill(1000);
    // Closed while all rows are read, and closed before a further batch.
    for (bool readAll : { true, false }) {
        SCOPED_TRACE(readAll);
        if (Session::instance().MainConnection()->State() != adStateOpen)
            Session::instance().MainConnection()->Open(connectionString());
        ErrDisplay::unload();
        WindowRun run = runQuery("select n from t order by n", 20);
        ASSERT_TRUE(run.window);
        DataWindow *w = run.window;
        if (readAll) {
            w->setYieldInterval(0);
            w->setYieldHook([&] {
                if (rowsRead(run) == 500)
                    Session::instance().MainConnection()->Close();
            });
            w->FetchRest();
            EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Failed);
        } else {
            Session::instance().MainConnection()->Close();
            moveToLastRow(w);
        }
        const int rows = rowsRead(run);
        EXPECT_GE(rows, readAll ? 500 : 19);
        EXPECT_LT(rows, 1000);
        EXPECT_EQ(columnTexts(w, "n"), numbers(1, rows));
        EXPECT_FALSE(run.runner->MoreRows());
        EXPECT_EQ(run.runner->TotalRecords(), rows);
        // The count is never presented as the whole result.
        EXPECT_EQ(panel(w, 3), QString::number(rows) + " (incomplete)");
        const auto error = shownError();
        EXPECT_EQ(error.first, readAll ? "Fetch Remaining Records" : "Fetch");
        EXPECT_EQ(error.second, w->cursor()->failure());
        EXPECT_FALSE(error.second.isEmpty());
        // Nothing more is read, and the window stays open.
        moveToLastRow(w);
        w->FetchRest();
        EXPECT_EQ(rowsRead(run), rows);
        EXPECT_TRUE(w->isVisible());
        w->close();
        flushDeletes();
    }
}

namespace {
// The history of the window that started a run, as the editor keeps it.
class RecordingHistory : public QObject, public IRunHistory
{
public:
    void noteResultError(const QString &operation, const QString &description) override
    {
        notes << operation + ": " + description;
    }
    QStringList notes;
};
} // namespace

TEST_F(DataWindowTest, RecycleMarksAnOpenWindowWhoseCursorDied)
{
    fill(500);
    RecordingHistory history;
    SessionOptions options = Session::instance().options();
    options.RecordsetCacheSize = 250;
    Session::instance().setOptions(options);
    const std::shared_ptr<SQLStmtRunner> runner = SQLStmtRunner::create();
    runner->Caller = &history;
    runner->RunStatement("select n from t order by n", Session::instance().MainConnection(), true);
    ASSERT_TRUE(runner->mDw());
    QPointer<DataWindow> w = qobject_cast<DataWindow *>(runner->mDw()->qobject());
    ASSERT_TRUE(w);
    const int rows = w->grid()->rows() - 1;
    ASSERT_EQ(rows, 249);
    EXPECT_EQ(panel(w, 3), "249...");
    ErrDisplay::unload();

    ASSERT_TRUE(RecycleConnection());
    // Said at once, without a read: in the status and in the run's history.
    EXPECT_FALSE(runner->MoreRows());
    EXPECT_TRUE(w->cursor()->failed());
    EXPECT_EQ(panel(w, 3), "249 (incomplete)");
    ASSERT_EQ(history.notes.size(), 1);
    EXPECT_TRUE(history.notes.first().startsWith("Fetch: ")) << history.notes.first().toStdString();
    EXPECT_TRUE(history.notes.first().contains(w->cursor()->failure()));
    // Nothing more is read, and nothing looks complete.
    w->FetchRest();
    moveToLastRow(w);
    EXPECT_EQ(w->grid()->rows() - 1, rows);
    EXPECT_EQ(panel(w, 3), "249 (incomplete)");
    // A second recycle says nothing new.
    ASSERT_TRUE(RecycleConnection());
    EXPECT_EQ(history.notes.size(), 1);
    // A window opened after the recycle reads on the new connection.
    WindowRun after = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(after.window);
    EXPECT_EQ(panel(after.window, 3), "249...");
    w->close();
    flushDeletes();
}

TEST_F(DataWindowTest, TheCursorStaysPutWhenAFurtherBatchLoads)
{
    fill(100);
    WindowRun run = runQuery("select n, txt from t order by n", 20);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    omb::FlexGrid *grid = w->grid();
    grid->setFocus();
    // Arrow keys from the first row down past the last one read: the batch loads
    // and the cursor goes on from where it was, one row at a time.
    grid->select(1, 2);
    // Between keys the event loop runs, as it does for a user.
    const auto key = [grid](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(grid, k, m);
        QCoreApplication::processEvents();
    };
    for (int i = 1; i < 19; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(grid->row(), 19);
    EXPECT_EQ(rowsRead(run), 37);
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(panel(w, 1), "19");
    key(Qt::Key_Down);
    EXPECT_EQ(grid->row(), 20);
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(grid->currentIndex().row() + grid->fixedRows(), 20);
    EXPECT_EQ(panel(w, 1), "20");
    key(Qt::Key_Left);
    EXPECT_EQ(grid->row(), 20);
    EXPECT_EQ(grid->col(), 1);

    // Ctrl+End reads a batch at the last row; the next arrow key moves from there.
    key(Qt::Key_End, Qt::ControlModifier);
    const int last = grid->row();
    EXPECT_EQ(rowsRead(run), 55);
    EXPECT_EQ(panel(w, 1), QString::number(last));
    key(Qt::Key_Down);
    EXPECT_EQ(grid->row(), last + 1);
    EXPECT_EQ(panel(w, 1), QString::number(last + 1));

    // A click on the last row: the highlighted row is the one the status names.
    const int lastRow = grid->rows() - 1;
    const QModelIndex lastCell = grid->model()->index(lastRow - grid->fixedRows(), 1);
    grid->scrollTo(lastCell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(lastCell).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->row(), lastRow);
    EXPECT_EQ(grid->currentIndex().row() + grid->fixedRows(), lastRow);
    EXPECT_EQ(panel(w, 1), QString::number(lastRow));
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    ASSERT_FALSE(selected.isEmpty());
    for (const QModelIndex &i : selected)
        EXPECT_EQ(i.row() + grid->fixedRows(), lastRow);
}

// --- the AS/400 host stand-in

TEST_F(DataWindowHostTest, BatchesNullsAndReadAllOnTheHost)
{
    const QString sql = "select g as n, case when mod(g, 7) = 0 then null else 'v' || g end as s "
                        "from generate_series(1, 600) as x(g) order by g";
    for (int cache : { 1, 20, 250 }) {
        SCOPED_TRACE(cache);
        WindowRun run = runQuery(sql, cache);
        ASSERT_TRUE(run.window);
        DataWindow *w = run.window;
        const QList<int> batches = expectedBatches(cache, 600);
        for (int i = 0; i < batches.size() && i < 5; ++i) {
            ASSERT_EQ(rowsRead(run), batches[i]);
            moveToLastRow(w);
        }
        EXPECT_EQ(w->grid()->textMatrix(7, w->grid()->colIndex("s")), "#NULL#");
        EXPECT_EQ(w->grid()->textMatrix(8, w->grid()->colIndex("s")), "v8");
        w->setYieldInterval(0);
        w->setYieldHook([&] {
            if (rowsRead(run) == 450)
                w->fetchDialog()->cancelButton()->click();
        });
        w->FetchRest();
        EXPECT_EQ(rowsRead(run), std::max(450, std::min(600, batches[std::min(4, int(batches.size()) - 1)])));
        w->setYieldHook(nullptr);
        w->FetchRest();
        EXPECT_EQ(columnTexts(w, "n"), numbers(1, 600));
        EXPECT_FALSE(run.runner->MoreRows());
        w->close();
        flushDeletes();
    }
}

TEST_F(DataWindowHostTest, AHostJobEndedDuringReadAllKeepsTheRowsAndSaysWhy)
{
    const int pid
        = Session::instance().MainConnection()->Execute("select pg_backend_pid()")->Fields().Item(0).Value().toInt();
    ASSERT_GT(pid, 0);
    WindowRun run = runQuery("select g as n from generate_series(1, 200000) as x(g) order by g", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    auto killer = AdoConnection::create();
    killer->Open(connectionString());
    ErrDisplay::unload();
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        if (rowsRead(run) == 1000)
            killer->Execute(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    });
    w->FetchRest();
    killer->Close();
    EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Failed);
    const int rows = rowsRead(run);
    EXPECT_GE(rows, 1000);
    EXPECT_LT(rows, 200000);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, rows));
    EXPECT_FALSE(run.runner->MoreRows());
    EXPECT_EQ(shownError().first, "Fetch Remaining Records");
    EXPECT_FALSE(shownError().second.isEmpty());
    EXPECT_TRUE(w->isVisible());
}

TEST(ResultCellTextTest, DatesAndTimesInTheLocalesShortFormatAndIsoUnderC)
{
    const struct
    {
        QVariant value;
        const char *c, *enUS, *deDE;
    } cases[] = {
        { QDate(2024, 1, 2), "2024-01-02", "1/2/2024", "02.01.2024" },
        { QDate(1999, 12, 31), "1999-12-31", "12/31/1999", "31.12.1999" },
        { QDate(1, 1, 1), "0001-01-01", "1/1/0001", "01.01.0001" },
        { QTime(0, 0, 0), "00:00:00", "12:00:00\u202FAM", "00:00:00" },
        { QTime(13, 5, 9), "13:05:09", "1:05:09\u202FPM", "13:05:09" },
        { QTime(23, 59, 59, 120), "23:59:59.120", "11:59:59.120\u202FPM", "23:59:59,120" },
        { QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2)), "2024-02-29T13:01:02", "2/29/2024 1:01:02\u202FPM",
            "29.02.2024 13:01:02" },
        // midnight is the day alone, the day zero the time alone, as VB shows them
        { QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024-02-29", "2/29/2024", "29.02.2024" },
        { QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "1899-12-30", "12/30/1899", "30.12.1899" },
        { QDateTime(QDate(1899, 12, 30), QTime(7, 0)), "07:00:00", "7:00:00\u202FAM", "07:00:00" },
    };
    const QLocale saved;
    for (const auto &c : cases) {
        const std::string what = c.value.toString().toStdString();
        QLocale::setDefault(QLocale::c());
        EXPECT_EQ(ResultCellText::text(c.value), QString::fromUtf8(c.c)) << what;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // the space before AM/PM is whatever the locale data of this Qt has
        EXPECT_EQ(ResultCellText::text(c.value).replace(QChar(0x202F), QLatin1Char(' ')),
            QString::fromUtf8(c.enUS).replace(QChar(0x202F), QLatin1Char(' ')))
            << what;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(ResultCellText::text(c.value), QString::fromUtf8(c.deDE)) << what;
    }
    QLocale::setDefault(saved);
}

TEST(ResultCellTextTest, DirectTextsEqualTheGeneralConversion)
{
    QList<QVariant> values = { QVariant(0.0), QVariant(-0.0), QVariant(1e15), QVariant(1e-4), QVariant(9.99e-5),
        QVariant(123456789012345.6), QVariant(0.1f), QVariant(float(1e20)), QVariant(1.0 / 3.0), QVariant(-2.5) };
    // and a sweep of magnitudes and digit patterns
    double v = 1.0 / 7.0;
    for (int i = 0; i < 400; ++i) {
        values << QVariant(v) << QVariant(-v * 3.7) << QVariant(double(qint64(v)));
        v *= 1.37;
        if (v > 1e17)
            v = 1e-6 / 3.0;
    }
    for (const QVariant &value : values)
        EXPECT_EQ(ResultCellText::text(value), omb::vbFormat(value, QString())) << value.toString().toStdString();
}

TEST(ResultCellTextTest, OneStringPerColumnGivesTheSameTexts)
{
    // A grid sink writes every row's texts over the last row's: whatever stood
    // there before, each text is the value's own.
    const QList<QVariant> values = { QVariant(123456789), QVariant(7), QVariant(-2.5), QVariant(0.0),
        QVariant(1.0 / 3.0), QVariant(qlonglong(-9007199254740993LL)), QVariant(QDate(2024, 1, 2)),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2, 5))), QVariant(QDateTime(QDate(5, 1, 1), QTime(1, 0))),
        QVariant(QStringLiteral("a text")), omb::dbNull(), QVariant(1e300), QVariant(true), QVariant(42u) };
    QString slot;
    for (int round = 0; round < 3; ++round) {
        for (const QVariant &v : values) {
            ResultCellText::textInto(v, slot);
            EXPECT_EQ(slot, ResultCellText::text(v)) << v.toString().toStdString();
        }
    }
    for (qint64 n : { 1LL, 999LL, 1000000LL, 7LL }) {
        ResultCellText::numberInto(n, slot);
        EXPECT_EQ(slot, QString::number(n));
    }
    EXPECT_EQ(ResultCellText::text(QDateTime(QDate(5, 1, 1), QTime(1, 0))), "0005-01-01T01:00:00");
}

TEST(FetchRemainingDialogTest, CountAndRateFormats)
{
    frmFetchRemaining d;
    EXPECT_EQ(d.windowTitle(), "Fetching Remaining Records");
    EXPECT_EQ(d.cancelButton()->text(), "&Cancel Fetch");
    const struct
    {
        qint64 count;
        const char *text;
    } counts[] = { { 0, "" }, { 7, "7" }, { 999, "999" }, { 1000, "1,000" }, { 1234567, "1,234,567" },
        { 999999999, "999,999,999" } };
    for (const auto &c : counts) {
        d.showCount(c.count);
        EXPECT_EQ(d.countLabel()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(d.countLabel()->text(), omb::vbFormat(QVariant(c.count), "###,###,###"));
    }
    for (double rate : { 0.0, 1234.5, 0.00004, 0.00005, 999.99996, 1234567.891234, 12.3456789 }) {
        d.showRate(rate);
        EXPECT_EQ(d.rateLabel()->text(), omb::vbFormat(QVariant(rate), "#,##0.0000")) << rate;
    }
    d.showRate(1234.5);
    EXPECT_EQ(d.rateLabel()->text(), "1,234.5000");
    // Shown, the widest count and a rate of millions of rows a second fit their labels.
    d.show();
    d.showCount(999999999);
    d.showRate(12345678.1234);
    QCoreApplication::processEvents();
    EXPECT_GE(d.countLabel()->width(), d.countLabel()->sizeHint().width());
    EXPECT_GE(d.rateLabel()->width(), d.rateLabel()->sizeHint().width());
    EXPECT_LE(d.rateLabel()->geometry().right(), d.width());
}

TEST(FetchRemainingDialogTest, ShowsTheStepsAndAnswersCancel)
{
    // Each way of telling the read to stop: the button, the close box, Esc.
    const std::function<void(frmFetchRemaining &)> stops[] = {
        [](frmFetchRemaining &d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); },
        [](frmFetchRemaining &d) { d.close(); },
        [](frmFetchRemaining &d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (const auto &stop : stops) {
        frmFetchRemaining d;
        d.show();
        d.step(1200, -1);
        EXPECT_EQ(d.countLabel()->text(), "1,200");
        EXPECT_EQ(d.rateLabel()->text(), "0.0000");
        QTest::qWait(20);
        d.step(1300, -1);
        EXPECT_EQ(d.countLabel()->text(), "1,300");
        EXPECT_NE(d.rateLabel()->text(), "0.0000") << "a hundred rows in some milliseconds";
        EXPECT_FALSE(d.cancelled());
        stop(d);
        EXPECT_TRUE(d.cancelled());
    }
}

TEST_F(DataWindowTest, InTheFrameTheSubWindowsCloseWaitsForTheReadToStop)
{
    fill(1000);
    auto *frame = new frmMain;
    MainFrame = frame;
    WindowRun run = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(run.window);
    auto *sub = qobject_cast<QMdiSubWindow *>(run.window->parentWidget());
    ASSERT_TRUE(sub) << "the result window is an MDI child of the frame";
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> subAlive = sub;
    QPointer<DataWindow> w = run.window;
    w->setYieldInterval(0);
    bool stillOpenDuringRead = false;
    w->setYieldHook([&] {
        if (rowsRead(run) == 300) {
            sub->close();
            stillOpenDuringRead = subAlive && w && w->fetchingAll();
        }
    });
    w->FetchRest();
    EXPECT_TRUE(stillOpenDuringRead);
    EXPECT_EQ(rowsRead(run), 300);
    flushDeletes();
    EXPECT_FALSE(w);
    EXPECT_FALSE(subAlive);
    EXPECT_EQ(run.runner->mDw(), nullptr);
    MainFrame = nullptr;
    delete frame;
}
