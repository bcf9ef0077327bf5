/*
 * Checks the engine's list types and display texts directly, mostly without parsing. Each list
 * type tested here keeps the same convention: reads outside 0..Count-1 give null or an empty
 * string, stores outside that range are dropped, and ReDimension is the only call here that grows
 * a list. VariableList matches names ignoring case, beyond ASCII too. LRActionTable and FAState
 * are filled by hand, the action table with symbols taken from a loaded arithmetic table. Symbol
 * and rule texts are checked on a table built by symbolsTable, and the about window through the
 * host's callback.
 */
#include "ParserTestUtil.h"
#include "TestGrammars.h"

#include <ombDB2Parser/FAState.h>
#include <ombDB2Parser/GPError.h>
#include <ombDB2Parser/LRActionTable.h>
#include <ombDB2Parser/Reduction.h>
#include <ombDB2Parser/StringList.h>
#include <ombDB2Parser/TokenStack.h>
#include <ombDB2Parser/VariableList.h>

#include <gtest/gtest.h>

using namespace ombparser;

TEST(ListsTest, ObjectListBounds)
{
    ObjectList<Symbol> list;
    EXPECT_EQ(list.Count(), 0);
    // One shared object is stored in several slots, so the checks compare pointers, not copies.
    auto s = std::make_shared<Symbol>();
    list.Add(s);
    EXPECT_EQ(list.Member(0), s);
    EXPECT_EQ(list.Member(1), nullptr);
    EXPECT_EQ(list.Member(-1), nullptr);
    list.SetMember(1, s);
    EXPECT_EQ(list.Count(), 1) << "a store at the count does not grow the list";
    // Growing from 1 to 3 keeps the member at 0 and leaves 1 and 2 null; index 2 is then in range,
    // so the store that failed on the list of one now succeeds.
    list.ReDimension(3);
    EXPECT_EQ(list.Member(0), s);
    EXPECT_EQ(list.Member(2), nullptr);
    list.SetMember(2, s);
    EXPECT_EQ(list.Member(2), s);
    // A negative size empties the list instead of failing: Count becomes 0.
    list.ReDimension(-4);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ListsTest, StringListBounds)
{
    StringList list;
    list.Add(u"one");
    // Reads just below and just above the one member both give the empty string.
    EXPECT_EQ(u8(list.Member(-1)), "");
    EXPECT_EQ(u8(list.Member(1)), "");
    // Index 5 is past the count of 1, so the store is dropped and Count stays 1.
    list.SetMember(5, u"x");
    EXPECT_EQ(list.Count(), 1);
    // Growing to 2 keeps "one" at 0 and puts an empty string at 1.
    list.ReDimension(2);
    EXPECT_EQ(u8(list.Member(0)), "one");
    EXPECT_EQ(u8(list.Member(1)), "");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ListsTest, VariableListNamesIgnoreCase)
{
    VariableList v;
    EXPECT_TRUE(v.Add(u"case sensitive", u"first"));
    // A name that differs only in letter case counts as a duplicate: Add returns false and the
    // first value stays.
    EXPECT_FALSE(v.Add(u"Case Sensitive", u"second"));
    EXPECT_EQ(v.Count(), 1);
    EXPECT_EQ(u8(v.Value(u"CASE SENSITIVE")), "first");
    EXPECT_EQ(v.VariableIndex(u"missing"), -1);
    // Add with a name only; case folding covers letters beyond ASCII, so "äRGER" finds "Ärger" at
    // index 1.
    EXPECT_TRUE(v.Add(u"Ärger"));
    EXPECT_EQ(v.VariableIndex(u"äRGER"), 1);
    EXPECT_EQ(u8(v.Value(int16_t(0))), "first") << "a number selects by index";
    EXPECT_EQ(u8(v.Value(int16_t(9))), "");
    v.SetValue(u"not there", u"x");
    EXPECT_EQ(v.Count(), 2) << "assigning never adds";
    v.SetValue(int16_t(1), u"set");
    EXPECT_EQ(u8(v.Value(u"ärger")), "set");
    // ClearValues empties every value but keeps the names, as Name(1) shows; Name past the end
    // gives "".
    v.ClearValues();
    EXPECT_EQ(u8(v.Value(u"Ärger")), "");
    EXPECT_EQ(u8(v.Name(1)), "Ärger");
    EXPECT_EQ(u8(v.Name(2)), "");
}

TEST(ListsTest, TokenStackAndTokenDefaults)
{
    TokenStack stack;
    // Pop and Top on an empty stack give null instead of failing.
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    EXPECT_EQ(stack.Count(), 0);
    auto a = std::make_shared<Token>();
    auto b = std::make_shared<Token>();
    stack.Push(a);
    stack.Push(b);
    // Member counts from the bottom: index 0 is the first token pushed.
    EXPECT_EQ(stack.Member(0), a);
    EXPECT_EQ(stack.Member(2), nullptr);
    // Index 2 equals the count, so this store is dropped; the store at 1 then replaces b on top,
    // which is why Pop returns a.
    stack.SetMember(2, a);
    EXPECT_EQ(stack.Count(), 2);
    stack.SetMember(1, a);
    EXPECT_EQ(stack.Pop(), a);
    EXPECT_EQ(stack.Count(), 1);

    // A default token holds no data: DataText gives "" and DataReduction null.
    Token t;
    EXPECT_FALSE(t.Data().has_value());
    EXPECT_EQ(u8(t.DataText()), "");
    EXPECT_EQ(t.DataReduction(), nullptr);
    Reduction r;
    EXPECT_EQ(r.Tag(), 0);
    EXPECT_EQ(r.TokenCount(), 0);
    EXPECT_EQ(r.Tokens(0), nullptr);
}

TEST(ListsTest, ActionTableFindsTheFirstActionForASymbol)
{
    TempDir dir;
    GOLDParser p;
    // The table is loaded only to supply real Symbol objects for the actions.
    ASSERT_TRUE(p.LoadCompiledGrammar(dir.write("a.cgt", arith::table())));
    LRActionTable table;
    table.AddItem(p.SymbolTableEntry(arith::Plus), ActionShift, 4);
    table.AddItem(p.SymbolTableEntry(arith::Id), ActionReduce, 2);
    // A second action for Plus is kept (Count is 3), but ActionIndexForSymbol returns the earliest
    // one, index 0.
    table.AddItem(p.SymbolTableEntry(arith::Plus), ActionReduce, 1);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.ActionIndexForSymbol(arith::Plus), 0);
    EXPECT_EQ(table.ActionIndexForSymbol(arith::Id), 1);
    // A symbol with no action gives -1; Item past the end gives null.
    EXPECT_EQ(table.ActionIndexForSymbol(arith::Times), -1);
    EXPECT_EQ(table.Item(1)->Action(), ActionReduce);
    EXPECT_EQ(table.Item(1)->SymbolIndex(), arith::Id);
    EXPECT_EQ(table.Item(3), nullptr);
}

TEST(ListsTest, FAStateEdges)
{
    FAState state;
    // A new state accepts nothing, shown as -1.
    EXPECT_EQ(state.AcceptSymbol(), -1);
    // AddEdge takes a character-set index written as decimal text: "4" gives Characters() 4, and
    // Edge(1) is the second edge added.
    state.AddEdge(u"3", 7);
    state.AddEdge(u"4", 7);
    EXPECT_EQ(state.EdgeCount(), 2);
    EXPECT_EQ(state.Edge(1)->Characters(), 4);
    EXPECT_EQ(state.Edge(1)->TargetIndex(), 7);
    EXPECT_EQ(state.Edge(2), nullptr);
    // Text that is empty, not all digits, or as large as 70000 throws GPError instead of adding an
    // edge.
    EXPECT_THROW(state.AddEdge(u"", 1), GPError);
    EXPECT_THROW(state.AddEdge(u"70000", 1), GPError);
    EXPECT_THROW(state.AddEdge(u"x1", 1), GPError);
}

TEST(SymbolTextTest, DisplayFormsOfSymbolsAndRules)
{
    // Only the characters of the set |-+*?()[]{}<>! are quoted, each in its own quotes; letters,
    // digits, dots and spaces stay bare, so "<=" becomes "'<'=". A single quote is doubled ("it's"
    // gives "it''s"), and a double quote is wrapped like a special character.
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"SELECT")), "SELECT");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"(")), "'('");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"<=")), "'<'=");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"<>")), "'<''>'");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"it's")), "it''s");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"a\"b")), "a'\"'b");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"a.b c1")), "a.b c1");
    EXPECT_EQ(u8(Symbol::QuoteLiteral(u"|-+*?()[]{}<>!")), "'|''-''+''*''?''('')''['']''{''}''<''>''!'");

    TempDir dir;
    GOLDParser p;
    // Indexes: 0 EOF, 1 Error, then the list below from 2.
    const auto table = symbolsTable({ { u"Select Stmt", 0 }, { u"Query", 0 }, { u";", 1 }, { u"Whitespace", 2 },
                                        { u"SELECT", 1 }, { u"<>", 1 }, { u"Comment Start", 4 } },
        { { 3, 2, 4 }, { 3 }, { 2, 3 }, { 2, 6 } });
    // The text depends on the kind: nonterminals (0) in angle brackets, kinds 2 and 4 in
    // parentheses under their names, terminals (1) through QuoteLiteral, so "<>" shows as
    // "'<''>'".
    ASSERT_TRUE(p.LoadCompiledGrammar(dir.write("s.cgt", table))) << u8(p.LoadError());
    EXPECT_EQ(u8(p.SymbolTableEntry(0)->Text()), "(EOF)");
    EXPECT_EQ(u8(p.SymbolTableEntry(1)->Text()), "(Error)");
    EXPECT_EQ(u8(p.SymbolTableEntry(2)->Text()), "<Select Stmt>");
    EXPECT_EQ(u8(p.SymbolTableEntry(5)->Text()), "(Whitespace)");
    EXPECT_EQ(u8(p.SymbolTableEntry(7)->Text()), "'<''>'");
    EXPECT_EQ(u8(p.SymbolTableEntry(8)->Text()), "(Comment Start)");
    EXPECT_EQ(p.SymbolTableEntry(8)->Kind(), SymbolTypeCommentStart);
    // Rule {3, 2, 4} has head 3 (<Query>) and body <Select Stmt> then ";", which needs no quotes.
    EXPECT_EQ(u8(p.RuleTableEntry(0)->Text()), "<Query> ::= <Select Stmt> ;");
    // An empty body leaves the text ending in "::= ".
    EXPECT_EQ(u8(p.RuleTableEntry(1)->Text()), "<Query> ::= ");
    EXPECT_EQ(p.RuleTableEntry(1)->SymbolCount(), 0);
    // An empty body is not a single nonterminal, while rule 2's body is <Query> alone.
    EXPECT_FALSE(p.RuleTableEntry(1)->IsSingleNonterminal());
    EXPECT_TRUE(p.RuleTableEntry(2)->IsSingleNonterminal());
    EXPECT_FALSE(p.RuleTableEntry(3)->IsSingleNonterminal()) << "one terminal is never trimmed";
    // Out-of-range indexes give null; rule 0 has two body symbols, so 2 is already past the end.
    EXPECT_EQ(p.RuleTableEntry(0)->Symbols(-1), nullptr);
    EXPECT_EQ(p.RuleTableEntry(0)->Symbols(2), nullptr);
    // TableIndex is the position in the loaded table: rule 0, symbol 6.
    EXPECT_EQ(p.RuleTableEntry(0)->TableIndex(), 0);
    EXPECT_EQ(p.SymbolTableEntry(6)->TableIndex(), 6);
}

TEST(GOLDParserAboutTest, TheAboutWindowIsTheHostsCallbackWithTheEnginesText)
{
    ombparser::GOLDParser parser;
    parser.ShowAboutWindow(); // no callback: nothing happens
    std::vector<std::u16string> shown;
    parser.SetAboutWindowHandler([&shown](const std::u16string &text) { shown.push_back(text); });
    parser.ShowAboutWindow();
    parser.Clear(); // the host's callback is not grammar state
    parser.ShowAboutWindow();
    ASSERT_EQ(shown.size(), 2u);
    // The handler receives the engine's text unchanged.
    EXPECT_TRUE(shown[0] == u"Put your code to open an 'About Window' here.");
    // A null handler removes the callback, so later calls add nothing to shown.
    parser.SetAboutWindowHandler(nullptr);
    parser.ShowAboutWindow();
    EXPECT_EQ(shown.size(), 2u);
}
