// Column loads of the query model against the SQLite ODBC driver.
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"

#include <ombQueryWizard/ombQWErrors.h>
#include <ombQueryWizard/ombQueryWizard.h>

#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombRuntime/OmbError.h>

class ombQueryWizardSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        OdbcExec exec(connectionString());
        ASSERT_TRUE(exec.connected()) << exec.lastError().toStdString();
        ASSERT_TRUE(exec.exec("create table cust (id integer, name varchar(30), born date, paid decimal(9,2))"));
        ASSERT_TRUE(exec.exec("create table ord (id integer, cust integer, total decimal(9,2))"));
        ASSERT_TRUE(exec.exec("insert into cust values (1, 'Ann', '1990-01-02', 10.5), (2, 'Bob', null, 2000)"));
        ASSERT_TRUE(exec.exec("insert into ord values (10, 1, 5), (11, 1, 7), (12, 2, 9)"));
        m_env = odbcenv::create();
        ASSERT_TRUE(m_env->Sql_Init());
        m_con = odbccon::create();
        ASSERT_TRUE(m_con->Connect(m_env, dsn(), QString(), QString())) << m_con->VBerr();
        m_qw.MyConn = m_con;
        m_qw.AS400Specific = false;
        m_qw.SQLSepChar = ".";
    }
    void TearDown() override
    {
        EXPECT_EQ(odbcmodules::hourglassDepth(), 0);
        m_env->Sql_End();
        SqliteOdbcTest::TearDown();
    }
    OmbError failureOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const OmbError &e) {
            return e;
        }
        return OmbError(0, {}, {});
    }

    std::shared_ptr<odbcenv> m_env;
    std::shared_ptr<odbccon> m_con;
    ombQueryWizard m_qw;
};

TEST_F(ombQueryWizardSqliteTest, TablesLoadTheirColumnsUnderUniqueAliases)
{
    QString alias = "C";
    m_qw.AddTable("cust", "<DEFAULT>", alias);
    EXPECT_EQ(alias, "C");
    auto c = m_qw.Objects()->Item("C");
    ASSERT_EQ(c->Columns()->Count(), 4);
    EXPECT_EQ(c->Columns()->Item("C.name")->Offset, 2);
    EXPECT_EQ(c->Columns()->Item(1)->TableAlias, "C");
    // A generic-mode date is an ODBC date (ADO 7) and keeps the catalog's size.
    EXPECT_EQ(c->Columns()->Item("C.born")->ColumnType, 7);
    EXPECT_EQ(c->Columns()->Item("C.name")->Length, 30);
    EXPECT_EQ(c->Columns()->Item("C.name")->ColumnTypeText(), "VARCHAR");

    QString again;
    m_qw.AddTable("cust", "<DEFAULT>", again);
    EXPECT_EQ(again, "cust");
    QString third = "cust";
    m_qw.AddTable("cust", "<DEFAULT>", third);
    EXPECT_EQ(third, "cust_2");
    EXPECT_EQ(m_qw.Objects()->Count(), 3);

    // An alias the user already gave in the numbered form is not taken twice.
    QString numbered = "cust_4";
    m_qw.AddTable("ord", "<DEFAULT>", numbered);
    QString fourth = "cust";
    m_qw.AddTable("cust", "<DEFAULT>", fourth);
    EXPECT_EQ(fourth, "cust_5");
    EXPECT_EQ(m_qw.Objects()->Count(), 5);
}

TEST_F(ombQueryWizardSqliteTest, TheDefaultLibraryNamesTheTableAloneAndADateCriterionRuns)
{
    // The catalog lists a source without schemas under "<Default>", which the
    // add-table dialog passes in capitals; neither form reaches the statement.
    for (const char *qualifier : { "<DEFAULT>", "<Default>", "" }) {
        ombQueryWizard qw;
        qw.MyConn = m_con;
        qw.SQLSepChar = ".";
        QString alias = "C";
        qw.AddTable("cust", qualifier, alias);
        qw.DisplayColumns()->AddDBColumn("C", "name");
        qw.DisplayColumns()->AddDBColumn("C", "born")->AddOrList(">= '1990-01-01'");
        const QString sql = qw.MakeStatement();
        EXPECT_TRUE(sql.contains(" FROM  cust AS C")) << sql.toStdString();
        EXPECT_FALSE(sql.contains('<')) << sql.toStdString();
        OdbcExec exec(connectionString());
        const auto rows = exec.query(sql);
        ASSERT_TRUE(exec.lastError().isEmpty()) << sql.toStdString() << exec.lastError().toStdString();
        ASSERT_EQ(rows.size(), 1) << sql.toStdString();
        EXPECT_EQ(rows[0][0].toString(), "Ann");
    }
}

TEST_F(ombQueryWizardSqliteTest, LoadFailuresAddNothing)
{
    QString alias = "X";
    OmbError e = failureOf([&] { m_qw.AddTable("no_such_table", "<DEFAULT>", alias); });
    EXPECT_EQ(e.number(), ombQWErrors::BadTable);
    EXPECT_EQ(e.source(), "TABLE");
    EXPECT_EQ(e.description(), "The table name or qualifier is not valid!");

    QString q = "Q";
    e = failureOf([&] { m_qw.AddQuery(q, "select id, 2 from cust"); });
    EXPECT_EQ(e.number(), ombQWErrors::ColumnsPrepare);
    EXPECT_EQ(e.description(),
        "Column 2 has an invalid alias of 2. Please edit the query and give that column a valid alias using the AS "
        "clause.");

    e = failureOf([&] { m_qw.AddQuery(q, "select id from no_such_table"); });
    EXPECT_EQ(e.number(), ombQWErrors::SqlPrepare);
    EXPECT_EQ(e.source(), "SQLPREPARE");
    EXPECT_FALSE(e.description().isEmpty());
    EXPECT_EQ(m_qw.Objects()->Count(), 0);

    // Nor is an alias given back for a refused name: the caller's stays as it was.
    QString none;
    failureOf([&] { m_qw.AddTable("no_such_table", "<DEFAULT>", none); });
    EXPECT_EQ(none, "");
    EXPECT_EQ(alias, "X");
    m_qw.AddTable("cust", "<DEFAULT>", none);
    EXPECT_EQ(none, "cust");
}

TEST_F(ombQueryWizardSqliteTest, GeneratedJoinRunsOnTheServer)
{
    QString c = "C";
    QString o = "O";
    m_qw.AddTable("cust", "main", c);
    m_qw.AddTable("ord", "main", o);
    QString q = "BIG";
    m_qw.AddQuery(q, "select cust as cid, total as amount from ord where total > 6");
    ASSERT_EQ(m_qw.Objects()->Item("BIG")->Columns()->Count(), 2);

    auto j = std::make_shared<ombQWJoin>();
    j->setSourceObject(m_qw.Objects()->Item("C"));
    j->setTargetObject(m_qw.Objects()->Item("O"));
    j->Add(m_qw.Objects()->Item("C")->Columns()->Item("C.id"), m_qw.Objects()->Item("O")->Columns()->Item("O.cust"),
        ombQWLinkTypeEqual);
    m_qw.AddJoin(j);
    auto j2 = std::make_shared<ombQWJoin>();
    j2->setSourceObject(m_qw.Objects()->Item("C & O"));
    j2->setTargetObject(m_qw.Objects()->Item("BIG"));
    j2->Add(m_qw.Objects()->Item("C")->Columns()->Item("C.id"), m_qw.Objects()->Item("BIG")->Columns()->Item("BIG.cid"),
        ombQWLinkTypeEqual);
    m_qw.AddJoin(j2);

    auto cols = m_qw.DisplayColumns();
    cols->AddDBColumn("C", "name")->setSortOrder(ombQWDCSortAscending);
    auto id = cols->AddDBColumn("O", "id");
    id->AddOrList("= 11");
    id->AddOrList("= 12");
    cols->AddDBColumn("BIG", "amount");

    const QString sql = m_qw.MakeStatement();
    OdbcExec exec(connectionString());
    const auto rows = exec.query(sql);
    ASSERT_TRUE(exec.lastError().isEmpty()) << sql.toStdString() << exec.lastError().toStdString();
    ASSERT_EQ(rows.size(), 2) << sql.toStdString();
    EXPECT_EQ(rows[0][0].toString(), "Ann");
    EXPECT_EQ(rows[0][1].toInt(), 11);
    EXPECT_EQ(rows[0][2].toInt(), 7);
    EXPECT_EQ(rows[1][0].toString(), "Bob");
    EXPECT_EQ(rows[1][2].toInt(), 9);
}

TEST_F(ombQueryWizardSqliteTest, NamesWithBlanksAndReservedWordsRunOnTheServer)
{
    OdbcExec exec(connectionString());
    ASSERT_TRUE(exec.execAll({ "create table \"order\" (\"CUST NO\" integer, \"order\" integer, qty integer)",
        "insert into \"order\" values (1, 100, 3), (1, 101, 4), (2, 102, 8)" }))
        << exec.lastError().toStdString();

    // The source's tables are named alone: the catalog's "<DEFAULT>" library
    // is no schema. The alias defaults to the reserved table name.
    QString c = "C";
    m_qw.AddTable("cust", "<DEFAULT>", c);
    QString o;
    m_qw.AddTable("order", "<DEFAULT>", o);
    ASSERT_EQ(o, "order");
    auto orders = m_qw.Objects()->Item("order");
    ASSERT_EQ(orders->Columns()->Count(), 3);
    auto j = std::make_shared<ombQWJoin>();
    j->setSourceObject(m_qw.Objects()->Item("C"));
    j->setTargetObject(orders);
    j->Add(m_qw.Objects()->Item("C")->Columns()->Item("C.id"), orders->Columns()->Item("order.CUSTNO"),
        ombQWLinkTypeEqual);
    m_qw.AddJoin(j);

    auto cols = m_qw.DisplayColumns();
    cols->AddDBColumn("C", "name")->setSortOrder(ombQWDCSortAscending);
    auto custNo = cols->AddDBColumn("order", "CUST NO");
    custNo->AddOrList("= 1");
    custNo->AddOrList("= 2");
    auto number = cols->AddDBColumn("order", "order");
    number->setSortOrder(ombqwDSSortDescending);
    number->AddOrList("> 100");
    number->setColumnAlias("ORDER NO");

    const QString sql = m_qw.MakeStatement();
    EXPECT_FALSE(sql.contains("<DEFAULT>", Qt::CaseInsensitive)) << sql.toStdString();
    auto rows = exec.query(sql);
    ASSERT_TRUE(exec.lastError().isEmpty()) << sql.toStdString() << "\n" << exec.lastError().toStdString();
    ASSERT_EQ(rows.size(), 2) << sql.toStdString();
    EXPECT_EQ(rows[0][0].toString(), "Ann");
    EXPECT_EQ(rows[0][1].toInt(), 1);
    EXPECT_EQ(rows[0][2].toInt(), 101);
    EXPECT_EQ(rows[1][0].toString(), "Bob");
    EXPECT_EQ(rows[1][2].toInt(), 102);

    // Grouped: the sum of a reserved-word column under an alias with a blank.
    m_qw.setGroupQuery(true);
    auto fresh = std::make_shared<ombQWDisplayColumns>();
    m_qw.setDisplayColumns(fresh);
    auto who = fresh->AddDBColumn("C", "name");
    who->setGroupOperation(ombQWGroupBy);
    who->setSortOrder(ombQWDCSortAscending);
    auto total = fresh->AddDBColumn("order", "qty");
    total->setGroupOperation(ombQWSum);
    total->setColumnAlias("TOTAL QTY");
    total->AddOrList("> 5");
    const QString grouped = m_qw.MakeStatement();
    rows = exec.query(grouped);
    ASSERT_TRUE(exec.lastError().isEmpty()) << grouped.toStdString() << "\n" << exec.lastError().toStdString();
    ASSERT_EQ(rows.size(), 2) << grouped.toStdString();
    EXPECT_EQ(rows[0][0].toString(), "Ann");
    EXPECT_EQ(rows[0][1].toInt(), 7);
    EXPECT_EQ(rows[1][1].toInt(), 8);
}
