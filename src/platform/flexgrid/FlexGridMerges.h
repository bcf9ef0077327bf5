#pragma once
#include "FlexCellRange.h"
#include "FlexGridTypes.h"

#include <utility>
#include <vector>

namespace omb {

class FlexGridModel;

// Which cells merge under the merge mode (omb::flex::MergeMode): equal neighbours
// down the columns and across the rows that allow it, or text spilling into empty
// neighbours. The blocks are worked out on first use after a change and kept, so
// that drawing can look them up cell by cell with a binary search.
class FlexGridMerges
{
public:
    explicit FlexGridMerges(FlexGridModel &model);

    int mergeCells() const { return m_mode; }
    void setMergeCells(int mode);
    // The merged block that holds the cell; the cell alone when not merged.
    FlexCellRange mergedRange(int row, int col) const;
    // Every merged block of more than one cell.
    std::vector<FlexCellRange> mergedRanges() const;
    // Texts, rows, columns or merge flags changed: work the blocks out again when next asked.
    void invalidate() { m_valid = false; }

private:
    void compute() const;

    FlexGridModel &m_model;
    int m_mode = flex::MergeNever;
    mutable bool m_valid = false;
    mutable std::vector<std::vector<std::pair<int, int>>> m_vMerges; // per column: row runs
    mutable std::vector<FlexCellRange> m_hMerges; // horizontal runs, sorted by row
};

} // namespace omb
