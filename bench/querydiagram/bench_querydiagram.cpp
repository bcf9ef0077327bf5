// bench_querydiagram [--rounds N] [--scale F]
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
// Each shape runs at n and 4n (n scaled by --scale); medians over the rounds are
// reported with the ratio of the two, which must stay near 4 for linear growth.
// Exits with 3 when a ratio is over 8, 1 when a statement is not handled.
#include "ombPloviksParser.h"

#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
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

struct Shape
{
    const char *name;
    int n;
    std::function<QString(int)> statement;
    bool refused;
};

std::vector<Shape> shapes()
{
    return {
        { "values", 50000, [](int n) { return QStringLiteral("INSERT INTO T VALUES ") + valuesRows(n); }, true },
        { "from", 50000,
            [](int n) { return QStringLiteral("SELECT * FROM (VALUES ") + valuesRows(n) + QStringLiteral(") AS V"); },
            false },
        { "and", 50000,
            [](int n) {
                return QStringLiteral("SELECT * FROM A JOIN B ON ")
                    + repeatJoined(n, " AND ", [](int i) { return QStringLiteral("A.K%1 = B.K%1").arg(i); });
            },
            false },
        { "joins", 16000,
            [](int n) {
                return QStringLiteral("SELECT * FROM T0") + repeatJoined(n - 1, "", [](int i) {
                    return QStringLiteral(" JOIN T%1 ON T%1.K = T%2.K").arg(i + 1).arg(i);
                });
            },
            false },
        { "commas", 16000,
            [](int n) {
                return QStringLiteral("SELECT * FROM ")
                    + repeatJoined(n, ", ", [](int i) { return QStringLiteral("T%1").arg(i); });
            },
            false },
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
            false },
    };
}

// Seconds to parse, build and lay out the statement and release the parser; -1 when it is not handled.
double timeOne(const QString &sql, bool refused)
{
    const auto start = std::chrono::steady_clock::now();
    {
        ombPloviksParser p;
        p.LoadGrammer(QStringLiteral(OMB_SQL_GRAMMAR_TABLE));
        try {
            p.DoParse(sql, true);
            if (refused || !p.BoxThings)
                return -1;
        } catch (const OmbError &e) {
            if (!refused || e.number() != ombPloviksParser::NoFromClause) {
                std::fprintf(stderr, "%s\n", qPrintable(e.description()));
                return -1;
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    double scale = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--scale"))
            scale = std::max(0.01, std::atof(argv[i + 1]));
    }
    Session session;
    Session::install(&session);
    int status = 0;
    std::printf("%-8s %9s %10s %10s %7s\n", "shape", "n", "n (s)", "4n (s)", "ratio");
    for (const Shape &shape : shapes()) {
        const int n = std::max(10, int(shape.n * scale));
        const QString small = shape.statement(n);
        const QString large = shape.statement(4 * n);
        std::vector<double> a, b;
        for (int r = 0; r < rounds; ++r) {
            a.push_back(timeOne(small, shape.refused));
            b.push_back(timeOne(large, shape.refused));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        const double ta = a[a.size() / 2], tb = b[b.size() / 2];
        if (a.front() < 0 || b.front() < 0) {
            std::printf("%-8s %9d  not handled\n", shape.name, n);
            status = 1;
            continue;
        }
        const double ratio = tb / std::max(ta, 1e-6);
        std::printf("%-8s %9d %10.3f %10.3f %7.2f\n", shape.name, n, ta, tb, ratio);
        if (ratio > 8 && status == 0)
            status = 3;
    }
    Session::install(nullptr);
    return status;
}
