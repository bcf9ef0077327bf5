/*
 * Lays a report's groups, aggregates, colours and column settings onto an already filled result
 * grid. apply first clears what an earlier run added, notes each column's key in its current
 * order, moves the usable group columns to the front and sorts by them, then adds a heading row
 * per group and level plus the aggregate and grand-total rows. It then puts every column back at
 * its noted index and applies formats, headings, widths and hidden columns. gridAggregate turns a
 * report TotalType into the grid's aggregate code.
 */
#include "GridReportLayout.h"

#include "FlexGrid.h"
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/WinColor.h>

#include <QStringList>

#include <algorithm>
#include <vector>

int GridReportLayout::gridAggregate(int totalType)
{
    // 7 and 8 cross over: population standard deviation is the grid's 10, variance its 9.
    static const int codes[] = { 2, 4, 3, 5, 6, 7, 8, 10, 9, 11 };
    // Only the ten known types index the table; for example, TotalType 3 gives code 5, and 10 or
    // -1 gives -1.
    if (totalType < 0 || totalType > 9)
        return -1;
    return codes[totalType];
}

void GridReportLayout::apply(const ombGridReport &report, omb::FlexGrid &grid)
{
    using namespace omb::flex;
    // Undoes an earlier run's outline, aggregate rows and fixed column, so each run starts from
    // the plain rows.
    grid.outline(-1);
    grid.setOutlineBar(OutlineBarNone);
    grid.subtotal(AggClear);
    grid.setFixedCols(0);

    // Keys are noted before any group column moves; the restoring loop below uses them to put
    // every column back where it stood.
    const int count = grid.cols();
    QStringList keys;
    keys.reserve(count);
    for (int p = 0; p < count; ++p)
        keys << grid.colKey(p);

    // Groups on a field that is no column of the grid (an edited report file)
    // are left out rather than failing the whole layout half-way.
    std::vector<ombGridGroupPtr> groups;
    for (const ombGridGroupPtr &g : *report.Groups())
        if (grid.colIndex(g->GroupField()) >= 0)
            groups.push_back(g);

    int i = 0;
    // The i-th kept group goes to column i, so group order is sort priority; a SortDirection of 1
    // sorts ascending, and any other value sorts descending.
    for (const ombGridGroupPtr &g : groups) {
        grid.setColPosition(grid.colIndex(g->GroupField()), i);
        grid.setColSort(i, g->SortDirection() == 1 ? SortGenericAscending : SortGenericDescending);
        ++i;
    }
    const int n = int(groups.size());

    grid.setSubtotalPosition(report.SubtotalPosition() == 1 ? SubtotalAbove : SubtotalBelow);
    grid.setMultiTotals(true);
    if (report.UseOutlines()) {
        grid.outline(1);
        grid.setOutlineBar(OutlineBarComplete);
    } else {
        grid.setOutlineBar(OutlineBarNone);
    }
    grid.setOutlineCol(0);

    // The range starts at row 1, which leaves the heading row 0 alone, and spans columns 0 to n-1,
    // the group columns. Without groups it is skipped, because its last column would be -1.
    grid.sort(SortUseColSort);
    if (n > 0)
        grid.sortRange(1, 0, grid.rows() - 1, n - 1, SortUseColSort);

    grid.setBackColor(omb::fromWinColor(quint32(report.DetailBackgroundColor())));
    grid.setBackColorAlt(omb::fromWinColor(quint32(report.DetailBackgroundColorAlt())));
    grid.setForeColor(omb::fromWinColor(quint32(report.DetailForeGroundColor())));
    grid.setBackColorFixed(omb::fromWinColor(quint32(report.HeaderBackgroundColor())));
    grid.setForeColorFixed(omb::fromWinColor(quint32(report.HeaderForeGroundColor())));
    grid.setGridLines(report.GridLinesDetailStyle());
    grid.setGridLinesFixed(report.GridLinesFixedStyle());

    // Each group's heading row carries no aggregate, only the group's colours, bold setting and
    // caption.
    for (const ombGridGroupPtr &g : groups) {
        const int c = grid.colIndex(g->GroupField());
        grid.subtotal(AggNone, c, c, QString(), omb::fromWinColor(quint32(g->Backcolor())),
            omb::fromWinColor(quint32(g->ForeColor())), g->Bold(), g->Caption(), c, true);
    }

    for (const ombGridSubtotalPtr &s : *report.Subtotals()) {
        // A TotalType outside the table or a field that is not a grid column drops only this
        // aggregate.
        const int code = gridAggregate(s->TotalType());
        const int totalOn = grid.colIndex(s->SubtotalField());
        if (code < 0 || totalOn < 0)
            continue;
        // The same aggregate is added at every group level.
        for (const ombGridGroupPtr &g : groups) {
            const int c = grid.colIndex(g->GroupField());
            grid.subtotal(code, c, totalOn, QString(), QColor(), QColor(), false, QString(), c, true);
        }
        // Column -1 places the aggregate over all rows.
        if (s->GrandTotal())
            grid.subtotal(code, -1, totalOn, QString(), omb::fromWinColor(quint32(report.TotalRowBackgroundColor())),
                omb::fromWinColor(quint32(report.TotalRowForeGroundColor())), true, QStringLiteral("Grand Totals"), -1,
                true);
    }

    // Columns are found by key on every pass, because each move shifts the indexes of the others.
    for (int p = 0; p < count; ++p) {
        const int c = grid.colIndex(keys[p]);
        if (c >= 0 && c != p)
            grid.setColPosition(c, p);
    }

    for (const ombGridFieldPtr &f : *report.Fields()) {
        const int c = grid.colIndex(f->FieldName());
        if (c < 0)
            continue;
        // An emptied format clears the column's, so a format taken back shows the raw values again.
        grid.setColFormat(c, f->FormatString());
        grid.setMergeCol(c, f->MergeCol());
        grid.setTextMatrix(0, c, f->Header());
        grid.setCell(omb::FlexGridModel::CellAlignment, 0, c, 0, c, f->HeaderAlignment());
        grid.setColAlignment(c, f->DetailsAlignment());
    }
    // Widths fit the texts as shown: formatted, headed and with the bold total rows.
    grid.autoSize(0, count - 1);
    // Hidden widths are set after autoSize, which would otherwise give these columns a width
    // again.
    for (const ombGridFieldPtr &f : *report.Fields()) {
        const int c = grid.colIndex(f->FieldName());
        if (c >= 0 && f->Hidden())
            grid.setColWidth(c, 0);
    }
    // The heading height is kept in 16 bits; more lines than fit stay at the largest height.
    grid.setRowHeight(0, std::clamp(int(report.HeaderLines()) * 240, 0, 32767));
    grid.setMergeCells(report.MergeType());
    grid.setFixedCols(report.FirstColumnFixed() ? 1 : 0);
}
