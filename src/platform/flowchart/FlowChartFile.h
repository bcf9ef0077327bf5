#pragma once
#include <QString>

class FlowChart;

// The flowchart control's own file format: a JSON document
// {"format": "Ombrix Flowchart", "version": 1, "nodes": [...], "links": [...]}
// with every node's look, key, tag, tooltip, user value and picture (PNG, base64)
// and every link's ends (node positions in the list), key, text, colour and style.
// Colours are "#rrggbb" texts.
class FlowChartFile
{
public:
    static bool save(const FlowChart &chart, const QString &path, QString *error);
    // Replaces the control's diagram; a file that cannot be read leaves it as it was.
    static bool load(FlowChart &chart, const QString &path, QString *error);
};
