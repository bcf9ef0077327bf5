#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps what a consumer would: the field names of every read's begin() and
// each row's number and first value.
class RecordingSink : public RowSink
{
public:
    explicit RecordingSink(bool readAhead = false)
        : ahead(readAhead)
    {
    }
    void begin(const AdoFields &fields) override
    {
        QStringList names;
        for (int i = 0; i < fields.Count(); ++i)
            names << fields.Item(i).Name().toLower();
        begins << names;
    }
    void row(const ResultRow &row) override
    {
        numbers << row.number();
        values << row.value(0).toLongLong();
        if (onRow)
            onRow(row);
    }
    bool allowsReadAhead() const override { return ahead; }

    bool ahead = false;
    QList<QStringList> begins;
    QList<qint64> numbers;
    QList<qint64> values;
    std::function<void(const ResultRow &)> onRow;
};

// Records the steps and says stop once `stopWhen` holds.
class ScriptedProgress : public Progress
{
public:
    void step(qint64 done, qint64 total) override { steps << qMakePair(done, total); }
    bool cancelled() const override
    {
        ++questions;
        return stopWhen && stopWhen();
    }

    QList<QPair<qint64, qint64>> steps;
    std::function<bool()> stopWhen;
    mutable int questions = 0;
};

QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> out;
    for (qint64 i = from; i <= to; ++i)
        out << i;
    return out;
}

// Every value of every row as text, and how many threads the process had at
// most while the rows came (a fetch ahead runs on a thread of its own).
class TextSink : public RowSink
{
public:
    explicit TextSink(bool ahead)
        : m_ahead(ahead)
    {
    }
    void begin(const AdoFields &) override { }
    void row(const ResultRow &row) override
    {
        QStringList texts;
        for (int i = 0; i < row.count(); ++i) {
            // As the grid reads them: the text the block gives, else the value.
            QString text;
            if (!row.text(i, text)) {
                const QVariant v = row.value(i);
                text = v.isNull() ? QStringLiteral("<null>") : v.toString();
            }
            texts << text;
        }
        rows << texts.join(QLatin1Char('|'));
        if (row.number() % 97 == 0)
            maxThreads = std::max(maxThreads, threadCount());
    }
    bool allowsReadAhead() const override { return m_ahead; }
    static int threadCount()
    {
        return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

    QStringList rows;
    int maxThreads = 0;

private:
    bool m_ahead;
};

// The row values a cursor over "n from 1 to N" must give: exactly once each, in order.
void expectRows(const RecordingSink &sink, qint64 from, qint64 to)
{
    EXPECT_EQ(sink.values, range(from, to));
    EXPECT_EQ(sink.numbers, range(from, to));
}

class ResultCursorTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.execAll({ "create table t (n integer, s varchar(10))",
            "insert into t with recursive c(x) as (select 1 union all select x + 1 from c "
            "where x < 1000) select x, 'v' || x from c" }))
            << ex.lastError().toStdString();
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }
    void TearDown() override
    {
        if (m_con && m_con->State() == adStateOpen)
            m_con->Close();
        SqliteOdbcTest::TearDown();
    }
    // "many": n from 1 to 20,000, several rowsets of the server cursor.
    void fillMany()
    {
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.execAll({ "create table many (n integer)",
            "insert into many with recursive c(x) as (select 1 union all select x + 1 from c where x < 20000) "
            "select x from c" }))
            << ex.lastError().toStdString();
    }
    std::shared_ptr<ResultCursor> open(
        const QString &sql, long cache, int location = adUseServer, bool fetchThread = false)
    {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->setCursorLocation(location);
        rs->setFetchThread(fetchThread);
        rs->Open(sql, m_con);
        return std::make_shared<ResultCursor>(rs);
    }

    AdoConnectionPtr m_con;
};

} // namespace

TEST_F(ResultCursorTest, BatchesReadOnInOrderAndCountTheRows)
{
    for (long cache : { 1L, 7L, 250L }) {
        SCOPED_TRACE(cache);
        auto cursor = open("select n, s from t order by n", cache);
        EXPECT_EQ(cursor->total(), -1) << "a server cursor does not know its row count";
        EXPECT_TRUE(cursor->moreRows());
        RecordingSink sink;
        const struct
        {
            int asked;
            int read;
            qint64 after;
        } batches[] = { { 0, 0, 0 }, { -3, 0, 0 }, { 1, 1, 1 }, { 49, 49, 50 }, { 700, 700, 750 }, { 400, 250, 1000 },
            { 5, 0, 1000 } };
        int reads = 0;
        for (const auto &b : batches) {
            SCOPED_TRACE(b.asked);
            EXPECT_EQ(cursor->readBatch(b.asked, sink), b.read);
            EXPECT_EQ(cursor->rowsRead(), b.after);
            EXPECT_EQ(cursor->atEnd(), b.after == 1000);
            EXPECT_EQ(cursor->moreRows(), b.after < 1000);
            if (b.read > 0) {
                ++reads;
                EXPECT_EQ(cursor->timings().lastBatchRows, b.read);
                EXPECT_GT(cursor->timings().lastBatch, 0);
            }
        }
        expectRows(sink, 1, 1000);
        // Every read that gave rows began with the fields; reads that gave none did not.
        EXPECT_EQ(sink.begins.size(), reads);
        EXPECT_EQ(sink.begins.first(), QStringList({ "n", "s" }));
        EXPECT_FALSE(cursor->failed());
        EXPECT_GE(cursor->timings().reading, cursor->timings().lastBatch);
    }
}

TEST_F(ResultCursorTest, EmptyClosedAndClientResults)
{
    RecordingSink sink;
    ScriptedProgress progress;
    auto empty = open("select n from t where n < 0", 20);
    EXPECT_TRUE(empty->atEnd());
    EXPECT_FALSE(empty->moreRows());
    EXPECT_EQ(empty->readBatch(10, sink), 0);
    EXPECT_EQ(empty->readAll(sink, progress), ResultCursor::ReadResult::Complete);
    EXPECT_TRUE(sink.begins.isEmpty());
    EXPECT_TRUE(sink.numbers.isEmpty());

    // A recordset that never opened (a statement without rows) and no recordset at all.
    for (const auto &cursor :
        { std::make_shared<ResultCursor>(AdoRecordset::create()), std::make_shared<ResultCursor>(nullptr) }) {
        EXPECT_TRUE(cursor->atEnd());
        EXPECT_FALSE(cursor->failed());
        EXPECT_EQ(cursor->readBatch(10, sink), 0);
        EXPECT_EQ(cursor->fields().Count(), 0);
    }

    // A client cursor knows its count, and the steps report it.
    auto client = open("select n from t where n <= 300 order by n", 50, adUseClient);
    EXPECT_EQ(client->total(), 300);
    ScriptedProgress counted;
    EXPECT_EQ(client->readAll(sink, counted), ResultCursor::ReadResult::Complete);
    expectRows(sink, 1, 300);
    EXPECT_EQ(counted.steps.first(), qMakePair(qint64(0), qint64(300)));
    EXPECT_EQ(counted.steps.last(), qMakePair(qint64(300), qint64(300)));
}

TEST_F(ResultCursorTest, ReadAllStepsYieldsAndReadsTheRest)
{
    auto cursor = open("select n from t order by n", 250);
    RecordingSink sink;
    ASSERT_EQ(cursor->readBatch(150, sink), 150);
    qint64 announced = -1;
    int yields = 0;
    QObject::connect(cursor.get(), &ResultCursor::advanced, [&](qint64 rows) { announced = rows; });
    QObject::connect(cursor.get(), &ResultCursor::yielded, [&] {
        ++yields;
        EXPECT_TRUE(cursor->reading());
    });
    // Events of the program run while the read yields.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });

    ScriptedProgress progress;
    cursor->setYieldInterval(0);
    EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Complete);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(yields, 850);
    // Asked once before the first row, then after every yield.
    EXPECT_EQ(progress.questions, 1 + 850);
    EXPECT_EQ(announced, 1000);
    EXPECT_FALSE(cursor->reading());
    EXPECT_TRUE(cursor->atEnd());
    expectRows(sink, 1, 1000);
    // A step where the read starts, then one every hundred rows.
    QList<QPair<qint64, qint64>> steps = { { 150, -1 } };
    for (qint64 n = 200; n <= 1000; n += ResultCursor::StepRows)
        steps << qMakePair(n, qint64(-1));
    EXPECT_EQ(progress.steps, steps);

    // At the end: nothing is read, the read is complete.
    EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Complete);
    EXPECT_EQ(sink.values.size(), 1000);
}

TEST_F(ResultCursorTest, CancelStopsAtTheYieldAndTheRestCanStillBeRead)
{
    // Rows read when the progress starts saying stop; 0: before the first row.
    for (qint64 cancelAt : { 0, 1, 400, 999 }) {
        SCOPED_TRACE(cancelAt);
        auto cursor = open("select n from t order by n", 100);
        cursor->setYieldInterval(0);
        RecordingSink sink;
        ScriptedProgress stopping;
        stopping.stopWhen = [&] { return cursor->rowsRead() >= cancelAt; };
        EXPECT_EQ(cursor->readAll(sink, stopping), ResultCursor::ReadResult::Cancelled);
        EXPECT_EQ(cursor->rowsRead(), cancelAt);
        const qint64 stoppedAt = cursor->rowsRead();
        EXPECT_EQ(sink.values.size(), stoppedAt) << "no row after the stop";
        EXPECT_TRUE(cursor->moreRows());
        EXPECT_FALSE(cursor->failed());

        ScriptedProgress going;
        EXPECT_EQ(cursor->readAll(sink, going), ResultCursor::ReadResult::Complete);
        expectRows(sink, 1, 1000);
        EXPECT_EQ(going.steps.first().first, stoppedAt);
    }
}

TEST_F(ResultCursorTest, ASecondReadWhileOneYieldsIsRefused)
{
    auto cursor = open("select n from t order by n", 50);
    cursor->setYieldInterval(0);
    RecordingSink sink;
    RecordingSink intruder;
    ScriptedProgress progress;
    int refused = 0;
    QObject::connect(cursor.get(), &ResultCursor::yielded, [&] {
        if (cursor->rowsRead() % 97 != 0)
            return;
        ScriptedProgress other;
        EXPECT_EQ(cursor->readAll(intruder, other), ResultCursor::ReadResult::Refused);
        EXPECT_EQ(cursor->readBatch(10, intruder), 0);
        EXPECT_TRUE(other.steps.isEmpty());
        ++refused;
    });
    EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Complete);
    EXPECT_EQ(refused, 1000 / 97);
    EXPECT_TRUE(intruder.begins.isEmpty());
    EXPECT_TRUE(intruder.numbers.isEmpty());
    expectRows(sink, 1, 1000);

    // A batch read whose sink starts another read refuses it too.
    auto second = open("select n from t order by n", 50);
    RecordingSink nested;
    nested.onRow = [&](const ResultRow &) { EXPECT_EQ(second->readBatch(5, intruder), 0); };
    EXPECT_EQ(second->readBatch(20, nested), 20);
    EXPECT_TRUE(intruder.numbers.isEmpty());
}

TEST_F(ResultCursorTest, AClosedConnectionIsAFailureNeverTheEnd)
{
    // Closed between reads, and closed while the read of all rows yields, with
    // and without the next rows fetched ahead.
    for (const auto &[duringReadAll, ahead] :
        { std::pair(false, false), std::pair(true, false), std::pair(true, true) }) {
        SCOPED_TRACE(testing::Message() << "during read-all " << duringReadAll << ", ahead " << ahead);
        if (m_con->State() != adStateOpen)
            m_con->Open(connectionString());
        auto cursor = open("select n from t order by n", 10);
        RecordingSink sink;
        sink.ahead = ahead;
        ScriptedProgress progress;
        ASSERT_EQ(cursor->readBatch(25, sink), 25);
        if (duringReadAll) {
            cursor->setYieldInterval(0);
            QObject::connect(cursor.get(), &ResultCursor::yielded, [&] {
                if (cursor->rowsRead() == 400)
                    m_con->Close();
            });
            EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Failed);
        } else {
            m_con->Close();
            cursor->readBatch(1000, sink);
        }
        EXPECT_TRUE(cursor->failed());
        EXPECT_FALSE(cursor->atEnd());
        EXPECT_FALSE(cursor->moreRows());
        EXPECT_FALSE(cursor->failure().isEmpty());
        EXPECT_LT(cursor->rowsRead(), 1000);
        // The rows read before the failure stay read.
        expectRows(sink, 1, cursor->rowsRead());
        EXPECT_THROW(cursor->rethrowFailure(), std::exception);

        // Nothing more is read, and a read of all rows never calls it complete.
        const qint64 rows = cursor->rowsRead();
        EXPECT_EQ(cursor->readBatch(10, sink), 0);
        EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Failed);
        EXPECT_EQ(cursor->rowsRead(), rows);
    }
}

TEST_F(ResultCursorTest, AConnectionClosedAndOpenedAgainIsAFailureToo)
{
    // A recycle: closed and opened again, the connection looks open when the cursor reads on.
    for (bool checkFirst : { true, false }) {
        SCOPED_TRACE(checkFirst);
        auto cursor = open("select n from t order by n", 10);
        RecordingSink sink;
        ASSERT_EQ(cursor->readBatch(10, sink), 10);
        EXPECT_FALSE(cursor->checkRowsLost());
        m_con->Close();
        m_con->Open(connectionString());
        if (checkFirst) {
            // Told without a read.
            EXPECT_TRUE(cursor->checkRowsLost());
            EXPECT_EQ(cursor->rowsRead(), 10);
        } else {
            cursor->readBatch(1000, sink);
        }
        EXPECT_TRUE(cursor->failed());
        EXPECT_FALSE(cursor->atEnd());
        EXPECT_FALSE(cursor->moreRows());
        EXPECT_LT(cursor->rowsRead(), 1000);
        expectRows(sink, 1, cursor->rowsRead());
    }
    // A cursor read to its end lost nothing.
    auto whole = open("select n from t where n <= 5 order by n", 10);
    RecordingSink sink;
    EXPECT_EQ(whole->readBatch(100, sink), 5);
    m_con->Close();
    m_con->Open(connectionString());
    EXPECT_FALSE(whole->checkRowsLost());
    EXPECT_TRUE(whole->atEnd());
}

// --- PostgreSQL through the AS/400 host stand-in

namespace {

class ResultCursorHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }
    void TearDown() override
    {
        if (m_con && m_con->State() == adStateOpen)
            m_con->Close();
    }
    std::shared_ptr<ResultCursor> openSql(const QString &sql, long cache, bool fetchThread = false)
    {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->setFetchThread(fetchThread);
        rs->Open(sql, m_con);
        return std::make_shared<ResultCursor>(rs);
    }
    std::shared_ptr<ResultCursor> open(const AdoConnectionPtr &con, qint64 rows, long cache)
    {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->Open(QStringLiteral("select g as n from generate_series(1, %1) as x(g) order by g").arg(rows), con);
        return std::make_shared<ResultCursor>(rs);
    }

    AdoConnectionPtr m_con;
};

} // namespace

TEST_F(ResultCursorHostTest, BatchesAndReadAllWithCancel)
{
    auto cursor = open(m_con, 5000, 100);
    RecordingSink sink;
    EXPECT_EQ(cursor->readBatch(99, sink), 99);
    EXPECT_EQ(cursor->readBatch(98, sink), 98);
    cursor->setYieldInterval(0);
    ScriptedProgress stopping;
    stopping.stopWhen = [&] { return cursor->rowsRead() == 2000; };
    EXPECT_EQ(cursor->readAll(sink, stopping), ResultCursor::ReadResult::Cancelled);
    EXPECT_EQ(cursor->rowsRead(), 2000);
    EXPECT_TRUE(cursor->moreRows());
    ScriptedProgress going;
    cursor->setYieldInterval(20);
    EXPECT_EQ(cursor->readAll(sink, going), ResultCursor::ReadResult::Complete);
    expectRows(sink, 1, 5000);
    EXPECT_TRUE(cursor->atEnd());
}

TEST_F(ResultCursorHostTest, AServerSessionEndedUnderTheReadIsAFailure)
{
    for (bool ahead : { false, true }) {
        SCOPED_TRACE(ahead);
        auto victim = AdoConnection::create();
        victim->Open(connectionString());
        const int pid = victim->Execute(QStringLiteral("select pg_backend_pid()"))->Fields().Item(0).Value().toInt();
        ASSERT_GT(pid, 0);
        auto cursor = open(victim, 200000, 50);
        RecordingSink sink;
        sink.ahead = ahead;
        ASSERT_EQ(cursor->readBatch(120, sink), 120);

        ScriptedProgress progress;
        cursor->setYieldInterval(0);
        bool terminated = false;
        QObject::connect(cursor.get(), &ResultCursor::yielded, [&] {
            if (cursor->rowsRead() == 300 && !terminated) {
                m_con->Execute(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
                terminated = true;
            }
        });
        EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Failed);
        EXPECT_TRUE(terminated);
        EXPECT_TRUE(cursor->failed());
        EXPECT_FALSE(cursor->failure().isEmpty());
        EXPECT_FALSE(cursor->atEnd());
        EXPECT_FALSE(cursor->moreRows());
        EXPECT_GE(cursor->rowsRead(), 300);
        EXPECT_LT(cursor->rowsRead(), 200000);
        expectRows(sink, 1, cursor->rowsRead());

        const qint64 rows = cursor->rowsRead();
        EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Failed);
        EXPECT_EQ(cursor->readBatch(10, sink), 0);
        EXPECT_EQ(cursor->rowsRead(), rows);
        try {
            victim->Close();
        } catch (...) {
            // the session is gone already
        }
    }
}

// --- reading ahead: the next rowset fetched on a second thread during readAll

namespace {

struct AheadCase
{
    long cache;
    int firstBatch;
    int yieldMs;
};
const AheadCase kAheadCases[] = { { 1, 0, 20 }, { 10, 3, 0 }, { 250, 249, 20 }, { 1000, 5, 0 }, { 6000, 1, 20 } };
// Rows enough for several rowsets of narrow rows.
constexpr int kAheadRows = 15000;

// Reads a cursor as the result window does (a first batch, then all the
// rest), with or without fetching ahead; the sink gets every row.
ResultCursor::ReadResult readThrough(ResultCursor &cursor, const AheadCase &c, TextSink &sink)
{
    cursor.readBatch(c.firstBatch, sink);
    cursor.setYieldInterval(c.yieldMs);
    ScriptedProgress progress;
    return cursor.readAll(sink, progress);
}

// Every case read ahead gives exactly the rows read without it, and a second
// thread did the fetching; with every rowset fetched on that thread, the first
// too, as well.
using OpenAhead = std::function<std::shared_ptr<ResultCursor>(long cache, bool fetchThread)>;
void expectSameRowsAhead(const OpenAhead &open, int rows)
{
    TextSink plain(false);
    {
        auto cursor = open(1, false);
        ASSERT_EQ(readThrough(*cursor, { 1, 0, 20 }, plain), ResultCursor::ReadResult::Complete);
    }
    ASSERT_EQ(plain.rows.size(), rows);
    for (const AheadCase &c : kAheadCases) {
        const bool fetchThread = c.cache % 2 == 0;
        SCOPED_TRACE(testing::Message() << "cache " << c.cache << ", first batch " << c.firstBatch << ", yield "
                                        << c.yieldMs << (fetchThread ? ", fetch thread" : ""));
        const int threadsBefore = TextSink::threadCount();
        auto cursor = open(c.cache, fetchThread);
        TextSink ahead(true);
        EXPECT_EQ(readThrough(*cursor, c, ahead), ResultCursor::ReadResult::Complete);
        EXPECT_EQ(cursor->rowsRead(), rows);
        EXPECT_TRUE(cursor->atEnd());
        EXPECT_FALSE(cursor->failed());
        EXPECT_EQ(ahead.rows, plain.rows);
        EXPECT_GT(ahead.maxThreads, threadsBefore);
    }
}

// A result that fails at one row in the middle: read ahead, it fails where it
// fails without, with the same rows before it and the same text.
void expectSameFailureAhead(const std::function<std::shared_ptr<ResultCursor>(bool fetchThread)> &open, int atLeast)
{
    TextSink plain(false);
    auto plainCursor = open(false);
    EXPECT_EQ(readThrough(*plainCursor, { 250, 10, 20 }, plain), ResultCursor::ReadResult::Failed);
    ASSERT_TRUE(plainCursor->failed());
    // Past the first rowset, so that the failing fetch is one read ahead.
    EXPECT_GE(plainCursor->rowsRead(), atLeast);
    for (int yieldMs : { 0, 20 }) {
        // Every rowset fetched on the second thread in one of them.
        const bool fetchThread = yieldMs == 0;
        SCOPED_TRACE(yieldMs);
        TextSink ahead(true);
        auto cursor = open(fetchThread);
        EXPECT_EQ(readThrough(*cursor, { 250, 10, yieldMs }, ahead), ResultCursor::ReadResult::Failed);
        EXPECT_TRUE(cursor->failed());
        EXPECT_FALSE(cursor->atEnd());
        EXPECT_EQ(cursor->failure(), plainCursor->failure());
        EXPECT_EQ(cursor->rowsRead(), plainCursor->rowsRead());
        EXPECT_EQ(ahead.rows, plain.rows);
        EXPECT_THROW(cursor->rethrowFailure(), OmbError);
        // Failed is final, with or without reading ahead.
        ScriptedProgress progress;
        EXPECT_EQ(cursor->readAll(ahead, progress), ResultCursor::ReadResult::Failed);
        EXPECT_EQ(cursor->rowsRead(), plainCursor->rowsRead());
    }
}

} // namespace

TEST_F(ResultCursorTest, ReadAheadGivesEveryValueOnceInOrder)
{
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table mixed (n integer, s varchar(20), d double, dt date, num numeric(12,2))",
        "insert into mixed with recursive c(x) as (select 1 union all select x + 1 from c where x < 15000) "
        "select x, case when x % 13 = 0 then null else 'v' || x end, x * 0.5, date('2000-01-01', '+' || x || "
        "' days'), x * 1.25 from c" }))
        << ex.lastError().toStdString();
    expectSameRowsAhead(
        [&](long cache, bool fetchThread) {
            return open("select n, s, d, dt, num from mixed order by n", cache, adUseServer, fetchThread);
        },
        kAheadRows);
    TextSink plain(false);
    auto cursor = open("select n, s, d, dt, num from mixed order by n", 1);
    cursor->readBatch(13, plain);
    EXPECT_EQ(plain.rows.first(), QStringLiteral("1|v1|0.5|2000-01-02|1.25"));
    EXPECT_EQ(plain.rows.last(), QStringLiteral("13|<null>|6.5|2000-01-14|16.25"));
}

TEST_F(ResultCursorTest, ReadAheadStopsWhereTheFetchFails)
{
    ASSERT_NO_FATAL_FAILURE(fillMany());
    // abs() of the smallest integer overflows: SQLite fails that row's step.
    expectSameFailureAhead(
        [&](bool fetchThread) {
            return open("select n, case when n = 14000 then abs(-9223372036854775807 - 1) else n end from many", 250,
                adUseServer, fetchThread);
        },
        10000);
}

TEST_F(ResultCursorTest, RowsReadAheadAreKeptForTheNextRead)
{
    // Cancelled at a yield with the next rowset fetched ahead: a batch read
    // after it, and a second read of all, get those rows and no other.
    ASSERT_NO_FATAL_FAILURE(fillMany());
    auto cursor = open("select n from many order by n", 10);
    RecordingSink sink(true);
    cursor->setYieldInterval(0);
    ScriptedProgress stopping;
    stopping.stopWhen = [&] { return cursor->rowsRead() == 5; };
    EXPECT_EQ(cursor->readAll(sink, stopping), ResultCursor::ReadResult::Cancelled);
    EXPECT_EQ(cursor->readBatch(6000, sink), 6000);
    ScriptedProgress going;
    EXPECT_EQ(cursor->readAll(sink, going), ResultCursor::ReadResult::Complete);
    expectRows(sink, 1, 20000);
    EXPECT_TRUE(cursor->atEnd());
}

TEST_F(ResultCursorHostTest, ReadAheadGivesEveryValueOnceInOrder)
{
    expectSameRowsAhead(
        [&](long cache, bool fetchThread) {
            return openSql(QStringLiteral("select g, case when g % 13 = 0 then null else ('v' || g)::varchar(20) end, "
                                          "g * 0.5::float8, date '2000-01-01' + g, (g * 1.25)::numeric(12, 2) "
                                          "from generate_series(1, 15000) as x(g) order by g"),
                cache, fetchThread);
        },
        kAheadRows);
}

TEST_F(ResultCursorHostTest, ReadAheadStopsWhereTheFetchFails)
{
    expectSameFailureAhead(
        [&](bool fetchThread) {
            return openSql(
                QStringLiteral("select g, 10 / (14000 - g) from generate_series(1, 20000) as x(g)"), 250, fetchThread);
        },
        10000);
}

TEST_F(ResultCursorTest, ReadingAheadStillYieldsWithinTwoIntervals)
{
    // A slow consumer: the read lasts many yield intervals, and a rowset (a
    // narrow one holds thousands of rows) several. Reading ahead, a yield that
    // comes due waits for the end of the rowset in hand, but no longer than
    // one interval more; between yields no fetch is in flight. Counted in rows,
    // not measured: the consumer pauses at least 1 ms every 20 rows, so two
    // intervals have always passed within 40 such pauses, however busy the
    // machine (a busy one only makes the yields come after fewer rows).
    ASSERT_NO_FATAL_FAILURE(fillMany());
    auto cursor = open("select n from many order by n", 250);
    constexpr int pauseEvery = 20;
    RecordingSink sink(true);
    sink.onRow = [](const ResultRow &row) {
        if (row.number() % pauseEvery == 0)
            QThread::usleep(1000);
    };
    constexpr int interval = 20;
    cursor->setYieldInterval(interval);
    // The rows of two intervals' pauses, then to the next pause and the next
    // row at which the cursor reads its clock.
    constexpr qint64 mostRows = 2 * interval * pauseEvery + pauseEvery + ResultCursor::ClockRows;
    qint64 last = 0, longest = 0;
    int yields = 0;
    QObject::connect(cursor.get(), &ResultCursor::yielded, [&] {
        ++yields;
        longest = std::max(longest, cursor->rowsRead() - last);
        EXPECT_FALSE(cursor->recordset()->readsAhead()); // paused while the event loop runs
        last = cursor->rowsRead();
    });
    ScriptedProgress progress;
    EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Complete);
    expectRows(sink, 1, 20000);
    EXPECT_GE(yields, 20000 / mostRows);
    EXPECT_LE(longest, mostRows) << "a yield waited for the end of a rowset";
}

TEST_F(ResultCursorTest, ValuesLongerThanTheirDeclaredSizeComeWholeReadAheadOrNot)
{
    // SQLite keeps what it is given whatever the declared size. Every value
    // is longer than its column's buffer; one row in 500 holds a value of
    // several of the reader's 16 KiB pieces (70,000 characters and bytes), in
    // a rowset that is not the last for every cache size. One in 50 read ten
    // times as many long values for nothing more, a third of the test's time
    // under the sanitizers.
    const int rows = 9000;
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ "create table wide (n integer, s varchar(5), b blob(4))",
        "insert into wide with recursive c(x) as (select 1 union all select x + 1 from c where x < 9000) "
        "select x, v, cast(v as blob) from (select x, case when x % 3 = 0 then null else 'r' || x || ':' || "
        "hex(zeroblob(case when x % 500 = 2 then 35000 else (x % 4) * 200 + 1 end)) end as v from c)" }))
        << ex.lastError().toStdString();
    QStringList expected;
    for (int n = 1; n <= rows; ++n) {
        const int length = n % 500 == 2 ? 35000 : (n % 4) * 200 + 1;
        const QString v = n % 3 == 0 ? QStringLiteral("<null>")
                                     : QStringLiteral("r%1:").arg(n) + QString(2 * length, QLatin1Char('0'));
        expected << QStringLiteral("%1|%2|%2").arg(n).arg(v);
    }
    for (const AheadCase &c : kAheadCases) {
        for (bool ahead : { false, true }) {
            // Every rowset fetched on the second thread, the first too, in some.
            const bool fetchThread = ahead && c.cache % 2 == 0;
            SCOPED_TRACE(testing::Message()
                << "cache " << c.cache << (ahead ? ", read ahead" : "") << (fetchThread ? ", fetch thread" : ""));
            auto cursor = open("select n, s, b from wide order by n", c.cache, adUseServer, fetchThread);
            TextSink sink(ahead);
            cursor->readBatch(c.firstBatch, sink);
            ScriptedProgress progress;
            EXPECT_EQ(cursor->readAll(sink, progress), ResultCursor::ReadResult::Complete);
            EXPECT_FALSE(cursor->failed());
            ASSERT_EQ(sink.rows.size(), rows);
            for (int i = 0; i < rows; ++i)
                ASSERT_EQ(sink.rows[i], expected[i]) << "row " << i + 1;
        }
    }
}
