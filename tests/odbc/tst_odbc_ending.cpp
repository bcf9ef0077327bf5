// Ending the program while a statement runs or rows are read, on SQLite and on
// the host stand-in (PostgreSQL): a thread stands in for the one that takes
// the signal (RunningStatements, as Ombrix40MainMod's does), the test's thread
// for the windows'. Every way a statement is run and every way rows are read
// is a row of one table; each must end because of the signal: a statement
// with the driver's cancel, a read before its result's last row, without
// reading it into memory first, a read of rows in hand at its next row, and a
// scan on the server, which nothing but a cancel ends, by the signal's cancel.
// What happened is asserted, never how long it took: bench/odbc/bench_ending
// measures that.
#include "CSVAggr.h"
#include "CrossTabLoader.h"
#include "DriverDateCases.h"
#include "EventWait.h"
#include "OdbcExec.h"
#include "OdbcTestEnv.h"
#include "ThreadCpu.h"
#include "WaitUntilDue.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>
#include <ombRuntime/RunningStatements.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Rows enough that a read that missed the signal reads on to its last row
// long after it (about 5 s to read them all on an idle machine, plain build).
constexpr int kRows = 5000000;
// A statement that runs for many seconds unless cancelled.
constexpr int kLongRows = 30000000;
// A scan on the server (longScanQuery, firstRowsetScanQuery) that ends only
// when it is cancelled: its last row is this far away.
constexpr qint64 kEndless = 1000000000000000LL;

QString rowsQuery(int rows)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "SELECT x, 'row' || x AS z FROM c")
        .arg(rows);
}

// Rows the execute brings at once (the AdoConnection's execute reads two, the
// ODBC classes' a block of the data source's Fetch, 1000), then a first rowset
// whose scan on the server ends only when it is cancelled. Numbers only: every
// column bound, the rowset read in one fetch.
QString firstRowsetScanQuery(int quick)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "SELECT x, x * 2 AS y FROM c WHERE x <= %2 OR x = %3")
        .arg(kEndless)
        .arg(quick)
        .arg(kEndless - 1);
}

// A few blocks of rows at once, then a fetch whose scan on the server ends
// only when it is cancelled.
QString longScanQuery()
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "SELECT x, 'row' || x AS z FROM c WHERE x <= 2500 OR x = %2")
        .arg(kEndless)
        .arg(kEndless - 1);
}

// Rows a way's loop has read so far, for a signal that waits for them.
std::atomic<qint64> g_rowsRead { 0 };

// When a way's signal comes: at an event of the work itself, never after a
// set time, so that a busy machine (the sanitizers, load 30) moves the signal
// with the work. A signal that comes too soon lands elsewhere than the way
// means: in its execute, which is cancelled with the driver's words, or at a
// check before the one the way is there for.
enum class When {
    // The statement is well under way: SQLite's work is the reading thread's,
    // so once that thread has spent kUnderWay of processor time in the way; on
    // the host, once a statement has run on the server for kServerUnderWay.
    StatementRuns,
    // The reading thread has spent kUnderWay of processor time in the way: far
    // more than an execute and a first rowset cost, far less than the rows.
    ReaderBusy,
    // The way's loop has read its first row (g_rowsRead).
    RowsRead,
    // Rows were read and a FETCH has run on the server for kServerUnderWay:
    // the later fetch that scans long, not one of the blocks before it.
    LongFetchRuns,
    // No row was read yet and a FETCH has run on the server for
    // kServerUnderWay: the first fetch, after the execute's rows.
    FirstFetchRuns,
};
constexpr auto kUnderWay = 200ms;
constexpr auto kServerUnderWay = 1s;

// A connection of its own to the host stand-in that asks the server whether
// another session of the database has run one statement for a while: the
// server's own view (pg_stat_activity), as the program's cancel sees it.
class ServerWatch
{
public:
    bool connected() const { return m_db.connected(); }

    // The backend of another session whose statement (a FETCH only, with
    // fetchOnly: psqlODBC sends one behind a savepoint of its own on
    // PostgreSQL itself) has run for at least the time given; 0 when none.
    qint64 runningStatement(bool fetchOnly, std::chrono::milliseconds atLeast)
    {
        // Seconds as numbers: the host's dialect compares no intervals.
        return m_db
            .scalar(
                QStringLiteral("SELECT min(pid) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() AND state = 'active' AND %1"
                               "extract(epoch FROM clock_timestamp()) - extract(epoch FROM query_start) "
                               ">= %2")
                    .arg(fetchOnly ? QStringLiteral("(query ILIKE 'fetch %' OR query ILIKE 'savepoint %;fetch %') AND ")
                                   : QString())
                    .arg(double(atLeast.count()) / 1000.0))
            .toLongLong();
    }

    // The test's own cancel of what the backend runs, for work that nothing
    // else ends.
    void cancel(qint64 backend) { m_db.scalar(QStringLiteral("SELECT pg_cancel_backend(%1)").arg(backend)); }

    // When the backend given began its last statement, by the server's clock:
    // the same answer twice shows that the session was sent nothing between.
    QString lastStatementBegan(qint64 backend)
    {
        return m_db
            .scalar(QStringLiteral("SELECT extract(epoch FROM query_start) FROM pg_stat_activity WHERE pid = %1")
                        .arg(backend))
            .toString();
    }

private:
    OdbcExec m_db { OdbcTestEnv::hostConnectionString() };
};

// The thread that takes the signal: once the work is where its way means
// (due()), it stops the reads and cancels every running execute until the
// work on the test's thread has returned (finish()), as the program's does
// until its window thread is back in its event loop.
class SignalThread
{
public:
    // rescue, where given, ends the work on the server should it still run
    // at the event limit after the signal (a scan that only a cancel ends).
    explicit SignalThread(std::function<bool()> due, std::function<void()> rescue = {})
        : m_thread([this, due = std::move(due), rescue = std::move(rescue)] { run(due, rescue); })
    {
    }
    ~SignalThread() { finish(); }
    SignalThread(const SignalThread &) = delete;
    SignalThread &operator=(const SignalThread &) = delete;

    // Called once the work has returned: the rows the way had read when the
    // reads were stopped (g_rowsRead, read just after), or nothing when no
    // signal came before the work ended.
    std::optional<qint64> finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_finished)
                return m_rowsAtSignal;
            m_finished = true;
        }
        m_changed.notify_all();
        RunningStatements::stopCancelling();
        m_thread.join();
        RunningStatements::allowReading();
        return m_rowsAtSignal;
    }
    // Whether the work still ran at the event limit after the signal, and the
    // test ended it itself.
    bool rescued() const { return m_rescued; }

private:
    void run(const std::function<bool()> &due, const std::function<void()> &rescue)
    {
        std::unique_lock lock(m_mutex);
        if (!waitUntilDue(lock, m_changed, due, [this] { return m_finished; }))
            return;
        RunningStatements::beginCancelling();
        // A row the way was reading as the reads stopped may still count after
        // this: at most one more, where a read stops at its next row.
        m_rowsAtSignal = g_rowsRead.load();
        lock.unlock();
        std::thread cancelling([] { RunningStatements::cancelWhileCancelling(); });
        lock.lock();
        if (!m_changed.wait_for(lock, eventwait::kLimit, [this] { return m_finished; }) && rescue) {
            m_rescued = true;
            lock.unlock();
            rescue();
            lock.lock();
        }
        m_changed.wait(lock, [this] { return m_finished; });
        lock.unlock();
        cancelling.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::atomic<bool> m_rescued { false };
    std::optional<qint64> m_rowsAtSignal;
    std::thread m_thread; // last: started once the rest is set up
};

struct Source
{
    const char *name;
    bool host;
    // PostgreSQL itself, not the host stand-in's front end, with the
    // connection the program opens in generic mode (its data source names no
    // Fetch, so a first rowset holds as many rows as its buffer takes).
    bool generic = false;
};

class EndingTest : public ::testing::TestWithParam<Source>
{
public:
    void SetUp() override
    {
        if (GetParam().host && !OdbcTestEnv::hostAvailable()) {
            if (OdbcTestEnv::hostRequired())
                FAIL() << "the AS/400 host stand-in is not running (devhost/start) but the run requires it";
            GTEST_SKIP() << "no AS/400 host stand-in running: start it with devhost/start, or run scripts/test";
        }
        if (!GetParam().host)
            QFile::remove(OdbcTestEnv::sqliteDatabasePath());
        m_conn = AdoConnection::create();
        m_conn->Open(connectionString());
    }
    void TearDown() override
    {
        if (m_conn && m_conn->State() == adStateOpen)
            m_conn->Close();
        if (!GetParam().host)
            QFile::remove(OdbcTestEnv::sqliteDatabasePath());
    }
    QString connectionString() const
    {
        if (GetParam().generic)
            return genericHostConnectionString(OdbcTestEnv::hostUser(), OdbcTestEnv::hostPassword());
        return GetParam().host ? OdbcTestEnv::hostConnectionString() : OdbcTestEnv::sqliteConnectionString();
    }
    // A table the statement may create: QTEMP's on the host, the job's own.
    QString newTable() const { return GetParam().host ? QStringLiteral("qtemp.ending") : QStringLiteral("ending"); }
    std::shared_ptr<AdoRecordset> open(const QString &sql, int location)
    {
        auto command = AdoCommand::create();
        command->setActiveConnection(m_conn);
        command->setCommandText(sql);
        auto rs = AdoRecordset::create();
        rs->setCursorLocation(location);
        rs->setCacheSize(1000);
        rs->Open(command);
        return rs;
    }
    AdoConnectionPtr m_conn;
};

// A sink that counts, and reads every value as the result window's does.
class CountingSink : public RowSink
{
public:
    explicit CountingSink(bool readAhead)
        : m_readAhead(readAhead)
    {
    }
    void begin(const AdoFields &) override { }
    void row(const ResultRow &) override { g_rowsRead.store(++rows, std::memory_order_relaxed); }
    bool allowsReadAhead() const override { return m_readAhead; }
    qint64 rows = 0;

private:
    bool m_readAhead;
};

// A consumer that takes its time over each row (a slow export target, a
// window that lays out every row): a read's rows in memory, a rowset's, last
// seconds, with no fetch among them.
class SlowSink : public CountingSink
{
public:
    explicit SlowSink(std::chrono::microseconds perRow)
        : CountingSink(false)
        , m_perRow(perRow)
    {
    }
    void row(const ResultRow &r) override
    {
        CountingSink::row(r);
        std::this_thread::sleep_for(m_perRow);
    }

private:
    std::chrono::microseconds m_perRow;
};

class NeverCancelled : public Progress
{
public:
    void step(qint64, qint64) override { }
    bool cancelled() const override { return false; }
};

// What one way of reading did: the rows it read, and whether it stopped by
// the program's end (a cancel, or the error a stopped read raises).
struct Outcome
{
    qint64 rows = -1; // -1: not counted by this way
    bool stopped = false;
    QString error;
};

// The outcome of a read to the end (Fetch Rest and the like): stopped when it ended as cancelled.
Outcome readAllOutcome(ResultCursor &cursor, RowSink &sink, const std::function<qint64()> &rows)
{
    NeverCancelled progress;
    const ResultCursor::ReadResult result = cursor.readAll(sink, progress);
    return Outcome { rows(), result == ResultCursor::ReadResult::Cancelled,
        QStringLiteral("read result %1: %2").arg(int(result)).arg(cursor.failure()) };
}

// The outcome of reading batch after batch: stopped when the cursor failed with the stopped read's error.
Outcome batchesOutcome(const ResultCursor &cursor, qint64 rows)
{
    return Outcome { rows, cursor.failed() && cursor.failure() == RunningStatements::stoppedText(), cursor.failure() };
}

// Every row of the query read ahead on a fetch thread, in blocks of 250, as Fetch Rest and an export run
// read them; a yield interval of 0 leaves the cursor's own.
Outcome readAheadOutcome(EndingTest &t, const QString &query, int yieldInterval)
{
    auto command = AdoCommand::create();
    command->setActiveConnection(t.m_conn);
    command->setCommandText(query);
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->setFetchThread(true);
    rs->Open(command);
    ResultCursor cursor(rs);
    CountingSink sink(true);
    if (yieldInterval > 0)
        cursor.setYieldInterval(yieldInterval);
    return readAllOutcome(cursor, sink, [&] { return sink.rows; });
}

bool isStop(const OmbError &e)
{
    return e.number() == AdoErrorCode::adErrOperationCancelled;
}

// A statement's failure is the driver's cancel (SQLite's interrupt, the
// server's answer to a cancel request, in the host's words on the host), or
// for a first fetch the stopped read's error, which a fetch that fails once
// the program is ending raises.
bool cancelled(const QString &error)
{
    return error.contains(QLatin1String("interrupted"))
        || error.contains(QLatin1String("canceling statement due to user request"))
        || error.contains(
            QLatin1String("SQL0952 Processing of the SQL statement ended: cancelled at the job's request"))
        || error == QLatin1String(RunningStatements::stoppedText());
}

// A way run on a statement of the program's ODBC classes (odbcstmt), on a
// connection of its own to the test's source: work reads or runs and fills the
// outcome; a connection the driver refuses is the way's failure.
Outcome onOdbcStatement(const EndingTest &t, const std::function<void(odbcstmt &, Outcome &)> &work)
{
    const std::shared_ptr<odbcenv> env = odbcenv::create();
    env->Sql_Init();
    const std::shared_ptr<odbccon> con = odbccon::create();
    const bool host = t.GetParam().host;
    const bool connected = t.GetParam().generic
        ? con->DriverConnect(env, nullptr, t.connectionString(), 0)
        : con->Connect(env, host ? OdbcTestEnv::hostDsn() : OdbcTestEnv::sqliteDsn(),
            host ? OdbcTestEnv::hostUser() : QString(), host ? OdbcTestEnv::hostPassword() : QString());
    if (!connected)
        return Outcome { -1, false, QStringLiteral("connect failed: %1").arg(con->VBerr()) };
    Outcome outcome;
    {
        auto s = odbcstmt::create();
        s->Make(con);
        work(*s, outcome);
        s->Free();
    }
    con->Disconnect();
    env->Sql_End();
    return outcome;
}

// The table that makes every row of slowStepOutcome's query slow to step;
// made before the signal is armed: its execute is no read.
void makeSlowStepTables(EndingTest &t)
{
    t.m_conn->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS big AS WITH RECURSIVE c(v) AS (SELECT 1 UNION ALL "
                                     "SELECT v + 1 FROM c WHERE v < 200000) SELECT v FROM c"));
    t.m_conn->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS one (t TEXT)"));
    t.m_conn->Execute(QStringLiteral("DELETE FROM one"));
    t.m_conn->Execute(QStringLiteral("INSERT INTO one VALUES ('row')"));
}

// Rows of a query that SQLite steps slowly, each row a while in the
// stepping, read in blocks of 5000 rows by batches of 248; z is the second
// column's expression.
Outcome slowStepOutcome(EndingTest &t, const QString &z)
{
    auto command = AdoCommand::create();
    command->setActiveConnection(t.m_conn);
    command->setCommandText(
        QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                       "SELECT x, %2, (SELECT count(*) FROM big WHERE v % 7 = x % 7) AS n FROM c")
            .arg(kRows)
            .arg(z));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(5000);
    rs->Open(command);
    ResultCursor cursor(rs);
    CountingSink sink(false);
    while (cursor.readBatch(248, sink) > 0) { }
    return batchesOutcome(cursor, sink.rows);
}

struct Way
{
    const char *name;
    // A statement is cancelled (it fails with the driver's error); a read is
    // stopped (it raises adErrOperationCancelled, or ends as cancelled).
    bool statement;
    When when;
    std::function<Outcome(EndingTest &)> run;
    // Where the way applies: a later fetch that scans long on the server is
    // the host's, whose driver ends it (SQLite's may not be cancelled and
    // steps a row at a time, so a long step there is the end of a read the
    // signal waits for); a fetch made slow by SQLite's own work is SQLite's.
    // PostgreSQL: the host's and PostgreSQL itself in generic mode, the only
    // way that source runs.
    enum class Only { Both, Host, Sqlite, PostgreSQL } only = Only::Both;
    // Set-up that runs before the signal is armed.
    std::function<void(EndingTest &)> prepare = {};
    // A read of rows already in hand, or of a rowset the driver fills a row
    // at a time, stops at its next row: at most this many rows come after
    // the signal (one, the row being read as it came; -1: the way's read
    // stops at its next fetch, or its end would show).
    int mostRowsAfterSignal = -1;
};

} // namespace

// Each way, with the signal while it runs.
class EndingWays : public EndingTest
{
protected:
    void check(const Way &way)
    {
        if (way.prepare)
            way.prepare(*this);
        g_rowsRead = 0;
        const bool host = GetParam().host;
        std::optional<ServerWatch> server;
        if (host
            && (way.when == When::StatementRuns || way.when == When::LongFetchRuns
                || way.when == When::FirstFetchRuns)) {
            server.emplace();
            ASSERT_TRUE(server->connected()) << way.name << ": no connection to watch the server";
        }
        const ThreadCpu reader;
        const auto readerBusy = [&reader] { return reader.used() >= kUnderWay; };
        // The backend whose statement the signal came for, on the host.
        std::atomic<qint64> backend { 0 };
        const auto runs = [&server, &backend](bool fetchOnly) {
            backend = server->runningStatement(fetchOnly, kServerUnderWay);
            return backend > 0;
        };
        std::function<bool()> due;
        switch (way.when) {
        case When::StatementRuns:
            if (host)
                due = [&runs] { return runs(false); };
            else
                due = readerBusy;
            break;
        case When::ReaderBusy:
            due = readerBusy;
            break;
        case When::RowsRead:
            due = [] { return g_rowsRead.load() > 0; };
            break;
        case When::LongFetchRuns:
            due = [&runs] { return g_rowsRead.load() > 0 && runs(true); };
            break;
        case When::FirstFetchRuns:
            due = [&runs] { return g_rowsRead.load() == 0 && runs(true); };
            break;
        }
        // A scan on the host that the signal's cancel did not reach runs on:
        // the test ends it itself at the event limit, and says so below.
        std::function<void()> rescue;
        if (server)
            rescue = [&backend] {
                ServerWatch own;
                own.cancel(backend);
            };
        SignalThread signal(due, rescue);
        Outcome outcome;
        try {
            outcome = way.run(*this);
        } catch (const OmbError &e) {
            outcome.error = e.description();
            outcome.stopped = isStop(e) || way.statement;
        } catch (const std::exception &e) {
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        const std::optional<qint64> rowsAtSignal = signal.finish();
        ASSERT_TRUE(rowsAtSignal) << way.name << ": the work ended before the signal came (or never ran a statement "
                                  << "that ending the program can reach): " << outcome.error.toStdString();
        EXPECT_TRUE(outcome.stopped) << way.name << ": " << outcome.error.toStdString();
        if (way.statement && !outcome.error.isEmpty()) {
            EXPECT_TRUE(cancelled(outcome.error))
                << way.name << ": not the driver's cancel: " << outcome.error.toStdString();
        }
        if (outcome.rows >= 0) {
            EXPECT_GT(outcome.rows, 0) << way.name;
            EXPECT_LT(outcome.rows, kRows) << way.name << ": the read went on to the last row";
        }
        if (way.mostRowsAfterSignal >= 0) {
            EXPECT_LE(g_rowsRead.load() - *rowsAtSignal, way.mostRowsAfterSignal)
                << way.name << ": the read went on through the rows in hand after the signal (" << *rowsAtSignal
                << " rows read before it)";
        }
        // Nothing but a cancel ends a scan on the server: one the work came
        // back from was ended by the signal's, unless the test had to.
        EXPECT_FALSE(signal.rescued()) << way.name << ": the statement on the server still ran long after the signal "
                                       << "(the event limit), and the test cancelled it itself";
        // The connection stays usable: the way out closes it, and the program's next run reads again.
        auto rs = open(QStringLiteral("SELECT 1 AS one FROM (SELECT 1) AS t"), adUseServer);
        EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1) << way.name;
    }
};

namespace {

const Way kWays[] = {
    // The statement kinds: every execute registers, and so does a query's
    // first fetch, where SQLite does a query's work.
    { "AdoCommand runs CREATE TABLE AS", true, When::StatementRuns,
        [](EndingTest &t) {
            auto command = AdoCommand::create();
            command->setActiveConnection(t.m_conn);
            command->setCommandText(QStringLiteral("CREATE TABLE %1 AS ").arg(t.newTable()) + rowsQuery(kLongRows));
            command->Execute();
            return Outcome {};
        } },
    { "odbcstmt executes CREATE TABLE AS", true, When::StatementRuns,
        [](EndingTest &t) {
            return onOdbcStatement(t, [&t](odbcstmt &s, Outcome &outcome) {
                s.Prep(QStringLiteral("CREATE TABLE %1 AS ")
                           .arg(t.GetParam().host ? QStringLiteral("qtemp.ending2") : QStringLiteral("ending2"))
                    + rowsQuery(kLongRows));
                outcome.stopped = !s.Execute();
                outcome.error = s.ErrorDescription();
            });
        } },
    { "a query's first fetch (an aggregate)", true, When::StatementRuns,
        [](EndingTest &t) {
            t.open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                  "SELECT count(*) AS n FROM c")
                       .arg(kLongRows),
                adUseServer);
            return Outcome {};
        } },
    // The reads: each stops at its next fetch.
    { "a client cursor's read (Output XML Recordset)", false, When::ReaderBusy,
        [](EndingTest &t) {
            t.open(rowsQuery(kRows), adUseClient);
            return Outcome {};
        } },
    { "a saved recordset", false, When::ReaderBusy,
        [](EndingTest &t) {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("rows.xml"));
            auto rs = t.open(rowsQuery(kRows), adUseServer);
            Outcome outcome;
            try {
                rs->Save(file);
            } catch (const OmbError &e) {
                outcome.stopped = isStop(e);
                outcome.error = e.description();
            }
            if (QFile::exists(file))
                outcome = { -1, false, QStringLiteral("a file was saved") };
            return outcome;
        } },
    { "reading all rows ahead on a fetch thread (Fetch Rest, an export run)", false, When::RowsRead,
        [](EndingTest &t) { return readAheadOutcome(t, rowsQuery(kRows), 20); } },
    { "the cross-tab's load", false, When::ReaderBusy,
        [](EndingTest &t) {
            ResultCursor cursor(t.open(rowsQuery(kRows), adUseServer));
            CSVAggr aggregator;
            aggregator.Setup(1, 1);
            CrossTabLoader loader(aggregator, { QStringLiteral("z") }, { QStringLiteral("x") });
            return readAllOutcome(cursor, loader, [&] { return loader.rows(); });
        } },
    { "reading in batches (the grid's further batches)", false, When::RowsRead,
        [](EndingTest &t) {
            ResultCursor cursor(t.open(rowsQuery(kRows), adUseServer));
            CountingSink sink(false);
            while (cursor.readBatch(248, sink) > 0) { }
            return batchesOutcome(cursor, sink.rows);
        } },
    { "odbcstmt's rowset fetch loop", false, When::RowsRead,
        [](EndingTest &t) {
            return onOdbcStatement(t, [](odbcstmt &s, Outcome &outcome) {
                outcome.rows = 0;
                s.Prep(rowsQuery(kRows), 100);
                QVariant fetched;
                if (s.Execute())
                    while (s.ExtFetchNext(fetched) && fetched.toInt() > 0)
                        g_rowsRead = outcome.rows += fetched.toInt();
                // Ended before its next rowset, not at the end of the data.
                outcome.stopped = RunningStatements::readingStopped() && s.result() != SQL_NO_DATA;
                outcome.error = QStringLiteral("%1, return code %2").arg(s.VBerr()).arg(s.result());
            });
        } },
    { "odbcstmt's fetch loop", false, When::RowsRead,
        [](EndingTest &t) {
            return onOdbcStatement(t, [](odbcstmt &s, Outcome &outcome) {
                outcome.rows = 0;
                s.Prep(rowsQuery(kRows));
                if (s.Execute())
                    while (s.Fetch())
                        g_rowsRead = ++outcome.rows;
                // The fetch's own failure, before the end of the data (code 100).
                outcome.stopped = s.VBerr() == odbcmodules::errorNumber(11046) && s.result() != SQL_NO_DATA;
                outcome.error = QStringLiteral("%1, return code %2").arg(s.VBerr()).arg(s.result());
            });
        } },
    // Rows read with no fetch among them: each read stops where it is.
    { "reading rows already in memory, slowly (a client cursor's)", false, When::RowsRead,
        [](EndingTest &t) {
            ResultCursor cursor(t.open(rowsQuery(10000), adUseClient));
            SlowSink sink(1ms);
            cursor.setYieldInterval(20);
            return readAllOutcome(cursor, sink, [&] { return sink.rows; });
        } },
    { "reading a rowset a row at a time, slowly (the grid's smallest batches)", false, When::RowsRead,
        [](EndingTest &t) {
            auto command = AdoCommand::create();
            command->setActiveConnection(t.m_conn);
            // Numbers only: every column bound, read a rowset at a time.
            command->setCommandText(
                QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                               "SELECT x, x * 2 AS y FROM c")
                    .arg(kRows));
            auto rs = AdoRecordset::create();
            rs->setCacheSize(1);
            rs->Open(command);
            ResultCursor cursor(rs);
            // A rowset holds a hundred rows or more (SQLite's numbers bound as
            // text), seconds of this consumer's work.
            SlowSink sink(40ms);
            while (cursor.readBatch(1, sink) > 0) { }
            return batchesOutcome(cursor, sink.rows);
        },
        Way::Only::Both, {}, 1 },
    // A rowset that SQLite fills a row at a time (a text value may be longer
    // than its buffer), every row a while in the stepping: the rowset's fetch
    // stops at its next row.
    { "a rowset whose every row is slow to step", false, When::ReaderBusy,
        [](EndingTest &t) { return slowStepOutcome(t, QStringLiteral("'row' || x AS z")); }, Way::Only::Sqlite,
        makeSlowStepTables, 1 },
    // The same with a long text (SQLite's TEXT column, read value by value
    // with SQLGetData): the block stops at its next row.
    { "a block read value by value whose every row is slow to step", false, When::ReaderBusy,
        [](EndingTest &t) { return slowStepOutcome(t, QStringLiteral("(SELECT t FROM one) AS z")); }, Way::Only::Sqlite,
        makeSlowStepTables, 1 },
    // A later fetch (the FETCH of a block on the host) that scans long:
    // ended as it runs, not when it returns.
    { "a server cursor's later fetch that scans long", false, When::LongFetchRuns,
        [](EndingTest &t) {
            ResultCursor cursor(t.open(longScanQuery(), adUseServer));
            CountingSink sink(false);
            while (cursor.readBatch(248, sink) > 0)
                g_rowsRead = sink.rows;
            return batchesOutcome(cursor, sink.rows);
        },
        Way::Only::Host },
    // The first fetch after the execute's rows, which scans long: ended as a
    // later fetch is (SQLCancel does not reach psqlODBC's FETCH).
    { "a server cursor's first fetch that scans long", true, When::FirstFetchRuns,
        [](EndingTest &t) {
            ResultCursor cursor(t.open(firstRowsetScanQuery(2), adUseServer));
            CountingSink sink(false);
            while (cursor.readBatch(4000, sink) > 0)
                g_rowsRead = sink.rows;
            return batchesOutcome(cursor, sink.rows);
        },
        Way::Only::PostgreSQL },
    { "odbcstmt's first rowset fetch that scans long", true, When::FirstFetchRuns,
        [](EndingTest &t) {
            return onOdbcStatement(t, [](odbcstmt &s, Outcome &outcome) {
                s.Prep(firstRowsetScanQuery(1500), 2000);
                QVariant fetched;
                outcome.stopped = s.Execute() && !s.ExtFetchNext(fetched);
                outcome.error
                    = QStringLiteral("%1, return code %2: %3").arg(s.VBerr()).arg(s.result()).arg(s.ErrorDescription());
            });
        },
        Way::Only::Host },
    { "a later fetch that scans long, read ahead on a fetch thread", false, When::LongFetchRuns,
        [](EndingTest &t) { return readAheadOutcome(t, longScanQuery(), 0); }, Way::Only::Host },
    { "odbcstmt's later fetch that scans long", false, When::LongFetchRuns,
        [](EndingTest &t) {
            return onOdbcStatement(t, [](odbcstmt &s, Outcome &outcome) {
                outcome.rows = 0;
                s.Prep(longScanQuery());
                if (s.Execute())
                    while (s.Fetch())
                        g_rowsRead = ++outcome.rows;
                outcome.stopped = s.VBerr() == odbcmodules::errorNumber(11046) && s.result() != SQL_NO_DATA;
                outcome.error = QStringLiteral("%1, return code %2").arg(s.VBerr()).arg(s.result());
            });
        },
        Way::Only::Host },
};

} // namespace

TEST_P(EndingWays, EachWayEndsBecauseOfASignal)
{
    for (const Way &way : kWays) {
        if (way.only == (GetParam().host ? Way::Only::Sqlite : Way::Only::Host)
            || (way.only == Way::Only::PostgreSQL && !GetParam().host)
            || (GetParam().generic && way.only != Way::Only::PostgreSQL))
            continue;
        SCOPED_TRACE(way.name);
        check(way);
        if (HasFatalFailure())
            return;
    }
}

// A read that begins once the program is ending reads no row: a catalog
// read (which is never cancelled, and whose rows the driver holds before its
// first fetch), a read of rows already in memory, and a fetch ahead started
// with a rowset in hand.
TEST_P(EndingWays, AReadThatBeginsOnceEndingReadsNoRow)
{
    auto rs = open(rowsQuery(100), adUseClient);
    // On the host, the server tells whether a fetch ahead was sent.
    std::optional<ServerWatch> server;
    qint64 backend = 0;
    if (GetParam().host) {
        server.emplace();
        ASSERT_TRUE(server->connected()) << "no connection to watch the server";
        backend = open(QStringLiteral("SELECT pg_backend_pid() AS pid FROM (SELECT 1) AS t"), adUseServer)
                      ->Fields()
                      .Item(0)
                      .Value()
                      .toLongLong();
        ASSERT_GT(backend, 0);
    }
    // A rowset of the rows the driver has read with the execute and its
    // first block (of 1000 rows on the host, of what the rowset's buffer
    // takes on PostgreSQL itself); the next scans for many seconds on the server.
    auto scan = open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                    "SELECT x, x * 2 AS y FROM c WHERE x <= 20002 OR x = %2")
                         .arg(kLongRows)
                         .arg(kLongRows - 1),
        adUseServer);
    ASSERT_FALSE(scan->Eof());
    RunningStatements::beginCancelling();
    RunningStatements::stopCancelling();
    struct Allow
    {
        ~Allow() { RunningStatements::allowReading(); }
    } allow;
    try {
        const AdoRecordsetPtr tables = m_conn->OpenSchema(adSchemaTables);
        ADD_FAILURE() << "the catalog was read: " << tables->RecordCount() << " rows";
    } catch (const OmbError &e) {
        EXPECT_TRUE(isStop(e)) << e.description().toStdString();
    }
    ResultCursor cursor(rs);
    CountingSink sink(false);
    NeverCancelled progress;
    EXPECT_EQ(cursor.readAll(sink, progress), ResultCursor::ReadResult::Cancelled);
    EXPECT_EQ(sink.rows, 0);
    // The fetch ahead (on its worker thread) makes no fetch: on the host the
    // session is sent no FETCH, whose scan would hold the toggle for many
    // seconds (on SQLite the next rowset is among the first rows, at hand).
    const QString began = server ? server->lastStatementBegan(backend) : QString();
    if (server) {
        ASSERT_FALSE(began.isEmpty()) << "the server shows no session " << backend;
    }
    scan->setReadAhead(true);
    scan->setReadAhead(false);
    if (server) {
        EXPECT_EQ(server->lastStatementBegan(backend), began) << "a fetch ahead was sent to the server";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, EndingWays,
    ::testing::Values(Source { "SQLite", false }, Source { "Host", true }, Source { "PostgreSQL", true, true }),
    [](const ::testing::TestParamInfo<Source> &s) { return std::string(s.param.name); });
