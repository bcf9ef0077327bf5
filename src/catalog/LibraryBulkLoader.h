#pragma once
#include "CatalogPointers.h"

class Progress;

// Loads the columns and the indexes and keys of every table of one library
// that has not loaded them yet, for the reports and diagrams that need them
// all at once. The columns come in one catalog query for the library in both
// modes, the host's index rows in one query for the library; the key rowsets
// (and the generic indexes rowset, which the ODBC catalog gives per table
// only) are read per table. Tables loaded before keep what they have.
//
// Long work: the progress counts tables, a cancel stops at the next table and
// leaves the rest to load on first use, and the loop lets window events run.
// A library dropped while events run ends the load.
class LibraryBulkLoader
{
public:
    LibraryBulkLoader(LibDefPtr library, Progress *progress);

    // False when cancelled or the library was dropped meanwhile; raises the
    // error of the library's table list or of the catalog query.
    bool loadColumns();
    // Loads the columns first.
    bool loadKeys();

private:
    bool step(int done, int total);
    bool loadColumnsHost(const std::vector<TableDefPtr> &tables);
    bool loadColumnsGeneric(const std::vector<TableDefPtr> &tables);

    LibDefPtr m_library;
    Progress *m_progress;
};
