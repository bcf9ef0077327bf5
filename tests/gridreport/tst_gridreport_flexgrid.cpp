#include "ombGridFlexTarget.h"
#include <ombGridReport/ombGridReport.h>

#include "FlexGrid.h"
#include <ombRuntime/WinColor.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

ombGridFieldPtr field(const QString &name, qint32 adoType, qint32 offset)
{
    auto f = std::make_shared<ombGridField>();
    f->setFieldName(name);
    f->setDataType(adoType);
    f->setStatementOffset(offset);
    return f;
}

} // namespace

TEST(ombGridFlexTargetTest, ReportColumnsAreLaidOntoTheGrid)
{
    omb::FlexGrid grid;
    QAbstractItemModelTester tester { grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal };
    grid.resize(800, 400);
    // Left-overs of an earlier use that the mapping must clear away.
    grid.setCols(9);
    grid.setRows(5);
    grid.setTextMatrix(2, 3, QStringLiteral("stale"));
    grid.setTextMatrix(0, 0, QStringLiteral("old heading"));

    ombGridReport r;
    r.Setup(3, 0xFFE3E1, 0x000080, 0xFFFFFF, 0x404040, 0xE0E0E0, 0xC0C0C0, 0, 5);
    r.AddField(field(QStringLiteral("R#"), 3, -1));
    r.AddField(field(QStringLiteral("NAME"), 202, 0));
    r.AddField(field(QStringLiteral("OPENED"), 133, 1));
    r.AddField(field(QStringLiteral("NOTE"), 200, 2));
    r.Field(QStringLiteral("NAME"))->setHeader(QStringLiteral("Customer"));
    // A heading far wider than the grid lets a column become.
    r.Field(QStringLiteral("NOTE"))->setHeader(QString(400, QLatin1Char('W')));

    ombGridFlexTarget target(grid);
    r.MapToGridSetup(target);
    grid.refresh();

    ASSERT_EQ(grid.cols(), 4);
    EXPECT_EQ(grid.rows(), 1);
    const QStringList keys = { "R#", "NAME", "OPENED", "NOTE" };
    const QStringList headings = { "R#", "Customer", "OPENED", QString(400, QLatin1Char('W')) };
    const int types[] = { 20, 31, 7, 8 };
    const int colAlign[] = { 7, 0, 4, 0 };
    const int headAlign[] = { 8, 2, 5, 2 };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid.colKey(c), keys[c]);
        EXPECT_EQ(grid.colIndex(keys[c]), c);
        EXPECT_EQ(grid.textMatrix(0, c), headings[c]);
        EXPECT_EQ(grid.colDataType(c), types[c]);
        EXPECT_EQ(grid.colAlignment(c), colAlign[c]);
        EXPECT_EQ(grid.cell(omb::FlexGridModel::CellAlignment, 0, c).toInt(), headAlign[c]);
        EXPECT_TRUE(grid.cell(omb::FlexGridModel::CellFontBold, 0, c).toBool());
        EXPECT_GT(grid.colWidth(c), 200) << c;
        EXPECT_LE(grid.colWidth(c), 9120) << c;
    }
    EXPECT_EQ(grid.colWidth(3), 9120);
    EXPECT_LT(grid.colWidth(0), grid.colWidth(1));
    EXPECT_EQ(grid.backColor(), omb::fromWinColor(0xFFE3E1));
    EXPECT_EQ(grid.backColorAlt(), omb::fromWinColor(0xFFFFFF));
    EXPECT_EQ(grid.foreColor(), omb::fromWinColor(0x000080));
    EXPECT_EQ(grid.backColorFixed(), omb::fromWinColor(0x404040));
    EXPECT_EQ(grid.foreColorFixed(), omb::fromWinColor(0xE0E0E0));
    EXPECT_EQ(grid.foreColor(), QColor(128, 0, 0)); // red sits in the low byte
    EXPECT_EQ(grid.gridLines(), 5);
    EXPECT_EQ(grid.gridLinesFixed(), 3);

    // Mapping again gives the same grid.
    r.MapToGridSetup(target);
    EXPECT_EQ(grid.cols(), 4);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.textMatrix(0, 1), "Customer");
    EXPECT_EQ(grid.colWidth(3), 9120);
}

TEST(ombGridFlexTargetTest, RecordNumberAloneMakesAOneColumnGrid)
{
    omb::FlexGrid grid;
    QAbstractItemModelTester tester { grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal };
    grid.setCols(3);
    ombGridReport r;
    r.AddField(field(QStringLiteral("R#"), 3, -1));
    ombGridFlexTarget target(grid);
    r.MapToGridSetup(target);
    EXPECT_EQ(grid.cols(), 1);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.colKey(0), "R#");
    EXPECT_EQ(grid.textMatrix(0, 0), "R#");
}
