/*
 * Manages subtotal rows and the outline built from them. Subtotal rows are ordinary store rows
 * marked with RowSubtotal and an outline level, and collapsing one sets RowCollapsed.
 * applyOutlineVisibility rewrites the RowOutlineHidden flag of every scrollable row from those
 * marks; the flag, level, collapse and outline setters call it before signalling. subtotal groups
 * data rows by key columns, aggregates a total column per group, and inserts or reuses one
 * subtotal row per group above or below it according to m_subtotalPosition. removeSubtotals
 * deletes them again.
 */
#include "FlexGridSubtotals.h"

#include "FlexAggregator.h"
#include "FlexGridModel.h"
#include <ombRuntime/VbFormat.h>

#include <algorithm>
#include <vector>

namespace omb {

using namespace flex;

FlexGridSubtotals::FlexGridSubtotals(FlexGridModel &model)
    : m_model(model)
{
}

bool FlexGridSubtotals::isSubtotal(int row) const
{
    const FlexCellStore &store = m_model.store();
    return m_model.validRow(row) && store.rowFlag(row, FlexCellStore::RowSubtotal);
}

void FlexGridSubtotals::setIsSubtotal(int row, bool on)
{
    FlexCellStore &store = m_model.m_store;
    if (!m_model.validRow(row))
        return;
    store.setRowFlag(row, FlexCellStore::RowSubtotal, on);
    // Marking or unmarking a subtotal changes which rows it folds, so visibility is recomputed and
    // merges are invalidated.
    applyOutlineVisibility();
    m_model.invalidateMerges();
    m_model.settingsChanged();
}

int FlexGridSubtotals::rowOutlineLevel(int row) const
{
    const FlexCellStore &store = m_model.store();
    return m_model.validRow(row) ? store.outlineLevel(row) : 0;
}

void FlexGridSubtotals::setRowOutlineLevel(int row, int level)
{
    FlexCellStore &store = m_model.m_store;
    if (!m_model.validRow(row))
        return;
    store.setOutlineLevel(row, level);
    // The level decides which rows a node encloses, so visibility is recomputed.
    applyOutlineVisibility();
    m_model.settingsChanged();
}

bool FlexGridSubtotals::isCollapsed(int row) const
{
    const FlexCellStore &store = m_model.store();
    return m_model.validRow(row) && store.rowFlag(row, FlexCellStore::RowCollapsed);
}

void FlexGridSubtotals::setCollapsed(int row, bool collapsed)
{
    FlexCellStore &store = m_model.m_store;
    // Only subtotal rows can collapse; on data rows the call does nothing.
    if (!isSubtotal(row))
        return;
    store.setRowFlag(row, FlexCellStore::RowCollapsed, collapsed);
    applyOutlineVisibility();
    // The subtotal row is reported changed across all its columns, and max keeps the end column at
    // 0 when the grid has no columns.
    m_model.cellsChanged(row, 0, row, std::max(0, m_model.cols() - 1));
    m_model.settingsChanged();
}

void FlexGridSubtotals::outline(int level)
{
    FlexCellStore &store = m_model.m_store;
    for (int r = m_model.fixedRows(); r < m_model.rows(); ++r) {
        if (!store.rowFlag(r, FlexCellStore::RowSubtotal))
            continue;
        const int l = store.outlineLevel(r);
        // Every subtotal row at the given level or deeper collapses and shallower ones expand:
        // outline(1) leaves level-0 totals open and folds levels 1 and 2, while a negative level
        // expands everything.
        store.setRowFlag(r, FlexCellStore::RowCollapsed, level >= 0 && l >= level);
    }
    applyOutlineVisibility();
    m_model.settingsChanged();
}

void FlexGridSubtotals::setOutlineBar(int bar)
{
    m_outlineBar = bar;
    emit m_model.appearanceChanged();
}

void FlexGridSubtotals::setOutlineCol(int col)
{
    // A negative outline column clamps to 0.
    m_outlineCol = std::max(0, col);
    emit m_model.appearanceChanged();
}

void FlexGridSubtotals::applyOutlineVisibility()
{
    FlexCellStore &store = m_model.m_store;
    // A node's children are the rows on its side (after it when totals stand above
    // their groups, before it when below) up to the next node of its level or an outer one.
    const int first = m_model.fixedRows();
    const int last = m_model.rows() - 1;
    const bool above = m_subtotalPosition == SubtotalAbove;
    struct Node
    {
        int level;
        bool hides;
    };
    // The stack holds open nodes from outer to inner, and hiding counts how many of them are
    // collapsed, so a row is hidden while any enclosing node is collapsed.
    std::vector<Node> stack;
    int hiding = 0;
    for (int i = 0; i <= last - first; ++i) {
        // When totals sit below their groups the walk runs bottom up, so a node is still met
        // before its children.
        const int r = above ? first + i : last - i;
        const bool sub = store.rowFlag(r, FlexCellStore::RowSubtotal);
        if (sub) {
            const int level = store.outlineLevel(r);
            // A node closes every open node at its own level or deeper: a level-0 row closes both
            // a pending level-1 node and a pending level-0 node.
            while (!stack.empty() && stack.back().level >= level) {
                hiding -= stack.back().hides ? 1 : 0;
                stack.pop_back();
            }
            // A node row is hidden only by outer collapsed nodes, never by its own flag. With
            // totals above, a collapsed level-0 row stays visible, and the rows after it hide
            // until the next level-0 row.
            store.setRowFlag(r, FlexCellStore::RowOutlineHidden, hiding > 0);
            const bool hides = store.rowFlag(r, FlexCellStore::RowCollapsed);
            stack.push_back({ level, hides });
            hiding += hides ? 1 : 0;
        } else {
            store.setRowFlag(r, FlexCellStore::RowOutlineHidden, hiding > 0);
        }
    }
}

void FlexGridSubtotals::removeSubtotals()
{
    FlexCellStore &store = m_model.m_store;
    m_model.beginBulk();
    const int fixed = m_model.fixedRows();
    const FlexCellStore &cells = store;
    // Fixed rows are never removed, even when flagged as subtotals.
    store.removeRowsIf([&cells, fixed](int r) { return r >= fixed && cells.rowFlag(r, FlexCellStore::RowSubtotal); });
    // With no subtotal rows left nothing can fold, so the outline-hidden flag is cleared on every
    // row.
    for (int r = 0; r < m_model.rows(); ++r)
        store.setRowFlag(r, FlexCellStore::RowOutlineHidden, false);
    m_model.endBulk();
    // Rows may have gone, so the cursor is clamped once the bulk change has ended.
    m_model.clampCursor();
}

void FlexGridSubtotals::subtotal(int function, int groupOn, int totalOn, const QString &format, const QColor &backColor,
    const QColor &foreColor, bool bold, const QString &caption, int matchFrom, bool totalOnly)
{
    FlexCellStore &store = m_model.m_store;
    // AggClear removes the subtotals instead of adding any.
    if (function == AggClear) {
        removeSubtotals();
        return;
    }
    // A groupOn of -1 or lower means one group over all data rows, which gives a grand total; a
    // totalOn of -1 means there is no total column.
    if (groupOn >= m_model.cols() || totalOn >= m_model.cols())
        return;
    if (groupOn < -1)
        groupOn = -1;
    if (matchFrom < 0)
        matchFrom = m_model.fixedCols();
    // Key columns run from matchFrom to groupOn, and capping keeps that range from being reversed:
    // groupOn 2 with matchFrom 5 compares just column 2.
    matchFrom = std::min(matchFrom, std::max(groupOn, 0));

    struct Group
    {
        int first;
        int last;
        FlexAggregator agg;
    };
    std::vector<Group> groups;
    FlexAggregator grand;
    int prev = -1;
    bool barrier = false;
    for (int r = m_model.fixedRows(); r < m_model.rows(); ++r) {
        // Existing subtotal rows are skipped. One at a level below groupOn acts as a barrier,
        // forcing a new group even when the keys match.
        if (store.rowFlag(r, FlexCellStore::RowSubtotal)) {
            const int l = store.outlineLevel(r);
            if (groupOn >= 0 && l >= 0 && l < groupOn)
                barrier = true;
            continue;
        }
        // A row starts a new group when it is the first, follows a barrier, or differs from the
        // previous data row in any key column by raw text.
        bool fresh = groups.empty() || barrier;
        if (!fresh && groupOn >= 0) {
            for (int c = matchFrom; c <= groupOn && !fresh; ++c)
                fresh = !FlexCellStore::sameText(store.rawText(prev, c), store.rawText(r, c));
        }
        if (fresh)
            groups.push_back({ r, r, {} });
        groups.back().last = r;
        barrier = false;
        prev = r;
        if (totalOn >= 0) {
            double v;
            if (store.number(r, totalOn, &v)) {
                groups.back().agg.add(v);
                grand.add(v);
            } else if (!store.isEmptyCell(r, totalOn)) {
                groups.back().agg.addNonNumeric();
            }
        }
    }
    if (groups.empty())
        return;

    m_model.beginBulk();
    const bool above = m_subtotalPosition == SubtotalAbove;
    // For each group: the existing row it fills (shared totals) or where its new row goes.
    std::vector<int> target(groups.size(), -1);
    std::vector<int> insertAt;
    std::vector<std::size_t> insertedFor;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group &grp = groups[g];
        if (above) {
            // With m_multiTotals, an existing subtotal row of this level in the block of subtotal
            // rows directly above the group is reused instead of adding another row.
            if (m_multiTotals)
                for (int q = grp.first - 1; q >= m_model.fixedRows() && store.rowFlag(q, FlexCellStore::RowSubtotal);
                     --q)
                    if (store.outlineLevel(q) == groupOn) {
                        target[g] = q;
                        break;
                    }
            if (target[g] < 0) {
                // A new top total goes above any deeper subtotal rows already over the group: with
                // a level-1 total right above it, a level-0 total is inserted before that row.
                int p = grp.first;
                while (p - 1 >= m_model.fixedRows() && store.rowFlag(p - 1, FlexCellStore::RowSubtotal)
                    && store.outlineLevel(p - 1) > groupOn)
                    --p;
                insertAt.push_back(p);
                insertedFor.push_back(g);
            }
        } else {
            if (m_multiTotals)
                for (int q = grp.last + 1; q < m_model.rows() && store.rowFlag(q, FlexCellStore::RowSubtotal); ++q)
                    if (store.outlineLevel(q) == groupOn) {
                        target[g] = q;
                        break;
                    }
            if (target[g] < 0) {
                // Below the group, the new row goes after any following subtotal rows of this
                // level or deeper, so inner totals come first.
                int p = grp.last + 1;
                while (p < m_model.rows() && store.rowFlag(p, FlexCellStore::RowSubtotal)
                    && store.outlineLevel(p) >= groupOn)
                    ++p;
                insertAt.push_back(p);
                insertedFor.push_back(g);
            }
        }
    }
    // Group keys and first rows shift as rows go in; keep what the fill needs first.
    std::vector<QString> groupValue(groups.size());
    std::vector<std::vector<QString>> keyCells(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groupOn >= 0)
            groupValue[g] = store.text(groups[g].first, groupOn);
        if (!totalOnly && groupOn >= 0)
            for (int c = matchFrom; c <= groupOn; ++c)
                keyCells[g].push_back(store.text(groups[g].first, c));
    }
    // insertAt is ascending because groups are found top to bottom, which the upper_bound below
    // relies on; its positions are counted before any insertion.
    store.insertRowsAt(insertAt);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (target[g] >= 0) {
            // A reused row moves down by the number of rows inserted at or above it: with insertAt
            // 5 and 9, row 7 becomes 8.
            const auto shift = std::upper_bound(insertAt.begin(), insertAt.end(), target[g]) - insertAt.begin();
            target[g] += int(shift);
        }
    }
    // The i-th new row lands i rows below its planned position: positions 5 and 9 become rows 5
    // and 10.
    for (std::size_t i = 0; i < insertAt.size(); ++i)
        target[insertedFor[i]] = insertAt[i] + int(i);

    std::vector<bool> isNew(groups.size(), false);
    for (std::size_t i = 0; i < insertedFor.size(); ++i)
        isNew[insertedFor[i]] = true;

    // Without a group column the caption goes to the first scrollable column, capped at the last
    // column: fixedCols 1 in a five-column grid gives column 1.
    const int captionCol = groupOn >= 0 ? groupOn : std::min(m_model.fixedCols(), m_model.cols() - 1);
    const double grandSum = grand.sum();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int t = target[g];
        FlexCellStore::CellStyle rs = store.rowStyle(t);
        if (isNew[g]) {
            store.setRowFlag(t, FlexCellStore::RowSubtotal, true);
            store.setOutlineLevel(t, groupOn);
            // Unless totalOnly is set, new rows repeat the group's key texts as they stood in its
            // first row.
            if (!totalOnly && groupOn >= 0)
                for (int c = matchFrom; c <= groupOn; ++c)
                    store.setText(t, c, keyCells[g][std::size_t(c - matchFrom)]);
            QString text = caption;
            // The default caption is the group value itself, or "Grand Total" without a group
            // column; any "%s" in a caption is replaced by the group value.
            if (text.isEmpty())
                text = groupOn >= 0 ? QStringLiteral("%s") : QStringLiteral("Grand Total");
            text.replace(QLatin1String("%s"), groupValue[g]);
            if (captionCol >= 0)
                store.setText(t, captionCol, text);
        } else if (!caption.isEmpty() && captionCol >= 0) {
            QString text = caption;
            text.replace(QLatin1String("%s"), groupValue[g]);
            store.setText(t, captionCol, text);
        }
        if (backColor.isValid()) {
            rs.has |= FlexCellStore::CellStyle::HasBack;
            rs.back = backColor.rgba();
        }
        if (foreColor.isValid()) {
            rs.has |= FlexCellStore::CellStyle::HasFore;
            rs.fore = foreColor.rgba();
        }
        // New rows always get an explicit bold, even when it is false; reused rows can only be
        // made bold, never un-bolded.
        if (isNew[g] || bold) {
            rs.has |= FlexCellStore::CellStyle::HasBold;
            rs.bold = bold;
        }
        store.setRowStyle(t, rs);
        // The aggregate is taken with the grand sum as its base and formatted with vbFormat; a
        // function with no result leaves the cell empty.
        if (function != AggNone && totalOn >= 0) {
            const auto value = groups[g].agg.result(function, grandSum);
            store.setText(t, totalOn, value ? vbFormat(QVariant(*value), format) : QString());
        }
    }
    // Visibility is recomputed to take in the new rows before the bulk change ends.
    applyOutlineVisibility();
    m_model.endBulk();
}

} // namespace omb
