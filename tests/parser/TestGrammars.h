#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hand-made grammar tables for the tests.
//
// Arithmetic grammar (LALR states written out by hand, the classic expression table):
//   0 <Expression> ::= <Expression> + <Term>
//   1 <Expression> ::= <Term>
//   2 <Term>       ::= <Term> * <Factor>
//   3 <Term>       ::= <Factor>
//   4 <Factor>     ::= ( <Expression> )
//   5 <Factor>     ::= Id
// Id is [a-z0-9]+ (small letters only, so that case folding is visible); whitespace is
// blank, tab, CR, LF; "--" starts a line comment, "/*" and "*/" delimit block comments;
// "+++" is a terminal the parser never accepts, there to give the tokenizer a state
// that accepts, then one that does not ("++").
namespace arith {
enum Sym : int16_t {
    Eof = 0,
    Error,
    Whitespace,
    CommentEnd,
    CommentLine,
    CommentStart,
    LParen,
    RParen,
    Times,
    Plus,
    PlusPlusPlus,
    Id,
    Expression,
    Term,
    Factor,
    SymbolCount
};
enum RuleIx : int16_t { ExprPlus = 0, ExprTerm, TermTimes, TermFactor, FactorParen, FactorId, RuleCount };

struct Options
{
    bool caseSensitive = true;
    // Writes the records in an unusual order: parameters last, states before sets,
    // rules and states backwards, and a stray symbol record replaced by a later one.
    bool unusualOrder = false;
};
std::vector<uint8_t> table(const Options &options = {});
} // namespace arith

// List grammar with an empty rule (accepts the empty text):
//   0 <List> ::= <Item> <List>
//   1 <List> ::=
//   2 <Item> ::= Id
// Id is one or more letters of [A-Za-z] or any character from U+00C0 to U+00FF, Greek
// (U+03AC..U+03CE) or Cyrillic small letters, or CJK U+4E00..U+4E0F; whitespace as above.
namespace list {
enum Sym : int16_t { Eof = 0, Error, Whitespace, Id, List, Item, SymbolCount };
std::vector<uint8_t> table();
} // namespace list

// A complete minimal table whose symbols have the given names and kinds (plus EOF and
// Error in front), and whose rules are given by symbol indexes (head first), for
// checking the display texts of symbols and rules.
struct NamedSymbol
{
    std::u16string name;
    int16_t kind;
};
std::vector<uint8_t> symbolsTable(
    const std::vector<NamedSymbol> &symbols, const std::vector<std::vector<int16_t>> &rules);

// A directory removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const;
    std::string writeText(const std::string &name, const std::string &text) const;

private:
    std::string m_path;
};
