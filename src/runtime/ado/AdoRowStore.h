#pragma once
// Private to the ADO stand-in: the rows of a client-cursor or in-memory
// recordset, shared by its clones.
#include <QList>
#include <QVariant>

#include <vector>

struct AdoRowStore
{
    std::vector<QList<QVariant>> rows;
};
