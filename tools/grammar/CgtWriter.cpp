/*
 * Serializes a CompiledGrammar into a binary table image and writes it to disk. toUtf16 converts
 * the grammar's UTF-8 texts to UTF-16, and RecordWriter buffers one record at a time and emits it
 * with its entry count. toBytes drives RecordWriter record by record in a fixed order, and
 * writeFile turns the image into a file by way of a temporary name. Integer entries and entry
 * counts are range-checked, and any that fails throws GrammarError before anything is written.
 */
#include "CgtWriter.h"

#include "GrammarDefinition.h"

#include <cstdio>
#include <fstream>

namespace omb::grammar {

namespace {

// Decodes UTF-8 by the lead byte: 0xF0 and up takes three continuation bytes, 0xE0 and up two, any
// other byte from 0x80 one, and each continuation byte adds six bits. For example, 0xC3 0xA9 gives
// (0x03 << 6) | 0x29 = 0xE9.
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
        // Code points past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
        // 0xD800 + 0x3D and 0xDC00 + 0x200.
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

// Buffers one record's entries so that their count, which comes before them in the output, is
// known before anything is emitted. Calls must run begin, then the entries, then end, because
// begin discards anything still buffered.
class RecordWriter
{
public:
    explicit RecordWriter(std::vector<std::uint8_t> &out)
        : m_out(out)
    {
    }

    // The record kind is itself the first byte entry, so it counts toward the entry total.
    void begin(char kind)
    {
        m_record.clear();
        m_entries = 0;
        byteEntry(static_cast<std::uint8_t>(kind));
    }
    void end()
    {
        // The count is stored in 16 bits. A rule record with three right-hand symbols holds seven
        // entries: kind, index, head, the empty entry and the three symbols.
        if (m_entries > 32767)
            throw GrammarError(
                "a table record holds " + std::to_string(m_entries) + " entries; the format allows 32767");
        // Emits the marker byte, the entry count and then the buffered entries, appending them to
        // the shared output.
        m_out.push_back('M');
        put16(m_out, m_entries);
        m_out.insert(m_out.end(), m_record.begin(), m_record.end());
    }
    void byteEntry(std::uint8_t v)
    {
        m_record.push_back('b');
        m_record.push_back(v);
        ++m_entries;
    }
    void boolEntry(bool v)
    {
        m_record.push_back('B');
        m_record.push_back(v ? 1 : 0);
        ++m_entries;
    }
    void emptyEntry()
    {
        m_record.push_back('E');
        ++m_entries;
    }
    // Each entry is a one-byte type tag followed by its value. Integers must fit the signed 16-bit
    // range, and what names the value in the error.
    void intEntry(int v, const char *what)
    {
        if (v < -32768 || v > 32767)
            throw GrammarError(
                std::string(what) + " " + std::to_string(v) + " does not fit the table format's 16 bits");
        m_record.push_back('I');
        put16(m_record, v);
        ++m_entries;
    }
    void stringEntry(const std::u16string &s)
    {
        m_record.push_back('S');
        putString(m_record, s);
        ++m_entries;
    }

    // Little-endian: 300 is written as 0x2C then 0x01, and -1 as 0xFF 0xFF.
    static void put16(std::vector<std::uint8_t> &out, int v)
    {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    // Writes UTF-16LE units ending in a zero unit, which is why a zero inside the text is refused:
    // a reader would stop at it.
    static void putString(std::vector<std::uint8_t> &out, const std::u16string &s)
    {
        for (char16_t c : s) {
            if (c == 0)
                throw GrammarError("a table text cannot hold the character 0");
            put16(out, c);
        }
        put16(out, 0);
    }

private:
    std::vector<std::uint8_t> &m_out;
    std::vector<std::uint8_t> m_record;
    int m_entries = 0;
};

} // namespace

std::vector<std::uint8_t> CgtWriter::toBytes(const CompiledGrammar &g)
{
    std::vector<std::uint8_t> out;
    // The header is a bare terminated string, not a record, and it is the only thing written
    // before the records.
    RecordWriter::putString(out, u"GOLD Parser Tables/v1.0");
    RecordWriter w(out);

    // The parameters record holds the four descriptive texts, case sensitivity and the start
    // symbol index.
    w.begin('P');
    w.stringEntry(toUtf16(g.name));
    w.stringEntry(toUtf16(g.version));
    w.stringEntry(toUtf16(g.author));
    w.stringEntry(toUtf16(g.about));
    w.boolEntry(g.caseSensitive);
    w.intEntry(g.startSymbol, "start symbol");
    w.end();

    // The table counts come before the tables so a reader can size them, and each count must also
    // fit 16 bits.
    w.begin('T');
    w.intEntry(static_cast<int>(g.symbols.size()), "symbol count");
    w.intEntry(static_cast<int>(g.charSets.size()), "character set count");
    w.intEntry(static_cast<int>(g.rules.size()), "rule count");
    w.intEntry(static_cast<int>(g.dfaStates.size()), "DFA state count");
    w.intEntry(static_cast<int>(g.lalrStates.size()), "LALR state count");
    w.end();

    w.begin('I');
    w.intEntry(g.initialDfaState, "initial DFA state");
    w.intEntry(g.initialLalrState, "initial LALR state");
    w.end();

    for (std::size_t i = 0; i < g.symbols.size(); ++i) {
        w.begin('S');
        w.intEntry(static_cast<int>(i), "symbol index");
        w.stringEntry(toUtf16(g.symbols[i].name));
        w.intEntry(g.symbols[i].kind, "symbol kind");
        w.end();
    }
    for (std::size_t i = 0; i < g.charSets.size(); ++i) {
        w.begin('C');
        w.intEntry(static_cast<int>(i), "character set index");
        w.stringEntry(g.charSets[i]);
        w.end();
    }
    for (std::size_t i = 0; i < g.rules.size(); ++i) {
        w.begin('R');
        w.intEntry(static_cast<int>(i), "rule index");
        w.intEntry(g.rules[i].head, "rule head");
        // The empty entry sits between the head and the right-hand symbols. An empty right side
        // leaves the record with only the kind, index, head and this entry.
        w.emptyEntry();
        for (int s : g.rules[i].rhs)
            w.intEntry(s, "rule symbol");
        w.end();
    }
    for (std::size_t i = 0; i < g.dfaStates.size(); ++i) {
        const CompiledGrammar::DfaState &st = g.dfaStates[i];
        w.begin('D');
        w.intEntry(static_cast<int>(i), "DFA state index");
        // A negative acceptSymbol marks a non-accepting state: the flag is false and 0 is written
        // in the symbol's place.
        w.boolEntry(st.acceptSymbol >= 0);
        w.intEntry(st.acceptSymbol >= 0 ? st.acceptSymbol : 0, "accepted symbol");
        w.emptyEntry();
        // Each edge is written as a triple: character set, target state and an empty entry.
        for (const auto &e : st.edges) {
            w.intEntry(e.charSet, "character set index");
            w.intEntry(e.target, "DFA target state");
            w.emptyEntry();
        }
        w.end();
    }
    for (std::size_t i = 0; i < g.lalrStates.size(); ++i) {
        w.begin('L');
        w.intEntry(static_cast<int>(i), "LALR state index");
        w.emptyEntry();
        // Each action is written as symbol, action kind, value and an empty entry, so a state with
        // n actions holds 3 + 4n entries.
        for (const auto &a : g.lalrStates[i].actions) {
            w.intEntry(a.symbol, "action symbol");
            w.intEntry(a.action, "action kind");
            w.intEntry(a.value, "action value");
            w.emptyEntry();
        }
        w.end();
    }
    return out;
}

void CgtWriter::writeFile(const CompiledGrammar &grammar, const std::string &path)
{
    const std::vector<std::uint8_t> bytes = toBytes(grammar);
    // Written beside and renamed, so a failed build never leaves half a table behind.
    const std::string temp = path + ".tmp";
    {
        // The inner scope closes and flushes the stream before the rename runs.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw GrammarError("cannot write " + temp);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream is checked again after writing, since a failed write shows only in the stream
        // state.
        if (!out)
            throw GrammarError("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        throw GrammarError("cannot rename " + temp + " to " + path);
}

} // namespace omb::grammar
