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

// How a collection matches its text keys. IgnoreCase is VB's Collection: keys
// match without regard to letter case and a second item under a key that
// differs only in case is refused. CaseTwins is for names the database keeps
// apart by case (DB2's MIXED and "mixed" are two tables): a key differing from
// a present one only in case is a key of its own, a lookup takes the item of
// exactly that key first and otherwise the first item whose key matches
// without regard to case.
enum class CatalogKeys { IgnoreCase, CaseTwins };

// An ordered collection whose items may carry a text key, the way the catalog
// classes keep libraries, tables and columns: a second item under a present key
// is refused with the duplicate-key error, and a number selects by 1-based position.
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
template <typename T, CatalogKeys Keys = CatalogKeys::IgnoreCase> class CatalogCollection
{
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    int Count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // An empty key adds the item without a key.
    void Add(const T &item, const QString &key = QString())
    {
        const QString exact = exactKey(key);
        if (!key.isEmpty()) {
            if (m_keys.contains(exact))
                throw OmbError(CatalogCollectionError::DuplicateKey, QStringLiteral("Collection"),
                    QStringLiteral("This key is already associated with an element of this collection"));
        }
        const std::uint64_t seq = m_next++;
        m_entries.emplace(seq, Entry { key, item });
        if (!key.isEmpty()) {
            m_keys.insert(exact, seq);
            if constexpr (Keys == CatalogKeys::CaseTwins) {
                auto &twins = m_folded[fold(key)];
                twins.push_back(seq);
            }
        }
        m_dirty = true;
    }

    bool Contains(const QString &key) const { return find(key) != nullptr; }

    T Item(const QString &key) const
    {
        const std::uint64_t *seq = find(key);
        return seq ? m_entries.at(*seq).value : T {};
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
        const std::uint64_t *seq = find(key);
        if (!seq)
            throwNotFound();
        erase(m_entries.find(*seq));
    }

    void Remove(int position)
    {
        if (position < 1 || position > Count())
            throwNotFound();
        auto it = m_entries.begin();
        std::advance(it, position - 1);
        erase(it);
    }

    void Clear()
    {
        m_entries.clear();
        m_keys.clear();
        m_folded.clear();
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
    using Entries = std::map<std::uint64_t, Entry>;
    static QString fold(const QString &key) { return key.toCaseFolded(); }
    static QString exactKey(const QString &key) { return Keys == CatalogKeys::CaseTwins ? key : fold(key); }

    const std::uint64_t *find(const QString &key) const
    {
        if (key.isEmpty())
            return nullptr;
        const auto k = m_keys.constFind(exactKey(key));
        if (k != m_keys.constEnd())
            return &*k;
        if constexpr (Keys == CatalogKeys::CaseTwins) {
            const auto t = m_folded.constFind(fold(key));
            if (t != m_folded.constEnd() && !t->empty())
                return &t->front();
        }
        return nullptr;
    }

    void erase(typename Entries::iterator it)
    {
        const QString key = it->second.key;
        const std::uint64_t seq = it->first;
        if (!key.isEmpty()) {
            m_keys.remove(exactKey(key));
            if constexpr (Keys == CatalogKeys::CaseTwins) {
                const auto t = m_folded.find(fold(key));
                if (t != m_folded.end()) {
                    std::erase(*t, seq);
                    if (t->empty())
                        m_folded.erase(t);
                }
            }
        }
        m_entries.erase(it);
        m_dirty = true;
    }

    [[noreturn]] static void throwNotFound()
    {
        throw OmbError(CatalogCollectionError::NotFound, QStringLiteral("Collection"),
            QStringLiteral("Invalid procedure call or argument"));
    }

    Entries m_entries;
    // By the key as added (CaseTwins) or folded (IgnoreCase).
    QHash<QString, std::uint64_t> m_keys;
    // CaseTwins: the items of each folded key, in the order they were added.
    QHash<QString, std::vector<std::uint64_t>> m_folded;
    std::uint64_t m_next = 0;
    mutable std::vector<T> m_cache;
    mutable bool m_dirty = false;
};
