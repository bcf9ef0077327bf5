#pragma once
#include "RuntimeExport.h"
// Private to the ADO stand-in: the rows of a client-cursor or in-memory
// recordset, shared by its clones.
#include <QList>
#include <QVariant>

#include <vector>

struct OMB_RUNTIME_EXPORT AdoRowStore
{
    std::vector<QList<QVariant>> rows;
};
