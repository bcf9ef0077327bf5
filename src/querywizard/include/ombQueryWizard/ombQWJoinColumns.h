#pragma once
#include <ombQueryWizard/ombQWCollection.h>
#include <ombQueryWizard/ombQWJoinColumn.h>

// The column pairs of a join in the order added (no keys).
class OMB_QUERYWIZARD_EXPORT ombQWJoinColumns : public ombQWCollection<ombQWJoinColumn>
{
public:
    std::shared_ptr<ombQWJoinColumn> Add(const std::shared_ptr<ombQWJoinColumn> &pair)
    {
        insertUnkeyed(pair);
        return pair;
    }
};
