#include "QWGrids.h"

#include "FlexGrid.h"
#include "ShellUtilities.h"

void QWGrids::setupColumnList(omb::FlexGrid &grid)
{
    grid.setRows(1);
    grid.setCols(7);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    const char *headings[] = { "Table Name", "C#", "Colname", "Type", "Length", "Text", "Heading" };
    const int widths[] = { 1185, 330, 2550, 960, 960, 3195, 960 };
    for (int c = 0; c < 7; ++c) {
        grid.setTextMatrix(0, c, QString::fromLatin1(headings[c]));
        grid.setColWidth(c, widths[c]);
    }
    grid.setEditable(false);
    ApplyGridColors(grid);
}

void QWGrids::addColumnRow(omb::FlexGrid &grid, const ombQWColumn &column, int number)
{
    grid.addRow({ column.TableAlias, QString::number(number), column.ColumnName, column.ColumnTypeText(),
        QString::number(column.Length), column.ColText, column.ColHeading });
}

void QWGrids::fillColumnList(omb::FlexGrid &grid, ombQWColumns &columns, bool runningNumber)
{
    grid.setRows(1);
    int n = 0;
    for (const auto &c : columns)
        addColumnRow(grid, *c, runningNumber ? ++n : c->Offset);
    grid.setMergeCells(1);
    grid.setMergeCol(0, true);
    grid.autoSize(0, 6);
}
