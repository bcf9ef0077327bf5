#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>

// Items in the order they were added, each under a text key compared exactly;
// a second item under a present key is ignored. Lookup, addition and removal
// stay cheap for the thousands of tables and links of a large diagram.
template <typename T> class KeyedList
{
public:
    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    bool Contains(const QString &key) const { return m_keys.contains(key); }
    // False when the key is held already.
    bool Add(const QString &key, const T &item)
    {
        if (m_keys.contains(key))
            return false;
        const std::uint64_t seq = m_next++;
        m_items.emplace(seq, std::make_pair(key, item));
        m_keys.insert(key, seq);
        return true;
    }
    T Item(const QString &key) const
    {
        const auto k = m_keys.constFind(key);
        return k == m_keys.constEnd() ? T {} : m_items.at(*k).second;
    }
    T First() const { return m_items.empty() ? T {} : m_items.begin()->second.second; }
    bool Remove(const QString &key)
    {
        const auto k = m_keys.find(key);
        if (k == m_keys.end())
            return false;
        m_items.erase(*k);
        m_keys.erase(k);
        return true;
    }
    // A copy, so that a loop over it may change the list.
    QList<T> Items() const
    {
        QList<T> out;
        out.reserve(Count());
        for (const auto &e : m_items)
            out << e.second.second;
        return out;
    }
    QStringList Keys() const
    {
        QStringList out;
        for (const auto &e : m_items)
            out << e.second.first;
        return out;
    }

private:
    std::map<std::uint64_t, std::pair<QString, T>> m_items;
    QHash<QString, std::uint64_t> m_keys;
    std::uint64_t m_next = 0;
};
