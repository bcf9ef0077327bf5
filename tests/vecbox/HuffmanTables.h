#pragma once
// Encoding and decoding tables for a prefix code given by its code lengths,
// shared by the coding tests and the decoder fuzz target.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// A prefix code given by lengths, with codes written least significant bit
// first and the decoding tree that reads them.
struct HuffmanTables
{
    std::array<uint32_t, 256> codes {};
    std::array<uint8_t, 256> lengths {};
    std::vector<int32_t> next;
    std::vector<uint8_t> flags;

    explicit HuffmanTables(const std::array<uint8_t, 256> &lens)
        : lengths(lens)
    {
        std::vector<int> order;
        for (int s = 0; s < 256; ++s)
            if (lens[s])
                order.push_back(s);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lens[a] < lens[b]; });
        uint64_t code = 0;
        int prev = 0;
        next.assign(2, 0);
        flags.assign(2, 0);
        for (int s : order) {
            code <<= (lens[s] - prev);
            prev = lens[s];
            uint32_t reversed = 0;
            for (int i = 0; i < lens[s]; ++i)
                if (code >> i & 1)
                    reversed |= 1u << (lens[s] - 1 - i);
            codes[s] = reversed;
            ++code;
            // Insert into the tree, first bit read = bit 0.
            int node = 0;
            for (int i = 0; i < lens[s]; ++i) {
                const int bit = reversed >> i & 1;
                const size_t e = 2 * node + bit;
                if (i == lens[s] - 1) {
                    next[e] = s;
                    flags[e] = 0;
                } else {
                    if (!flags[e]) {
                        flags[e] = 1;
                        next[e] = static_cast<int32_t>(next.size() / 2);
                        next.push_back(0), next.push_back(0);
                        flags.push_back(0), flags.push_back(0);
                    }
                    node = next[e];
                }
            }
        }
    }
};
