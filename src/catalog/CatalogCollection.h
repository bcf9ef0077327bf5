#pragma once
#include <ombRuntime/OmbError.h>

#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// Error numbers of the keyed collections, as VB's Collection raises them.
namespace CatalogCollectionError {
constexpr long DuplicateKey = 457; // "This key is already associated with an element of this collection"
constexpr long NotFound = 5; // "Invalid procedure call or argument"
} // namespace CatalogCollectionError

// An ordered collection whose items may carry a text key, the way the catalog
// classes keep libraries, tables and columns: keys match without regard to
// letter case, a second item under a present key is refused with the
// duplicate-key error, and a number selects by 1-based position.
//
// Lookups answer T{} (nullptr for object pointers) instead of raising, because
// every lookup member of the catalog model answers "nothing" on a miss; Remove
// raises on a miss so that the callers that must notice can.
//
// Removal by key and addition are logarithmic, so dropping the tables of a large
// library one by one out of the program-wide table list stays cheap.
//
// Range-for iterates a cached vector of the items; a loop whose body changes
// the collection must iterate a copy (items()).
template <typename T> class CatalogCollection
{
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    int Count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // An empty key adds the item without a key.
    void Add(const T &item, const QString &key = QString())
    {
        const QString folded = fold(key);
        if (!key.isEmpty()) {
            if (m_keys.contains(folded))
                throw OmbError(CatalogCollectionError::DuplicateKey, QStringLiteral("Collection"),
                    QStringLiteral("This key is already associated with an element of this collection"));
        }
        const std::uint64_t seq = m_next++;
        m_entries.emplace(seq, Entry { key, item });
        if (!key.isEmpty())
            m_keys.insert(folded, seq);
        m_dirty = true;
    }

    bool Contains(const QString &key) const { return !key.isEmpty() && m_keys.contains(fold(key)); }

    T Item(const QString &key) const
    {
        if (key.isEmpty())
            return T {};
        const auto k = m_keys.constFind(fold(key));
        if (k == m_keys.constEnd())
            return T {};
        return m_entries.at(*k).value;
    }

    // 1-based; T{} outside 1..Count.
    T Item(int position) const
    {
        if (position < 1 || position > Count())
            return T {};
        return items()[std::size_t(position - 1)];
    }

    // The key an item was added under (empty for an item without key), by position.
    QString KeyAt(int position) const
    {
        if (position < 1 || position > Count())
            return QString();
        auto it = m_entries.begin();
        std::advance(it, position - 1);
        return it->second.key;
    }

    void Remove(const QString &key)
    {
        const auto k = key.isEmpty() ? m_keys.end() : m_keys.find(fold(key));
        if (k == m_keys.end())
            throwNotFound();
        m_entries.erase(*k);
        m_keys.erase(k);
        m_dirty = true;
    }

    void Remove(int position)
    {
        if (position < 1 || position > Count())
            throwNotFound();
        auto it = m_entries.begin();
        std::advance(it, position - 1);
        if (!it->second.key.isEmpty())
            m_keys.remove(fold(it->second.key));
        m_entries.erase(it);
        m_dirty = true;
    }

    void Clear()
    {
        m_entries.clear();
        m_keys.clear();
        m_dirty = true;
    }

    // The items in order (a copy is cheap for pointer items).
    const std::vector<T> &items() const
    {
        if (m_dirty) {
            m_cache.clear();
            m_cache.reserve(m_entries.size());
            for (const auto &e : m_entries)
                m_cache.push_back(e.second.value);
            m_dirty = false;
        }
        return m_cache;
    }
    const_iterator begin() const { return items().cbegin(); }
    const_iterator end() const { return items().cend(); }

private:
    struct Entry
    {
        QString key;
        T value;
    };
    static QString fold(const QString &key) { return key.toCaseFolded(); }
    [[noreturn]] static void throwNotFound()
    {
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("Collection"),
            QStringLiteral("Invalid procedure call or argument"));
    }

    std::map<std::uint64_t, Entry> m_entries;
    QHash<QString, std::uint64_t> m_keys;
    std::uint64_t m_next = 0;
    mutable std::vector<T> m_cache;
    mutable bool m_dirty = false;
};
