/*
 * Tests the page wizard widget on its own, against the base fixture's database connection with a
 * four-column table t holding one row. The helper open() builds a command from the SQL, refreshes
 * and fills its parameters, opens a recordset on it and passes both to Setup before Show, the
 * order the runner's page command uses. Other helpers click Next and Previous, read chosen field
 * names from the TG grid and fire double-clicks on grid rows. Tests walk the globals, field-choice
 * and layout steps, read validation messages from ErrDisplay, and compare the written page with
 * AspPageWriter's output.
 */
#include "ASPWizard.h"
#include "AspPageWriter.h"
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "RunnerWindows.h"
#include "SQLStmtRunner.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/SettingsStore.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using omb::FlexGrid;

namespace {

class ASPWizardTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        // The connection becomes the session's main connection so windows that use it see table t.
        con = AdoConnection::create();
        con->Open(connectionString());
        session->setMainConnection(con);
        con->Execute(QStringLiteral("create table t (name varchar(20), qty integer, price double, city varchar(10))"));
        con->Execute(QStringLiteral("insert into t values ('a', 1, 2.5, 'x')"));
    }
    void TearDown() override
    {
        // Widgets are gathered in guarded pointers first: if deleting one also deletes another,
        // the guard then reads null and deleting null does nothing.
        QList<QPointer<QWidget>> made;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<CodeWindow *>(top) || qobject_cast<ASPWizard *>(top))
                made << top;
        for (const QPointer<QWidget> &top : made)
            delete top.data();
        // Unloading the error window keeps a message from one test from being read by the next
        // through errorDescription().
        ErrDisplay::unload();
        session->setMainConnection(nullptr);
        // Closes only while the connection is still open.
        if (con->State())
            con->Close();
        SqliteOdbcTest::TearDown();
    }
    // A wizard set up as the runner's page command does it.
    ASPWizard *open(const QString &sql, const QList<QVariant> &values = {})
    {
        cmd = AdoCommand::create();
        cmd->setActiveConnection(con);
        cmd->setCommandText(sql);
        // Refresh fills the parameter list from the statement's placeholders; values are then
        // matched to them by position.
        cmd->Parameters().Refresh();
        for (int i = 0; i < values.size(); ++i)
            cmd->Parameters().Item(i).setValue(values[i]);
        rs = AdoRecordset::create();
        rs->Open(cmd);
        w = new ASPWizard;
        w->Setup(cmd, rs);
        w->Show();
        return w;
    }
    // Looks a child up by object name inside the current wizard, so w must already be set.
    template <class T> T *child(const char *name) { return w->findChild<T *>(QString::fromLatin1(name)); }
    FlexGrid *grid(const char *name) { return child<FlexGrid>(name); }
    void next() { QTest::mouseClick(child<QPushButton>("cmdNext"), Qt::LeftButton); }
    void previous() { QTest::mouseClick(child<QPushButton>("cmdPrev"), Qt::LeftButton); }
    QStringList chosen()
    {
        QStringList names;
        // Row 0 is the heading, so names start at row 1; column 1 holds the field name.
        for (int r = 1; r < grid("TG")->rows(); ++r)
            names << grid("TG")->textMatrix(r, 1);
        return names;
    }
    void dblClick(const char *gridName, int row)
    {
        FlexGrid *g = grid(gridName);
        g->select(row, 1);
        // Emitting the signal runs the wizard's handler on the selected row without a real mouse
        // event.
        emit g->dblClick();
    }
    QString errorDescription()
    {
        // Empty text when no error window exists, meaning no message was shown.
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QPlainTextEdit *>(QStringLiteral("Description"))->toPlainText()
            : QString();
    }
    QList<CodeWindow *> codeWindows()
    {
        QList<CodeWindow *> list;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<CodeWindow *>(top))
                list << c;
        return list;
    }

    ScopedSession session;
    AdoConnectionPtr con;
    AdoCommandPtr cmd;
    AdoRecordsetPtr rs;
    // Guarded, so w reads null once the wizard is deleted.
    QPointer<ASPWizard> w;
};

} // namespace

TEST_F(ASPWizardTest, SetupFillsTheGridsAndTheGlobalPage)
{
    // Two placeholders with values 0 and "y", so gParms gets a heading row plus one row each: 3
    // rows.
    open(QStringLiteral("select name, qty, price, city from t where qty > ? and city <> ?"), { 0, "y" });
    EXPECT_EQ(w->windowTitle(), "Generate an Active Server Page");
    // Step -1 is the globals page; field choice is step 0 and layout step 1.
    EXPECT_EQ(w->PageStep(), -1);
    EXPECT_TRUE(child<QGroupBox>("frmGlobals")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("frmChoose")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cmdPrev")->isEnabled());
    // With no stored setting the field shows a built-in connection text.
    EXPECT_EQ(child<QLineEdit>("txtDSNString")->text(), "DSN=DO400;UID=DOVAR;PWD=QELTO47");
    EXPECT_EQ(child<QLineEdit>("txtPageTitle")->text(), "My Title");
    // The style-sheet name is enabled only while the include box is ticked.
    EXPECT_FALSE(child<QLineEdit>("CSSName")->isEnabled());
    child<QCheckBox>("cbCSSInclude")->click();
    EXPECT_TRUE(child<QLineEdit>("CSSName")->isEnabled());

    FlexGrid *fields = grid("fieldPRops");
    // Heading row plus four columns gives 5 rows; column 0 holds the zero-based field index, so
    // qty in row 2 shows 1.
    ASSERT_EQ(fields->rows(), 5);
    EXPECT_EQ(fields->textMatrix(0, 1), "Name");
    EXPECT_EQ(fields->textMatrix(2, 0), "1");
    EXPECT_EQ(fields->textMatrix(2, 1), "qty");
    FlexGrid *parms = grid("gParms");
    ASSERT_EQ(parms->rows(), 3);
    EXPECT_TRUE(parms->isEnabled());
    EXPECT_EQ(parms->textMatrix(0, 2), "Source Name");
    EXPECT_EQ(parms->textMatrix(1, 0), "0");
    // The source name starts out equal to the parameter's name in column 1.
    EXPECT_EQ(parms->textMatrix(1, 1), parms->textMatrix(1, 2));

    // Only Source Name and Default can be edited, and neither may hold a blank.
    bool cancel = false;
    emit parms->beforeEdit(1, 1, &cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    emit parms->beforeEdit(1, 4, &cancel);
    EXPECT_FALSE(cancel);
    // Insert edits the current cell; a blank in it is refused.
    const QString before = parms->textMatrix(1, 2);
    parms->setFocus();
    parms->select(1, 2);
    // Insert opens the editor on the selected cell, here Source Name.
    QTest::keyClick(parms, Qt::Key_Insert);
    ASSERT_TRUE(parms->isEditing());
    parms->setEditText(QStringLiteral("min qty"));
    // Committing "min qty" is refused: the cell keeps its old text and the error window shows the
    // message, then finishEditing(false) drops the open edit.
    parms->finishEditing(true);
    EXPECT_EQ(parms->textMatrix(1, 2), before);
    EXPECT_EQ(errorDescription(), "Field can not contain a space!");
    parms->finishEditing(false);
    parms->select(1, 4);
    QTest::keyClick(parms, Qt::Key_Insert);
    ASSERT_TRUE(parms->isEditing());
    parms->setEditText(QStringLiteral("7"));
    parms->finishEditing(true);
    EXPECT_EQ(parms->textMatrix(1, 4), "7");
    // An accepted edit reaches the page settings as well as the grid.
    EXPECT_EQ(w->pageSettings().Parameters.at(0).Default, "7");

    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/page_wizard_globals.png"));
}

TEST_F(ASPWizardTest, ConnectionTextComesFromTheSettings)
{
    // The stored setting replaces the built-in text; it is deleted right after the read so later
    // tests find none.
    SettingsStore::saveSetting("Ombrix40", "ASPWizard", "ConnectionString", "DSN=Sales");
    open(QStringLiteral("select name from t"));
    EXPECT_EQ(child<QLineEdit>("txtDSNString")->text(), "DSN=Sales");
    SettingsStore::deleteSetting("Ombrix40", "ASPWizard", "ConnectionString");
    // Without parameters the grid has its heading row only and is disabled.
    EXPECT_EQ(grid("gParms")->rows(), 1);
    EXPECT_FALSE(grid("gParms")->isEnabled());
}

TEST_F(ASPWizardTest, ChoosingAndOrderingFields)
{
    open(QStringLiteral("select name, qty, price, city from t"));
    // The first Next leaves the globals page and enables Previous; a second Next with no field
    // chosen stays on step 0 and reports the error.
    next();
    EXPECT_EQ(w->PageStep(), 0);
    EXPECT_TRUE(child<QPushButton>("cmdPrev")->isEnabled());
    next();
    EXPECT_EQ(w->PageStep(), 0);
    EXPECT_EQ(errorDescription(), "You must select a field to display");

    // Double-clicking a source row appends that field to TG; double-clicking price (row 3) again
    // does not add it twice.
    dblClick("fieldPRops", 3);
    dblClick("fieldPRops", 1);
    dblClick("fieldPRops", 3);
    EXPECT_EQ(chosen(), QStringList({ "price", "name" }));
    // Double-clicking the heading row of either grid does nothing.
    dblClick("fieldPRops", 0);
    dblClick("TG", 0);
    EXPECT_EQ(chosen(), QStringList({ "price", "name" }));
    // Double-clicking a chosen row removes it from the list.
    dblClick("TG", 1);
    EXPECT_EQ(chosen(), QStringList({ "name" }));

    // Select All leaves every field listed once, in source order.
    QTest::mouseClick(child<QPushButton>("cmdSelectAll"), Qt::LeftButton);
    EXPECT_EQ(chosen(), QStringList({ "name", "qty", "price", "city" }));
    FlexGrid *tg = grid("TG");
    tg->select(3, 1);
    // Move Up swaps rows 3 and 2, and the selection follows the field to row 2.
    QTest::mouseClick(child<QPushButton>("cmdMoveUp"), Qt::LeftButton);
    EXPECT_EQ(chosen(), QStringList({ "name", "price", "qty", "city" }));
    EXPECT_EQ(tg->row(), 2);
    // Move Up on the first row, Move Down on the last row and Move Down on the heading row leave
    // the order unchanged.
    tg->select(1, 1);
    QTest::mouseClick(child<QPushButton>("cmdMoveUp"), Qt::LeftButton);
    tg->select(4, 1);
    QTest::mouseClick(child<QPushButton>("cmdMoveDown"), Qt::LeftButton);
    tg->select(0, 1);
    QTest::mouseClick(child<QPushButton>("cmdMoveDown"), Qt::LeftButton);
    EXPECT_EQ(chosen(), QStringList({ "name", "price", "qty", "city" }));
    tg->select(1, 1);
    // Move Down from row 1 swaps it with row 2, and the selection again follows the field.
    QTest::mouseClick(child<QPushButton>("cmdMoveDown"), Qt::LeftButton);
    EXPECT_EQ(chosen(), QStringList({ "price", "name", "qty", "city" }));
    EXPECT_EQ(tg->row(), 2);
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/page_wizard_fields.png"));

    next();
    EXPECT_EQ(w->PageStep(), 1);
    // Fields become layout columns after a label column: four fields give 5 columns, row 1 holds
    // the "Details:" label and field names, and row 0 headings start as names.
    FlexGrid *layout = grid("DSPg");
    EXPECT_EQ(layout->cols(), 5);
    EXPECT_EQ(layout->rows(), 3);
    EXPECT_EQ(layout->textMatrix(1, 0), "Details:");
    EXPECT_EQ(layout->textMatrix(1, 1), "price");
    EXPECT_EQ(layout->textMatrix(0, 4), "city");
}

TEST_F(ASPWizardTest, LayoutSettingsAreKeptPerFieldAndWritten)
{
    open(QStringLiteral("select name, qty, price from t"));
    next();
    QTest::mouseClick(child<QPushButton>("cmdSelectAll"), Qt::LeftButton);
    next();
    FlexGrid *layout = grid("DSPg");
    // A text field: no number options.
    EXPECT_EQ(layout->col(), 1);
    EXPECT_FALSE(child<QCheckBox>("TotalColumn")->isEnabled());
    EXPECT_FALSE(child<QWidget>("NegativeColor")->isVisible());
    child<QLineEdit>("Heading")->setText(QStringLiteral("<b>Name</b>"));
    child<QComboBox>("Alignment")->setCurrentText(QStringLiteral("Center"));

    // Selecting another column stores name's edits, which show in its heading cell, and loads
    // qty's options: number options appear and alignment is back at Default.
    layout->select(1, 2);
    EXPECT_EQ(layout->textMatrix(0, 1), "<b>Name</b>");
    EXPECT_TRUE(child<QCheckBox>("TotalColumn")->isEnabled());
    EXPECT_TRUE(child<QWidget>("NegativeColor")->isVisible());
    EXPECT_EQ(child<QComboBox>("Alignment")->currentText(), "Default");
    child<QCheckBox>("TotalColumn")->setChecked(true);
    child<QCheckBox>("GroupDigits")->setChecked(true);
    child<QLineEdit>("Decimals")->setText(QStringLiteral("2"));

    // Previous and Next again keep what was stored.
    layout->select(1, 3);
    previous();
    next();
    // Lookup finds the field as QTY or as qty; the ticked total is stored as 1.
    EXPECT_EQ(w->field("QTY")->TotalDef, 1);
    EXPECT_EQ(w->field("qty")->Decimals, 2);
    EXPECT_EQ(w->field("name")->Heading, "<b>Name</b>");
    EXPECT_EQ(w->field("name")->Alignment, "Center");
    EXPECT_EQ(w->field("name")->TotalDef, 0);
    EXPECT_EQ(child<QLineEdit>("Heading")->text(), "<b>Name</b>");

    // The last Next writes the page into a new top-level code window.
    EXPECT_TRUE(codeWindows().isEmpty());
    next();
    ASSERT_EQ(codeWindows().size(), 1);
    CodeWindow *code = codeWindows().first();
    EXPECT_EQ(code->SaveFilter(), "Active Server Pages (*.ASP)|*.ASP");
    const QString page = code->editor()->text();
    // The window holds exactly the writer's output for the wizard's current settings.
    EXPECT_EQ(page, AspPageWriter::write(w->pageSettings()));
    // The heading's markup is HTML-encoded, 2 decimals with grouping give
    // FormatNumber(FV,2,0,0,-1), the total goes through qty's format function and name's cell is
    // centred.
    EXPECT_TRUE(page.contains("     <th>&lt;b&gt;Name&lt;/b&gt;</th>"));
    EXPECT_TRUE(page.contains("\tFV = FormatNumber(FV,2,0,0,-1) "));
    EXPECT_TRUE(page.contains("  <td> <%=Format_qty(V_qty_Total)%></td>"));
    EXPECT_TRUE(page.contains("<td align=\"Center\"> <%=Server.HTMLEncode(V_name & \"\")%></td>"));
    // The password in the connection text does not reach the page.
    EXPECT_FALSE(page.contains("QELTO47"));
    // The wizard stays; every Next writes the page again.
    EXPECT_EQ(w->PageStep(), 1);
    next();
    EXPECT_EQ(codeWindows().size(), 2);
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/page_wizard_layout.png"));
}

TEST_F(ASPWizardTest, TheRunnersPageCommandOpensTheWizard)
{
    QObject registrations;
    RunnerWindows::registerWindows(&registrations);
    ASPWizard::registerWindow(&registrations);
    auto runner = SQLStmtRunner::create();
    // The page command opens the wizard through the registered window class; it is found below as
    // a visible top-level wizard.
    runner->MakeAspPage(QStringLiteral("select name, qty from t"), con);
    ASPWizard *made = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<ASPWizard *>(top); a && a->isVisible())
            made = a;
    ASSERT_TRUE(made);
    // Assigning w points the helpers at the runner-made wizard, and TearDown still deletes it.
    w = made;
    // Heading row plus name and qty gives 3 rows.
    EXPECT_EQ(grid("fieldPRops")->rows(), 3);
    EXPECT_EQ(w->pageSettings().CommandText, "select name, qty from t");
}
