/*
 * Scans a grid model's store without changing it. findRow walks down one column for the first row
 * whose text matches. aggregate feeds the cells of a block, clipped by the model's clippedRange,
 * into a FlexAggregator. Both read through the model, so they follow its current row and column
 * counts.
 */
#include "FlexGridSearch.h"

#include "FlexAggregator.h"
#include "FlexGridModel.h"

#include <QByteArray>
#include <algorithm>
#include <limits>

namespace omb {

FlexGridSearch::FlexGridSearch(const FlexGridModel &model)
    : m_model(model)
{
}

int FlexGridSearch::findRow(const QString &text, int startRow, int col, bool caseSensitive, bool fullMatch) const
{
    const FlexCellStore &store = m_model.store();
    // A negative start begins at the first scrollable row; a start past the last row gives -1,
    // because the loop never runs.
    if (startRow < 0)
        startRow = m_model.fixedRows();
    if (col < 0)
        col = 0;
    if (col >= m_model.cols())
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QByteArray needle = text.toUtf8();
    for (int r = startRow; r < m_model.rows(); ++r) {
        // A case-sensitive full match compares the stored UTF-8 bytes directly, without building a
        // QString for each row.
        if (caseSensitive && fullMatch) {
            const auto raw = store.rawText(r, col);
            if (FlexCellStore::sameText(raw, { needle.constData(), int(needle.size()) }))
                return r;
            continue;
        }
        const QString t = store.text(r, col);
        // A partial match is a prefix test: "Ab" finds "Abc" but not "cAb".
        if (fullMatch ? t.compare(text, cs) == 0 : t.startsWith(text, cs))
            return r;
    }
    return -1;
}

double FlexGridSearch::aggregate(int function, int row1, int col1, int row2, int col2) const
{
    const FlexCellStore &store = m_model.store();
    const FlexCellRange block = m_model.clippedRange(row1, col1, row2, col2);
    FlexAggregator agg;
    for (int r = block.row1; r <= block.row2; ++r) {
        for (int c = block.col1; c <= block.col2; ++c) {
            double v;
            // Empty cells are skipped, while non-empty text that does not read as a number goes to
            // addNonNumeric.
            if (store.number(r, c, &v))
                agg.add(v);
            else if (!store.isEmptyCell(r, c))
                agg.addNonNumeric();
        }
    }
    // Percent of a block is the block's share of itself: always 100 when it has a sum.
    const auto res = agg.result(function, agg.sum());
    // The result is NaN when the aggregator gives no result for this function.
    return res ? *res : std::numeric_limits<double>::quiet_NaN();
}

} // namespace omb
