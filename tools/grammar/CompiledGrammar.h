#pragma once

#include <string>
#include <vector>

namespace omb::grammar {

// The tables of a compiled grammar, in the form the table file stores them.
struct CompiledGrammar
{
    enum SymbolKind {
        Nonterminal = 0,
        Terminal = 1,
        Whitespace = 2,
        End = 3,
        CommentStart = 4,
        CommentEnd = 5,
        CommentLine = 6,
        Error = 7
    };

    struct Symbol
    {
        std::string name; // UTF-8
        int kind = Terminal;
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
        int symbol = 0;
        int action = 0; // 1 shift, 2 reduce, 3 goto, 4 accept
        int value = 0;
    };
    struct LalrState
    {
        std::vector<Action> actions;
    };

    std::string name, version, author, about;
    bool caseSensitive = false;
    int startSymbol = -1;
    int initialDfaState = 0;
    int initialLalrState = 0;
    std::vector<Symbol> symbols;
    std::vector<std::u16string> charSets;
    std::vector<Rule> rules;
    std::vector<DfaState> dfaStates;
    std::vector<LalrState> lalrStates;

    int symbolIndex(const std::string &name) const;
    std::string ruleText(int rule) const; // <Head> ::= <A> B, for diagnostics and reports
};

} // namespace omb::grammar
