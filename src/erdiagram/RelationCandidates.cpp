/*
 * Looks up the relation candidates sheet in the window registry and passes it the source table and
 * candidates; handOn returns false when no sheet can be created.
 */
#include "RelationCandidates.h"

#include "IRelationCandidates.h"

#include <ombRuntime/Windows.h>

namespace RelationCandidates {

bool available()
{
    return Windows::available<IRelationCandidates>();
}

bool handOn(const TableDefPtr &source, const L2Coll<LinkCandidatePtr> &candidates)
{
    IRelationCandidates *sheet = Windows::create<IRelationCandidates>();
    if (!sheet)
        return false;
    sheet->ShowCandidates(source, candidates);
    return true;
}

} // namespace RelationCandidates
