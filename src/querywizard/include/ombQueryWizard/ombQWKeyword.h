#pragma once
#include <ombQueryWizard/ombQWKeywordEnums.h>
#include <ombQueryWizard/ombQueryWizardExport.h>

#include <QString>

// One SQL keyword, operator or function of the host database.
class OMB_QUERYWIZARD_EXPORT ombQWKeyword
{
public:
    QString PrintName;
    sqlKeywords Keyword = ombKWUnknown;
    ombQWOperatorTypeEnum Flag = ombQWBadOperator;
    std::int32_t Precidence = 0;
};
