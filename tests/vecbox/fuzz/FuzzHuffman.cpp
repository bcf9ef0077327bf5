#include "FuzzTargets.h"
#include "HuffmanTables.h"
#include "vecbox.h"

#include <cstring>
#include <vector>

namespace {

// Valid codes of different shapes: a flat byte code, a skewed code reaching 31
// bits, and an incomplete code whose missing branches decode as byte 0.
std::array<uint8_t, 256> shape(int which)
{
    std::array<uint8_t, 256> l {};
    switch (which) {
    case 0:
        l.fill(8);
        break;
    case 1:
        for (int s = 0; s < 30; ++s)
            l[s] = static_cast<uint8_t>(s + 1);
        l[30] = 31;
        l[31] = 31;
        break;
    default:
        l[0] = 1;
        l[1] = 2;
        for (int s = 2; s < 254; ++s)
            l[s] = 10;
        l[254] = 20;
        l[255] = 31;
        break;
    }
    return l;
}

const HuffmanTables &tables(int which)
{
    static const HuffmanTables t[3] = { HuffmanTables(shape(0)), HuffmanTables(shape(1)), HuffmanTables(shape(2)) };
    return t[which];
}

} // namespace

int vecboxFuzzHuffman(const uint8_t *data, size_t size)
{
    if (size < 2 || size > (1u << 16))
        return 0;
    const HuffmanTables &h = tables(data[0] % 3);
    const int32_t offset = data[1] % 64;
    const uint8_t *body = data + 2;
    const size_t bodySize = size - 2;

    // The body as a bit stream: decode as many bytes as the stream holds for
    // certain (31 bits is the longest code), reading from exactly sized words.
    const size_t wordCount = bodySize / 4 + 3;
    std::vector<uint32_t> words(wordCount, 0);
    std::memcpy(words.data() + 2, body, bodySize / 4 * 4);
    const int64_t available = static_cast<int64_t>(wordCount) * 32 - offset;
    const int32_t count = static_cast<int32_t>(available / 31);
    std::vector<uint8_t> decoded(static_cast<size_t>(count));
    const int32_t bits = hfdecbv(words.data(), offset, count, decoded.data(), h.next.data(), h.flags.data());
    VECBOX_FUZZ_CHECK(bits >= count && bits <= available);

    // For a complete code, re-encoding what was decoded gives the same bits back
    // (an incomplete code's missing branches decode to byte 0 at any depth).
    if (data[0] % 3 != 2) {
        std::vector<uint32_t> again(wordCount + 1, 0);
        VECBOX_FUZZ_CHECK(hfbvtlen(decoded.data(), count, h.lengths.data()) == bits);
        VECBOX_FUZZ_CHECK(
            hfencbv(decoded.data(), count, again.data(), offset, h.codes.data(), h.lengths.data()) == bits);
        std::vector<uint8_t> twice(static_cast<size_t>(count));
        VECBOX_FUZZ_CHECK(hfdecbv(again.data(), offset, count, twice.data(), h.next.data(), h.flags.data()) == bits);
        VECBOX_FUZZ_CHECK(twice == decoded);
    }

    // The body as data, for the codes that cover every byte.
    if (data[0] % 3 != 1) {
        const int32_t n = static_cast<int32_t>(bodySize);
        const int32_t total = hfbvtlen(body, n, h.lengths.data());
        std::vector<uint32_t> stream(std::max<size_t>(1, (static_cast<size_t>(offset) + total + 31) / 32));
        VECBOX_FUZZ_CHECK(hfencbv(body, n, stream.data(), offset, h.codes.data(), h.lengths.data()) == total);
        std::vector<uint8_t> back(bodySize);
        VECBOX_FUZZ_CHECK(hfdecbv(stream.data(), offset, n, back.data(), h.next.data(), h.flags.data()) == total);
        VECBOX_FUZZ_CHECK(bodySize == 0 || std::memcmp(back.data(), body, bodySize) == 0);
    }
    return 0;
}
