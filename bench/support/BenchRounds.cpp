/*
 * Runs each benchmark measurement in a child process and gathers its figures. The child times
 * itself with Stopwatch and prints one "result" line through report; in the parent, runChild
 * starts it, waits, and parses that line into a Run. interleave calls runChild for the reference
 * and then each path, every round, and records rates and ratios against that round's reference.
 * printSummary reduces each path's lists to min, median and max through spread. Pinning is one
 * file-wide flag: setPinChildren sets it, runChild passes it to children as an environment
 * variable, and pinIfAsked reads that variable in the child.
 */
#include "BenchRounds.h"

#ifdef OMB_BENCH_PROGRAM_SQLITE_SETTINGS
#include "IsamSqliteTarget.h"
#endif

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <QElapsedTimer>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

namespace ombbench {

void useProgramLibrarySettings()
{
#ifdef OMB_BENCH_PROGRAM_SQLITE_SETTINGS
    IsamSqliteTarget::configureLibrary();
#endif
}

QHash<QString, QString> hostEnv()
{
    QHash<QString, QString> out;
    // The file is split into words on any whitespace, and each word is split at its first '='.
    QFile f(qEnvironmentVariable("OMBRIX_HOST_DIR", QStringLiteral("/tmp/ombrix-devhost")) + QStringLiteral("/env"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    const QStringList words = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString &w : words) {
        const qsizetype eq = w.indexOf(QLatin1Char('='));
        // A word with no '=' or a leading '=' is skipped. "A=b=c" gives key A and value "b=c", and
        // a repeated key keeps its last value.
        if (eq > 0)
            out.insert(w.left(eq), w.mid(eq + 1));
    }
    return out;
}

namespace {

bool g_pinChildren = false;
const char *const kPinVariable = "OMBRIX_BENCH_PIN";

qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 3 s and 250000000 ns give 3250000000.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double cpuOf(int who)
{
    rusage u {};
    getrusage(who, &u);
    // Seconds and microseconds are summed apart. Example: user 1 s 500000 µs plus system 0 s
    // 700000 µs gives 1 + 1200000/1e6 = 2.2.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

void Stopwatch::start()
{
    // RUSAGE_CHILDREN counts only children already waited for, so cpuSeconds covers the children
    // reaped between start and the reading.
    m_startCpu = cpuOf(RUSAGE_SELF) + cpuOf(RUSAGE_CHILDREN);
    m_startNs = monotonicNs();
}

double Stopwatch::seconds() const
{
    return double(monotonicNs() - m_startNs) / 1e9;
}

double Stopwatch::cpuSeconds() const
{
    return cpuOf(RUSAGE_SELF) + cpuOf(RUSAGE_CHILDREN) - m_startCpu;
}

void pinIfAsked()
{
    if (qEnvironmentVariableIntValue(kPinVariable) != 1)
        return;
    // sched_getcpu gives -1 on failure, and then processor 0 is used. Pid 0 sets the calling
    // thread's mask, which threads started later inherit.
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        std::perror("sched_setaffinity");
}

void setPinChildren(bool on)
{
    g_pinChildren = on;
}

bool pinChildren()
{
    return g_pinChildren;
}

void report(const Run &run)
{
    std::printf("result rows=%lld seconds=%.6f peak=%ld first=%.3f text=%lld cpu=%.6f\n", run.rows, run.seconds,
        run.peakKiB, run.firstMs, run.textBytes, run.cpuSeconds);
    std::fflush(stdout);
}

long peakKiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return long(u.ru_maxrss);
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2]) : QStringLiteral("?");
}

long childrenPeakKiB()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    return long(u.ru_maxrss);
}

Run runChild(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the variable keeps one inherited from this process's own environment from pinning
    // the children anyway.
    if (g_pinChildren)
        env.insert(QString::fromLatin1(kPinVariable), QStringLiteral("1"));
    else
        env.remove(QString::fromLatin1(kPinVariable));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // -1 waits with no timeout.
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The cpu group is optional, so a report without it still matches. Capture 6 is then empty and
    // cpuSeconds stays -1.
    static const QRegularExpression re(
        QStringLiteral("result rows=(\\d+) seconds=([0-9.]+) peak=(\\d+) first=(-?[0-9.]+) text=(-?\\d+)"
                       "(?: cpu=(-?[0-9.]+))?"));
    const QRegularExpressionMatch m = re.match(out);
    Run r;
    // On failure the default Run is returned with ok false, and interleave then abandons the whole
    // comparison.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !m.hasMatch()) {
        std::fprintf(stderr, "child %s failed: %s%s\n", qPrintable(args.join(QLatin1Char(' '))), qPrintable(out),
            p.readAllStandardError().constData());
        return r;
    }
    r.ok = true;
    r.rows = m.captured(1).toLongLong();
    r.seconds = m.captured(2).toDouble();
    r.peakKiB = m.captured(3).toLong();
    r.firstMs = m.captured(4).toDouble();
    r.textBytes = m.captured(5).toLongLong();
    r.cpuSeconds = m.captured(6).isEmpty() ? -1 : m.captured(6).toDouble();
    return r;
}

// Values are taken by copy, so sorting leaves the caller's order alone. An empty list gives all
// zeros. Example: {3,1,2,4} sorts to 1,2,3,4 with h=2, so the median is (2+3)/2 = 2.5.
Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return { v.front(), v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2, v.back() };
}

QString spreadText(std::vector<double> values, int decimals, double scale)
{
    // Scaling comes first, so min, median and max are all in the scaled unit.
    for (double &x : values)
        x *= scale;
    const Spread s = spread(std::move(values));
    return QStringLiteral("%1 (%2-%3)")
        .arg(s.median, 0, 'f', decimals)
        .arg(s.min, 0, 'f', decimals)
        .arg(s.max, 0, 'f', decimals);
}

std::vector<PathResult> interleave(
    const QString &program, const Path &reference, const std::vector<Path> &paths, int rounds, const QString &label)
{
    // Slot 0 holds the reference, and slot i+1 holds paths[i].
    std::vector<PathResult> results(paths.size() + 1);
    results[0].name = reference.name;
    for (std::size_t i = 0; i < paths.size(); ++i)
        results[i + 1].name = paths[i].name;
    const auto cpuPerRow = [](const Run &run) { return run.rows > 0 ? run.cpuSeconds / double(run.rows) : -1; };
    const auto add = [&](PathResult &into, const Run &run, const Run &ref) {
        const double referenceRate = ref.rate();
        into.rates.push_back(run.rate());
        // A reference rate of 0 (no rows or no seconds) records a ratio of 0 rather than dividing
        // by zero.
        into.ratios.push_back(referenceRate > 0 ? run.rate() / referenceRate : 0);
        // Processor figures are kept only when both runs reported them. The ratio is per row: path
        // 2 s and reference 1 s over 1000 rows each give 2.0.
        if (run.cpuSeconds >= 0 && ref.cpuSeconds > 0) {
            into.cpuSeconds.push_back(run.cpuSeconds);
            into.cpuRatios.push_back(cpuPerRow(run) / cpuPerRow(ref));
        }
        if (run.firstMs >= 0)
            into.firstMs.push_back(run.firstMs);
        // Peak is the largest over all rounds, while textBytes and rows are the last round's.
        into.peakKiB = std::max(into.peakKiB, run.peakKiB);
        into.textBytes = run.textBytes;
        into.rows = run.rows;
    };
    // The reference is run afresh each round, so every path is compared with a reference run just
    // before it under the same load.
    for (int round = 1; round <= rounds; ++round) {
        const Run ref = runChild(program, reference.args);
        // Any failed child discards every result so far and returns an empty vector.
        if (!ref.ok)
            return {};
        // The reference is compared with itself, so its ratios are all 1.
        add(results[0], ref, ref);
        const auto cpuText = [](const Run &run) {
            return run.cpuSeconds >= 0 ? QStringLiteral(" cpu %1 s").arg(run.cpuSeconds, 0, 'f', 2) : QString();
        };
        // The line stays open: each path appends its figures, and the newline comes at the round's
        // end.
        std::printf("  %s round %d (load %s): %s %.0f rows/s%s", qPrintable(label), round, qPrintable(loadAverage()),
            qPrintable(reference.name), ref.rate(), qPrintable(cpuText(ref)));
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const Run run = runChild(program, paths[i].args);
            if (!run.ok)
                return {};
            add(results[i + 1], run, ref);
            std::printf(", %s %.0f (%.2fx)%s", qPrintable(paths[i].name), run.rate(), run.rate() / ref.rate(),
                qPrintable(cpuText(run)));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return results;
}

void printSummary(const QString &label, const std::vector<PathResult> &results)
{
    // The pin note reflects the flag as it is when printing, not as it was during the rounds.
    std::printf("%s: load %s%s\n", qPrintable(label), qPrintable(loadAverage()),
        g_pinChildren ? ", every run pinned to one processor" : "");
    for (const PathResult &r : results) {
        const Spread rate = spread(r.rates);
        const Spread ratio = spread(r.ratios);
        std::printf("%s %-9s %lld rows: median %.0f rows/s; ratio to %s min %.2f median %.2f max %.2f; peak %ld MiB",
            qPrintable(label), qPrintable(r.name), r.rows, rate.median, qPrintable(results.front().name), ratio.min,
            ratio.median, ratio.max, r.peakKiB / 1024);
        // cpuSeconds and cpuRatios are pushed together, so cpuRatios is never empty here.
        if (!r.cpuSeconds.empty()) {
            const Spread cpu = spread(r.cpuSeconds);
            const Spread cpuRatio = spread(r.cpuRatios);
            std::printf("; cpu %.2f s, per row %.2f (%.2f-%.2f) of %s's", cpu.median, cpuRatio.median, cpuRatio.min,
                cpuRatio.max, qPrintable(results.front().name));
        }
        if (!r.firstMs.empty()) {
            const Spread first = spread(r.firstMs);
            std::printf("; first rows shown in %.1f ms (min %.1f, max %.1f)", first.median, first.min, first.max);
        }
        // textBytes starts at -1, so grid text is printed only when a path reported a positive
        // size.
        if (r.textBytes > 0)
            std::printf("; grid text %.1f MiB", double(r.textBytes) / 1048576.0);
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace ombbench
