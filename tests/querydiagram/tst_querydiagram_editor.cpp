// "Diagram Current" of the SQL editor: the statement at the cursor drawn in a new
// query diagram window, and the failures reported in the shared error window.
#include "CodeEditor.h"
#include "QueryDiagramFixture.h"
#include "QueryDiagramSqliteTest.h"
#include "frmDocument.h"
#include "frmDocumentStatusBar.h"

#include <QAction>
#include <QMenu>

#include <memory>

class DiagramCurrentTest : public QueryDiagramSqliteTest
{
protected:
    // gtest skips the body after a fatal SetUp failure, so no test runs without a document.
    void SetUp() override
    {
        QueryDiagramSqliteTest::SetUp();
        if (HasFatalFailure())
            return;
        m_doc = std::make_unique<frmDocument>();
        m_doc->show();
    }
    void TearDown() override
    {
        // The document is destroyed before the base teardown runs.
        m_doc.reset();
        QueryDiagramSqliteTest::TearDown();
    }
    QAction *diagramItem() const
    {
        // Returns the first action with that object name, or null.
        for (QAction *a : m_doc->findChildren<QAction *>(QStringLiteral("mnuStatementDiagramCurrent")))
            return a;
        return nullptr;
    }
    QMenu *statementMenu() const { return m_doc->findChild<QMenu *>(QStringLiteral("mnuStatement")); }

    // Declared before m_doc, so m_doc is destroyed first and m_w's destructor, which deletes the
    // diagram windows, runs last.
    QueryDiagramWindows m_w;
    std::unique_ptr<frmDocument> m_doc;
};

TEST_F(DiagramCurrentTest, DrawsTheStatementAtTheCursor)
{
    QAction *item = diagramItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("&Diagram Current"));
    // Emitting aboutToShow, as opening the menu would, lets the menu set the enabled state of its
    // items.
    emit statementMenu()->aboutToShow();
    EXPECT_TRUE(item->isEnabled());

    m_doc->editor()->setText(QStringLiteral("select * from orders;\nselect *\n  from customer c\n  join orders o on "
                                            "o.cust_no = c.cust_no;\n"));
    // Row 2, column 3 lies in the second statement, customer joined to orders. Drawn, it gives two
    // tables plus a join symbol and a result: four nodes.
    m_doc->editor()->setCaret(2, 3);
    item->trigger();
    EXPECT_EQ(QueryDiagramWindows::errorDescription(), QString());
    const QList<frmQueryDiagram *> windows = QueryDiagramWindows::diagrams();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first()->flowChart()->nodes().size(), 4);
    EXPECT_TRUE(windows.first()->queryText().contains(QStringLiteral("customer c")));
    EXPECT_EQ(m_doc->editor()->markedLine(), -1);
    EXPECT_EQ(m_doc->statusBarControl()->panelText(3), QString());
}

TEST_F(DiagramCurrentTest, ReportsAStatementItCannotDraw)
{
    m_doc->editor()->setText(QStringLiteral("insert into orders values (1, 2);\n"));
    m_doc->editor()->setCaret(0, 3);
    diagramItem()->trigger();
    EXPECT_EQ(QueryDiagramWindows::errorOperation(), QStringLiteral("Error parsing statement!"));
    EXPECT_TRUE(QueryDiagramWindows::errorDescription().startsWith(QStringLiteral("No FROM clause")));
    EXPECT_TRUE(QueryDiagramWindows::diagrams().isEmpty());
    // After a failure the status panel keeps the text shown when the parse began.
    EXPECT_EQ(m_doc->statusBarControl()->panelText(3), QStringLiteral("Begin Parse..."));

    // The caret stays where it was; "form" in place of "from" produces a syntax error instead.
    m_doc->editor()->setText(QStringLiteral("select * form orders"));
    diagramItem()->trigger();
    EXPECT_TRUE(QueryDiagramWindows::errorDescription().startsWith(QStringLiteral("Syntax Error. Token Id found.")));
}

TEST_F(DiagramCurrentTest, DisabledWithoutTheDiagramWindow)
{
    // Without the diagram window's factory, the item is disabled the next time the menu is shown.
    Windows::unregisterFactory<IQueryDiagram>();
    emit statementMenu()->aboutToShow();
    EXPECT_FALSE(diagramItem()->isEnabled());
}
