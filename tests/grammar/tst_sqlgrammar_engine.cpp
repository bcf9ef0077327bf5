// The SQL grammar table loaded and run by the program's parser engine: every
// statement of the tables in SqlStatements.h, with the engine's tree read the way the
// statement diagram reads it, and the engine checked against the reference driver.

#include "CgtTables.h"
#include "FromClauseReader.h"
#include "SqlStatements.h"
#include "TableParser.h"

#include <ombDB2Parser/GOLDParser.h>

#include <gtest/gtest.h>

using namespace ombparser;

namespace {

struct EngineResult
{
    GPMessageConstants result = gpMsgInternalError;
    std::shared_ptr<Reduction> root;
    int line = 0;
    std::u16string tokenData;
    std::vector<std::u16string> expected; // Names, as the diagram lists them
    int reductions = 0;
};

// The statement diagram's loop: parse until accept or an error, tagging reductions.
EngineResult run(GOLDParser &engine, const std::string &text)
{
    EngineResult r;
    engine.OpenTextString(toUtf16(text));
    engine.SetTrimReductions(true);
    while (true) {
        const GPMessageConstants m = engine.Parse();
        if (m == gpMsgTokenRead)
            continue;
        if (m == gpMsgReduction) {
            ++r.reductions;
            engine.CurrentReduction()->SetTag(static_cast<int16_t>(r.reductions));
            continue;
        }
        r.result = m;
        r.line = engine.CurrentLineNumber();
        if (m == gpMsgAccept)
            r.root = engine.CurrentReduction();
        if (auto t = engine.CurrentToken())
            r.tokenData = t->DataText();
        for (int16_t i = 0; i < engine.TokenCount(); ++i)
            r.expected.push_back(engine.Tokens(i)->Name());
        return r;
    }
}

// The engine's tree in the reference driver's form, so that one reader serves both.
std::shared_ptr<TableParser::Reduction> convert(const std::shared_ptr<Reduction> &r)
{
    auto out = std::make_shared<TableParser::Reduction>();
    out->rule = r->ParentRule()->TableIndex();
    for (int16_t i = 0; i < r->TokenCount(); ++i) {
        const auto t = r->Tokens(i);
        TableParser::Token tok;
        tok.symbol = t->TableIndex();
        if (auto child = t->DataReduction())
            tok.reduction = convert(child);
        else
            tok.text = t->DataText();
        out->tokens.push_back(std::move(tok));
    }
    return out;
}

bool sameTree(const TableParser::Reduction &a, const TableParser::Reduction &b)
{
    if (a.rule != b.rule || a.tokens.size() != b.tokens.size())
        return false;
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        const auto &x = a.tokens[i], &y = b.tokens[i];
        if (x.symbol != y.symbol || x.text != y.text || !x.reduction != !y.reduction)
            return false;
        if (x.reduction && !sameTree(*x.reduction, *y.reduction))
            return false;
    }
    return true;
}

class SqlGrammarEngineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tables = new CgtTables(CgtTables::readFile(OMB_SQL_GRAMMAR_TABLE));
        s_engine = new GOLDParser;
        s_loaded = s_engine->LoadCompiledGrammar(OMB_SQL_GRAMMAR_TABLE);
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_tables;
    }
    void SetUp() override { ASSERT_TRUE(s_loaded) << toUtf8(s_engine->LoadError()); }

    static CgtTables *s_tables;
    static GOLDParser *s_engine;
    static bool s_loaded;
};

CgtTables *SqlGrammarEngineTest::s_tables = nullptr;
GOLDParser *SqlGrammarEngineTest::s_engine = nullptr;
bool SqlGrammarEngineTest::s_loaded = false;

} // namespace

TEST_F(SqlGrammarEngineTest, LoadsWithTheParametersAndRuleTextsTheDiagramUses)
{
    GOLDParser &e = *s_engine;
    EXPECT_EQ(e.Parameter(u"Start Symbol"), u"Script");
    EXPECT_EQ(e.Parameter(u"case sensitive"), u"False");
    EXPECT_EQ(e.Parameter(u"Name"), u"DB2 for i SQL");
    int fromClause = 0;
    for (int16_t i = 0; i < e.RuleTableCount(); ++i) {
        if (e.RuleTableEntry(i)->Text() == u"<From Clause> ::= FROM <TableExpressions>")
            ++fromClause;
    }
    EXPECT_EQ(fromClause, 1);
    bool fullSelect = false;
    for (int16_t i = 0; i < e.SymbolTableCount(); ++i)
        fullSelect
            |= e.SymbolTableEntry(i)->Name() == u"FullSelect" && e.SymbolTableEntry(i)->Kind() == SymbolTypeNonterminal;
    EXPECT_TRUE(fullSelect);
}

TEST_F(SqlGrammarEngineTest, AcceptsTheStatementsWithTheSameTreeAsTheReferenceDriver)
{
    TableParser reference(*s_tables);
    for (const std::string &sql : SqlStatements::accepted()) {
        const EngineResult r = run(*s_engine, sql);
        ASSERT_EQ(r.result, gpMsgAccept) << sql << "\nline " << r.line << " token " << toUtf8(r.tokenData);
        ASSERT_TRUE(r.root) << sql;
        const auto expected = reference.parse(toUtf16(sql));
        ASSERT_EQ(expected.result, TableParser::Result::Accept) << sql;
        EXPECT_TRUE(sameTree(*convert(r.root), *expected.root)) << sql;
        EXPECT_EQ(r.reductions, expected.reductions) << sql;
    }
}

TEST_F(SqlGrammarEngineTest, RejectsWithTheLineTokenAndExpectedListOfTheReferenceDriver)
{
    TableParser reference(*s_tables);
    for (const auto &c : SqlStatements::rejected()) {
        const EngineResult r = run(*s_engine, c.text);
        EXPECT_EQ(r.result, gpMsgSyntaxError) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_EQ(toUtf8(r.tokenData), c.token) << c.text;
        const auto expected = reference.parse(toUtf16(c.text));
        std::vector<std::u16string> names;
        for (int s : expected.expected)
            names.push_back(s_tables->symbols[s].name);
        EXPECT_EQ(r.expected, names) << c.text;
    }
}

TEST_F(SqlGrammarEngineTest, ExpectedTokensAfterFromAreTheStartsOfATableReference)
{
    const EngineResult r = run(*s_engine, "SELECT * FROM WHERE");
    ASSERT_EQ(r.result, gpMsgSyntaxError);
    const std::vector<std::u16string> &names = r.expected;
    for (const char16_t *n : { u"(", u"Id", u"DelimitedId", u"TABLE", u"LATERAL" })
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << toUtf8(n);
    EXPECT_EQ(std::find(names.begin(), names.end(), u"WHERE"), names.end());
}

TEST_F(SqlGrammarEngineTest, LexicalAndCommentErrorsCarryTheirLine)
{
    EngineResult r = run(*s_engine, "SELECT *\r\nFROM T\r\nWHERE A = %");
    EXPECT_EQ(r.result, gpMsgLexicalError);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.tokenData, u"%");
    r = run(*s_engine, "SELECT * FROM T\r\n/* unterminated");
    EXPECT_EQ(r.result, gpMsgCommentError);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(run(*s_engine, "SELECT * /* a /* b */ c */ FROM T").result, gpMsgAccept);
    EXPECT_EQ(run(*s_engine, "select * from t /* it's */ where a = 'b'").result, gpMsgAccept);
}

TEST_F(SqlGrammarEngineTest, FromClauseTreesReadFromTheEnginesParse)
{
    FromClauseReader reader(*s_tables);
    for (const auto &c : SqlStatements::fromTrees()) {
        const EngineResult r = run(*s_engine, c.text);
        ASSERT_EQ(r.result, gpMsgAccept) << c.text;
        try {
            const auto tree = reader.build(*convert(r.root));
            ASSERT_TRUE(tree) << c.text;
            EXPECT_EQ(tree->describe(), c.tree) << c.text;
        } catch (const FromClauseReader::ObjectError &e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST_F(SqlGrammarEngineTest, NamePartsAndCorrelationClausesHaveTheirIdentifierAtTokenZero)
{
    // With trimming on, a one-part table name and a bare correlation name both stand as
    // the reduction of <Name Part> ::= Id, whose token 0 is the identifier.
    const EngineResult r = run(*s_engine, "SELECT * FROM mytab x");
    ASSERT_EQ(r.result, gpMsgAccept);
    FromClauseReader reader(*s_tables);
    const auto root = convert(r.root);
    const auto single = reader.findFrom(*root);
    ASSERT_TRUE(single);
    EXPECT_EQ(reader.head(*single), "<Single Table>");
    ASSERT_EQ(single->tokens.size(), 2u);
    for (const auto &t : single->tokens) {
        ASSERT_TRUE(t.reduction);
        EXPECT_EQ(s_tables->ruleText(t.reduction->rule), "<Name Part> ::= Id");
    }
    EXPECT_EQ(single->tokens[0].reduction->tokens[0].text, u"mytab");
    EXPECT_EQ(single->tokens[1].reduction->tokens[0].text, u"x");
}

TEST_F(SqlGrammarEngineTest, Db2ForIConstructsParseWithTheirFromTrees)
{
    TableParser reference(*s_tables);
    FromClauseReader reader(*s_tables);
    for (const auto &c : SqlStatements::constructs()) {
        const EngineResult r = run(*s_engine, c.text);
        ASSERT_EQ(r.result, gpMsgAccept) << c.construct << ": " << c.text << "\nline " << r.line << " token "
                                         << toUtf8(r.tokenData);
        const auto expected = reference.parse(toUtf16(c.text));
        ASSERT_EQ(expected.result, TableParser::Result::Accept) << c.text;
        EXPECT_TRUE(sameTree(*convert(r.root), *expected.root)) << c.text;
        const auto root = convert(r.root);
        if (c.tree.empty()) {
            EXPECT_FALSE(reader.findFrom(*root)) << c.text;
            continue;
        }
        try {
            const auto tree = reader.build(*root);
            ASSERT_TRUE(tree) << c.text;
            EXPECT_EQ(tree->describe(), c.tree) << c.construct << ": " << c.text;
        } catch (const FromClauseReader::ObjectError &e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}
