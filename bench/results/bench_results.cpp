// bench_results [rows]
// Reads a result of (int, varchar(20), double, date, numeric(12,2)) rows from a
// SQLite file, each way in a child process: once through AdoRecordset alone
// (server cursor, CacheSize 250, every field's Value read) and once into a
// result window (the first batch, then "Fetch Remaining Records" under its
// progress dialog, no grid report). Prints the times and their ratio (target:
// at most 2), the memory the window's read added against the UTF-8 text the
// grid holds (target: at most 2x), and how the event loop fared during the read:
// the longest gap between timer ticks, and the paints of the window and the
// progress dialog.
#include "DataWindow.h"
#include "FlexGrid.h"
#include "ResultWindows.h"
#include "SQLStmtRunner.h"
#include "frmFetchRemaining.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <clocale>
#include <cstdio>

namespace {

QString connectionString()
{
    return QStringLiteral("Driver=SQLite3;Database=%1/ombrix-bench-results.db;StepAPI=1").arg(QDir::tempPath());
}

const char *kQuery = "select id, name, amount, day, price from bench_results";

void setup(long rows)
{
    auto c = AdoConnection::create();
    c->Open(connectionString());
    try {
        c->Execute(QStringLiteral("drop table bench_results"));
    } catch (...) {
    }
    c->Execute(QStringLiteral("create table bench_results (id integer, name varchar(20), amount double precision, "
                              "day date, price numeric(12,2))"));
    c->Execute(QStringLiteral("insert into bench_results with recursive r(n) as (select 1 union all select n + 1 "
                              "from r where n < %1) select n, 'name ' || n, n / 3.0, date('2000-01-01', '+' || "
                              "(n % 9000) || ' days'), (n % 100000) / 100.0 from r")
                   .arg(rows));
}

long peakRssKb()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return long(ru.ru_maxrss);
}

long currentRssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

int adoChild()
{
    auto c = AdoConnection::create();
    c->Open(connectionString());
    QElapsedTimer t;
    t.start();
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QString::fromLatin1(kQuery), c);
    AdoFields &f = rs->Fields();
    long rows = 0;
    qint64 sum = 0;
    while (!rs->Eof()) {
        for (int i = 0; i < f.Count(); ++i)
            sum += f.Item(i).Value().isValid() ? 1 : 0;
        rs->MoveNext();
        ++rows;
    }
    std::printf("%ld %.6f %lld\n", rows, t.nsecsElapsed() / 1e9, (long long)sum);
    return 0;
}

// Counts paints of one widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

int windowChild()
{
    auto c = AdoConnection::create();
    c->Open(connectionString());
    Session::instance().setMainConnection(c);
    SessionOptions options = Session::instance().options();
    options.RecordsetCacheSize = 250;
    Session::instance().setOptions(options);
    QObject registrations;
    ResultWindows::registerWindows(&registrations);
    const long before = currentRssKb();

    QElapsedTimer t;
    t.start();
    auto runner = SQLStmtRunner::create();
    runner->RunStatement(QString::fromLatin1(kQuery), c, true);
    auto *w = qobject_cast<DataWindow *>(runner->mDw()->qobject());
    if (!w)
        return 1;

    // The event loop's health during the read: a 10 ms timer and a repaint
    // asked of the window and the dialog every 50 ms.
    PaintCounter windowPaints, dialogPaints;
    w->installEventFilter(&windowPaints);
    QElapsedTimer tick;
    tick.start();
    qint64 maxGap = 0;
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        maxGap = std::max(maxGap, tick.restart());
        ++ticks;
        if (ticks % 5 == 0) {
            w->update();
            if (frmFetchRemaining *d = w->fetchDialog()) {
                if (!d->property("counted").toBool()) {
                    d->installEventFilter(&dialogPaints);
                    d->setProperty("counted", true);
                }
                d->update();
            }
        }
    });
    beat.start(10);
    tick.restart();
    w->FetchRest();
    const double secs = t.nsecsElapsed() / 1e9;
    beat.stop();

    const long rss = peakRssKb();
    qint64 textBytes = 0;
    const omb::FlexCellStore &store = w->grid()->gridModel()->store();
    for (int r = 0; r < store.rowCount(); ++r)
        for (int col = 0; col < store.colCount(); ++col)
            textBytes += store.rawText(r, col).second;
    std::printf("%lld %.6f %ld %ld %lld %zu %lld %d %d %d\n", (long long)w->cursor()->rowsRead(), secs, before, rss,
        textBytes, w->grid()->gridModel()->memoryUsage(), maxGap, ticks, windowPaints.paints, dialogPaints.paints);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--child"))
        return args[2] == QLatin1String("ado") ? adoChild() : windowChild();

    const long rows = args.size() > 1 ? args[1].toLong() : 1000000;
    std::fprintf(stderr, "setting up %ld rows\n", rows);
    setup(rows);
    QTextStream out(stdout);
    const auto child = [&](const QString &mode) {
        QProcess p;
        p.start(app.applicationFilePath(), { QStringLiteral("--child"), mode });
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    };
    double bestAdo = 0, bestWindow = 0;
    QStringList windowRun;
    for (int run = 0; run < 3; ++run) {
        const QStringList a = child(QStringLiteral("ado"));
        const QStringList w = child(QStringLiteral("window"));
        if (a.size() < 2 || w.size() < 10) {
            out << "a child failed" << Qt::endl;
            return 1;
        }
        if (bestAdo == 0 || a[1].toDouble() < bestAdo)
            bestAdo = a[1].toDouble();
        if (bestWindow == 0 || w[1].toDouble() < bestWindow) {
            bestWindow = w[1].toDouble();
            windowRun = w;
        }
        out << QStringLiteral("run %1: ado %2 rows %3 s; window %4 rows %5 s")
                   .arg(run + 1)
                   .arg(a[0])
                   .arg(a[1].toDouble(), 0, 'f', 3)
                   .arg(w[0])
                   .arg(w[1].toDouble(), 0, 'f', 3)
            << Qt::endl;
    }
    const double grownMb = (windowRun[3].toLong() - windowRun[2].toLong()) / 1024.0;
    const double textMb = windowRun[4].toDouble() / 1048576.0;
    out << QStringLiteral("time: window %1 s / ado %2 s = %3 (target <= 2)")
               .arg(bestWindow, 0, 'f', 3)
               .arg(bestAdo, 0, 'f', 3)
               .arg(bestWindow / bestAdo, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("memory: peak RSS grew %1 MB for %2 MB of grid text = %3 (target <= 2); grid store %4 MB")
               .arg(grownMb, 0, 'f', 1)
               .arg(textMb, 0, 'f', 1)
               .arg(grownMb / textMb, 0, 'f', 2)
               .arg(windowRun[5].toDouble() / 1048576.0, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("event loop during the read: longest gap %1 ms over %2 ticks; window painted %3 times, "
                          "progress dialog %4 times")
               .arg(windowRun[6], windowRun[7], windowRun[8], windowRun[9])
        << Qt::endl;
    auto c = AdoConnection::create();
    c->Open(connectionString());
    c->Execute(QStringLiteral("drop table bench_results"));
    QFile::remove(QDir::tempPath() + QStringLiteral("/ombrix-bench-results.db"));
    return 0;
}
