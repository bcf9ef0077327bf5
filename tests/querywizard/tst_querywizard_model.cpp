// The query model and its SELECT generator, without a database.
#include "QueryModelBuilder.h"

#include <ombQueryWizard/ombQWErrors.h>
#include <ombQueryWizard/ombQWTerm.h>
#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

namespace {

// The generator ends lines with CR LF, so the expected statements are built with it.
const QString CRLF = QStringLiteral("\r\n");

// Returns the number of the OmbError that f throws, or 0 when f returns normally; any other
// exception type passes through.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const OmbError &e) {
        return e.number();
    }
    return 0;
}

// A position of 0 appends the column at the end, as the WHERE order D, H, N in the group test
// shows; each criterion then becomes one OR alternative.
std::shared_ptr<ombQWDisplayColumn> withCriteria(
    ombQWDisplayColumns &cols, const QString &table, const QString &column, const QStringList &criteria)
{
    auto c = cols.AddDBColumn(table, column, 0);
    for (const QString &k : criteria)
        c->AddOrList(k);
    return c;
}

} // namespace

TEST(ombQueryWizardTest, ExampleStatement)
{
    ombQueryWizard qw;
    handTable(qw, "E", "PAYROLL", "EMPLOYEE", { "ID", "NAME", "DEPT", "SAL" });
    auto cols = qw.DisplayColumns();
    cols->AddDBColumn("E", "ID")->setSortOrder(ombQWDCSortAscending);
    cols->AddDBColumn("E", "NAME");
    cols->AddDBColumn("E", "DEPT");
    auto sal = cols->AddDBColumn("E", "SAL");
    sal->setSortOrder(ombqwDSSortDescending);
    sal->AddOrList("> 1000");
    // The select list breaks after every third item and continues with a tab and a comma. The
    // qualifier and table appear as PAYROLL.EMPLOYEE AS E, and ORDER BY names the column aliases
    // rather than the qualified columns.
    EXPECT_EQ(qw.MakeStatement(),
        "SELECT E.ID, E.NAME, E.DEPT" + CRLF + "\t, E.SAL" + CRLF + " FROM  PAYROLL.EMPLOYEE AS E" + CRLF
            + " WHERE E.SAL> 1000" + CRLF + CRLF + "ORDER BY ID ASC , SAL DESC ");
}

TEST(ombQueryWizardTest, FromTextOfEachKind)
{
    ombQueryWizard qw;
    auto o = handTable(qw, "O", "LIB1", "ORDERS", { "ID", "CUST" });
    EXPECT_EQ(o->SQLText("."), " LIB1.ORDERS AS O");
    // The separator passed to SQLText goes between qualifier and table, so "/" gives LIB1/ORDERS.
    EXPECT_EQ(o->SQLText("/"), " LIB1/ORDERS AS O");
    // A source without schemas: the catalog's placeholder library is no name.
    for (const char *none : { "<DEFAULT>", "<Default>", "", " " }) {
        o->setQualifier(QString::fromLatin1(none));
        EXPECT_EQ(o->SQLText("."), " ORDERS AS O") << none;
    }
    o->setQualifier("LIB1");
    auto q = std::make_shared<ombQWObject>();
    q->setQueryObjectType(ombQuery);
    q->setObjectName("Q");
    q->setObjectSource("select 1 as x from t");
    EXPECT_EQ(q->SQLText("."), " ( select 1 as x from t ) AS Q ");
    EXPECT_EQ(q->QueryObjectTypeText(), "QUERY");
    // A type value that no known object type matches yields empty FROM text and empty type text.
    q->setQueryObjectType(ombQWObjTypes(7));
    EXPECT_EQ(q->SQLText("."), "");
    EXPECT_EQ(q->QueryObjectTypeText(), "");

    handTable(qw, "C", "LIB1", "CUST", { "ID" });
    // A cross join with no column pairs has no ON clause. The join registers an aggregate object
    // named "C & O", and the FROM clause writes only that object in place of the two tables.
    auto j = handJoin(qw, "C", "O", ombQWCrossJoin, {});
    auto agg = qw.Objects()->Item("C & O");
    EXPECT_EQ(agg->QueryObjectTypeText(), "JOIN");
    EXPECT_EQ(j->OnClause(), "");
    EXPECT_EQ(agg->SQLText("."), " (  LIB1.CUST AS C Cross Join  LIB1.ORDERS AS O " + CRLF + "\t ) ");
    EXPECT_EQ(qw.MakeFromClause(), " FROM " + agg->SQLText("."));
}

TEST(ombQueryWizardTest, OnClauseWithThreePairs)
{
    ombQueryWizard qw;
    handTable(qw, "A", "L", "TA", { "X", "Y", "Z" });
    handTable(qw, "B", "L", "TB", { "X", "Y", "Z" });
    auto j = handJoin(qw, "A", "B", ombQWInnerJoin, { { "A.X", "B.X" }, { "A.Y", "B.Y" }, { "A.Z", "B.Z" } });
    EXPECT_EQ(j->JoinName(), "A & B");
    // Pairs are joined with AND, and each pair after the first starts a new line indented by two
    // tabs.
    EXPECT_EQ(j->OnClause(),
        "\t ON ( A.X  =  B.X AND " + CRLF + "\t\tA.Y  =  B.Y AND " + CRLF + "\t\tA.Z  =  B.Z\t ) " + CRLF);
}

TEST(ombQueryWizardTest, AliasesAndKeysIgnoreCase)
{
    ombQueryWizard qw;
    handTable(qw, "CUST", "L", "CUST", { "ID" });
    EXPECT_TRUE(qw.Objects()->AliasUsed("cust"));
    EXPECT_FALSE(qw.Objects()->AliasUsed("cust2"));
    // Aliases compare without regard to case, so adding "cust" after "CUST" throws DuplicateKey.
    EXPECT_EQ(errorOf([&] { handTable(qw, "cust", "L", "X", {}); }), ombQWErrors::DuplicateKey);
    EXPECT_EQ(errorOf([&] { qw.Objects()->Item("NOPE"); }), ombQWErrors::NotFound);
    // Index 5 lies past the single object, so it throws SubscriptOutOfRange rather than NotFound.
    EXPECT_EQ(errorOf([&] { qw.Objects()->Item(5); }), ombQWErrors::SubscriptOutOfRange);
}

TEST(ombQueryWizardTest, EmptyQueryNameIsRefused)
{
    ombQueryWizard qw;
    QString name;
    try {
        // AddQuery refuses an empty name with the error number, source and text checked below, and
        // adds nothing.
        qw.AddQuery(name, "select 1 from x");
        FAIL() << "no error";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), 12323112);
        EXPECT_EQ(e.source(), "AddQuery");
        EXPECT_EQ(e.description(), "Query must have a name to be added!");
    }
    EXPECT_EQ(qw.Objects()->Count(), 0);
}

TEST(ombQueryWizardTest, NestedJoinsAndCascades)
{
    ombQueryWizard qw;
    handTable(qw, "A", "L", "TA", { "ID", "K" });
    handTable(qw, "B", "L", "TB", { "ID", "K" });
    handTable(qw, "C", "L", "TC", { "ID", "K" });
    qw.DisplayColumns()->AddDBColumn("A", "ID");
    qw.DisplayColumns()->AddDBColumn("B", "K");
    qw.DisplayColumns()->AddDBColumn("C", "K");
    handJoin(qw, "A", "B", ombQWInnerJoin, { { "A.ID", "B.ID" } });
    // After the first join, A and B are listed only through their aggregate "A & B", next to the
    // unjoined C.
    EXPECT_EQ(qw.GetJoinSources(), QStringList({ "C", "A & B" }));
    auto outer = handJoin(qw, "A & B", "C", ombQWLeftOuterJoin, { { "B.K", "C.K" } });
    // Joining the aggregate to C folds all three tables into the single source "A & B & C".
    EXPECT_EQ(qw.GetJoinSources(), QStringList({ "A & B & C" }));
    EXPECT_EQ(qw.GetJoinTargets(), qw.GetJoinSources());
    EXPECT_EQ(qw.MakeFromClause(), " FROM " + qw.Objects()->Item("A & B & C")->SQLText("."));
    // The inner join is nested in parentheses as the source side of the outer join.
    EXPECT_EQ(qw.Objects()->Item("A & B & C")->SQLText("."),
        " (  (  L.TA AS A Inner Join  L.TB AS B " + CRLF + "\t\t ON ( A.ID  =  B.ID\t ) " + CRLF
            + " )  Left Outer Join  L.TC AS C " + CRLF + "\t\t ON ( B.K  =  C.K\t ) " + CRLF + " ) ");

    // The outer join's columns: inner source, inner target, outer target.
    QStringList keys;
    const auto sourceColumns = outer->SourceColumns();
    for (const auto &c : *sourceColumns)
        keys.append(c->Key());
    // Keys take the form alias.column.
    EXPECT_EQ(keys, QStringList({ "A.ID", "A.K", "B.ID", "B.K", "C.ID", "C.K" }));
    auto agg = qw.Objects()->Item("A & B & C");
    // Each call to Columns() on an aggregate builds a new collection, yet both collections hold
    // the same column objects.
    EXPECT_NE(agg->Columns(), agg->Columns());
    EXPECT_EQ(agg->Columns()->Item(1), agg->Columns()->Item(1));
    // Six is the two columns of each of the three tables, each counted once.
    EXPECT_EQ(qw.AllColumns()->Count(), 6);

    // Removing the inner join takes the outer one with it.
    qw.RemoveJoin("A & B");
    EXPECT_EQ(qw.Joins()->Count(), 0);
    // Removing joins leaves the three tables in place.
    EXPECT_EQ(qw.Objects()->Count(), 3);
    EXPECT_EQ(errorOf([&] { qw.RemoveJoin("A & B"); }), ombQWErrors::NotFound);

    handJoin(qw, "A", "B", ombQWInnerJoin, { { "A.ID", "B.ID" } });
    handJoin(qw, "A & B", "C", ombQWInnerJoin, { { "B.K", "C.K" } });
    // Removing a table drops every join built on it and its display column A.ID, leaving B.K and
    // C.K in that order.
    qw.RemoveTable("A");
    EXPECT_EQ(qw.Joins()->Count(), 0);
    QStringList left;
    for (const auto &o : *qw.Objects())
        left.append(o->ObjectName());
    EXPECT_EQ(left, QStringList({ "B", "C" }));
    ASSERT_EQ(qw.DisplayColumns()->Count(), 2);
    EXPECT_EQ(qw.DisplayColumns()->Item(1)->TableName(), "B");
    // Removing an unknown table is expected to throw nothing.
    qw.RemoveTable("NOT THERE");
}

TEST(ombQueryWizardTest, DeepJoinChainIsRemovedWhole)
{
    ombQueryWizard qw;
    for (const char *t : { "A", "B", "C", "D" })
        handTable(qw, t, "L", t, { "ID" });
    handJoin(qw, "A", "B", ombQWInnerJoin, {});
    handJoin(qw, "A & B", "C", ombQWInnerJoin, {});
    // Removing A must cascade through all three nested joins, not just the one that names A
    // directly.
    handJoin(qw, "A & B & C", "D", ombQWInnerJoin, {});
    qw.RemoveTable("A");
    EXPECT_EQ(qw.Joins()->Count(), 0);
    EXPECT_EQ(qw.Objects()->Count(), 3);
}

TEST(ombQueryWizardTest, DisplayColumnAliasesAndMoves)
{
    ombQWDisplayColumns cols;
    EXPECT_EQ(cols.AddDBColumn("A", "ID")->ColumnAlias(), "ID");
    // A name already in use, compared without regard to case, gets a numbered suffix: the fourth
    // column "id" becomes id_3.
    EXPECT_EQ(cols.AddDBColumn("B", "ID")->ColumnAlias(), "ID_1");
    EXPECT_EQ(cols.AddDBColumn("C", "ID")->ColumnAlias(), "ID_2");
    EXPECT_EQ(cols.AddDBColumn("C", "id")->ColumnAlias(), "id_3");
    auto first = cols.Item(1);
    cols.Move(1, 4);
    EXPECT_EQ(cols.Item(4), first);
    // Move changes the position only; Ordinal still reports 1.
    EXPECT_EQ(first->Ordinal(), 1);
    auto last = cols.Item(4);
    cols.Move(4, 1);
    EXPECT_EQ(cols.Item(1), last);
    EXPECT_EQ(cols.Item(1)->ColumnAlias(), "ID");
    // IsInCol matches aliases without regard to case.
    EXPECT_TRUE(cols.IsInCol("id_1"));
    // Inserting after the first column.
    auto mid = cols.AddDBColumn("A", "X", 1);
    EXPECT_EQ(cols.Item(2), mid);
}

struct SelectCase
{
    const char *name;
    sqlQWDisplayColumnTypes type;
    const char *alias;
    ombQWGroupOperEnums group;
    const char *expected;
};

TEST(ombQWDisplayColumnTest, SelectItems)
{
    auto total = std::make_shared<ombQWExpression>();
    total->ExpressionName = "TOTAL";
    total->ExpressionText = "A+B";
    // An alias equal to the column name is left out, while any aggregate writes AS alias. An
    // expression is wrapped in " ( ... )", with any aggregate applied inside the parentheses.
    const SelectCase cases[] = {
        { "NAME", sqlQWDisplayColumnTypes::sqlQWTableColumn, "NAME", ombQWGroupNone, "EMP.NAME" },
        { "ID", sqlQWDisplayColumnTypes::sqlQWTableColumn, "ID_1", ombQWGroupNone, "EMP.ID AS ID_1" },
        { "SALARY", sqlQWDisplayColumnTypes::sqlQWTableColumn, "SALARY", ombQWSum, "Sum(EMP.SALARY) AS SALARY" },
        { "ID", sqlQWDisplayColumnTypes::sqlQWTableColumn, "ID_1", ombQWSum, "Sum(EMP.ID) AS ID_1" },
        { "DEPT", sqlQWDisplayColumnTypes::sqlQWTableColumn, "DEPT", ombQWCountDistinct,
            "Count( Distinct EMP.DEPT) AS DEPT" },
        { "TOTAL", sqlQWDisplayColumnTypes::ombQWExpression, "TOTAL", ombQWGroupNone, " ( A+B ) AS TOTAL" },
        { "TOTAL", sqlQWDisplayColumnTypes::ombQWExpression, "TOTAL", ombQWSum, " ( Sum(A+B) ) AS TOTAL" },
        { "TOTAL", sqlQWDisplayColumnTypes::ombQWExpression, "TOTAL", ombQWCount, " ( Count(A+B) ) AS TOTAL" },
    };
    for (const auto &c : cases) {
        ombQWDisplayColumn col;
        col.setDisplayColumnType(c.type);
        // Expression columns belong to the "_Expressions" table name, and their SQL comes from the
        // attached expression, not from the table name.
        col.setTableName(c.type == sqlQWDisplayColumnTypes::sqlQWTableColumn ? "EMP" : "_Expressions");
        col.setObjectName(c.name);
        col.setColumnAlias(c.alias);
        col.setGroupOperation(c.group);
        if (c.type == sqlQWDisplayColumnTypes::ombQWExpression)
            col.setExpression(total);
        EXPECT_EQ(col.SQLText(), c.expected) << c.expected;
        col.setShow(false);
        // A hidden column contributes nothing to the select list, whatever its type.
        EXPECT_EQ(col.SQLText(), "");
    }
}

struct WhereCase
{
    QStringList criteria;
    ombQWGroupOperEnums group;
    QString expected;
};

TEST(ombQWDisplayColumnTest, ConditionsFromCriteria)
{
    // Two equalities become IN and two not-equals become NOT IN. A lower and an upper bound become
    // a parenthesised AND with the lower bound first, so "< 9", "> 1" gives the same text. An
    // equality beside a range becomes an OR, and aggregates wrap the column, as in Sum(EMP.ID)>
    // 100.
    const WhereCase cases[] = {
        { {}, ombQWGroupNone, "" },
        { { "= 5" }, ombQWGroupNone, "EMP.ID= 5" },
        { { "= 5", "= 7" }, ombQWGroupNone, "EMP.ID IN  (  5,  7 ) " },
        { { "<> 1", "<> 2" }, ombQWGroupNone, "EMP.ID NOT IN  (  1,  2 ) " },
        { { "> 1", "< 9" }, ombQWGroupNone, "( EMP.ID > 1 AND EMP.ID < 9 ) " },
        { { "< 9", "> 1" }, ombQWGroupNone, "( EMP.ID > 1 AND EMP.ID < 9 ) " },
        { { "= 1", "> 10" }, ombQWGroupNone, CRLF + "\t ( EMP.ID = 1 OR ( EMP.ID > 10) )" },
        { { "= 1", "= 2", "<> 7" }, ombQWGroupNone, "EMP.ID IN  (  1,  2 )  OR EMP.ID <> 7" },
        { { "> 1", ">= 2", "< 9" }, ombQWGroupNone, "( EMP.ID > 1 AND EMP.ID >= 2 AND EMP.ID < 9)" },
        { { "> 100" }, ombQWSum, "Sum(EMP.ID)> 100" },
        { { "> 100" }, ombQWStdDev, "StdDev( EMP.ID)> 100" },
        // Not-equal mixed with a range: the not-equal criterion is used once.
        { { "<> 7", "> 10" }, ombQWGroupNone, CRLF + "\t ( EMP.ID <> 7 OR ( EMP.ID > 10) )" },
        // Criteria no rule combines still filter, as alternatives.
        { { "= 1", "LIKE 'A%'" }, ombQWGroupNone, CRLF + "\t ( EMP.ID = 1 OR EMP.ID LIKE 'A%' )" },
    };
    for (const auto &c : cases) {
        ombQWDisplayColumn col;
        col.setTableName("EMP");
        col.setObjectName("ID");
        col.setColumnAlias("ID");
        col.setGroupOperation(c.group);
        col.setORList(c.criteria);
        EXPECT_EQ(col.WhereText(), c.expected) << c.criteria.join('|').toStdString();
    }
}

TEST(ombQWDisplayColumnTest, ExpressionCriteriaNeverVanish)
{
    ombQWExpressions exprs;
    auto e = exprs.AddExpression("TOTAL", "A+B", 3, 10, 0);
    ombQWDisplayColumns cols;
    auto col = cols.AddExpression("TOTAL", 0, e);
    col->AddOrList("= 1");
    col->AddOrList("IS NULL");
    // Criteria on an expression compare the parenthesised expression text, and each criterion
    // stays in the OR.
    EXPECT_EQ(col->WhereText(), CRLF + "\t ( ( A+B )  = 1 OR ( A+B )  IS NULL )");
    exprs.UpdateExpression("TOTAL", "A*B", 3, 10, 0);
    // The column shares the expression object, so UpdateExpression changes the SQL the column
    // writes.
    EXPECT_EQ(col->SQLText(), " ( A*B ) AS TOTAL");
    EXPECT_TRUE(exprs.Exists("total"));
    // Expression names compare without regard to case, so "total" clashes with TOTAL.
    EXPECT_EQ(errorOf([&] { exprs.AddExpression("total", "1", 3, 1, 0); }), ombQWErrors::DuplicateKey);
    EXPECT_EQ(errorOf([&] { exprs.UpdateExpression("NONE", "1", 3, 1, 0); }), ombQWErrors::NotFound);
}

TEST(ombQWExpressionsTest, RenameKeepsPlaceAndRefusesTakenNames)
{
    ombQWExpressions exprs;
    exprs.AddExpression("A", "1", 3, 1, 0);
    auto b = exprs.AddExpression("B", "2", 3, 1, 0);
    exprs.AddExpression("C", "3", 3, 1, 0);
    // Renaming to a name taken by another expression, regardless of case, is refused, and B keeps
    // its place.
    EXPECT_EQ(errorOf([&] { exprs.RenameExpression("B", "c"); }), ombQWErrors::DuplicateKey);
    EXPECT_EQ(exprs.Item(2), b);
    exprs.RenameExpression("B", "B2");
    EXPECT_EQ(exprs.Item(2), b);
    EXPECT_EQ(b->ExpressionName, "B2");
    EXPECT_TRUE(exprs.Exists("B2"));
    EXPECT_FALSE(exprs.Exists("B"));
    // A rename that changes only the case is allowed, and the key takes on the new spelling.
    exprs.RenameExpression("B2", "b2");
    EXPECT_EQ(exprs.KeyAt(2), "b2");
}

TEST(ombQueryWizardTest, SelectListAndOrderByLineBreaks)
{
    ombQueryWizard qw;
    handTable(qw, "T", "L", "T", { "A", "B", "C", "D", "E" });
    for (const char *c : { "A", "B", "C", "D", "E" })
        qw.DisplayColumns()->AddDBColumn("T", c);
    EXPECT_TRUE(qw.MakeStatement().startsWith("SELECT T.A, T.B, T.C" + CRLF + "\t, T.D, T.E" + CRLF + " FROM "));
    for (int i = 1; i <= 4; ++i)
        qw.DisplayColumns()->Item(i)->setSortOrder(ombQWDCSortAscending);
    // ORDER BY also breaks after every third item, continuing with ", ".
    EXPECT_EQ(qw.MakeOrderBy(), "ORDER BY A ASC , B ASC , C ASC " + CRLF + ", D ASC ");
}

TEST(ombQueryWizardTest, NothingShown)
{
    ombQueryWizard qw;
    handTable(qw, "T", "L", "T", { "A" });
    // With no display columns the select list is empty, but the SELECT and FROM lines are still
    // written.
    EXPECT_EQ(qw.MakeStatement(), "SELECT " + CRLF + " FROM  L.T AS T");
}

TEST(ombQueryWizardTest, GroupQueryPlacesEachCondition)
{
    ombQueryWizard qw;
    handTable(qw, "T", "L", "T", { "D", "S", "H", "N", "M", "X" });
    qw.setGroupQuery(true);
    auto cols = qw.DisplayColumns();
    auto d = withCriteria(*cols, "T", "D", { "= 1" });
    d->setGroupOperation(ombQWGroupBy);
    auto s = withCriteria(*cols, "T", "S", { "> 100" });
    s->setGroupOperation(ombQWSum);
    auto h = withCriteria(*cols, "T", "H", { "= 'x'" });
    h->setShow(false);
    auto n = withCriteria(*cols, "T", "N", { "= 2" });
    n->setGroupOperation(ombQWGroupBy);
    n->setShow(false);
    // A hidden aggregate's condition is a HAVING condition too.
    auto m = withCriteria(*cols, "T", "M", { "< 5" });
    m->setGroupOperation(ombQWMax);
    m->setShow(false);
    // In a group query, WHERE gets the conditions of group-by columns and of hidden columns
    // without an aggregate. HAVING gets the conditions of every aggregate, shown or hidden. GROUP
    // BY lists only the shown group-by column D, so the hidden N filters without grouping.
    EXPECT_EQ(qw.MakeWhereClause(), " WHERE T.D= 1" + CRLF + " AND T.H= 'x'" + CRLF + " AND T.N= 2" + CRLF);
    EXPECT_EQ(qw.MakeHavingClause(), " HAVING Sum(T.S)> 100 AND Max(T.M)< 5");
    EXPECT_EQ(qw.MakeGroupBy(), CRLF + "GROUP BY T.D");
    EXPECT_EQ(qw.MakeStatement(),
        "SELECT T.D, Sum(T.S) AS S" + CRLF + " FROM  L.T AS T" + CRLF + qw.MakeWhereClause() + CRLF + "GROUP BY T.D"
            + CRLF + " HAVING Sum(T.S)> 100 AND Max(T.M)< 5");
}

TEST(ombQueryWizardTest, GroupQueryWithoutGroupByColumns)
{
    ombQueryWizard qw;
    handTable(qw, "T", "L", "T", { "S" });
    qw.setGroupQuery(true);
    qw.DisplayColumns()->AddDBColumn("T", "S")->setGroupOperation(ombQWSum);
    EXPECT_EQ(qw.MakeGroupBy(), "");
    // With no group-by column the GROUP BY text is empty, and the statement ends with the line
    // break after FROM.
    EXPECT_EQ(qw.MakeStatement(), "SELECT Sum(T.S) AS S" + CRLF + " FROM  L.T AS T" + CRLF);
}

TEST(ombQueryWizardTest, GroupByBreaksAfterEveryFourth)
{
    ombQueryWizard qw;
    handTable(qw, "T", "L", "T", { "A", "B", "C", "D", "E" });
    qw.setGroupQuery(true);
    for (const char *c : { "A", "B", "C", "D", "E" })
        qw.DisplayColumns()->AddDBColumn("T", c)->setGroupOperation(ombQWGroupBy);
    // GROUP BY breaks after every fourth item.
    EXPECT_EQ(qw.MakeGroupBy(), CRLF + "GROUP BY T.A, T.B, T.C, T.D" + CRLF + ", T.E");
}

TEST(ombQueryWizardTest, JoinTypeTexts)
{
    EXPECT_EQ(ombQueryWizard::JoinTypeText(),
        QStringList({ "Inner Join", "Left Outer Join", "Exception Join", "Cross Join" }));
    // A join type index outside the list gives empty text.
    EXPECT_EQ(ombQWJoin::JoinTypeText(9), "");
}

TEST(ombQWJoinTest, ChosenComparisonIsGenerated)
{
    ombQueryWizard qw;
    handTable(qw, "A", "L", "TA", { "X" });
    handTable(qw, "B", "L", "TB", { "Y" });
    auto j = std::make_shared<ombQWJoin>();
    j->setSourceObject(qw.Objects()->Item("A"));
    j->setTargetObject(qw.Objects()->Item("B"));
    j->Add(qw.Objects()->Item("A")->Columns()->Item(1), qw.Objects()->Item("B")->Columns()->Item(1),
        ombQWLinkTypeGreaterEqual);
    // The link type chosen for a pair decides the comparison operator written in ON.
    EXPECT_EQ(j->OnClause(), "\t ON ( A.X  >=  B.Y\t ) " + CRLF);
}

TEST(ombQueryWizardTest, OrderByListRecurseJoinsAndTheAdoConnectionAreKeptForHolders)
{
    ombQueryWizard qw;
    handTable(qw, "E", "PAYROLL", "EMPLOYEE", { "ID", "NAME" });
    auto id = qw.DisplayColumns()->AddDBColumn("E", "ID");
    id->setSortOrder(ombQWDCSortAscending);
    const QString before = qw.MakeStatement();

    EXPECT_EQ(qw.ADOCon, nullptr);
    auto list = qw.OrderByElements();
    ASSERT_NE(list, nullptr);
    // The list is created on the first read and the same object is returned after that.
    EXPECT_EQ(qw.OrderByElements(), list) << "made once, on the first read";
    EXPECT_EQ(list->Count(), 0);
    auto first = list->Add(sqlQWDisplayColumnTypes::sqlQWTableColumn, id, ombqwDSSortDescending, "E.ID");
    auto second = list->Add(sqlQWDisplayColumnTypes::ombQWExpression, nullptr, ombQWDCSortAscending);
    ASSERT_EQ(list->Count(), 2);
    // Items are keyed without regard to case; the second item was added without a key.
    EXPECT_EQ(list->Item("e.id"), first);
    EXPECT_EQ(first->DisplayColumn(), id);
    EXPECT_EQ(first->SortOrder(), ombqwDSSortDescending);
    EXPECT_EQ(second->OrderByColumnType(), sqlQWDisplayColumnTypes::ombQWExpression);
    // Adding the key again throws and leaves the count unchanged.
    EXPECT_THROW(list->Add(sqlQWDisplayColumnTypes::sqlQWTableColumn, id, ombQWDCSortAscending, "E.ID"), OmbError);
    EXPECT_EQ(list->Count(), 2);
    list->Remove("E.ID");
    // Removing the first item moves the remaining one up to index 1.
    EXPECT_EQ(list->Item(1), second);

    // Neither the order-by list nor RecurseJoins changes the statement.
    qw.RecurseJoins(QVariant(), QString("E"), 1);
    EXPECT_EQ(qw.MakeStatement(), before);
    qw.setOrderByElements(nullptr);
    // After the list is set to null, the next read creates a fresh, empty one.
    EXPECT_EQ(qw.OrderByElements()->Count(), 0);

    // The two scoped enumerations keep the values of the type library.
    EXPECT_EQ(int(sqlQWDisplayColumnTypes::sqlQWTableColumn), 0);
    EXPECT_EQ(int(sqlQWDisplayColumnTypes::ombQWExpression), 1);
    EXPECT_EQ(int(ombQWTermEnums::ombQWTerm), 0);
    EXPECT_EQ(int(ombQWTermEnums::ombQWTableTableExpressionTerm), 3);
    EXPECT_EQ(ombQWTerm().TermType(), ombQWTermEnums::ombQWTerm);
}

TEST(ombQueryWizardTest, NamesThatAreNoOrdinaryIdentifiersAreDelimited)
{
    // Each name as the select list writes it after the alias T.
    const std::pair<QString, QString> cases[] = {
        { "ID", "T.ID" },
        { "cust_no", "T.cust_no" },
        { "Name", "T.Name" },
        { "CUST#", "T.CUST#" },
        { "CUST   ", "T.CUST" },
        { "CUST NO", "T.\"CUST NO\"" },
        { "order", "T.\"order\"" },
        { "ORDER", "T.\"ORDER\"" },
        { "Select", "T.\"Select\"" },
        { "1ST", "T.\"1ST\"" },
        { "a\"b", "T.\"a\"\"b\"" },
        { "x; drop table t", "T.\"x; drop table t\"" },
        { "\"Mixed Case\"", "T.\"Mixed Case\"" },
    };
    for (const auto &[name, expected] : cases) {
        ombQWDisplayColumn col;
        col.setDisplayColumnType(sqlQWDisplayColumnTypes::sqlQWTableColumn);
        col.setTableName("T");
        col.setObjectName(name);
        col.setColumnAlias(name);
        EXPECT_EQ(col.SQLText(), expected) << name.toStdString();
    }
}

TEST(ombQueryWizardTest, EveryClauseDelimitsTheNamesItWrites)
{
    ombQueryWizard qw;
    handTable(qw, "order", "MY LIB", "order", { "CUST NO", "group", "QTY" });
    handTable(qw, "C", "<DEFAULT>", "CUSTOMER", { "CUST NO", "NAME" });
    // The pairs name the columns by keys without the space, yet ON still writes the delimited
    // "CUST NO" columns.
    handJoin(qw, "C", "order", ombQWInnerJoin, { { "C.CUSTNO", "order.CUSTNO" } });
    qw.setGroupQuery(true);
    auto cols = qw.DisplayColumns();
    auto who = cols->AddDBColumn("C", "NAME");
    who->setGroupOperation(ombQWGroupBy);
    who->setSortOrder(ombQWDCSortAscending);
    auto grp = cols->AddDBColumn("order", "group");
    grp->setGroupOperation(ombQWGroupBy);
    grp->AddOrList("= 'A'");
    auto qty = cols->AddDBColumn("order", "QTY");
    qty->setGroupOperation(ombQWSum);
    qty->setColumnAlias("TOTAL QTY");
    qty->setSortOrder(ombqwDSSortDescending);
    qty->AddOrList("> 5");
    // Qualifier, table and alias are delimited in FROM, and the placeholder qualifier of C is
    // dropped. The break after the third select item is written even though nothing follows it.
    // WHERE, GROUP BY, HAVING and ORDER BY all delimit the names they write, including the alias
    // "TOTAL QTY".
    EXPECT_EQ(qw.MakeStatement(),
        "SELECT C.NAME, \"order\".\"group\", Sum(\"order\".QTY) AS \"TOTAL QTY\"" + CRLF + "\t" + CRLF
            + " FROM  (  CUSTOMER AS C " + "Inner Join  \"MY LIB\".\"order\" AS \"order\" " + CRLF
            + "\t\t ON ( C.\"CUST NO\"  =  " + "\"order\".\"CUST NO\"\t ) " + CRLF + " ) " + CRLF
            + " WHERE \"order\".\"group\"= 'A'" + CRLF + CRLF + "GROUP BY C.NAME, \"order\".\"group\"" + CRLF
            + " HAVING Sum(\"order\".QTY)> 5" + CRLF + "ORDER BY NAME ASC , \"TOTAL QTY\" DESC ");
}
