#pragma once
#include <QString>

namespace omb {
class FlexGrid;
}

// The table list (the tables of one library, filtered by name or text and by
// kind) and the column list (the columns of one table, filtered by name,
// heading or text) that the wizards show. Search modes: 0 name, 1 the second
// field (heading for columns, system name for tables), 2 text.
namespace Ombrix40MainMod {

void SetupColumnListGrid(omb::FlexGrid &grid);
void SetupTableListGrid(omb::FlexGrid &grid);
void FillColumnListGrid(
    const QString &library, const QString &table, omb::FlexGrid &grid, const QString &filter, int searchMode);
void FillTableListGrid(const QString &library, omb::FlexGrid &grid, const QString &filter, int searchMode,
    bool physical, bool logical, bool sqlTables, bool sqlViews, bool aliases);
// Whether a table of the kind text passes the kind filters in the current mode.
bool TableKindAdmitted(
    const QString &kind, bool as400Mode, bool physical, bool logical, bool sqlTables, bool sqlViews, bool aliases);

} // namespace Ombrix40MainMod
