// Criteria typed into the columns page, as they are checked and stored.
#include "QWCriterion.h"

#include <gtest/gtest.h>

struct CriterionCase
{
    const char *typed;
    int adoType;
    bool expression;
    const char *stored; // empty: refused
};

TEST(QWCriterionTest, TypedCriteria)
{
    const CriterionCase cases[] = {
        { "abc", 129, false, "= 'abc'" },
        { ">=10", 3, false, ">= 10" },
        { "  <> 7 ", 3, false, "<> 7" },
        { "x'y", 129, false, "= 'x''y'" },
        { "'it''s'", 129, false, "= 'it''s'" },
        { "'a'b'", 129, false, "= '''a''b'''" },
        { "abc", 3, false, "" },
        { "2003-12-25", 133, false, "= '12/25/2003'" },
        { "<2003-12-25", 135, false, "< '2003-12-25 00:00:00'" },
        { "'2024-02-29 13:14:15'", 135, false, "= '2024-02-29 13:14:15'" },
        { "13:14", 134, false, "= '13:14:00'" },
        { "abc", 133, false, "" },
        { "IS NULL", 3, true, "IS NULL" },
        { "  > A+1 ", 0, true, "> A+1" },
        { "   ", 129, false, "" },
    };
    for (const auto &c : cases) {
        QString error;
        const QString stored = QWCriterion::accept(QString::fromUtf8(c.typed), c.adoType, c.expression, &error);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.typed;
        const bool refused = QString::fromUtf8(c.stored).isEmpty() && !QString::fromUtf8(c.typed).trimmed().isEmpty();
        EXPECT_EQ(!error.isEmpty(), refused) << c.typed << " " << error.toStdString();
    }
}

TEST(QWCriterionTest, RefusalMessages)
{
    QString error;
    QWCriterion::accept("> x1", 3, false, &error);
    EXPECT_EQ(error, "Column is a numeric type but your comparison data: x1 is not numeric");
    error.clear();
    QWCriterion::accept("soon", 135, false, &error);
    EXPECT_EQ(error, "Column is a date or time data type but your comparison data: soon is not temporal");
}
