// The statement diagram's model: the FROM-clause elements, the front end over the
// real grammar table and engine, the box layout and the catalog lookup.
#include "IBoxTreeControl.h"
#include "LibDef.h"
#include "QueryDiagramSqliteTest.h"
#include "SqlStatements.h"
#include "StatementDiagram.h"
#include "TableDef.h"
#include "TreeText.h"
#include "ombPloviksParser.h"
#include "sqlBoxThing.h"

#include <ombDB2Parser/GOLDParser.h>
#include <ombRuntime/OmbError.h>

#include <QThread>

#include <gtest/gtest.h>

// The parser's own builders, for the tests.
struct ombPloviksParserProbe
{
    // Forwards to the parser's nested-table-expression builder, so a test can build one from a
    // reduction it has picked out itself.
    static std::shared_ptr<sqlNestedTE> BuildNestedTableExpression(
        ombPloviksParser &p, const ombPloviksParser::Reduction &n)
    {
        return p.BuildNestedTableExpression(n);
    }
};

namespace {

// Builds a simple table whose TableName and Name are both the given name; with an empty alias,
// CorrelationName falls back to the name.
std::shared_ptr<sqlSimpleTable> table(const QString &name, const QString &alias = QString())
{
    auto t = std::make_shared<sqlSimpleTable>();
    t->TableName = name;
    t->setName(name);
    t->setCorrelationName(alias);
    return t;
}

// Builds a join of two elements that are moved in; the join type defaults to an inner join.
std::shared_ptr<sqlJoin> join(sqlTableAbstractPtr l, sqlTableAbstractPtr r, int code = sqlJoin::InnerJoin)
{
    auto j = std::make_shared<sqlJoin>();
    j->Left = std::move(l);
    j->Right = std::move(r);
    j->setJoinType(code);
    return j;
}

// Parses with the grammar table the build put beside the test; an empty catalog.
std::shared_ptr<ombPloviksParser> parse(const QString &sql)
{
    // The grammar is loaded before DoParse; without it the parse fails with 21124, as
    // ParseErrorsAreNumberedAndDescribed shows.
    auto p = std::make_shared<ombPloviksParser>();
    p->LoadGrammer(StatementDiagram::grammarFile());
    p->DoParse(sql, true);
    return p;
}

// Writes a box tree as "JoinSym@left,top" with its children in brackets, for example "Inner
// Join@3025,2050[0@200,200 0@4150,200]"; a missing box prints "?".
QString boxText(const sqlBoxThingPtr &b)
{
    if (!b)
        return QStringLiteral("?");
    QString s = QStringLiteral("%1@%2,%3").arg(b->JoinSym).arg(b->bLeft()).arg(b->bTop());
    // A box with any descendant gets brackets; the right descendant is printed only for a join
    // box, so a nested expression shows just its inner box.
    if (b->LeftDescendant || b->RightDescendant)
        s += QStringLiteral("[") + boxText(b->LeftDescendant)
            + (b->BoxType == sqlBoxThing::JoinBox ? QStringLiteral(" ") + boxText(b->RightDescendant) : QString())
            + QStringLiteral("]");
    return s;
}

} // namespace

// ---- elements -------------------------------------------------------------------

TEST(sqlTableAbstractTest, ElementsAnswerByKind)
{
    // The base element has depth 0, no joinees and an empty name.
    const sqlTableAbstract plain;
    EXPECT_EQ(plain.Depth(), 0);
    EXPECT_EQ(plain.NJoinees(), 0);
    EXPECT_EQ(plain.Joinees(1), nullptr);
    EXPECT_TRUE(plain.Name().isEmpty());

    auto t = table(QStringLiteral("T1"));
    EXPECT_FALSE(t->HasAlias());
    EXPECT_EQ(t->CorrelationName(), QStringLiteral("T1"));
    // For a simple table only index 1 returns an element, and that element is the table itself; 0
    // and 2 return null.
    EXPECT_EQ(t->Joinees(1), t);
    EXPECT_EQ(t->Joinees(0), nullptr);
    EXPECT_EQ(t->Joinees(2), nullptr);
    auto x = table(QStringLiteral("T2"), QStringLiteral("x"));
    EXPECT_TRUE(x->HasAlias());
    EXPECT_EQ(x->CorrelationName(), QStringLiteral("x"));

    auto j = join(t, x);
    // Depth counts the levels: two tables under one join give 2, and joining a third table on top
    // gives 3.
    EXPECT_EQ(j->Depth(), 2);
    // The correlation name of a join chains its operands' names with " & ", using the alias where
    // one is set.
    EXPECT_EQ(j->CorrelationName(), QStringLiteral("T1 & x"));
    auto j3 = join(j, table(QStringLiteral("c")), sqlJoin::LeftOuterJoin);
    EXPECT_EQ(j3->Depth(), 3);
    EXPECT_EQ(j3->CorrelationName(), QStringLiteral("T1 & x & c"));
    EXPECT_EQ(j3->Joinees(0), nullptr);
    EXPECT_EQ(j3->Joinees(3), nullptr);
    // Even a join whose left side is a join has two joinees, and indices outside 1 to 2 return
    // null.
    EXPECT_EQ(j3->NJoinees(), 2);

    auto n = std::make_shared<sqlNestedTE>();
    n->TableExpression = table(QStringLiteral("T"));
    // A nested expression over one table has depth 2: its own level plus the table's.
    EXPECT_EQ(n->Depth(), 2);
    EXPECT_EQ(n->Name(), QStringLiteral("Table Expression"));
    EXPECT_EQ(n->JoinText(), QStringLiteral("TableExpression"));
    EXPECT_EQ(n->JoinType(), 2);
    EXPECT_EQ(n->Joinees(2), nullptr);
}

TEST(sqlTableAbstractTest, JoinTextsByCode)
{
    // Codes 0 and 9 have no text; 6 and 7 differ from 2 and 3 ("Left Join" against "Left Outer
    // Join").
    const std::vector<std::pair<int, const char *>> cases = { { 0, "" }, { 1, "Inner Join" }, { 2, "Left Outer Join" },
        { 3, "Right Outer Join" }, { 4, "Cross Join" }, { 5, "Exception Join" }, { 6, "Left Join" },
        { 7, "Right Join" }, { 8, "Table Expression" }, { 9, "" }, { 10, "Full Outer Join" } };
    for (const auto &[code, text] : cases) {
        sqlJoin j;
        j.setJoinType(code);
        EXPECT_EQ(j.JoinText(), QString::fromLatin1(text)) << code;
    }
}

TEST(sqlTableAbstractTest, AJoinWithAnUnsetOperandAnswersInsteadOfFailing)
{
    // A join with a null right side still gives a depth and a name: "A & " ends in an empty
    // operand.
    auto j = join(table(QStringLiteral("A")), nullptr);
    EXPECT_EQ(j->Depth(), 2);
    EXPECT_EQ(j->CorrelationName(), QStringLiteral("A & "));
    ombPloviksParser p;
    const sqlBoxThingPtr box = p.DrawTableJoins(j);
    ASSERT_TRUE(box);
    // Laying out such a join gives a box with no right descendant, and the box's own right edge
    // then serves as its right-most extent.
    EXPECT_FALSE(box->RightDescendant);
    EXPECT_EQ(box->RightMost(), box->Right());
}

// ---- layout ---------------------------------------------------------------------

TEST(sqlBoxThingTest, LayoutOfTheWorkedExamples)
{
    ombPloviksParser p;
    sqlBoxThingPtr one = p.DrawTableJoins(table(QStringLiteral("T")));
    // A single table sits at 200,200 and is 1500 wide and 1100 high.
    EXPECT_EQ(boxText(one), QStringLiteral("0@200,200"));
    // A box name is the table's running number and its name, separated by CRLF.
    EXPECT_EQ(one->bName, QStringLiteral("1\r\nT"));
    EXPECT_EQ(one->bWidth, 1500);
    EXPECT_EQ(one->bHeight, 1100);

    sqlBoxThingPtr two = p.DrawTableJoins(join(table(QStringLiteral("t1")), table(QStringLiteral("t2"))));
    // The two operands share the top row 200 and start 3950 apart; the join box sits one row lower
    // at 2050.
    EXPECT_EQ(boxText(two), QStringLiteral("Inner Join@3025,2050[0@200,200 0@4150,200]"));
    EXPECT_EQ(two->bName, QStringLiteral("1\r\nt1  2\r\nt2"));
    // The correlation name of a join box shows the direction from the left operand to the right.
    EXPECT_EQ(two->CorrelationName, QStringLiteral("( t1 -> t2 ) "));
    // The join box's right edge, 3025 + 1500 = 4525.
    EXPECT_EQ(two->Right(), 4525);

    sqlBoxThingPtr three = p.DrawTableJoins(
        join(join(table(QStringLiteral("t1")), table(QStringLiteral("t2"))), table(QStringLiteral("t3"))));
    // Each join level adds 1850 to the top (200, 2050, 3900), and the third table sits on the
    // middle row at 8100, which is 3950 beyond 4150.
    EXPECT_EQ(
        boxText(three), QStringLiteral("Inner Join@5850,3900[Inner Join@3025,2050[0@200,200 0@4150,200] 0@8100,2050]"));
    // Tables are numbered left to right across the whole tree, so t3 is number 3.
    EXPECT_TRUE(three->RightDescendant->bName.startsWith(QStringLiteral("3\r\n")));

    auto n = std::make_shared<sqlNestedTE>();
    n->TableExpression = table(QStringLiteral("T"));
    n->setCorrelationName(QStringLiteral("Q"));
    sqlBoxThingPtr nested = p.DrawTableJoins(n);
    // A nested expression puts its inner table one row above itself, at the same left edge, 200.
    EXPECT_EQ(boxText(nested), QStringLiteral("8@200,2050[0@200,200]"));
    EXPECT_EQ(nested->bName, QStringLiteral("Table Expression"));
    // RightMost reaches the inner table's right edge, 200 + 1500 = 1700.
    EXPECT_EQ(nested->RightMost(), 1700);
}

// ---- the front end over the real grammar -------------------------------------

struct TreeCase
{
    const char *sql;
    const char *tree;
    // The expected box tree in boxText form; an empty string skips the layout check for that case.
    const char *boxes; // empty: not checked
};

class ombPloviksParserTest : public ::testing::Test
{
protected:
    // Each parse resolves tables against the catalog model, so the model is reset before and after
    // every test.
    void SetUp() override { CatalogModel::Reset(); }
    void TearDown() override { CatalogModel::Reset(); }
    ScopedSession m_session;
};

TEST_F(ombPloviksParserTest, TreesAndBoxesOfStatements)
{
    // The tree notation is J followed by the join code with its two operands, N followed by the
    // alias with the inner tree, and "-" for a VALUES expression; the separators "/" and "." both
    // come out as ".".
    const std::vector<TreeCase> cases = {
        { "SELECT * FROM EMPLOYEE", "EMPLOYEE", "0@200,200" },
        { "select * from corpdata.employee e where e.x = 1", "corpdata.employee e", "" },
        { "SELECT * FROM QSYS2/SYSTABLES AS T", "QSYS2.SYSTABLES T", "" },
        { "SELECT * FROM S1040.QSYS2.SYSCOLUMNS", "S1040.QSYS2.SYSCOLUMNS", "" },
        { "SELECT * FROM T1 a INNER JOIN T2 b ON a.k = b.k", "J1(T1 a, T2 b)",
            "Inner Join@3025,2050[0@200,200 0@4150,200]" },
        { "SELECT * FROM T1 a JOIN T2 b ON a.k = b.k", "J1(T1 a, T2 b)", "" },
        { "SELECT * FROM LIB1.A, LIB2.B", "J4(LIB1.A, LIB2.B)", "" },
        { "SELECT * FROM A, B, C", "J4(A, J4(B, C))", "" },
        { "SELECT * FROM A LEFT OUTER JOIN B ON 1 = 1", "J2(A, B)", "" },
        { "SELECT * FROM A LEFT JOIN B ON 1 = 1", "J6(A, B)", "" },
        { "SELECT * FROM A RIGHT OUTER JOIN B ON 1 = 1", "J3(A, B)", "" },
        { "SELECT * FROM A RIGHT JOIN B ON 1 = 1", "J7(A, B)", "" },
        { "SELECT * FROM A EXCEPTION JOIN B ON 1 = 1", "J5(A, B)", "" },
        { "SELECT * FROM A LEFT EXCEPTION JOIN B ON 1 = 1", "J5(A, B)", "" },
        { "SELECT * FROM A RIGHT EXCEPTION JOIN B ON 1 = 1", "J5(A, B)", "" },
        { "SELECT * FROM A FULL OUTER JOIN B ON 1 = 1", "J10(A, B)", "" },
        { "SELECT * FROM A FULL JOIN B ON 1 = 1", "J10(A, B)", "" },
        { "SELECT * FROM A CROSS JOIN B", "J4(A, B)", "" },
        { "SELECT * FROM A X JOIN B Y ON X.K = Y.K LEFT OUTER JOIN C Z ON Z.K = Y.K", "J2(J1(A X, B Y), C Z)",
            "Left Outer Join@5850,3900[Inner Join@3025,2050[0@200,200 0@4150,200] 0@8100,2050]" },
        { "SELECT * FROM A INNER JOIN (B INNER JOIN C ON B.K = C.K) ON A.K = B.K", "J1(A, J1(B, C))", "" },
        { "SELECT * FROM (A INNER JOIN B ON A.K = B.K) INNER JOIN C ON C.K = A.K", "J1(J1(A, B), C)", "" },
        { "SELECT * FROM A INNER JOIN B ON A.K = B.K CROSS JOIN C", "J4(J1(A, B), C)", "" },
        { "SELECT * FROM (SELECT * FROM LIB.T) AS Q", "NQ(LIB.T)", "8@200,2050[0@200,200]" },
        { "SELECT * FROM (SELECT * FROM LIB.T) Q", "NQ(LIB.T)", "" },
        { "SELECT * FROM D INNER JOIN (SELECT * FROM E JOIN F ON 1 = 1) AS X ON X.K = D.K", "J1(D, NX(J1(E, F)))", "" },
        { "SELECT * FROM (SELECT * FROM E) X INNER JOIN D ON X.K = D.K", "J1(NX(E), D)", "" },
        // In parentheses the nested query keeps its box and name.
        { "SELECT * FROM ((SELECT * FROM E) X INNER JOIN D ON X.K = D.K)", "J1(NX(E), D)", "" },
        { "SELECT * FROM (VALUES (1, 'A')) AS T (N, S)", "NT(-)", "" },
        // A statement that starts with WITH draws its own full select, not the first common table expression.
        { "WITH D AS (SELECT * FROM EMP) SELECT * FROM D JOIN DEPT ON D.X = DEPT.X", "J1(D, DEPT)", "" },
        { "WITH D AS (SELECT * FROM EMP), E AS (SELECT * FROM D) SELECT * FROM E", "E", "" },
        { "WITH D AS (SELECT * FROM EMP) SELECT * FROM (SELECT * FROM D) AS Q", "NQ(D)", "" },
        { "SELECT A FROM T1 UNION SELECT A FROM T2", "T1", "" },
        { "INSERT INTO T SELECT * FROM U INNER JOIN V ON U.K = V.K", "J1(U, V)", "" },
        { "CREATE VIEW V AS SELECT * FROM LIB/T1 A, LIB/T2 B", "J4(LIB.T1 A, LIB.T2 B)", "" },
        { "SELECT * FROM TABLE(QSYS2.OBJECT_STATISTICS('MYLIB', '*FILE')) AS X", "QSYS2.OBJECT_STATISTICS X", "" },
    };
    // A thrown OmbError becomes a test failure carrying the statement, so the remaining cases
    // still run.
    for (const TreeCase &c : cases) {
        try {
            const auto p = parse(QString::fromUtf8(c.sql));
            EXPECT_EQ(treeText(p->TableAbstract), QString::fromLatin1(c.tree)) << c.sql;
            // An empty boxes string skips the layout check for that case.
            if (*c.boxes) {
                EXPECT_EQ(boxText(p->BoxThings), QString::fromLatin1(c.boxes)) << c.sql;
            }
            // LENumber stays 0 after a parse that succeeds.
            EXPECT_EQ(p->LENumber, 0) << c.sql;
        } catch (const OmbError &e) {
            ADD_FAILURE() << c.sql << ": " << e.description().toStdString();
        }
    }
}

TEST_F(ombPloviksParserTest, Db2ForIConstructsGiveTheirTrees)
{
    // A construct with an expected tree must parse to it; one with an empty tree may instead be
    // refused, but only with the NoFromClause number.
    for (const auto &c : SqlStatements::constructs()) {
        const QString sql = QString::fromStdString(c.text);
        try {
            const auto p = parse(sql);
            EXPECT_EQ(treeText(p->TableAbstract).toStdString(), c.tree) << c.construct << ": " << c.text;
            EXPECT_TRUE(p->BoxThings) << c.text;
        } catch (const OmbError &e) {
            // A statement without FROM clause is refused by number; every other must draw.
            if (!c.tree.empty() || e.number() != ombPloviksParser::NoFromClause)
                ADD_FAILURE() << c.construct << ": " << c.text << ": " << e.description().toStdString();
        }
    }
}

TEST_F(ombPloviksParserTest, OnClausesAndNestedQueryTexts)
{
    // The ON text is rebuilt from tokens: each one is preceded by a space, the CRLF is dropped,
    // and the doubled quote inside the literal is kept.
    auto p = parse(QStringLiteral("SELECT * FROM T1 a INNER JOIN T2 b ON a.k = b.k AND\r\n b.x > 'It''s'"));
    auto j = std::dynamic_pointer_cast<sqlJoin>(p->TableAbstract);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->OnClause, QStringLiteral(" a . k = b . k AND b . x > 'It''s'"));

    // The whole FROM clause a nested query: its text is the nested query, not the outer one.
    p = parse(QStringLiteral("SELECT X.A FROM (SELECT A FROM LIB.T WHERE A > 1) AS X ORDER BY 1"));
    auto n = std::dynamic_pointer_cast<sqlNestedTE>(p->TableAbstract);
    ASSERT_TRUE(n);
    // The nested query's text runs only to its closing parenthesis, so the alias and the outer
    // ORDER BY are left out.
    EXPECT_EQ(n->ExpressionText(), QStringLiteral(" SELECT A FROM LIB . T WHERE A > 1"));

    p = parse(QStringLiteral("SELECT * FROM D JOIN (SELECT K FROM E) X ON X.K = D.K"));
    j = std::dynamic_pointer_cast<sqlJoin>(p->TableAbstract);
    ASSERT_TRUE(j);
    n = std::dynamic_pointer_cast<sqlNestedTE>(j->Right);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->ExpressionText(), QStringLiteral(" SELECT K FROM E"));
}

TEST_F(ombPloviksParserTest, ParseErrorsAreNumberedAndDescribed)
{
    auto p = std::make_shared<ombPloviksParser>();
    // A new parser starts with no error number and with its description set to the parser's name.
    EXPECT_EQ(p->LENumber, 0);
    EXPECT_EQ(p->LEDescription, QStringLiteral("Ombrix SQL Parser"));
    try {
        // Parsing with no grammar loaded throws 21124.
        p->DoParse(QStringLiteral("SELECT * FROM T"), true);
        ADD_FAILURE() << "no grammar loaded";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), 21124);
        EXPECT_EQ(e.description(), QStringLiteral("Compiled Gramar Table not loaded"));
    }
    p = std::make_shared<ombPloviksParser>();
    // Loading a grammar path that does not exist does not throw; the failure comes on the next
    // parse, again as 21124.
    p->LoadGrammer(QStringLiteral("/nonexistent/db2sql4a.cgt"));
    EXPECT_THROW(p->DoParse(QStringLiteral("SELECT * FROM T"), true), OmbError);
    EXPECT_EQ(p->LENumber, 21124);

    struct Case
    {
        const char *sql;
        int number;
        int line;
        const char *description;
    };
    // Lexical errors are 21121, an unclosed comment 21125, and a statement with nothing to draw
    // 21126; for 21126 LELineNum stays 0 while the description says "Line: 1".
    const std::vector<Case> cases = {
        { "SELECT *\r\nFROM T\r\nWHERE A = %", 21121, 3,
            "Lexical Error. Line 3: Lexical Error: Cannot recognize token: %" },
        { "SELECT * FROM T\r\n/* open", 21125, 2, "Comment Error. Unexpected end of file at line: 2" },
        { "INSERT INTO T VALUES (1, 2)", 21126, 0, "No FROM clause: the statement names no table to draw. Line: 1" },
        { "VALUES 1", 21126, 0, "No FROM clause: the statement names no table to draw. Line: 1" },
        // The common table expressions are what the statement refers to, not what it draws.
        { "WITH D AS (SELECT * FROM EMP) VALUES (1)", 21126, 0,
            "No FROM clause: the statement names no table to draw. Line: 1" },
        { "INSERT INTO T WITH D AS (SELECT * FROM EMP) VALUES (1)", 21126, 0,
            "No FROM clause: the statement names no table to draw. Line: 1" },
    };
    for (const Case &c : cases) {
        // A fresh parser for each case, so no error fields carry over from the case before.
        p = std::make_shared<ombPloviksParser>();
        p->LoadGrammer(StatementDiagram::grammarFile());
        try {
            p->DoParse(QString::fromLatin1(c.sql), true);
            ADD_FAILURE() << c.sql;
        } catch (const OmbError &e) {
            EXPECT_EQ(e.number(), c.number) << c.sql;
            EXPECT_EQ(p->LENumber, c.number) << c.sql;
            EXPECT_EQ(p->LELineNum, c.line) << c.sql;
            EXPECT_EQ(p->LEDescription, QString::fromLatin1(c.description)) << c.sql;
            // The thrown description and LEDescription must match.
            EXPECT_EQ(e.description(), p->LEDescription) << c.sql;
            // A failed parse leaves no element tree behind.
            EXPECT_FALSE(p->TableAbstract) << c.sql;
        }
    }

    p = std::make_shared<ombPloviksParser>();
    p->LoadGrammer(StatementDiagram::grammarFile());
    EXPECT_THROW(p->DoParse(QStringLiteral("SELECT * FORM T"), true), OmbError);
    // A misspelt keyword is a syntax error, 21122, and LEToken holds the token the parser could
    // not accept.
    EXPECT_EQ(p->LENumber, 21122);
    EXPECT_EQ(p->LEToken, QStringLiteral("FORM"));
    EXPECT_TRUE(p->LEExpected.startsWith(QLatin1Char(' ')));
    EXPECT_TRUE(
        p->LEDescription.startsWith(QStringLiteral("Syntax Error. Token Id found. Expecting the following tokens: ")))
        << p->LEDescription.toStdString();
    EXPECT_TRUE(p->LEDescription.endsWith(QStringLiteral(" line: 1")));
    EXPECT_TRUE(p->LEDescription.contains(p->LEExpected.trimmed()));

    // A later success keeps the trees of the new parse and leaves the LE fields alone.
    p->DoParse(QStringLiteral("SELECT * FROM T"), true);
    EXPECT_EQ(treeText(p->TableAbstract), QStringLiteral("T"));
    // LENumber is not cleared by the later success and still holds 21122.
    EXPECT_EQ(p->LENumber, 21122);
}

TEST_F(ombPloviksParserTest, ReductionsAreTaggedInOrder)
{
    auto p = parse(QStringLiteral("SELECT * FROM T"));
    ASSERT_TRUE(p->parser);
    const auto root = p->parser->CurrentReduction();
    ASSERT_TRUE(root);
    // Reductions are tagged in creation order; the root is made last, so its tag is above 1.
    EXPECT_GT(root->Tag(), 1); // the root is made last
}

TEST_F(ombPloviksParserTest, AStatementGivesTheSameAnswerWithOrWithoutCommonTableExpressions)
{
    // Drawn or refused alike: the common table expressions never stand in for the statement's own select.
    const QString with = QStringLiteral("WITH D AS (SELECT * FROM EMP) ");
    // Each statement is parsed bare and behind the same WITH prefix; the answer is the tree text,
    // or the error number when the parse throws.
    for (const char *sql : { "VALUES (1)", "VALUES (1), (2)", "SELECT * FROM D", "SELECT * FROM X JOIN D ON X.K = D.K",
             "VALUES (SELECT COUNT(*) FROM T)" }) {
        QString plain, withCte;
        for (QString *answer : { &plain, &withCte }) {
            try {
                // Only the second pass, the one writing into withCte, gets the WITH prefix.
                const auto p = parse((answer == &withCte ? with : QString()) + QString::fromLatin1(sql));
                *answer = treeText(p->TableAbstract);
            } catch (const OmbError &e) {
                *answer = QString::number(e.number());
            }
        }
        EXPECT_EQ(withCte, plain) << sql;
        // The table EMP is named only inside the common table expression, so it must never appear
        // in either answer.
        EXPECT_FALSE(withCte.contains(QStringLiteral("EMP"))) << sql;
    }
}

TEST_F(ombPloviksParserTest, NestedTableExpressionsAreBuiltFromTheirReduction)
{
    struct Case
    {
        const char *sql;
        const char *tree;
        const char *text;
    };
    const std::vector<Case> cases = {
        { "SELECT * FROM (SELECT * FROM A JOIN B ON A.K = B.K) AS Q", "NQ(J1(A, B))",
            " SELECT * FROM A JOIN B ON A . K = B . K" },
        { "SELECT * FROM (SELECT * FROM LIB.T) Q", "NQ(LIB.T)", " SELECT * FROM LIB . T" },
        { "SELECT * FROM (SELECT * FROM (SELECT * FROM T) AS I) AS O", "NO(NI(T))",
            " SELECT * FROM ( SELECT * FROM T ) AS I" },
        { "SELECT * FROM (VALUES (1)) AS V", "NV(-)", " VALUES ( 1 )" },
    };
    for (const Case &c : cases) {
        auto p = parse(QString::fromLatin1(c.sql));
        const auto root = p->parser->CurrentReduction();
        ASSERT_TRUE(root) << c.sql;
        // FindFrom starts at the root reduction and must return the reduction of the nested table
        // expression.
        const auto nte = p->FindFrom(*root);
        ASSERT_TRUE(nte) << c.sql;
        ASSERT_EQ(nte->ParentRule()->RuleNonterminal()->Text(), u"<NestedTableExpression>") << c.sql;
        const auto n = ombPloviksParserProbe::BuildNestedTableExpression(*p, *nte);
        EXPECT_EQ(treeText(n), QString::fromLatin1(c.tree)) << c.sql;
        // The expression text of an inner nested query keeps its own nested query and alias,
        // written in the spaced token form.
        EXPECT_EQ(n->ExpressionText(), QString::fromLatin1(c.text)) << c.sql;
        // The same as the parse itself built.
        EXPECT_EQ(treeText(p->TableAbstract), treeText(n)) << c.sql;
    }
}

// What the box drawing hands to a control, in order.
class RecordingControl : public IBoxTreeControl
{
public:
    // Each control callback adds one line that names the event and the box's table, correlation
    // name or join text.
    QStringList events;
    void drawTable(const sqlBoxThingPtr &box) override { events << QStringLiteral("table ") + box->MyTable->Name(); }
    void beginNested(const sqlBoxThingPtr &box) override { events << QStringLiteral("begin ") + box->CorrelationName; }
    void endNested(const sqlBoxThingPtr &box) override { events << QStringLiteral("end ") + box->CorrelationName; }
    void drawJoin(const sqlBoxThingPtr &box) override { events << QStringLiteral("join ") + box->JoinSym; }
};

TEST_F(ombPloviksParserTest, TheBoxTreeIsDrawnOnAControlOperandsFirst)
{
    const auto p = parse(QStringLiteral(
        "SELECT * FROM A JOIN B ON A.K = B.K, (SELECT * FROM C LEFT JOIN (SELECT * FROM D) AS Y ON 1 = 1) AS X"));
    RecordingControl control;
    ombPloviksParser::DrawBoxTreeOnControl(p->BoxThings, control);
    // Both operands of a join are drawn before the join itself, and a nested expression's contents
    // are drawn between its begin and its end; the comma becomes the outermost cross join.
    EXPECT_EQ(control.events,
        QStringList({ "table A", "table B", "join Inner Join", "begin X", "table C", "begin Y", "table D", "end Y",
            "join Left Join", "end X", "join Cross Join" }));

    RecordingControl none;
    // A null box tree produces no calls.
    ombPloviksParser::DrawBoxTreeOnControl(nullptr, none);
    EXPECT_TRUE(none.events.isEmpty());
}

TEST(sqlTableAbstractTest, DeepTreesAreMeasuredLaidOutDrawnAndReleasedWithoutRecursion)
{
    // On a thread of 256 KiB of stack, where a recursion of a few thousand levels
    // would fail: 20,000 nested table expressions, and a chain of 20,000 joins that
    // nests to the left in one tree and to the right in another.
    QThread *worker = QThread::create([] {
        // The nesting loop wraps the previous tree each time, so 20,000 passes over one table give
        // a depth of 20,001.
        const int depth = 20000;
        sqlTableAbstractPtr nested = table(QStringLiteral("T"));
        for (int i = 0; i < depth; ++i) {
            auto n = std::make_shared<sqlNestedTE>();
            n->TableExpression = std::move(nested);
            n->setCorrelationName(QStringLiteral("Q%1").arg(i));
            nested = std::move(n);
        }
        EXPECT_EQ(nested->Depth(), depth + 1);

        const int joins = 20000;
        sqlTableAbstractPtr leftDeep = table(QStringLiteral("A0"));
        sqlTableAbstractPtr rightDeep = table(QStringLiteral("B0"));
        // Each pass adds a new table: to the right of leftDeep, and to the left of rightDeep as a
        // cross join, so the two trees grow in opposite directions.
        for (int i = 1; i <= joins; ++i) {
            leftDeep = join(std::move(leftDeep), table(QStringLiteral("A%1").arg(i)));
            rightDeep = join(table(QStringLiteral("B%1").arg(i)), std::move(rightDeep), sqlJoin::CrossJoin);
        }
        EXPECT_EQ(leftDeep->Depth(), joins + 1);
        EXPECT_EQ(rightDeep->Depth(), joins + 1);
        const QString names = leftDeep->CorrelationName();
        EXPECT_TRUE(names.startsWith(QStringLiteral("A0 & A1 & A2 & ")));
        EXPECT_TRUE(names.endsWith(QStringLiteral(" & A20000")));

        ombPloviksParser p;
        for (const sqlTableAbstractPtr &tree : { nested, leftDeep, rightDeep }) {
            sqlBoxThingPtr boxes = p.DrawTableJoins(tree);
            ASSERT_TRUE(boxes);
            RecordingControl control;
            ombPloviksParser::DrawBoxTreeOnControl(boxes, control);
            // A nested tree gives a begin and an end per level plus one table, 2 × 20,000 + 1; a
            // join chain gives 20,001 tables plus 20,000 joins, the same 40,001.
            EXPECT_EQ(control.events.size(), tree == nested ? 2 * depth + 1 : 2 * joins + 1);
            // Box names and correlation names of the root are capped at BoxTextLimit, however many
            // tables lie under it.
            EXPECT_LE(boxes->bName.size(), ombPloviksParser::BoxTextLimit);
            EXPECT_LE(boxes->CorrelationName.size(), ombPloviksParser::BoxTextLimit);
        }
        // The rows follow the levels: the innermost table on the top row, the root at the bottom.
        sqlBoxThingPtr boxes = p.DrawTableJoins(leftDeep);
        EXPECT_EQ(boxes->Depth, joins);
        // The root lies 20,000 rows of 1850 below the top row at 200, so its top is 37,000,200.
        EXPECT_EQ(boxes->bTop(), 200 + 1850 * joins);
        // The root's right operand is the last table added, A20000, numbered 20,001 because
        // numbering starts at A0.
        EXPECT_EQ(boxes->RightDescendant->bName, QStringLiteral("%1\r\nA%2").arg(joins + 1).arg(joins));
        EXPECT_EQ(boxes->RightMost(), boxes->RightDescendant->Right());
        // The elements first, then the boxes that still hold them; then the other way round.
        leftDeep.reset();
        boxes.reset();
        boxes = p.DrawTableJoins(nested);
        boxes.reset();
        nested.reset();
        // rightDeep and p go with the thread's function, one element at a time.
    });
    // The stack size has to be set before start for it to apply to the worker thread.
    worker->setStackSize(256 * 1024);
    worker->start();
    worker->wait();
    delete worker;
}

// ---- the catalog lookup ---------------------------------------------------------

using ombPloviksParserCatalogTest = QueryDiagramSqliteTest;

// Runs over the SQLite catalog fixture; the FROM clause parses as J4(J1(customer c, cust_orders
// v), J4(nosuch, OTHERLIB.customer)), which is why the tables are looked up by those paths.
TEST_F(ombPloviksParserCatalogTest, TablesResolveInTheFirstLibraryAndUnknownSchemasRegisterNothing)
{
    auto p = parse(QStringLiteral("SELECT * FROM customer c JOIN cust_orders v ON v.cust_no = c.cust_no, nosuch, "
                                  "OTHERLIB.customer"));
    auto j = std::dynamic_pointer_cast<sqlJoin>(p->TableAbstract);
    ASSERT_TRUE(j);
    auto inner = std::dynamic_pointer_cast<sqlJoin>(j->Left);
    ASSERT_TRUE(inner);
    auto c = std::dynamic_pointer_cast<sqlSimpleTable>(inner->Left);
    auto v = std::dynamic_pointer_cast<sqlSimpleTable>(inner->Right);
    ASSERT_TRUE(c && v);
    EXPECT_TRUE(c->CatalogueData);
    ASSERT_TRUE(c->MyTableDef);
    EXPECT_EQ(c->MyTableDef->Name().toLower(), QStringLiteral("customer"));
    // Catalog resolution fills in MyTableDef but leaves TableName as written.
    EXPECT_EQ(c->TableName, QStringLiteral("customer")); // kept as written
    EXPECT_TRUE(v->CatalogueData);
    EXPECT_EQ(v->MyTableDef->Ttype(), QStringLiteral("VIEW"));

    auto rest = std::dynamic_pointer_cast<sqlJoin>(j->Right);
    ASSERT_TRUE(rest);
    auto nosuch = std::dynamic_pointer_cast<sqlSimpleTable>(rest->Left);
    auto other = std::dynamic_pointer_cast<sqlSimpleTable>(rest->Right);
    ASSERT_TRUE(nosuch && other);
    EXPECT_FALSE(nosuch->CatalogueData);
    EXPECT_FALSE(nosuch->MyTableDef);
    EXPECT_FALSE(other->CatalogueData);
    // An unknown schema resolves nothing and does not register a library for that name.
    EXPECT_FALSE(GetLibraries().Contains(QStringLiteral("OTHERLIB")));
}
