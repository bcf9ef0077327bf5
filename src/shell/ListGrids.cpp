/*
 * Fills FlexGrid grids with catalogue listings, either the columns of one table or the tables of
 * one library. setupHeadings resets a grid to a single heading row. The fill functions then add
 * one tab-joined row for each item that passes the text filter (and, for tables, the kind filter),
 * with alternating background colours from the session options, and widen the columns to their
 * longest text. When the library or table cannot be found, ErrDisplay reports it and the grid is
 * left as it was. Redraw stays off while the grid is being filled.
 */
#include "ListGrids.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "LibDef.h"
#include "ShellUtilities.h"
#include "TableDef.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/WinColor.h>

namespace Ombrix40MainMod {

namespace {

// Headings carry one blank on each side, and their lengths set the starting column widths. Each
// heading array is paired index by index with the alignment array below it.
const char *const ColumnHeadings[] = { " Column Name ", " Pos ", " Type ", " Len ", " Prec ", " Null? ", " Default? ",
    " Description ", " System Name ", " Header Text " };
const int ColumnAlignments[] = { omb::flex::AlignLeftCenter, omb::flex::AlignRightCenter, omb::flex::AlignLeftCenter,
    omb::flex::AlignRightCenter, omb::flex::AlignRightCenter, omb::flex::AlignCenterCenter,
    omb::flex::AlignCenterCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter };
const char *const TableHeadings[]
    = { " Table Name ", " Tbl Type ", " # Cols ", " Row Len ", " Description ", " System Name ", " Library " };
const int TableAlignments[] = { omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter, omb::flex::AlignRightCenter,
    omb::flex::AlignRightCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter, omb::flex::AlignLeftCenter };

// N is deduced from both arrays, so the headings and alignments must be the same length. Width is
// (heading length + extra) * 114; for example, " Pos " in the column list gives (5 + 3) * 114 =
// 912.
template <int N>
void setupHeadings(omb::FlexGrid &grid, const char *const (&headings)[N], const int (&alignments)[N], int extra)
{
    grid.setRedraw(false);
    // Everything is cleared back to one unfixed heading row; the fill functions fix that row only
    // after data rows have been added.
    grid.clear();
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setCols(N);
    grid.setRow(0);
    for (int c = 0; c < N; ++c) {
        const QString heading = QString::fromLatin1(headings[c]);
        grid.setTextMatrix(0, c, heading);
        grid.setColAlignment(c, alignments[c]);
        grid.setColWidth(c, (int(heading.size()) + extra) * 114);
        // Heading cells are centred whatever the alignment of their column.
        grid.setCell(omb::FlexGridModel::CellAlignment, 0, c, omb::flex::AlignCenterCenter);
    }
    grid.setAllowUserResizing(1);
    grid.setRedraw(true);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString valueText(const QVariant &v)
{
    // A database null and an invalid variant both show as an empty cell.
    return omb::isDbNull(v) || !v.isValid() ? QString() : v.toString();
}

// Adds a row coloured with the next alternate background and remembers the
// longest text of each column.
void addRow(omb::FlexGrid &grid, const QStringList &cells, quint32 &color, QList<int> &longest)
{
    // addItem splits the tab-joined text into cells and returns the new row's index, which is then
    // used for the colour.
    const int row = grid.addItem(cells.join(QLatin1Char('\t')));
    const SessionOptions &options = Session::instance().options();
    // color is passed by reference from the caller, which starts it at 0, so the alternation
    // carries on from one row to the next.
    NextRowColor(color, options.RowColor1, options.RowColor2);
    grid.setCell(omb::FlexGridModel::CellBackColor, row, 0, row, grid.cols() - 1, omb::fromWinColor(color));
    // Cells beyond the size of longest are not measured.
    for (int c = 0; c < cells.size() && c < longest.size(); ++c)
        longest[c] = std::max(longest[c], int(cells.at(c).size()));
}

// Columns are only ever widened: longest 12 gives 1200, which is ignored for " Column Name ",
// already (13 + 3) * 114 = 1824 wide.
void widenTo(omb::FlexGrid &grid, const QList<int> &longest)
{
    for (int c = 0; c < longest.size(); ++c)
        if (longest[c] * 100 > grid.colWidth(c))
            grid.setColWidth(c, longest[c] * 100);
}

bool matches(const QString &field, const QString &filter)
{
    // Case-insensitive substring test: "ord" matches "ORDERS".
    return field.contains(filter, Qt::CaseInsensitive);
}

} // namespace

void SetupColumnListGrid(omb::FlexGrid &grid)
{
    setupHeadings(grid, ColumnHeadings, ColumnAlignments, 3);
}

void SetupTableListGrid(omb::FlexGrid &grid)
{
    setupHeadings(grid, TableHeadings, TableAlignments, 0);
}

void FillColumnListGrid(
    const QString &library, const QString &table, omb::FlexGrid &grid, const QString &filter, int searchMode)
{
    const LibDefPtr lib = GetLibrary(library);
    const TableDefPtr tbl = lib ? lib->Table(table) : nullptr;
    // tbl is null both when the library is unknown and when it has no such table; both cases give
    // the same report.
    if (!tbl) {
        ErrDisplay::ErrDisp(QStringLiteral("Input Error"),
            QStringLiteral("Invalid Library or not pointing to a table in the table list"), QString(), QString());
        return;
    }
    SetupColumnListGrid(grid);
    grid.setRedraw(false);
    quint32 color = 0;
    QList<int> longest(10, 0);
    int added = 0;
    for (const ColDefPtr &col : tbl->Columns()) {
        // An empty filter lists every column whatever the mode. With a filter set, an unknown mode
        // also lists every column.
        bool listed = filter.isEmpty();
        if (!listed) {
            switch (searchMode) {
            case 0:
                listed = matches(col->Name(), filter);
                break;
            case 1:
                listed = matches(col->Heading(), filter);
                break;
            case 2:
                listed = matches(col->Text(), filter);
                break;
            default:
                listed = true;
            }
        }
        if (!listed)
            continue;
        // Len shows CMaxLng, or nPrec when CMaxLng is null or invalid; Prec shows nScale.
        const QVariant length
            = omb::isDbNull(col->CMaxLng()) || !col->CMaxLng().isValid() ? col->nPrec() : col->CMaxLng();
        addRow(grid,
            { col->Name(), QString::number(col->colnum()), col->dtype(), valueText(length), valueText(col->nScale()),
                boolText(col->Nullable()), boolText(col->HasDefault()), col->Text(), col->QualName(), col->Heading() },
            color, longest);
        ++added;
    }
    // With data, the heading row becomes fixed and the cursor moves to the first data row; without
    // data, it stays on the heading.
    if (added > 0) {
        widenTo(grid, longest);
        grid.setFixedRows(1);
        grid.setFixedCols(0);
        grid.setRow(1);
        grid.setCol(0);
        grid.setAllowUserResizing(1);
    } else {
        grid.setFixedRows(0);
        grid.setFixedCols(0);
        grid.setRow(0);
        grid.setCol(0);
    }
    grid.setRedraw(true);
}

bool TableKindAdmitted(
    const QString &kind, bool as400Mode, bool physical, bool logical, bool sqlTables, bool sqlViews, bool aliases)
{
    // Kinds are compared exactly and case-sensitively. In AS400 mode the five flags admit DDS PHY,
    // DDS LGL, SQL TBL, VIEW and ALIAS, so a "TABLE" kind is never admitted there.
    if (as400Mode)
        return (physical && kind == QLatin1String("DDS PHY")) || (logical && kind == QLatin1String("DDS LGL"))
            || (sqlTables && kind == QLatin1String("SQL TBL")) || (sqlViews && kind == QLatin1String("VIEW"))
            || (aliases && kind == QLatin1String("ALIAS"));
    // Outside AS400 mode, physical admits SYSTEM VIEW, logical admits SYNONYM, and sqlTables
    // admits both SYSTEM TABLE and TABLE.
    return (physical && kind == QLatin1String("SYSTEM VIEW")) || (logical && kind == QLatin1String("SYNONYM"))
        || (sqlTables && (kind == QLatin1String("SYSTEM TABLE") || kind == QLatin1String("TABLE")))
        || (sqlViews && kind == QLatin1String("VIEW")) || (aliases && kind == QLatin1String("ALIAS"));
}

void FillTableListGrid(const QString &library, omb::FlexGrid &grid, const QString &filter, int searchMode,
    bool physical, bool logical, bool sqlTables, bool sqlViews, bool aliases)
{
    const LibDefPtr lib = GetLibrary(library);
    if (!lib) {
        ErrDisplay::ErrDisp(QStringLiteral("Exception"), QStringLiteral("Library not found."), QString(), QString());
        return;
    }
    SetupTableListGrid(grid);
    grid.setRedraw(false);
    quint32 color = 0;
    QList<int> longest(7, 0);
    int added = 0;
    for (const TableDefPtr &t : lib->Tables()) {
        bool match = filter.isEmpty();
        if (!match) {
            switch (searchMode) {
            case 0:
                match = matches(t->Name(), filter);
                break;
            case 1:
                match = matches(t->SysName(), filter);
                break;
            case 2:
                match = matches(t->Text(), filter);
                break;
            default:
                // Unlike the column list, an unknown mode with a filter set lists no tables.
                match = false;
            }
        }
        // The AS400 mode is read from the session once for each table.
        if (!match
            || !TableKindAdmitted(
                t->Ttype(), Session::instance().AS400SpecificMode(), physical, logical, sqlTables, sqlViews, aliases))
            continue;
        addRow(grid,
            { t->Name(), t->Ttype(), QString::number(t->Ncols()), QString::number(t->Row_length()), t->Text(),
                t->SysName(), t->LibName() },
            color, longest);
        ++added;
    }
    if (added > 0) {
        widenTo(grid, longest);
        grid.setFixedRows(1);
        grid.setRow(1);
        // For tables, the cursor goes to row 1, column 1.
        grid.setCol(1);
    } else {
        grid.setRow(0);
        grid.setCol(0);
    }
    grid.setRedraw(true);
}

} // namespace Ombrix40MainMod
