/*
 * Builds byte images of grammar tables for the parser tests with TableWriter, plus a temporary
 * directory to store them in. arith::table writes an expression grammar whose records are kept in
 * lambdas so they can be written in the usual order or scrambled. list::table writes a small
 * right-recursive list grammar whose identifiers may use non-ASCII letters. symbolsTable writes a
 * table with caller-given symbols and rules but only one empty lexer state and one empty parser
 * state. The symbol and rule indices come from TestGrammars.h.
 */
#include "TestGrammars.h"

#include "TableWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {
// Action codes written into each parser-state action triple.
constexpr int16_t kShift = 1, kReduce = 2, kGoto = 3, kAccept = 4;
}

namespace arith {

std::vector<uint8_t> table(const Options &options)
{
    TableWriter w;
    w.header();

    // Each record is wrapped in a lambda that captures the writer, so the same records can be
    // replayed in a different order.
    std::vector<std::function<void()>> params { [&] {
        w.parameters(u"Arithmetic", options.caseSensitive, Expression);
    } };
    // 8 char sets, 14 DFA states and 12 LALR states, matching the lists below.
    std::vector<std::function<void()>> head {
        [&] { w.counts(SymbolCount, 8, RuleCount, 14, 12); },
        [&] { w.initialStates(0, 0); },
    };

    std::vector<std::function<void()>> symbols {
        [&] { w.symbol(Eof, u"EOF", 3); },
        [&] { w.symbol(Error, u"Error", 7); },
        [&] { w.symbol(Whitespace, u"Whitespace", 2, true); },
        [&] { w.symbol(CommentEnd, u"Comment End", 5); },
        [&] { w.symbol(CommentLine, u"Comment Line", 6); },
        [&] { w.symbol(CommentStart, u"Comment Start", 4); },
        [&] { w.symbol(LParen, u"(", 1); },
        [&] { w.symbol(RParen, u")", 1); },
        [&] { w.symbol(Times, u"*", 1); },
        [&] { w.symbol(Plus, u"+", 1); },
        [&] { w.symbol(PlusPlusPlus, u"+++", 1); },
        [&] { w.symbol(Id, u"Id", 1); },
        [&] { w.symbol(Expression, u"Expression", 0); },
        [&] { w.symbol(Term, u"Term", 0); },
        [&] { w.symbol(Factor, u"Factor", 0); },
    };

    // DFA edges refer to these set indices: 4 is '*', 5 is '+', 6 is '-' and 7 is '/'.
    std::vector<std::function<void()>> sets {
        [&] { w.charSet(0, u" \t\r\n"); },
        [&] { w.charSet(1, u"abcdefghijklmnopqrstuvwxyz0123456789"); },
        [&] { w.charSet(2, u"("); },
        [&] { w.charSet(3, u")"); },
        [&] { w.charSet(4, u"*"); },
        [&] { w.charSet(5, u"+"); },
        [&] { w.charSet(6, u"-"); },
        [&] { w.charSet(7, u"/"); },
    };

    std::vector<std::function<void()>> rules {
        [&] {
            w.rule(ExprPlus, Expression, { Expression, Plus, Term });
        },
        [&] { w.rule(ExprTerm, Expression, { Term }); },
        [&] {
            w.rule(TermTimes, Term, { Term, Times, Factor });
        },
        [&] { w.rule(TermFactor, Term, { Factor }); },
        [&] {
            w.rule(FactorParen, Factor, { LParen, Expression, RParen });
        },
        [&] { w.rule(FactorId, Factor, { Id }); },
    };

    std::vector<std::function<void()>> dfa {
        [&] {
            // State 0 dispatches on each char set, and longer tokens chain through more states:
            // '+' '+' '+' runs 0, 6, 12, 13; '-' '-' runs 0, 7, 8 to a line comment; '/' '*' runs
            // 0, 9, 10 to a block comment start; and '*' '/' runs 0, 5, 11 to its end.
            w.dfaState(0, false, 0, { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 9 } });
        },
        [&] {
            w.dfaState(1, true, Whitespace, { { 0, 1 } });
        },
        [&] {
            w.dfaState(2, true, Id, { { 1, 2 } });
        },
        [&] { w.dfaState(3, true, LParen, {}); },
        [&] { w.dfaState(4, true, RParen, {}); },
        [&] {
            w.dfaState(5, true, Times, { { 7, 11 } });
        },
        [&] {
            w.dfaState(6, true, Plus, { { 5, 12 } });
        },
        [&] {
            w.dfaState(7, false, Id, { { 6, 8 } });
        }, // a non-accepting state still carries an index
        [&] { w.dfaState(8, true, CommentLine, {}); },
        [&] {
            w.dfaState(9, false, 0, { { 4, 10 } });
        },
        [&] { w.dfaState(10, true, CommentStart, {}); },
        [&] { w.dfaState(11, true, CommentEnd, {}); },
        [&] {
            // After two '+' the lexer stands in this non-accepting state; only a third '+' reaches
            // an accepting one.
            w.dfaState(12, false, 0, { { 5, 13 } });
        },
        [&] { w.dfaState(13, true, PlusPlusPlus, {}); },
    };

    using A = TableWriter::Action;
    std::vector<std::function<void()>> lalr {
        [&] {
            // Parsing a+b: shift a to 5; on '+' reduce it to Factor (goto 3), Term (goto 2) and
            // Expression (goto 1); shift '+' to 6 and b to 5; at EOF reduce to Factor, then Term
            // (goto 9), then by ExprPlus back to state 1, which accepts.
            w.lalrState(0,
                { A { LParen, kShift, 4 }, A { Id, kShift, 5 }, A { Expression, kGoto, 1 }, A { Term, kGoto, 2 },
                    A { Factor, kGoto, 3 } });
        },
        [&] {
            w.lalrState(1, { A { Eof, kAccept, 0 }, A { Plus, kShift, 6 } });
        },
        [&] {
            // Shifting '*' here and in state 9, where '+' and the closing tokens reduce, is what
            // makes '*' bind tighter than '+'.
            w.lalrState(2,
                { A { Eof, kReduce, ExprTerm }, A { RParen, kReduce, ExprTerm }, A { Times, kShift, 7 },
                    A { Plus, kReduce, ExprTerm } });
        },
        [&] {
            w.lalrState(3,
                { A { Eof, kReduce, TermFactor }, A { RParen, kReduce, TermFactor }, A { Times, kReduce, TermFactor },
                    A { Plus, kReduce, TermFactor } });
        },
        [&] {
            w.lalrState(4,
                { A { LParen, kShift, 4 }, A { Id, kShift, 5 }, A { Expression, kGoto, 8 }, A { Term, kGoto, 2 },
                    A { Factor, kGoto, 3 } });
        },
        [&] {
            w.lalrState(5,
                { A { Eof, kReduce, FactorId }, A { RParen, kReduce, FactorId }, A { Times, kReduce, FactorId },
                    A { Plus, kReduce, FactorId } });
        },
        [&] {
            w.lalrState(
                6, { A { LParen, kShift, 4 }, A { Id, kShift, 5 }, A { Term, kGoto, 9 }, A { Factor, kGoto, 3 } });
        },
        [&] {
            w.lalrState(7, { A { LParen, kShift, 4 }, A { Id, kShift, 5 }, A { Factor, kGoto, 10 } });
        },
        [&] {
            w.lalrState(8, { A { RParen, kShift, 11 }, A { Plus, kShift, 6 } });
        },
        [&] {
            w.lalrState(9,
                { A { Eof, kReduce, ExprPlus }, A { RParen, kReduce, ExprPlus }, A { Times, kShift, 7 },
                    A { Plus, kReduce, ExprPlus } });
        },
        [&] {
            w.lalrState(10,
                { A { Eof, kReduce, TermTimes }, A { RParen, kReduce, TermTimes }, A { Times, kReduce, TermTimes },
                    A { Plus, kReduce, TermTimes } });
        },
        [&] {
            w.lalrState(11,
                { A { Eof, kReduce, FactorParen }, A { RParen, kReduce, FactorParen },
                    A { Times, kReduce, FactorParen }, A { Plus, kReduce, FactorParen } });
        },
    };

    // Runs a list of record writers front to back, or back to front when backwards is set.
    auto run = [](const std::vector<std::function<void()>> &fs, bool backwards) {
        if (backwards)
            for (auto it = fs.rbegin(); it != fs.rend(); ++it)
                (*it)();
        else
            for (const auto &f : fs)
                f();
    };

    // The header is written first in both branches; only the records after it change order.
    if (!options.unusualOrder) {
        run(params, false);
        run(head, false);
        run(symbols, false);
        run(sets, false);
        run(rules, false);
        run(dfa, false);
        run(lalr, false);
    } else {
        // The counts must lead and symbols must precede rules and parser states;
        // everything else may come in any order.
        head[0]();
        w.symbol(Id, u"Stray", 1); // replaced by the proper record below
        run(symbols, true);
        run(lalr, true);
        run(dfa, true);
        run(rules, true);
        // The initial states come only after all symbol, parser, DFA and rule records, and the
        // parameters come last.
        head[1]();
        run(sets, true);
        run(params, false);
    }
    return w.bytes();
}

} // namespace arith

namespace list {

std::vector<uint8_t> table()
{
    using A = TableWriter::Action;
    TableWriter w;
    w.header();
    // Declares 2 char sets, 3 rules, 3 DFA states and 5 LALR states, all of which are written
    // below.
    w.parameters(u"List", false, List);
    w.counts(SymbolCount, 2, 3, 3, 5);
    w.initialStates(0, 0);
    w.symbol(Eof, u"EOF", 3);
    w.symbol(Error, u"Error", 7);
    w.symbol(Whitespace, u"Whitespace", 2);
    w.symbol(Id, u"Id", 1);
    w.symbol(List, u"List", 0);
    w.symbol(Item, u"Item", 0);
    // Four code-point ranges beyond ASCII join the identifier set, so identifiers made of
    // non-ASCII UTF-16 characters lex as a single Id.
    std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        letters.push_back(c);
    for (char16_t c = 0x3AC; c <= 0x3CE; ++c)
        letters.push_back(c);
    for (char16_t c = 0x430; c <= 0x44F; ++c)
        letters.push_back(c);
    for (char16_t c = 0x4E00; c <= 0x4E0F; ++c)
        letters.push_back(c);
    w.charSet(0, u" \t\r\n");
    w.charSet(1, letters);
    w.rule(0, List, { Item, List });
    // The empty rule 1 ends every list, so an empty text reduces straight to List in state 0 and
    // reaches the accepting state 1.
    w.rule(1, List, {});
    w.rule(2, Item, { Id });
    w.dfaState(0, false, 0, { { 0, 1 }, { 1, 2 } });
    w.dfaState(1, true, Whitespace, { { 0, 1 } });
    w.dfaState(2, true, Id, { { 1, 2 } });
    // For 'a b' each Id is shifted to 2 and reduced to Item; at EOF rule 1 makes the empty List,
    // then rule 0 folds in each Item from the right through state 4, until the goto from state 0
    // reaches the accepting state 1.
    w.lalrState(0, { A { Id, kShift, 2 }, A { Eof, kReduce, 1 }, A { List, kGoto, 1 }, A { Item, kGoto, 3 } });
    w.lalrState(1, { A { Eof, kAccept, 0 } });
    w.lalrState(2, { A { Id, kReduce, 2 }, A { Eof, kReduce, 2 } });
    w.lalrState(3, { A { Id, kShift, 2 }, A { Eof, kReduce, 1 }, A { List, kGoto, 4 }, A { Item, kGoto, 3 } });
    w.lalrState(4, { A { Eof, kReduce, 0 } });
    return w.bytes();
}

} // namespace list

std::vector<uint8_t> symbolsTable(
    const std::vector<NamedSymbol> &symbols, const std::vector<std::vector<int16_t>> &rules)
{
    TableWriter w;
    w.header();
    // EOF takes index 0 and Error index 1, so the given symbol at position i gets index i + 2, and
    // the count includes both.
    const auto count = static_cast<int16_t>(symbols.size() + 2);
    w.parameters(u"Symbols", true, 0);
    w.counts(count, 0, static_cast<int16_t>(rules.size()), 1, 1);
    w.initialStates(0, 0);
    w.symbol(0, u"EOF", 3);
    w.symbol(1, u"Error", 7);
    for (size_t i = 0; i < symbols.size(); ++i)
        w.symbol(static_cast<int16_t>(i + 2), symbols[i].name, symbols[i].kind);
    for (size_t i = 0; i < rules.size(); ++i)
        w.rule(static_cast<int16_t>(i), rules[i].front(), std::vector<int16_t>(rules[i].begin() + 1, rules[i].end()));
    // One DFA state and one LALR state with no edges or actions, and the table declares no char
    // sets.
    w.dfaState(0, false, 0, {});
    w.lalrState(0, {});
    return w.bytes();
}

TempDir::TempDir()
{
    // mkdtemp replaces the X characters in place, so the buffer itself becomes the new directory's
    // path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "ombparser-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    // The error-code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::write(const std::string &name, const std::vector<uint8_t> &bytes) const
{
    const std::string path = file(name);
    saveBytes(path, bytes);
    return path;
}

std::string TempDir::writeText(const std::string &name, const std::string &text) const
{
    // Each char of the text is stored as one byte, with no terminator and no conversion.
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}
