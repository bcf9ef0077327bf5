#pragma once

#include "NodeArena.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace ombparser {

// Allocator for the objects of a parse tree: takes from the current NodeArena of
// the thread and gives back to the arena the memory came from. It has no state, so
// a std::allocate_shared object that keeps it costs nothing for it.
template <class T> class NodeAllocator
{
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    NodeAllocator() = default;
    template <class U> NodeAllocator(const NodeAllocator<U> &) { }

    T *allocate(std::size_t n)
    {
        NodeArena *arena = NodeArena::Current();
        if (!arena)
            throw std::bad_alloc();
        return static_cast<T *>(arena->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T *p, std::size_t) { NodeArena::ReleaseAt(p); }

    template <class U> bool operator==(const NodeAllocator<U> &) const { return true; }
};

} // namespace ombparser
