// bench_callsets: a CALL of a procedure that returns result sets, run as the SQL
// editor runs it (the statement runner and real result windows, offscreen) on
// the host stand-in through the program's data source (UseDeclareFetch=1,
// FetchRefcursors=1): the time to the first window's first rows on screen, to
// the runner's return, and to the moment every result set has its window, the
// windows then, the client's peak memory and its processor time.
//
//   bench_callsets setup                    the library CSBENCH and its procedures
//   bench_callsets run <call> ac|uow|gen    one run (a child of compare)
//   bench_callsets compare <program>... [--calls a,b] [--modes ac,uow] [--rounds n]
//
// compare runs each program given (this build and another tree's build of this
// same file) in child processes, round by round in turn, and prints the median
// of each figure per program. Calls: BIG2 (20,000 rows, then 1 row), BIG2M
// (1,000,000 rows, then 1 row), ONE1M (one result set of 1,000,000 rows,
// declared DYNAMIC RESULT SETS 1), and SEL1M, no call but the SELECT of BIG2M's
// first result set, for the figures a query's first window sets (a program
// that runs every name as a CALL fails it, and its figures are left out).
// ac: autocommit (the driver reads a CALL's results whole before it returns);
// uow: in the application's unit of work (it reads each cursor a block at a
// time); gen: the unit of work in generic mode (no catalog says how many
// result sets the procedure returns). "all windows" reads the first window's
// rows to their end (Fetch Remaining Records) where the next set waits for them.
#include "BenchRounds.h"
#include "DataWindow.h"
#include "FlexGrid.h"
#include "ResultWindows.h"
#include "SQLStmtRunner.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QString connectionString()
{
    const QHash<QString, QString> env = ombbench::hostEnv();
    if (env.isEmpty())
        return QString();
    qputenv("ODBCINI", env.value(QStringLiteral("OMBRIX_HOST_ODBCINI")).toLocal8Bit());
    return QStringLiteral("DSN=%1;UID=%2;PWD=%3;")
        .arg(env.value(QStringLiteral("OMBRIX_HOST_DSN")), env.value(QStringLiteral("OMBRIX_HOST_UID")),
            env.value(QStringLiteral("OMBRIX_HOST_PWD")));
}

int setup()
{
    auto c = AdoConnection::create();
    c->Open(connectionString());
    const char *statements[] = {
        "CREATE SCHEMA CSBENCH",
        "CREATE TABLE CSBENCH.N (X INTEGER NOT NULL, S VARCHAR(20))",
        "INSERT INTO CSBENCH.N SELECT G, 'row ' CONCAT CHAR(G) FROM TABLE(VALUES 1) AS Q(Y), "
        "generate_series(1, 1000000) AS S(G)",
        "CREATE PROCEDURE CSBENCH.BIG2 () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
        "DECLARE C1 CURSOR WITH RETURN FOR SELECT X, S FROM CSBENCH.N WHERE X <= 20000 ORDER BY X; "
        "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'last' AS L FROM SYSIBM.SYSDUMMY1; OPEN C1; OPEN C2; END",
        "CREATE PROCEDURE CSBENCH.BIG2M () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
        "DECLARE C1 CURSOR WITH RETURN FOR SELECT X, S FROM CSBENCH.N ORDER BY X; "
        "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'last' AS L FROM SYSIBM.SYSDUMMY1; OPEN C1; OPEN C2; END",
        "CREATE PROCEDURE CSBENCH.ONE1M () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
        "DECLARE C1 CURSOR WITH RETURN FOR SELECT X, S FROM CSBENCH.N ORDER BY X; OPEN C1; END",
    };
    for (const char *s : statements) {
        try {
            c->Execute(QString::fromUtf8(s));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", s, e.what());
        }
    }
    return 0;
}

int visibleDataWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<DataWindow *>(w) && w->isVisible())
            ++n;
    return n;
}

// One CALL: prints "call first=<ms> cpufirst=<s> return=<ms> allopen=<ms> windows=<n> peak=<KiB> cpu=<s>
// cpuall=<s>" (cpufirst: processor time to the first window; cpu: to the return).
int run(const QString &call, const QString &mode, int sets)
{
    auto c = AdoConnection::create();
    c->Open(connectionString());
    c->setAutoCommit(mode == QLatin1String("ac"));
    // The program on the host runs in AS/400 mode; "gen" is generic mode, in the unit of work.
    Session::instance().setAS400SpecificMode(mode != QLatin1String("gen"));
    Session::instance().setMainConnection(c);
    SessionOptions options = Session::instance().options();
    options.RecordsetCacheSize = 250;
    options.ProcReturnsResultSet = true;
    Session::instance().setOptions(options);
    QObject registrations;
    ResultWindows::registerWindows(&registrations);
    ombbench::Stopwatch t;
    t.start();
    auto runner = SQLStmtRunner::create();
    double firstMs = -1;
    double firstCpu = -1;
    class ShowFilter : public QObject
    {
    public:
        ShowFilter(ombbench::Stopwatch &t, double &first, double &cpu)
            : m_t(t)
            , m_first(first)
            , m_cpu(cpu)
        {
        }
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (m_first < 0 && e->type() == QEvent::Show && qobject_cast<DataWindow *>(o)) {
                auto *w = static_cast<DataWindow *>(o);
                w->grid()->viewport()->repaint();
                m_first = m_t.seconds() * 1e3;
                m_cpu = m_t.cpuSeconds();
            }
            return false;
        }

    private:
        ombbench::Stopwatch &m_t;
        double &m_first;
        double &m_cpu;
    } filter(t, firstMs, firstCpu);
    qApp->installEventFilter(&filter);
    runner->RunStatement(call == QLatin1String("SEL1M") ? QStringLiteral("SELECT X, S FROM CSBENCH.N ORDER BY X")
                                                        : QStringLiteral("CALL CSBENCH.%1()").arg(call),
        c, true);
    const double returnMs = t.seconds() * 1e3;
    const int windowsAtReturn = visibleDataWindows();
    const long peakAtReturn = ombbench::peakKiB();
    const double cpuAtReturn = t.cpuSeconds();
    // Until every result set has its window: the first read to its end where
    // the next opens only then.
    double allOpenMs = windowsAtReturn >= sets ? returnMs : -1;
    DataWindow *first = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<DataWindow *>(w); d && (!first || d->winId() < first->winId()))
            first = d;
    if (allOpenMs < 0 && first) {
        first->FetchRest();
        for (int i = 0; i < 100 && visibleDataWindows() < sets; ++i)
            QApplication::processEvents();
        if (visibleDataWindows() >= sets)
            allOpenMs = t.seconds() * 1e3;
    }
    std::printf("call first=%.2f cpufirst=%.3f return=%.2f allopen=%.2f windows=%d peak=%ld cpu=%.3f cpuall=%.3f\n",
        firstMs, firstCpu, returnMs, allOpenMs, windowsAtReturn, peakAtReturn, cpuAtReturn, t.cpuSeconds());
    std::fflush(stdout);
    qApp->removeEventFilter(&filter);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<DataWindow *>(w))
            w->close();
    QApplication::processEvents();
    runner.reset();
    if (!c->AutoCommit())
        c->RollbackTrans();
    return 0;
}

struct Figures
{
    std::vector<double> first, cpufirst, ret, allopen, peak, cpu, windows;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "median (least-most)".
QString spread(const std::vector<double> &v, int decimals)
{
    if (v.empty())
        return QStringLiteral("-");
    const auto [least, most] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1 (%2-%3)")
        .arg(median(v), 0, 'f', decimals)
        .arg(*least, 0, 'f', decimals)
        .arg(*most, 0, 'f', decimals);
}

int compare(const QStringList &programs, const QStringList &calls, const QStringList &modes, int rounds)
{
    std::printf("load %s\n", qPrintable(ombbench::loadAverage()));
    QMap<QString, Figures> figures;
    for (int r = 0; r < rounds; ++r)
        for (const QString &call : calls)
            for (const QString &mode : modes)
                for (const QString &program : programs) {
                    QProcess p;
                    p.start(program, { QStringLiteral("run"), call, mode });
                    p.waitForFinished(-1);
                    const QString out = QString::fromUtf8(p.readAllStandardOutput());
                    const QString key = call + QLatin1Char(' ') + mode + QLatin1Char(' ') + program;
                    const auto value = [&out](const char *name) {
                        const QRegularExpression re(QStringLiteral("%1=([-0-9.]+)").arg(QLatin1String(name)));
                        const QRegularExpressionMatch m = re.match(out);
                        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
                    };
                    // A run that showed no window failed: it sets no figure.
                    if (value("first") < 0)
                        continue;
                    Figures &f = figures[key];
                    f.first.push_back(value("first"));
                    f.cpufirst.push_back(value("cpufirst"));
                    f.ret.push_back(value("return"));
                    f.allopen.push_back(value("allopen"));
                    f.peak.push_back(value("peak") / 1024.0);
                    f.cpu.push_back(value("cpu"));
                    f.windows.push_back(value("windows"));
                }
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const Figures &f = it.value();
        std::printf("%s (%zu runs)\n  first window %s ms, cpu %s s; return %s ms, cpu %s s; all windows %s ms; windows "
                    "at return %.0f; peak at return %s MiB\n",
            qPrintable(it.key()), f.first.size(), qPrintable(spread(f.first, 1)), qPrintable(spread(f.cpufirst, 3)),
            qPrintable(spread(f.ret, 1)), qPrintable(spread(f.cpu, 3)), qPrintable(spread(f.allopen, 1)),
            median(f.windows), qPrintable(spread(f.peak, 1)));
    }
    std::printf("load %s\n", qPrintable(ombbench::loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (connectionString().isEmpty()) {
        std::fprintf(stderr, "no host stand-in (OMBRIX_HOST_DIR)\n");
        return 2;
    }
    if (args.value(0) == QLatin1String("setup"))
        return setup();
    if (args.size() == 3 && args[0] == QLatin1String("run"))
        return run(args[1], args[2], args[1] == QLatin1String("ONE1M") || args[1] == QLatin1String("SEL1M") ? 1 : 2);
    if (args.value(0) == QLatin1String("compare")) {
        QStringList programs;
        QStringList calls
            = { QStringLiteral("BIG2"), QStringLiteral("BIG2M"), QStringLiteral("ONE1M"), QStringLiteral("SEL1M") };
        QStringList modes = { QStringLiteral("uow"), QStringLiteral("ac") };
        int rounds = 5;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--calls"))
                calls = args.value(++i).split(QLatin1Char(','));
            else if (args[i] == QLatin1String("--modes"))
                modes = args.value(++i).split(QLatin1Char(','));
            else if (args[i] == QLatin1String("--rounds"))
                rounds = args.value(++i).toInt();
            else
                programs << args[i];
        }
        if (programs.isEmpty())
            programs << app.applicationFilePath();
        return compare(programs, calls, modes, rounds);
    }
    std::fprintf(stderr, "usage: bench_callsets setup | run <call> ac|uow | compare <program>...\n");
    return 2;
}
