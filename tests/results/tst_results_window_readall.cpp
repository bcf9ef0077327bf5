/*
 * Checks FetchRest, the read of all remaining rows in a result window, while its progress dialog
 * runs: counts shown, cancelling by the button or by closing the dialog, refusing reads that start
 * inside the read, and stopping when the window is closed or deleted, the runner is killed or the
 * connection is closed. Each case sets a yield interval of 0 and a yield hook, so the hook runs at
 * every yield of the read and can act in the middle of it. Other cases check that closing a window
 * releases its runner and recordset, that a report applied batch by batch gives the same grid as
 * one applied after FetchRest, and that a window in report mode loads every row at once.
 */
#include "tst_results_window_helpers.h"

TEST_F(DataWindowTest, ReadAllReadsEveryRowAndUpdatesTheDialog)
{
    fill(1000);
    WindowRun run = runQuery("select n, txt from t order by n", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    // With an interval of 0, the hook runs at every yield of the read.
    w->setYieldInterval(0);
    QStringList counts;
    w->setYieldHook([&] {
        ASSERT_TRUE(w->fetchDialog());
        EXPECT_TRUE(w->fetchDialog()->isVisible());
        // Only counts that fall on a whole hundred are recorded, so the list does not depend on
        // how many rows each yield reads.
        if (run.runner->TotalRecords() % 100 == 0)
            counts << w->fetchDialog()->countLabel()->text();
    });
    w->FetchRest();
    // The first batch already held 249 rows, so 300 is the first hundred seen. The dialog's label
    // groups digits, while panel 3 does not.
    EXPECT_EQ(counts, QStringList({ "300", "400", "500", "600", "700", "800", "900", "1,000" }));
    // The dialog is gone once the read ends.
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
    // The second call reads nothing, and the grid keeps its heading row plus 1000 rows.
    EXPECT_EQ(w->grid()->rows(), 1001);
}

TEST_F(DataWindowTest, ReadAllAlsoReadsWhatACacheOfOneLeaves)
{
    fill(50);
    WindowRun run = runQuery("select n from t order by n", 1);
    ASSERT_TRUE(run.window);
    // A cache of 1 gives a first batch of 20 rows and no further batches, so only FetchRest reads
    // the other 30.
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
    // The read stops exactly at the row where the cancel was clicked, and the rest of the result
    // stays available.
    EXPECT_EQ(rowsRead(run), 500);
    EXPECT_TRUE(run.runner->MoreRows());
    EXPECT_EQ(panel(w, 3), "500...");
    EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Cancelled);
    // Batches read the rest.
    moveToLastRow(w);
    // A cancelled read leaves batches working: one more batch adds cache - 2 = 248 rows to the
    // 500.
    EXPECT_EQ(rowsRead(run), 748);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, 748));

    // Closing the dialog cancels as well.
    w->setYieldHook([&] {
        // Closing the dialog at row 800 stops the second read just as the button did.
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
        // At every multiple of 97 rows, the hook tries a second FetchRest, a batch read and a
        // report update inside the running read.
        if (rowsRead(run) % 97 == 0) {
            ++nested;
            w->FetchRest(); // a second read: refused
            moveToLastRow(w); // a batch read: held off
            w->ApplyGridReport();
        }
    });
    w->FetchRest();
    // The hook did run, and the rows still come out as 1 to 700 with no gaps and no repeats.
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
    // Holding the runner only weakly lets the end of the test show whether anything besides run
    // still holds it.
    std::weak_ptr<SQLStmtRunner> weak = run.runner;
    QPointer<DataWindow> w = run.window;
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        if (rowsRead(run) == 400)
            w->close();
    });
    w->FetchRest();
    // The read stops at the row count where the close was asked for.
    EXPECT_EQ(weak.lock()->CurrentRecordCount().toInt(), 400);
    flushDeletes();
    EXPECT_FALSE(w);
    // The runner no longer points at the deleted window.
    EXPECT_EQ(weak.lock()->mDw(), nullptr);
    run.runner.reset();
    // Once the test drops its own shared pointer, nothing is left holding the runner, so the
    // window let go of it when it closed.
    EXPECT_TRUE(weak.expired()) << "the closed window still holds its runner";
}

TEST_F(DataWindowTest, AWindowDeletedWhileItsReadYieldsIsNotUsedAgain)
{
    fill(1000);
    WindowRun run = runQuery("select n from t order by n", 250);
    ASSERT_TRUE(run.window);
    QPointer<DataWindow> w = run.window;
    w->setYieldInterval(0);
    // The window is deleted directly, not closed, in the middle of a yield.
    w->setYieldHook([&] {
        if (rowsRead(run) == 300)
            delete w.data();
    });
    w->FetchRest();
    // FetchRest returned without touching the deleted window, and the QPointer shows it is gone.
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
        // A previous case may have closed the main connection, so each case reopens it first.
        if (Session::instance().MainConnection()->State() != adStateOpen)
            Session::instance().MainConnection()->Open(connectionString());
        // This clears any error display a previous case left, so it does not carry into the next
        // case.
        ErrDisplay::unload();
        WindowRun run = runQuery("select n, txt from t order by n", 250);
        ASSERT_TRUE(run.window);
        QPointer<DataWindow> w = run.window;
        w->setYieldInterval(0);
        // The init-captures copy the structured bindings, which a lambda cannot capture by name
        // before C++20.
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
        // Close and deleteLater only take effect once deferred deletes are handled.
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
            // Closing or deleting the window, or killing the runner, removes the window and leaves
            // exactly the rows read up to that yield.
            EXPECT_FALSE(w);
            EXPECT_EQ(rowsRead(run), at);
        }
        // Only windows that survived are closed here, before the next case opens a window of its
        // own.
        if (w) {
            w->close();
            flushDeletes();
        }
        // Nothing of the read is left running on the connection.
        if (Session::instance().MainConnection()->State() == adStateOpen) {
            // A fresh count on the connection must still succeed and see all 20000 rows.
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
        // Killing the runner in the middle of the read also closes its window, once deferred
        // deletes run.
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
    // The window holds the same runner object that runQuery handed back.
    EXPECT_EQ(run.window->myStmtRunner(), run.runner);
    run.runner.reset();
    // With the test's pointer gone, only the window keeps the runner alive.
    EXPECT_FALSE(weak.expired()) << "the window keeps its runner";
    QAction *close = nullptr;
    // The first menu that holds mnuFileClose supplies the action, as if the user chose File,
    // Close.
    for (QMenu *m : run.window->menus())
        if (!close)
            close = m->findChild<QAction *>("mnuFileClose");
    ASSERT_TRUE(close);
    close->trigger();
    flushDeletes();
    EXPECT_FALSE(run.window);
    // After the close and the deferred delete, both the runner and its recordset are freed.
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
    // Selecting the last row reads one batch at a time: 19 rows, then 18 per batch, 17 batches for
    // 300 rows. The guard stops the loop if the rows never run out.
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
    // The sum of 3x for x from 1 to 300 is 3 * 300 * 301 / 2 = 135450.
    EXPECT_EQ(g.textMatrix(grand, g.colIndex("amt")), QString::number(3 * 300 * 301 / 2));
    EXPECT_EQ(g.textMatrix(grand, g.colIndex("n")), "300");
    // Each group heading carries its count.
    const int first = g.findRow("Group G0", 1, g.colIndex("grp"));
    ASSERT_GT(first, 0) << gridTexts(g).join("\n").toStdString();
    // The values 3, 6, ..., 300 give 'G0', so its heading counts 100 rows.
    EXPECT_EQ(g.textMatrix(first, g.colIndex("n")), "100");
}

TEST_F(DataWindowTest, ReportModeLoadsEveryRowUnderItsHeadings)
{
    fill(30);
    auto report = std::make_shared<ombGridReport>();
    auto rs = AdoRecordset::create();
    rs->setCacheSize(1000);
    rs->Open("select txt, n from t order by n", Session::instance().MainConnection());
    // The report's headings come from the open statement's fields, before the window is set up
    // with it.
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
    // With the heading row, the 30 rows and one grand total row, no more rows remain to read.
    EXPECT_EQ(w->grid()->rows(), 1 + 30 + 1);
    EXPECT_EQ(w->grid()->textMatrix(30, w->grid()->colIndex("txt")), "row 30");
    EXPECT_EQ(w->grid()->textMatrix(30, w->grid()->colIndex("n")), "30");
    // The default total of n sums 1 to 30, which gives 465.
    EXPECT_EQ(w->grid()->textMatrix(31, w->grid()->colIndex("n")), "465");
    // Panel 3 counts the grand total row along with the 30 data rows.
    EXPECT_EQ(panel(w, 3), "31");
    // In report mode every row is already loaded, so both ways of reading the rest are disabled.
    EXPECT_FALSE(w->toolBar()->findChild<QAction *>("FetchRest")->isEnabled());
    EXPECT_FALSE(w->dataWindowMenu()->findChild<QAction *>("mnuDWFetchRemaining")->isEnabled());
    EXPECT_TRUE(w->dataWindowMenu()->findChild<QAction *>("mnuDWParmInformation") != nullptr);
    moveToLastRow(w);
    w->FetchRest();
    // Neither the move to the last row nor FetchRest adds rows in report mode.
    EXPECT_EQ(w->grid()->rows(), 32);
    w->close();
    flushDeletes();
    EXPECT_FALSE(alive);
}
