// A result window on the AS/400 host stand-in over columns the statement did
// not name: the host names each by its position, so the grid shows them all.
#include "ResultsTestHelpers.h"

#include <gtest/gtest.h>

TEST_F(DataWindowHostTest, UnnamedColumnsShowUnderTheHostsNames)
{
    const QString sql = QStringLiteral("SELECT 'a' CONCAT 'b', CUST_NAME CONCAT ']', UPPER(CUST_NAME), CUST_NO FROM "
                                       "DEMOLIB.CUSTOMER ORDER BY CUST_NO");
    WindowRun run = runQuery(sql, 20);
    ASSERT_TRUE(run.window) << shownError().second.toStdString();
    const omb::FlexGrid *grid = run.window->grid();
    const QStringList keys = { "00001", "00002", "00003", "cust_no" };
    for (const QString &key : keys)
        EXPECT_GE(grid->colIndex(key), 0) << key.toStdString();
    const QStringList names = columnTexts(run.window, "cust_no");
    ASSERT_FALSE(names.isEmpty());
    const QStringList concatenated = columnTexts(run.window, "00001");
    ASSERT_EQ(concatenated.size(), names.size());
    for (const QString &text : concatenated)
        EXPECT_EQ(text, "ab");
    const QStringList bracketed = columnTexts(run.window, "00002");
    const QStringList upper = columnTexts(run.window, "00003");
    ASSERT_EQ(bracketed.size(), upper.size());
    for (int r = 0; r < bracketed.size(); ++r) {
        EXPECT_TRUE(bracketed.at(r).endsWith(']')) << bracketed.at(r).toStdString();
        EXPECT_EQ(bracketed.at(r).chopped(1).trimmed().toUpper(), upper.at(r).trimmed()) << r;
    }
    EXPECT_EQ(shownError().second, QString());
}
