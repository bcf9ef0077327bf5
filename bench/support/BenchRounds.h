#pragma once
// The benchmarks' one way to compare a path of the program with its reference:
// each run in a child process of its own (so that its peak memory is its own),
// reference and paths in interleaved rounds (so that a busy machine slows them
// alike), and the paired ratios reported as min, median and max.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace ombbench {

// The host stand-in's settings (OMBRIX_HOST_PGPORT, _DB, _UID, _PWD, ...) from
// the env file devhost/start writes, found as the tests find it: in
// OMBRIX_HOST_DIR, or devhost's default folder. Empty when no host runs.
QHash<QString, QString> hostEnv();

// What one child reports: one line "result rows=<n> seconds=<s> peak=<KiB> first=<ms> text=<bytes>".
struct Run
{
    bool ok = false;
    long long rows = 0;
    double seconds = 0;
    long peakKiB = 0;
    double firstMs = -1; // the first rows on screen, where the path shows any
    long long textBytes = -1; // the cell text a grid holds, where the path fills one
    double cpuSeconds = -1; // user + system time of every thread (and waited-for child) over `seconds`
    double rate() const { return seconds > 0 ? double(rows) / seconds : 0; }
};

// The library settings the program makes first thing in main() (SQLite's), so
// that every path, the plain loops too, runs with them. Call it first thing in
// the benchmark's main(). Nothing where the build has no export targets.
void useProgramLibrarySettings();

// Wall time and processor time (user + system, every thread of this process
// and the children it has waited for) from start(): on a machine with no spare
// core a path pays its whole processor time, so both are reported.
class Stopwatch
{
public:
    void start();
    double seconds() const;
    double cpuSeconds() const;

private:
    qint64 m_startNs = 0;
    double m_startCpu = 0;
};

// A child asked to (runChild with pinned children) keeps itself and every
// thread it starts on the one processor it runs on: what a busy machine with
// no spare core gives it. Call first thing in main(), before any thread starts.
void pinIfAsked();
// Whether runChild pins the children it starts from now on.
void setPinChildren(bool on);
bool pinChildren();

// Prints a Run in the child, for runChild to read.
void report(const Run &run);
// Peak resident memory of this process in KiB.
long peakKiB();
// User and system time of this process so far: on a busy machine the client's
// own processor time shows what a loop itself costs, apart from waits.
double cpuSeconds();
// The machine's load averages over 1, 5 and 15 minutes ("/proc/loadavg"), to
// print beside every figure: on a shared machine a figure means little without.
QString loadAverage();
// The largest peak resident memory of this process's finished children, in KiB.
long childrenPeakKiB();
// Runs program with args and reads its report; not ok when it fails or reports nothing.
Run runChild(const QString &program, const QStringList &args);

struct Spread
{
    double min = 0, median = 0, max = 0;
};
Spread spread(std::vector<double> values);
// "median (min-max)" of values times scale, with decimals digits after the point.
QString spreadText(std::vector<double> values, int decimals, double scale = 1);

struct Path
{
    QString name;
    QStringList args; // the child's arguments
};

struct PathResult
{
    QString name;
    std::vector<double> ratios; // path rate / reference rate, per round
    std::vector<double> rates;
    std::vector<double> firstMs;
    std::vector<double> cpuSeconds;
    std::vector<double> cpuRatios; // path processor time per row / reference's, per round
    long peakKiB = 0;
    long long textBytes = -1;
    long long rows = 0;
};

// `rounds` rounds of: the reference, then each path. Returns the reference's
// result (its ratios all 1) followed by each path's; prints every round.
std::vector<PathResult> interleave(
    const QString &program, const Path &reference, const std::vector<Path> &paths, int rounds, const QString &label);

// One line per path: median rate, ratio min/median/max, processor time and its
// ratio to the reference's, peak memory, first rows; and the load around it.
void printSummary(const QString &label, const std::vector<PathResult> &results);

} // namespace ombbench
