/*
 * Drives the shared table listing grid. SetupTableGrid builds the heading row from TableListing's
 * headings, keys and column kinds, and FillTableGrid loads a library's tables and adds one row for
 * each table that TableListing selects. A dynamic property on the grid marks a fill in progress,
 * and a QPointer tells whether the grid still exists after the load. A cleanup object clears the
 * mark and ends the busy cursor on every exit. The other helpers work through the column key and
 * the current row, with row 0 as the heading.
 */
#include "TableListGrid.h"

#include "CatalogModel.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "ShellUtilities.h"
#include "TableDef.h"

#include <ombRuntime/OmbError.h>

#include <QPointer>

namespace {
// The name of the dynamic property that marks a fill running on a grid.
const char *const FillingProperty = "ombFilling";
} // namespace

void TableListGrid::SetupTableGrid(omb::FlexGrid &grid)
{
    grid.setRedraw(false);
    grid.clear();
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setRow(0);
    grid.setFixedCols(0);
    grid.setCols(TableListing::ColumnCount);
    // The heading row is 300 units high.
    grid.setRowHeight(0, 300);
    const QStringList &headings = TableListing::headings();
    const QStringList &keys = TableListing::keys();
    for (int c = 0; c < TableListing::ColumnCount; ++c) {
        grid.setTextMatrix(0, c, headings.at(c));
        grid.setColKey(c, keys.at(c));
        grid.setColDataType(c,
            TableListing::isNumberColumn(c)     ? omb::flex::TypeLong
                : TableListing::isDateColumn(c) ? omb::flex::TypeDate
                                                : omb::flex::TypeString);
        // Number columns align right and column 9 is centred as a special case. All the rest align
        // left.
        grid.setColAlignment(c,
            TableListing::isNumberColumn(c) ? omb::flex::AlignRightCenter
                : c == 9                    ? omb::flex::AlignCenterCenter
                                            : omb::flex::AlignLeftCenter);
        // The start width is 114 units per heading character. The autoSize call after a fill
        // changes it.
        grid.setColWidth(c, int(headings.at(c).size()) * 114);
        grid.setCell(omb::FlexGridModel::CellAlignment, 0, c, omb::flex::AlignCenterCenter);
    }
    grid.setAllowUserResizing(1);
    grid.setRedraw(true);
}

void TableListGrid::ClearRows(omb::FlexGrid &grid)
{
    grid.setRows(1);
    grid.setRow(0);
}

TableListGrid::FillResult TableListGrid::FillTableGrid(
    const QString &library, omb::FlexGrid &grid, const TableListing::Filter &filter, bool as400Mode)
{
    // The busy cursor and the host's table-list load let events run: a second
    // fill of this grid meanwhile is dropped, and a grid closed meanwhile is not touched.
    if (grid.property(FillingProperty).toBool())
        return {};
    QPointer<omb::FlexGrid> alive(&grid);
    grid.setProperty(FillingProperty, true);
    // Its destructor runs on every exit from here on, exceptions included. It clears the mark only
    // while the grid still exists, and always calls EndBusy.
    struct Done
    {
        QPointer<omb::FlexGrid> &grid;
        ~Done()
        {
            if (grid)
                grid->setProperty(FillingProperty, false);
            EndBusy();
        }
    } done { alive };
    BeginBusy();
    const LibDefPtr lib = GetLibrary(library);
    QString failure;
    try {
        // Called only to make the library load its tables. OmbError and std::exception become the
        // failure text instead of leaving this method.
        lib->Tables();
    } catch (const OmbError &e) {
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // A grid destroyed during the load ends the fill with filled false.
    if (!alive)
        return {};
    // The load itself never raises; what it could not read it keeps.
    if (failure.isEmpty() && lib->LoadError())
        failure = lib->LoadError()->description();
    const TableCollection &tables = lib->tableCollection();
    ClearRows(grid);
    grid.setRedraw(false);
    const QList<TableDefPtr> rows = TableListing::select(tables, filter, as400Mode);
    // The extra row is for the heading.
    grid.reserveRows(int(rows.size()) + 1);
    for (const TableDefPtr &t : rows)
        grid.addRow(TableListing::rowTexts(*t, as400Mode));
    // The current row is the first table, or the heading when nothing matched.
    grid.setRow(grid.rows() > 1 ? 1 : 0);
    grid.setCol(0);
    grid.autoSize(0, TableListing::ColumnCount - 1);
    grid.setRedraw(true);
    // shown counts the rows listed, and total counts every table of the library, whatever the
    // filter.
    return { int(rows.size()), tables.Count(), true, failure };
}

QString TableListGrid::currentCell(const omb::FlexGrid &grid, const QString &key)
{
    // A key not in the grid gives an index below 0 and an empty result.
    const int col = grid.colIndex(key);
    if (grid.row() < 1 || col < 0)
        return QString();
    return grid.textMatrix(grid.row(), col);
}

bool TableListGrid::hasCurrentTable(const omb::FlexGrid &grid)
{
    // True for any data row inside the grid's row count.
    return grid.row() >= 1 && grid.row() < grid.rows();
}

void TableListGrid::SortByCurrentColumn(omb::FlexGrid &grid, bool ascending)
{
    const int col = grid.col();
    // A sort needs a heading and at least one data row. Only rows 1 to the last, in the current
    // column, are sorted.
    if (col < 0 || grid.rows() < 2)
        return;
    grid.sortRange(
        1, col, grid.rows() - 1, col, ascending ? omb::flex::SortGenericAscending : omb::flex::SortGenericDescending);
}
