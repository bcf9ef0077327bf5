/*
 * Drives GOLDParser through whole parses with the arithmetic and list test grammars, and checks
 * the messages Parse returns, the trees built and the engine state between calls. The helpers
 * trace, tokens, tree and expectedNames turn a run into strings to compare. GOLDParserTest loads
 * every table into one engine, and each load replaces the grammar before it. Parse yields one
 * message per call, so the tests also pin down which answers repeat (accept, errors, the end
 * token), what a client may change between calls (popped, pushed or replaced tokens and
 * reductions) and which settings survive a new text, Reset or Clear.
 */
#include "ParserTestUtil.h"
#include "TableWriter.h"
#include "TestGrammars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ombparser;

using Strings = std::vector<std::string>;

class GOLDParserTest : public ::testing::Test
{
protected:
    void load(const std::vector<uint8_t> &table)
    {
        // Every load writes the same file name; a failed load stops the test with the loader's
        // message.
        ASSERT_TRUE(parser.LoadCompiledGrammar(dir.write("grammar.cgt", table))) << u8(parser.LoadError());
    }
    // Record order is always the usual one here; only letter case can vary.
    void loadArith(bool caseSensitive = true) { load(arith::table({ caseSensitive, false })); }

    TempDir dir;
    GOLDParser parser;
};

TEST_F(GOLDParserTest, NewEngineAnswersNotLoadedAndChangesNothing)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parser.Parse(), gpMsgNotLoadedError);
    EXPECT_EQ(parser.CurrentToken(), nullptr);
    EXPECT_EQ(parser.CurrentReduction(), nullptr);
    EXPECT_EQ(parser.TokenCount(), 0);
    EXPECT_EQ(parser.CurrentLineNumber(), 1);
    EXPECT_TRUE(parser.TrimReductions());
    EXPECT_EQ(parser.SymbolTableCount(), 0);
}

TEST_F(GOLDParserTest, LoadedTableShowsParametersSymbolsAndRules)
{
    loadArith();
    // Parameter names match ignoring case, and an unknown name gives the empty string.
    EXPECT_EQ(u8(parser.Parameter(u"start symbol")), "Expression");
    EXPECT_EQ(u8(parser.Parameter(u"CASE SENSITIVE")), "True");
    EXPECT_EQ(u8(parser.Parameter(u"Name")), "Arithmetic");
    EXPECT_EQ(u8(parser.Parameter(u"Author")), "Tests");
    EXPECT_EQ(u8(parser.Parameter(u"No such parameter")), "");
    EXPECT_EQ(parser.SymbolTableCount(), arith::SymbolCount);
    EXPECT_EQ(parser.RuleTableCount(), arith::RuleCount);
    // An index equal to the count or -1 gives null in both tables.
    EXPECT_EQ(parser.SymbolTableEntry(arith::SymbolCount), nullptr);
    EXPECT_EQ(parser.SymbolTableEntry(-1), nullptr);
    EXPECT_EQ(parser.RuleTableEntry(-1), nullptr);
    EXPECT_EQ(parser.RuleTableEntry(arith::RuleCount), nullptr);
    EXPECT_EQ(u8(parser.SymbolTableEntry(arith::Eof)->Text()), "(EOF)");
    EXPECT_EQ(u8(parser.SymbolTableEntry(arith::Term)->Text()), "<Term>");
    // Terminals in rule texts go through QuoteLiteral: "+" and the parentheses are quoted, Id
    // stays bare.
    EXPECT_EQ(u8(parser.RuleTableEntry(arith::ExprPlus)->Text()), "<Expression> ::= <Expression> '+' <Term>");
    EXPECT_EQ(u8(parser.RuleTableEntry(arith::FactorParen)->Text()), "<Factor> ::= '(' <Expression> ')'");
    EXPECT_EQ(u8(parser.RuleTableEntry(arith::FactorId)->Text()), "<Factor> ::= Id");
    EXPECT_EQ(parser.RuleTableEntry(arith::FactorId)->Symbols(0), parser.SymbolTableEntry(arith::Id))
        << "rules share the symbol table's objects";
}

// With trimming, the unit reductions 3 (<Term> ::= <Factor>) and 1 (<Expression> ::= <Term>) are
// not reported; without it they follow each "red 5". Each reduction comes only after the next
// token has been read, because that token picks the action.
TEST_F(GOLDParserTest, MessageSequenceWithAndWithoutTrimming)
{
    loadArith();
    struct Case
    {
        bool trim;
        Strings expected;
    };
    const std::vector<Case> cases {
        { true,
            { "tok Id 'a'", "tok + '+'", "red 5", "tok Id 'b'", "tok * '*'", "red 5", "tok Id 'c'", "tok EOF ''",
                "red 5", "red 2", "red 0", "accept" } },
        { false,
            { "tok Id 'a'", "tok + '+'", "red 5", "red 3", "red 1", "tok Id 'b'", "tok * '*'", "red 5", "red 3",
                "tok Id 'c'", "tok EOF ''", "red 5", "red 2", "red 0", "accept" } },
    };
    // Trimming is set after opening the text and still takes effect, so OpenTextString does not
    // reset it.
    for (const auto &c : cases) {
        parser.OpenTextString(u"a + b*c");
        parser.SetTrimReductions(c.trim);
        EXPECT_EQ(trace(parser), c.expected) << "trim " << c.trim;
    }
}

TEST_F(GOLDParserTest, TreesKeepRightHandOrderAndTrimmingRelabelsTheChild)
{
    loadArith();
    parser.OpenTextString(u"a+b*(c)");
    ASSERT_EQ(trace(parser).back(), "accept");
    auto root = parser.CurrentReduction();
    ASSERT_NE(root, nullptr);
    // In the tree text a node is <Head>[children] and a terminal shows its text; with trimming, a
    // and b appear as <Factor> nodes directly under the rule that used them.
    EXPECT_EQ(tree(root), "<Expression>[<Factor>[a] + <Term>[<Factor>[b] * <Factor>[( <Factor>[c] )]]]");
    // The left operand's token is an Expression, but what it holds is the reduction
    // of the rule below, because the two unit rules in between were trimmed.
    const auto left = root->Tokens(0);
    EXPECT_EQ(u8(left->Name()), "Expression");
    EXPECT_EQ(left->Kind(), SymbolTypeNonterminal);
    EXPECT_EQ(left->DataReduction()->ParentRule()->TableIndex(), arith::FactorId);
    EXPECT_EQ(root->Tokens(1)->Kind(), SymbolTypeTerminal);
    EXPECT_EQ(u8(root->Tokens(1)->Text()), "'+'");
    EXPECT_EQ(root->Tokens(3), nullptr);

    // Accept consumes nothing: asking again gives the same answer and the same root.
    EXPECT_EQ(parser.Parse(), gpMsgAccept);
    EXPECT_EQ(parser.CurrentReduction(), root);
    EXPECT_EQ(parser.CurrentToken()->Kind(), SymbolTypeEnd);

    // Without trimming the same text keeps every unit rule, so each Id sits three levels below its
    // Expression or two below its Term.
    parser.SetTrimReductions(false);
    parser.OpenTextString(u"a+b*(c)");
    ASSERT_EQ(trace(parser).back(), "accept");
    EXPECT_EQ(tree(parser.CurrentReduction()),
        "<Expression>[<Expression>[<Term>[<Factor>[a]]] + <Term>[<Term>[<Factor>[b]] * <Factor>[( "
        "<Expression>[<Term>[<Factor>[c]]] )]]]");
}

TEST_F(GOLDParserTest, TreeOutlivesTheEngine)
{
    std::shared_ptr<Reduction> root;
    {
        GOLDParser local;
        ASSERT_TRUE(local.LoadCompiledGrammar(dir.write("g.cgt", arith::table())));
        local.OpenTextString(u"x*y");
        ASSERT_EQ(trace(local).back(), "accept");
        root = local.CurrentReduction();
    }
    // The returned pointer alone keeps the tree, with its rule and symbols, usable after the
    // engine is gone.
    EXPECT_EQ(tree(root), "<Term>[<Factor>[x] * <Factor>[y]]");
    EXPECT_EQ(u8(root->ParentRule()->Text()), "<Term> ::= <Term> '*' <Factor>");
}

TEST_F(GOLDParserTest, CurrentReductionOnlyAfterReductionOrAccept)
{
    loadArith();
    parser.OpenTextString(u"a+b");
    // There is no reduction before the first one is made, and reading tokens does not make one.
    EXPECT_EQ(parser.CurrentReduction(), nullptr);
    ASSERT_EQ(parser.Parse(), gpMsgTokenRead);
    EXPECT_EQ(parser.CurrentReduction(), nullptr);
    EXPECT_FALSE(parser.CurrentReductionObject().has_value());
    // Replacing the slot after a token read does not show in the tree checked below.
    parser.SetCurrentReduction(std::string("ignored"));
    ASSERT_EQ(parser.Parse(), gpMsgTokenRead);
    // "a" is reduced (rule 5) only after "+" has been read as lookahead.
    ASSERT_EQ(parser.Parse(), gpMsgReduction);
    ASSERT_NE(parser.CurrentReduction(), nullptr);
    // Tag 7 goes with the reduction that is replaced next, so it appears nowhere in the final
    // tree.
    parser.CurrentReduction()->SetTag(7);
    // Replace the reduction of "a" by an object of our own: it travels up into the root.
    parser.SetCurrentReduction(std::string("left operand"));
    EXPECT_EQ(parser.CurrentReduction(), nullptr) << "the slot holds no Reduction now";
    ASSERT_EQ(std::any_cast<std::string>(parser.CurrentReductionObject()), "left operand");

    // Later reductions get tags from 101 upward: for "a+b" that is b's rule 5 (101) and then rule
    // 0 (102), which is the root.
    int16_t tag = 100;
    GPMessageConstants m;
    while ((m = parser.Parse()) != gpMsgAccept) {
        ASSERT_TRUE(m == gpMsgTokenRead || m == gpMsgReduction) << m;
        if (m == gpMsgReduction)
            parser.CurrentReduction()->SetTag(++tag);
    }
    const auto root = parser.CurrentReduction();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Tag(), tag);
    EXPECT_EQ(std::any_cast<std::string>(root->Tokens(0)->Data()), "left operand");
    EXPECT_EQ(root->Tokens(2)->DataReduction()->Tag(), 101);
}

// Expected tokens are the terminals, EOF included, with an action in the state where the error
// occurred, in the state's action order; the line is where the offending token stands.
TEST_F(GOLDParserTest, SyntaxErrorsListTheExpectedTokensInTableOrder)
{
    loadArith();
    struct Case
    {
        std::u16string text;
        std::string offending;
        Strings expected;
        int line;
    };
    const std::vector<Case> cases {
        // A state with terminals and nonterminals lists only the terminals.
        { u"a+", "EOF", { "(", "Id" }, 1 },
        { u"\n\n)", ")", { "(", "Id" }, 3 },
        // The end symbol is listed with the terminals.
        { u"a b", "Id", { "EOF", ")", "*", "+" }, 1 },
        { u"a\r\n)", ")", { "EOF", "+" }, 2 },
        { u"(a", "EOF", { ")", "+" }, 1 },
        { u"a +++ b", "+++", { "EOF", ")", "*", "+" }, 1 },
    };
    for (const auto &c : cases) {
        parser.OpenTextString(c.text);
        EXPECT_EQ(trace(parser).back(), "syntax") << u8(c.text);
        EXPECT_EQ(u8(parser.CurrentToken()->Name()), c.offending) << u8(c.text);
        EXPECT_EQ(expectedNames(parser), c.expected) << u8(c.text);
        EXPECT_EQ(parser.CurrentLineNumber(), c.line) << u8(c.text);
        // The expected tokens are numbered 0..TokenCount-1 and carry no text.
        EXPECT_EQ(parser.Tokens(parser.TokenCount()), nullptr);
        EXPECT_EQ(parser.Tokens(-1), nullptr);
        EXPECT_EQ(u8(parser.Tokens(0)->DataText()), "");
    }
}

TEST_F(GOLDParserTest, SyntaxErrorRepeatsUntilTheClientMendsTheInput)
{
    loadArith();
    // Parsing stops at b, after which Expression is followed by four possible terminals.
    parser.OpenTextString(u"a b + c");
    EXPECT_EQ(trace(parser).back(), "syntax");
    // Without a change to the input the same error comes back.
    EXPECT_EQ(parser.Parse(), gpMsgSyntaxError);
    EXPECT_EQ(parser.TokenCount(), 4);
    // PopInputToken removes the offending token from the input and returns it.
    const auto dropped = parser.PopInputToken();
    EXPECT_EQ(u8(dropped->DataText()), "b");
    EXPECT_EQ(parser.Parse(), gpMsgTokenRead);
    EXPECT_EQ(parser.TokenCount(), 4) << "reading a token is no parse step";
    // The next step finds an action, so the list is gone again.
    EXPECT_EQ(parser.Parse(), gpMsgReduction);
    EXPECT_EQ(parser.TokenCount(), 0);
    EXPECT_EQ(trace(parser).back(), "accept");
    EXPECT_EQ(tree(parser.CurrentReduction()), "<Expression>[<Factor>[a] + <Factor>[c]]");
}

// "?" is in no character set: it becomes an Error token, and the lexical error repeats until that
// token is popped.
TEST_F(GOLDParserTest, LexicalErrorKeepsTheCharacterUntilPopped)
{
    loadArith();
    parser.OpenTextString(u"a+\n  ?b");
    EXPECT_EQ(trace(parser), (Strings { "tok Id 'a'", "tok + '+'", "red 5", "tok Error '?'", "lexical" }));
    EXPECT_EQ(parser.CurrentToken()->Kind(), SymbolTypeError);
    // The "?" stands after the line break, so the line is 2.
    EXPECT_EQ(parser.CurrentLineNumber(), 2);
    EXPECT_EQ(parser.Parse(), gpMsgLexicalError);
    EXPECT_EQ(u8(parser.PopInputToken()->DataText()), "?");
    EXPECT_EQ(trace(parser), (Strings { "tok Id 'b'", "tok EOF ''", "red 5", "red 0", "accept" }));
}

TEST_F(GOLDParserTest, CommentsNestAndVanish)
{
    loadArith();
    struct Case
    {
        std::u16string text;
        std::string result;
        int line;
    };
    const std::vector<Case> cases {
        { u"a /* x */ + b", "accept", 1 },
        { u"a /* x /* y */ z */ + b", "accept", 1 },
        { u"a /* x /* y */ z", "comment", 1 },
        { u"/* unclosed\n\n", "comment", 3 },
        { u"a -- + junk ) (\n+ b", "accept", 2 },
        { u"a /* -- a line comment inside a block does not skip its line */ + b", "accept", 1 },
        { u"a /* ? $ are no tokens but comments take anything */ + b", "accept", 1 },
        { u"a /*\n\n*/ + b", "accept", 3 },
        // A comment end outside a comment is an ordinary token.
        { u"a */ b", "syntax", 1 },
        // Only comments and whitespace: like the empty text, which this grammar refuses.
        { u"-- only a comment\r\n/* and a block */\r\n", "syntax", 3 },
        // An empty line after a line comment is a line of its own.
        { u"-- c\n\n\n)", "syntax", 4 },
        { u"-- c\r\n\r\n)", "syntax", 3 },
    };
    // Block comments nest and count their depth, a line comment runs to the end of its line, and
    // an unclosed block ends in a comment error with the line at the end of the text.
    for (const auto &c : cases) {
        parser.OpenTextString(c.text);
        EXPECT_EQ(trace(parser).back(), c.result) << u8(c.text);
        EXPECT_EQ(parser.CurrentLineNumber(), c.line) << u8(c.text);
    }
    parser.OpenTextString(u"a /* x /* y */ z");
    EXPECT_EQ(trace(parser).back(), "comment");
    EXPECT_EQ(parser.Parse(), gpMsgCommentError) << "the answer repeats";
    parser.OpenTextString(u"a */ b");
    EXPECT_EQ(trace(parser).back(), "syntax");
    EXPECT_EQ(parser.CurrentToken()->Kind(), SymbolTypeCommentEnd);
}

TEST_F(GOLDParserTest, LineNumbersCountEveryKindOfLineBreak)
{
    loadArith();
    struct Case
    {
        std::u16string text;
        int line;
    };
    const std::vector<Case> cases {
        { u"a+\r\n\r\nb+\n\n)", 5 },
        { u"a+\r\r)", 3 },
        { u"a+\n\r)", 3 },
        { u"a+\r\n)", 2 },
        { u"a+\n)", 2 },
        { u"a+ )", 1 },
    };
    for (const auto &c : cases) {
        parser.OpenTextString(c.text);
        EXPECT_EQ(trace(parser).back(), "syntax") << u8(c.text);
        EXPECT_EQ(parser.CurrentLineNumber(), c.line) << u8(c.text);
    }
}

// The tokenizer remembers the last accepting state it passed: for "++" that is after the first
// "+", so it returns "+" and scans again from the second "+".
TEST_F(GOLDParserTest, TokenizerTakesTheLongestMatchAndFallsBack)
{
    loadArith();
    struct Case
    {
        std::u16string text;
        Strings tokens;
    };
    const std::vector<Case> cases {
        { u"+++", { "+++ '+++'", "EOF ''" } },
        // "++" leads on to "+++" but accepts nothing: the scan falls back to "+".
        { u"++a", { "+ '+'", "+ '+'", "Id 'a'", "EOF ''" } },
        { u"++", { "+ '+'", "+ '+'", "EOF ''" } },
        // "-" alone is no token: an error token of one character, then a fresh scan.
        { u"-a", { "Error '-'", "Id 'a'", "EOF ''" } },
        { u"*/*", { "Comment End '*/'", "* '*'", "EOF ''" } },
        { u"abc12 x", { "Id 'abc12'", "Id 'x'", "EOF ''" } },
        { u"", { "EOF ''" } },
        { u" \t ", { "EOF ''" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(parser, c.text), c.tokens) << u8(c.text);

    // The end token comes every time it is asked for.
    parser.OpenTextString(u"a");
    // After EOF has been read and popped, each further Parse reads another EOF token.
    ASSERT_EQ(parser.Parse(), gpMsgTokenRead);
    parser.PopInputToken();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(parser.Parse(), gpMsgTokenRead);
        EXPECT_EQ(parser.PopInputToken()->Kind(), SymbolTypeEnd);
    }
}

TEST_F(GOLDParserTest, CaseSensitivityFollowsTheTable)
{
    loadArith(true);
    // With case sensitivity Id takes small letters only, so "B" is an Error token of one
    // character.
    EXPECT_EQ(tokens(parser, u"aB"), (Strings { "Id 'a'", "Error 'B'", "EOF ''" }));
    parser.OpenTextString(u"A+b");
    EXPECT_EQ(trace(parser).back(), "lexical");

    loadArith(false);
    EXPECT_EQ(u8(parser.Parameter(u"Case Sensitive")), "False");
    // With case ignored "aB" is one Id; the token keeps its letters as written, as the tree below
    // shows.
    EXPECT_EQ(tokens(parser, u"aB"), (Strings { "Id 'aB'", "EOF ''" }));
    parser.OpenTextString(u"A+b*Ä");
    EXPECT_EQ(trace(parser).back(), "lexical") << "Ä is in no set in any case";
    parser.OpenTextString(u"XY + b");
    EXPECT_EQ(trace(parser).back(), "accept");
    EXPECT_EQ(tree(parser.CurrentReduction()), "<Expression>[<Factor>[XY] + <Factor>[b]]")
        << "the token keeps the letters as written";
}

TEST_F(GOLDParserTest, EmptyTextAcceptedByAGrammarWithAnEmptyRule)
{
    // The empty text gives EOF, then the empty rule 1, then accept; the root has no tokens.
    load(list::table());
    parser.OpenTextString(u"");
    EXPECT_EQ(trace(parser), (Strings { "tok EOF ''", "red 1", "accept" }));
    const auto root = parser.CurrentReduction();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->TokenCount(), 0);
    EXPECT_EQ(u8(root->ParentRule()->Text()), "<List> ::= ");

    parser.OpenTextString(u"\r\n \r\n");
    EXPECT_EQ(trace(parser).back(), "accept");
    EXPECT_EQ(parser.CurrentLineNumber(), 3);

    loadArith();
    parser.OpenTextString(u"");
    // The arithmetic grammar has no empty rule, so the empty text is refused.
    EXPECT_EQ(trace(parser), (Strings { "tok EOF ''", "syntax" }));
}

TEST_F(GOLDParserTest, UnicodeTextIsTokenizedByCodeUnit)
{
    load(list::table());
    const std::u16string text = u"Ünïcödé ελληνικά кириллица 一丁 ÿ";
    // Each letter range of the list grammar is matched per UTF-16 code unit, so every word is one
    // Id.
    EXPECT_EQ(tokens(parser, text),
        (Strings { "Id 'Ünïcödé'", "Id 'ελληνικά'", "Id 'кириллица'", "Id '一丁'", "Id 'ÿ'", "EOF ''" }));
    parser.OpenTextString(text);
    EXPECT_EQ(trace(parser).back(), "accept");
    // <List> ::= <Item> <List> recurses to the right, so the items nest and the last <List> is the
    // empty rule.
    EXPECT_EQ(tree(parser.CurrentReduction()),
        "<List>[<Item>[Ünïcödé] <List>[<Item>[ελληνικά] <List>[<Item>[кириллица] <List>[<Item>[一丁] "
        "<List>[<Item>[ÿ] <List>[]]]]]]");

    // The list grammar ignores case: capitals of the small Greek and Cyrillic letters match.
    EXPECT_EQ(tokens(parser, u"ΑΒΓ ЖЗ"), (Strings { "Id 'ΑΒΓ'", "Id 'ЖЗ'", "EOF ''" }));

    // A character outside the basic plane is two code units; the error token is the first.
    parser.OpenTextString(u"ab \U0001F600");
    EXPECT_EQ(trace(parser).back(), "lexical");
    // The smiley is a surrogate pair; the high surrogate alone matches no set and becomes the
    // Error token.
    EXPECT_EQ(parser.CurrentToken()->DataText(), std::u16string(1, char16_t(0xD83D)));
}

TEST_F(GOLDParserTest, ReadsTextFilesIncludingLongAndUnicodeOnes)
{
    loadArith();
    // A byte-order mark and Windows line ends, as editors on that platform write them.
    const std::string small = "\xEF\xBB\xBF"
                              "a +\r\n b\r\n*c";
    EXPECT_TRUE(parser.OpenFile(dir.writeText("small.sql", small)));
    EXPECT_EQ(trace(parser).back(), "accept");
    EXPECT_EQ(tree(parser.CurrentReduction()), "<Expression>[<Factor>[a] + <Term>[<Factor>[b] * <Factor>[c]]]");
    EXPECT_EQ(parser.CurrentLineNumber(), 3);

    // Longer than the stream's 1024-character blocks, with tokens across block edges.
    std::string big = "x0";
    for (int i = 1; i < 3000; ++i)
        big += (i % 7 == 0 ? "\n+ " : " + ") + std::string("x") + std::to_string(i);
    EXPECT_TRUE(parser.OpenFile(dir.writeText("big.sql", big)));
    int reductions = 0;
    GPMessageConstants m;
    while ((m = parser.Parse()) == gpMsgTokenRead || m == gpMsgReduction)
        reductions += m == gpMsgReduction;
    EXPECT_EQ(m, gpMsgAccept);
    // Each of the 3000 operands gives one rule-5 reduction and each of the 2999 "+" one rule-0
    // reduction; trimming hides the unit rules.
    EXPECT_EQ(reductions, 3000 + 2999);
    // A line break comes before every seventh "+" (i = 7, 14, ... 2996), which is 2999 / 7 = 428
    // breaks, so the last line is 429.
    EXPECT_EQ(parser.CurrentLineNumber(), 1 + 2999 / 7);

    // Two-byte letters straddling every block edge of the file.
    load(list::table());
    std::string utf8;
    std::u16string expected;
    for (int i = 0; i < 2000; ++i) {
        utf8 += "\xC3\xA4"; // ä
        expected += u'ä';
    }
    utf8 += " \xD0\xB6"; // ж
    EXPECT_TRUE(parser.OpenFile(dir.writeText("unicode.sql", utf8)));
    ASSERT_EQ(parser.Parse(), gpMsgTokenRead);
    // The 2000 two-byte letters arrive as one Id of 2000 characters.
    EXPECT_EQ(parser.CurrentToken()->DataText(), expected);
    EXPECT_EQ(trace(parser).back(), "accept");

    EXPECT_FALSE(parser.OpenFile(dir.file("missing.sql")));
    // Text after a file: the engine takes a new source each time.
    EXPECT_TRUE(parser.OpenTextString(u"abc"));
    EXPECT_EQ(trace(parser).back(), "accept");
}

TEST_F(GOLDParserTest, VeryLongInputParsesAndTheDeepTreeIsReleased)
{
    loadArith();
    std::u16string text = u"a";
    // Each "+a" adds one rule-0 reduction whose first child is the previous Expression, so the
    // tree is 200000 levels deep on the left.
    for (int i = 0; i < 200000; ++i)
        text += u"+a";
    parser.OpenTextString(text);
    GPMessageConstants m;
    while ((m = parser.Parse()) == gpMsgTokenRead || m == gpMsgReduction) { }
    EXPECT_EQ(m, gpMsgAccept);
    auto root = parser.CurrentReduction();
    ASSERT_NE(root, nullptr);
    parser.OpenTextString(u"");
    root.reset(); // 200000 levels deep: must not exhaust the stack
    SUCCEED();
}

TEST_F(GOLDParserTest, DeeplyNestedInputParsesOnATallStackAndTheTreeIsReleased)
{
    // Every "(" waits on the parse stack for its ")": 100000 of them, and a tree as
    // deep, walked here without recursion and then released.
    loadArith();
    const int depth = 100000;
    std::u16string text(depth, u'(');
    text += u"a";
    text += std::u16string(depth, u')');
    parser.OpenTextString(text);
    GPMessageConstants m;
    while ((m = parser.Parse()) == gpMsgTokenRead || m == gpMsgReduction) { }
    ASSERT_EQ(m, gpMsgAccept);
    auto r = parser.CurrentReduction();
    int levels = 0;
    // With trimming, the middle token of each "( <Expression> )" reduction holds the next inner
    // parenthesis reduction directly, so the walk stops at the rule-5 reduction of "a", which has
    // one token.
    while (r && r->TokenCount() == 3) {
        ++levels;
        r = r->Tokens(1)->DataReduction();
    }
    EXPECT_EQ(levels, depth);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Tokens(0)->DataText(), u"a");
    r.reset();
    parser.OpenTextString(u"");
    SUCCEED();
}

TEST_F(GOLDParserTest, PushedNonterminalIsTakenLikeAShift)
{
    loadArith();
    parser.OpenTextString(u"+ b");
    // A token with a nonterminal symbol and text data is pushed in front of "+ b", and the parser
    // takes it as an Expression already reduced.
    auto pushed = std::make_shared<Token>();
    pushed->SetParentSymbol(parser.SymbolTableEntry(arith::Expression));
    pushed->SetData(std::u16string(u"given"));
    parser.PushInputToken(pushed);
    EXPECT_EQ(parser.CurrentToken(), pushed);
    EXPECT_EQ(trace(parser).back(), "accept");
    // The pushed token's data text appears in the tree where a subtree would be.
    EXPECT_EQ(tree(parser.CurrentReduction()), "<Expression>[given + <Factor>[b]]");

    // A token without a symbol cannot be parsed; the engine says so instead of guessing.
    parser.OpenTextString(u"a");
    parser.PushInputToken(std::make_shared<Token>());
    // A token without a symbol makes Parse answer internal error.
    EXPECT_EQ(parser.Parse(), gpMsgInternalError);
}

// Pushing no token at all used to put a hole on the input that the next Parse fell into.
TEST_F(GOLDParserTest, PushingNoTokenChangesNothing)
{
    loadArith();
    parser.OpenTextString(u"a+b");
    ASSERT_EQ(parser.Parse(), gpMsgTokenRead);
    const auto a = parser.CurrentToken();
    parser.PushInputToken(nullptr);
    // The null push leaves the input as it was: the current token is still a, and the parse goes
    // on unchanged.
    EXPECT_EQ(parser.CurrentToken(), a);
    EXPECT_EQ(trace(parser).back(), "accept");
    EXPECT_EQ(tree(parser.CurrentReduction()), "<Expression>[<Factor>[a] + <Factor>[b]]");
}

TEST_F(GOLDParserTest, ClearEmptiesTheGrammar)
{
    loadArith();
    // Clear removes symbols, rules and parameters; parsing afterwards answers not-loaded.
    parser.Clear();
    EXPECT_EQ(parser.SymbolTableCount(), 0);
    EXPECT_EQ(parser.RuleTableCount(), 0);
    EXPECT_EQ(u8(parser.Parameter(u"Name")), "");
    parser.OpenTextString(u"a");
    EXPECT_EQ(parser.Parse(), gpMsgNotLoadedError);
    // Loading again makes it work.
    loadArith();
    parser.OpenTextString(u"a");
    EXPECT_EQ(trace(parser).back(), "accept");
}

TEST_F(GOLDParserTest, SecondTableReplacesTheFirst)
{
    load(list::table());
    EXPECT_EQ(u8(parser.SymbolTableEntry(3)->Name()), "Id");
    loadArith(false);
    EXPECT_EQ(parser.SymbolTableCount(), arith::SymbolCount);
    // Index 3 is Id in the list table and Comment End in the arithmetic one, showing the second
    // load replaced the symbol table.
    EXPECT_EQ(u8(parser.SymbolTableEntry(3)->Name()), "Comment End");
    EXPECT_EQ(u8(parser.Parameter(u"Start Symbol")), "Expression");
    parser.SetTrimReductions(false);
    parser.Reset();
    // Reset keeps the trimming choice, so the capital A (case ignored) is parsed with the unit
    // rules 3 and 1 reported.
    EXPECT_FALSE(parser.TrimReductions()) << "Reset leaves the trimming choice";
    parser.OpenTextString(u"A");
    EXPECT_EQ(trace(parser), (Strings { "tok Id 'A'", "tok EOF ''", "red 5", "red 3", "red 1", "accept" }));
}

TEST_F(GOLDParserTest, YieldCallbackRunsPerCharacter)
{
    loadArith();
    int calls = 0;
    parser.SetYieldCallback([&] { ++calls; });
    parser.OpenTextString(u"ab + c");
    EXPECT_EQ(trace(parser).back(), "accept");
    // The text has six characters, and the callback runs at least once for each.
    EXPECT_GE(calls, 6);
}

// Two sets of one state share characters below and above U+0100; the first edge in
// table order takes them, whether the character is looked up directly or by walking
// the edges, and with case ignored the capitals follow their small letters.
TEST_F(GOLDParserTest, OverlappingSetsGoToTheFirstEdgeInTableOrder)
{
    // Symbol indexes of this table: two terminals A and B, one whitespace symbol and the start
    // symbol.
    enum : int16_t { Eof = 0, Error, Whitespace, A, B, Start };
    const auto table = [](bool caseSensitive) {
        TableWriter w;
        w.header();
        w.parameters(u"Overlap", caseSensitive, Start);
        // Counts: 6 symbols, 3 character sets, no rules, 4 tokenizer states and 1 parser state
        // with no actions, enough for tokenizing only.
        w.counts(6, 3, 0, 4, 1);
        w.initialStates(0, 0);
        w.symbol(Eof, u"EOF", 3);
        w.symbol(Error, u"Error", 7);
        w.symbol(Whitespace, u"Whitespace", 2);
        w.symbol(A, u"A", 1);
        w.symbol(B, u"B", 1);
        w.symbol(Start, u"Start", 0);
        w.charSet(0, u" ");
        // Sets 1 and 2 share b and U+4E00; set 1 holds é and U+0101, set 2 their capitals É and
        // U+0100, plus c and U+4E01.
        w.charSet(1, u"ab\u00E9\u0101\u4E00");
        w.charSet(2, u"bc\u00C9\u0100\u4E00\u4E01");
        // Whitespace first, so that the overlapping sets are not the state's first edges.
        w.dfaState(0, false, 0, { { 0, 1 }, { 1, 2 }, { 2, 3 } });
        w.dfaState(1, true, Whitespace, {});
        w.dfaState(2, true, A, {});
        w.dfaState(3, true, B, {});
        w.lalrState(0, {});
        return w.bytes();
    };
    // Each character is a token of its own, separated by blanks.
    const std::u16string text = u"a b c \u00E9 \u00C9 \u0100 \u0101 \u4E00 \u4E01 C";

    load(table(true));
    // Case sensitive: shared b and U+4E00 go to A, the first of the two edges; the capitals in set
    // 2 only go to B, and C, in no set, is an Error token.
    EXPECT_EQ(tokens(parser, text),
        (Strings { "A 'a'", "A 'b'", "B 'c'", "A '\u00E9'", "B '\u00C9'", "B '\u0100'", "A '\u0101'", "A '\u4E00'",
            "B '\u4E01'", "Error 'C'", "EOF ''" }));

    load(table(false));
    // Case ignored: É and U+0100 now also match é and U+0101 in set 1 and so go to A, while C
    // matches c in set 2 and goes to B.
    EXPECT_EQ(tokens(parser, text),
        (Strings { "A 'a'", "A 'b'", "B 'c'", "A '\u00E9'", "A '\u00C9'", "A '\u0100'", "A '\u0101'", "A '\u4E00'",
            "B '\u4E01'", "B 'C'", "EOF ''" }));
}
