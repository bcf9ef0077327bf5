#pragma once
#include "CatalogPointers.h"
#include "L2Coll.h"
#include "LinkCandidate.h"

// The relation candidates sheet of the catalog reports
// (Windows::registerFactory<IRelationCandidates>): it lists the candidates that
// a non-declared search found for a table (Tbl1, Tbl2, ColList1, ColList2,
// Relation, ReasonCode of each). The factory may hand out a sheet that is
// already open, which the call then refills. Until a module registers it, the
// explorer's command that hands candidates on stays disabled
// (RelationCandidates::available).
class IRelationCandidates
{
public:
    virtual ~IRelationCandidates() = default;
    // Shows the sheet, which then owns itself.
    virtual void ShowCandidates(const TableDefPtr &source, const L2Coll<LinkCandidatePtr> &candidates) = 0;
};
