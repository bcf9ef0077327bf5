/*
 * Tests that FillTableListGrid and FillColumnListGrid fill an omb::FlexGrid from a SQLite database
 * reached through ODBC. SetUp builds two tables and a view, sets the session's two alternating row
 * colours and opens the main connection the fill functions read. Each test then refills the same
 * grid several times with different filters and reads it back through column(). A
 * QAbstractItemModelTester watches the grid's model for the whole test and stops the test on any
 * breach of the model contract. TableKindAdmitted's mode flags are checked on their own, without a
 * database.
 */
#include "CatalogModel.h"
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "ListGrids.h"
#include "OdbcExec.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/WinColor.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace Ombrix40MainMod;

namespace {
class ListGridsTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        OdbcExec db(connectionString());
        // CUSTOMER's four columns give the column test its expected ID, NAME, CREDIT, NOTE order,
        // and the view CUSTOMER_NAMES is the only object that is not a plain table, so kind
        // filters can be told apart.
        ASSERT_TRUE(db.execAll({ "create table CUSTOMER (ID integer primary key, NAME varchar(40) not null, "
                                 "CREDIT numeric(11,2) default 0, NOTE varchar(200))",
            "create table ORDERS (ID integer primary key, CUSTOMER_ID integer)",
            "create view CUSTOMER_NAMES as select NAME from CUSTOMER" }))
            << db.lastError().toStdString();
        // Two different colours let the tests see which one each data row received: row 1 gets
        // RowColor1, row 2 gets RowColor2.
        session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 0x0000FF;
            o.RowColor2 = 0x00FF00;
        });
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open("DSN=" + dsn() + ";");
        session->setMainConnection(main);
        // CatalogModel's shared state is reset both before and after each test, so nothing filled
        // for one test's database carries into the next.
        CatalogModel::Reset();
    }
    void TearDown() override
    {
        CatalogModel::Reset();
        session->MainConnection()->Close();
        ErrDisplay::unload();
        SqliteOdbcTest::TearDown();
    }
    // Collects column c from row 1 downward, skipping the heading row 0; it returns an empty list
    // when the grid holds only its heading.
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 1; r < grid.rows(); ++r)
            out << grid.textMatrix(r, c);
        return out;
    }
    ScopedSession session;
    omb::FlexGrid grid;
    // Declared after grid, so it is constructed after the grid and destroyed before it, and never
    // watches a model that is already gone.
    QAbstractItemModelTester tester { grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal };
};
} // namespace

TEST_F(ListGridsTest, TableListFiltersByKindAndText)
{
    // Of the boolean flags only the third is set here and only the two tables come back; the next
    // call sets only the fourth and gets just the view.
    FillTableListGrid("<Default>", grid, "", 0, false, false, true, false, false);
    ASSERT_EQ(grid.cols(), 7);
    EXPECT_EQ(grid.textMatrix(0, 0), " Table Name ");
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(column(0), (QStringList { "CUSTOMER", "ORDERS" }));
    EXPECT_EQ(column(1), (QStringList { "TABLE", "TABLE" }));
    // Alternate backgrounds start with the first user colour.
    EXPECT_EQ(grid.cell(omb::FlexGridModel::CellBackColor, 1, 3).value<QColor>(), omb::fromWinColor(0x0000FF));
    EXPECT_EQ(grid.cell(omb::FlexGridModel::CellBackColor, 2, 3).value<QColor>(), omb::fromWinColor(0x00FF00));

    FillTableListGrid("<Default>", grid, "", 0, false, false, false, true, false);
    EXPECT_EQ(column(0), QStringList { "CUSTOMER_NAMES" });

    // The lowercase text "cust" still matches CUSTOMER and CUSTOMER_NAMES, so the text filter
    // ignores letter case, and ORDERS drops out.
    FillTableListGrid("<Default>", grid, "cust", 0, false, false, true, true, false);
    EXPECT_EQ(column(0), (QStringList { "CUSTOMER", "CUSTOMER_NAMES" }));

    // With every kind admitted but no name matching, the grid shrinks to a single row with no
    // fixed rows and its cursor at 0,0.
    FillTableListGrid("<Default>", grid, "nothing-like-this", 0, true, true, true, true, true);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.fixedRows(), 0);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_EQ(grid.col(), 0);
}

TEST_F(ListGridsTest, ColumnListShowsAttributesAndFilters)
{
    // The column list has ten columns, and column 1 holds each column's position in the table, 1
    // to 4.
    FillColumnListGrid("<Default>", "CUSTOMER", grid, "", 0);
    ASSERT_EQ(grid.cols(), 10);
    EXPECT_EQ(grid.textMatrix(0, 5), " Null? ");
    EXPECT_EQ(column(0), (QStringList { "ID", "NAME", "CREDIT", "NOTE" }));
    EXPECT_EQ(column(1), (QStringList { "1", "2", "3", "4" }));
    EXPECT_EQ(grid.textMatrix(2, 5), "False"); // NAME is not null
    EXPECT_EQ(grid.textMatrix(4, 3), "200");
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.row(), 1);
    // The long heading-less column still gets at least 100 twips a character of its text.
    EXPECT_GE(grid.colWidth(8), int(grid.textMatrix(1, 8).size()) * 100);

    // The filter "AM" matches only NAME, ignoring case as the table filter does.
    FillColumnListGrid("<Default>", "CUSTOMER", grid, "AM", 0);
    EXPECT_EQ(column(0), QStringList { "NAME" });

    // Marks the heading cell so the next check can show that a failed fill leaves the grid
    // untouched.
    grid.setTextMatrix(0, 0, "kept");
    FillColumnListGrid("<Default>", "NO_SUCH_TABLE", grid, "", 0);
    EXPECT_EQ(grid.textMatrix(0, 0), "kept"); // the grid is left as it was
    ASSERT_TRUE(ErrDisplay::exists());
    EXPECT_EQ(ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text(), "Input Error");
    EXPECT_EQ(ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText(),
        "Invalid Library or not pointing to a table in the table list");
}

// Each call gives a kind and six mode flags: for example "SYSTEM TABLE" passes with only the
// fourth flag set while "VIEW" fails under the same flags, and "TABLE" fails even with the first
// and fourth set.
TEST(ListGridKindsTest, KindFiltersByMode)
{
    EXPECT_TRUE(TableKindAdmitted("SYSTEM TABLE", false, false, false, true, false, false));
    EXPECT_FALSE(TableKindAdmitted("VIEW", false, false, false, true, false, false));
    EXPECT_TRUE(TableKindAdmitted("SYSTEM VIEW", false, true, false, false, false, false));
    EXPECT_TRUE(TableKindAdmitted("DDS PHY", true, true, false, false, false, false));
    EXPECT_FALSE(TableKindAdmitted("TABLE", true, false, false, true, false, false));
    EXPECT_TRUE(TableKindAdmitted("ALIAS", true, false, false, false, false, true));
}
