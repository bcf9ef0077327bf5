#pragma once

#include "GrammarDefinition.h"

#include <string>

namespace omb::grammar {

// Reads the grammar notation:
//   ! line comment      !* block comment *!
//   "Name" = 'DB2 SQL'                         parameters ("Case Sensitive", "Start Symbol", ...)
//   {Id Tail} = {Letter} + {Digit} + [_#@$]    sets: {Name}, [chars], {#65}, {#65..#90}, joined by + and -
//   Id = {Id Head}{Id Tail}*                    terminals: regular expressions with ( ) | * + ?,
//                                               sets, 'quoted text' ('' is a quote) and bare words
//   <Head> ::= <A> KEYWORD 'literal'            rules; further alternatives on lines starting with |
//            | <B>                              an alternative may be empty
//            | <C> %prefer                      wins a reduce/reduce conflict (see RuleDefinition)
// Lines starting with | + or - continue the line before them.
class GrammarReader
{
public:
    // Levels of a terminal's regular expression, and of parentheses in it, beyond
    // which reading fails instead of exhausting the stack.
    static constexpr int MaxRegexDepth = 1000;

    static GrammarDefinition read(const std::string &text);
    static GrammarDefinition readFile(const std::string &path);
};

} // namespace omb::grammar
