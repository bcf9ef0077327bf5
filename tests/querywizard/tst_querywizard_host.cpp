// The query model in AS/400 mode against the host stand-in: catalog loads and a
// generated grouped join run on the host.
#include "HostOdbcTest.h"
#include "OdbcExec.h"

#include <ombQueryWizard/ombQWErrors.h>
#include <ombQueryWizard/ombQueryWizard.h>

#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombRuntime/OmbError.h>

// Connects to the host through ODBC once per test and sets the model up for host naming before any
// catalog load.
class ombQueryWizardHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        // Returns before any connection is opened when the base fixture skipped or failed, which
        // leaves m_env null for TearDown.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_env = odbcenv::create();
        ASSERT_TRUE(m_env->Sql_Init());
        m_con = odbccon::create();
        ASSERT_TRUE(m_con->Connect(m_env, dsn(), user(), password())) << m_con->VBerr();
        // The model loads catalog columns through this connection; AS400Specific and the "."
        // separator choose host naming for the generated SQL.
        m_qw.MyConn = m_con;
        m_qw.AS400Specific = true;
        m_qw.SQLSepChar = ".";
    }
    void TearDown() override
    {
        if (m_env)
            m_env->Sql_End();
        // Every hourglass shown during catalog calls must have been taken down again, so the depth
        // is expected to be back at zero.
        EXPECT_EQ(odbcmodules::hourglassDepth(), 0);
    }

    std::shared_ptr<odbcenv> m_env;
    std::shared_ptr<odbccon> m_con;
    ombQueryWizard m_qw;
};

TEST_F(ombQueryWizardHostTest, CatalogLoadAndBadQualifier)
{
    QString alias = "C";
    // AddTable reads the columns from the catalog; Offset counts from 1, and columns can be looked
    // up by the key alias.column.
    m_qw.AddTable("CUSTOMER", "DEMOLIB", alias);
    auto c = m_qw.Objects()->Item("C");
    ASSERT_GE(c->Columns()->Count(), 5);
    EXPECT_EQ(c->Columns()->Item(1)->ColumnName, "CUST_NO");
    EXPECT_EQ(c->Columns()->Item(1)->Offset, 1);
    EXPECT_EQ(c->Columns()->Item("C.CREATED")->Length, 10);

    QString other = "X";
    try {
        // The placeholder qualifier is unknown to the host catalog, so AddTable must throw
        // BadTable and add no object, leaving the count at 1.
        m_qw.AddTable("CUSTOMER", "<DEFAULT>", other);
        FAIL() << "a qualifier the catalog does not know was accepted";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), ombQWErrors::BadTable);
    }
    EXPECT_EQ(m_qw.Objects()->Count(), 1);
}

TEST_F(ombQueryWizardHostTest, GroupedJoinRunsOnTheHost)
{
    QString c = "C";
    QString o = "O";
    m_qw.AddTable("CUSTOMER", "DEMOLIB", c);
    m_qw.AddTable("ORDERS", "DEMOLIB", o);
    auto j = std::make_shared<ombQWJoin>();
    j->setSourceObject(m_qw.Objects()->Item("C"));
    j->setTargetObject(m_qw.Objects()->Item("O"));
    // The pair is looked up by alias.column keys, unlike the positional lookups used in other
    // tests.
    j->Add(m_qw.Objects()->Item("C")->Columns()->Item("C.CUST_NO"),
        m_qw.Objects()->Item("O")->Columns()->Item("O.CUST_NO"), ombQWLinkTypeEqual);
    m_qw.AddJoin(j);
    m_qw.setGroupQuery(true);
    auto cols = m_qw.DisplayColumns();
    auto name = cols->AddDBColumn("C", "CUST_NAME");
    name->setGroupOperation(ombQWGroupBy);
    name->setSortOrder(ombQWDCSortAscending);
    auto count = cols->AddDBColumn("O", "ORDER_NO");
    count->setGroupOperation(ombQWCount);
    count->AddOrList("> 0");
    // Hidden and aggregated: its condition must reach HAVING, or the host refuses it.
    auto hidden = cols->AddDBColumn("O", "TOTAL");
    hidden->setGroupOperation(ombQWMax);
    hidden->setShow(false);
    hidden->AddOrList(">= 0");

    const QString sql = m_qw.MakeStatement();
    // The statement is run on a separate connection built from the connection string, not on the
    // model's own connection.
    OdbcExec exec(connectionString());
    const auto rows = exec.query(sql);
    ASSERT_TRUE(exec.lastError().isEmpty()) << sql.toStdString() << exec.lastError().toStdString();
    // Two customer groups are expected, and sorting by name puts Acme Tools first, with two
    // orders.
    ASSERT_EQ(rows.size(), 2) << sql.toStdString();
    EXPECT_EQ(rows[0][0].toString(), "Acme Tools");
    EXPECT_EQ(rows[0][1].toInt(), 2);
    EXPECT_EQ(rows[1][1].toInt(), 1);
}
