#pragma once
#include "CatalogPointers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class RSAbstract;

// One foreign key: the referencing and the referenced table, the constraint
// name and rules, and the referencing columns in key order. It holds names, not
// objects, and finds its tables again through the catalog roots.
class FKdef
{
public:
    static FKdefPtr create() { return std::make_shared<FKdef>(); }

    QString ForeignLibName;
    QString ForeignTableName;
    QString PrimaryLibName;
    QString PrimaryTableName;
    QString FK_NAME;
    QVariant UpdateRule;
    QVariant DeleteRule;

    // The referenced table; nullptr when it is not in its library.
    TableDefPtr PrimaryTable() const;
    // The referencing table; nullptr when it is not in its library.
    TableDefPtr ForeignTable() const;
    int Ncols() const { return int(m_cols.size()); }
    QStringList ColList() const { return m_cols; }
    // 1-based referencing column; empty outside 1..Ncols.
    QString Column(int c) const;
    // Column c of the referenced table's primary key; empty when that table or
    // its primary key is not there.
    QString PrimaryColumn(int c) const;
    // The referenced columns as the rowset names them (PK_COLUMN_NAME), in key
    // order: the columns the key really references, also for a unique key.
    QStringList ReferencedColumns() const { return m_refCols; }
    // From the rows of one key (0-based row numbers of the snapshot): names and
    // rules from the first, each column at its ORDINAL.
    void Setup(const RSAbstract &rows, const QList<int> &rowNumbers);

private:
    QStringList m_cols;
    QStringList m_refCols;
};
