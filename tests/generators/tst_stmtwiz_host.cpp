// The statement wizard in AS/400 mode against the host stand-in: the library's
// tables and columns from the host catalog, the parameters derived by the
// host's driver, and a generated statement that runs.
#include "CatalogModel.h"
#include "HostSessionTest.h"
#include "ScriptedUserPrompt.h"
#include "tst_stmtwiz_driver.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace {

class InsUpdDelWizHostTest : public HostSessionTest, public InsUpdDelWizDriver
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // When the base setup skips the test or fails fatally there is no host session, so nothing
        // below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The catalog is reset here and again in TearDown, so each test reads the host catalog
        // afresh.
        CatalogModel::Reset();
        session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 0xFFFFFF;
            o.RowColor2 = 0xF0FFF0;
        });
        // Only the test that runs the generated insert uses this connection; it rolls back
        // whatever it writes.
        con = openMainConnection();
    }
    void TearDown() override
    {
        // Deleting the wizard turns the QPointer null, so the driver's destructor, which runs
        // after this, deletes nothing more.
        delete w.data();
        CatalogModel::Reset();
        HostSessionTest::TearDown();
    }
    // Brings a wizard of the given command to the step after the table: it picks library DEMOLIB,
    // refreshes the table list, makes the table's row current and presses Next. The closing check
    // requires the error window to be empty.
    void walkToColumns(CommandId command, const QString &table)
    {
        ASSERT_NE(open(command), nullptr);
        QComboBox *libs = child<QComboBox>("comboLibList");
        const int index = libs->findText("DEMOLIB");
        ASSERT_GE(index, 0);
        libs->setCurrentIndex(index);
        click("cmdRefreshTableList");
        // findRow searches from row 1 and returns -1 when no row matches, so a row above 0 means
        // the table was listed.
        const int row = findRow("TableList", table);
        ASSERT_GT(row, 0) << table.toStdString();
        // The row is only made current, without a click event, before Next is pressed.
        grid("TableList")->setRow(row);
        click("Nextcmd");
        ASSERT_EQ(errorDescription(), "");
    }

    ScriptedUserPrompt prompt;
    AdoConnectionPtr con;
};

} // namespace

TEST_F(InsUpdDelWizHostTest, ColumnInfoAndParameterLinesFromTheHostCatalog)
{
    walkToColumns(CommandId::ShowInsertWizard, "CUSTOMER");
    EXPECT_EQ(child<QCheckBox>("chkPhysicalFiles")->text(), "Physical Files");
    EXPECT_EQ(child<QCheckBox>("chkDDSLogicals")->text(), "DDS Logicals");
    EXPECT_EQ(gridColumn("ColumnList"),
        QStringList({ "CUST_NO", "CUST_NAME", "CITY", "COUNTRY", "CREDIT_LIMIT", "CREATED" }));
    // Index 1 is CUST_NAME, the second column listed; its type text is trimmed because the catalog
    // may pad it.
    const QList<InsUpdDelWizText::ColumnInfo> &info = w->ColumnInfo();
    ASSERT_EQ(info.size(), 6);
    EXPECT_EQ(info.at(1).dataType.toString().trimmed(), "VARCHAR");
    EXPECT_EQ(info.at(1).characterMaximumLength.toInt(), 40);
    EXPECT_EQ(info.at(1).isNullable, "N");

    // Chosen in an order other than the table's, so the parameter lines and the column list must
    // follow the order of choosing.
    choose({ "CUST_NAME", "CITY", "CREDIT_LIMIT", "CREATED", "CUST_NO" });
    QStringList lines;
    // Character types carry their length as a fourth argument; the decimal, date and integer lines
    // have none.
    w->make_parms(lines);
    const QString head = "adoCmd1.Parameters.Append adoCmd1.CreateParameter(";
    EXPECT_EQ(lines,
        QStringList({ head + "\"CUST_NAME\",adVarChar,adParamInput,40)", head + "\"CITY\",adChar,adParamInput,20)",
            head + "\"CREDIT_LIMIT\",adDecimal,adParamInput)", head + "\"CREATED\",adDBDate,adParamInput)",
            head + "\"CUST_NO\",adInteger,adParamInput)" }));
    EXPECT_EQ(w->CreateInsertStatement(),
        "INSERT INTO DEMOLIB.CUSTOMER\r\n\t ( CUST_NAME, CITY, CREDIT_LIMIT, CREATED, CUST_NO ) \r\n\tVALUES ( ?, ?, "
        "?, ?, ? )\r\n");
}

TEST_F(InsUpdDelWizHostTest, GeneratedInsertRunsWithTheDerivedParameters)
{
    walkToColumns(CommandId::ShowInsertWizard, "PRODUCT");
    // The expected statement then holds all three columns of PRODUCT, though none was chosen one
    // by one.
    click("Command3");
    click("Nextcmd");
    click("GenerateInsertCode");
    ASSERT_EQ(errorDescription(), "");
    // 80 characters or more: assigned in pieces cut at a blank.
    EXPECT_TRUE(
        code().contains("DIM STMT AS String\r\nSTMT = \"\"\r\nSTMT = STMT & \"INSERT INTO DEMOLIB.PRODUCT      ( "
                        "PROD_NO, DESCR, PRICE )      VALUES ( ?, ?, ? \"\r\nSTMT = STMT & \") \"\r\n\r\n"))
        << code().toStdString();
    // Every column of the insert gets its own value line, named by the column.
    for (const char *name : { "PROD_NO", "DESCR", "PRICE" })
        EXPECT_TRUE(code().contains(QStringLiteral("adoCmd1.Parameters(\"%1\").Value = <parmvalue>").arg(name)));
    screenshot("stmtwiz_host_insert");

    // The statement as generated, with values bound, inserts the row.
    con->BeginTrans();
    // The statement from the wizard is run unchanged, and the provider derives its parameters
    // through Refresh: one for each of the three markers.
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(con);
    cmd->setCommandText(w->CreateInsertStatement());
    cmd->Parameters().Refresh();
    ASSERT_EQ(cmd->Parameters().Count(), 3);
    cmd->Parameters().Item(0).setValue(QStringLiteral("WIZ-0001"));
    // Quotes in a bound value are data, and the select below must return them exactly as given.
    cmd->Parameters().Item(1).setValue(QStringLiteral("It's a \"test\""));
    cmd->Parameters().Item(2).setValue(12.5);
    long affected = 0;
    cmd->Execute(&affected);
    EXPECT_EQ(affected, 1);
    // BeginTrans before the insert and RollbackTrans at the end keep the row out of
    // DEMOLIB.PRODUCT after the test.
    const AdoRecordsetPtr rs = con->Execute("select descr from demolib.product where prod_no = 'WIZ-0001'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields().Item(0).Value().toString(), "It's a \"test\"");
    rs->Close();
    con->RollbackTrans();
}

TEST_F(InsUpdDelWizHostTest, UpdateDerivesEveryMarkerAndReportsAnInvalidWhere)
{
    walkToColumns(CommandId::ShowUpdateWizard, "CUSTOMER");
    choose({ "CUST_NAME", "CITY" });
    click("Nextcmd");
    editor("WhereClause")->setText("CUST_NO = ?");
    click("Nextcmd");
    // Two presses of Next from the columns step reach page 4, the page that generates code.
    EXPECT_EQ(w->WizPage(), 4);
    click("GenerateInsertCode");
    ASSERT_EQ(errorDescription(), "");
    // Two chosen columns plus the one marker in the WHERE make three parameters, P0 to P2, and no
    // P3.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(code().contains(QStringLiteral("adoCmd1.Parameters(\"P%1\").Attributes = ").arg(i)));
    EXPECT_FALSE(code().contains("\"P3\""));

    click("Prevcmd");
    // The doubled "=" is meant to be rejected when the provider checks the statement.
    editor("WhereClause")->setText("CUST_NO = = ?");
    click("Nextcmd");
    click("GenerateInsertCode");
    // A rejected statement shows the error window with this operation and a fixed opening
    // sentence, followed by the provider's own description.
    EXPECT_EQ(errorOperation(), "Statement Generator Error");
    EXPECT_TRUE(errorDescription().startsWith(
        "The statement is invalid.  I have placed it into the box.  Here is the error: "));
    EXPECT_GT(errorDescription().size(), 80) << "the provider's description follows";
    // On that error the code box holds the bare statement and switches to SQL highlighting.
    EXPECT_EQ(code(), w->CreateUpdateStatement());
    EXPECT_EQ(editor("InsertCodeText")->languageName(), "SQL");
    screenshot("stmtwiz_host_update_error");
}

TEST_F(InsUpdDelWizHostTest, DeleteWalkOnTheHost)
{
    walkToColumns(CommandId::ShowDeleteWizard, "ORDER_LINE");
    // With no columns to choose, the delete wizard goes from the table step straight to page 3,
    // the WHERE page.
    EXPECT_EQ(w->WizPage(), 3);
    const int row = findRow("WhereColumnList", "LINE_NO");
    ASSERT_GT(row, 0);
    clickRow("WhereColumnList", row);
    QListWidget *relations = child<QListWidget>("WhereRelations");
    // Going by the expected statement, the first relation adds " = " after the column that was
    // clicked.
    emit relations->itemClicked(relations->item(0));
    editor("WhereClause")->append("?");
    click("Nextcmd");
    child<QRadioButton>("InsertGenOption2")->setChecked(true);
    click("GenerateInsertCode");
    // Generating the delete must ask the user nothing.
    EXPECT_TRUE(prompt.questions().isEmpty());
    EXPECT_EQ(w->CreateDeleteStatement(), "DELETE FROM DEMOLIB.ORDER_LINE\r\n\t WHERE  LINE_NO  = ?");
    EXPECT_TRUE(code().contains("adoCmd1.commandtext = STMT \r\n")) << code().toStdString();
    EXPECT_TRUE(code().contains("adoCmd1.Parameters(\"P0\").Value = <parmvalue>"));
}
