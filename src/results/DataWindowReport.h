#pragma once
#include <memory>

class AdoRecordset;
class ombGridReport;
namespace omb {
class FlexGrid;
}

// The result window's grid report: the report the window's grid follows, made
// with the session's display options, its columns laid onto the grid, the
// whole report laid onto the rows (GridReportLayout), and a column the user
// drags along the grid moved in the report with it.
class DataWindowReport
{
public:
    explicit DataWindowReport(omb::FlexGrid &grid);
    ~DataWindowReport();

    const std::shared_ptr<ombGridReport> &report() const { return m_report; }
    void setReport(std::shared_ptr<ombGridReport> report) { m_report = std::move(report); }

    // A report for the recordset's fields (the record number first), with its
    // columns on an emptied grid; drawing is off afterwards.
    void setupFromStatement(AdoRecordset &rs);
    // The report's columns onto the grid (headings, keys, colours, widths).
    void mapToGrid();
    // The whole report onto the grid's rows; raises when the report no longer fits.
    void apply();
    // The user moved grid column col to position.
    void columnMoved(int col, int position);

private:
    omb::FlexGrid &m_grid;
    std::shared_ptr<ombGridReport> m_report;
};
