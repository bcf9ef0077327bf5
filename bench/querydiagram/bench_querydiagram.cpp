// bench_querydiagram [--rounds N] [--scale F] [--shape NAME]
//
// What "Diagram Current" does before a window is drawn (DoParse: parse, FROM-clause
// tree, catalog lookup in an empty catalog, box layout) and the release of the
// parser, on statements of each shape that used to overflow the stack or grow
// with the square of their size:
//   values   INSERT ... VALUES with n rows (refused: no FROM clause)
//   from     SELECT * FROM (VALUES n rows) AS V
//   and      one ON clause of n ANDed terms
//   joins    n tables joined in a chain with ON conditions
//   commas   n tables separated by commas
//   nested   n nested queries, each the FROM clause of the one around it
// and the user's close of a drawn diagram window (offscreen):
//   close    the window of n tables joined in a chain (a node per table, a symbol
//            and a result node per join, three links per join), closed and deleted
//
// Each shape runs at n and 4n (n scaled by --scale). Every measure runs in a
// child process of its own (this program again, with --child), n and 4n in
// turn in each round, so that neither inherits the other's heap and a busy
// machine slows both alike; a child reports the wall time and the processor
// time (user + system) of the measure alone. Printed: per size the median (min-max)
// of both and the machine's load; the ratio 4n / n of the wall-clock medians, of
// the processor-time medians, and of the best processor times of the rounds (the
// least disturbed by other work on a busy machine), which must stay near 4 for
// linear growth. Exits with 3 when that last ratio is over 8, 1 when a statement
// is not handled.
#include "BenchRounds.h"
#include "frmQueryDiagram.h"
#include "ombPloviksParser.h"

#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

QString repeatJoined(int n, const char *separator, const std::function<QString(int)> &item)
{
    QString s;
    s.reserve(n * 24);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += QLatin1String(separator);
        s += item(i);
    }
    return s;
}

QString valuesRows(int n)
{
    return repeatJoined(n, ",", [](int i) { return QStringLiteral("(%1, 'r')").arg(i); });
}

QString joinChain(int n)
{
    return QStringLiteral("SELECT * FROM T0")
        + repeatJoined(n - 1, "", [](int i) { return QStringLiteral(" JOIN T%1 ON T%1.K = T%2.K").arg(i + 1).arg(i); });
}

enum class Measure { Parse, Refused, Close };

struct Shape
{
    const char *name;
    int n;
    std::function<QString(int)> statement;
    Measure measure;
};

std::vector<Shape> shapes()
{
    return {
        { "values", 50000, [](int n) { return QStringLiteral("INSERT INTO T VALUES ") + valuesRows(n); },
            Measure::Refused },
        { "from", 50000,
            [](int n) { return QStringLiteral("SELECT * FROM (VALUES ") + valuesRows(n) + QStringLiteral(") AS V"); },
            Measure::Parse },
        { "and", 50000,
            [](int n) {
                return QStringLiteral("SELECT * FROM A JOIN B ON ")
                    + repeatJoined(n, " AND ", [](int i) { return QStringLiteral("A.K%1 = B.K%1").arg(i); });
            },
            Measure::Parse },
        { "joins", 16000, joinChain, Measure::Parse },
        { "commas", 16000,
            [](int n) {
                return QStringLiteral("SELECT * FROM ")
                    + repeatJoined(n, ", ", [](int i) { return QStringLiteral("T%1").arg(i); });
            },
            Measure::Parse },
        { "nested", 30000,
            [](int n) {
                QString s;
                for (int i = 0; i < n; ++i)
                    s += QStringLiteral("SELECT * FROM (");
                s += QStringLiteral("SELECT * FROM T");
                for (int i = n; i > 0; --i)
                    s += QStringLiteral(") AS Q%1").arg(i);
                return s;
            },
            Measure::Parse },
        { "close", 8000, joinChain, Measure::Close },
    };
}

const Shape *shapeNamed(const char *name)
{
    static const std::vector<Shape> all = shapes();
    for (const Shape &s : all)
        if (!std::strcmp(s.name, name))
            return &s;
    return nullptr;
}

// Parses, builds and lays out the statement and releases the parser; false when it is not handled.
bool parseOne(const QString &sql, bool refused)
{
    ombPloviksParser p;
    p.LoadGrammer(QStringLiteral(OMB_SQL_GRAMMAR_TABLE));
    try {
        p.DoParse(sql, true);
        return !refused && p.BoxThings;
    } catch (const OmbError &e) {
        if (!refused || e.number() != ombPloviksParser::NoFromClause) {
            std::fprintf(stderr, "%s\n", qPrintable(e.description()));
            return false;
        }
    }
    return true;
}

// One measure at size n, in this process: prints its report line; the exit code.
int runChild(const Shape &shape, int n)
{
    const QString sql = shape.statement(n);
    ombbench::Run run;
    run.rows = n;
    ombbench::Stopwatch watch;
    if (shape.measure != Measure::Close) {
        watch.start();
        run.ok = parseOne(sql, shape.measure == Measure::Refused);
    } else {
        // Drawn as "Diagram Current" draws it, and the window's events handled
        // (its scene indexes and polishes the items then), before the close is timed.
        auto parser = std::make_shared<ombPloviksParser>();
        parser->LoadGrammer(QStringLiteral(OMB_SQL_GRAMMAR_TABLE));
        parser->DoParse(sql, true);
        auto *window = new frmQueryDiagram;
        window->Show();
        window->DrawQuery(sql, std::move(parser));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        run.ok = window->drawnCount() == n + 2 * (n - 1);
        watch.start();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    run.seconds = watch.seconds();
    run.cpuSeconds = watch.cpuSeconds();
    run.peakKiB = ombbench::peakKiB();
    if (!run.ok)
        return 1;
    ombbench::report(run);
    return 0;
}

double median(std::vector<double> v)
{
    return ombbench::spread(std::move(v)).median;
}

QString spreadText(const std::vector<double> &v)
{
    const ombbench::Spread s = ombbench::spread(v);
    return QStringLiteral("%1 (%2-%3)").arg(s.median, 0, 'f', 3).arg(s.min, 0, 'f', 3).arg(s.max, 0, 'f', 3);
}

} // namespace

int main(int argc, char **argv)
{
    // A diagram window needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Session session;
    Session::install(&session);
    int rounds = 3;
    double scale = 1;
    const char *only = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--child")) {
            const Shape *shape = shapeNamed(argv[i + 1]);
            const int n = i + 2 < argc ? std::atoi(argv[i + 2]) : 0;
            const int status = shape && n > 0 ? runChild(*shape, n) : 2;
            Session::install(nullptr);
            return status;
        }
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--scale"))
            scale = std::max(0.01, std::atof(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--shape"))
            only = argv[i + 1];
    }
    Session::install(nullptr);

    const QString self = QCoreApplication::applicationFilePath();
    int status = 0;
    std::printf("%d rounds, each measure in a process of its own; seconds, median (min-max); load %s\n", rounds,
        qPrintable(ombbench::loadAverage()));
    std::printf("%-7s %7s  %-22s %-22s %-22s %-22s %6s %6s %6s\n", "shape", "n", "n wall", "n cpu", "4n wall", "4n cpu",
        "wall x", "cpu x", "best x");
    for (const Shape &shape : shapes()) {
        if (only && std::strcmp(only, shape.name))
            continue;
        const int n = std::max(10, int(shape.n * scale));
        std::vector<double> wallSmall, cpuSmall, wallLarge, cpuLarge;
        bool handled = true;
        for (int r = 0; r < rounds && handled; ++r) {
            const ombbench::Run small = ombbench::runChild(self, { "--child", shape.name, QString::number(n) });
            const ombbench::Run large = ombbench::runChild(self, { "--child", shape.name, QString::number(4 * n) });
            handled = small.ok && large.ok;
            if (!handled)
                break;
            wallSmall.push_back(small.seconds);
            cpuSmall.push_back(small.cpuSeconds);
            wallLarge.push_back(large.seconds);
            cpuLarge.push_back(large.cpuSeconds);
        }
        if (!handled) {
            std::printf("%-7s %7d  not handled\n", shape.name, n);
            status = 1;
            continue;
        }
        const double wallRatio = median(wallLarge) / std::max(median(wallSmall), 1e-6);
        const double cpuRatio = median(cpuLarge) / std::max(median(cpuSmall), 1e-6);
        const double bestRatio = ombbench::spread(cpuLarge).min / std::max(ombbench::spread(cpuSmall).min, 1e-6);
        std::printf("%-7s %7d  %-22s %-22s %-22s %-22s %6.2f %6.2f %6.2f%s  (load %s)\n", shape.name, n,
            qPrintable(spreadText(wallSmall)), qPrintable(spreadText(cpuSmall)), qPrintable(spreadText(wallLarge)),
            qPrintable(spreadText(cpuLarge)), wallRatio, cpuRatio, bestRatio, bestRatio > 8 ? "  OVER" : "",
            qPrintable(ombbench::loadAverage()));
        std::fflush(stdout);
        if (bestRatio > 8 && status == 0)
            status = 3;
    }
    return status;
}
