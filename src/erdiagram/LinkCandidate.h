#pragma once
#include "CatalogPointers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

class LinkCandidate;
using LinkCandidatePtr = std::shared_ptr<LinkCandidate>;

// One relationship between two catalog tables of a diagram: a declared foreign
// key, or a match of column names against a primary key or an index. The origin
// Tbl1 holds the referring columns (Cols1), the destination Tbl2 the referred
// ones (Cols2); item i of both lists pair up.
class LinkCandidate
{
public:
    using RelationRef = std::variant<std::monostate, FKdefPtr, PKDefPtr, KeyDefPtr>;

    static LinkCandidatePtr create() { return std::make_shared<LinkCandidate>(); }

    // "Relational constraint" for a declared key, a reason of the non-declared
    // search, empty for a key or index match made when a table is dropped.
    QString ReasonCode;
    RelationRef Relation;
    TableDefPtr Tbl1;
    TableDefPtr Tbl2;
    QList<ColDefPtr> Cols1;
    QList<ColDefPtr> Cols2;
    QString Key;
    qint32 FromSite = 0;
    qint32 ToSite = 0;

    int Ncols() const { return int(Cols1.size()); }
    // For a primary or foreign key: the candidate covers all of the key's columns;
    // for an index: the index's uniqueness over the candidate's column count.
    bool IsUnique() const;
    // The column names of each side, in pairing order; a candidate without
    // columns gives one empty name.
    QStringList ColList1() const;
    QStringList ColList2() const;
    QString FromCols() const;
    QString ToCols() const;
    FKdefPtr Constraint() const;
    PKDefPtr primaryKey() const;
    KeyDefPtr index() const;
    // Fills the candidate from a declared foreign key; columns that a table does
    // not hold (a catalog that changed under the key) are left out in pairs.
    void LoadFKDef(const FKdefPtr &fk);
};
