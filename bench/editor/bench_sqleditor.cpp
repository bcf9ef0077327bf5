// bench_sqleditor [statements [nosync|sync [rounds]]]
// 1. Splits a script of about 1 MB (10,000 statements) and one of about 10 MB
//    (100,000 statements) as the editor does (editor line breaks to CR LF, then
//    the scan), both in turn over seven rounds; the larger must take at most 11
//    times as long (the median of the rounds' ratios).
// 2. Runs "all from the cursor" over short inserts (default 60,000) in an
//    offscreen SQL editor on a SQLite file, against the same inserts executed
//    one by one on the same ADO connection, and each through a statement runner
//    of its own. With disk syncs (shown; "nosync" leaves it out) and without
//    them at 1,000 statements and at the full count: without syncs the editor's
//    cost per statement must stay within 1.25x of its cost at 1,000 (median of
//    `rounds` interleaved rounds, default 3).
// Exits non-zero when a target is missed.
#include "BenchRounds.h"
#include "CodeEditor.h"
#include "SQLPrs1.h"
#include "SQLStmtRunner.h"
#include "frmDocument.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "BenchScript.h"
#include <algorithm>

#include <cstdio>
#include <vector>

namespace {

double splitSeconds(const QString &editorText, int expected)
{
    SQLPrs1 p;
    QElapsedTimer t;
    t.start();
    p.ScanScript(SQLPrs1::fromEditorText(editorText));
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (p.Statements.size() != expected || !p.AllErrors.isEmpty()) {
        std::fprintf(stderr, "split gave %lld statements, %lld errors\n", (long long)p.Statements.size(),
            (long long)p.AllErrors.size());
        return -1;
    }
    return s;
}

bool benchSplitter()
{
    const QString small = benchScript(10000);
    const QString large = benchScript(100000);
    // Both sizes in turn, seven rounds, the ratio taken within each round.
    std::vector<double> smallTimes, largeTimes, ratios;
    for (int round = 0; round < 7; ++round) {
        const double ts = splitSeconds(small, 10000);
        const double tl = splitSeconds(large, 100000);
        if (ts < 0 || tl < 0)
            return false;
        smallTimes.push_back(ts);
        largeTimes.push_back(tl);
        ratios.push_back(tl / ts);
    }
    const double ratio = ombbench::spread(ratios).median;
    std::printf("splitter, 7 rounds, median (min-max), load %s: %.2f MB in %s s, %.2f MB in %s s; 10x text took %s "
                "x time (target <= 11)\n",
        qPrintable(ombbench::loadAverage()), double(small.size()) / 1e6,
        qPrintable(ombbench::spreadText(smallTimes, 4)), double(large.size()) / 1e6,
        qPrintable(ombbench::spreadText(largeTimes, 4)), qPrintable(ombbench::spreadText(ratios, 2)));
    return ratio <= 11.0;
}

struct BatchTimes
{
    double plain = 0;
    double runner = 0;
    double window = 0;
    int ticks = 0;
    bool complete = false;
};

// The same inserts three ways on one connection: executed in a plain loop, each
// through its own statement runner, and as "all from the cursor" in the editor.
BatchTimes timeBatch(int statements, bool durable)
{
    BatchTimes times;
    const QString path = QDir::tempPath() + QStringLiteral("/ombrix-bench-sqleditor.db");
    QFile::remove(path);
    const AdoConnectionPtr MainConnection = AdoConnection::create();
    Session::instance().setMainConnection(MainConnection);
    MainConnection->Open(QStringLiteral("Driver=SQLite3;Database=%1").arg(path));
    if (!durable) {
        // Without disk syncs what is left is the work around each statement.
        MainConnection->Execute(QStringLiteral("PRAGMA synchronous=OFF"));
        MainConnection->Execute(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    }
    MainConnection->Execute(QStringLiteral("create table t (a integer)"));
    QStringList lines;
    for (int i = 0; i < statements; ++i)
        lines << QStringLiteral("insert into t values (%1);").arg(i);
    MainConnection->Execute(QStringLiteral("insert into t values (-1)"));

    QElapsedTimer t;
    t.start();
    for (const QString &l : std::as_const(lines))
        MainConnection->Execute(l.chopped(1));
    times.plain = double(t.nsecsElapsed()) / 1e9;

    if (!durable) {
        t.restart();
        for (const QString &l : std::as_const(lines)) {
            auto r = SQLStmtRunner::create();
            r->RunStatement(l.chopped(1), MainConnection, true);
        }
        times.runner = double(t.nsecsElapsed()) / 1e9;
    }
    MainConnection->Execute(QStringLiteral("delete from t"));

    auto *doc = new frmDocument;
    doc->show();
    doc->editor()->setText(lines.join(QLatin1Char('\n')));
    doc->editor()->setCaret(0, 0);
    QApplication::processEvents();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&times] { ++times.ticks; });
    timer.start(10);
    t.restart();
    doc->ExecuteAllFromPos();
    times.window = double(t.nsecsElapsed()) / 1e9;
    timer.stop();

    const int rows
        = MainConnection->Execute(QStringLiteral("select count(*) from t"))->Fields().Item(0).Value().toInt();
    times.complete
        = rows == statements && doc->history().cellText(doc->history().rowCount() - 1, 1) == QLatin1String("End Batch");
    delete doc;
    MainConnection->Close();
    Session::instance().setMainConnection(nullptr);
    QFile::remove(path);
    return times;
}

bool benchBatch(int statements, bool withDisk, int rounds)
{
    // What a user gets: every insert commits to disk. Shown, not a target: the
    // disk's syncs dominate it and vary from machine to machine.
    if (withDisk) {
        const BatchTimes d = timeBatch(statements, true);
        std::printf("batch: %d inserts with disk syncs, plain loop %.3f s, all from the cursor %.3f s: %.2fx; "
                    "%d timer ticks while it ran%s\n",
            statements, d.plain, d.window, d.window / d.plain, d.ticks, d.complete ? "" : "; BATCH INCOMPLETE");
        if (!d.complete || d.ticks == 0)
            return false;
    }
    // The target, without disk syncs: what the editor adds per statement stays
    // the same from 1,000 statements to the full script (nothing grows with the
    // text), within 1.25x.
    // 1,000 statements and the full count in turn, `rounds` times; the ratio within each round.
    const auto perStatement = [](int n) {
        const BatchTimes f = timeBatch(n, false);
        const double us = 1e6 / n;
        std::printf("per statement without disk syncs, %d statements: plain %.1f us, own runner each %.1f us, "
                    "all from the cursor %.1f us%s\n",
            n, f.plain * us, f.runner * us, f.window * us, f.complete ? "" : "; BATCH INCOMPLETE");
        return f.complete ? f.window * us : -1.0;
    };
    std::vector<double> smalls, larges, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double small = perStatement(1000);
        const double large = statements > 1000 ? perStatement(statements) : small;
        if (small <= 0 || large <= 0)
            return false;
        smalls.push_back(small);
        larges.push_back(large);
        ratios.push_back(large / small);
    }
    std::printf("all from the cursor, %d rounds, median (min-max), load %s: %s us per statement at %d statements "
                "against %s us at 1,000: %s x (target <= 1.25)\n",
        rounds, qPrintable(ombbench::loadAverage()), qPrintable(ombbench::spreadText(larges, 1)), statements,
        qPrintable(ombbench::spreadText(smalls, 1)), qPrintable(ombbench::spreadText(ratios, 2)));
    return ombbench::spread(ratios).median <= 1.25;
}

} // namespace

int main(int argc, char **argv)
{
    prepareEditorBench();
    QApplication app(argc, argv);
    const int statements = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60000;
    const bool splitOk = benchSplitter();
    // "nosync" as the second argument leaves out the slow run with disk syncs.
    const bool withDisk = !(argc > 2 && QByteArray(argv[2]) == "nosync");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const bool batchOk = benchBatch(statements, withDisk, rounds);
    std::printf("%s\n", splitOk && batchOk ? "all targets met" : "TARGET MISSED");
    return splitOk && batchOk ? 0 : 1;
}
