/*
 * Builds a compiled grammar table byte by byte in memory for the tests and can write it to a file.
 * header writes the leading text; each record call adds one 'M' record whose entries are a type
 * byte plus a payload. The named helpers only fix the entry order for one record kind each and
 * pass it to record. Nothing here checks that counts, indices or record order agree.
 */
#include "TableWriter.h"

#include <fstream>
#include <stdexcept>

void saveBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // The stream is checked once, after the write, so failing to open the file and failing to
    // write it both end in the exception.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void TableWriter::putInt16(int v)
{
    // Only the low 16 bits are kept, written little-endian with the low byte first: -2 becomes
    // 0xFFFE and is written FE FF, and 300 is written 2C 01.
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(u >> 8));
}

void TableWriter::putText(const std::u16string &text)
{
    // Each UTF-16 unit becomes one 16-bit value, and a zero unit marks the end of the text.
    for (char16_t c : text)
        putInt16(static_cast<int16_t>(c));
    putInt16(0);
}

void TableWriter::header(const std::u16string &text)
{
    // The header is bare text, with no record marker or entry count in front.
    putText(text);
}

void TableWriter::record(const std::vector<Entry> &entries)
{
    m_bytes.push_back('M');
    // The count covers every entry, including the leading kind byte.
    putInt16(static_cast<int>(entries.size()));
    for (const auto &e : entries) {
        m_bytes.push_back(static_cast<uint8_t>(e.type));
        switch (e.type) {
        case 'B':
        case 'b':
            m_bytes.push_back(static_cast<uint8_t>(e.value));
            break;
        case 'I':
            putInt16(e.value);
            break;
        case 'S':
            putText(e.text);
            break;
        // E entries and unknown types write only their type byte, with no payload.
        default:
            break;
        }
    }
}

void TableWriter::parameters(const std::u16string &name, bool caseSensitive, int16_t startSymbol,
    const std::u16string &version, const std::u16string &author, const std::u16string &about)
{
    // Entry order is kind P, name, version, author, about, case flag, then start symbol.
    record({ b('P'), S(name), S(version), S(author), S(about), B(caseSensitive), I(startSymbol) });
}

void TableWriter::counts(int16_t symbols, int16_t charSets, int16_t rules, int16_t dfaStates, int16_t lalrStates)
{
    record({ b('T'), I(symbols), I(charSets), I(rules), I(dfaStates), I(lalrStates) });
}

void TableWriter::initialStates(int16_t dfa, int16_t lalr)
{
    record({ b('I'), I(dfa), I(lalr) });
}

void TableWriter::symbol(int16_t index, const std::u16string &name, int16_t kind, bool fourthEntry)
{
    std::vector<Entry> e { b('S'), I(index), S(name), I(kind) };
    // The optional fourth entry is an empty E entry placed after the kind.
    if (fourthEntry)
        e.push_back(E());
    record(e);
}

void TableWriter::charSet(int16_t index, const std::u16string &chars)
{
    record({ b('C'), I(index), S(chars) });
}

void TableWriter::rule(int16_t index, int16_t head, const std::vector<int16_t> &rhs)
{
    // An empty entry sits between the head and the right-hand side symbols.
    std::vector<Entry> e { b('R'), I(index), I(head), E() };
    for (int16_t s : rhs)
        e.push_back(I(s));
    record(e);
}

void TableWriter::dfaState(
    int16_t index, bool accepting, int16_t acceptSymbol, const std::vector<std::pair<int16_t, int16_t>> &edges)
{
    std::vector<Entry> e { b('D'), I(index), B(accepting), I(acceptSymbol), E() };
    // Each edge becomes a char-set index, a target state and an empty entry.
    for (const auto &[set, target] : edges) {
        e.push_back(I(set));
        e.push_back(I(target));
        e.push_back(E());
    }
    record(e);
}

void TableWriter::lalrState(int16_t index, const std::vector<Action> &actions)
{
    std::vector<Entry> e { b('L'), I(index), E() };
    // Each action becomes symbol, action code and value, followed by an empty entry.
    for (const auto &a : actions) {
        e.push_back(I(a.symbol));
        e.push_back(I(a.action));
        e.push_back(I(a.value));
        e.push_back(E());
    }
    record(e);
}

void TableWriter::save(const std::string &path) const
{
    saveBytes(path, m_bytes);
}
