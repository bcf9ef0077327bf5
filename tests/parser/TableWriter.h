#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Test-only writer of the compiled grammar table format, for tables written by
// hand in the tests. It writes exactly what it is told, in the order it is told,
// so that tests can also make damaged files.
class TableWriter
{
public:
    struct Entry
    {
        char type; // 'B', 'E', 'I', 'S', 'b' or anything else for a damaged entry
        int value = 0; // B, I, b
        std::u16string text; // S
    };
    struct Action
    {
        int16_t symbol;
        int16_t action;
        int16_t value;
    };

    static Entry B(bool v) { return { 'B', v ? 1 : 0, {} }; }
    static Entry E() { return { 'E', 0, {} }; }
    static Entry I(int v) { return { 'I', v, {} }; }
    static Entry S(std::u16string v) { return { 'S', 0, std::move(v) }; }
    static Entry b(int v) { return { 'b', v, {} }; }

    void header(const std::u16string &text = u"GOLD Parser Tables/v1.0");
    void record(const std::vector<Entry> &entries);

    void parameters(const std::u16string &name, bool caseSensitive, int16_t startSymbol,
        const std::u16string &version = u"1.0", const std::u16string &author = u"Tests",
        const std::u16string &about = u"Test grammar");
    void counts(int16_t symbols, int16_t charSets, int16_t rules, int16_t dfaStates, int16_t lalrStates);
    void initialStates(int16_t dfa, int16_t lalr);
    void symbol(int16_t index, const std::u16string &name, int16_t kind, bool fourthEntry = false);
    void charSet(int16_t index, const std::u16string &chars);
    void rule(int16_t index, int16_t head, const std::vector<int16_t> &rhs);
    void dfaState(
        int16_t index, bool accepting, int16_t acceptSymbol, const std::vector<std::pair<int16_t, int16_t>> &edges);
    void lalrState(int16_t index, const std::vector<Action> &actions);

    void rawByte(uint8_t b) { m_bytes.push_back(b); }
    const std::vector<uint8_t> &bytes() const { return m_bytes; }
    void save(const std::string &path) const;

private:
    void putInt16(int v);
    void putText(const std::u16string &text);

    std::vector<uint8_t> m_bytes;
};

void saveBytes(const std::string &path, const std::vector<uint8_t> &bytes);
