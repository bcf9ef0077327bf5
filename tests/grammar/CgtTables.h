#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// An independent reader of compiled grammar table files, stricter than the
// program's loader: every record must have the entry types of its kind, so that a
// fault in the writer shows here even when the loader would shrug it off.
struct CgtTables
{
    struct Symbol
    {
        std::u16string name;
        int kind = 0;
    };
    struct Rule
    {
        int head = -1;
        std::vector<int> rhs;
    };
    struct Edge
    {
        int charSet = 0;
        int target = 0;
    };
    struct DfaState
    {
        int acceptSymbol = -1;
        std::vector<Edge> edges;
    };
    struct Action
    {
        int symbol = 0, action = 0, value = 0;
    };

    std::map<std::string, std::u16string> parameters; // Name, Version, Author, About
    bool caseSensitive = true;
    int startSymbol = -1;
    int initialDfa = -1, initialLalr = -1;
    std::vector<Symbol> symbols;
    std::vector<std::u16string> charSets;
    std::vector<Rule> rules;
    std::vector<DfaState> dfa;
    std::vector<std::vector<Action>> lalr;
    std::vector<char> recordKinds; // in file order

    static CgtTables read(const std::vector<std::uint8_t> &bytes);
    static CgtTables readFile(const std::string &path);

    int symbol(const std::string &name) const; // -1 when absent
    std::string name(int symbol) const; // UTF-8
    std::string text(int symbol) const; // <Name> for nonterminals, as the engine shows it
    std::string ruleText(int rule) const; // as the engine's Rule.Text
};

std::string toUtf8(const std::u16string &s);
std::u16string toUtf16(const std::string &s);
