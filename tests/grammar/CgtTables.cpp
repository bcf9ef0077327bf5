/*
 * Reads compiled grammar table files into a CgtTables. Cursor walks the bytes as little-endian
 * 16-bit integers and zero-terminated UTF-16 strings. read splits the file into records, each an
 * 'M' byte, an entry count and typed entries ('B'/'b' byte, 'E' empty, 'I' integer, 'S' string).
 * Each record's first entry names its kind, and the record is checked and stored into tables that
 * the counts record sized, so that record must come before any table record. The lookup methods
 * then convert UTF-16 names to UTF-8 and render symbols and rules as text.
 */
#include "CgtTables.h"

#include <fstream>
#include <iterator>

namespace {

// One entry of a record: number holds the value of a byte or integer entry, text that of a string
// entry, and an empty entry uses neither.
struct Entry
{
    char type = 0;
    int number = 0;
    std::u16string text;
};

// Holds a reference to the byte vector, so the vector must outlive the cursor; read keeps its
// argument alive for the whole parse.
class Cursor
{
public:
    explicit Cursor(const std::vector<std::uint8_t> &b)
        : m_b(b)
    {
    }
    bool done() const { return m_pos >= m_b.size(); }
    // Throws when the bytes run out, so a record cut short anywhere fails here rather than reading
    // past the end.
    std::uint8_t byte()
    {
        if (done())
            throw std::runtime_error("file ends inside a record");
        return m_b[m_pos++];
    }
    // Low byte first, then read as signed: bytes FF FF give 65535, returned as -1.
    int int16()
    {
        int lo = byte(), hi = byte();
        int v = lo | (hi << 8);
        return v > 32767 ? v - 65536 : v;
    }
    // Reads UTF-16LE units up to a zero unit, which is consumed but not stored; a string with no
    // terminator runs into byte()'s end-of-file error.
    std::u16string string()
    {
        std::u16string s;
        while (true) {
            int lo = byte(), hi = byte();
            char16_t c = static_cast<char16_t>(lo | (hi << 8));
            if (c == 0)
                return s;
            s.push_back(c);
        }
    }

private:
    const std::vector<std::uint8_t> &m_b;
    std::size_t m_pos = 0;
};

// Checks the position and the type together, so a record that is too short or has the wrong entry
// type fails with its position.
int expectInt(const std::vector<Entry> &r, std::size_t i)
{
    if (i >= r.size() || r[i].type != 'I')
        throw std::runtime_error("integer entry expected at position " + std::to_string(i));
    return r[i].number;
}

void expectEmpty(const std::vector<Entry> &r, std::size_t i)
{
    if (i >= r.size() || r[i].type != 'E')
        throw std::runtime_error("empty entry expected at position " + std::to_string(i));
}

} // namespace

// A high surrogate followed by another unit is joined into one code point: D83D DE00 gives
// 0x1F600, written as F0 9F 98 80.
std::string toUtf8(const std::u16string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The lead byte gives the number of continuation bytes (1, 2 or 3), and 0x3F >> extra keeps its
// payload bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9. Continuation bytes stop at the
// end of the string; code points from 0x10000 up become a surrogate pair.
std::u16string toUtf16(const std::string &s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i++]);
        char32_t cp = c;
        if (c >= 0x80) {
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            cp = c & (0x3F >> extra);
            for (int k = 0; k < extra && i < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

CgtTables CgtTables::readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // The extra parentheses make this a variable definition rather than a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return read(bytes);
}

CgtTables CgtTables::read(const std::vector<std::uint8_t> &bytes)
{
    CgtTables t;
    Cursor c(bytes);
    if (c.string() != u"GOLD Parser Tables/v1.0")
        throw std::runtime_error("wrong header");
    bool haveCounts = false;
    // Records follow one another until the bytes are used up.
    while (!c.done()) {
        if (c.byte() != 'M')
            throw std::runtime_error("record without M");
        const int n = c.int16();
        std::vector<Entry> r;
        for (int i = 0; i < n; ++i) {
            Entry e;
            e.type = static_cast<char>(c.byte());
            switch (e.type) {
            case 'B':
            case 'b':
                e.number = c.byte();
                break;
            case 'E':
                break;
            case 'I':
                e.number = c.int16();
                break;
            case 'S':
                e.text = c.string();
                break;
            default:
                throw std::runtime_error(std::string("unknown entry type ") + e.type);
            }
            r.push_back(std::move(e));
        }
        // An empty record or one not opened by a 'b' entry cannot name its kind.
        if (r.empty() || r[0].type != 'b')
            throw std::runtime_error("record kind must be a byte entry");
        const char kind = static_cast<char>(r[0].number);
        // Every kind is recorded in file order, including the parameter, counts and initial-state
        // records.
        t.recordKinds.push_back(kind);
        // Only these three kinds may come before the counts; every other kind writes into vectors
        // the counts size.
        if (kind != 'P' && kind != 'T' && kind != 'I' && !haveCounts)
            throw std::runtime_error(std::string("table record before the counts: ") + kind);
        switch (kind) {
        case 'P':
            // Seven entries: the kind, four strings, a case-sensitivity byte (1 means
            // case-sensitive) and the start symbol.
            if (r.size() != 7 || r[1].type != 'S' || r[2].type != 'S' || r[3].type != 'S' || r[4].type != 'S'
                || r[5].type != 'B')
                throw std::runtime_error("bad parameter record");
            t.parameters["Name"] = r[1].text;
            t.parameters["Version"] = r[2].text;
            t.parameters["Author"] = r[3].text;
            t.parameters["About"] = r[4].text;
            t.caseSensitive = r[5].number == 1;
            t.startSymbol = expectInt(r, 6);
            break;
        case 'T':
            if (r.size() != 6)
                throw std::runtime_error("bad counts record");
            // Later records store with at(), so an index outside these counts throws instead of
            // growing a vector.
            t.symbols.resize(expectInt(r, 1));
            t.charSets.resize(expectInt(r, 2));
            t.rules.resize(expectInt(r, 3));
            t.dfa.resize(expectInt(r, 4));
            t.lalr.resize(expectInt(r, 5));
            haveCounts = true;
            break;
        case 'I':
            if (r.size() != 3)
                throw std::runtime_error("bad initial states record");
            t.initialDfa = expectInt(r, 1);
            t.initialLalr = expectInt(r, 2);
            break;
        case 'S': {
            if (r.size() != 4 || r[2].type != 'S')
                throw std::runtime_error("bad symbol record");
            const int i = expectInt(r, 1);
            t.symbols.at(i) = { r[2].text, expectInt(r, 3) };
            break;
        }
        case 'C':
            if (r.size() != 3 || r[2].type != 'S')
                throw std::runtime_error("bad character set record");
            t.charSets.at(expectInt(r, 1)) = r[2].text;
            break;
        // Entries after the empty one are the right-hand symbols; there may be none.
        case 'R': {
            Rule rule;
            const int i = expectInt(r, 1);
            rule.head = expectInt(r, 2);
            expectEmpty(r, 3);
            for (std::size_t k = 4; k < r.size(); ++k)
                rule.rhs.push_back(expectInt(r, k));
            t.rules.at(i) = rule;
            break;
        }
        case 'D': {
            DfaState st;
            const int i = expectInt(r, 1);
            // The index is checked first, so r.size() is at least 2, and the size test runs before
            // r.size() - 5 is computed. Five fixed entries are followed by triples of character
            // set, target and empty.
            if (r.size() < 5 || r[2].type != 'B' || (r.size() - 5) % 3 != 0)
                throw std::runtime_error("bad DFA record");
            // Entry 3 is read as the accept symbol only when the flag byte is 1; otherwise the
            // state accepts nothing (-1).
            st.acceptSymbol = r[2].number == 1 ? expectInt(r, 3) : -1;
            expectEmpty(r, 4);
            for (std::size_t k = 5; k < r.size(); k += 3) {
                st.edges.push_back({ expectInt(r, k), expectInt(r, k + 1) });
                expectEmpty(r, k + 2);
            }
            t.dfa.at(i) = st;
            break;
        }
        case 'L': {
            const int i = expectInt(r, 1);
            // expectEmpty throws unless the record has at least three entries, so r.size() - 3
            // below cannot wrap around. Each action takes four entries: symbol, action, value and
            // an empty one.
            expectEmpty(r, 2);
            if ((r.size() - 3) % 4 != 0)
                throw std::runtime_error("bad LALR record");
            std::vector<Action> actions;
            for (std::size_t k = 3; k < r.size(); k += 4) {
                actions.push_back({ expectInt(r, k), expectInt(r, k + 1), expectInt(r, k + 2) });
                expectEmpty(r, k + 3);
            }
            t.lalr.at(i) = actions;
            break;
        }
        default:
            throw std::runtime_error(std::string("unknown record kind ") + kind);
        }
    }
    return t;
}

// Linear search returning the first symbol whose name matches.
int CgtTables::symbol(const std::string &n) const
{
    const std::u16string u = toUtf16(n);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i].name == u)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CgtTables::name(int s) const
{
    return toUtf8(symbols.at(s).name);
}

// Kind 0 is shown in angle brackets, kinds other than 0 and 1 in parentheses, and kind 1 as a
// quoted terminal. A quote is doubled ("it's" becomes "it''s"), and each listed special character
// is wrapped ("(" becomes "'('"). The loop runs over UTF-8 bytes, so only ASCII characters are
// quoted.
std::string CgtTables::text(int s) const
{
    const Symbol &sym = symbols.at(s);
    const std::string n = toUtf8(sym.name);
    if (sym.kind == 0)
        return "<" + n + ">";
    if (sym.kind != 1)
        return "(" + n + ")";
    // Terminal: quote the characters the engine's QuoteLiteral quotes.
    std::string out;
    for (char c : n) {
        if (c == '\'')
            out += "''";
        else if (c == '"' || std::string("|-+*?()[]{}<>!").find(c) != std::string::npos)
            out += std::string("'") + c + "'";
        else
            out += c;
    }
    return out;
}

std::string CgtTables::ruleText(int rule) const
{
    const Rule &r = rules.at(rule);
    std::string def;
    for (int s : r.rhs)
        def += text(s) + " ";
    // Only the trailing space is trimmed, so a rule with no right-hand symbols gives "<Head> ::= "
    // ending in a space.
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    return "<" + name(r.head) + "> ::= " + def;
}
