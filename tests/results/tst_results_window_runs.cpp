/*
 * Runs result windows end to end: runQuery executes a statement through the runner with a given
 * cache size, and each test then reads more batches by moving to the last row or by calling
 * FetchRest. The tests check that the runner's counts, the status panels and the grid agree with
 * the window's cursor. Several tests close the connection, recycle it or end the server job from a
 * yield hook, with the yield interval set to zero, and then check three things: the rows already
 * read stay, the count is marked incomplete, and the shown error names the operation. Others cover
 * object names and menu enabling, toolbar pictures shared between windows, session colours, cursor
 * movement across a batch load, the progress dialog, and closing an MDI sub-window during a read.
 * Tests that open windows close them and call flushDeletes, so deferred deletions finish before
 * the next case.
 */
#include "tst_results_window_helpers.h"

TEST_F(DataWindowTest, TheRunnerHandsOverItsCursorAndCommand)
{
    fill(100);
    WindowRun run = runQuery("select n, txt from t order by n", 20);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    ASSERT_TRUE(w->cursor());
    // The window holds the same cursor object the runner reads through, so counts taken from
    // either side must agree.
    EXPECT_EQ(w->cursor(), run.runner->cursor());
    EXPECT_EQ(w->command(), run.runner->CMD1);
    // With a cache of 20 the first batch leaves 19 rows read, and each move to the last row below
    // adds 18 more, giving 19, 37 and 55.
    EXPECT_EQ(w->cursor()->rowsRead(), 19);
    // What the runner reports is the cursor's count, batch after batch.
    for (int rows : { 19, 37, 55 }) {
        // The count is checked both as a number and as text, so TotalRecords and
        // CurrentRecordCount must both come from the cursor's running count.
        EXPECT_EQ(run.runner->TotalRecords(), rows);
        EXPECT_EQ(run.runner->CurrentRecordCount(), QString::number(rows));
        EXPECT_TRUE(run.runner->MoreRows());
        // Reaching the last loaded row triggers the next batch, which the next pass of the loop
        // expects.
        moveToLastRow(w);
    }
    // FetchRest reads everything still pending in one call, so all 100 rows are in and MoreRows
    // turns false.
    w->FetchRest();
    EXPECT_EQ(run.runner->TotalRecords(), 100);
    EXPECT_FALSE(run.runner->MoreRows());
    EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Complete);
}

TEST_F(DataWindowTest, WidgetsAreFoundByNameAndByAccessor)
{
    // Exit runs the program's shutdown command and follows its availability.
    QObject shutdownOwner;
    // The handler is tied to shutdownOwner and is registered before the window is built, so File
    // Exit starts out enabled.
    Commands::registerHandler(
        CommandId::ShutdownProgram, [] {}, &shutdownOwner);
    // Built without a parent or a query; the QPointer lets the end of the test confirm that
    // deleting the window really destroys it.
    auto *w = new DataWindow;
    QPointer<DataWindow> alive = w;
    // Each child keeps its object name, so the lookup by name and the typed accessor must return
    // the same widget.
    EXPECT_EQ(w->findChild<omb::FlexGrid *>("DG"), w->grid());
    EXPECT_EQ(w->findChild<QToolBar *>("tbToolBar"), w->toolBar());
    EXPECT_EQ(w->findChild<QStatusBar *>("StatusBar1"), w->statusBar());
    // Status panels 1 to 4 are labels named Panel1 to Panel4, and panel(i) returns the matching
    // one; panel 3 starts with the caption Total Records.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i)), w->statusBar()->panel(i));
    EXPECT_EQ(panel(w, 3), "Total Records");
    // Menus are collected by object name; the DataWindow menu must be in that list and must also
    // be the one dataWindowMenu returns.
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
    // Every listed item must exist under its object name; Save, Find and Undo are the ones
    // expected disabled here.
    for (const auto &item : items) {
        QAction *a = w->menuAction(item.name);
        ASSERT_TRUE(a) << item.name;
        EXPECT_EQ(a->isEnabled(), item.enabled) << item.name;
    }
    // Dropping the shutdown handler must disable File Exit on a window that is already built, so
    // the window follows the command's availability instead of checking it once.
    Commands::unregisterHandler(CommandId::ShutdownProgram);
    EXPECT_FALSE(w->menuAction("mnuFileExit")->isEnabled());
    // FetchRest is enabled even though this window has no cursor, as are Copy, Print and the two
    // sort buttons below.
    EXPECT_TRUE(w->toolbarButton("FetchRest")->isEnabled());
    for (const char *key : { "Copy", "Print", "SortRec", "SortAsc" })
        EXPECT_TRUE(w->toolbarButton(key)->isEnabled()) << key;
    // The designer and the save dialog are other modules' windows, not registered here.
    for (const char *key : { "Save", "ViewReport" })
        EXPECT_FALSE(w->toolbarButton(key)->isEnabled()) << key;
    delete w;
    // Deleting the window must destroy it, which clears the QPointer.
    EXPECT_FALSE(alive);
}

TEST_F(DataWindowTest, EveryWindowShowsItsCommandsWithTheProcessesOnePictures)
{
    // The seven toolbar keys every window carries, used here for lookups and for the count of
    // actions on the bar.
    const char *const keys[] = { "Copy", "Print", "Save", "SortRec", "FetchRest", "ViewReport", "SortAsc" };
    // filesRead counts the picture files ToolbarIcons has read; only the difference from this
    // baseline matters, because earlier tests may already have loaded some.
    const int before = ToolbarIcons::filesRead();
    auto *first = new DataWindow;
    EXPECT_EQ(ToolbarIcons::filesRead(), before) << "building a window reads no picture";
    first->resize(800, 400);
    first->show();
    // grab paints the window, which is when the toolbar first needs its pictures.
    first->grab();
    const int afterFirst = ToolbarIcons::filesRead();
    // At most one file per key is read for the first painted window, and fewer if some were loaded
    // already.
    EXPECT_LE(afterFirst - before, int(std::size(keys)));
    auto *second = new DataWindow;
    second->resize(800, 400);
    second->show();
    second->grab();
    // The second window paints with the pictures already read, so the count does not move at all.
    EXPECT_EQ(ToolbarIcons::filesRead(), afterFirst) << "a later window draws the pictures already read";
    for (DataWindow *w : { first, second }) {
        QStringList onBar;
        for (QAction *a : w->toolBar()->actions())
            if (!a->isSeparator())
                onBar << a->objectName();
        // Separators are skipped, so the bar must hold exactly the seven keyed actions and nothing
        // else.
        EXPECT_EQ(onBar.size(), int(std::size(keys)));
        for (const char *key : keys) {
            QAction *a = w->toolbarButton(key);
            ASSERT_TRUE(a) << key;
            EXPECT_TRUE(onBar.contains(key)) << key;
            EXPECT_TRUE(a->isVisible()) << key;
            EXPECT_FALSE(a->icon().isNull()) << key;
            // Equal cache keys show that each window's action carries the same icon ToolbarIcons
            // hands out.
            EXPECT_EQ(a->icon().cacheKey(), ToolbarIcons::icon(key).cacheKey()) << key;
        }
        QStringList menuNames;
        for (QMenu *m : w->menus())
            menuNames << m->objectName();
        // The menu bar order is fixed, from File through Help, for both windows.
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
    // The options hold colours as plain integers; omb::fromWinColor converts them for the grid,
    // while the report keeps them as given.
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
    // install swaps in the local session and returns the previous one. The window reads the
    // options while it is constructed, so restoring the previous session straight after
    // make_unique still leaves these colours in place.
    Session *previous = Session::install(&session);
    auto w = std::make_unique<DataWindow>();
    Session::install(previous);

    // The grid gets converted colours, while the report below keeps the raw integers.
    EXPECT_EQ(w->grid()->backColor(), omb::fromWinColor(0x0000FF));
    EXPECT_EQ(w->grid()->backColorAlt(), omb::fromWinColor(0x00FF00));
    const ombGridReport &r = *w->gridReport();
    // The two row colours map to the detail colours, the fixed-row colours map to the header, and
    // the two line styles keep their values.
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
        // The previous pass left the main connection closed, so it is reopened before each run.
        if (Session::instance().MainConnection()->State() != adStateOpen)
            Session::instance().MainConnection()->Open(connectionString());
        // Unloading the error display first means shownError below reports only this pass's error.
        ErrDisplay::unload();
        WindowRun run = runQuery("select n from t order by n", 20);
        ASSERT_TRUE(run.window);
        DataWindow *w = run.window;
        if (readAll) {
            w->setYieldInterval(0);
            // With the yield interval at zero the hook runs while FetchRest reads, so the
            // connection closes once exactly 500 rows are in.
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
        // At least the rows read before the close stay: 500 when closed during read-all, and 19,
        // the first batch for a cache of 20, otherwise.
        EXPECT_GE(rows, readAll ? 500 : 19);
        EXPECT_LT(rows, 1000);
        // The kept rows are exactly 1 to rows, in order, with nothing lost or repeated by the
        // failure.
        EXPECT_EQ(columnTexts(w, "n"), numbers(1, rows));
        EXPECT_FALSE(run.runner->MoreRows());
        EXPECT_EQ(run.runner->TotalRecords(), rows);
        // The count is never presented as the whole result.
        EXPECT_EQ(panel(w, 3), QString::number(rows) + " (incomplete)");
        const auto error = shownError();
        // The caption names the operation that failed: Fetch Remaining Records for FetchRest, and
        // Fetch for a batch read triggered by moving.
        EXPECT_EQ(error.first, readAll ? "Fetch Remaining Records" : "Fetch");
        EXPECT_EQ(error.second, w->cursor()->failure());
        EXPECT_FALSE(error.second.isEmpty());
        // Nothing more is read, and the window stays open.
        moveToLastRow(w);
        w->FetchRest();
        EXPECT_EQ(rowsRead(run), rows);
        EXPECT_TRUE(w->isVisible());
        // Closing the window and flushing deferred deletes leaves nothing behind for the next
        // pass.
        w->close();
        flushDeletes();
    }
}

namespace {
// The history of the window that started a run, as the editor keeps it.
class RecordingHistory : public QObject, public IRunHistory
{
public:
    // Each call adds one note made of the operation, a colon and the description, so the test can
    // count notes and match their prefix.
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
    // With a cache of 250 the first batch shows 249 rows, as the checks below expect.
    options.RecordsetCacheSize = 250;
    Session::instance().setOptions(options);
    const std::shared_ptr<SQLStmtRunner> runner = SQLStmtRunner::create();
    runner->Caller = &history;
    // history is the runner's Caller, so errors reported for this run land in its notes.
    runner->RunStatement("select n from t order by n", Session::instance().MainConnection(), true);
    ASSERT_TRUE(runner->mDw());
    QPointer<DataWindow> w = qobject_cast<DataWindow *>(runner->mDw()->qobject());
    ASSERT_TRUE(w);
    // rows() also counts the fixed header row, so one is taken off.
    const int rows = w->grid()->rows() - 1;
    ASSERT_EQ(rows, 249);
    // The trailing dots in panel 3 mark that more rows are waiting.
    EXPECT_EQ(panel(w, 3), "249...");
    ErrDisplay::unload();

    // Recycling the connection must mark the open window's cursor failed at once, without any read
    // from the window.
    ASSERT_TRUE(RecycleConnection());
    // Said at once, without a read: in the status and in the run's history.
    EXPECT_FALSE(runner->MoreRows());
    EXPECT_TRUE(w->cursor()->failed());
    EXPECT_EQ(panel(w, 3), "249 (incomplete)");
    // The run's history gets exactly one note, tagged Fetch, carrying the cursor's failure text.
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
        // Processing events after each key lets queued work run, as it would for a user pausing
        // between keys.
        QTest::keyClick(grid, k, m);
        QCoreApplication::processEvents();
    };
    // Eighteen presses take the cursor from row 1 to row 19, the last row of the first batch.
    for (int i = 1; i < 19; ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(grid->row(), 19);
    // Landing on row 19 loaded the next batch, so 37 rows are now read while the cursor stays on
    // row 19, column 2.
    EXPECT_EQ(rowsRead(run), 37);
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(panel(w, 1), "19");
    key(Qt::Key_Down);
    EXPECT_EQ(grid->row(), 20);
    EXPECT_EQ(grid->col(), 2);
    // The view's current index, shifted by the fixed rows, must agree with the grid's row, or the
    // highlight and the status would disagree.
    EXPECT_EQ(grid->currentIndex().row() + grid->fixedRows(), 20);
    EXPECT_EQ(panel(w, 1), "20");
    key(Qt::Key_Left);
    EXPECT_EQ(grid->row(), 20);
    EXPECT_EQ(grid->col(), 1);

    // Ctrl+End reads a batch at the last row; the next arrow key moves from there.
    key(Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End went to the last loaded row, which read the batch up to 55 rows; last is wherever
    // the cursor ended.
    const int last = grid->row();
    EXPECT_EQ(rowsRead(run), 55);
    EXPECT_EQ(panel(w, 1), QString::number(last));
    key(Qt::Key_Down);
    // The new batch means a row exists below last, so Down moves one row instead of stopping.
    EXPECT_EQ(grid->row(), last + 1);
    EXPECT_EQ(panel(w, 1), QString::number(last + 1));

    // A click on the last row: the highlighted row is the one the status names.
    const int lastRow = grid->rows() - 1;
    // Model rows exclude the fixed rows, so the grid row is shifted by fixedRows to get the model
    // index.
    const QModelIndex lastCell = grid->model()->index(lastRow - grid->fixedRows(), 1);
    grid->scrollTo(lastCell);
    // The cell is scrolled into view first, and then the click goes to its centre in viewport
    // coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(lastCell).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->row(), lastRow);
    EXPECT_EQ(grid->currentIndex().row() + grid->fixedRows(), lastRow);
    EXPECT_EQ(panel(w, 1), QString::number(lastRow));
    // Every selected index must lie on the clicked row; a selection left behind by the keyboard
    // moves would fail here.
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    ASSERT_FALSE(selected.isEmpty());
    for (const QModelIndex &i : selected)
        EXPECT_EQ(i.row() + grid->fixedRows(), lastRow);
}

// --- the AS/400 host stand-in

TEST_F(DataWindowHostTest, BatchesNullsAndReadAllOnTheHost)
{
    // Column s is NULL on every seventh row and 'v' followed by the number elsewhere, over 600
    // ordered rows.
    const QString sql = "select g as n, case when mod(g, 7) = 0 then null else 'v' || g end as s "
                        "from generate_series(1, 600) as x(g) order by g";
    // Caches of 1, 20 and 250 give very different batch sizes for the same query.
    for (int cache : { 1, 20, 250 }) {
        SCOPED_TRACE(cache);
        WindowRun run = runQuery(sql, cache);
        ASSERT_TRUE(run.window);
        DataWindow *w = run.window;
        // expectedBatches gives the running row counts for this cache; at most the first five are
        // walked, and each move reads the next batch.
        const QList<int> batches = expectedBatches(cache, 600);
        for (int i = 0; i < batches.size() && i < 5; ++i) {
            ASSERT_EQ(rowsRead(run), batches[i]);
            moveToLastRow(w);
        }
        // Row 7 holds a NULL, which the grid shows as #NULL#, and row 8 holds the text v8.
        EXPECT_EQ(w->grid()->textMatrix(7, w->grid()->colIndex("s")), "#NULL#");
        EXPECT_EQ(w->grid()->textMatrix(8, w->grid()->colIndex("s")), "v8");
        w->setYieldInterval(0);
        // The hook clicks the progress dialog's Cancel button once exactly 450 rows are in.
        w->setYieldHook([&] {
            if (rowsRead(run) == 450)
                w->fetchDialog()->cancelButton()->click();
        });
        w->FetchRest();
        // The read stops at 450 rows, unless the batches read beforehand had already passed that;
        // it never exceeds the 600 rows the query returns.
        EXPECT_EQ(rowsRead(run), std::max(450, std::min(600, batches[std::min(4, int(batches.size()) - 1)])));
        w->setYieldHook(nullptr);
        // With the hook cleared, a second FetchRest resumes after the cancel and reads all 600
        // rows.
        w->FetchRest();
        EXPECT_EQ(columnTexts(w, "n"), numbers(1, 600));
        EXPECT_FALSE(run.runner->MoreRows());
        w->close();
        flushDeletes();
    }
}

TEST_F(DataWindowHostTest, AHostJobEndedDuringReadAllKeepsTheRowsAndSaysWhy)
{
    // The main connection's server process id, read before the window's query takes that
    // connection.
    const int pid
        = Session::instance().MainConnection()->Execute("select pg_backend_pid()")->Fields().Item(0).Value().toInt();
    ASSERT_GT(pid, 0);
    WindowRun run = runQuery("select g as n from generate_series(1, 200000) as x(g) order by g", 250);
    ASSERT_TRUE(run.window);
    DataWindow *w = run.window;
    // A separate connection ends that process, because the main one is busy inside FetchRest.
    auto killer = AdoConnection::create();
    killer->Open(connectionString());
    ErrDisplay::unload();
    w->setYieldInterval(0);
    w->setYieldHook([&] {
        // At exactly 1000 rows read, the hook terminates the main connection's server process.
        if (rowsRead(run) == 1000)
            killer->Execute(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    });
    w->FetchRest();
    killer->Close();
    EXPECT_EQ(w->lastFetchAll(), ResultCursor::ReadResult::Failed);
    // The rows read before the termination stay, in order, and the window remains visible with an
    // error naming Fetch Remaining Records.
    const int rows = rowsRead(run);
    EXPECT_GE(rows, 1000);
    EXPECT_LT(rows, 200000);
    EXPECT_EQ(columnTexts(w, "n"), numbers(1, rows));
    EXPECT_FALSE(run.runner->MoreRows());
    EXPECT_EQ(shownError().first, "Fetch Remaining Records");
    EXPECT_FALSE(shownError().second.isEmpty());
    EXPECT_TRUE(w->isVisible());
}

TEST(FetchRemainingDialogTest, CountAndRateFormats)
{
    // The title and the button caption are fixed texts; the button's caption carries & to mark its
    // access key.
    frmFetchRemaining d;
    EXPECT_EQ(d.windowTitle(), "Fetching Remaining Records");
    EXPECT_EQ(d.cancelButton()->text(), "&Cancel Fetch");
    const struct
    {
        qint64 count;
        const char *text;
    } counts[] = { { 0, "" }, { 7, "7" }, { 999, "999" }, { 1000, "1,000" }, { 1234567, "1,234,567" },
        { 999999999, "999,999,999" } };
    // Zero shows as an empty label, and larger counts gain thousands separators; each text must
    // also equal vbFormat with ###,###,###.
    for (const auto &c : counts) {
        d.showCount(c.count);
        EXPECT_EQ(d.countLabel()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(d.countLabel()->text(), omb::vbFormat(QVariant(c.count), "###,###,###"));
    }
    // The rates include rounding edges at the fourth decimal, and the label must match vbFormat
    // with #,##0.0000 for each one.
    for (double rate : { 0.0, 1234.5, 0.00004, 0.00005, 999.99996, 1234567.891234, 12.3456789 }) {
        d.showRate(rate);
        EXPECT_EQ(d.rateLabel()->text(), omb::vbFormat(QVariant(rate), "#,##0.0000")) << rate;
    }
    // For example, 1234.5 shows as 1,234.5000.
    d.showRate(1234.5);
    EXPECT_EQ(d.rateLabel()->text(), "1,234.5000");
    // Shown, the widest count and a rate of millions of rows a second fit their labels.
    d.show();
    // Once laid out, the widest count and a rate in the tens of millions must fit their labels,
    // with the rate label inside the dialog.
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
    // Each pass uses a fresh dialog, so one way of stopping cannot leave the next dialog already
    // cancelled.
    for (const auto &stop : stops) {
        frmFetchRemaining d;
        d.show();
        // The first step shows the count but a rate of zero; -1 is the second argument in every
        // step.
        d.step(1200, -1);
        EXPECT_EQ(d.countLabel()->text(), "1,200");
        EXPECT_EQ(d.rateLabel()->text(), "0.0000");
        // Waiting 20 ms gives the next step some elapsed time, so the 100 extra rows yield a
        // nonzero rate.
        QTest::qWait(20);
        d.step(1300, -1);
        EXPECT_EQ(d.countLabel()->text(), "1,300");
        EXPECT_NE(d.rateLabel()->text(), "0.0000") << "a hundred rows in some milliseconds";
        EXPECT_FALSE(d.cancelled());
        // After any of the three stops, the dialog reports cancelled.
        stop(d);
        EXPECT_TRUE(d.cancelled());
    }
}

TEST_F(DataWindowTest, InTheFrameTheSubWindowsCloseWaitsForTheReadToStop)
{
    fill(1000);
    // Setting MainFrame makes runQuery place the window as an MDI child of this frame.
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
    // At 300 rows the hook closes the sub-window while the read is still running.
    w->setYieldHook([&] {
        if (rowsRead(run) == 300) {
            sub->close();
            // Right after close, the sub-window and the window must still exist and still be
            // fetching, so the close waits for the read to stop.
            stillOpenDuringRead = subAlive && w && w->fetchingAll();
        }
    });
    w->FetchRest();
    EXPECT_TRUE(stillOpenDuringRead);
    // The close stopped the read at exactly 300 rows.
    EXPECT_EQ(rowsRead(run), 300);
    // Once the read is over, flushing deferred deletes destroys both objects, and the runner no
    // longer holds the window.
    flushDeletes();
    EXPECT_FALSE(w);
    EXPECT_FALSE(subAlive);
    EXPECT_EQ(run.runner->mDw(), nullptr);
    // The global is cleared before the frame is deleted, so nothing reaches a destroyed frame
    // through it.
    MainFrame = nullptr;
    delete frame;
}
