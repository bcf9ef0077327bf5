/*
 * Keys source objects by their name at the time they are added, so an object renamed later keeps
 * its old key. A repeated name raises the duplicate-key error.
 */
#pragma once
#include <ombQueryWizard/ombQWCollection.h>
#include <ombQueryWizard/ombQWObject.h>

// The source objects keyed by alias.
class OMB_QUERYWIZARD_EXPORT ombQWObjects : public ombQWCollection<ombQWObject>
{
public:
    bool AliasUsed(const QString &alias) const { return Contains(alias); }
    std::shared_ptr<ombQWObject> Add(const std::shared_ptr<ombQWObject> &object)
    {
        insertKeyed(object, object->ObjectName(), Count());
        return object;
    }
};
