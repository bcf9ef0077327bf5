#pragma once
#include "PrintTableSource.h"

#include <QList>
#include <QStringList>

// A table held in memory for printing: set the column widths, append rows of
// text and, where needed, style single cells.
class PrintTable : public PrintTableSource
{
public:
    PrintTable() = default;
    explicit PrintTable(const QList<double> &colWidths, int fixedRows = 0, int fixedCols = 0);

    void setColumnWidths(const QList<double> &widths) { m_widths = widths; }
    void setFixedRows(int n) { m_fixedRows = n; }
    void setFixedCols(int n) { m_fixedCols = n; }
    void setGridLines(int lines) { m_lines = lines; }
    void setColumnAlignment(int col, int alignment);
    void setRowHeight(int row, double twips);
    void setRowVisible(int row, bool visible);
    // Joins the block into one cell that shows the text of its first cell.
    void merge(int row1, int col1, int row2, int col2);

    // Returns the new row's index.
    int addRow(const QStringList &texts);
    Cell &cellRef(int row, int col);

    int rowCount() const override { return int(m_rows.size()); }
    int colCount() const override { return int(m_widths.size()); }
    int fixedRows() const override { return m_fixedRows; }
    int fixedCols() const override { return m_fixedCols; }
    bool rowVisible(int row) const override;
    double colWidth(int col) const override { return m_widths.value(col); }
    double rowHeight(int row) const override;
    Cell cell(int row, int col) const override;
    Range mergedRange(int row, int col) const override;
    int gridLines(bool) const override { return m_lines; }

private:
    struct Row
    {
        QList<Cell> cells;
        double height = 0;
        bool visible = true;
    };
    QList<double> m_widths;
    QList<int> m_colAlign;
    QList<Row> m_rows;
    QList<Range> m_merges;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_lines = LinesBoth;
};
