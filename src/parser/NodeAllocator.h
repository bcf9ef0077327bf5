#pragma once

#include "NodeArena.h"

#include <cstddef>
#include <memory>
#include <type_traits>

// Allocator over a NodeArena, for the objects of a parse tree; without an arena it
// is the ordinary allocator.
template<class T>
class NodeAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::false_type;

    NodeAllocator() = default;
    explicit NodeAllocator(NodeArena *arena)
        : m_arena(arena)
    {
    }
    template<class U>
    NodeAllocator(const NodeAllocator<U> &other)
        : m_arena(other.Arena())
    {
    }

    T *allocate(std::size_t n)
    {
        if (!m_arena)
            return std::allocator<T>().allocate(n);
        return static_cast<T *>(m_arena->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T *p, std::size_t n)
    {
        if (!m_arena)
            std::allocator<T>().deallocate(p, n);
        else
            m_arena->Release();
    }

    NodeArena *Arena() const { return m_arena; }

    template<class U>
    bool operator==(const NodeAllocator<U> &other) const
    {
        return m_arena == other.Arena();
    }

private:
    NodeArena *m_arena = nullptr;
};
