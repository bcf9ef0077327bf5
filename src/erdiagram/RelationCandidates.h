#pragma once
#include "CatalogPointers.h"
#include "L2Coll.h"
#include "LinkCandidate.h"

// Hands the candidates of a non-declared search to the relation candidates sheet.
namespace RelationCandidates {

bool available();
// False when no sheet is registered; the candidates then go nowhere.
bool handOn(const TableDefPtr &source, const L2Coll<LinkCandidatePtr> &candidates);

} // namespace RelationCandidates
