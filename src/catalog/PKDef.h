#pragma once
#include "CatalogPointers.h"

#include <QString>
#include <QStringList>

class AdoRecordset;

// The primary key of a table with its columns in key order. It holds names,
// not objects, and finds its table again through the catalog roots.
class PKDef
{
public:
    static PKDefPtr create() { return std::make_shared<PKDef>(); }

    QString LibName;
    QString TableName;
    QString PK_Name;

    // The table in its library; nullptr when it is not there.
    TableDefPtr TblDef() const;
    QString TableQualName() const;
    QStringList ColList() const { return m_cols; }
    // 1-based; empty outside 1..Ncols.
    QString Column(int n) const;
    int Ncols() const { return int(m_cols.size()); }
    // From the primary-key rowset: the names of the first row, each column at
    // its ORDINAL. Raises on a null name or ordinal; ordinals outside
    // 1..rows are refused with an error too, rather than growing holes.
    void Setup(AdoRecordset &rows);

private:
    QStringList m_cols;
};
