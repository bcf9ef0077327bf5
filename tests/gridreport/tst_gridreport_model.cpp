#include <ombGridReport/ombGridErrors.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridTarget.h>

#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OmbError &e) {
        return e.number();
    }
    return 0;
}

ombGridFieldPtr field(const QString &name, qint32 adoType = 200, qint32 offset = 0)
{
    auto f = std::make_shared<ombGridField>();
    f->setFieldName(name);
    f->setDataType(adoType);
    f->setStatementOffset(offset);
    return f;
}

ombGridGroupPtr group(const QString &name)
{
    auto g = std::make_shared<ombGridGroup>();
    g->setGroupField(name);
    return g;
}

QStringList names(const std::shared_ptr<ombGridFields> &fields)
{
    QStringList out;
    for (const ombGridFieldPtr &f : *fields)
        out << f->FieldName();
    return out;
}

} // namespace

TEST(ombGridReportTest, NewReportHasTheDocumentedDefaults)
{
    ombGridReport r;
    EXPECT_EQ(r.Fields()->Count(), 0);
    EXPECT_EQ(r.FieldsByGridOffset()->Count(), 0);
    EXPECT_EQ(r.Groups()->Count(), 0);
    EXPECT_EQ(r.Subtotals()->Count(), 0);
    EXPECT_EQ(r.Prompts(), nullptr);
    EXPECT_EQ(r.PromptCount(), 0);
    EXPECT_EQ(errorOf([&] { r.Prompt(1); }), ombGridErrors::SubscriptOutOfRange);
    EXPECT_TRUE(r.FirstColumnFixed());
    EXPECT_EQ(r.HeaderLines(), 1);
    EXPECT_EQ(r.SubtotalPosition(), 0);
    EXPECT_EQ(r.MergeType(), 0);
    EXPECT_EQ(r.GridLinesFixedStyle(), 1);
    EXPECT_EQ(r.GridLinesDetailStyle(), 0);
    EXPECT_EQ(r.DetailBackgroundColor(), 16770017);
    EXPECT_EQ(r.DetailBackgroundColorAlt(), 16777215);
    EXPECT_EQ(r.DetailForeGroundColor(), 0);
    EXPECT_EQ(r.HeaderBackgroundColor(), 0);
    EXPECT_EQ(r.HeaderForeGroundColor(), 14737632);
    EXPECT_EQ(r.TotalRowBackgroundColor(), 14737632);
    EXPECT_EQ(r.TotalRowForeGroundColor(), 0);
    EXPECT_FALSE(r.UseOutlines());
    EXPECT_EQ(r.FontName(), "Arial");
    EXPECT_FLOAT_EQ(r.FontSize(), 10.0f);
    EXPECT_FALSE(r.FontBold());
    EXPECT_FALSE(r.FontItalic());
    EXPECT_TRUE(r.SQLStatement().isEmpty());
    EXPECT_TRUE(r.StmtDesc().isEmpty());
}

TEST(ombGridReportTest, SetupTakesTheNineSettingsInItsOrder)
{
    ombGridReport r;
    r.Setup(3, 11, 12, 13, 14, 15, 16, 17, 9);
    EXPECT_EQ(r.GridLinesFixedStyle(), 3);
    EXPECT_EQ(r.DetailBackgroundColor(), 11);
    EXPECT_EQ(r.DetailForeGroundColor(), 12);
    EXPECT_EQ(r.DetailBackgroundColorAlt(), 13);
    EXPECT_EQ(r.HeaderBackgroundColor(), 14);
    EXPECT_EQ(r.HeaderForeGroundColor(), 15);
    EXPECT_EQ(r.TotalRowBackgroundColor(), 16);
    EXPECT_EQ(r.TotalRowForeGroundColor(), 17);
    EXPECT_EQ(r.GridLinesDetailStyle(), 9);
}

struct TypeCase
{
    qint32 ado;
    qint32 fg;
    qint32 head;
    qint32 detail;
};

class ombGridFieldTypeTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(ombGridFieldTypeTest, DataTypeSetsGridTypeAndBothAlignments)
{
    const TypeCase c = GetParam();
    ombGridField f;
    f.setFGDataType(99);
    f.setHeaderAlignment(1);
    f.setDetailsAlignment(1);
    f.setDataType(c.ado);
    EXPECT_EQ(f.DataType(), c.ado);
    EXPECT_EQ(f.FGDataType(), c.fg);
    EXPECT_EQ(f.HeaderAlignment(), c.head);
    EXPECT_EQ(f.DetailsAlignment(), c.detail);
}

INSTANTIATE_TEST_SUITE_P(AdoTypes, ombGridFieldTypeTest,
    ::testing::Values(TypeCase { 2, 2, 8, 7 }, TypeCase { 3, 20, 8, 7 }, TypeCase { 20, 20, 8, 7 },
        TypeCase { 4, 4, 8, 7 }, TypeCase { 5, 5, 8, 7 }, TypeCase { 14, 14, 8, 7 }, TypeCase { 7, 7, 5, 4 },
        TypeCase { 133, 7, 5, 4 }, TypeCase { 135, 7, 5, 4 }, TypeCase { 134, 12, 5, 4 }, TypeCase { 12, 12, 2, 0 },
        TypeCase { 129, 8, 2, 0 }, TypeCase { 200, 8, 2, 0 }, TypeCase { 201, 8, 2, 0 }, TypeCase { 130, 31, 2, 0 },
        TypeCase { 202, 31, 2, 0 }, TypeCase { 203, 31, 2, 0 },
        // currency, Boolean, numeric, unsigned and tiny integers, binary
        TypeCase { 6, 12, 8, 7 }, TypeCase { 11, 12, 8, 7 }, TypeCase { 131, 12, 8, 7 }, TypeCase { 16, 12, 8, 7 },
        TypeCase { 17, 12, 8, 7 }, TypeCase { 21, 12, 8, 7 }, TypeCase { 128, 12, 8, 7 }, TypeCase { 205, 12, 8, 7 },
        TypeCase { 0, 12, 8, 7 }));

TEST(ombGridFieldTest, OnlyThreeSettersReachOtherProperties)
{
    ombGridField f;
    f.setHeader(QStringLiteral("Old"));
    f.setFieldName(QStringLiteral("AMOUNT"));
    EXPECT_EQ(f.Header(), "AMOUNT");
    f.setHeader(QStringLiteral("Amount due"));
    EXPECT_EQ(f.FieldName(), "AMOUNT");
    f.setStatementOffset(4);
    EXPECT_EQ(f.DisplayColumn(), 5);
    f.setDisplayColumn(9);
    EXPECT_EQ(f.StatementOffset(), 4);
    f.setDataType(200);
    f.setFGDataType(5);
    EXPECT_EQ(f.DataType(), 200);
    EXPECT_EQ(f.HeaderAlignment(), 2);
    EXPECT_EQ(errorOf([&] { f.setStatementOffset(2147483647); }), ombGridErrors::Overflow);
}

TEST(ombGridReportTest, FieldsAreKeyedWithoutRegardToCase)
{
    ombGridReport r;
    r.AddField(field(QStringLiteral("R#"), 3, -1));
    r.AddField(field(QStringLiteral("ID"), 3, 0));
    EXPECT_EQ(errorOf([&] { r.AddField(field(QStringLiteral("id"), 3, 1)); }), ombGridErrors::DuplicateKey);
    EXPECT_EQ(names(r.Fields()), QStringList({ "R#", "ID" }));
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "ID" }));
    EXPECT_EQ(r.Field(QStringLiteral("id"))->FieldName(), "ID");
    EXPECT_EQ(r.Field(2)->FieldName(), "ID");
    // A number is a position; text is a key even when it reads as a number.
    EXPECT_EQ(errorOf([&] { r.Field(QStringLiteral("2")); }), ombGridErrors::InvalidArgument);
    EXPECT_EQ(errorOf([&] { r.Field(3); }), ombGridErrors::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { r.Field(0); }), ombGridErrors::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { r.Field(QStringLiteral("NOPE")); }), ombGridErrors::InvalidArgument);
    // A position given as any number: rounded inside int's range, an overflow outside it or when no number.
    EXPECT_EQ(r.Fields()->Item(QVariant(2.4))->FieldName(), "ID");
    EXPECT_EQ(errorOf([&] { r.Fields()->Item(QVariant(1e10)); }), ombGridErrors::Overflow);
    EXPECT_EQ(errorOf([&] { r.Fields()->Item(QVariant(std::nan(""))); }), ombGridErrors::Overflow);
    EXPECT_EQ(errorOf([&] { r.AddField(nullptr); }), ombGridErrors::ObjectNotSet);
    // Both collections hold the very same objects.
    r.Field(QStringLiteral("ID"))->setHidden(true);
    EXPECT_TRUE(r.FieldsByGridOffset()->Item(2)->Hidden());
}

TEST(ombGridReportTest, RemovedFieldLeavesBothOrdersAndCanComeBack)
{
    ombGridReport r;
    for (const char *n : { "R#", "A", "B" })
        r.AddField(field(QString::fromLatin1(n)));
    r.MoveField(QStringLiteral("B"), 0);
    r.RemoveField(QStringLiteral("a"));
    EXPECT_EQ(names(r.Fields()), QStringList({ "R#", "B" }));
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "B", "R#" }));
    // The name is free again in both collections.
    r.AddField(field(QStringLiteral("A")));
    EXPECT_EQ(names(r.Fields()), QStringList({ "R#", "B", "A" }));
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "B", "R#", "A" }));
    r.RemoveField(2);
    EXPECT_EQ(names(r.Fields()), QStringList({ "R#", "A" }));
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "A" }));
    EXPECT_EQ(errorOf([&] { r.RemoveField(QStringLiteral("B")); }), ombGridErrors::InvalidArgument);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "A" }));
}

TEST(ombGridReportTest, MoveFieldFollowsTheGridAndLeavesFieldsAlone)
{
    ombGridReport r;
    for (const char *n : { "R#", "A", "B", "C", "D" })
        r.AddField(field(QString::fromLatin1(n)));
    r.MoveField(QStringLiteral("B"), 4);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "A", "C", "D", "B" }));
    r.MoveField(QStringLiteral("D"), 1);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "D", "A", "C", "B" }));
    r.MoveField(QStringLiteral("r#"), 2);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "D", "A", "R#", "C", "B" }));
    EXPECT_EQ(names(r.Fields()), QStringList({ "R#", "A", "B", "C", "D" }));
    EXPECT_EQ(r.Field(QStringLiteral("B"))->DisplayColumn(), 1); // made for column 1, moved since

    // A column outside the grid or an unknown field changes nothing.
    EXPECT_EQ(errorOf([&] { r.MoveField(QStringLiteral("A"), 5); }), ombGridErrors::InvalidArgument);
    EXPECT_EQ(errorOf([&] { r.MoveField(QStringLiteral("A"), -1); }), ombGridErrors::InvalidArgument);
    EXPECT_EQ(errorOf([&] { r.MoveField(QStringLiteral("X"), 1); }), ombGridErrors::InvalidArgument);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "D", "A", "R#", "C", "B" }));
}

TEST(ombGridReportTest, MoveFieldToTheLastColumnAfterARemovedField)
{
    ombGridReport r;
    for (const char *n : { "R#", "A", "B", "C" })
        r.AddField(field(QString::fromLatin1(n)));
    r.RemoveField(QStringLiteral("C"));
    r.MoveField(QStringLiteral("A"), 2);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "B", "A" }));
    r.MoveField(QStringLiteral("R#"), 0);
    EXPECT_EQ(names(r.FieldsByGridOffset()), QStringList({ "R#", "B", "A" }));
}

TEST(ombGridReportTest, GroupTakesNumericTextAsAPosition)
{
    ombGridReport r;
    r.AddGroup(group(QStringLiteral("2")));
    r.AddGroup(group(QStringLiteral("REGION")));
    EXPECT_EQ(r.Group(QStringLiteral("2"))->GroupField(), "REGION");
    EXPECT_EQ(r.Group(2)->GroupField(), "REGION");
    EXPECT_EQ(r.Group(QStringLiteral(" 1 "))->GroupField(), "2");
    EXPECT_EQ(r.Group(1.4)->GroupField(), "2");
    EXPECT_EQ(r.Group(QStringLiteral("region"))->GroupField(), "REGION");
    EXPECT_EQ(errorOf([&] { r.Group(3); }), ombGridErrors::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { r.AddGroup(group(QStringLiteral("Region"))); }), ombGridErrors::DuplicateKey);
    r.RemoveGroup(QStringLiteral("REGION"));
    EXPECT_EQ(r.Groups()->Count(), 1);
    r.RemoveGroup(1);
    EXPECT_EQ(r.Groups()->Count(), 0);
}

TEST(ombGridReportTest, ClearingGivesNewCollectionsAndOldHoldersKeepTheirItems)
{
    ombGridReport r;
    r.AddGroup(group(QStringLiteral("A")));
    auto s = std::make_shared<ombGridSubtotal>();
    s->setSubtotalField(QStringLiteral("AMT"));
    r.AddSubTotal(s);
    const auto oldGroups = r.Groups();
    const auto oldSubtotals = r.Subtotals();
    r.ClearGroups();
    r.ClearSubTotals();
    EXPECT_EQ(r.Groups()->Count(), 0);
    EXPECT_EQ(r.Subtotals()->Count(), 0);
    EXPECT_EQ(oldGroups->Count(), 1);
    EXPECT_EQ(oldSubtotals->Item(QStringLiteral("amt")), s);
    r.AddSubTotal(s);
    EXPECT_EQ(r.Subtotal(1), s);
    EXPECT_EQ(errorOf([&] { r.RemoveSubtotal(QStringLiteral("OTHER")); }), ombGridErrors::InvalidArgument);
    r.RemoveSubtotal(QStringLiteral("AMT"));
    EXPECT_EQ(r.Subtotals()->Count(), 0);
}

TEST(ombGridReportTest, NewPartsStartEmpty)
{
    const ombGridGroup g;
    EXPECT_EQ(g.SortDirection(), 0);
    EXPECT_EQ(g.GroupNumber(), 0);
    EXPECT_FALSE(g.Bold());
    const ombGridSubtotal s;
    EXPECT_EQ(s.TotalType(), 0);
    EXPECT_FALSE(s.GrandTotal());
    EXPECT_FALSE(s.TotalOnly());
    const ombGridParam p;
    EXPECT_FALSE(p.ParmValue().isValid());
    EXPECT_EQ(p.PromptType(), ombPromptTypeValue);
    const ombGridField f;
    EXPECT_FALSE(f.Hidden());
    EXPECT_EQ(f.DataType(), 0);
    EXPECT_EQ(ombPromptTypeCaption(ombPtomptTypeListValue), "List of Values");
    EXPECT_EQ(ombPromptTypeComboList(),
        "#0;Value|#1;List|#2;List of Values|#3;Date Picker|#4;List from DB|#5;List/Value from DB");
}

struct ValueCase
{
    qint32 adoType;
    qint32 parmLen;
    qint32 parmPrec;
    QVariant value;
    bool ok;
    const char *message;
};

class ombGridParamValueTest : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(ombGridParamValueTest, ValueOKJudgesByType)
{
    const ValueCase c = GetParam();
    ombGridParam p;
    p.setDataType(c.adoType);
    p.setParmLen(c.parmLen);
    p.setParmPrec(c.parmPrec);
    QString msg = QStringLiteral("untouched");
    EXPECT_EQ(p.ValueOK(c.value, msg), c.ok);
    EXPECT_EQ(msg, QString::fromLatin1(c.ok ? "untouched" : c.message));
}

INSTANTIATE_TEST_SUITE_P(Types, ombGridParamValueTest,
    ::testing::Values(ValueCase { 3, 4, 0, QStringLiteral("42"), true, "" },
        ValueCase { 131, 19, 10, QStringLiteral(" -1.5 "), true, "" }, ValueCase { 5, 8, 0, 2.5, true, "" },
        ValueCase { 20, 8, 0, QStringLiteral("12a"), false, "Data is not numeric" },
        ValueCase { 14, 0, 0, omb::dbNull(), false, "Data is not numeric" },
        ValueCase { 139, 0, 0, QStringLiteral(""), false, "Data is not numeric" },
        ValueCase { 133, 0, 0, QStringLiteral("2026-12-31"), true, "" },
        ValueCase { 135, 0, 0, QDate(2026, 1, 2), true, "" },
        ValueCase { 133, 0, 0, QStringLiteral("someday"), false, "Data is not a date" },
        // the date type 7 and the time type 134 are judged by their precision
        ValueCase { 7, 8, 10, QStringLiteral("2026-12-31"), true, "" },
        ValueCase { 7, 8, 9, QStringLiteral("2026-12-31"), false, "Length of string is greater than target field" },
        // a character parameter by its size, whatever its precision (0, as drivers report it)
        ValueCase { 200, 10, 0, QStringLiteral("ten chars!"), true, "" },
        ValueCase { 200, 10, 0, QStringLiteral("eleven char"), false, "Length of string is greater than target field" },
        ValueCase { 129, 3, 200, QStringLiteral("abcd"), false, "Length of string is greater than target field" },
        ValueCase { 201, 3, 0, QStringLiteral("abc"), true, "" },
        ValueCase { 202, 3, 0, 1234, false, "Length of string is greater than target field" },
        ValueCase { 200, 0, 0, QStringLiteral(""), true, "" },
        // no known limit: any text
        ValueCase { 200, 0, 0, QStringLiteral("x"), true, "" },
        ValueCase { 134, 0, 0, QStringLiteral("12:30:00"), true, "" },
        ValueCase { 200, 5, 0, omb::dbNull(), true, "" }));

namespace {

// Records the calls a report makes on a grid, in order.
class RecordingTarget : public ombGridTarget
{
public:
    QStringList calls;
    void clear() override { calls << "clear"; }
    void setCols(int n) override { calls << QStringLiteral("cols %1").arg(n); }
    void setRows(int n) override { calls << QStringLiteral("rows %1").arg(n); }
    void setCellFontBold(int r1, int c1, int r2, int c2, bool b) override
    {
        calls << QStringLiteral("bold %1,%2-%3,%4 %5").arg(r1).arg(c1).arg(r2).arg(c2).arg(b);
    }
    void setBackColor(qint32 c) override { calls << QStringLiteral("back %1").arg(c); }
    void setBackColorAlt(qint32 c) override { calls << QStringLiteral("alt %1").arg(c); }
    void setForeColor(qint32 c) override { calls << QStringLiteral("fore %1").arg(c); }
    void setBackColorFixed(qint32 c) override { calls << QStringLiteral("fixedback %1").arg(c); }
    void setForeColorFixed(qint32 c) override { calls << QStringLiteral("fixedfore %1").arg(c); }
    void setGridLines(int s) override { calls << QStringLiteral("lines %1").arg(s); }
    void setGridLinesFixed(int s) override { calls << QStringLiteral("fixedlines %1").arg(s); }
    void setTextMatrix(int r, int c, const QString &t) override
    {
        calls << QStringLiteral("text %1,%2 %3").arg(r).arg(c).arg(t);
    }
    void setCellAlignment(int r, int c, int a) override
    {
        calls << QStringLiteral("cellalign %1,%2 %3").arg(r).arg(c).arg(a);
    }
    void setColAlignment(int c, int a) override { calls << QStringLiteral("colalign %1 %2").arg(c).arg(a); }
    void setColDataType(int c, int t) override { calls << QStringLiteral("type %1 %2").arg(c).arg(t); }
    void setColKey(int c, const QString &k) override { calls << QStringLiteral("key %1 %2").arg(c).arg(k); }
    void setColWidthMax(int t) override { calls << QStringLiteral("widthmax %1").arg(t); }
    void autoSize(int c1, int c2, int extra) override
    {
        calls << QStringLiteral("autosize %1-%2 +%3").arg(c1).arg(c2).arg(extra);
    }
};

} // namespace

TEST(ombGridReportTest, MapToGridSetupLaysOutFieldsInOrderOfAddition)
{
    ombGridReport r;
    r.Setup(2, 100, 101, 102, 103, 104, 105, 106, 7);
    r.AddField(field(QStringLiteral("R#"), 3, -1));
    r.AddField(field(QStringLiteral("NAME"), 200, 0));
    r.AddField(field(QStringLiteral("WHEN"), 135, 1));
    r.Field(QStringLiteral("NAME"))->setHeader(QStringLiteral("Customer"));
    r.MoveField(QStringLiteral("WHEN"), 0); // the mapping follows Fields, not the grid order
    RecordingTarget t;
    r.MapToGridSetup(t);
    const QStringList expected = { "clear", "cols 3", "rows 1", "bold 0,0-0,2 1", "back 100", "alt 102", "fore 101",
        "fixedback 103", "fixedfore 104", "lines 7", "fixedlines 2", "text 0,0 R#", "cellalign 0,0 8", "colalign 0 7",
        "type 0 20", "key 0 R#", "widthmax 9120", "text 0,1 Customer", "cellalign 0,1 2", "colalign 1 0", "type 1 8",
        "key 1 NAME", "widthmax 9120", "text 0,2 WHEN", "cellalign 0,2 5", "colalign 2 4", "type 2 7", "key 2 WHEN",
        "widthmax 9120", "autosize 0-2 +200" };
    EXPECT_EQ(t.calls, expected);
}
