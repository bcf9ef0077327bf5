#pragma once
#include "CatalogCollection.h"

#include <memory>

// Shared ownership as with COM references: a window that holds a library, table
// or column keeps it alive after the catalog has dropped it.
class LibDef;
class TableDef;
class ColDef;
class KeyDef;
class PKDef;
class FKdef;
class Mlist;
using LibDefPtr = std::shared_ptr<LibDef>;
using TableDefPtr = std::shared_ptr<TableDef>;
using ColDefPtr = std::shared_ptr<ColDef>;
using KeyDefPtr = std::shared_ptr<KeyDef>;
using PKDefPtr = std::shared_ptr<PKDef>;
using FKdefPtr = std::shared_ptr<FKdef>;
using MlistPtr = std::shared_ptr<Mlist>;
// DB2 keeps MIXED and "mixed" apart: libraries, tables and columns are keyed
// by their exact names (a library named like another but for case is a
// library of its own, not a duplicate that costs the whole list).
using LibraryCollection = CatalogCollection<LibDefPtr, CatalogKeys::CaseTwins>;
using TableCollection = CatalogCollection<TableDefPtr, CatalogKeys::CaseTwins>;
using ColumnCollection = CatalogCollection<ColDefPtr, CatalogKeys::CaseTwins>;
using KeyCollection = CatalogCollection<KeyDefPtr>;
using FKCollection = CatalogCollection<FKdefPtr>;
using MemberCollection = CatalogCollection<MlistPtr>;
