#include "ResultGridSink.h"

#include "FlexGrid.h"
#include "ResultCellText.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/ResultRow.h>

#include <malloc.h>

namespace {
const QString kRecordKey = QStringLiteral("R#");

// A result is fetched on a second thread, whose heap arena glibc gives back to
// the system whenever its top is free, so that a driver which allocates and
// frees every value of a rowset (psqlODBC) has the arena grown again, page
// faults and all, for each rowset: a third of that thread's time. A heap that
// keeps up to 128 MiB free at its top and grows by 16 MiB at a time reads the
// same rows with about two thirds of the processor time; the peak memory of a
// million-row read does not change. Set once per process, before the first read.
void keepHeapForReads()
{
    static const bool once = [] {
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        mallopt(M_TOP_PAD, 16 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(once);
}
} // namespace

ResultGridSink::ResultGridSink(omb::FlexGrid &grid, Columns columns, qint64 batchChars)
    : m_grid(grid)
    , m_columns(columns)
    , m_batchChars(batchChars)
{
    keepHeapForReads();
}

void ResultGridSink::begin(const AdoFields &fields)
{
    ResultCellText::refreshLocale();
    const int count = fields.Count();
    m_chars = 0;
    // What each grid column shows, left to right; a later field under the
    // same column as an earlier one (or as the record number) shows instead.
    m_colFields.assign(std::size_t(std::max(0, m_grid.cols())), kEmpty);
    const auto place = [&](int col, int what) {
        if (col >= 0 && col < int(m_colFields.size()))
            m_colFields[std::size_t(col)] = what;
    };
    if (m_columns == Columns::ByPosition) {
        place(0, kRecord);
        for (int i = 0; i < count; ++i)
            place(i + 1, i);
    } else {
        place(m_grid.colIndex(kRecordKey), kRecord);
        for (int i = 0; i < count; ++i)
            place(m_grid.colIndex(fields.Item(i).Name()), i);
    }
    // Empty columns at the right take no room in a row.
    while (!m_colFields.empty() && m_colFields.back() == kEmpty)
        m_colFields.pop_back();
}

void ResultGridSink::row(const ResultRow &row)
{
    // The row's texts go straight from the provider's buffers into one run of
    // UTF-8, which the grid's store copies as it stands: no string per value.
    // Each value goes whole into its cell, TABs and all.
    m_text.clear();
    const std::size_t cols = std::min(m_colFields.size(), std::size_t(std::max(0, m_grid.cols())));
    for (std::size_t c = 0; c < cols; ++c) {
        const int what = m_colFields[c];
        if (what >= 0)
            ResultCellText::readUtf8(row, what, m_text);
        else if (what == kRecord)
            ResultCellText::numberUtf8(row.number(), m_text);
        else
            m_text.endCell();
    }
    m_grid.addRowUtf8(m_text.data(), m_text.ends());
    if (m_batchChars > 0)
        m_chars += qint64(m_text.size());
    // A buffer grown for very long values is let go rather than kept for the rest.
    m_text.clear();
    m_text.trim(kKeepBytes);
}
