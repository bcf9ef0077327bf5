#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ombparser {

// Memory for the tokens and reductions of one parse. A parse tree is millions of
// small objects that are made one after the other and usually released together;
// taken one by one from the C library, their allocation and release cost as much
// as the parse itself, every block carries the library's bookkeeping, and a
// released tree leaves the free lists so fragmented that the next large allocation
// stops to merge them. Here they are cut from large blocks instead, and the blocks
// go back when the last object made in them is gone.
//
// Every block starts at a multiple of its size with a pointer to its arena, so an
// object finds its arena from its own address: the allocators of the tree's objects
// carry no state, and the reference-counted objects no pointer to it.
//
// The engine makes objects only from its own thread; objects may be released from
// any thread. A client that keeps any one object of a tree keeps the blocks of the
// whole parse, as keeping the root keeps the whole tree.
class NodeArena
{
public:
    static NodeArena *Create();

    // The engine's thread only. Alignment up to 16.
    void *Allocate(std::size_t bytes, std::size_t align);
    // An object made in some arena is gone; any thread.
    static void ReleaseAt(void *p);
    // The engine makes nothing more here; the arena goes with its last object.
    void Detach();

    // The arena that NodeAllocator takes from on this thread while a Scope lives.
    static NodeArena *Current();
    class Scope
    {
    public:
        explicit Scope(NodeArena *arena);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        NodeArena *m_previous;
    };

    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;

private:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr std::size_t kHeader = 16;

    NodeArena() = default;
    ~NodeArena();
    char *NewBlock(std::size_t size);
    void Unref(int64_t count);

    // Objects made here and not yet released, plus a reserve that the engine holds
    // until it detaches: making an object only adds to m_made, so that the engine's
    // loop pays no atomic operation for it, and the reserve keeps the count above
    // zero while objects are released during the parse.
    static constexpr int64_t kReserve = int64_t(1) << 62;
    std::atomic<int64_t> m_refs { kReserve };
    int64_t m_made = 0;
    std::vector<void *> m_blocks;
    char *m_next = nullptr;
    char *m_end = nullptr;
};

} // namespace ombparser
