#pragma once
#include <ombQueryWizard/ombQWCollection.h>
#include <ombQueryWizard/ombQWColumn.h>

// Columns keyed by alias and column name (A.CUSTNO).
class OMB_QUERYWIZARD_EXPORT ombQWColumns : public ombQWCollection<ombQWColumn>
{
public:
    void Add(const std::shared_ptr<ombQWColumn> &column) { insertKeyed(column, column->Key(), Count()); }
};
