#pragma once
#include <ombQueryWizard/ombQWColumn.h>
#include <ombQueryWizard/ombQWEnums.h>

#include <memory>

// One column pair of a join.
class OMB_QUERYWIZARD_EXPORT ombQWJoinColumn
{
public:
    ombQWLinkTypes LinkExpression = ombQWLinkTypeEqual;
    std::shared_ptr<ombQWColumn> TargetColumn;
    std::shared_ptr<ombQWColumn> SourceColumn;

    // " = " for equality; the other comparisons with their operator.
    QString LinkExpressionText() const;
};
