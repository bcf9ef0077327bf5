#pragma once
#include "TableListing.h"

#include <QString>

namespace omb {
class FlexGrid;
}

// The table listing grid `TableList` of the explorer and the table chooser:
// eleven keyed columns under one fixed heading row, one row per table that
// passes the kind and text filters.
class TableListGrid
{
public:
    // The full header build: headings, keys, types, alignments and start widths.
    static void SetupTableGrid(omb::FlexGrid &grid);
    // Cuts the grid back to its heading row, keeping the header build.
    static void ClearRows(omb::FlexGrid &grid);
    struct FillResult
    {
        int shown = 0;
        int total = 0;
        // False when the fill did not run: one was running already, or the grid went meanwhile.
        bool filled = false;
        // Why the library's list is not whole (its load failed part-way or
        // refused rows); the rows read are listed all the same. Empty otherwise.
        QString failure;
    };
    // Fills the rows for the library (registered when new); the header must be built.
    static FillResult FillTableGrid(
        const QString &library, omb::FlexGrid &grid, const TableListing::Filter &filter, bool as400Mode);
    // The cell of the current row under the key; empty on the heading row.
    static QString currentCell(const omb::FlexGrid &grid, const QString &key);
    static bool hasCurrentTable(const omb::FlexGrid &grid);
    // Sorts the data rows by the current column (its data type decides the order).
    static void SortByCurrentColumn(omb::FlexGrid &grid, bool ascending);
};
