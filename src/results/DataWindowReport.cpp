#include "DataWindowReport.h"

#include "FlexGrid.h"
#include "GridReportLayout.h"
#include "ombGridFlexTarget.h"
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Session.h>

#include <exception>

DataWindowReport::DataWindowReport(omb::FlexGrid &grid)
    : m_grid(grid)
    , m_report(std::make_shared<ombGridReport>())
{
    const SessionOptions &o = Session::instance().options();
    m_report->Setup(o.GridLinesFixedStyle, qint32(o.RowColor1), qint32(o.DetailForeColor), qint32(o.RowColor2),
        qint32(o.FixedBackColor), qint32(o.FixedForeColor), qint32(o.TotalRowBackColor), qint32(o.TotalRowForeColor),
        o.GridLinesStyle);
}

DataWindowReport::~DataWindowReport() = default;

void DataWindowReport::setupFromStatement(AdoRecordset &rs)
{
    m_report->SetupFromStatement(rs);
    m_grid.clear();
    m_grid.setRedraw(false);
    m_grid.setRows(1);
    m_grid.setCols(m_report->Fields()->Count());
    mapToGrid();
}

void DataWindowReport::mapToGrid()
{
    ombGridFlexTarget target(m_grid);
    m_report->MapToGridSetup(target);
}

void DataWindowReport::apply()
{
    if (!m_report)
        return;
    const bool drawing = m_grid.redraw();
    m_grid.setRedraw(false);
    try {
        GridReportLayout::apply(*m_report, m_grid);
    } catch (...) {
        m_grid.setRedraw(drawing);
        throw;
    }
    m_grid.setRedraw(drawing);
}

void DataWindowReport::columnMoved(int col, int position)
{
    try {
        const ombGridFieldPtr f = m_report->FieldsByGridOffset()->Item(col + 1);
        m_report->MoveField(f->FieldName(), position);
    } catch (const std::exception &) {
        // a column the report does not know keeps the report as it is
    }
}
