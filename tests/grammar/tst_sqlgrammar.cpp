// The DB2 for i SQL grammar as compiled by the build: the symbols and rules the
// statement diagram relies on, statements accepted and rejected, and the FROM-clause
// trees the diagram reads out of the parse.

#include "CgtTables.h"
#include "CgtWriter.h"
#include "FromClauseReader.h"
#include "GrammarCompiler.h"
#include "GrammarReader.h"
#include "SqlStatements.h"
#include "TableParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

class SqlGrammarTest : public ::testing::Test
{
protected:
    // The table file is read once for the whole suite and shared by every test. It is deleted
    // after the last one.
    static void SetUpTestSuite() { s_tables = new CgtTables(CgtTables::readFile(OMB_SQL_GRAMMAR_TABLE)); }
    static void TearDownTestSuite()
    {
        delete s_tables;
        s_tables = nullptr;
    }
    const CgtTables &tables() const { return *s_tables; }
    // A new TableParser is built on each call over the shared tables, using the default trim of
    // true.
    TableParser::Outcome parse(const std::string &text) const { return TableParser(tables()).parse(toUtf16(text)); }

    static CgtTables *s_tables;
};

CgtTables *SqlGrammarTest::s_tables = nullptr;

std::string describe(const CgtTables &t, const TableParser::Outcome &o)
{
    // The result is printed as its enumerator position in Result, for example 2 for SyntaxError.
    std::string s = "result " + std::to_string(static_cast<int>(o.result)) + " at line " + std::to_string(o.line)
        + " token '" + toUtf8(o.errorToken) + "', expected:";
    for (int e : o.expected)
        s += " " + t.name(e);
    return s;
}

} // namespace

TEST_F(SqlGrammarTest, BuiltTableIsTheCompiledSourceAndCompilesTheSameEveryTime)
{
    std::ifstream in(OMB_SQL_GRAMMAR_TABLE, std::ios::binary);
    const std::vector<std::uint8_t> shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto compile = [] {
        return omb::grammar::CgtWriter::toBytes(
            omb::grammar::GrammarCompiler::compile(omb::grammar::GrammarReader::readFile(OMB_SQL_GRAMMAR_SOURCE))
                .grammar);
    };
    const std::vector<std::uint8_t> fresh = compile();
    // Two checks: the table stored beside the program must equal a fresh compile of the grammar
    // source, and a second compile must give the same bytes, so compilation is deterministic.
    EXPECT_TRUE(shipped == fresh) << "the table beside the program is not the compiled grammar source";
    EXPECT_TRUE(fresh == compile());
}

TEST_F(SqlGrammarTest, ParametersAndSpecialSymbols)
{
    const CgtTables &t = tables();
    EXPECT_FALSE(t.caseSensitive);
    EXPECT_EQ(t.name(t.startSymbol), "Script");
    // These kinds are the ones the other tests rely on: 3 for EOF, 7 for Error, 2 for Whitespace,
    // and 4, 5 and 6 for comment start, end and line.
    EXPECT_EQ(t.symbols[t.symbol("EOF")].kind, 3);
    EXPECT_EQ(t.symbols[t.symbol("Error")].kind, 7);
    EXPECT_EQ(t.symbols[t.symbol("Whitespace")].kind, 2);
    EXPECT_EQ(t.symbols[t.symbol("Comment Start")].kind, 4);
    EXPECT_EQ(t.symbols[t.symbol("Comment End")].kind, 5);
    EXPECT_EQ(t.symbols[t.symbol("Comment Line")].kind, 6);
    EXPECT_EQ(toUtf8(t.parameters.at("Name")), "DB2 for i SQL");
}

TEST_F(SqlGrammarTest, SymbolsAndRulesTheStatementDiagramReads)
{
    const CgtTables &t = tables();
    for (const char *n :
        { "SubSelect", "From Clause", "TableExpressions", "TableExpression", "Single Table", "NestedTableExpression",
            "FullSelect", "Name Part", "Correlation Clause", "Join Keywords", "Join Condition", "Table Name" }) {
        ASSERT_GE(t.symbol(n), 0) << n;
        // Symbols read by the diagram must exist with the expected kind: 0 for the nonterminals, 1
        // for the terminals in the next loop.
        EXPECT_EQ(t.symbols[t.symbol(n)].kind, 0) << n;
    }
    for (const char *n : { "FROM", "CROSS", "LEFT", "RIGHT", "INNER", "EXCEPTION", "JOIN", "Id" }) {
        ASSERT_GE(t.symbol(n), 0) << n;
        EXPECT_EQ(t.symbols[t.symbol(n)].kind, 1) << n;
    }
    int fromRules = 0;
    for (std::size_t r = 0; r < t.rules.size(); ++r) {
        const std::string text = t.ruleText(static_cast<int>(r));
        if (t.name(t.rules[r].head) == "From Clause") {
            ++fromRules;
            EXPECT_EQ(text, "<From Clause> ::= FROM <TableExpressions>");
        }
        if (t.name(t.rules[r].head) == "SubSelect") {
            ASSERT_GE(t.rules[r].rhs.size(), 5u);
            // The diagram finds the FROM clause as the fifth symbol of every SubSelect rule, so
            // every such rule needs at least five symbols.
            EXPECT_EQ(t.name(t.rules[r].rhs[4]), "From Clause");
        }
        if (t.name(t.rules[r].head) == "TableExpressions" && t.rules[r].rhs.size() > 1) {
            // A rule of more than one symbol must not start with TableExpressions itself.
            EXPECT_NE(t.name(t.rules[r].rhs[0]), "TableExpressions") << "the list must be right recursive: " << text;
        }
        if (t.name(t.rules[r].head) == "Name Part") {
            ASSERT_EQ(t.rules[r].rhs.size(), 1u) << text;
            EXPECT_EQ(t.symbols[t.rules[r].rhs[0]].kind, 1) << text;
        }
        if (t.name(t.rules[r].head) == "NestedTableExpression") {
            EXPECT_EQ(t.rules[r].rhs.size(), 4u) << text;
        }
        if (t.name(t.rules[r].head) == "TableExpression") {
            EXPECT_TRUE(t.rules[r].rhs.size() == 4 || t.rules[r].rhs.size() == 6) << text;
        }
        if (t.name(t.rules[r].head) == "Join Keywords") {
            EXPECT_TRUE(t.rules[r].rhs.size() >= 1 && t.rules[r].rhs.size() <= 3) << text;
        }
    }
    // The only rule for <From Clause> must be exactly FROM followed by <TableExpressions>.
    EXPECT_EQ(fromRules, 1);
}

TEST_F(SqlGrammarTest, AcceptsDb2ForIStatements)
{
    // This guards against an empty or cut-down list quietly passing the loop below.
    ASSERT_GE(SqlStatements::accepted().size(), 60u);
    for (const std::string &sql : SqlStatements::accepted()) {
        const auto o = parse(sql);
        EXPECT_EQ(o.result, TableParser::Result::Accept) << sql << "\n" << describe(tables(), o);
    }
}

TEST_F(SqlGrammarTest, RejectsWithTheLineAndTokenOfTheError)
{
    for (const auto &r : SqlStatements::rejected()) {
        const auto o = parse(r.text);
        EXPECT_EQ(o.result, TableParser::Result::SyntaxError) << r.text;
        EXPECT_EQ(o.line, r.line) << r.text;
        EXPECT_EQ(toUtf8(o.errorToken), r.token) << r.text;
        EXPECT_FALSE(o.expected.empty()) << r.text;
    }
}

TEST_F(SqlGrammarTest, LexicalAndCommentErrors)
{
    auto o = parse("SELECT * FROM T\r\n\r\nWHERE A = %");
    EXPECT_EQ(o.result, TableParser::Result::LexicalError);
    EXPECT_EQ(o.line, 3);
    EXPECT_EQ(toUtf8(o.errorToken), "%");

    EXPECT_EQ(parse("SELECT * FROM T WHERE A = 'open").result, TableParser::Result::LexicalError);
    EXPECT_EQ(parse("SELECT * FROM T /* not closed").result, TableParser::Result::CommentError);
    // Two openers and one closer leave a comment open. The next case balances them and is
    // accepted.
    EXPECT_EQ(parse("SELECT * FROM T /* a /* b */").result, TableParser::Result::CommentError);
    EXPECT_EQ(parse("SELECT * FROM T /* a /* b */ c */").result, TableParser::Result::Accept);
}

TEST_F(SqlGrammarTest, TokensOfLiteralsNamesAndComments)
{
    const CgtTables &t = tables();
    TableParser p(t);
    // Unlike tokens() in the builder tests, this keeps Whitespace tokens, so blanks show up as
    // "Whitespace: ".
    auto kinds = [&](const std::string &text) {
        std::string out;
        for (const auto &[sym, data] : p.tokenize(toUtf16(text))) {
            if (t.symbols[sym].kind == 3)
                break;
            out += (out.empty() ? "" : " ") + t.name(sym) + ":" + toUtf8(data);
        }
        return out;
    };
    EXPECT_EQ(kinds("'It''s'"), "StringLiteral:'It''s'");
    EXPECT_EQ(kinds("x'C1' X'c1'"), "HexLiteral:x'C1' Whitespace:  HexLiteral:X'c1'");
    EXPECT_EQ(kinds("\"a\"\"b\""), "DelimitedId:\"a\"\"b\"");
    EXPECT_EQ(kinds("select Selected"), "SELECT:select Whitespace:  Id:Selected");
    EXPECT_EQ(kinds("1 1.5 .5 1E3 1.e-2"),
        "IntegerLiteral:1 Whitespace:  DecimalLiteral:1.5 Whitespace:  DecimalLiteral:.5 "
        "Whitespace:  FloatLiteral:1E3 Whitespace:  FloatLiteral:1.e-2");
    EXPECT_EQ(kinds("LIB/FILE"), "Id:LIB /:/ Id:FILE");
    EXPECT_EQ(kinds("a<=b<>c"), "Id:a <=:<= Id:b <>:<> Id:c");
    // A closed block comment comes out of tokenize as a single Whitespace token carrying the whole
    // comment text.
    EXPECT_EQ(kinds("/* it's */x"), "Whitespace:/* it's */ Id:x");
    // When the outer comment is never closed, tokenize reports the opener as Comment Start and
    // scans on after it as plain text. The inner comment, which is closed, then comes out as
    // Whitespace.
    EXPECT_EQ(kinds("/* a /* b */"), "Comment Start:/* Whitespace:  Id:a Whitespace: /* b */");
    // A line comment is reported as a Comment Line token, and the rest of the line is still
    // tokenized.
    EXPECT_EQ(kinds("a--b"), "Id:a Comment Line:-- Id:b");
    EXPECT_EQ(kinds(":HV"), "HostVariable::HV");
}

TEST_F(SqlGrammarTest, FromClauseTreesAsTheDiagramReadsThem)
{
    FromClauseReader reader(tables());
    for (const auto &c : SqlStatements::fromTrees()) {
        const auto o = parse(c.text);
        ASSERT_EQ(o.result, TableParser::Result::Accept) << c.text << "\n" << describe(tables(), o);
        std::shared_ptr<FromClauseReader::Element> tree;
        try {
            tree = reader.build(*o.root);
        } catch (const FromClauseReader::ObjectError &e) {
            ADD_FAILURE() << c.text << ": " << e.what();
            continue;
        }
        ASSERT_TRUE(tree) << c.text;
        EXPECT_EQ(tree->describe(), c.tree) << c.text;
    }
}

TEST_F(SqlGrammarTest, EveryAcceptedQueryGivesACompleteFromTree)
{
    FromClauseReader reader(tables());
    for (const std::string &sql : SqlStatements::accepted()) {
        const auto o = parse(sql);
        if (o.result != TableParser::Result::Accept || !reader.findFrom(*o.root))
            continue; // no FROM: the diagram reports the statement, the grammar is not at fault
        try {
            const auto tree = reader.build(*o.root);
            ASSERT_TRUE(tree) << sql;
            // No '?' may appear anywhere in the tree's description.
            EXPECT_EQ(tree->describe().find('?'), std::string::npos) << sql << ": " << tree->describe();
        } catch (const FromClauseReader::ObjectError &e) {
            ADD_FAILURE() << sql << ": " << e.what();
        }
    }
}

TEST_F(SqlGrammarTest, Db2ForIConstructsAsTheDiagramReadsThem)
{
    FromClauseReader reader(tables());
    for (const auto &c : SqlStatements::constructs()) {
        const auto o = parse(c.text);
        ASSERT_EQ(o.result, TableParser::Result::Accept) << c.construct << ": " << c.text;
        // An empty expected tree means that the statement must have no FROM clause at all.
        if (c.tree.empty()) {
            EXPECT_FALSE(reader.findFrom(*o.root)) << c.text;
            continue;
        }
        try {
            const auto tree = reader.build(*o.root);
            ASSERT_TRUE(tree) << c.text;
            EXPECT_EQ(tree->describe(), c.tree) << c.construct << ": " << c.text;
        } catch (const FromClauseReader::ObjectError &e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST_F(SqlGrammarTest, CrossJoinsAreJoinsOfTheChain)
{
    const CgtTables &t = tables();
    ASSERT_GE(t.symbol("Cross Join"), 0);
    int crossRules = 0;
    for (std::size_t r = 0; r < t.rules.size(); ++r) {
        if (t.name(t.rules[r].head) != "Cross Join")
            continue;
        ++crossRules;
        // The single Cross Join rule has four symbols, with CROSS and JOIN as the second and
        // third.
        ASSERT_EQ(t.rules[r].rhs.size(), 4u);
        EXPECT_EQ(t.name(t.rules[r].rhs[1]), "CROSS");
        EXPECT_EQ(t.name(t.rules[r].rhs[2]), "JOIN");
    }
    EXPECT_EQ(crossRules, 1);
}

TEST_F(SqlGrammarTest, JoinConditionAndNestedQueryTexts)
{
    FromClauseReader reader(tables());
    auto o = parse("SELECT * FROM T1 a INNER JOIN T2 b ON a.k = b.k AND b.x > 'It''s'");
    ASSERT_EQ(o.result, TableParser::Result::Accept);
    auto tree = reader.build(*o.root);
    // The reader rebuilds the ON text by putting a blank in front of every token, so even the
    // first token is preceded by one. The doubled quote inside the literal is kept as written.
    EXPECT_EQ(tree->onClause, " a . k = b . k AND b . x > 'It''s'");

    o = parse("SELECT * FROM A JOIN B USING (K1, K2)");
    ASSERT_EQ(o.result, TableParser::Result::Accept);
    EXPECT_EQ(reader.build(*o.root)->onClause, " ( K1 , K2 )");

    o = parse("SELECT * FROM D JOIN (SELECT K FROM E) AS X ON X.K = D.K");
    ASSERT_EQ(o.result, TableParser::Result::Accept);
    tree = reader.build(*o.root);
    ASSERT_TRUE(tree->right);
    // The nested SELECT's text is rebuilt the same way, without its parentheses.
    EXPECT_EQ(tree->right->expressionText, " SELECT K FROM E");
}

TEST_F(SqlGrammarTest, StatementWithoutFromHasNoFromClause)
{
    FromClauseReader reader(tables());
    // Both statements parse, but findFrom must not find a FROM clause in either of them.
    for (const char *sql : { "INSERT INTO T VALUES (1, 2)", "VALUES 1" }) {
        const auto o = parse(sql);
        ASSERT_EQ(o.result, TableParser::Result::Accept) << sql;
        EXPECT_FALSE(reader.findFrom(*o.root)) << sql;
    }
}
