#pragma once

#include "RoutineParameter.h"
#include "RoutineTypeText.h"

#include <QList>
#include <QObject>

namespace omb {
class FlexGrid;
}

// The parameter grid of the procedure and function declaration wizards: one row
// per parameter, edited in place, with the cell rules of the data type groups.
// Function parameters are always IN.
class RoutineParmGrid : public QObject
{
    Q_OBJECT
public:
    enum Column { Name = 1, Direction, DataType, Length, Precision, Modifier1, Modifier2, ColumnCount };

    RoutineParmGrid(omb::FlexGrid *grid, RoutineTypeText::Style style, QObject *parent = nullptr);

    omb::FlexGrid *grid() const { return m_grid; }
    // Appends "P<n>" (n: the row count before, heading included), INOUT (IN for
    // functions), INTEGER, and starts editing its name.
    void addRow();
    // Removes the current data row; nothing on the heading row.
    void deleteRow();
    QList<RoutineParameter> parameters() const;

private:
    void beforeEdit(int row, int col, bool *cancel);
    void enterCell();

    omb::FlexGrid *m_grid;
    RoutineTypeText::Style m_style;
};
