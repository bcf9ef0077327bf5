/*
 * Checks that setDataSource fills a FlexGrid from an AdoRecordset: field names form the heading
 * row after any fixed columns, each record becomes a data row, and values are turned into text
 * either by the grid's default conversion or by a function the caller passes. A helper builds
 * recordsets of a known shape and another reads one grid row as text.
 */
#include "FlexGrid.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace omb;

namespace {

// Builds an open recordset with Name, Value and Flag fields. Record i is named "P" plus i and
// holds Value i * 10, except record 1, whose Value is a database null. Flag is true for even i.
AdoRecordsetPtr parameters(int records)
{
    auto rs = AdoRecordset::create();
    rs->Fields().Append("Name", adVarWChar, 20);
    rs->Fields().Append("Value", adVariant);
    rs->Fields().Append("Flag", adBoolean);
    rs->Open();
    for (int i = 0; i < records; ++i) {
        rs->AddNew();
        rs->Fields().Item(0).setValue(QStringLiteral("P%1").arg(i));
        rs->Fields().Item(1).setValue(i == 1 ? dbNull() : QVariant(i * 10));
        rs->Fields().Item(2).setValue(i % 2 == 0);
        rs->Update();
    }
    return rs;
}

QStringList row(const FlexGrid &g, int r)
{
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.textMatrix(r, c);
    return out;
}

} // namespace

// Covers no records, several records and one record, with and without fixed columns. The grid
// first gets 7 rows and 6 columns, which binding must replace: there is one fixed row, the fixed
// columns plus 3 columns, and one row per record.
TEST(FlexGridDataSourceTest, FieldNamesHeadTheColumnsAfterTheFixedOnesAndEveryRecordIsARow)
{
    const struct
    {
        int fixedCols;
        int records;
    } cases[] = { { 0, 0 }, { 0, 3 }, { 1, 3 }, { 2, 1 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fixed " << c.fixedCols << ", records " << c.records);
        FlexGrid grid;
        QAbstractItemModelTester tester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Rows of an earlier binding go.
        grid.setRows(7);
        grid.setCols(6);
        grid.setFixedCols(c.fixedCols);
        const AdoRecordsetPtr rs = parameters(c.records);
        grid.setDataSource(*rs);
        // Fixed columns stay empty in every row, headings included.
        const QStringList blanks(c.fixedCols, QString());
        EXPECT_EQ(grid.fixedRows(), 1);
        EXPECT_EQ(grid.cols(), c.fixedCols + 3);
        ASSERT_EQ(grid.rows(), c.records + 1);
        EXPECT_EQ(row(grid, 0), blanks + QStringList({ "Name", "Value", "Flag" }));
        if (c.records >= 3) {
            EXPECT_EQ(row(grid, 1), blanks + QStringList({ "P0", "0", "True" }));
            // By default the null Value shows as empty text and the flags as True and False.
            EXPECT_EQ(row(grid, 2), blanks + QStringList({ "P1", "", "False" }));
            EXPECT_EQ(row(grid, 3), blanks + QStringList({ "P2", "20", "True" }));
        }
        // Reading the records leaves the recordset at its end.
        EXPECT_TRUE(rs->Eof());
    }
}

TEST(FlexGridDataSourceTest, ARecordsetMovedAlongIsReadFromItsFirstRecordWithTheCallersTexts)
{
    FlexGrid grid;
    grid.setFixedCols(0);
    const AdoRecordsetPtr rs = parameters(3);
    // The recordset is moved to its last record first, yet the grid reads from its first record.
    rs->MoveLast();
    // The caller's conversion is used for every value: null becomes "#NULL#" and the flags come
    // out as QVariant's "true" and "false".
    grid.setDataSource(*rs, [](const QVariant &v) { return isDbNull(v) ? QStringLiteral("#NULL#") : v.toString(); });
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(row(grid, 1), QStringList({ "P0", "0", "true" }));
    EXPECT_EQ(row(grid, 2), QStringList({ "P1", "#NULL#", "false" }));

    // A closed recordset leaves the heading row alone, with no columns of its own.
    auto closed = AdoRecordset::create();
    // A recordset that was never opened leaves only the heading row and no columns.
    grid.setDataSource(*closed);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.cols(), 0);
}
