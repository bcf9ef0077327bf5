// Huge statements the grammar accepts: the diagram is drawn or refused with a
// message and never ends the program. Each shape used to overflow the stack in a
// recursive walk (of the parse tree, the FROM-clause tree, the boxes or the
// drawing) or to grow with the square of its size. Speed figures are in
// bench/querydiagram; these tests only check that the work is done and right.
// The joined tables are in tst_querydiagram_bigjoins.
#include "BigStatements.h"

TEST_F(BigStatementTest, AnInsertOfFiftyThousandValuesRowsIsRefusedWithAMessage)
{
    const auto failure = draw(QStringLiteral("INSERT INTO T VALUES ") + valuesRows(50000));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->operation, QStringLiteral("Error parsing statement!"));
    EXPECT_EQ(failure->description, QStringLiteral("No FROM clause: the statement names no table to draw. Line: 1"));
    EXPECT_TRUE(QueryDiagramWindows::diagrams().isEmpty());
}

TEST_F(BigStatementTest, FiftyThousandValuesRowsInTheFromClauseDrawOneTableExpression)
{
    frmQueryDiagram *w
        = m_w.diagram(QStringLiteral("SELECT * FROM (VALUES ") + valuesRows(50000) + QStringLiteral(") AS V (N, S)"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->drawnCount(), 1);
    const auto n = w->drawnBox(1)->MyNestedTe;
    ASSERT_TRUE(n);
    EXPECT_EQ(treeText(n), QStringLiteral("NV(-)"));
    const QString text = n->ExpressionText();
    EXPECT_TRUE(text.startsWith(QStringLiteral(" VALUES ( 0 , 'r' ) , ( 1 , 'r' )")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", ( 49999 , 'r' )")));
}

TEST_F(BigStatementTest, FiftyThousandAndedTermsInOneOnClause)
{
    const int terms = 50000;
    frmQueryDiagram *w = m_w.diagram(QStringLiteral("SELECT * FROM A JOIN B ON ")
        + listOf(terms, QStringLiteral(" AND "), [](int i) { return QStringLiteral("A.K%1 = B.K%1").arg(i); }));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->drawnCount(), 4);
    const auto j = w->drawnBox(4)->MyJoin;
    ASSERT_TRUE(j);
    EXPECT_EQ(treeText(j), QStringLiteral("J1(A, B)"));
    EXPECT_EQ(j->OnClause, QLatin1Char(' ') + listOf(terms, QStringLiteral(" AND "), [](int i) {
        return QStringLiteral("A . K%1 = B . K%1").arg(i);
    }));
}

TEST_F(BigStatementTest, ThirtyThousandNestedQueriesAreDrawn)
{
    const int depth = 30000;
    frmQueryDiagram *w = m_w.diagram(nestedQueries(depth));
    ASSERT_TRUE(w);
    settle();
    ASSERT_EQ(w->drawnCount(), depth + 1);
    // The innermost table first, the outermost table expression last.
    EXPECT_EQ(w->drawnBox(1)->BoxType, sqlBoxThing::TableBox);
    auto n = w->drawnBox(depth + 1)->MyNestedTe;
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Depth(), depth + 1);
    EXPECT_EQ(tableNames(n), QStringList { QStringLiteral("INNERMOST") });
    // Each nested query's text is its own part of the statement.
    EXPECT_EQ(n->CorrelationName(), QStringLiteral("Q1"));
    EXPECT_TRUE(n->ExpressionText().startsWith(QStringLiteral(" SELECT * FROM ( SELECT * FROM (")));
    EXPECT_TRUE(n->ExpressionText().endsWith(QStringLiteral(") AS Q3 ) AS Q2")));
    for (int i = 1; i < depth; ++i)
        n = std::dynamic_pointer_cast<sqlNestedTE>(n->TableExpression);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->CorrelationName(), QStringLiteral("Q%1").arg(depth));
    EXPECT_EQ(n->ExpressionText(), QStringLiteral(" SELECT * FROM INNERMOST"));
    EXPECT_EQ(treeText(n->TableExpression), QStringLiteral("INNERMOST"));
}
