#pragma once
#include <ombQueryWizard/ombQWColumns.h>

#include <initializer_list>

class QWidget;

namespace omb {
class FlexGrid;
}

// The column lists of the join dialog, the columns page and the expression
// dialog: the same seven columns and headings.
namespace QWGrids {
// A list grid with one heading row: headings and design widths in twips,
// read only, in the user's grid colours.
struct Column
{
    const char *heading;
    int width;
};
void setupList(omb::FlexGrid &grid, std::initializer_list<Column> columns);
omb::FlexGrid *makeList(QWidget *parent, const char *objectName, std::initializer_list<Column> columns);
void setupColumnList(omb::FlexGrid &grid);
void addColumnRow(omb::FlexGrid &grid, const ombQWColumn &column, int number);
void fillColumnList(omb::FlexGrid &grid, ombQWColumns &columns, bool runningNumber);
} // namespace QWGrids
