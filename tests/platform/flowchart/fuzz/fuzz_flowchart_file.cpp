// The bytes are a flowchart diagram file (.omd) as the diagram windows open it:
// the control either loads it or refuses it with a reason and keeps its
// diagram; what it loads it saves, and the saved file loads again to the same
// number of nodes and links. An exception out of the loader is a finding.
#include "FlowChart.h"
#include "FlowChartFile.h"
#include "FuzzSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::scratchPath("fuzz_flowchart", "in.omd");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();

    FlowChart chart;
    QString error;
    if (!FlowChartFile::load(chart, path, &error)) {
        if (error.isEmpty() || !chart.nodes().isEmpty() || !chart.links().isEmpty())
            abort();
        return 0;
    }
    const qsizetype nodes = chart.nodes().size(), links = chart.links().size();
    const QString out = FuzzSupport::scratchPath("fuzz_flowchart", "out.omd");
    if (!FlowChartFile::save(chart, out, &error))
        abort();
    FlowChart again;
    if (!FlowChartFile::load(again, out, &error) || again.nodes().size() != nodes || again.links().size() != links)
        abort();
    return 0;
}
