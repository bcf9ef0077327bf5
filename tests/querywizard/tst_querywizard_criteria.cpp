// Criteria typed into the columns page, as they are checked and stored.
#include "FlexGrid.h"
#include "QWCriterion.h"
#include "QueryModelBuilder.h"
#include "frmQWChooseColumns.h"

#include <gtest/gtest.h>

// One case: the text as typed, the column's type code, whether the column is an expression, and
// the criterion accept is expected to return.
struct CriterionCase
{
    const char *typed;
    int adoType;
    // For an expression column the typed operator and operand are kept without a type check, so "
    // > A+1 " under type code 0 is stored as "> A+1".
    bool expression;
    const char *stored; // empty: refused
};

TEST(QWCriterionTest, TypedCriteria)
{
    // The cases show a bare value getting "= " in front, operands trimmed, text quoted with inner
    // quotes doubled, dates and times rewritten in the form each type code stores, and numbers
    // limited to plain decimal literals. For example, "x'y" becomes "= 'x''y'", while "'a'b'" is
    // not one well-formed quoted literal, so the whole text, quotes included, is quoted again as
    // "= '''a''b'''".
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
        // A generic source's date column.
        { ">=2024-01-01", 7, false, ">= '2024-01-01'" },
        { "'2024-02-29'", 7, false, "= '2024-02-29'" },
        { "02/29/2024", 7, false, "= '2024-02-29'" },
        { "2024-13-01", 7, false, "" },
        // Only numbers SQL reads: no names, no overflow.
        { "nan", 3, false, "" },
        { "> inf", 5, false, "" },
        { "-Infinity", 5, false, "" },
        { "1e999", 5, false, "" },
        { "0x10", 3, false, "" },
        { "1,5", 3, false, "" },
        { "> -1.5e3", 5, false, "> -1.5e3" },
        { "<.5", 5, false, "< .5" },
        { "+7", 3, false, "= +7" },
        { "IS NULL", 3, true, "IS NULL" },
        { "  > A+1 ", 0, true, "> A+1" },
        { "   ", 129, false, "" },
    };
    for (const auto &c : cases) {
        QString error;
        // accept returns the stored criterion and writes the reason for a refusal into error.
        const QString stored = QWCriterion::accept(QString::fromUtf8(c.typed), c.adoType, c.expression, &error);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.typed;
        // Blank text such as "   " also yields an empty result, but it counts as no criterion
        // rather than a refusal, so no message is expected for it.
        const bool refused = QString::fromUtf8(c.stored).isEmpty() && !QString::fromUtf8(c.typed).trimmed().isEmpty();
        EXPECT_EQ(!error.isEmpty(), refused) << c.typed << " " << error.toStdString();
    }
}

TEST(QWCriterionTest, RefusalMessages)
{
    QString error;
    // The message names the operand without its operator: "> x1" reports x1.
    QWCriterion::accept("> x1", 3, false, &error);
    EXPECT_EQ(error, "Column is a numeric type but your comparison data: x1 is not numeric");
    // Cleared so that a second call that wrote nothing could not pass on the first call's message.
    error.clear();
    QWCriterion::accept("soon", 135, false, &error);
    EXPECT_EQ(error, "Column is a date or time data type but your comparison data: soon is not temporal");
}

// The columns page closes a gap in a column's criteria with its last criterion.
TEST(QWColumnsPageTest, ARemovedCriterionIsReplacedByTheLastOne)
{
    ombQueryWizard model;
    handTable(model, "E", "PAYROLL", "EMPLOYEE", { "NAME" });
    frmQWChooseColumns page;
    // With one source column added, the selected grid is expected to have two columns, and
    // criteria are typed into grid column 1.
    page.Setup(&model);
    page.addAll();
    omb::FlexGrid *grid = page.selected();
    ASSERT_EQ(grid->cols(), 2);
    const int first = frmQWChooseColumns::FirstCriteriaRow;
    // Acts as a user edit: validateEdit may cancel or rewrite the text into its stored form, the
    // rewritten text goes into the cell, and then afterEdit fires.
    auto type = [grid](int row, const QString &typed) {
        bool cancel = false;
        QString text = typed;
        emit grid->validateEdit(row, 1, &cancel, &text);
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_FALSE(cancel) << typed.toStdString();
        grid->setTextMatrix(row, 1, text);
        emit grid->afterEdit(row, 1);
    };
    const QStringList typed { "A", "B", "C", "D" };
    for (int i = 0; i < typed.size(); ++i)
        type(first + i, typed.at(i));
    // A criterion in the last row adds an empty row below it.
    EXPECT_EQ(grid->rows(), first + 5);
    const auto column = model.DisplayColumns()->Item(1);
    EXPECT_EQ(column->ORList(), (QStringList { "= 'A'", "= 'B'", "= 'C'", "= 'D'" }));

    // Clearing B's row moves the last criterion D into the gap, giving A, D, C, and empties the
    // row D used to fill.
    type(first + 1, "");
    EXPECT_EQ(column->ORList(), (QStringList { "= 'A'", "= 'D'", "= 'C'" }));
    EXPECT_EQ(grid->textMatrix(first + 1, 1), "= 'D'");
    EXPECT_EQ(grid->textMatrix(first + 3, 1), "");
    // Clearing A's row likewise moves the last one, C, into its place.
    type(first, "");
    EXPECT_EQ(column->ORList(), (QStringList { "= 'C'", "= 'D'" }));
    // D is now the last criterion, so clearing it simply removes it.
    type(first + 1, "");
    EXPECT_EQ(column->ORList(), QStringList { "= 'C'" });
    EXPECT_EQ(column->WhereText(), "E.NAME= 'C'");
}
