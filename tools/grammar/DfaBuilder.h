#pragma once

#include "CharSet.h"
#include "GrammarDefinition.h"

#include <string>
#include <vector>

namespace omb::grammar {

// One token definition handed to the DFA construction.
struct DfaToken
{
    int symbol = -1; // the symbol index written as the accepting state's symbol
    std::string name; // for diagnostics
    const Regex *regex = nullptr;
    int priority = 0; // a fixed text (keyword, operator) beats a pattern (identifier)
};

struct DfaEdge
{
    CharSet chars;
    int target = 0;
};

struct DfaState
{
    int acceptSymbol = -1;
    std::vector<DfaEdge> edges; // sets of one state never overlap
};

// Thompson NFA, subset construction over the partition of the alphabet into the
// classes of characters that no definition tells apart, then Moore minimisation.
// State 0 is the initial state. A text accepted by two tokens of the same priority
// is an error, as the tokenizer could not tell which one was meant.
class DfaBuilder
{
public:
    static std::vector<DfaState> build(const std::vector<DfaToken> &tokens, bool caseSensitive);
};

} // namespace omb::grammar
