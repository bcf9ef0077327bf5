// The keyword table and the expression terms of the query model.
#include "QueryModelBuilder.h"

#include <ombQueryWizard/ombQWErrors.h>
#include <ombQueryWizard/ombQWKeywords.h>
#include <ombQueryWizard/ombQWTerm.h>
#include <ombQueryWizard/ombQWTermColumn.h>
#include <ombQueryWizard/ombQWTermLiteral.h>
#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

TEST(ombQWKeywordsTest, TableByCode)
{
    ombQWKeywords table;
    struct Row
    {
        int code;
        const char *name;
        ombQWOperatorTypeEnum flag;
    };
    const Row rows[] = {
        { 0, "UNKNOWN", ombQWBadOperator },
        { 4, "-", ombQWPrefixInfixOperator },
        { 15, "NOT", ombQWInFixOperator },
        { 18, "IS NULL", ombQWSuffixOperator },
        { 51, "DISTINCT", ombQWPrefixOperator },
        { 63, "SELECT", ombQWCommandOperator },
        { 69, "(", ombQWScopeOperator },
        { 145, "MAX", ombQWFunctionOperator },
        { 201, "MAX", ombQWFunctionOperator },
        { 211, "FETCH FISRT", ombQWFunctionOperator },
        { 212, "ROW ONLY", ombQWFunctionOperator },
        { 213, "ROWS ONLY", ombQWFunctionOperator },
        { 227, "JIS", ombQWFunctionOperator },
    };
    for (const Row &r : rows) {
        const auto k = table.slot(r.code);
        ASSERT_NE(k, nullptr) << r.code;
        EXPECT_EQ(k->PrintName, r.name) << r.code;
        EXPECT_EQ(k->Flag, r.flag) << r.code;
        EXPECT_EQ(int(k->Keyword), r.code);
        EXPECT_EQ(k->Precidence, 0);
    }
    EXPECT_EQ(ombKWSFunCOUNT_BIG, 203);
    EXPECT_EQ(ombKWFunCHARACTER_LENGTH, 97);
    for (int code = 228; code < ombQWKeywords::SlotCount; ++code)
        EXPECT_EQ(table.slot(code), nullptr) << code;
}

TEST(ombQWTermTest, SetupAndArity)
{
    ombQWKeywords table;
    auto a = std::make_shared<ombQWTermLiteral>();
    auto b = std::make_shared<ombQWTermColumn>();
    auto c = std::make_shared<ombQWTermLiteral>();
    ombQWTerm t;
    t.Setup(table.slot(ombKWOPPlus), QList<std::shared_ptr<ombQWTermAbstract>> { a, b, c }, "sum");
    EXPECT_EQ(t.Arity(), 3);
    EXPECT_EQ(t.Arg(1), a);
    EXPECT_EQ(t.Arg(3), c);
    EXPECT_EQ(t.TermName(), "sum");
    EXPECT_EQ(t.Functor()->PrintName, "+");
    t.SetArity(2);
    EXPECT_EQ(t.Arity(), 2);
    EXPECT_EQ(t.Arg(2), b);
    t.SetArity(4);
    EXPECT_EQ(t.Arg(1), a);
    EXPECT_EQ(t.Arg(4), nullptr);
    try {
        t.Arg(5);
        FAIL() << "no error";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), ombQWErrors::SubscriptOutOfRange);
    }
    t.Setup(nullptr, std::shared_ptr<ombQWTermAbstract>(a));
    EXPECT_EQ(t.Arity(), 1);
    EXPECT_EQ(t.TermName(), "");
    t.Setup(nullptr, std::shared_ptr<void>());
    EXPECT_EQ(t.Arity(), 0);
    EXPECT_EQ(b->TermType(), ombQWTermEnums::ombQWColumnTerm);
    EXPECT_EQ(a->TermType(), ombQWTermEnums::ombQWLiteralTerm);
}

TEST(ombQWTermTest, SourceObjectsAsTerms)
{
    ombQueryWizard qw;
    auto a = handTable(qw, "A", "L", "TA", { "ID" });
    auto b = handTable(qw, "B", "L", "TB", { "ID" });
    handJoin(qw, "A", "B", ombQWCrossJoin, {});
    auto agg = qw.Objects()->Item("A & B");
    EXPECT_EQ(agg->Arity(), 3);
    EXPECT_EQ(agg->Arg(1), a);
    EXPECT_EQ(agg->Arg(2), b);
    EXPECT_EQ(agg->Arg(3), nullptr);
    EXPECT_EQ(agg->TermType(), ombQWTermEnums::ombQWTableTableExpressionTerm);
    EXPECT_EQ(a->Arity(), 0);
    a->setQueryObjectType(ombQuery);
    EXPECT_EQ(a->Arity(), 7);
    EXPECT_EQ(a->Arg(1), nullptr);
    // Renaming through the term changes neither the key nor the columns' alias.
    b->setTermName("BB");
    EXPECT_EQ(b->ObjectName(), "BB");
    EXPECT_TRUE(qw.Objects()->AliasUsed("B"));
    EXPECT_EQ(b->Columns()->Item(1)->TableAlias, "B");
}
