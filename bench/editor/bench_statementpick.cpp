// bench_statementpick [rounds [f5|class|both [statements]]]
// What F5 and "Make .Net Class for Statement" cost before they reach the driver
// on a large script: the statement at the cursor taken from a script of about
// 1 MB (10,000 statements) and 10 MB (100,000) in an offscreen SQL editor, the
// cursor in the middle. F5 is GetSqlStmt; the class is the whole command with
// no connection (it stops at the prepare with "Not connected.", after taking
// its statement). Prints wall and processor time, the median and range of
// `rounds` rounds (default 7). Exits non-zero when a command takes the wrong
// statement.
#include "BenchRounds.h"
#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "SQLPrs1.h"
#include "frmDocument.h"
#include <ombRuntime/Session.h>

#include <QAction>
#include <QApplication>

#include "BenchScript.h"

#include <cstdio>
#include <vector>

namespace {

struct Timed
{
    std::vector<double> wall, cpu;
    bool ok = true;
};

template <typename F> Timed timeRounds(int rounds, F &&command)
{
    Timed t;
    for (int r = 0; r < rounds; ++r) {
        ombbench::Stopwatch w;
        w.start();
        t.ok = command() && t.ok;
        t.wall.push_back(w.seconds());
        t.cpu.push_back(w.cpuSeconds());
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    prepareEditorBench();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // One command alone, for a count of instructions (callgrind) that holds nothing else.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    Session::instance().setMainConnection(nullptr);

    bool ok = true;
    std::vector<int> sizes { 10000, 100000 };
    if (argc > 3)
        sizes = { std::max(1, std::atoi(argv[3])) };
    for (const int statements : sizes) {
        const QString text = benchScript(statements);
        auto *doc = new frmDocument;
        doc->show();
        doc->editor()->setText(text);
        // Each statement takes three lines: the caret on the middle statement's first line.
        doc->editor()->setCaret((statements / 2) * 3, 0);
        QApplication::processEvents();
        const QString expected = QStringLiteral("select a, b, 'x;y--z' as c from lib.t%1 where k = %2 and d > 0")
                                     .arg((statements / 2) % 97, 2, 10, QLatin1Char('0'))
                                     .arg(statements / 2, 6, 10, QLatin1Char('0'));
        const Timed f5 = timeRounds(only == "class" ? 0 : rounds, [&] { return doc->GetSqlStmt() == expected; });
        QAction *netClass = doc->menuAction(QStringLiteral("mnuStatementClass"));
        const Timed cls = timeRounds(only == "f5" ? 0 : rounds, [&] {
            ErrDisplay::unload();
            netClass->trigger();
            return ErrDisplay::exists();
        });
        std::printf("%.2f MB, %d statements, %d rounds, median (min-max), load %s:\n"
                    "  F5's statement: wall %s ms, cpu %s ms%s\n"
                    "  Make .Net Class up to its prepare: wall %s ms, cpu %s ms%s\n",
            double(text.size()) / 1e6, statements, rounds, qPrintable(ombbench::loadAverage()),
            qPrintable(ombbench::spreadText(f5.wall, 1, 1e3)), qPrintable(ombbench::spreadText(f5.cpu, 1, 1e3)),
            f5.ok ? "" : "  WRONG STATEMENT", qPrintable(ombbench::spreadText(cls.wall, 1, 1e3)),
            qPrintable(ombbench::spreadText(cls.cpu, 1, 1e3)), cls.ok ? "" : "  NO REPORT");
        ok = ok && f5.ok && cls.ok;
        ErrDisplay::unload();
        doc->editor()->setModified(false);
        delete doc;
    }
    std::printf("%s\n", ok ? "done" : "FAILED");
    return ok ? 0 : 1;
}
