#include "NodeArena.h"

#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kLargestBlock = 1024 * 1024;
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

void *NodeArena::Allocate(std::size_t bytes, std::size_t align)
{
    auto aligned = [align](char *p) {
        const auto v = reinterpret_cast<std::uintptr_t>(p);
        return reinterpret_cast<char *>((v + align - 1) & ~(std::uintptr_t(align) - 1));
    };
    auto newBlock = [this](std::size_t size) {
        void *block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        m_blocks.push_back(block);
        return static_cast<char *>(block);
    };

    char *p = nullptr;
    if (bytes + align > m_blockSize / 4) {
        // A large object (a reduction of a very long rule) gets a block of its own,
        // and the current block stays open for the small ones.
        p = aligned(newBlock(bytes + align));
    } else {
        p = m_next ? aligned(m_next) : nullptr;
        if (!p || bytes > static_cast<std::size_t>(m_end - p)) {
            // Blocks grow with the parse: a short text costs little, a long one
            // few blocks.
            char *block = newBlock(m_blockSize);
            m_end = block + m_blockSize;
            if (m_blockSize < kLargestBlock)
                m_blockSize *= 2;
            p = aligned(block);
        }
        m_next = p + bytes;
    }
    ++m_made;
    return p;
}

void NodeArena::Release()
{
    Unref(1);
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
