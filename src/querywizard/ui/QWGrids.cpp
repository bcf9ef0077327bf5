#include "QWGrids.h"

#include "FlexGrid.h"
#include "ShellUtilities.h"

omb::FlexGrid *QWGrids::makeList(QWidget *parent, const char *objectName, std::initializer_list<Column> columns)
{
    auto *grid = new omb::FlexGrid(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    setupList(*grid, columns);
    return grid;
}

void QWGrids::setupList(omb::FlexGrid &grid, std::initializer_list<Column> columns)
{
    grid.setRows(1);
    grid.setCols(int(columns.size()));
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    int c = 0;
    for (const Column &column : columns) {
        grid.setTextMatrix(0, c, QString::fromLatin1(column.heading));
        grid.setColWidth(c++, column.width);
    }
    grid.setEditable(false);
    ApplyGridColors(grid);
}

void QWGrids::setupColumnList(omb::FlexGrid &grid)
{
    setupList(grid,
        { { "Table Name", 1185 }, { "C#", 330 }, { "Colname", 2550 }, { "Type", 960 }, { "Length", 960 },
            { "Text", 3195 }, { "Heading", 960 } });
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
