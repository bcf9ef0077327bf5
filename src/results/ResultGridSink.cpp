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
    m_fieldCols.assign(std::size_t(count), -1);
    if (m_columns == Columns::ByPosition) {
        for (int i = 0; i < count; ++i)
            m_fieldCols[std::size_t(i)] = i + 1;
        m_recordCol = 0;
        return;
    }
    for (int i = 0; i < count; ++i)
        m_fieldCols[std::size_t(i)] = m_grid.colIndex(fields.Item(i).Name());
    m_recordCol = m_grid.colIndex(kRecordKey);
}

void ResultGridSink::row(const ResultRow &row)
{
    const int cols = m_grid.cols();
    if (m_rowTexts.size() != cols)
        m_rowTexts.resize(cols);
    if (m_recordCol >= 0 && m_recordCol < cols)
        ResultCellText::numberInto(row.number(), m_rowTexts[m_recordCol]);
    for (std::size_t i = 0; i < m_fieldCols.size(); ++i) {
        const int c = m_fieldCols[i];
        if (c < 0 || c >= cols)
            continue;
        ResultCellText::readInto(row, int(i), m_rowTexts[c]);
    }
    // Each value goes whole into its cell, TABs and all. The texts stay for the
    // next row to write over, without allocating; long ones are let go.
    m_grid.addRow(m_rowTexts);
    for (QString &t : m_rowTexts) {
        if (m_batchChars > 0)
            m_chars += t.size();
        if (t.capacity() > 64 || !t.isDetached())
            t = QString();
    }
}
