#pragma once

#include "CgtTables.h"

#include <memory>
#include <string>
#include <vector>

// A compact driver of compiled tables with the semantics of the program's engine
// (longest-match DFA scan with the table's edge order, nested block comments, line
// comments, LALR steps with trimming of single-nonterminal rules). It lets the
// grammar be tested on its own, and gives a second opinion next to the engine.
class TableParser
{
public:
    struct Reduction;
    struct Token
    {
        int symbol = -1;
        std::u16string text; // terminals
        std::shared_ptr<Reduction> reduction; // nonterminals
    };
    struct Reduction
    {
        int rule = -1;
        std::vector<Token> tokens;
    };

    enum class Result { Accept, LexicalError, SyntaxError, CommentError, InternalError };

    struct Outcome
    {
        Result result = Result::InternalError;
        std::shared_ptr<Reduction> root;
        int line = 1; // the engine's line count at the end
        std::u16string errorToken; // data of the offending token
        int errorSymbol = -1;
        std::vector<int> expected; // symbols expected at a syntax error
        int reductions = 0; // reductions that made a Reduction
    };

    explicit TableParser(const CgtTables &tables)
        : m_t(tables)
    {
    }
    Outcome parse(const std::u16string &text, bool trim = true) const;

    // What the scanner makes of a text: (symbol, data) pairs up to and including EOF.
    std::vector<std::pair<int, std::u16string>> tokenize(const std::u16string &text) const;

private:
    bool inSet(int set, char16_t c) const;
    std::pair<int, std::u16string> scan(const std::u16string &text, std::size_t &pos) const;

    const CgtTables &m_t;
};
