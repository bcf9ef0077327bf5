#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ombparser {

// Objects by position, counted from 0. Reads outside the list give nothing and
// stores outside it do nothing, so a table file with a stray index cannot grow
// or corrupt a table.
template <class T> class ObjectList
{
public:
    void Clear() { m_items.clear(); }
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

    std::shared_ptr<T> Member(int32_t index) const
    {
        if (index < 0 || index >= Count())
            return nullptr;
        return m_items[static_cast<size_t>(index)];
    }

    // The same without a reference of its own, for loops that only look.
    T *Get(int32_t index) const
    {
        if (index < 0 || index >= Count())
            return nullptr;
        return m_items[static_cast<size_t>(index)].get();
    }

    void SetMember(int32_t index, std::shared_ptr<T> obj)
    {
        if (index < 0 || index >= Count())
            return;
        m_items[static_cast<size_t>(index)] = std::move(obj);
    }

    void Add(std::shared_ptr<T> obj) { m_items.push_back(std::move(obj)); }

    // A count of 0 or less empties the list.
    void ReDimension(int32_t newCount) { m_items.resize(newCount > 0 ? static_cast<size_t>(newCount) : 0); }

private:
    std::vector<std::shared_ptr<T>> m_items;
};

} // namespace ombparser
