#include "NodeArena.h"

#include <ombDB2Parser/Symbol.h>
#include <ombDB2Parser/Token.h>

#include <algorithm>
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
    for (void *chunk : m_chunks)
        std::free(chunk);
}

namespace {
char *alignUp(char *p, std::size_t align)
{
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char *>((v + align - 1) & ~(std::uintptr_t(align) - 1));
}
} // namespace

char *NodeArena::NewChunk(std::size_t bytes)
{
    const std::size_t size = std::max(m_chunkSize, (bytes + kSegment - 1) / kSegment * kSegment);
    m_chunks.reserve(m_chunks.size() + 1);
    void *chunk = std::malloc(size + kSegment - 1);
    if (!chunk)
        throw std::bad_alloc();
    m_chunks.push_back(chunk);
    m_chunkSize = std::min(m_chunkSize * 2, kLargestChunk);
    char *first = alignUp(static_cast<char *>(chunk), kSegment);
    m_chunkEnd = first + size;
    return first;
}

void *NodeArena::Allocate(std::size_t bytes, std::size_t align)
{
    if (align > kHeader)
        throw std::bad_alloc();
    if (m_next) {
        char *p = alignUp(m_next, align);
        if (p <= m_segmentEnd && bytes <= static_cast<std::size_t>(m_segmentEnd - p)) {
            m_next = p + bytes;
            return p;
        }
    }
    // The object starts a segment of its own, the next one of the chunk or the
    // first of a new chunk.
    char *segment = m_segmentEnd;
    if (!segment || segment >= m_chunkEnd || bytes > static_cast<std::size_t>(m_chunkEnd - segment) - kHeader)
        segment = NewChunk(kHeader + bytes);
    *reinterpret_cast<NodeArena **>(segment) = this;
    char *p = segment + kHeader;
    char *end = p + bytes;
    if (end <= segment + kSegment) {
        m_next = end;
        m_segmentEnd = segment + kSegment;
    } else {
        // It reaches into later segments, whose starts it covers: the next object
        // starts after it, in a segment of its own.
        m_next = m_segmentEnd = alignUp(end, kSegment);
    }
    return p;
}

NodeArena *NodeArena::Of(const void *object)
{
    const auto segment = reinterpret_cast<std::uintptr_t>(object) & ~(std::uintptr_t(kSegment) - 1);
    return *reinterpret_cast<NodeArena *const *>(segment);
}

} // namespace ombparser
