#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace omb::grammar {

// A set of UTF-16 code units, kept as sorted, disjoint, non-adjacent ranges.
// Code unit 0 never belongs to a set: the table file ends its strings with it.
class CharSet
{
public:
    using Range = std::pair<char32_t, char32_t>; // inclusive bounds

    static constexpr char32_t MaxUnit = 0xFFFF;

    CharSet() = default;
    static CharSet single(char32_t c);
    static CharSet range(char32_t first, char32_t last);
    static CharSet all();

    void add(char32_t first, char32_t last);
    void add(const CharSet &other);
    void subtract(const CharSet &other);

    bool contains(char32_t c) const;
    bool empty() const { return m_ranges.empty(); }
    std::size_t size() const;
    const std::vector<Range> &ranges() const { return m_ranges; }

    // Adds the other letter case of every letter in the set (ASCII and Latin-1),
    // which is what a case-insensitive tokenizer compares against.
    CharSet caseClosed() const;

    // The characters in ascending order, the form a table file stores.
    std::u16string toUtf16() const;
    // Readable form for diagnostics, e.g. [a-z_#].
    std::string describe() const;

    bool operator==(const CharSet &other) const { return m_ranges == other.m_ranges; }
    bool operator<(const CharSet &other) const { return m_ranges < other.m_ranges; }

private:
    std::vector<Range> m_ranges;
};

} // namespace omb::grammar
