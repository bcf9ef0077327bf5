#pragma once

#include <string>
#include <vector>

namespace omb::grammar {

struct LalrRule
{
    int head = -1;
    std::vector<int> rhs;
    bool preferred = false;
};

struct LalrAction
{
    enum Kind { Shift = 1, Reduce = 2, Goto = 3, Accept = 4 };
    int symbol = -1;
    int kind = Shift;
    int value = 0;
};

struct LalrState
{
    std::vector<LalrAction> actions; // ordered by symbol index
};

struct LalrInput
{
    std::vector<std::string> symbolNames; // by symbol index
    std::vector<bool> isTerminal; // terminals and the end symbol
    int endSymbol = -1;
    int startSymbol = -1;
    std::vector<LalrRule> rules;
};

// LALR(1) tables: the LR(0) automaton of the grammar augmented with S' -> S, then
// lookaheads by propagation over every item of every state (spontaneous lookaheads
// from FIRST of the rest of an item, propagated through closures and gotos until
// nothing changes). State 0 holds S' -> .S; accept is the end symbol's action in the
// state Goto(0, S). The augmented rule is not part of the output.
// Conflicts are collected with the state's items and a path of symbols leading to
// the state; a reduce/reduce conflict in which exactly one rule is preferred is
// resolved for it and noted.
class LalrBuilder
{
public:
    struct Result
    {
        std::vector<LalrState> states;
        std::vector<std::string> conflicts; // unresolved: the build must fail
        std::vector<std::string> resolutions; // resolved by a preferred rule
    };

    static Result build(const LalrInput &input);
    static std::string ruleText(const LalrInput &input, int rule, int dot = -1);
};

} // namespace omb::grammar
