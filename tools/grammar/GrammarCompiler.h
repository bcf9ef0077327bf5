#pragma once

#include "CompiledGrammar.h"
#include "GrammarDefinition.h"

#include <string>
#include <vector>

namespace omb::grammar {

// Turns a grammar definition into tables. The symbol table holds, in this order:
// EOF, Error, the terminals of the special kinds (Whitespace, Comment End,
// Comment Line, Comment Start, as they are named), the other terminals by name and
// then the nonterminals by name, so that lists of expected tokens, which follow the
// symbol order, come out alphabetically.
//
// A word or quoted text in a rule that is not a declared terminal is a terminal of
// its own whose text is its name; keywords are therefore written in capitals. In a
// grammar that is not case sensitive every letter of every set gets its other case.
class GrammarCompiler
{
public:
    struct Result
    {
        CompiledGrammar grammar;
        std::vector<std::string> warnings;
        std::vector<std::string> resolutions; // conflicts settled by %prefer
    };

    // Throws GrammarError on errors in the definition and on unresolved conflicts
    // (all of them in one message).
    static Result compile(const GrammarDefinition &definition);
};

} // namespace omb::grammar
