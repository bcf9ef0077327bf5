// bench_flowchart_file [nodes...]   (default 10000 40000)
// Writes a diagram file of n keyed nodes in a chain of keyed links, then loads
// it into the offscreen flowchart control, as opening a saved ER diagram does.
// Prints wall and CPU time for the save and for the load.
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = { 10000, 40000 };
    QTemporaryDir dir;
    std::printf("%8s %10s %10s %10s %10s\n", "nodes", "save wall", "save cpu", "load wall", "load cpu");
    for (int n : sizes) {
        const QString path = dir.filePath(QStringLiteral("d%1.omd").arg(n));
        {
            FlowChart chart;
            chart.setRedraw(false);
            FlowNode *previous = nullptr;
            for (int i = 0; i < n; ++i) {
                FlowNode *node = chart.addNode((i % 200) * 1200, (i / 200) * 800, 1000, 600);
                node->setKey(QStringLiteral("N%1").arg(i));
                node->setText(QStringLiteral("TABLE_%1").arg(i));
                if (previous)
                    previous->addLink(node)->setKey(QStringLiteral("L%1").arg(i));
                previous = node;
            }
            QElapsedTimer wall;
            const double cpu = cpuSeconds();
            wall.start();
            if (!chart.save(path)) {
                std::fprintf(stderr, "%s\n", qPrintable(chart.errorString()));
                return 1;
            }
            std::printf("%8d %9.2fs %9.2fs", n, wall.elapsed() / 1000.0, cpuSeconds() - cpu);
        }
        FlowChart chart;
        QElapsedTimer wall;
        const double cpu = cpuSeconds();
        wall.start();
        if (!chart.load(path)) {
            std::fprintf(stderr, "\n%s\n", qPrintable(chart.errorString()));
            return 1;
        }
        std::printf(" %9.2fs %9.2fs\n", wall.elapsed() / 1000.0, cpuSeconds() - cpu);
    }
    return 0;
}
