/*
 * Works out which cells of the model are merged and caches the result until invalidate is called.
 * compute builds vertical runs per column first, then horizontal runs per row, because horizontal
 * runs skip cells already inside a vertical run. mergedRange and mergedRanges call compute first
 * and answer from the cache. setMergeCells clamps the mode to 0..7, drops the cache and tells the
 * model its settings changed.
 */
#include "FlexGridMerges.h"

#include "FlexGridModel.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace omb {

using namespace flex;

FlexGridMerges::FlexGridMerges(FlexGridModel &model)
    : m_model(model)
{
}

void FlexGridMerges::setMergeCells(int mode)
{
    m_mode = std::clamp(mode, 0, 7);
    invalidate();
    m_model.settingsChanged();
}

void FlexGridMerges::compute() const
{
    if (m_valid)
        return;
    const FlexCellStore &store = m_model.store();
    m_valid = true;
    // m_vMerges holds one list per column of (first row, last row) pairs, built in row order.
    // m_hMerges is filled row by row, which mergedRange's binary search relies on.
    m_vMerges.assign(static_cast<std::size_t>(m_model.cols()), {});
    m_hMerges.clear();
    const int mode = m_mode;
    if (mode == MergeNever)
        return;
    const int nRows = m_model.rows(), nCols = m_model.cols();
    // Two cells merge only when the first has non-empty text and both texts compare equal, so
    // empty cells never merge.
    auto mergeable = [&](int r1, int c1, int r2, int c2) {
        const auto a = store.rawText(r1, c1);
        return a.second > 0 && FlexCellStore::sameText(a, store.rawText(r2, c2));
    };
    const bool restrictCols = mode == MergeRestrictColumns || mode == MergeRestrictAll;
    const bool restrictRows = mode == MergeRestrictRows || mode == MergeRestrictAll;

    if (mode != MergeSpill) {
        // Vertical runs; with restricted columns a run also breaks where the nearest
        // merging column to its left breaks, so inner groups never straddle outer ones.
        std::vector<int> leftRun(static_cast<std::size_t>(nRows), -1);
        bool haveLeft = false;
        for (int c = 0; c < nCols; ++c) {
            if (!m_model.mergeCol(c))
                continue;
            std::vector<int> run(static_cast<std::size_t>(nRows));
            int runId = 0;
            // Fixed and data rows are separate zones, so no run crosses from header rows into data
            // rows. runId goes up at every break and at each zone end, giving each run a distinct
            // id.
            for (int zone = 0; zone < 2; ++zone) {
                const int zFirst = zone == 0 ? 0 : m_model.fixedRows();
                const int zLast = zone == 0 ? m_model.fixedRows() - 1 : nRows - 1;
                // Under MergeFixedOnly, data rows merge only in fixed columns.
                if (mode == MergeFixedOnly && zone == 1 && c >= m_model.fixedCols())
                    continue;
                int start = zFirst;
                for (int r = zFirst; r <= zLast; ++r) {
                    // With restricted columns, a row also joins the run only if the previous
                    // merging column kept this row and the one above in the same run. For example,
                    // if column 0 breaks between rows 3 and 4, column 1 breaks there too even when
                    // its texts match.
                    const bool joins = r > start && mergeable(r - 1, c, r, c)
                        && (!restrictCols || !haveLeft || leftRun[std::size_t(r)] == leftRun[std::size_t(r - 1)]);
                    if (!joins) {
                        // Only runs of two or more rows are stored.
                        if (r - 1 > start)
                            m_vMerges[std::size_t(c)].push_back({ start, r - 1 });
                        start = r;
                        ++runId;
                    }
                    run[std::size_t(r)] = runId;
                }
                if (zLast > start)
                    m_vMerges[std::size_t(c)].push_back({ start, zLast });
                ++runId;
            }
            // The finished column becomes the left neighbour for the next merging column.
            // Non-merging columns are skipped and do not reset it.
            leftRun.swap(run);
            haveLeft = true;
        }
    }
    auto inVertical = [&](int r, int c) {
        const auto &runs = m_vMerges[std::size_t(c)];
        // Finds the last run starting at or before r, then checks that it reaches r.
        auto it = std::upper_bound(runs.begin(), runs.end(), std::pair<int, int>(r, std::numeric_limits<int>::max()));
        return it != runs.begin() && std::prev(it)->second >= r;
    };

    int lastMergedRow = -1;
    std::vector<std::pair<int, int>> prevRowRuns;
    for (int r = 0; r < nRows; ++r) {
        const bool fixedRow = r < m_model.fixedRows();
        // In spill rows, a non-empty cell runs over the empty cells to its right. Spill rows are
        // every data row under MergeSpill and subtotal rows under MergeOutline.
        const bool spillRow
            = mode == MergeSpill ? !fixedRow : (mode == MergeOutline && store.rowFlag(r, FlexCellStore::RowSubtotal));
        const bool mergeRowFlag
            = store.rowFlag(r, FlexCellStore::RowMerge) && mode != MergeSpill && (mode != MergeFixedOnly || fixedRow);
        if (!spillRow && !mergeRowFlag)
            continue;
        std::vector<std::pair<int, int>> runs;
        int c = 0;
        while (c < nCols) {
            int e = c;
            if (!inVertical(r, c)) {
                if (spillRow) {
                    if (store.rawText(r, c).second > 0)
                        while (e + 1 < nCols && store.rawText(r, e + 1).second == 0 && !inVertical(r, e + 1))
                            ++e;
                } else {
                    while (e + 1 < nCols && mergeable(r, e, r, e + 1) && !inVertical(r, e + 1))
                        ++e;
                    // With restricted rows, a row right below a merged row extends no further than
                    // the above row's run covering column c. Any other row except row 0 gets no
                    // horizontal merge.
                    if (restrictRows && lastMergedRow == r - 1 && e > c) {
                        // Only as far as the row above merged the same columns.
                        int limit = c;
                        for (const auto &pr : prevRowRuns)
                            if (pr.first <= c && pr.second >= c)
                                limit = pr.second;
                        e = std::min(e, limit);
                    } else if (restrictRows && r > 0) {
                        e = c;
                    }
                }
            }
            if (e > c) {
                m_hMerges.push_back({ r, c, r, e });
                runs.push_back({ c, e });
            }
            // Scanning resumes after the run, so each cell lands in at most one horizontal range.
            c = e + 1;
        }
        // Only rows merged by flag feed the row restriction; spill rows leave it unchanged.
        if (mergeRowFlag) {
            lastMergedRow = r;
            prevRowRuns = runs;
        }
    }
}

FlexCellRange FlexGridMerges::mergedRange(int row, int col) const
{
    if (!m_model.validCell(row, col))
        return {};
    compute();
    const auto &runs = m_vMerges[std::size_t(col)];
    auto it = std::upper_bound(runs.begin(), runs.end(), std::pair<int, int>(row, std::numeric_limits<int>::max()));
    // A vertical run is checked before any horizontal one.
    if (it != runs.begin() && std::prev(it)->second >= row)
        return { std::prev(it)->first, col, std::prev(it)->second, col };
    // lower_bound finds this row's first horizontal range, and the loop scans only that row's
    // ranges.
    auto h = std::lower_bound(
        m_hMerges.begin(), m_hMerges.end(), row, [](const FlexCellRange &m, int r) { return m.row1 < r; });
    for (; h != m_hMerges.end() && h->row1 == row; ++h)
        if (h->contains(row, col))
            return *h;
    // An unmerged cell returns a one-cell range, while an invalid cell gets the empty default
    // range above.
    return { row, col, row, col };
}

std::vector<FlexCellRange> FlexGridMerges::mergedRanges() const
{
    compute();
    std::vector<FlexCellRange> out;
    for (int c = 0; c < int(m_vMerges.size()); ++c)
        for (const auto &run : m_vMerges[std::size_t(c)])
            out.push_back({ run.first, c, run.second, c });
    out.insert(out.end(), m_hMerges.begin(), m_hMerges.end());
    return out;
}

} // namespace omb
