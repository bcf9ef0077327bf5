/*
 * UTF-16 text helpers for the parser: case folding, case-insensitive comparison, conversion from
 * and to UTF-8, and conversion of integers to and from decimal text. Folding uses one 65536-entry
 * table, built on first use and shared by foldCase and equalsIgnoreCase. The UTF-8 conversion puts
 * one U+FFFD in place of each malformed sequence or lone surrogate. The integer parser is strict
 * and accepts only values that fit in int16_t.
 */
#include <ombDB2Parser/GPText.h>

#include <array>
#include <cstdint>

namespace ombparser {

namespace gptext {

namespace {

std::array<char16_t, 65536> buildFoldTable()
{
    // The table starts as the identity, so any unit not set below folds to itself.
    std::array<char16_t, 65536> t {};
    for (uint32_t c = 0; c < 65536; ++c)
        t[c] = static_cast<char16_t>(c);
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<char16_t>(c + 32);
    // Latin-1 capitals fold 32 higher, except 0xD7, the multiplication sign, which has no
    // lowercase.
    for (uint32_t c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t[c] = static_cast<char16_t>(c + 32);
    // This capital's lowercase lies in another block; the pairing loop below skips it so this
    // entry stays.
    t[0x178] = 0xFF;
    // Latin Extended-A alternates capital/small in pairs, with two runs shifted by one.
    for (uint32_t c = 0x100; c <= 0x17F; ++c) {
        // In the two shifted runs the capitals are odd (0x139 folds to 0x13A); elsewhere they are
        // even (0x100 folds to 0x101).
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // These code points do not follow the pairing, or are set above, so they keep their
        // current entry.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x178)
            continue;
        if (shifted ? (c % 2 == 1) : (c % 2 == 0))
            t[c] = static_cast<char16_t>(c + 1);
    }
    // Greek capitals fold 32 higher; 0x3A2 is unassigned, so it is skipped.
    for (uint32_t c = 0x391; c <= 0x3AB; ++c)
        if (c != 0x3A2)
            t[c] = static_cast<char16_t>(c + 32);
    // Final sigma folds to ordinary sigma, so both forms compare equal.
    t[0x3C2] = 0x3C3; // final sigma
    for (uint32_t c = 0x410; c <= 0x42F; ++c)
        t[c] = static_cast<char16_t>(c + 32);
    // These Cyrillic capitals have their lowercase 80 higher, for example 0x401 folds to 0x451.
    for (uint32_t c = 0x400; c <= 0x40F; ++c)
        t[c] = static_cast<char16_t>(c + 80);
    for (uint32_t c = 0xFF21; c <= 0xFF3A; ++c) // full-width Latin
        t[c] = static_cast<char16_t>(c + 32);
    return t;
}

const std::array<char16_t, 65536> &foldTable()
{
    // Built once, on the first call; initialization of a function-local static is thread-safe in
    // C++11.
    static const std::array<char16_t, 65536> table = buildFoldTable();
    return table;
}

} // namespace

char16_t foldCase(char16_t c)
{
    return foldTable()[c];
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    // Folding maps one unit to one unit, so texts of different lengths can never compare equal.
    if (a.size() != b.size())
        return false;
    const auto &t = foldTable();
    for (size_t i = 0; i < a.size(); ++i)
        if (t[a[i]] != t[b[i]])
            return false;
    return true;
}

std::u16string fromUtf8(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    // Each malformed step emits one U+FFFD and moves on by a single byte, so decoding picks up
    // again at the next byte.
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        // A stray continuation byte or a lead byte from 0xF8 up leaves need at 0, so it falls
        // through to U+FFFD.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else {
            size_t need = 0;
            uint32_t min = 0;
            if ((b0 & 0xE0) == 0xC0) {
                need = 1;
                cp = b0 & 0x1F;
                min = 0x80;
            } else if ((b0 & 0xF0) == 0xE0) {
                need = 2;
                cp = b0 & 0x0F;
                min = 0x800;
            } else if ((b0 & 0xF8) == 0xF0) {
                need = 3;
                cp = b0 & 0x07;
                min = 0x10000;
            }
            bool ok = need > 0;
            for (size_t k = 1; ok && k <= need; ++k) {
                // A sequence cut short by the end of the input is malformed.
                if (i + k >= n) {
                    ok = false;
                    break;
                }
                const auto bk = static_cast<unsigned char>(s[i + k]);
                if ((bk & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (bk & 0x3F);
            }
            // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), values above
            // U+10FFFF, and surrogate code points.
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            if (ok)
                len = need + 1;
            else
                cp = 0xFFFD;
        }
        // Supplementary code points become surrogate pairs: U+1F600 leaves 0xF600, which gives
        // D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // Only a high surrogate followed by a low one combines; a lone surrogate of either kind is
        // written as U+FFFD (EF BF BD).
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string number(long long value)
{
    const std::string s = std::to_string(value);
    // std::to_string yields ASCII only, so widening each char gives the exact UTF-16 text.
    return std::u16string(s.begin(), s.end());
}

// Accepts leading and trailing spaces and an optional sign, followed by one or more digits with no
// space inside them.
bool parseInt16(std::u16string_view text, int16_t &out)
{
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text, text of only spaces, or a sign alone fails.
    if (i >= text.size())
        return false;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == u' ')
            break;
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        value = value * 10 + (text[i] - u'0');
        // The limit is 32768, not 32767, so "-32768" still parses; it also stops the long from
        // growing without bound.
        if (value > 32768)
            return false;
    }
    // Once a space ends the digits, only spaces may follow, so "12 3" fails.
    for (; i < text.size(); ++i)
        if (text[i] != u' ')
            return false;
    if (negative)
        value = -value;
    // A positive 32768 is rejected here.
    if (value < -32768 || value > 32767)
        return false;
    out = static_cast<int16_t>(value);
    return true;
}

} // namespace gptext

} // namespace ombparser
