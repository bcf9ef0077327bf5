// The QuickPick pop-up and its setup window over quick tables set by the test:
// what Enter and Escape pick, where the pop-up goes, removing a table and
// editing an alias.
#include "CatalogModel.h"
#include "ExplorerWindowsFixture.h"
#include "ScopedSession.h"
#include "frmQuickPick.h"
#include "frmQuickPickSetup.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>

class QuickPickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        add("MYLIB", "ORDERS", "T1", { "ORDNO", "CUSTNO" });
        add("MYLIB", "ITEMS", "T2", { "ITEMNO" });
    }
    static void add(const char *lib, const char *table, const char *alias, const QStringList &columns)
    {
        auto t = std::make_shared<QuickTable>();
        t->Library = QString::fromLatin1(lib);
        t->TableName = QString::fromLatin1(table);
        t->Alias = QString::fromLatin1(alias);
        for (const QString &c : columns)
            t->columns().Add(c, c, "CHAR", c.toLower() + " text", 10, 1, c);
        QuickTables::Add(t);
    }
    // Picks with the key once the pop-up shows; returns the pick.
    static QString pickWith(Qt::Key key, int row = 1)
    {
        auto *p = new frmQuickPick;
        QTimer::singleShot(0, [p, key, row] {
            p->grid()->setRow(row);
            QTest::keyClick(p->grid(), key);
        });
        return p->Pick(nullptr, 100, 100);
    }

    ScopedSession m_session;
    ExplorerWindowsFixture m_w;
};

TEST_F(QuickPickTest, ThePopUpListsEveryColumnAndEnterPicksOne)
{
    frmQuickPick p;
    int top = 100, left = 100;
    p.Setup(top, left);
    QAbstractItemModelTester tester(p.grid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(ExplorerWindowsFixture::column(*p.grid(), 3), (QStringList { "ORDNO", "CUSTNO", "ITEMNO" }));
    EXPECT_EQ(
        ExplorerWindowsFixture::column(*p.grid(), 1), (QStringList { "MYLIB/ORDERS", "MYLIB/ORDERS", "MYLIB/ITEMS" }));
    EXPECT_TRUE(p.grid()->colHidden(0));
    EXPECT_TRUE(p.grid()->colHidden(4));
    EXPECT_EQ(p.grid()->row(), 1);
    EXPECT_EQ(p.grid()->col(), 3);

    QuickTables::setIncludeAlias(false);
    EXPECT_EQ(pickWith(Qt::Key_Return, 2), "CUSTNO");
    QuickTables::setIncludeAlias(true);
    EXPECT_EQ(pickWith(Qt::Key_Return, 3), "T2.ITEMNO");
    EXPECT_EQ(pickWith(Qt::Key_Escape), "");
}

// The table's cell of ORDERS stands for both of its rows: Enter there names no
// column, inserts nothing and leaves the pop-up open for a real pick.
TEST_F(QuickPickTest, EnterOnATablesMergedCellPicksNothingAndTheKeysGoOn)
{
    QuickTables::setIncludeAlias(false);
    auto *p = new frmQuickPick;
    bool openAfterEnter = false;
    int colOfEnter = -1;
    omb::FlexCellRange cellOfEnter;
    QTimer::singleShot(0, [&, p] {
        omb::FlexGrid *g = p->grid();
        QTest::keyClick(g, Qt::Key_Down);
        QTest::keyClick(g, Qt::Key_Left);
        QTest::keyClick(g, Qt::Key_Left);
        colOfEnter = g->col();
        cellOfEnter = g->mergedRange(g->row(), g->col());
        QTest::keyClick(g, Qt::Key_Return);
        openAfterEnter = p->isVisible() && !p->Selected() && p->Tag().isEmpty();
        QTest::keyClick(g, Qt::Key_Right);
        QTest::keyClick(g, Qt::Key_Right);
        g->setRow(1);
        QTest::keyClick(g, Qt::Key_Enter);
    });
    EXPECT_EQ(p->Pick(nullptr, 100, 100), "ORDNO");
    EXPECT_EQ(colOfEnter, 1);
    EXPECT_EQ(cellOfEnter.row1, 1);
    EXPECT_EQ(cellOfEnter.row2, 2);
    EXPECT_TRUE(openAfterEnter);

    // A table of one column has a cell of one row, which names that column.
    auto *q = new frmQuickPick;
    QTimer::singleShot(0, [q] {
        q->grid()->setRow(3);
        q->grid()->setCol(1);
        QTest::keyClick(q->grid(), Qt::Key_Return);
    });
    EXPECT_EQ(q->Pick(nullptr, 100, 100), "ITEMNO");
}

// IsSetup starts False; while a caller keeps it True, Setup leaves the grid and
// the place alone, and once it is False again Setup fills afresh.
TEST_F(QuickPickTest, SetupDoesNothingWhileIsSetupIsTrue)
{
    frmQuickPick p;
    EXPECT_FALSE(p.IsSetup());
    int top = 100, left = 100;
    p.Setup(top, left);
    ASSERT_EQ(p.grid()->rows(), 4);
    const QPoint placed = p.pos();

    p.setIsSetup(true);
    EXPECT_TRUE(p.IsSetup());
    add("MYLIB", "PARTS", "T3", { "PARTNO" });
    const int client = frmQuickPick::clientWidthTwips();
    int farTop = 900, farLeft = client - 10;
    p.Setup(farTop, farLeft);
    EXPECT_EQ(p.grid()->rows(), 4);
    EXPECT_EQ(farLeft, client - 10);
    EXPECT_EQ(farTop, 900);
    EXPECT_EQ(p.pos(), placed);

    p.setIsSetup(false);
    p.Setup(farTop, farLeft);
    EXPECT_EQ(p.grid()->rows(), 5);
    EXPECT_EQ(p.grid()->textMatrix(4, 3), "PARTNO");
    EXPECT_LT(farLeft, client - 10);
}

TEST_F(QuickPickTest, APopUpNearTheRightEdgeMovesLeft)
{
    frmQuickPick p;
    const int client = frmQuickPick::clientWidthTwips();
    int top = 300;
    int left = client - 100;
    p.Setup(top, left);
    EXPECT_LT(left, client - 100);
    EXPECT_EQ(left + p.grid()->colWidth(1) + p.grid()->colWidth(2) + p.grid()->colWidth(3) + 650, client);
    EXPECT_EQ(top, 300);
}

TEST_F(QuickPickTest, TheSetupWindowRemovesTablesAndTakesEditedAliases)
{
    frmQuickPickSetup *s = frmQuickPickSetup::showShared();
    EXPECT_EQ(s->windowTitle(), "Setup QuickPick!");
    ASSERT_EQ(s->grid()->rows(), 3);
    EXPECT_EQ(s->grid()->textMatrix(0, 2), "Description               ");
    EXPECT_EQ(ExplorerWindowsFixture::column(*s->grid(), 3), (QStringList { "T1", "T2" }));

    // An alias is checked as the edit is accepted: only a name goes before column names.
    auto typeAlias = [s](const QString &typed) {
        bool cancel = false;
        QString text = typed;
        emit s->grid()->validateEdit(2, 3, &cancel, &text);
        if (!cancel) {
            s->grid()->setTextMatrix(2, 3, text);
            emit s->grid()->afterEdit(2, 3);
        }
        return !cancel;
    };
    m_w.prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(typeAlias("1T"));
    ASSERT_EQ(m_w.prompt.asked().size(), 1);
    EXPECT_EQ(m_w.prompt.asked().at(0).question.title, "Input Error");
    EXPECT_EQ(QuickTables::Item("MYLIB.ITEMS")->Alias, "T2");
    EXPECT_TRUE(typeAlias(" IT "));
    EXPECT_EQ(QuickTables::Item("MYLIB.ITEMS")->Alias, "IT");

    m_w.prompt.answer(UserPrompt::Cancel);
    s->RemoveRow(1);
    EXPECT_EQ(QuickTables::Count(), 2);
    m_w.prompt.answer(UserPrompt::Ok);
    s->RemoveRow(1);
    ASSERT_EQ(m_w.prompt.asked().size(), 3);
    EXPECT_EQ(m_w.prompt.asked().at(2).question.text, "Delete table ORDERS from list?");
    EXPECT_EQ(m_w.prompt.asked().at(2).question.title, "Decision");
    EXPECT_EQ(QuickTables::Count(), 1);
    EXPECT_EQ(s->grid()->rows(), 2);
    EXPECT_EQ(Session::instance().recall().QuickPickTables, QStringList { "MYLIB.ITEMS" });

    // The option counts only with OK.
    s->includeAlias()->setChecked(true);
    EXPECT_FALSE(QuickTables::IncludeAlias());
    s->OK();
    EXPECT_TRUE(QuickTables::IncludeAlias());
    EXPECT_TRUE(Commands::available(CommandId::ShowQuickPickSetup));
}

// What the catalog model reports while it loads (the host's refusal of an
// index's statistics) reaches the shared error window once the explorer's
// windows are registered.
TEST(CatalogNoticeTest, ANoticeShowsInTheSharedErrorWindow)
{
    ScopedSession session;
    {
        ExplorerWindowsFixture w;
        CatalogModel::notice("User Authority Error", "Not authorized to object QTEMP/MBRINFO.", "42501", "-551");
        EXPECT_EQ(ExplorerWindowsFixture::errorOperation(), "User Authority Error");
        EXPECT_EQ(ExplorerWindowsFixture::errorDescription(), "Not authorized to object QTEMP/MBRINFO.");
    }
    // Once the windows' owner is gone the model tells nobody.
    ErrDisplay::unload();
    CatalogModel::notice("User Authority Error", "nobody hears this", "", "");
    EXPECT_FALSE(ErrDisplay::exists());
}
