#pragma once
#include <ombQueryWizard/OrderByElement.h>
#include <ombQueryWizard/ombQWCollection.h>

// An order-by list kept in the model for its holders; the generator takes its
// ORDER BY from the output columns and never reads it.
class OMB_QUERYWIZARD_EXPORT OrderByElements : public ombQWCollection<OrderByElement>
{
public:
    // Fills a new entry and stores it, under the key when one is given; a key
    // already present fails with the duplicate-key error and stores nothing.
    std::shared_ptr<OrderByElement> Add(sqlQWDisplayColumnTypes orderByColumnType,
        const std::shared_ptr<ombQWDisplayColumn> &displayColumn, ombQWDCSortOrderEnums sortOrder,
        const QString &sKey = QString())
    {
        auto element = std::make_shared<OrderByElement>();
        element->setOrderByColumnType(orderByColumnType);
        element->setDisplayColumn(displayColumn);
        element->setSortOrder(sortOrder);
        if (sKey.isEmpty())
            insertUnkeyed(element);
        else
            insertKeyed(element, sKey, Count());
        return element;
    }
};
