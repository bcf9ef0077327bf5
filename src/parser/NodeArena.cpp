#include "NodeArena.h"

#include <ombDB2Parser/Symbol.h>
#include <ombDB2Parser/Token.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace ombparser {

bool GrammarObjects::Holds(const Symbol *symbol) const
{
    if (!symbol)
        return true;
    const int16_t index = symbol->TableIndex();
    if (index >= 0 && static_cast<std::size_t>(index) < symbols.size()
        && symbols[static_cast<std::size_t>(index)].get() == symbol)
        return true;
    for (const auto &s : extra)
        if (s.get() == symbol)
            return true;
    return false;
}

std::shared_ptr<NodeArena> NodeArena::Create(std::shared_ptr<const GrammarObjects> grammar)
{
    return std::shared_ptr<NodeArena>(new NodeArena(std::move(grammar)));
}

NodeArena::NodeArena(std::shared_ptr<const GrammarObjects> grammar)
    : m_grammar(std::move(grammar))
{
}

NodeArena::~NodeArena()
{
    for (Token *token : m_owners)
        token->ReleaseOwned();
    // Kept objects may be other arenas' tokens: released before the blocks, in
    // case one of them is reached only through this arena.
    m_kept.clear();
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
    if (bytes > kBlockSize / 4) {
        // A large object (a reduction of a very long rule) gets blocks of its own,
        // and the current block stays open for the small ones.
        const std::size_t size = (kHeader + bytes + kBlockSize - 1) / kBlockSize * kBlockSize;
        return NewBlock(size) + kHeader;
    }
    const auto aligned = [align](char *q) {
        const auto v = reinterpret_cast<std::uintptr_t>(q);
        return reinterpret_cast<char *>((v + align - 1) & ~(std::uintptr_t(align) - 1));
    };
    char *p = m_next ? aligned(m_next) : nullptr;
    if (!p || bytes > static_cast<std::size_t>(m_end - p)) {
        char *block = NewBlock(kBlockSize);
        m_end = block + kBlockSize;
        p = block + kHeader;
    }
    m_next = p + bytes;
    return p;
}

NodeArena *NodeArena::Of(const void *object)
{
    const auto block = reinterpret_cast<std::uintptr_t>(object) & ~(std::uintptr_t(kBlockSize) - 1);
    return *reinterpret_cast<NodeArena *const *>(block);
}

} // namespace ombparser
