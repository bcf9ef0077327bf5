// The statement wizard walked through its pages offscreen in generic ODBC mode,
// on SQLite, whose catalog keeps every table in the library "<Default>".
#include "CatalogModel.h"
#include "InsUpdDelWizWhere.h"
#include "ModalHelpers.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SqliteOdbcTest.h"
#include "tst_stmtwiz_driver.h"
#include <ombRuntime/AdoConnection.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Fixture combining the SQLite ODBC base with the wizard driver; each test starts with three new
// tables and uses the driver's helpers (open, click, grid, chosen, code) on the wizard held in w.
class InsUpdDelWizTest : public SqliteOdbcTest, public InsUpdDelWizDriver
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the session and connectionString() exist before anything
        // below uses them.
        SqliteOdbcTest::SetUp();
        // The catalog model is reset both here and in TearDown, so each test starts and ends with
        // it in its reset state.
        CatalogModel::Reset();
        // Non-AS400 mode is the one whose captions ("System Views", "Synonyms") the first test
        // checks.
        session->setAS400SpecificMode(false);
        session->setCatalogSeparator(QStringLiteral("."));
        session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 0xFFFFFF;
            o.RowColor2 = 0xF0FFF0;
        });
        // The tables are created through the same connection that was just made the session's main
        // one, so they exist before any wizard lists them.
        con = AdoConnection::create();
        con->Open(connectionString());
        session->setMainConnection(con);
        con->Execute(QStringLiteral("create table customer (cust_no integer not null primary key, "
                                    "cust_name varchar(40) not null, city char(20), credit numeric(11,2))"));
        con->Execute(QStringLiteral("create table orders (order_no integer, cust_no integer, placed date)"));
        // The spaces in "odd table" and "first name" make the generated statements quote them. The
        // city column is shared with customer, which lets a test check which chosen columns
        // survive a change of table.
        con->Execute(QStringLiteral("create table \"odd table\" (\"first name\" varchar(10), city varchar(20))"));
    }
    void TearDown() override
    {
        // w is a guarded pointer: if the wizard has already deleted itself, data() is null and the
        // delete does nothing. The wizard goes before the main connection is cleared.
        delete w.data();
        CatalogModel::Reset();
        session->setMainConnection(nullptr);
        // Close is called only when State() reports a nonzero state.
        if (con->State())
            con->Close();
        SqliteOdbcTest::TearDown();
    }
    // Lists the tables of the one library and makes the named one current.
    void chooseTable(const QString &name)
    {
        // Only Refresh fills the table list; choosing a library alone lists nothing.
        click("cmdRefreshTableList");
        const int row = findRow("TableList", name);
        // Row 0 is the heading row, so a found table is at row 1 or later.
        ASSERT_GT(row, 0) << name.toStdString();
        grid("TableList")->setRow(row);
    }

    ScopedSession session;
    // Stands in for user questions: tests set its next answer with answer() and read the questions
    // asked back from questions().
    ScriptedUserPrompt prompt;
    AdoConnectionPtr con;
};

} // namespace

TEST_F(InsUpdDelWizTest, OpensOnTheTablePageWithTheGenericKindCaptions)
{
    ASSERT_NE(open(CommandId::ShowInsertWizard), nullptr);
    EXPECT_EQ(w->WizType(), InsUpdDelWizText::Insert);
    EXPECT_EQ(w->WizPage(), 1);
    EXPECT_EQ(w->windowTitle(), "Statement Wizard!");
    EXPECT_TRUE(page("TableListFrame")->isVisible());
    EXPECT_FALSE(page("ColumnListFrame")->isVisible());
    EXPECT_FALSE(child<QPushButton>("Prevcmd")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Finishcmd")->isEnabled());
    EXPECT_EQ(child<QCheckBox>("chkPhysicalFiles")->text(), "System Views");
    EXPECT_EQ(child<QCheckBox>("chkDDSLogicals")->text(), "Synonyms");
    EXPECT_EQ(child<QComboBox>("comboLibList")->currentText(), "<Default>");
    // Choosing a library lists nothing: only Refresh/Filter does.
    EXPECT_EQ(grid("TableList")->rows(), 1);

    // Next with no table chosen reports an input error and stays on page 1.
    click("Nextcmd");
    EXPECT_EQ(errorDescription(), "Please select a table before selecting the next button");
    EXPECT_EQ(errorOperation(), "Input Error");
    EXPECT_EQ(w->WizPage(), 1);

    click("cmdRefreshTableList");
    // After Refresh the first data row (row 1) is current.
    EXPECT_EQ(gridColumn("TableList"), QStringList({ "customer", "orders", "odd table" }));
    EXPECT_EQ(grid("TableList")->row(), 1);
    screenshot("stmtwiz_tables");

    // A filter that matches nothing leaves the heading row only.
    child<QLineEdit>("txtTableFilter")->setText("zzz");
    // The filter "zzz" matches no table, so only the heading row is left.
    click("cmdRefreshTableList");
    EXPECT_EQ(grid("TableList")->rows(), 1);
    // Clearing the error first makes the check below see only what this Next reports.
    clearError();
    click("Nextcmd");
    EXPECT_EQ(errorDescription(), "Please select a table before selecting the next button");
}

TEST_F(InsUpdDelWizTest, EachToolsCommandOpensANewWizardOfItsKind)
{
    // Each pair is a tools command and the wizard kind it should open.
    const QPair<CommandId, int> cases[] = { { CommandId::ShowInsertWizard, InsUpdDelWizText::Insert },
        { CommandId::ShowUpdateWizard, InsUpdDelWizText::Update },
        { CommandId::ShowDeleteWizard, InsUpdDelWizText::Delete } };
    QList<QPointer<InsUpdDelWiz>> opened;
    for (const auto &[command, kind] : cases) {
        ASSERT_NE(open(command), nullptr);
        EXPECT_TRUE(Commands::available(command));
        EXPECT_EQ(w->WizType(), kind);
        // w is compared against every window opened so far, so a reused window fails here.
        EXPECT_FALSE(opened.contains(w)) << "a new window per use";
        opened << w;
    }
    // TearDown deletes only the last window in w; the earlier ones are deleted here. w is among
    // them, so TearDown's delete then finds a null pointer.
    for (const QPointer<InsUpdDelWiz> &wiz : opened)
        delete wiz.data();
}

TEST_F(InsUpdDelWizTest, InsertWalkChoosesColumnsAndGeneratesCode)
{
    open(CommandId::ShowInsertWizard);
    chooseTable("customer");
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 2);
    EXPECT_EQ(w->windowTitle(), "Statement Wizard - Choose Columns");
    EXPECT_TRUE(page("ColumnListFrame")->isVisible());
    EXPECT_EQ(gridColumn("ColumnList"), QStringList({ "cust_no", "cust_name", "city", "credit" }));
    // ColumnInfo holds one entry per column of the table in table order, so index 1 is cust_name.
    ASSERT_EQ(w->ColumnInfo().size(), 4);
    EXPECT_EQ(w->ColumnInfo().at(1).columnName, "cust_name");

    click("Nextcmd");
    EXPECT_EQ(errorDescription(), "No columns selected!");
    EXPECT_EQ(w->WizPage(), 2);

    // The chosen list keeps the order of choosing, not table order: city before cust_no.
    choose({ "city", "cust_no" });
    EXPECT_EQ(chosen(), QStringList({ "city", "cust_no" }));
    clearError();
    // A single click on a column already chosen reports an error and adds nothing.
    clickRow("ColumnList", findRow("ColumnList", "city"));
    EXPECT_EQ(errorDescription(), "Column already selected.");
    // A double-click chooses a column once and says nothing.
    clearError();
    doubleClickRow("ColumnList", findRow("ColumnList", "credit"));
    EXPECT_EQ(errorDescription(), "");
    EXPECT_EQ(chosen(), QStringList({ "city", "cust_no", "credit" }));
    // Clicking a chosen entry removes it.
    QListWidget *list = child<QListWidget>("ColSelectedList");
    // Item 2 is credit, the third entry chosen.
    emit list->itemClicked(list->item(2));
    EXPECT_EQ(chosen(), QStringList({ "city", "cust_no" }));
    screenshot("stmtwiz_columns");

    // Columns appear in chosen order with one ? per column, lines joined by "\r\n\t".
    EXPECT_EQ(w->CreateInsertStatement(), "INSERT INTO customer\r\n\t ( city, cust_no ) \r\n\tVALUES ( ?, ? )\r\n");
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 3);
    EXPECT_EQ(w->windowTitle(), "Statement Wizard - Insert Statement Generator");
    EXPECT_TRUE(page("InsertGeneratorFrame")->isVisible());
    // On the last page Next is disabled and Finish enabled; the code box stays empty until
    // Generate is clicked.
    EXPECT_FALSE(child<QPushButton>("Nextcmd")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Finishcmd")->isEnabled());
    EXPECT_EQ(code(), "");

    // The default option produces code for a Basic editor, with one parameter per chosen column.
    click("GenerateInsertCode");
    EXPECT_EQ(errorDescription(), "");
    EXPECT_EQ(editor("InsertCodeText")->languageName(), "Basic");
    EXPECT_TRUE(code().startsWith("set adoCon1 = server.createobject(\"ADODB.Connection\") \r\n"))
        << code().toStdString();
    EXPECT_TRUE(code().contains("\tadoCmd1.CreateParameter(\"city\","));
    EXPECT_TRUE(code().contains("adoCmd1.Parameters(\"cust_no\").Value = <parmvalue>"));

    click("cmdInsertCopyCode");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code());

    // Option 3 outputs the statement itself and switches the editor to SQL.
    child<QRadioButton>("InsertGenOption3")->setChecked(true);
    click("GenerateInsertCode");
    EXPECT_EQ(code(), w->CreateInsertStatement());
    EXPECT_EQ(editor("InsertCodeText")->languageName(), "SQL");
    screenshot("stmtwiz_generator");

    // Back and forth empties the generated code and keeps the choices.
    click("Prevcmd");
    EXPECT_EQ(w->WizPage(), 2);
    EXPECT_TRUE(child<QPushButton>("Nextcmd")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Finishcmd")->isEnabled());
    click("Nextcmd");
    EXPECT_EQ(code(), "");
    EXPECT_EQ(chosen(), QStringList({ "city", "cust_no" }));

    click("Finishcmd");
    // Events are processed so that a deferred deletion can run; the check then accepts either a
    // deleted or a hidden window.
    QApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
}

TEST_F(InsUpdDelWizTest, AnotherTableKeepsOnlyTheChosenColumnsItHas)
{
    open(CommandId::ShowUpdateWizard);
    chooseTable("customer");
    click("Nextcmd");
    // Command3 chooses every column of the table.
    click("Command3");
    EXPECT_EQ(chosen(), QStringList({ "cust_no", "cust_name", "city", "credit" }));
    click("Prevcmd");
    EXPECT_EQ(w->windowTitle(), "Statement Wizard - Choose Table");
    grid("TableList")->setRow(findRow("TableList", "odd table"));
    click("Nextcmd");
    EXPECT_EQ(gridColumn("ColumnList"), QStringList({ "first name", "city" }));
    // Of the four chosen customer columns only city also exists in "odd table", so only it is
    // kept.
    EXPECT_EQ(chosen(), QStringList({ "city" })) << "columns of the former table are not kept";
    // Command4 empties the chosen list.
    click("Command4");
    EXPECT_TRUE(chosen().isEmpty());

    // Select All under a filter chooses exactly the shown columns.
    child<QLineEdit>("txtColumnFilter")->setText("NAME");
    // "NAME" matches "first name", so the filter ignores case.
    click("cmdRefreshColumns");
    click("Command3");
    EXPECT_EQ(chosen(), QStringList({ "first name" }));
    EXPECT_EQ(w->CreateUpdateStatement(), "UPDATE \"odd table\" SET \"first name\" = ? \r\n");
}

TEST_F(InsUpdDelWizTest, UpdateWhereClauseFromThePickLists)
{
    open(CommandId::ShowUpdateWizard);
    chooseTable("customer");
    click("Nextcmd");
    choose({ "cust_name", "city" });
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 3);
    EXPECT_EQ(w->windowTitle(), "Statement Wizard - Where Clause");
    EXPECT_TRUE(page("WhereFrame")->isVisible());
    // The where page lists every column of the table, not only the chosen ones.
    EXPECT_EQ(gridColumn("WhereColumnList"), QStringList({ "cust_no", "cust_name", "city", "credit" }));

    // The where page's own filter.
    child<QLineEdit>("txtWhereColumnFilter")->setText("CUST");
    // "CUST" keeps cust_no and cust_name; clearing the filter brings back all four plus the
    // heading row (5 rows).
    click("cmdFilterWhere");
    EXPECT_EQ(gridColumn("WhereColumnList"), QStringList({ "cust_no", "cust_name" }));
    child<QLineEdit>("txtWhereColumnFilter")->clear();
    click("cmdFilterWhere");
    EXPECT_EQ(grid("WhereColumnList")->rows(), 5);

    CodeEditor *where = editor("WhereClause");
    // A click on column row 1 inserts the column name with a space on each side.
    clickRow("WhereColumnList", 1);
    EXPECT_EQ(where->text(), " cust_no ");
    QListWidget *relations = child<QListWidget>("WhereRelations");
    ASSERT_EQ(relations->count(), 18);
    emit relations->itemClicked(relations->item(8));
    EXPECT_EQ(where->text(), " cust_no  Between  (X AND Y)  ");
    // After an insertion the caret sits at the end of the inserted text.
    EXPECT_EQ(where->caretColumn(), int(where->text().size()));
    // A double-click inserts once.
    doubleClickRow("WhereColumnList", 4);
    EXPECT_EQ(where->text(), " cust_no  Between  (X AND Y)   credit ");

    QComboBox *kinds = child<QComboBox>("WhereFunctionType");
    QListWidget *funs = child<QListWidget>("WhereFuns");
    EXPECT_EQ(funs->count(), 0);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to fill the
    // function list. Kind 1 gives 17 templates and kind 2 gives 25, the Date/Time and Numeric
    // counts in FunctionTemplatesByKind.
    kinds->setCurrentIndex(1);
    emit kinds->activated(1);
    ASSERT_EQ(funs->count(), 17);
    EXPECT_EQ(funs->item(7)->text(), "DAYOFYEAR( )");
    kinds->setCurrentIndex(2);
    emit kinds->activated(2);
    EXPECT_EQ(funs->count(), 25);
    EXPECT_EQ(funs->item(15)->text(), "MOD(x,y)");

    // A selection replaced by an item leaves the caret after it, so the next
    // item replaces nothing.
    where->setText("cust_no = 1 and city = 'x'");
    where->setSelectionRange({ 0, 8, 0, 11 });
    // The range 8 to 11 covers "= 1". Item 1 replaces it, giving "cust_no  <>  and city = 'x'"
    // with the caret after " <> ". Item 14 then inserts " OR " at the caret, giving the expected
    // text.
    emit relations->itemClicked(relations->item(1));
    emit relations->itemClicked(relations->item(14));
    EXPECT_EQ(where->text(), "cust_no  <>  OR  and city = 'x'");

    where->setText("cust_no = ?");
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 4);
    EXPECT_EQ(w->windowTitle(), "Statement Wizard - Update Statement Generator");
    // The SET list is joined by ", \r\n\t" and the where text follows "\r\n\tWhere ".
    EXPECT_EQ(w->CreateUpdateStatement(), "UPDATE customer SET cust_name = ?, \r\n\tcity = ? \r\n\tWhere cust_no = ?");
    // Option 2 gives the other Basic form. The three placeholders give parameters up to P2; the
    // delete test's single one gives P0.
    child<QRadioButton>("InsertGenOption2")->setChecked(true);
    click("GenerateInsertCode");
    EXPECT_EQ(errorDescription(), "");
    EXPECT_TRUE(code().startsWith("dim adoCon1 AS New ADODB.Connection \r\n")) << code().toStdString();
    EXPECT_TRUE(code().contains("adoCmd1.commandtext = STMT  \r\n"));
    EXPECT_TRUE(code().contains("adoCmd1.Parameters(\"P2\").Value = <parmvalue>"));

    // Back to the where page and on again: the code is emptied.
    click("Prevcmd");
    EXPECT_EQ(w->WizPage(), 3);
    EXPECT_TRUE(child<QPushButton>("Nextcmd")->isEnabled());
    // Returning to the generator page empties the generated code each time.
    click("Nextcmd");
    EXPECT_EQ(code(), "");
    screenshot("stmtwiz_update");
}

TEST_F(InsUpdDelWizTest, DeleteGoesStraightToTheWherePageAndWarnsWithoutWhere)
{
    open(CommandId::ShowDeleteWizard);
    chooseTable("orders");
    // A delete has no column page: Next goes from page 1 straight to page 3, and Prev from 3 back
    // to 1.
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 3);
    EXPECT_TRUE(page("WhereFrame")->isVisible());
    screenshot("stmtwiz_where");
    click("Prevcmd");
    EXPECT_EQ(w->WizPage(), 1);
    EXPECT_FALSE(child<QPushButton>("Prevcmd")->isEnabled());
    click("Nextcmd");
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 4);
    EXPECT_EQ(w->windowTitle(), "Statement Wizard - Delete Statement Generator");

    // Generating with an empty where text asks once, with No as the default button; answering No
    // generates nothing.
    prompt.answer(UserPrompt::No);
    click("GenerateInsertCode");
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions().at(0).text.contains("deletes every row"));
    EXPECT_EQ(prompt.questions().at(0).defaultButton, UserPrompt::No);
    EXPECT_EQ(code(), "") << "declined: nothing generated";

    prompt.answer(UserPrompt::Yes);
    click("GenerateInsertCode");
    EXPECT_TRUE(code().contains("STMT = \"DELETE FROM orders \"\r\n")) << code().toStdString();

    // With a where text there is nothing to warn about.
    click("Prevcmd");
    editor("WhereClause")->setText("order_no = ?");
    click("Nextcmd");
    click("GenerateInsertCode");
    // Two questions were asked before, so a count of 2 means that a where text prompts no
    // question.
    EXPECT_EQ(prompt.questions().size(), 2);
    EXPECT_TRUE(code().contains("adoCmd1.Parameters(\"P0\").Value = <parmvalue>"));
}

TEST_F(InsUpdDelWizTest, ATableGoneSinceItWasListedLeavesNoColumnsAndNoFailure)
{
    open(CommandId::ShowInsertWizard);
    chooseTable("orders");
    // The table is dropped after it was listed but before its columns are read.
    con->Execute(QStringLiteral("drop table orders"));
    click("Nextcmd");
    EXPECT_EQ(w->WizPage(), 2);
    EXPECT_TRUE(w->ColumnInfo().isEmpty());
    EXPECT_EQ(grid("ColumnList")->rows(), 1) << "headings only";
    // Select All on an empty column list chooses nothing, so Next still reports no columns.
    click("Command3");
    click("Nextcmd");
    EXPECT_EQ(errorDescription(), "No columns selected!");
    QStringList lines { "kept" };
    // With no columns, make_parms leaves the lines it is given as they were.
    w->make_parms(lines);
    EXPECT_EQ(lines, QStringList({ "kept" }));
}

TEST_F(InsUpdDelWizTest, FunctionTemplatesByKind)
{
    struct Case
    {
        const char *kind;
        int count;
        QStringList some;
    };
    const Case cases[] = {
        { "String Functions", 16, { "CHARACTER_LENGTH(x)", "UCASE(x)" } },
        { "Date/Time Functions", 17, { "CURDATE", "DAYOFYEAR( )", "YEAR( )" } },
        { "Numeric Functions", 25, { "MOD(x,y)", "TRUNCATE(x,y)", "ANTILOG(x)" } },
        { "Grouping Functions", 8, { "COUNT(*)", "VAR(x)" } },
        { "Conversion Functions", 16, { "BIGINT(x)", "ZONED(x,y,z)" } },
        { "Logical Functions", 11, { "CAST (x AS y)", "NULLIF(x,y)", "XOR(x,y,...z)" } },
        { "No such kind", 0, {} },
    };
    for (const Case &c : cases) {
        // An unknown kind gives an empty list, not a failure.
        const QStringList functions = InsUpdDelWizWhere::functions(QString::fromLatin1(c.kind));
        EXPECT_EQ(functions.size(), c.count) << c.kind;
        for (const QString &f : c.some)
            EXPECT_TRUE(functions.contains(f)) << c.kind << " " << f.toStdString();
    }
    EXPECT_EQ(InsUpdDelWizWhere::functionKinds().size(), 6);
}

TEST_F(InsUpdDelWizTest, AddLibraryUpperCasesAndAddsOnce)
{
    open(CommandId::ShowInsertWizard);
    QComboBox *libs = child<QComboBox>("comboLibList");
    // The handler is registered before the click, because the click opens the dialog modally and
    // blocks until it closes.
    auto answer = [](const QString &text) {
        whenModalOpens([text](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->windowTitle(), "Add Library");
            input->setTextValue(text);
            input->accept();
        });
    };
    // "  sales " is trimmed and upper-cased to "SALES", added as a second entry and made current.
    answer("  sales ");
    click("cmdAddLibrary");
    EXPECT_EQ(libs->count(), 2);
    EXPECT_EQ(libs->currentText(), "SALES");
    libs->setCurrentIndex(0);
    // "sales" becomes "SALES", which is already listed, so neither the count nor the current entry
    // changes.
    answer("sales");
    click("cmdAddLibrary");
    EXPECT_EQ(libs->count(), 2);
    EXPECT_EQ(libs->currentText(), "<Default>") << "an existing name changes nothing";
}
