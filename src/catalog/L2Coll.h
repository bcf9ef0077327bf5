#pragma once
#include "CatalogCollection.h"

#include <memory>
#include <optional>

// A collection of groups, each a collection of items, addressed by a group key
// and an item key (both without regard to case). A second item under a present
// group and item key is ignored, and a group disappears when its last item is
// removed. Items are values: row numbers, or shared pointers to objects.
// Every text is a key here, the empty text included (a constraint without a name
// still forms its group).
template <typename T> class L2Coll
{
public:
    using Group = CatalogCollection<T>;
    using GroupPtr = std::shared_ptr<Group>;

    // The groups in the order their keys first appeared (look groups up through Subset).
    const CatalogCollection<GroupPtr> &El() const { return m_groups; }

    // Number of groups.
    int Count() const { return m_groups.Count(); }
    // The group, or nullptr when there is none.
    GroupPtr Subset(const QString &groupKey) const { return m_groups.Item(k(groupKey)); }
    // The key of the group at the 1-based position, as it was given to Add.
    QString GroupKey(int position) const { return m_groups.KeyAt(position).mid(1); }
    // Items of all groups.
    int FullCount() const
    {
        int n = 0;
        for (const GroupPtr &g : m_groups)
            n += g->Count();
        return n;
    }
    std::optional<T> Item(const QString &groupKey, const QString &itemKey) const
    {
        const GroupPtr g = m_groups.Item(k(groupKey));
        if (!g || !g->Contains(k(itemKey)))
            return std::nullopt;
        return g->Item(k(itemKey));
    }
    void Add(const T &item, const QString &groupKey, const QString &itemKey)
    {
        GroupPtr g = m_groups.Item(k(groupKey));
        if (!g) {
            g = std::make_shared<Group>();
            m_groups.Add(g, k(groupKey));
        }
        if (g->Contains(k(itemKey)))
            return;
        g->Add(item, k(itemKey));
    }
    // A missing group or item does nothing.
    void Remove(const QString &groupKey, const QString &itemKey)
    {
        const GroupPtr g = m_groups.Item(k(groupKey));
        if (!g || !g->Contains(k(itemKey)))
            return;
        g->Remove(k(itemKey));
        if (g->isEmpty())
            m_groups.Remove(k(groupKey));
    }

private:
    // Stored keys carry a prefix so that the empty text is a key like any other.
    static QString k(const QString &key) { return QLatin1Char('#') + key; }

    CatalogCollection<GroupPtr> m_groups;
};
