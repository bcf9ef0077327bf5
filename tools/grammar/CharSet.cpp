/*
 * Represents a set of character codes as a vector of inclusive ranges kept sorted, disjoint and
 * non-adjacent, with code 0 excluded and values capped at MaxUnit. add merges each new range into
 * that list, subtract cuts the ranges against another set, and contains searches the list by
 * binary search. caseClosed adds other-case letters for codes up to 0xFF. toUtf16 and describe
 * render the members as one unit per code or as readable bracket text.
 */
#include "CharSet.h"

#include <algorithm>
#include <cstdio>

namespace omb::grammar {

CharSet CharSet::single(char32_t c)
{
    CharSet s;
    s.add(c, c);
    return s;
}

CharSet CharSet::range(char32_t first, char32_t last)
{
    CharSet s;
    s.add(first, last);
    return s;
}

CharSet CharSet::all()
{
    return range(1, MaxUnit);
}

// Clamping keeps 0 out of every set, and a range lying wholly outside 1..MaxUnit adds nothing.
void CharSet::add(char32_t first, char32_t last)
{
    first = std::max<char32_t>(first, 1);
    last = std::min(last, MaxUnit);
    if (first > last)
        return;
    std::vector<Range> merged;
    merged.reserve(m_ranges.size() + 1);
    bool placed = false;
    // Ranges that touch or overlap the new one are absorbed into it. With [a-c] and [x-z], adding
    // d-f merges with [a-c] because c + 1 is not below d, and the result is placed before [x-z],
    // giving [a-f] and [x-z].
    for (const Range &r : m_ranges) {
        if (r.second + 1 < first) {
            merged.push_back(r);
        } else if (last + 1 < r.first) {
            if (!placed) {
                merged.emplace_back(first, last);
                placed = true;
            }
            merged.push_back(r);
        } else {
            first = std::min(first, r.first);
            last = std::max(last, r.second);
        }
    }
    if (!placed)
        merged.emplace_back(first, last);
    std::sort(merged.begin(), merged.end());
    m_ranges = std::move(merged);
}

void CharSet::add(const CharSet &other)
{
    for (const Range &r : other.m_ranges)
        add(r.first, r.second);
}

// Both lists are sorted, so each own range is cut from left to right: the part before an overlap
// is kept and the start moves past the overlap. [10-20] minus [12-13] and [18-25] keeps [10-11],
// then [14-17], and the rest is consumed.
void CharSet::subtract(const CharSet &other)
{
    std::vector<Range> result;
    for (Range r : m_ranges) {
        for (const Range &o : other.m_ranges) {
            if (o.second < r.first || o.first > r.second)
                continue;
            if (o.first > r.first)
                result.emplace_back(r.first, o.first - 1);
            if (o.second >= r.second) {
                r.first = r.second + 1;
                break;
            }
            r.first = o.second + 1;
        }
        if (r.first <= r.second)
            result.push_back(r);
    }
    m_ranges = std::move(result);
}

bool CharSet::contains(char32_t c) const
{
    // Pairs compare by first and then by second, so the probe lands just past every range that
    // starts at or before c. Stepping back gives the only range that could hold c.
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), Range { c, MaxUnit + 1 });
    if (it == m_ranges.begin())
        return false;
    --it;
    return c >= it->first && c <= it->second;
}

std::size_t CharSet::size() const
{
    std::size_t n = 0;
    for (const Range &r : m_ranges)
        n += r.second - r.first + 1;
    return n;
}

namespace {
// The other case of a letter in ASCII and Latin-1; 0 when there is none.
char32_t otherCase(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // Latin-1 letters differ by 32 in case as ASCII letters do, and 0xD7 and 0xF7 are skipped
    // because they are not letters.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    return 0;
}
} // namespace

CharSet CharSet::caseClosed() const
{
    CharSet result = *this;
    for (const Range &r : m_ranges) {
        // Only codes up to 0xFF are scanned, because otherCase maps no others. For example, [a-c]
        // gains A, B and C.
        const char32_t last = std::min<char32_t>(r.second, 0xFF);
        for (char32_t c = r.first; c <= last; ++c) {
            if (char32_t o = otherCase(c))
                result.add(o, o);
        }
    }
    return result;
}

std::u16string CharSet::toUtf16() const
{
    std::u16string s;
    s.reserve(size());
    for (const Range &r : m_ranges) {
        // Each member becomes one code unit, in ascending order.
        for (char32_t c = r.first; c <= r.second; ++c)
            s.push_back(static_cast<char16_t>(c));
    }
    return s;
}

std::string CharSet::describe() const
{
    auto one = [](char32_t c) {
        // Printable ASCII other than -, ] and backslash appears as itself. Space, those three and
        // all other codes become #code, so a newline plus a-c reads [#10a-c].
        if (c > 32 && c < 127 && c != '-' && c != ']' && c != '\\')
            return std::string(1, static_cast<char>(c));
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%u", static_cast<unsigned>(c));
        return std::string(buf);
    };
    std::string s = "[";
    for (const Range &r : m_ranges) {
        s += one(r.first);
        if (r.second != r.first)
            s += "-" + one(r.second);
    }
    return s + "]";
}

} // namespace omb::grammar
