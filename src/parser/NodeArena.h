#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Memory for the tokens and reductions of one parse. A parse tree is millions of
// small objects that are made one after the other and usually released together;
// taken one by one from the C library, their allocation and release cost as much
// as the parse itself, and a released tree leaves the free lists so fragmented
// that the next large allocation stops to merge them. Here they are cut from large
// blocks instead, and the blocks go back when the last object made in them is gone.
//
// The engine makes objects only from its own thread; objects may be released from
// any thread. A client that keeps any one object of a tree keeps the blocks of the
// whole parse, as keeping the root keeps the whole tree.
class NodeArena
{
public:
    static NodeArena *Create();

    // The engine's thread only.
    void *Allocate(std::size_t bytes, std::size_t align);
    // One object made here is gone.
    void Release();
    // The engine makes nothing more here; the arena goes with its last object.
    void Detach();

    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;

private:
    NodeArena() = default;
    ~NodeArena();
    void Unref(int64_t count);

    // Objects made here and not yet released, plus a reserve that the engine holds
    // until it detaches: allocation only adds to m_made, so that the engine's loop
    // pays no atomic operation for it, and the reserve keeps the count above zero
    // while objects are released during the parse.
    static constexpr int64_t kReserve = int64_t(1) << 62;
    std::atomic<int64_t> m_refs {kReserve};
    int64_t m_made = 0;
    std::vector<void *> m_blocks;
    char *m_next = nullptr;
    char *m_end = nullptr;
    std::size_t m_blockSize = 16 * 1024;
};
