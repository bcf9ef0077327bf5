// Huge statements the grammar accepts: the diagram is drawn or refused with a
// message and never ends the program. Each shape used to overflow the stack in a
// recursive walk (of the parse tree, the FROM-clause tree, the boxes or the
// drawing) or to grow with the square of its size. Speed figures are in
// bench/querydiagram; these tests only check that the work is done and right.
#include "CatalogModel.h"
#include "QueryDiagramFixture.h"
#include "ScopedSession.h"
#include "TreeText.h"
#include "ombPloviksParser.h"
#include "sqlJoin.h"
#include "sqlNestedTE.h"

#include <gtest/gtest.h>

namespace {

// n items made by item(i), joined by separator.
template <class Item> QString listOf(int n, const QString &separator, Item &&item)
{
    QString s;
    s.reserve(n * 16);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += separator;
        s += item(i);
    }
    return s;
}

QString valuesRows(int n)
{
    return listOf(n, QStringLiteral(","), [](int i) { return QStringLiteral("(%1, 'r')").arg(i); });
}

QString nestedQueries(int depth)
{
    QString s;
    s.reserve(depth * 40);
    for (int i = 0; i < depth; ++i)
        s += QStringLiteral("SELECT * FROM (");
    s += QStringLiteral("SELECT * FROM INNERMOST");
    for (int i = depth; i > 0; --i)
        s += QStringLiteral(") AS Q%1").arg(i);
    return s;
}

QString joinChain(int tables)
{
    return QStringLiteral("SELECT * FROM T0") + listOf(tables - 1, QString(), [](int i) {
        return QStringLiteral(" JOIN T%1 ON T%1.K = T%2.K").arg(i + 1).arg(i);
    });
}

class BigStatementTest : public ::testing::Test
{
protected:
    void SetUp() override { CatalogModel::Reset(); }
    void TearDown() override { CatalogModel::Reset(); }

    static std::shared_ptr<ombPloviksParser> parse(const QString &sql)
    {
        auto p = std::make_shared<ombPloviksParser>();
        p->LoadGrammer(StatementDiagram::grammarFile());
        p->DoParse(sql, true);
        return p;
    }
    // The failure "Diagram Current" reports for the statement, or none.
    std::optional<StatementDiagram::Failure> draw(const QString &sql) { return StatementDiagram::draw(sql); }
    // The window's event loop runs after a drawing, as in the program: the diagram's
    // scene indexes its items then (closing a window of unindexed items takes Qt
    // time that grows with the square of their number).
    static void settle() { QCoreApplication::processEvents(); }

    ScopedSession m_session;
    QueryDiagramWindows m_w;
};

// The tables under an element, left to right, as the node commands collect them.
QStringList tableNames(const sqlTableAbstractPtr &e)
{
    QList<std::shared_ptr<sqlSimpleTable>> tables;
    frmQueryDiagram::RecurseTables(e, tables);
    QStringList names;
    for (const auto &t : tables)
        names << t->TableName;
    return names;
}

} // namespace

TEST_F(BigStatementTest, AnInsertOfFiftyThousandValuesRowsIsRefusedWithAMessage)
{
    const QString rows = valuesRows(50000);
    for (const QString &sql : { QStringLiteral("INSERT INTO T VALUES ") + rows,
             QStringLiteral("INSERT INTO T WITH D AS (SELECT * FROM EMP) VALUES ") + rows }) {
        const auto failure = draw(sql);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->operation, QStringLiteral("Error parsing statement!"));
        EXPECT_EQ(
            failure->description, QStringLiteral("No FROM clause: the statement names no table to draw. Line: 1"));
    }
    EXPECT_TRUE(QueryDiagramWindows::diagrams().isEmpty());
}

TEST_F(BigStatementTest, FiftyThousandValuesRowsInTheFromClauseDrawOneTableExpression)
{
    const QString rows = valuesRows(50000);
    const auto p = parse(QStringLiteral("SELECT * FROM (VALUES ") + rows + QStringLiteral(") AS V (N, S)"));
    EXPECT_EQ(treeText(p->TableAbstract), QStringLiteral("NV(-)"));
    const auto n = std::dynamic_pointer_cast<sqlNestedTE>(p->TableAbstract);
    ASSERT_TRUE(n);
    const QString text = n->ExpressionText();
    EXPECT_TRUE(text.startsWith(QStringLiteral(" VALUES ( 0 , 'r' ) , ( 1 , 'r' )")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", ( 49999 , 'r' )")));

    frmQueryDiagram *w = m_w.diagram(QStringLiteral("SELECT * FROM (VALUES ") + rows + QStringLiteral(") AS V"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->drawnCount(), 1);
}

TEST_F(BigStatementTest, FiftyThousandAndedTermsInOneOnClause)
{
    const int terms = 50000;
    const QString condition
        = listOf(terms, QStringLiteral(" AND "), [](int i) { return QStringLiteral("A.K%1 = B.K%1").arg(i); });
    const auto p = parse(QStringLiteral("SELECT * FROM A JOIN B ON ") + condition);
    EXPECT_EQ(treeText(p->TableAbstract), QStringLiteral("J1(A, B)"));
    const auto j = std::dynamic_pointer_cast<sqlJoin>(p->TableAbstract);
    ASSERT_TRUE(j);
    const QString expected = QLatin1Char(' ')
        + listOf(terms, QStringLiteral(" AND "), [](int i) { return QStringLiteral("A . K%1 = B . K%1").arg(i); });
    EXPECT_EQ(j->OnClause, expected);

    frmQueryDiagram *w = m_w.diagram(QStringLiteral("SELECT * FROM A JOIN B ON ") + condition);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->drawnCount(), 4);
}

TEST_F(BigStatementTest, SixteenThousandJoinedTablesAreDrawn)
{
    const int tables = 16000;
    const QString commaList = QStringLiteral("SELECT * FROM ")
        + listOf(tables, QStringLiteral(", "), [](int i) { return QStringLiteral("T%1").arg(i); });
    for (const QString &sql : { joinChain(tables), commaList }) {
        const auto p = parse(sql);
        ASSERT_TRUE(p->TableAbstract);
        EXPECT_EQ(p->TableAbstract->Depth(), tables);
        const QStringList names = tableNames(p->TableAbstract);
        ASSERT_EQ(names.size(), tables);
        EXPECT_EQ(names.first(), QStringLiteral("T0"));
        EXPECT_EQ(names.last(), QStringLiteral("T15999"));
        // The join boxes' texts name every table below them; they stop at a bound
        // instead of growing with the square of the chain.
        const sqlBoxThingPtr root = p->BoxThings;
        ASSERT_TRUE(root);
        EXPECT_EQ(root->bName.size(), ombPloviksParser::BoxTextLimit);
        EXPECT_TRUE(root->bName.startsWith(QStringLiteral("1\r\nT0  2\r\nT1")));
        EXPECT_EQ(root->bName.back(), QChar(0x2026));
        EXPECT_LE(root->CorrelationName.size(), ombPloviksParser::BoxTextLimit);
    }

    // The chain drawn: every table, and a symbol and a result per join.
    frmQueryDiagram *w = m_w.diagram(joinChain(tables));
    ASSERT_TRUE(w);
    settle();
    EXPECT_EQ(w->drawnCount(), tables + 2 * (tables - 1));
    const sqlBoxThingPtr last = w->drawnBox(w->drawnCount());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->BoxType, sqlBoxThing::JoinBox);
    EXPECT_EQ(tableNames(last->MyJoin).size(), tables);
}

TEST_F(BigStatementTest, ThirtyThousandNestedQueriesAreDrawn)
{
    const int depth = 30000;
    const QString sql = nestedQueries(depth);
    const auto p = parse(sql);
    ASSERT_TRUE(p->TableAbstract);
    EXPECT_EQ(p->TableAbstract->Depth(), depth + 1);
    EXPECT_EQ(tableNames(p->TableAbstract), QStringList { QStringLiteral("INNERMOST") });
    // Each nested query's text is its own part of the statement.
    auto n = std::dynamic_pointer_cast<sqlNestedTE>(p->TableAbstract);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->CorrelationName(), QStringLiteral("Q1"));
    EXPECT_TRUE(n->ExpressionText().startsWith(QStringLiteral(" SELECT * FROM ( SELECT * FROM (")));
    EXPECT_TRUE(n->ExpressionText().endsWith(QStringLiteral(") AS Q3 ) AS Q2")));
    for (int i = 1; i < depth; ++i)
        n = std::dynamic_pointer_cast<sqlNestedTE>(n->TableExpression);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->CorrelationName(), QStringLiteral("Q%1").arg(depth));
    EXPECT_EQ(n->ExpressionText(), QStringLiteral(" SELECT * FROM INNERMOST"));
    EXPECT_EQ(treeText(n->TableExpression), QStringLiteral("INNERMOST"));

    frmQueryDiagram *w = m_w.diagram(sql);
    ASSERT_TRUE(w);
    settle();
    EXPECT_EQ(w->drawnCount(), depth + 1);
    // The innermost table first, the outermost table expression last.
    EXPECT_EQ(w->drawnBox(1)->BoxType, sqlBoxThing::TableBox);
    EXPECT_EQ(w->drawnBox(depth + 1)->CorrelationName, QStringLiteral("Q1"));
}
