/*
 * Holds one order-by entry as plain state: the sort direction, the shared output column it sorts
 * on, and whether that column is a table column or an expression. A new entry starts unsorted,
 * with no column, as a table column.
 */
#pragma once
#include <ombQueryWizard/ombQWDisplayColumn.h>
#include <ombQueryWizard/ombQWEnums.h>

#include <memory>

// One entry of the model's order-by list: an output column and its direction.
class OMB_QUERYWIZARD_EXPORT OrderByElement
{
public:
    ombQWDCSortOrderEnums SortOrder() const { return m_sortOrder; }
    void setSortOrder(ombQWDCSortOrderEnums v) { m_sortOrder = v; }
    std::shared_ptr<ombQWDisplayColumn> DisplayColumn() const { return m_displayColumn; }
    void setDisplayColumn(std::shared_ptr<ombQWDisplayColumn> v) { m_displayColumn = std::move(v); }
    sqlQWDisplayColumnTypes OrderByColumnType() const { return m_type; }
    void setOrderByColumnType(sqlQWDisplayColumnTypes v) { m_type = v; }

private:
    ombQWDCSortOrderEnums m_sortOrder = ombqwDSSortNone;
    std::shared_ptr<ombQWDisplayColumn> m_displayColumn;
    sqlQWDisplayColumnTypes m_type = sqlQWDisplayColumnTypes::sqlQWTableColumn;
};
