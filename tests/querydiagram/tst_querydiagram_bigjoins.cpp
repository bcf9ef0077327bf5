// 16,000 tables joined in one FROM clause, as a chain of joins and as a list of
// commas: laid out, drawn and released without recursion, with join box texts of
// bounded length.
#include "BigStatements.h"

TEST_F(BigStatementTest, SixteenThousandJoinedTablesAreDrawn)
{
    const int tables = 16000;
    const auto checkTree = [tables](const sqlTableAbstractPtr &tree, const sqlBoxThingPtr &root) {
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->Depth(), tables);
        const QStringList names = tableNames(tree);
        ASSERT_EQ(names.size(), tables);
        EXPECT_EQ(names.first(), QStringLiteral("T0"));
        EXPECT_EQ(names.last(), QStringLiteral("T15999"));
        // The join boxes' texts name every table below them; they stop at a bound
        // instead of growing with the square of the chain.
        ASSERT_TRUE(root);
        EXPECT_EQ(root->bName.size(), ombPloviksParser::BoxTextLimit);
        EXPECT_TRUE(root->bName.startsWith(QStringLiteral("1\r\nT0  2\r\nT1")));
        EXPECT_EQ(root->bName.back(), QChar(0x2026));
        EXPECT_LE(root->CorrelationName.size(), ombPloviksParser::BoxTextLimit);
    };

    // A list of commas nests to the right, on the parse stack and in the tree.
    const auto p = parse(QStringLiteral("SELECT * FROM ")
        + listOf(tables, QStringLiteral(", "), [](int i) { return QStringLiteral("T%1").arg(i); }));
    checkTree(p->TableAbstract, p->BoxThings);

    // A chain of joins nests to the left; drawn, every table and a symbol and a result per join.
    frmQueryDiagram *w = m_w.diagram(joinChain(tables));
    ASSERT_TRUE(w);
    settle();
    ASSERT_EQ(w->drawnCount(), tables + 2 * (tables - 1));
    const sqlBoxThingPtr last = w->drawnBox(w->drawnCount());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->BoxType, sqlBoxThing::JoinBox);
    checkTree(last->MyJoin, last);
    EXPECT_EQ(last->MyJoin->JoinType(), sqlJoin::InnerJoin);
}
