/*
 * Keys each join by the name it has when added; a name already present raises the duplicate-key
 * error.
 */
#pragma once
#include <ombQueryWizard/ombQWCollection.h>
#include <ombQueryWizard/ombQWJoin.h>

// The joins keyed by JoinName.
class OMB_QUERYWIZARD_EXPORT ombQWJoins : public ombQWCollection<ombQWJoin>
{
public:
    std::shared_ptr<ombQWJoin> Add(const std::shared_ptr<ombQWJoin> &join)
    {
        insertKeyed(join, join->JoinName(), Count());
        return join;
    }
};
