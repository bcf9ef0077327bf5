// How long the program's end takes to reach work that runs when the signal
// comes: from the signal (the reads stopped, every running statement
// cancelled, as the program's signal thread does) to the work's return, in
// wall time and in processor time of the whole process (the signal thread's
// cancels, on the host a connection of their own, included). The tests
// (tests/odbc/tst_odbc_ending) assert only that each way ends because of the
// signal; these are the speeds.
//
// usage: bench_ending compare [rounds] [other-program]
//        bench_ending run sqlite|host batches|execute|scan
//   compare runs every way on SQLite and on the host stand-in (found through
//   OMBRIX_HOST_DIR, as the tests find it; the host's ways are left out when
//   none runs), each in a child process of its own, `rounds` times (default
//   5); with other-program (the same benchmark built from another commit) the
//   two alternate in every round, the other first, and both are reported.
// The ways: batches reads a long result in the grid's batches of 248 rows
// (stopped at its next fetch); execute runs CREATE TABLE AS over 30 million
// rows (SQLCancel: SQLite's interrupt, PostgreSQL's cancel request); scan, on
// the host only, reads a result whose FETCH scans on the server for a row it
// never finds (ended by the cancel, as the program ends one).
#include "BenchRounds.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>
#include <ombRuntime/RunningStatements.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 5000000;
constexpr int kLongRows = 30000000;
constexpr qint64 kEndless = 1000000000000000LL;

std::atomic<qint64> g_rowsRead { 0 };

QString rowsQuery(int rows)
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                          "SELECT x, 'row' || x AS z FROM c")
        .arg(rows);
}

QString connectionString(const QString &source, const QString &folder)
{
    if (source == QLatin1String("sqlite"))
        return QStringLiteral("Driver=SQLite3;Database=%1/ending.db").arg(folder);
    const auto env = ombbench::hostEnv();
    qputenv("ODBCINI", env.value(QStringLiteral("OMBRIX_HOST_ODBCINI")).toLocal8Bit());
    return QStringLiteral("DSN=%1;UID=%2;PWD=%3")
        .arg(env.value(QStringLiteral("OMBRIX_HOST_DSN")), env.value(QStringLiteral("OMBRIX_HOST_UID")),
            env.value(QStringLiteral("OMBRIX_HOST_PWD")));
}

class CountingSink : public RowSink
{
public:
    void begin(const AdoFields &) override { }
    void row(const ResultRow &) override { g_rowsRead.fetch_add(1, std::memory_order_relaxed); }
};

// The signal: once due() (polled), the reads stop and the statements are
// cancelled until the work has returned; the clocks start there.
class Signal
{
public:
    explicit Signal(std::function<bool()> due)
        : m_thread([this, due = std::move(due)] {
            while (!m_done.load()) {
                if (due()) {
                    m_wall.start();
                    m_sent = true;
                    RunningStatements::beginCancelling();
                    RunningStatements::cancelWhileCancelling();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    // After the work: wall and processor seconds since the signal (negative
    // when none came).
    std::pair<double, double> finish()
    {
        const std::pair<double, double> took
            = m_sent ? std::make_pair(m_wall.seconds(), m_wall.cpuSeconds()) : std::make_pair(-1.0, -1.0);
        m_done = true;
        RunningStatements::stopCancelling();
        m_thread.join();
        RunningStatements::allowReading();
        return took;
    }

private:
    ombbench::Stopwatch m_wall;
    std::atomic<bool> m_sent { false };
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

int runWay(const QString &source, const QString &way)
{
    QTemporaryDir dir;
    const bool host = source == QLatin1String("host");
    auto conn = AdoConnection::create();
    conn->Open(connectionString(source, dir.path()));
    const auto began = std::chrono::steady_clock::now();
    const auto after = [began](std::chrono::milliseconds ms) { return std::chrono::steady_clock::now() - began >= ms; };
    std::function<bool()> due;
    std::function<void()> work;
    if (way == QLatin1String("batches")) {
        due = [] { return g_rowsRead.load() > 20000; };
        work = [&] {
            auto command = AdoCommand::create();
            command->setActiveConnection(conn);
            command->setCommandText(rowsQuery(kRows));
            auto rs = AdoRecordset::create();
            rs->setCacheSize(1000);
            rs->Open(command);
            ResultCursor cursor(rs);
            CountingSink sink;
            while (cursor.readBatch(248, sink) > 0) { }
        };
    } else if (way == QLatin1String("execute")) {
        due = [&] { return after(std::chrono::milliseconds(1000)); };
        work = [&] {
            auto command = AdoCommand::create();
            command->setActiveConnection(conn);
            command->setCommandText(QStringLiteral("CREATE TABLE %1 AS ")
                                        .arg(host ? QStringLiteral("qtemp.ending") : QStringLiteral("ending"))
                + rowsQuery(kLongRows));
            command->Execute();
        };
    } else if (way == QLatin1String("scan") && host) {
        // The rows up to 2,500 come in the first blocks of the first rowset;
        // then a FETCH scans for a row so far away that only the cancel ends
        // it, well under way a second and a half after the start.
        due = [&] { return after(std::chrono::milliseconds(1500)); };
        work = [&] {
            auto command = AdoCommand::create();
            command->setActiveConnection(conn);
            command->setCommandText(
                QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                               "SELECT x, 'row' || x AS z FROM c WHERE x <= 2500 OR x = %2")
                    .arg(kEndless)
                    .arg(kEndless - 1));
            auto rs = AdoRecordset::create();
            rs->setCacheSize(1000);
            rs->Open(command);
            ResultCursor cursor(rs);
            CountingSink sink;
            while (cursor.readBatch(248, sink) > 0) { }
        };
    } else {
        std::fprintf(stderr, "no way %s on %s\n", qPrintable(way), qPrintable(source));
        return 2;
    }
    Signal signal(due);
    try {
        work();
    } catch (const std::exception &) {
        // The cancel's error: the end the signal meant.
    }
    const auto [seconds, cpu] = signal.finish();
    if (seconds < 0) {
        std::fprintf(stderr, "the work ended before the signal\n");
        return 1;
    }
    ombbench::Run run;
    run.rows = g_rowsRead.load();
    run.seconds = seconds;
    run.cpuSeconds = cpu;
    run.peakKiB = ombbench::peakKiB();
    ombbench::report(run);
    conn->Close();
    return 0;
}

struct Figures
{
    std::vector<double> wall, cpu;
};

int compare(int rounds, const QString &other)
{
    const QString self = QCoreApplication::applicationFilePath();
    const bool host = !ombbench::hostEnv().value(QStringLiteral("OMBRIX_HOST_DSN")).isEmpty();
    std::vector<std::pair<QString, QString>> ways { { "sqlite", "batches" }, { "sqlite", "execute" } };
    if (host)
        ways.insert(ways.end(), { { "host", "batches" }, { "host", "execute" }, { "host", "scan" } });
    std::vector<QString> programs;
    if (!other.isEmpty())
        programs.push_back(other);
    programs.push_back(self);
    std::map<std::pair<QString, QString>, std::vector<Figures>> all;
    std::printf("load %s\n", qPrintable(ombbench::loadAverage()));
    for (int round = 1; round <= rounds; ++round) {
        for (const auto &w : ways) {
            auto &figures = all[w];
            figures.resize(programs.size());
            for (std::size_t p = 0; p < programs.size(); ++p) {
                const ombbench::Run r = ombbench::runChild(programs[p], { "run", w.first, w.second });
                if (!r.ok)
                    continue;
                figures[p].wall.push_back(r.seconds);
                figures[p].cpu.push_back(r.cpuSeconds);
                std::printf("round %d %s %s %s: %.3f s wall, %.3f s cpu, %lld rows (load %s)\n", round,
                    qPrintable(w.first), qPrintable(w.second), p + 1 == programs.size() ? "this" : "other", r.seconds,
                    r.cpuSeconds, r.rows, qPrintable(ombbench::loadAverage()));
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nfrom the signal to the work's return: median (min-max), wall and processor time\n");
    for (const auto &w : ways) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const Figures &f = all[w][p];
            const ombbench::Spread wall = ombbench::spread(f.wall);
            const ombbench::Spread cpu = ombbench::spread(f.cpu);
            std::printf("%-6s %-8s %-5s wall %.3f (%.3f-%.3f) s  cpu %.3f (%.3f-%.3f) s  %zu runs\n",
                qPrintable(w.first), qPrintable(w.second), p + 1 == programs.size() ? "this" : "other", wall.median,
                wall.min, wall.max, cpu.median, cpu.min, cpu.max, f.wall.size());
        }
    }
    std::printf("load %s\n", qPrintable(ombbench::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ombbench::useProgramLibrarySettings();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("run"))
        return runWay(args[2], args[3]);
    if (args.size() >= 2 && args[1] == QLatin1String("compare"))
        return compare(args.size() >= 3 ? args[2].toInt() : 5, args.size() >= 4 ? args[3] : QString());
    std::fprintf(stderr,
        "usage: bench_ending compare [rounds] [other-program]\n"
        "       bench_ending run sqlite|host batches|execute|scan\n");
    return 2;
}
