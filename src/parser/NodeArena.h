#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ombparser {

class Rule;
class Symbol;
class Token;

// The symbols and rules of one loaded grammar, which every parse with it keeps:
// its tokens and reductions point at them without a reference of their own.
struct GrammarObjects
{
    std::vector<std::shared_ptr<Symbol>> symbols;
    std::vector<std::shared_ptr<Rule>> rules;
    // Symbols the engine puts on tokens that the table may no longer hold.
    std::vector<std::shared_ptr<Symbol>> extra;

    bool Holds(const Symbol *symbol) const;
};

// The memory of one parse tree. A tree is millions of small objects made one after
// the other and released together; each its own reference-counted heap object,
// they cost more memory than the text they came from and as much time to allocate
// and free as the parse itself. Here they are plain objects cut from large blocks,
// linked by plain pointers, and released all at once with the arena: the arena is
// the one reference-counted object of the tree, and what the engine hands out of
// the tree (a token, a reduction, a symbol of a token, a rule of a reduction) is a
// std::shared_ptr that shares the arena's count. Keeping any one of them keeps the
// whole tree, as keeping the root does.
//
// An object made here finds its arena from its own address: the arena's memory is
// cut into segments that start at multiples of their size, each with a pointer to
// the arena, and every object starts in such a segment (a large one may reach
// into the next ones). The chunks of segments come from the C library without any
// alignment of their own, which on glibc would cost up to the alignment again in
// memory that is counted as used.
//
// The engine makes objects only from its own thread; the arena may be released
// from any thread.
class NodeArena : public std::enable_shared_from_this<NodeArena>
{
public:
    static std::shared_ptr<NodeArena> Create(std::shared_ptr<const GrammarObjects> grammar);
    ~NodeArena();
    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;

    // Alignment up to 16. The memory lives as long as the arena.
    void *Allocate(std::size_t bytes, std::size_t align);
    template <class T> T *Make() { return new (Allocate(sizeof(T), alignof(T))) T(); }

    // The arena of an object made by Allocate.
    static NodeArena *Of(const void *object);
    // A handle on an object that lives as long as this arena.
    template <class T> std::shared_ptr<T> Share(T *object)
    {
        return object ? std::shared_ptr<T>(shared_from_this(), object) : nullptr;
    }

    const GrammarObjects *Grammar() const { return m_grammar.get(); }
    // Keeps an object made elsewhere (a client's token, another parse's token) that
    // objects of this arena point at.
    void Keep(std::shared_ptr<const void> object)
    {
        // A client that pushes the same token again and again keeps it once.
        if (m_kept.empty() || m_kept.back() != object)
            m_kept.push_back(std::move(object));
    }
    // A token of this arena that owns something on the heap, released with the arena.
    void ReleaseWithArena(Token *token) { m_owners.push_back(token); }

private:
    static constexpr std::size_t kSegment = 4096;
    static constexpr std::size_t kHeader = 16;
    static constexpr std::size_t kFirstChunk = 16 * 1024;
    static constexpr std::size_t kLargestChunk = 1024 * 1024;

    explicit NodeArena(std::shared_ptr<const GrammarObjects> grammar);
    // The first segment of a new chunk of at least bytes in whole segments.
    char *NewChunk(std::size_t bytes);

    std::shared_ptr<const GrammarObjects> m_grammar;
    std::vector<std::shared_ptr<const void>> m_kept;
    std::vector<Token *> m_owners;
    std::vector<void *> m_chunks;
    std::size_t m_chunkSize = kFirstChunk;
    char *m_next = nullptr;
    char *m_segmentEnd = nullptr;
    char *m_chunkEnd = nullptr;
};

} // namespace ombparser
