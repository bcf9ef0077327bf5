#include "NodeArena.h"

#include <cstdlib>
#include <new>

namespace ombparser {

namespace {
thread_local NodeArena *t_current = nullptr;
}

NodeArena *NodeArena::Create()
{
    return new NodeArena();
}

NodeArena::~NodeArena()
{
    for (void *block : m_blocks)
        std::free(block);
}

char *NodeArena::NewBlock(std::size_t size)
{
    m_blocks.reserve(m_blocks.size() + 1);
    void *block = std::aligned_alloc(kBlockSize, size);
    if (!block)
        throw std::bad_alloc();
    *static_cast<NodeArena **>(block) = this;
    m_blocks.push_back(block);
    return static_cast<char *>(block);
}

void *NodeArena::Allocate(std::size_t bytes, std::size_t align)
{
    if (align > kHeader)
        throw std::bad_alloc();
    char *p = nullptr;
    if (bytes > kBlockSize / 4) {
        // A large object (the tokens of a very long rule) gets blocks of its own,
        // and the current block stays open for the small ones.
        const std::size_t size = (kHeader + bytes + kBlockSize - 1) / kBlockSize * kBlockSize;
        p = NewBlock(size) + kHeader;
    } else {
        const auto aligned = [align](char *q) {
            const auto v = reinterpret_cast<std::uintptr_t>(q);
            return reinterpret_cast<char *>((v + align - 1) & ~(std::uintptr_t(align) - 1));
        };
        p = m_next ? aligned(m_next) : nullptr;
        if (!p || bytes > static_cast<std::size_t>(m_end - p)) {
            char *block = NewBlock(kBlockSize);
            m_end = block + kBlockSize;
            p = block + kHeader;
        }
        m_next = p + bytes;
    }
    ++m_made;
    return p;
}

void NodeArena::ReleaseAt(void *p)
{
    const auto block = reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(kBlockSize) - 1);
    (*reinterpret_cast<NodeArena **>(block))->Unref(1);
}

void NodeArena::Detach()
{
    Unref(kReserve - m_made);
}

void NodeArena::Unref(int64_t count)
{
    if (m_refs.fetch_sub(count, std::memory_order_acq_rel) == count)
        delete this;
}

NodeArena *NodeArena::Current()
{
    return t_current;
}

NodeArena::Scope::Scope(NodeArena *arena)
    : m_previous(t_current)
{
    t_current = arena;
}

NodeArena::Scope::~Scope()
{
    t_current = m_previous;
}

} // namespace ombparser
