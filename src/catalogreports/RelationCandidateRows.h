#pragma once
#include "CatalogPointers.h"
#include "L2Coll.h"
#include "LinkCandidate.h"

#include <ombRuntime/AdoRecordset.h>

#include <QStringList>

// The rows of the relation candidates sheet: one in-memory record per group of
// a non-declared search's candidates, from the group's first candidate. Each row
// reads from its from-side (FTABLE, FROMFIELD, DTYPE, LENG: the referring table
// Tbl1 and its first column) to its to-side (TTABLE, TOFIELD: the referred table
// Tbl2 and its first column); LDIR says "TO" when the referring table is the
// listed table itself, "FROM" otherwise.
namespace RelationCandidateRows {

// The 19 field names, in sheet order.
QStringList fieldNames();
// An open recordset of 19 text fields of 128 characters, positioned on its first
// record (at its end when there is none).
AdoRecordsetPtr sheet(const TableDefPtr &table, const L2Coll<LinkCandidatePtr> &candidates);

} // namespace RelationCandidateRows
