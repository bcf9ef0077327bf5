#pragma once
#include <ombGridReport/ombGridReport.h>

#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>

// Reports that exercise every part of the model, and a text picture of a report
// that two equal reports share.
namespace GridReportSamples {

inline ombGridFieldPtr field(const QString &name, qint32 adoType, qint32 offset)
{
    auto f = std::make_shared<ombGridField>();
    f->setFieldName(name);
    f->setDataType(adoType);
    f->setStatementOffset(offset);
    return f;
}

inline ombGridParamPtr prompt(const QString &name, qint32 adoType, ombPromptTypes kind, const QVariant &value)
{
    auto p = std::make_shared<ombGridParam>();
    p->setParamName(name);
    p->setParamDesc(QStringLiteral("Enter ") + name);
    p->setDataType(adoType);
    p->setPromptType(kind);
    p->setParmValue(value);
    return p;
}

// A report gets its prompt collection from a recordset; one without a command
// gives an empty collection to fill.
inline void setPrompts(ombGridReport &r, const QList<ombGridParamPtr> &prompts)
{
    AdoRecordset rs;
    r.CreatePromptsfromRS(rs);
    for (const ombGridParamPtr &p : prompts)
        r.Prompts()->Add(p);
}

inline std::unique_ptr<ombGridReport> customers()
{
    auto r = std::make_unique<ombGridReport>();
    r->Setup(13, 16770017, 0, 16777215, 8421504, 16777215, 14737632, 255, 12);
    r->setStmtDesc(QStringLiteral("Customers by region"));
    r->setStmtClass(QStringLiteral("Sales"));
    r->setStmtSubClass(QStringLiteral("Customers"));
    r->setSQLStatement(QStringLiteral("select custno, name, region, balance, created from demolib.customer "
                                      "where region = ? and balance > ?"));
    r->setFirstColumnFixed(false);
    r->setHeaderLines(2);
    r->setSubtotalPosition(1);
    r->setUseOutlines(true);
    r->setMergeType(2);
    r->setFontName(QStringLiteral("DejaVu Sans"));
    r->setFontSize(8.25f);
    r->setFontBold(true);
    r->setFontItalic(true);
    r->AddField(field(QStringLiteral("R#"), 3, -1));
    r->AddField(field(QStringLiteral("CUSTNO"), 3, 0));
    r->AddField(field(QStringLiteral("NAME"), 200, 1));
    r->AddField(field(QStringLiteral("REGION"), 129, 2));
    r->AddField(field(QStringLiteral("BALANCE"), 131, 3));
    r->AddField(field(QStringLiteral("CREATED"), 135, 4));
    r->Field(QStringLiteral("R#"))->setHidden(true);
    r->Field(QStringLiteral("NAME"))->setHeader(QStringLiteral("Customer name"));
    r->Field(QStringLiteral("REGION"))->setMergeCol(true);
    r->Field(QStringLiteral("BALANCE"))->setFormatString(QStringLiteral("##,##0.00"));
    r->Field(QStringLiteral("BALANCE"))->setGridWidth(1440);
    r->Field(QStringLiteral("CREATED"))->setFormatString(QStringLiteral("yyyy-mm-dd"));
    r->Field(QStringLiteral("CREATED"))->setHeaderAlignment(4);
    r->MoveField(QStringLiteral("REGION"), 1);
    auto g = std::make_shared<ombGridGroup>();
    g->setGroupField(QStringLiteral("REGION"));
    g->setCaption(QStringLiteral("Region %s"));
    g->setBold(true);
    g->setBackcolor(65535);
    g->setForeColor(128);
    g->setSortDirection(1);
    g->setGroupNumber(1);
    r->AddGroup(g);
    auto sum = std::make_shared<ombGridSubtotal>();
    sum->setSubtotalField(QStringLiteral("BALANCE"));
    sum->setGrandTotal(true);
    sum->setFormatString(QStringLiteral("##,##0.00"));
    r->AddSubTotal(sum);
    auto count = std::make_shared<ombGridSubtotal>();
    count->setSubtotalField(QStringLiteral("CUSTNO"));
    count->setTotalType(1);
    count->setTotalOnly(true);
    r->AddSubTotal(count);
    auto region = prompt(QStringLiteral("REGION"), 129, ombPromptTypeDBList, QStringLiteral("NORTH"));
    region->setParmLen(10);
    region->setParmPrec(10);
    region->setPromptSQLStmt(QStringLiteral("select distinct region from demolib.customer"));
    auto balance = prompt(QStringLiteral("BALANCE"), 131, ombPromptTypeValue, 100.5);
    balance->setParmPrec(12);
    balance->setNumericScale(2);
    balance->setParmOffset(1);
    balance->setFormatString(QStringLiteral("0.00"));
    setPrompts(*r, { region, balance });
    return r;
}

// A description, statement and caption full of what markup and XPath treat specially.
inline std::unique_ptr<ombGridReport> markup()
{
    auto r = std::make_unique<ombGridReport>();
    r->setStmtDesc(QStringLiteral("O'Brien's \"big\" <report> & co"));
    r->setStmtClass(QStringLiteral("Z\u00fcrich \u20ac"));
    r->setSQLStatement(QStringLiteral("select *\r\n  from t\r\n\twhere a < 3 and b > 'x' and c = \"q\"\r\n"));
    r->AddField(field(QStringLiteral("R#"), 3, -1));
    r->AddField(field(QStringLiteral("A<B"), 202, 0));
    r->Field(QStringLiteral("A<B"))->setFormatString(QStringLiteral(" "));
    auto g = std::make_shared<ombGridGroup>();
    g->setGroupField(QStringLiteral("A<B"));
    g->setCaption(QStringLiteral("   "));
    r->AddGroup(g);
    setPrompts(*r, { prompt(QStringLiteral("P&1"), 200, ombPromptTypeList, QStringLiteral("  padded  ")) });
    r->Prompt(1)->setPromptList(QStringLiteral("a|b|c"));
    return r;
}

// One field of every ADO type the model tells apart, and prompts of every kind.
inline std::unique_ptr<ombGridReport> everyKind()
{
    auto r = std::make_unique<ombGridReport>();
    r->setStmtDesc(QStringLiteral("Every kind"));
    r->AddField(field(QStringLiteral("R#"), 3, -1));
    const qint32 types[] = { 2, 3, 20, 4, 5, 14, 7, 133, 135, 134, 12, 129, 200, 201, 130, 202, 203, 6, 11, 131, 128 };
    int i = 0;
    for (qint32 t : types) {
        r->AddField(field(QStringLiteral("F%1_%2").arg(i).arg(t), t, i));
        ++i;
    }
    r->Field(3)->setHidden(true);
    r->Field(4)->setMergeCol(true);
    r->Field(5)->setDetailsAlignment(9);
    r->MoveField(QStringLiteral("R#"), 21);
    r->MoveField(QStringLiteral("F3_4"), 0);
    for (qint32 t = 0; t <= 9; ++t) {
        auto s = std::make_shared<ombGridSubtotal>();
        s->setSubtotalField(r->Field(t + 2)->FieldName());
        s->setTotalType(t);
        s->setGrandTotal(t % 2 == 0);
        r->AddSubTotal(s);
    }
    for (int level = 0; level < 3; ++level) {
        auto g = std::make_shared<ombGridGroup>();
        g->setGroupField(r->Field(level + 12)->FieldName());
        g->setSortDirection(level);
        g->setCaption(QStringLiteral("Level %1: %s").arg(level));
        g->setBackcolor(0xFFFFFF - level);
        g->setForeColor(level * 255);
        g->setBold(level == 1);
        g->setGroupNumber(level);
        r->AddGroup(g);
    }
    QList<ombGridParamPtr> prompts;
    const QVariant values[]
        = { 42, QStringLiteral("north"), QStringLiteral("a"), QDate(2026, 12, 31), 2.5, omb::dbNull() };
    const qint32 types2[] = { 3, 200, 129, 133, 5, 131 };
    for (int k = ombPromptTypeValue; k <= ombPromptTypeDBListValue; ++k) {
        auto p = prompt(QStringLiteral("P%1").arg(k), types2[k], ombPromptTypes(k), values[k]);
        p->setParmOffset(k);
        p->setParmLen(k * 10);
        p->setParmPrec(k + 1);
        p->setNumericScale(k);
        p->setPromptList(k == 1 || k == 2 ? QStringLiteral("one|two") : QString());
        p->setPromptSQLStmt(k >= 4 ? QStringLiteral("select v from t") : QString());
        prompts << p;
    }
    setPrompts(*r, prompts);
    r->setGridLinesFixedStyle(0);
    r->setGridLinesDetailStyle(13);
    r->setFontSize(12.0f);
    return r;
}

// Extreme numbers: negative values, the 16-bit limit, codes outside the tables.
inline std::unique_ptr<ombGridReport> extremes()
{
    auto r = std::make_unique<ombGridReport>();
    r->setStmtDesc(QStringLiteral("  spaced  "));
    r->setHeaderLines(32767);
    r->setSubtotalPosition(-7);
    r->setDetailBackgroundColor(-1);
    r->setFontName(QString());
    r->setFontSize(0.1f);
    r->setMergeType(7);
    auto f = field(QStringLiteral("X"), -5, 2147483646);
    f->setGridWidth(-2147483647 - 1);
    r->AddField(f);
    auto s = std::make_shared<ombGridSubtotal>();
    s->setSubtotalField(QStringLiteral("X"));
    s->setTotalType(42);
    r->AddSubTotal(s);
    return r;
}

struct Sample
{
    const char *name;
    std::function<std::unique_ptr<ombGridReport>()> make;
};

inline QList<Sample> all()
{
    return { { "empty", [] { return std::make_unique<ombGridReport>(); } }, { "customers", customers },
        { "markup", markup }, { "everyKind", everyKind }, { "extremes", extremes } };
}

inline QString valueText(const QVariant &v)
{
    if (omb::isDbNull(v) || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// Every value of a report, one per line; grid order and prompt values as text.
inline QStringList describe(const ombGridReport &r, bool withMergeType = true)
{
    QStringList out;
    out << "StmtDesc=" + r.StmtDesc() << "StmtClass=" + r.StmtClass() << "StmtSubClass=" + r.StmtSubClass()
        << "SQLStatement=" + r.SQLStatement() << QStringLiteral("FirstColumnFixed=%1").arg(r.FirstColumnFixed())
        << QStringLiteral("HeaderLines=%1").arg(r.HeaderLines())
        << QStringLiteral("SubtotalPosition=%1").arg(r.SubtotalPosition())
        << QStringLiteral("GridLines=%1/%2").arg(r.GridLinesFixedStyle()).arg(r.GridLinesDetailStyle())
        << QStringLiteral("Colours=%1 %2 %3 %4 %5 %6 %7")
               .arg(r.DetailBackgroundColor())
               .arg(r.DetailForeGroundColor())
               .arg(r.DetailBackgroundColorAlt())
               .arg(r.HeaderBackgroundColor())
               .arg(r.HeaderForeGroundColor())
               .arg(r.TotalRowBackgroundColor())
               .arg(r.TotalRowForeGroundColor())
        << QStringLiteral("UseOutlines=%1").arg(r.UseOutlines())
        << QStringLiteral("Font=%1 %2 %3 %4")
               .arg(r.FontName())
               .arg(QString::number(double(r.FontSize()), 'g', 17))
               .arg(r.FontBold())
               .arg(r.FontItalic());
    if (withMergeType)
        out << QStringLiteral("MergeType=%1").arg(r.MergeType());
    for (const ombGridFieldPtr &f : *r.Fields())
        out << QStringLiteral(
            "Field %1 type %2/%3 offset %4 col %5 header %6 align %7/%8 width %9 hidden %10 merge %11 "
            "format [%12]")
                   .arg(f->FieldName())
                   .arg(f->DataType())
                   .arg(f->FGDataType())
                   .arg(f->StatementOffset())
                   .arg(f->DisplayColumn())
                   .arg(f->Header())
                   .arg(f->HeaderAlignment())
                   .arg(f->DetailsAlignment())
                   .arg(f->GridWidth())
                   .arg(f->Hidden())
                   .arg(f->MergeCol())
                   .arg(f->FormatString());
    QStringList order;
    for (const ombGridFieldPtr &f : *r.FieldsByGridOffset())
        order << f->FieldName();
    out << "GridOrder=" + order.join(QLatin1Char(','));
    for (const ombGridGroupPtr &g : *r.Groups())
        out << QStringLiteral("Group %1 [%2] bold %3 colours %4/%5 sort %6 number %7")
                   .arg(g->GroupField())
                   .arg(g->Caption())
                   .arg(g->Bold())
                   .arg(g->Backcolor())
                   .arg(g->ForeColor())
                   .arg(g->SortDirection())
                   .arg(g->GroupNumber());
    for (const ombGridSubtotalPtr &s : *r.Subtotals())
        out << QStringLiteral("Subtotal %1 type %2 only %3 grand %4 format [%5]")
                   .arg(s->SubtotalField())
                   .arg(s->TotalType())
                   .arg(s->TotalOnly())
                   .arg(s->GrandTotal())
                   .arg(s->FormatString());
    if (r.Prompts())
        for (const ombGridParamPtr &p : *r.Prompts())
            out << QStringLiteral("Prompt %1 [%2] type %3 value [%4] offset %5 kind %6 len %7 prec %8 scale %9 "
                                  "format [%10] list [%11] sql [%12]")
                       .arg(p->ParamName())
                       .arg(p->ParamDesc())
                       .arg(p->DataType())
                       .arg(valueText(p->ParmValue()))
                       .arg(p->ParmOffset())
                       .arg(int(p->PromptType()))
                       .arg(p->ParmLen())
                       .arg(p->ParmPrec())
                       .arg(p->NumericScale())
                       .arg(p->FormatString())
                       .arg(p->PromptList())
                       .arg(p->PromptSQLStmt());
    return out;
}

} // namespace GridReportSamples
