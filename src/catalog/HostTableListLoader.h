#pragma once
#include "CatalogPointers.h"

// The AS/400 table list of one library from the host cross-reference file
// QADBXLFI: first the number of objects (so that the progress window knows its
// maximum), then one row per object in system-name order. Indexes are never
// listed. The progress sink comes from the catalog context, one per load.
//
// Raises the error of either query after the progress sink has finished; the
// tables read before the error stay, and the library stays not loaded. A row
// the library's list refuses does not end the load: the others are listed, the
// library is loaded, and then one error names every row left out.
class HostTableListLoader
{
public:
    explicit HostTableListLoader(LibDefPtr library);
    void run();

    static QString countSql();
    static QString listSql();

private:
    LibDefPtr m_library;
};
