#pragma once
#include <ombQueryWizard/ombQueryWizardExport.h>

#include <QString>

#include <cstdint>

// One named expression. DataLength holds the precision, Precision the scale.
class OMB_QUERYWIZARD_EXPORT ombQWExpression
{
public:
    QString ExpressionText;
    std::int32_t Precision = 0;
    std::int32_t DataLength = 0;
    std::int32_t DataType = 0;
    QString ExpressionName;
};
