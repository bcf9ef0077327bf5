#pragma once
#include "CatalogCollection.h"

#include <memory>

// Shared ownership as with COM references: a window that holds a library, table
// or column keeps it alive after the catalog has dropped it.
class LibDef;
class TableDef;
class ColDef;
using LibDefPtr = std::shared_ptr<LibDef>;
using TableDefPtr = std::shared_ptr<TableDef>;
using ColDefPtr = std::shared_ptr<ColDef>;
using LibraryCollection = CatalogCollection<LibDefPtr>;
using TableCollection = CatalogCollection<TableDefPtr>;
using ColumnCollection = CatalogCollection<ColDefPtr>;
