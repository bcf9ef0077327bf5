#pragma once
#include "ResultCellText.h"
#include <ombRuntime/RowSink.h>

#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace omb {
class FlexGrid;
}

// Appends the rows of a result cursor to a result grid, one grid row per
// result row: the record number under the column keyed "R#" and each value's
// cell text (ResultCellText) under its field's column.
class ResultGridSink : public RowSink
{
public:
    enum class Columns {
        // Field i under grid column i + 1, the record number in column 0: the
        // layout the report gave a grid no user has touched yet.
        ByPosition,
        // Each field under the column keyed by its name, wherever the user moved it.
        ByKey
    };
    // A batch holds about this many bytes of cell text (UTF-8) at most (and one row at least).
    static constexpr qint64 BatchChars = 1 << 20;
    // batchChars 0: no bound (reads of all rows).
    ResultGridSink(omb::FlexGrid &grid, Columns columns, qint64 batchChars = 0);

    void begin(const AdoFields &fields) override;
    void row(const ResultRow &row) override;
    // Only the grid is written to: the source's connection is not touched.
    bool allowsReadAhead() const override { return true; }
    bool batchFull() const override { return m_batchChars > 0 && m_chars >= m_batchChars; }

private:
    omb::FlexGrid &m_grid;
    Columns m_columns;
    static constexpr int kEmpty = -1;
    static constexpr int kRecord = -2;
    static constexpr std::size_t kKeepBytes = 16 * 1024 * 1024;
    // For each grid column from the left: the field it shows, kRecord or kEmpty.
    std::vector<int> m_colFields;
    qint64 m_batchChars;
    qint64 m_chars = 0; // cell text added since begin()
    // One row's texts, kept between rows so their storage is reused.
    Utf8Row m_text;
};
