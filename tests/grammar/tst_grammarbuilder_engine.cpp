// Tables the builder makes for a small grammar, loaded and run by the program's
// parser engine: longest match, keyword over identifier, precedence, trimming and
// the expected-token list.

#include "CgtWriter.h"
#include "GrammarCompiler.h"
#include "GrammarReader.h"

#include <ombDB2Parser/GOLDParser.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

using namespace omb::grammar;
using namespace ombparser;

namespace {

const char *grammar = R"(
"Name" = 'Calc'
"Case Sensitive" = False
"Start Symbol" = <Expr>
Id = {Letter}{AlphaNumeric}*
Number = {Digit}+
Whitespace = {Whitespace}+
<Expr>   ::= <Expr> '+' <Term>
           | <Term>
<Term>   ::= <Term> '*' <Factor>
           | <Factor>
<Factor> ::= Id
           | Number
           | '(' <Expr> ')'
           | SELECT
           | '=' | '=='
)";

class GrammarBuilderEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the file name keeps test runs happening at the same time from
        // overwriting each other's table.
        m_path
            = (std::filesystem::temp_directory_path() / ("omb_calc_" + std::to_string(::getpid()) + ".cgt")).string();
        CgtWriter::writeFile(GrammarCompiler::compile(GrammarReader::read(grammar)).grammar, m_path);
        // LoadError is UTF-16. Building a std::string from its code units narrows each one to a
        // char for the failure message.
        ASSERT_TRUE(m_engine.LoadCompiledGrammar(m_path))
            << std::string(m_engine.LoadError().begin(), m_engine.LoadError().end());
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    // Names and data of the tokens read, and the final result.
    std::u16string trace(const std::u16string &text, GPMessageConstants &result)
    {
        m_engine.OpenTextString(text);
        std::u16string out;
        // Parse returns one event per call. Token reads and reductions keep the loop going, while
        // accept or any error ends it and is left in result. EOF is read with empty data, so every
        // trace ends with "EOF: ".
        while ((result = m_engine.Parse()) == gpMsgTokenRead || result == gpMsgReduction) {
            if (result == gpMsgTokenRead)
                out += m_engine.CurrentToken()->Name() + u":" + m_engine.CurrentToken()->DataText() + u" ";
        }
        return out;
    }

    std::string m_path;
    GOLDParser m_engine;
};

} // namespace

TEST_F(GrammarBuilderEngineTest, LongestMatchAndKeywordsOverIdentifiers)
{
    GPMessageConstants r;
    EXPECT_EQ(trace(u"==", r), u"==:== EOF: ");
    EXPECT_EQ(r, gpMsgAccept);
    EXPECT_EQ(trace(u"select", r), u"SELECT:select EOF: ");
    EXPECT_EQ(r, gpMsgAccept);
    EXPECT_EQ(trace(u"selection", r), u"Id:selection EOF: ");
    // Longest match takes "SeLeCt1" whole as Id, because the keyword SELECT would cover only six
    // of the seven characters.
    EXPECT_EQ(trace(u"SeLeCt1", r), u"Id:SeLeCt1 EOF: ");
}

TEST_F(GrammarBuilderEngineTest, PrecedenceAndTrimmedTree)
{
    GPMessageConstants r;
    trace(u"a + b * (c)", r);
    ASSERT_EQ(r, gpMsgAccept);
    const auto root = m_engine.CurrentReduction();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->ParentRule()->Text(), u"<Expr> ::= <Expr> '+' <Term>");
    // Trimmed: the first token is named Expr but holds the <Factor> ::= Id reduction.
    EXPECT_EQ(root->Tokens(0)->Name(), u"Expr");
    EXPECT_EQ(root->Tokens(0)->DataReduction()->ParentRule()->Text(), u"<Factor> ::= Id");
    const auto product = root->Tokens(2)->DataReduction();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->ParentRule()->Text(), u"<Term> ::= <Term> '*' <Factor>");
    EXPECT_EQ(product->Tokens(2)->DataReduction()->ParentRule()->Text(), u"<Factor> ::= '(' <Expr> ')'");
}

TEST_F(GrammarBuilderEngineTest, SyntaxErrorExpectsTheStartsOfAFactor)
{
    GPMessageConstants r;
    trace(u"a + )", r);
    ASSERT_EQ(r, gpMsgSyntaxError);
    EXPECT_EQ(m_engine.CurrentToken()->DataText(), u")");
    std::u16string expected;
    // After a syntax error, the engine's token list holds the expected terminals. This grammar has
    // no '<=' or '<>', so they do not appear.
    for (int16_t i = 0; i < m_engine.TokenCount(); ++i)
        expected += m_engine.Tokens(i)->Name() + u" ";
    EXPECT_EQ(expected, u"( = == Id Number SELECT ");
}
