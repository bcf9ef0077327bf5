/*
 * A generic ordered list of key and shared-item pairs that backs every collection of the query
 * model. Subclasses add items through insertKeyed, which refuses a key already present, or through
 * insertUnkeyed, which stores an empty key. Readers go by 1-based position or by key, and every
 * miss raises the matching VB error number through ombQWErrors::raise.
 */
#pragma once
#include <ombQueryWizard/ombQWErrors.h>

#include <QList>
#include <QString>

#include <memory>
#include <utility>

// The keyed collection the model's callers know from VB: insertion order,
// positions from 1, keys compared without regard to letter case, a duplicate
// key and a missing item refused with an error.
template <class T> class ombQWCollection
{
public:
    using ItemPtr = std::shared_ptr<T>;

    int Count() const { return int(m_items.size()); }
    bool Contains(const QString &key) const { return find(key) >= 0; }

    ItemPtr Item(int position) const { return m_items[checkedIndex(position)].second; }
    ItemPtr Item(const QString &key) const { return m_items[checkedIndex(key)].second; }

    // Removing an item shifts every later item down one position.
    void Remove(int position) { m_items.removeAt(checkedIndex(position)); }
    void Remove(const QString &key) { m_items.removeAt(checkedIndex(key)); }

    // 1-based position of the key, 0 when absent.
    int PositionOf(const QString &key) const { return find(key) + 1; }
    QString KeyAt(int position) const { return m_items[checkedIndex(position)].first; }

    auto begin() const { return Iterator { m_items.cbegin() }; }
    auto end() const { return Iterator { m_items.cend() }; }

protected:
    // Inserts before the 0-based index (Count appends).
    void insertKeyed(const ItemPtr &item, const QString &key, int index)
    {
        // Keys compare without regard to case, so "a.custno" is refused once "A.CUSTNO" is stored.
        if (Contains(key))
            ombQWErrors::raise(ombQWErrors::DuplicateKey, QStringLiteral("Collection"),
                QStringLiteral("This key is already associated with an element of this collection: %1").arg(key));
        m_items.insert(index, { key, item });
    }
    void insertUnkeyed(const ItemPtr &item) { m_items.append({ QString(), item }); }

private:
    using Entry = std::pair<QString, ItemPtr>;
    // Yields the items without their keys, which is enough for a range-based for over the
    // collection.
    struct Iterator
    {
        typename QList<Entry>::const_iterator it;
        const ItemPtr &operator*() const { return it->second; }
        Iterator &operator++()
        {
            ++it;
            return *this;
        }
        bool operator==(const Iterator &o) const { return it == o.it; }
    };

    // A linear search where the first match wins. An empty key never matches, so unkeyed items can
    // be reached only by position, and any number of them can coexist.
    int find(const QString &key) const
    {
        if (key.isEmpty())
            return -1;
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // raise does not return, so only a position from 1 to Count reaches the conversion; position 3
    // becomes index 2.
    int checkedIndex(int position) const
    {
        if (position < 1 || position > m_items.size())
            ombQWErrors::raise(ombQWErrors::SubscriptOutOfRange, QStringLiteral("Collection"),
                QStringLiteral("Subscript out of range: %1").arg(position));
        return position - 1;
    }
    int checkedIndex(const QString &key) const
    {
        const int i = find(key);
        if (i < 0)
            ombQWErrors::raise(ombQWErrors::NotFound, QStringLiteral("Collection"),
                QStringLiteral("No element of this collection has the key: %1").arg(key));
        return i;
    }

    QList<Entry> m_items;
};
