#pragma once

class ombGridReport;
namespace omb {
class FlexGrid;
}

// Lays a grid report onto a result grid whose columns carry the report's field
// names as keys: sorts and groups the rows, inserts one heading row per group
// and level with the level's aggregates, the grand-total row, the outline, and
// sets colours, line styles, widths, formats, merged and hidden columns,
// headings and the fixed first column. Aggregate rows of an earlier run are
// removed first and the columns end where they stood, so it is simply run again
// whenever the rows or the report change.
class GridReportLayout
{
public:
    static void apply(const ombGridReport &report, omb::FlexGrid &grid);
    // The grid's aggregate code for a report TotalType; -1 for a type the report
    // model does not know (such an aggregate is left out).
    static int gridAggregate(int totalType);
};
