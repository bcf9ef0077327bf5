#pragma once
#include <ombQueryWizard/ombQWColumns.h>

namespace omb {
class FlexGrid;
}

// The column lists of the join dialog, the columns page and the expression
// dialog: the same seven columns and headings.
namespace QWGrids {
void setupColumnList(omb::FlexGrid &grid);
void addColumnRow(omb::FlexGrid &grid, const ombQWColumn &column, int number);
void fillColumnList(omb::FlexGrid &grid, ombQWColumns &columns, bool runningNumber);
} // namespace QWGrids
