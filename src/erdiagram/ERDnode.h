#pragma once
#include "CatalogPointers.h"

#include <QString>

#include <memory>

// One table of a relationship diagram.
class ERDnode
{
public:
    TableDefPtr Table;
    // The layout column: 0 for the table a trace starts from, one less per step
    // to a referenced table, one more per step to a referencing one.
    qint32 Level = 0;
    // The largest remaining depth the table has been traced with.
    qint32 Traced = 0;
    QString QualName() const;
};
using ERDnodePtr = std::shared_ptr<ERDnode>;
