// bench_first_batch: how long the result window takes to show its first batch,
// in a fresh process (the first window) and in a warm session (the windows
// after it), and what the window's construction alone costs of that.
//
//   bench_first_batch [sqlite,host] [narrow,text,wide,large,cols100] [rounds] [windows]
//   bench_first_batch run sqlite|host <shape> <windows>
//   bench_first_batch construct <windows>
//
// Reads the tables bench_results makes (run "bench_results setup <driver>
// <shape>" first). Every round starts a child process per driver and shape,
// which runs the shape's statement through the statement runner `windows`
// times (default 3), each window closed before the next, and reports for each
// the time from the statement's start to its first batch painted, wall and
// processor time (user + system, every thread). "construct" times building
// result windows alone, and showing them, first and later ones. Summary:
// median (min-max) over the rounds, per window, with the machine's load.
#include "BenchRounds.h"
#include "DataWindow.h"
#include "FlexGrid.h"
#include "ResultWindows.h"
#include "SQLStmtRunner.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <clocale>
#include <cstdio>
#include <vector>

namespace {

QString connectionString(const QString &driver)
{
    if (driver == QLatin1String("sqlite"))
        return QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1")
            .arg(QDir::tempPath() + QStringLiteral("/ombrix-bench-shapes.db"));
    const auto env = ombbench::hostEnv();
    return QStringLiteral("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4;"
                          "UseDeclareFetch=1")
        .arg(env.value(QStringLiteral("OMBRIX_HOST_PGPORT")), env.value(QStringLiteral("OMBRIX_HOST_DB")),
            env.value(QStringLiteral("OMBRIX_HOST_UID")), env.value(QStringLiteral("OMBRIX_HOST_PWD")));
}

QString query(const QString &driver, const QString &shape)
{
    QString cols = QStringLiteral("i, s, d, dt, n");
    if (shape == QLatin1String("wide") || shape == QLatin1String("cols100")) {
        QStringList c;
        for (int i = 1; i <= (shape == QLatin1String("wide") ? 50 : 100); ++i)
            c << QStringLiteral("c%1").arg(i);
        cols = c.join(QStringLiteral(", "));
    } else if (shape == QLatin1String("large")) {
        cols = QStringLiteral("i, v");
    }
    return QStringLiteral("select %1 from %2shape_%3")
        .arg(cols, driver == QLatin1String("sqlite") ? QString() : QStringLiteral("bench_shapes."), shape);
}

void closeWindow(DataWindow *w)
{
    QPointer<DataWindow> guard(w);
    w->Unload();
    QApplication::processEvents();
    delete guard.data();
    QApplication::processEvents();
}

int runWindows(const QString &driver, const QString &shape, int windows)
{
    auto c = AdoConnection::create();
    c->Open(connectionString(driver));
    Session::instance().setMainConnection(c);
    SessionOptions options = Session::instance().options();
    options.RecordsetCacheSize = 250;
    Session::instance().setOptions(options);
    QObject registrations;
    ResultWindows::registerWindows(&registrations);
    for (int k = 1; k <= windows; ++k) {
        ombbench::Stopwatch t;
        t.start();
        auto runner = SQLStmtRunner::create();
        runner->RunStatement(query(driver, shape), c, true);
        auto *w = runner->mDw() ? qobject_cast<DataWindow *>(runner->mDw()->qobject()) : nullptr;
        if (!w || w->grid()->rows() < 2)
            return 1;
        // The statement run (execute, window, first batch read and laid out)
        // apart from the painting after it.
        const double ran = t.seconds() * 1e3;
        w->grid()->viewport()->repaint();
        QApplication::processEvents();
        std::printf("window %d first=%.2f cpu=%.2f rows=%d ran=%.2f\n", k, t.seconds() * 1e3, t.cpuSeconds() * 1e3,
            w->grid()->rows() - 1, ran);
        closeWindow(w);
        runner.reset();
    }
    return 0;
}

int construct(int windows)
{
    for (int k = 1; k <= windows; ++k) {
        ombbench::Stopwatch t;
        t.start();
        auto *w = new DataWindow;
        const double built = t.seconds() * 1e3;
        w->show();
        w->repaint();
        QApplication::processEvents();
        std::printf("window %d built=%.2f shown=%.2f cpu=%.2f\n", k, built, t.seconds() * 1e3, t.cpuSeconds() * 1e3);
        closeWindow(w);
    }
    return 0;
}

struct Figures
{
    std::vector<double> first, cpu;
};

QString spreadText(const std::vector<double> &v)
{
    const ombbench::Spread s = ombbench::spread(v);
    return QStringLiteral("%1 (%2-%3)").arg(s.median, 0, 'f', 1).arg(s.min, 0, 'f', 1).arg(s.max, 0, 'f', 1);
}

int compare(const QString &program, const QStringList &drivers, const QStringList &shapes, int rounds, int windows)
{
    // key: "driver shape", window index -> figures
    QMap<QString, QMap<int, Figures>> all;
    static const QRegularExpression line(
        QStringLiteral("window (\\d+) (?:first|shown)=([0-9.]+) cpu=([0-9.]+)|window (\\d+) built=[0-9.]+ "
                       "shown=([0-9.]+) cpu=([0-9.]+)"));
    QStringList keys;
    keys << QStringLiteral("construct");
    for (const QString &d : drivers)
        for (const QString &s : shapes)
            keys << d + QLatin1Char(' ') + s;
    for (int round = 1; round <= rounds; ++round) {
        for (const QString &key : keys) {
            QProcess p;
            p.start(program,
                key == QLatin1String("construct")
                    ? QStringList { QStringLiteral("construct"), QString::number(windows) }
                    : QStringList { QStringLiteral("run"), key.section(QLatin1Char(' '), 0, 0),
                        key.section(QLatin1Char(' '), 1, 1), QString::number(windows) });
            p.waitForFinished(-1);
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            if (p.exitCode() != 0) {
                std::fprintf(stderr, "%s failed: %s%s\n", qPrintable(key), qPrintable(out),
                    p.readAllStandardError().constData());
                return 1;
            }
            std::printf("round %d (load %s) %s:", round, qPrintable(ombbench::loadAverage()), qPrintable(key));
            auto it = line.globalMatch(out);
            while (it.hasNext()) {
                const auto m = it.next();
                const bool built = m.captured(1).isEmpty();
                const int k = (built ? m.captured(4) : m.captured(1)).toInt();
                const double first = (built ? m.captured(5) : m.captured(2)).toDouble();
                const double cpu = (built ? m.captured(6) : m.captured(3)).toDouble();
                all[key][k].first.push_back(first);
                all[key][k].cpu.push_back(cpu);
                std::printf(" #%d %.1f ms (cpu %.1f)", k, first, cpu);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("summary (load %s), ms, median (min-max) over %d rounds: wall / cpu\n",
        qPrintable(ombbench::loadAverage()), rounds);
    for (const QString &key : keys) {
        std::printf("%-16s", qPrintable(key));
        for (auto it = all[key].cbegin(); it != all[key].cend(); ++it)
            std::printf("  #%d %s / %s", it.key(), qPrintable(spreadText(it.value().first)),
                qPrintable(spreadText(it.value().cpu)));
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ombbench::pinIfAsked();
    std::setlocale(LC_ALL, "C.UTF-8");
    ombbench::useProgramLibrarySettings();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("run"))
        return runWindows(args[1], args[2], std::max(1, args[3].toInt()));
    if (args.size() == 2 && args[0] == QLatin1String("construct"))
        return construct(std::max(1, args[1].toInt()));
    QStringList drivers = { QStringLiteral("sqlite"), QStringLiteral("host") };
    QStringList shapes = { QStringLiteral("narrow"), QStringLiteral("text"), QStringLiteral("wide"),
        QStringLiteral("large"), QStringLiteral("cols100") };
    if (args.size() > 0)
        drivers = args[0].split(QLatin1Char(','));
    if (args.size() > 1)
        shapes = args[1].split(QLatin1Char(','));
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    const int windows = args.size() > 3 ? std::max(1, args[3].toInt()) : 3;
    if (drivers.contains(QLatin1String("host"))
        && ombbench::hostEnv().value(QStringLiteral("OMBRIX_HOST_PGPORT")).isEmpty())
        drivers.removeAll(QStringLiteral("host"));
    return compare(app.applicationFilePath(), drivers, shapes, rounds, windows);
}
