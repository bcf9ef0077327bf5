/*
 * Finds a symbol by exact name with a linear scan, returning -1 when none matches, and renders a
 * rule as text with nonterminal names in angle brackets and terminal names bare.
 */
#include "CompiledGrammar.h"

namespace omb::grammar {

int CompiledGrammar::symbolIndex(const std::string &symbolName) const
{
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i].name == symbolName)
            return static_cast<int>(i);
    }
    return -1;
}

std::string CompiledGrammar::ruleText(int rule) const
{
    auto text = [&](int s) {
        const Symbol &sym = symbols[s];
        return sym.kind == Nonterminal ? "<" + sym.name + ">" : sym.name;
    };
    const Rule &r = rules[rule];
    std::string out = text(r.head) + " ::=";
    for (int s : r.rhs)
        out += " " + text(s);
    return out;
}

} // namespace omb::grammar
