#pragma once
#include <ombQueryWizard/ombQueryWizardExport.h>

#include <QString>

#include <cstdint>

// One column of a source object, shared by the object, the join snapshots, the
// list of all columns and the join column pairs.
class OMB_QUERYWIZARD_EXPORT ombQWColumn
{
public:
    QString TableAlias;
    QString ColHeading;
    QString ColText;
    std::int32_t Precision = 0;
    std::int32_t Offset = 0;
    std::int32_t Length = 0;
    std::int32_t ColumnType = 0;
    QString ColumnName;

    QString ColumnTypeText() const;
    // The key in ombQWColumns: alias, ".", column, with no blanks.
    QString Key() const { return MakeKey(TableAlias, ColumnName); }
    static QString MakeKey(const QString &tableAlias, const QString &columnName);
};
