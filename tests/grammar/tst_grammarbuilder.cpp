// The grammar table builder on small grammars whose tables are known: tokenizer
// construction, LALR(1) construction and conflict reporting, and the table format.

#include "CgtTables.h"
#include "CgtWriter.h"
#include "GrammarCompiler.h"
#include "GrammarReader.h"
#include "TableParser.h"

#include <gtest/gtest.h>

using namespace omb::grammar;

namespace {

CgtTables compileText(const std::string &source)
{
    // Runs the whole chain of reader, compiler and writer, then loads the written bytes back with
    // CgtTables::read, so the tests see the tables exactly as a loader of the table file would.
    return CgtTables::read(CgtWriter::toBytes(GrammarCompiler::compile(GrammarReader::read(source)).grammar));
}

// Returns the GrammarError message, or an empty string when the source compiles. Only GrammarError
// is caught, so any other exception escapes and fails the calling test.
std::string compileError(const std::string &source)
{
    try {
        GrammarCompiler::compile(GrammarReader::read(source));
    } catch (const GrammarError &e) {
        return e.what();
    }
    return {};
}

// (name:data) of every token but EOF, joined by blanks.
std::string tokens(const CgtTables &t, const std::string &text)
{
    // tokenize yields every token up to and including EOF, so this loop stops on kind 3 (EOF) and
    // skips kind 2 (Whitespace) to keep the expected strings short.
    TableParser p(t);
    std::string out;
    for (const auto &[sym, data] : p.tokenize(toUtf16(text))) {
        if (t.symbols[sym].kind == 3)
            break;
        if (t.symbols[sym].kind == 2)
            continue;
        // Each pair is written as name:data, with a blank before every pair but the first.
        out += (out.empty() ? "" : " ") + t.name(sym) + ":" + toUtf8(data);
    }
    return out;
}

// The fixed texts '<=', '<>', '=' and '==' share leading characters, and no terminal is a lone
// '<'. SELECT is a keyword that Id also matches. These make the longest-match and keyword cases
// below meaningful.
const char *calc = R"(
"Name" = 'Calc'
"Version" = '1'
"Author" = 'Tests'
"About" = 'Expressions'
"Case Sensitive" = False
"Start Symbol" = <Expr>
{Id Head} = {Letter} + [_]
{Id Tail} = {Id Head} + {Digit}
Id = {Id Head}{Id Tail}*
Number = {Digit}+ | {Digit}+ '.' {Digit}+
Whitespace = {Whitespace}+
Comment Start = '/*'
Comment End = '*/'
Comment Line = '--'
<Expr>   ::= <Expr> '+' <Term>
           | <Term>
<Term>   ::= <Term> '*' <Factor>
           | <Factor>
<Factor> ::= Id
           | Number
           | '(' <Expr> ')'
           | SELECT
           | '<=' | '<>' | '=' | '=='
)";

} // namespace

TEST(GrammarBuilderTest, TokenizerTakesTheLongestMatchAndPrefersFixedTextOverPatterns)
{
    // For "12.x", Number accepts "12". The scanner then reads "." hoping for "12.5", finds no
    // digit, and returns the last accepted prefix "12". The "." on its own matches no terminal, so
    // it becomes a one-character Error token.
    const CgtTables t = compileText(calc);
    struct Case
    {
        const char *text, *expected;
    } cases[] = {
        { "==", "==:==" },
        { "=x", "=:= Id:x" },
        { "<=<>", "<=:<= <>:<>" },
        { "<x", "Error:< Id:x" }, // no "<" alone: an error token of one character
        { "select", "SELECT:select" },
        { "SeLeCt selection selectx _select", "SELECT:SeLeCt Id:selection Id:selectx Id:_select" },
        { "12.5 12.x", "Number:12.5 Number:12 Error:. Id:x" }, // falls back to the last accepted prefix
        { "a1+b", "Id:a1 +:+ Id:b" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokens(t, c.text), c.expected) << c.text;
}

TEST(GrammarBuilderTest, CaseSensitiveGrammarKeepsKeywordsInTheirCase)
{
    std::string source = calc;
    // 24 is the length of "\"Case Sensitive\" = False" (16 for the quoted name, 3 for " = ", 5 for
    // False). The shorter "True" replaces the whole of it.
    source.replace(source.find("\"Case Sensitive\" = False"), 24, "\"Case Sensitive\" = True");
    const CgtTables t = compileText(source);
    EXPECT_TRUE(t.caseSensitive);
    EXPECT_EQ(tokens(t, "SELECT select"), "SELECT:SELECT Id:select");

    const CgtTables insensitive = compileText(calc);
    EXPECT_FALSE(insensitive.caseSensitive);
    // Both cases are in the sets, so a reader comparing exactly also finds them.
    bool lowerInSomeSet = false;
    // The case-insensitive tables must hold both 's' and 'S' in one set, because the table itself
    // carries the folding rather than the reader.
    for (const auto &set : insensitive.charSets)
        lowerInSomeSet |= set.find(u's') != std::u16string::npos && set.find(u'S') != std::u16string::npos;
    EXPECT_TRUE(lowerInSomeSet);
}

TEST(GrammarBuilderTest, DfaEdgesOfAStateAreDisjoint)
{
    const CgtTables t = compileText(calc);
    // Besides checking ranges, this asserts that no character appears in two edges of the same
    // state. That way the edge order can never decide which transition is taken.
    for (std::size_t s = 0; s < t.dfa.size(); ++s) {
        std::u16string seen;
        for (const auto &e : t.dfa[s].edges) {
            ASSERT_GE(e.charSet, 0);
            ASSERT_LT(e.charSet, static_cast<int>(t.charSets.size()));
            ASSERT_LT(e.target, static_cast<int>(t.dfa.size()));
            for (char16_t c : t.charSets[e.charSet]) {
                ASSERT_EQ(seen.find(c), std::u16string::npos) << "state " << s;
                seen.push_back(c);
            }
        }
    }
}

TEST(GrammarBuilderTest, ParsesWithPrecedenceAndTrimsSingleNonterminalRules)
{
    const CgtTables t = compileText(calc);
    TableParser p(t);
    // The product binds tighter than the sum, so the sum is the root and the product is its third
    // token.
    auto o = p.parse(u"a + b * (c)");
    ASSERT_EQ(o.result, TableParser::Result::Accept);
    // Root: <Expr> ::= <Expr> + <Term>, its right side the product.
    EXPECT_EQ(t.ruleText(o.root->rule), "<Expr> ::= <Expr> '+' <Term>");
    const auto &product = *o.root->tokens[2].reduction;
    EXPECT_EQ(t.ruleText(product.rule), "<Term> ::= <Term> '*' <Factor>");
    // Trimmed: the token stands as <Expr> but carries the reduction of <Factor> ::= Id.
    EXPECT_EQ(t.name(o.root->tokens[0].symbol), "Expr");
    EXPECT_EQ(t.ruleText(o.root->tokens[0].reduction->rule), "<Factor> ::= Id");
    // With trimming, chain rules such as <Term> ::= <Factor> and <Expr> ::= <Term> make no
    // Reduction. Parsing again with trim false counts them too, so the total has to be higher.
    EXPECT_EQ(o.reductions, 6); // three identifiers, the parentheses, the product, the sum

    auto untrimmed = p.parse(u"a + b * (c)", false);
    ASSERT_EQ(untrimmed.result, TableParser::Result::Accept);
    EXPECT_GT(untrimmed.reductions, o.reductions);
}

TEST(GrammarBuilderTest, SyntaxErrorListsTheExpectedTerminalsInSymbolOrder)
{
    const CgtTables t = compileText(calc);
    TableParser p(t);
    auto o = p.parse(u"a +\r\n* b");
    ASSERT_EQ(o.result, TableParser::Result::SyntaxError);
    EXPECT_EQ(toUtf8(o.errorToken), "*");
    EXPECT_EQ(o.line, 2);
    std::vector<std::string> expected;
    for (int s : o.expected)
        expected.push_back(t.name(s));
    EXPECT_EQ(expected, (std::vector<std::string> { "(", "<=", "<>", "=", "==", "Id", "Number", "SELECT" }));
}

TEST(GrammarBuilderTest, CommentsNestAndLineCommentsSkipTheLine)
{
    const CgtTables t = compileText(calc);
    TableParser p(t);
    EXPECT_EQ(p.parse(u"a /* x /* y */ z */ + b").result, TableParser::Result::Accept);
    EXPECT_EQ(p.parse(u"a /* x /* y */ + b").result, TableParser::Result::CommentError);
    // Everything after "--" up to the line break is skipped, including the three '+', and the line
    // count moves to 2.
    auto o = p.parse(u"a -- + + +\r\n+ b");
    EXPECT_EQ(o.result, TableParser::Result::Accept);
    EXPECT_EQ(o.line, 2);
}

TEST(GrammarBuilderTest, AmbiguousGrammarFailsWithTheConflictSpelledOut)
{
    // <E> ::= <E> '+' <E> is ambiguous on '+'. The message must name the conflict kind, the
    // lookahead, the completed item with its dot at the end, and the symbols that reach the state.
    const std::string error = compileError(R"(
"Start Symbol" = <E>
Id = {Letter}+
<E> ::= <E> '+' <E>
      | Id
)");
    EXPECT_NE(error.find("shift/reduce conflict"), std::string::npos) << error;
    EXPECT_NE(error.find("on +"), std::string::npos) << error;
    EXPECT_NE(error.find("<E> ::= <E> + <E> ."), std::string::npos) << error;
    EXPECT_NE(error.find("reached by: <E> + <E>"), std::string::npos) << error;
}

TEST(GrammarBuilderTest, ReduceReduceConflictIsResolvedOnlyForAPreferredRule)
{
    // <A> and <B> have the same right side, so after "Id MARK" both rules can be reduced on the
    // same lookahead.
    const std::string ambiguous = R"(
"Start Symbol" = <S>
Id = {Letter}+
Whitespace = {Whitespace}+
<S> ::= <A> | <B>
<A> ::= Id MARK
<B> ::= Id MARK
)";
    const std::string error = compileError(ambiguous);
    EXPECT_NE(error.find("reduce/reduce conflict"), std::string::npos) << error;

    std::string preferred = ambiguous;
    // 15 is the length of "<A> ::= Id MARK". Adding %prefer lets the compiler settle the conflict
    // in favour of <A>, and the test expects exactly one recorded resolution.
    preferred.replace(preferred.find("<A> ::= Id MARK"), 15, "<A> ::= Id MARK %prefer");
    const auto result = GrammarCompiler::compile(GrammarReader::read(preferred));
    ASSERT_EQ(result.resolutions.size(), 1u);
    const CgtTables t = CgtTables::read(CgtWriter::toBytes(result.grammar));
    TableParser p(t);
    // The parse runs untrimmed so that the root stays <S> ::= <A>, and its first token carries the
    // <A> reduction the preference chose. With trimming, <S> ::= <A> would make no Reduction of
    // its own.
    auto o = p.parse(u"x MARK", false);
    ASSERT_EQ(o.result, TableParser::Result::Accept);
    EXPECT_EQ(t.ruleText(o.root->tokens[0].reduction->rule), "<A> ::= Id MARK");
}

TEST(GrammarBuilderTest, DefinitionErrorsAreReported)
{
    struct Case
    {
        const char *source, *message;
    } cases[] = {
        { "\"Start Symbol\" = <S>\n<S> ::= <T>\n", "<T> is used but has no rule" },
        { "<S> ::= A\n", "\"Start Symbol\" is missing" },
        { "\"Start Symbol\" = <S>\nA = {Letter}+\nB = {Letter}+\n<S> ::= A | B\n", "accept the same text" },
        { "\"Start Symbol\" = <S>\n<S> ::= <S> A\n", "can never be completed" },
        { "\"Start Symbol\" = <S>\n<S> ::= select | SELECT\n", "write a terminal the same way" },
        { "\"Start Symbol\" = <S>\nX = {Nope}\n<S> ::= X\n", "unknown set {Nope}" },
    };
    // Each case looks for a fragment of the message rather than the whole text. The full message
    // is printed on failure.
    for (const Case &c : cases)
        EXPECT_NE(compileError(c.source).find(c.message), std::string::npos) << c.source << "\n"
                                                                             << compileError(c.source);
}

TEST(GrammarBuilderTest, TableFileHasTheRecordsInLoaderOrder)
{
    const auto compiled = GrammarCompiler::compile(GrammarReader::read(calc)).grammar;
    const std::vector<std::uint8_t> bytes = CgtWriter::toBytes(compiled);
    // The header is written as UTF-16 with the low byte first. The size check leaves room for the
    // header and at least one more character after it.
    const std::u16string header = u"GOLD Parser Tables/v1.0";
    ASSERT_GT(bytes.size(), header.size() * 2 + 2);
    for (std::size_t i = 0; i < header.size(); ++i) {
        EXPECT_EQ(bytes[2 * i], header[i] & 0xFF);
        EXPECT_EQ(bytes[2 * i + 1], header[i] >> 8);
    }
    const CgtTables t = CgtTables::read(bytes);
    std::string kinds(t.recordKinds.begin(), t.recordKinds.end());
    // Expected letter sequence: three fixed records, then one record per symbol, character set,
    // rule, DFA state and LALR state, in that order.
    const std::string order = "PTI" + std::string(t.symbols.size(), 'S') + std::string(t.charSets.size(), 'C')
        + std::string(t.rules.size(), 'R') + std::string(t.dfa.size(), 'D') + std::string(t.lalr.size(), 'L');
    EXPECT_EQ(kinds, order);

    // The initial states record, byte for byte: M, 3 entries, kind 'I' as a byte entry, 0, 0.
    const std::vector<std::uint8_t> initial { 0x4D, 0x03, 0x00, 0x62, 0x49, 0x49, 0x00, 0x00, 0x49, 0x00, 0x00 };
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), initial.begin(), initial.end()), bytes.end());

    EXPECT_EQ(toUtf8(t.parameters.at("Name")), "Calc");
    EXPECT_EQ(t.name(t.startSymbol), "Expr");
    EXPECT_EQ(t.symbols[0].kind, 3);
    EXPECT_EQ(t.name(0), "EOF");
    // Symbol 0 is EOF (kind 3), and symbol 1 has kind 7, the kind the SQL tests show for Error.
    EXPECT_EQ(t.symbols[1].kind, 7);
    EXPECT_EQ(t.initialDfa, 0);
    EXPECT_EQ(t.initialLalr, 0);
}

TEST(GrammarBuilderTest, LalrActionsSuitTheEngine)
{
    const CgtTables t = compileText(calc);
    int accepts = 0;
    for (std::size_t s = 0; s < t.lalr.size(); ++s) {
        int previous = -1;
        // Within a state, actions must be in strictly increasing symbol order, so each symbol has
        // at most one action. Nonterminals (kind 0) take only action 3. Terminals and EOF take 1,
        // 2 or 4.
        for (const auto &a : t.lalr[s]) {
            EXPECT_GT(a.symbol, previous) << "actions sorted by symbol, one per symbol";
            previous = a.symbol;
            const int kind = t.symbols[a.symbol].kind;
            if (kind == 0) {
                EXPECT_EQ(a.action, 3);
            } else {
                EXPECT_TRUE(a.action == 1 || a.action == 2 || a.action == 4);
                EXPECT_TRUE(kind == 1 || kind == 3);
            }
            if (a.action == 4) {
                ++accepts;
                EXPECT_EQ(kind, 3);
            }
        }
    }
    // Exactly one accept action exists in all the tables. The loop below checks that it lies in
    // the state reached from the initial state over the start symbol.
    EXPECT_EQ(accepts, 1);
    // Accept sits in Goto(initial, start symbol).
    for (const auto &a : t.lalr[t.initialLalr]) {
        if (a.symbol == t.startSymbol) {
            ASSERT_EQ(a.action, 3);
            bool gotoAccepts = false;
            for (const auto &b : t.lalr[a.value])
                gotoAccepts |= b.action == 4;
            EXPECT_TRUE(gotoAccepts);
        }
    }
}

TEST(GrammarBuilderTest, WriterRefusesValuesBeyondSixteenBits)
{
    CompiledGrammar g;
    g.startSymbol = 40000;
    // Apart from the oversized start symbol, the grammar holds only defaults. The writer has to
    // throw before it produces any bytes.
    EXPECT_THROW(CgtWriter::toBytes(g), GrammarError);
}

TEST(GrammarBuilderTest, RegularExpressionsNestedTooDeeplyFailWithTheirLine)
{
    const int limit = GrammarReader::MaxRegexDepth;
    const auto repeat = [](const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case
    {
        const char *name;
        std::string regex;
        bool fits;
    };
    const Case cases[] = {
        { "operators up to the limit", "'a'" + repeat("+", limit - 1), true },
        { "one operator more", "'a'" + repeat("+", limit), false },
        { "a long run of operators", "'a'" + repeat("*", 200000), false },
        { "parentheses up to the limit", repeat("(", limit) + "'a'" + repeat(")", limit), true },
        { "one pair more", repeat("(", limit + 1) + "'a'" + repeat(")", limit + 1), false },
        { "deeply nested parentheses", repeat("(", 200000) + "'a'" + repeat(")", 200000), false },
        { "operators on nested groups", repeat("(", 600) + "'a'" + repeat(")+?", 600), false },
        { "alternatives and sequences in groups", repeat("('b' | 'c' ", 600) + "'a'" + repeat(")", 600), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = compileError("\"Start Symbol\" = <S>\nX = " + c.regex + "\n<S> ::= X\n");
        if (c.fits)
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error, "line 2: regular expression nested deeper than " + std::to_string(limit) + " levels");
    }
}

// FIRST sets travel the whole chain: <X> is reduced only before the terminal at
// its far end.
TEST(GrammarBuilderTest, LongChainOfNonterminalsCompiles)
{
    constexpr int links = 50000;
    // <S> ::= <X> <N0>, where <N0> reaches 'a' only through 50000 single-symbol rules. The FIRST
    // set of <N0> therefore has to be carried along the whole chain.
    std::string source = "\"Start Symbol\" = <S>\n<S> ::= <X> <N0>\n<X> ::= b\n";
    for (int i = 0; i < links; ++i)
        source += "<N" + std::to_string(i) + "> ::= <N" + std::to_string(i + 1) + ">\n";
    source += "<N" + std::to_string(links) + "> ::= a\n";
    const CompiledGrammar g = GrammarCompiler::compile(GrammarReader::read(source)).grammar;
    const int a = g.symbolIndex("a");
    const int b = g.symbolIndex("b");
    int afterB = -1;
    // Action 1 on 'b' is the shift; its value is the target state.
    for (const CompiledGrammar::Action &act : g.lalrStates[g.initialLalrState].actions) {
        if (act.symbol == b && act.action == 1)
            afterB = act.value;
    }
    ASSERT_GE(afterB, 0);
    const std::vector<CompiledGrammar::Action> &actions = g.lalrStates[afterB].actions;
    // After 'b' the only valid action is to reduce <X> ::= b, and only on 'a'. Action 2 holds a
    // rule index in its value.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].symbol, a);
    EXPECT_EQ(actions[0].action, 2);
    EXPECT_EQ(g.ruleText(actions[0].value), "<X> ::= b");
}
