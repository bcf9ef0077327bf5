/*
 * Tests the stored-procedure editor and the trigger wizard against a live host connection held by
 * the fixture. They cover listing, retrieving, compiling, dropping, test runs, saving and closing.
 * Each test sets the answers to its user prompts on a ScriptedUserPrompt before the action that
 * asks, then fires menu actions or toolbar keys by object name. It then reads the editor text, the
 * prompt record and the history grid, where column 1 holds a tag and column 2 its message. Row 0
 * of every grid is the header, so a found row is always above 0. A modal dialog is answered by a
 * whenModalOpens callback registered before the command that opens it.
 */
#include "tst_routine_windows_helpers.h"

// ------------------------------------------------------------ the editor on the host

TEST_F(frmProcedureEditorTest, ListsRetrievesAndAsksBeforeReplacing)
{
    // Made first so that every question raised during the test is recorded in questions() and
    // answered from the script rather than waiting on a user.
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    EXPECT_EQ(editor->windowTitle(), "AS/400 Stored Procedure Editor");
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::ProcedureTab);
    EXPECT_EQ(editor->lists()->LibCombo()->itemText(0), "<All Libraries>");
    // The tester watches the procedure grid's model for the rest of the test, and any broken model
    // rule stops the test at once because of Fatal mode.
    QAbstractItemModelTester tester(
        editor->lists()->procGrid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    listProcedures(editor, "demolib");
    omb::FlexGrid *grid = editor->lists()->procGrid();
    // findRow looks the name up in the named column; a result of 0 or less means the procedure was
    // not listed.
    const int row = findRow(grid, "SPECIFIC_NAME", "CUST_SUMMARY");
    ASSERT_GT(row, 0) << "typed text filters in upper case";
    // The header cell holds two captions separated by a carriage return.
    EXPECT_EQ(grid->textMatrix(0, 0), "Procedure\rLibrary");
    // With a procedure listed on the procedure tab, Drop is on and Compile is off.
    EXPECT_TRUE(editor->menuAction("mnuProcedureDrop")->isEnabled());
    EXPECT_FALSE(editor->menuAction("mnuProcedureCompile")->isEnabled());
    EXPECT_EQ(editor->menuAction("mnuProcedureRetrieveCode")->text(), "Retrieve SQL Procedure Code");
    // Row and column 0 point the retrieve commands at CUST_SUMMARY.
    grid->setRow(row);
    grid->setCol(0);

    // Unsaved work is not replaced without asking.
    editor->procText()->setText("-- unsaved");
    // The modified flag is set by hand, so the retrieve sees unsaved work and must ask before it
    // replaces the text.
    editor->procText()->setModified(true);
    // No must leave the unsaved text untouched; Yes then lets the same command replace it.
    prompt.answer(UserPrompt::No);
    editor->menuAction("mnuProcedureRetrieveDef")->trigger();
    EXPECT_EQ(editor->procText()->text(), "-- unsaved");
    prompt.answer(UserPrompt::Yes);
    editor->menuAction("mnuProcedureRetrieveDef")->trigger();
    EXPECT_TRUE(editor->procText()->text().contains("CUST_SUMMARY", Qt::CaseInsensitive))
        << qPrintable(editor->procText()->text());
    // A successful retrieve switches to the editor tab, so later steps that need a list must
    // choose its tab again.
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);

    // Triggers; one the catalog no longer holds leaves the editor alone.
    editor->procText()->setModified(false);
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::TriggerTab);
    // The library is typed into the trigger combo before the list button reads it.
    editor->lists()->cmbTrig()->setEditText("DEMOLIB");
    QTest::mouseClick(editor->lists()->cmdTriggerList(), Qt::LeftButton);
    omb::FlexGrid *trigs = editor->lists()->fgTrigs();
    const int trow = findRow(trigs, "TRIGGER_NAME", "LINEQTY");
    ASSERT_GT(trow, 0);
    trigs->setRow(trow);
    trigs->setCol(0);
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    EXPECT_TRUE(editor->procText()->text().contains("LINEQTY", Qt::CaseInsensitive));
    // Kept to prove that a retrieve of a vanished trigger changes nothing.
    const QString before = editor->procText()->text();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::TriggerTab);
    // Renaming the selected cell to a name the catalog lacks stands for a trigger dropped since it
    // was listed, without touching the server.
    trigs->setTextMatrix(trow, trigs->colIndex("TRIGGER_NAME"), "GONE");
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    EXPECT_EQ(editor->procText()->text(), before);

    // Nothing typed and nothing chosen.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::FunctionTab);
    // Clearing both the selection and the typed text leaves the refresh with no library, which the
    // editor reports as a "User Error" question, answered Ok here.
    editor->lists()->cmbFuncs()->setCurrentIndex(-1);
    editor->lists()->cmbFuncs()->setEditText(QString());
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(editor->lists()->cmdRefreshFunctionsList(), Qt::LeftButton);
    EXPECT_EQ(prompt.questions().last().title, "User Error");
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    // A fixed size gives the screenshot the same shape each run; the check fails if the image
    // cannot be written to the artifact directory.
    editor->resize(900, 600);
    EXPECT_TRUE(editor->grab().save(artifactDir() + "/routine-editor.png"));
}

// Procedure > Test with "Return Result Set" of a procedure with IN, OUT and a
// cursor: the driver returns the OUT values, not the cursor, and its warning
// that says so goes to the editor's log as a "Warning" row.
TEST_F(frmProcedureEditorTest, TheDriversWarningOfATestRunGoesToTheLog)
{
    ScriptedUserPrompt prompt;
    // N is set to P times 10, so an input of 3 gives an OUT value of 30 next to the cursor's
    // result set.
    m_conn->Execute(QStringLiteral("CREATE PROCEDURE ") + m_lib
        + QStringLiteral(".RSP (IN P INTEGER, OUT N INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
                         "CURSOR WITH RETURN FOR SELECT cust_no FROM DEMOLIB.CUSTOMER; SET N = P * 10; OPEN C1; END"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, m_lib);
    omb::FlexGrid *grid = editor->lists()->procGrid();
    const int row = findRow(grid, "SPECIFIC_NAME", "RSP");
    ASSERT_GT(row, 0);
    grid->setRow(row);
    // Registered before the Test command, so when the run-options dialog opens it picks the
    // result-set option and presses OK.
    whenModalOpens([](QWidget *w) {
        w->findChild<QRadioButton *>("optProcResultSet")->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    omb::FlexGrid *hist = editor->fgHist();
    // The row count before the run is remembered, so only the rows this run adds are read.
    const int from = hist->rows();
    editor->menuAction("mnuProcedureTest")->trigger();
    QWidget *bind = nullptr;
    // The parameter window is found by object name among the visible top-level widgets; if there
    // are several, the last match wins.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "fBindParms" && w->isVisible())
            bind = w;
    ASSERT_TRUE(bind);
    // One box per parameter: 3 goes to P, and 0 fills the OUT slot.
    bind->findChild<QLineEdit *>("BindData_0")->setText("3");
    bind->findChild<QLineEdit *>("BindData_1")->setText("0");
    QTest::mouseClick(bind->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QStringList rows;
    for (int r = from; r < hist->rows(); ++r)
        rows << hist->textMatrix(r, 1) + QLatin1Char(' ') + hist->textMatrix(r, 2);
    const auto warning
        = std::find_if(rows.begin(), rows.end(), [](const QString &r) { return r.startsWith("Warning "); });
    ASSERT_NE(warning, rows.end()) << rows.join('\n').toStdString();
    EXPECT_TRUE(warning->contains("SQL0466 Procedure RSP in " + m_lib + " returned 1 result sets"))
        << warning->toStdString();
    EXPECT_TRUE(warning->contains("(the values of its OUT and INOUT parameters)")) << warning->toStdString();
    // The warning must not also be logged as an error.
    EXPECT_FALSE(rows.join('\n').contains("Error")) << rows.join('\n').toStdString();
}

TEST_F(frmProcedureEditorTest, CompileDropAndTestRunWithParameters)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    // The compile adds a "Compiled" row and then asks about harvesting; that question is answered
    // No.
    editor->procText()->setText(procedureText());
    prompt.answer(UserPrompt::No); // no harvest
    editor->toolbarButton("Execute")->trigger();
    omb::FlexGrid *hist = editor->fgHist();
    // One header row plus the single log row.
    ASSERT_EQ(hist->rows(), 2);
    EXPECT_EQ(hist->textMatrix(1, 1), "Compiled");
    EXPECT_EQ(prompt.questions().last().title, "Ploviks Procedure Harvester");

    // The second compile finds the procedure there.
    editor->toolbarButton("Execute")->trigger();
    EXPECT_EQ(hist->rows(), 2) << "the already-exists message goes to the error window";
    EXPECT_TRUE(ErrDisplay::exists());
    // A text that does not compile, and no routine of its name on the server
    // (as after a drop): the log line, and a message that says it is gone.
    editor->procText()->setText("CREATE PROCEDURE broken (");
    // Ok answers the "Not Compiled" message box.
    prompt.answer(UserPrompt::Ok);
    editor->menuAction("mnuProcedureCompile")->trigger();
    // The failed compile adds one row, tagged "Input Error".
    ASSERT_EQ(hist->rows(), 3);
    EXPECT_EQ(hist->textMatrix(2, 1), "Input Error");
    EXPECT_EQ(prompt.questions().last().title, "Not Compiled");
    EXPECT_TRUE(prompt.questions().last().text.startsWith("The procedure BROKEN was not compiled, and the server "
                                                          "holds no procedure of that name now"))
        << qPrintable(prompt.questions().last().text);

    // Test run with IN, OUT and INOUT values.
    listProcedures(editor, m_lib);
    omb::FlexGrid *grid = editor->lists()->procGrid();
    const int row = findRow(grid, "SPECIFIC_NAME", "P1");
    ASSERT_GT(row, 0);
    grid->setRow(row);
    // Column 3 is chosen on purpose: the test run moves the current column back to 1.
    grid->setCol(3);
    // Presses OK in the run-options dialog and keeps its default choice.
    whenModalOpens([](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton); });
    // On the procedure tab the Execute key runs a test instead of compiling.
    editor->toolbarButton("Execute")->trigger();
    EXPECT_EQ(grid->col(), 1);
    QWidget *bind = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "fBindParms" && w->isVisible())
            bind = w;
    ASSERT_TRUE(bind);
    // Values for the IN, OUT and INOUT parameters in that order; 0 fills the OUT slot.
    const char *values[] = { "3", "0", "4" };
    for (int i = 0; i < 3; ++i)
        bind->findChild<QLineEdit *>(QStringLiteral("BindData_%1").arg(i))->setText(values[i]);
    QTest::mouseClick(bind->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QStringList tags;
    for (int r = 1; r < hist->rows(); ++r)
        tags << hist->textMatrix(r, 1);
    EXPECT_TRUE(tags.contains("Execute Complete")) << tags.join(",").toStdString();
    EXPECT_TRUE(tags.contains("Compelte")) << tags.join(",").toStdString();
    EXPECT_FALSE(editor->commands()->runner()) << "the runner is let go when the run completes";

    // Call code.
    editor->menuAction("mnuProcedureMakeJavaCall")->trigger();
    QWidget *code = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "CodeWindow" && w->isVisible())
            code = w;
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->findChild<CodeEditor *>()->text().contains("as4_"));

    // Drop from the procedure tab.
    grid->setRow(row);
    prompt.answer(UserPrompt::Ok);
    // Drop asks a "Decision" question, answered Ok, and takes the row out of the grid without a
    // new listing.
    const int before = grid->rows();
    editor->menuAction("mnuProcedureDrop")->trigger();
    EXPECT_EQ(prompt.questions().last().title, "Decision");
    EXPECT_EQ(grid->rows(), before - 1);
}

TEST_F(frmProcedureEditorTest, DropActsOnTheFunctionTab)
{
    ScriptedUserPrompt prompt;
    // A function and a procedure share the library, so the drop can be shown to hit only the
    // function.
    m_conn->Execute(QStringLiteral("create function ") + m_lib
        + QStringLiteral(".f1(a integer) returns integer language sql as 'select a + 1'"));
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib + QStringLiteral(".keep() language sql as 'select 1'"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, m_lib);
    // A procedure row is selected first, so a drop from the function tab must ignore that
    // selection.
    editor->lists()->procGrid()->setRow(1);
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::FunctionTab);
    editor->lists()->cmbFuncs()->setEditText(m_lib);
    QTest::mouseClick(editor->lists()->cmdRefreshFunctionsList(), Qt::LeftButton);
    omb::FlexGrid *funcs = editor->lists()->fgFuncs();
    // The header plus the one function.
    ASSERT_EQ(funcs->rows(), 2);
    funcs->setRow(1);
    funcs->setCol(0);
    prompt.answer(UserPrompt::Ok);
    editor->menuAction("mnuProcedureDrop")->trigger();
    EXPECT_TRUE(prompt.questions().last().text.startsWith("Are you sure you want to drop function F1"));
    EXPECT_EQ(funcs->rows(), 1);
    // Counts the routines left in the library in the host catalog after the drop.
    AdoRecordsetPtr rs = m_conn->Execute(
        QStringLiteral("select count(*) from qsys2.sysprocs where specific_schema = '") + m_lib + QStringLiteral("'"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1) << "the procedure stays";
}

TEST_F(frmProcedureEditorTest, TriggerWizardListsTheUpdateColumnsOfATable)
{
    ScriptedUserPrompt prompt;
    // The wizard is shown with no library yet, so the "..." key and an input-box responder supply
    // one.
    frmTriggerWizard *t = frmTriggerWizard::showWizard();
    auto *libs = t->findChild<QComboBox *>("cbLibrary");
    // The catalog's library list is read once per run; the "..." key adds one.
    HostInputBox::setResponder([](const QString &, const QString &) { return QString("demolib"); });
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
    // The responder is cleared so that no later input box is answered by it.
    HostInputBox::setResponder({});
    // The library typed in lower case lands in the combo in upper case.
    ASSERT_EQ(libs->currentText(), "DEMOLIB");
    t->findChild<QComboBox *>("cbEvent")->setCurrentText("UPDATE");
    t->findChild<QLineEdit *>("txtTableName")->setText("NO_SUCH_TABLE");
    prompt.answer(UserPrompt::Ok);
    // A table that does not exist gives exactly one "User Error" question and leaves only the
    // header row.
    QTest::mouseClick(t->findChild<QPushButton *>("cmdRefresh"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).title, "User Error");
    auto *grid = t->findChild<omb::FlexGrid *>("gParms");
    EXPECT_EQ(grid->rows(), 1);

    t->findChild<QLineEdit *>("txtTableName")->setText("ORDER_LINE");
    QTest::mouseClick(t->findChild<QPushButton *>("cmdRefresh"), Qt::LeftButton);
    // ORDER_LINE must list more than one column for two of them to be ticked.
    ASSERT_GT(grid->rows(), 2);
    QStringList ticked;
    for (int r = 1; r < grid->rows(); ++r) {
        const QString name = grid->textMatrix(r, 1);
        if (name.compare("QTY", Qt::CaseInsensitive) == 0 || name.compare("AMOUNT", Qt::CaseInsensitive) == 0) {
            // Column 0 holds the check box and column 1 the column name.
            grid->setCellChecked(r, 0, omb::flex::CheckChecked);
            ticked << name;
        }
    }
    ASSERT_EQ(ticked.size(), 2);
    t->findChild<QLineEdit *>("txtProcedureName")->setText("TRQ");
    // Builds the CREATE TRIGGER text from the wizard's fields; with "." the library and name are
    // written as DEMOLIB.TRQ.
    const QString text = t->declaration().text(".");
    // The ticked columns follow OF in grid order, separated by a comma, CR LF and a tab, and each
    // line ends with CR LF.
    EXPECT_TRUE(text.startsWith("CREATE TRIGGER DEMOLIB.TRQ\r\nBEFORE UPDATE OF " + ticked.at(0) + ", \r\n\t"
        + ticked.at(1) + "\r\n ON DEMOLIB.ORDER_LINE\r\n"))
        << qPrintable(text);
}

// The user ticks the update column with the mouse, as in the window.
TEST_F(frmProcedureEditorTest, TriggerWizardKeepsTheUpdateColumnsTickedWithTheMouse)
{
    ScriptedUserPrompt prompt;
    frmTriggerWizard *t = frmTriggerWizard::showWizard();
    t->resize(900, 700);
    HostInputBox::setResponder([](const QString &, const QString &) { return QString("DEMOLIB"); });
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
    HostInputBox::setResponder({});
    t->findChild<QComboBox *>("cbLibrary")->setCurrentText("DEMOLIB");
    t->findChild<QComboBox *>("cbEvent")->setCurrentText("UPDATE");
    t->findChild<QLineEdit *>("txtTableName")->setText("ORDER_LINE");
    t->findChild<QLineEdit *>("txtProcedureName")->setText("TRQ");
    QTest::mouseClick(t->findChild<QPushButton *>("cmdRefresh"), Qt::LeftButton);
    auto *grid = t->findChild<omb::FlexGrid *>("gParms");
    int qty = -1;
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 1).compare("QTY", Qt::CaseInsensitive) == 0)
            qty = r;
    ASSERT_GT(qty, 0);
    // Handling pending events lets the grid lay out its rows, so visualRect returns a real
    // rectangle for the cell.
    QApplication::processEvents();
    const QModelIndex cell = grid->gridModel()->indexOf(qty, 0);
    ASSERT_TRUE(cell.isValid());
    grid->scrollTo(cell);
    // The check box sits at the cell's left, centred in height.
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.rect = grid->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The style itself reports where it draws the indicator inside the cell, so the click lands on
    // the box whatever style is in use.
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    // The point is in viewport coordinates, as visualRect returns them.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(grid->model()->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked)) << "the click ticks the box";
    // With one column ticked, OF names just that column, with no comma after it.
    EXPECT_TRUE(t->declaration().text(".").startsWith(
        "CREATE TRIGGER DEMOLIB.TRQ\r\nBEFORE UPDATE OF " + grid->textMatrix(qty, 1) + "\r\n ON DEMOLIB.ORDER_LINE"))
        << qPrintable(t->declaration().text("."));
    // A second click unticks it: the event stands alone again.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(t->declaration().text(".").startsWith("CREATE TRIGGER DEMOLIB.TRQ\r\nBEFORE UPDATE\r\n ON "))
        << qPrintable(t->declaration().text("."));
}

TEST_F(frmProcedureEditorTest, Db2NtListsAndTextFollowTheDbmsName)
{
    ScriptedUserPrompt prompt;
    // Generic mode together with the "DB2/NT" DBMS name switches the lists and the retrieve to
    // that catalog's columns, such as ROUTINENAME.
    session->setAS400SpecificMode(false);
    m_conn->Properties().Item(QStringLiteral("DBMS Name")).setValue(QStringLiteral("DB2/NT"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, "DEMOLIB");
    omb::FlexGrid *grid = editor->lists()->procGrid();
    EXPECT_EQ(grid->textMatrix(0, 2), "Specific\rName");
    const int row = findRow(grid, "ROUTINENAME", "CUST_SUMMARY");
    ASSERT_GT(row, 0);
    grid->setRow(row);
    grid->setCol(0);
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    // The retrieved text must hold the count(*) of CUST_SUMMARY's body.
    EXPECT_TRUE(editor->procText()->text().contains("count(*)")) << qPrintable(editor->procText()->text());
}

// A routine saved under a name typed without an extension gets ".SQLP", which
// the editor's Open dialog lists; a name with an extension is kept as typed.
TEST_F(frmProcedureEditorTest, ARoutineNamedWithoutAnExtensionIsSavedAsSqlp)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    editor->procText()->setText("CREATE PROCEDURE X ( ) BEGIN END");
    const struct
    {
        const char *typed;
        const char *saved;
    } cases[] = { { "bint", "bint.SQLP" }, { "kept.txt", "kept.txt" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // chooseSave sets the path that the Save dialog returns.
        prompt.chooseSave(m_dir.filePath(QString::fromLatin1(c.typed)));
        ASSERT_TRUE(editor->Save());
        // The dialog is given SQLP as its default suffix in both cases.
        EXPECT_EQ(prompt.fileDialogs().last().defaultSuffix, "SQLP");
        const QString saved = m_dir.filePath(QString::fromLatin1(c.saved));
        // After a save the window title is the full path of the saved file.
        EXPECT_EQ(editor->windowTitle(), saved);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "CREATE PROCEDURE X ( ) BEGIN END");
    }
    // No file without an extension is left behind.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("bint")));
}

TEST_F(frmProcedureEditorTest, FilesCloseAndDebugKey)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    editor->procText()->setText("CREATE PROCEDURE X ( ) BEGIN END");
    const QString path = m_dir.filePath("one.SQLP");
    prompt.chooseSave(path);
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(editor->windowTitle(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "CREATE PROCEDURE X ( ) BEGIN END");

    // The next save offers this window's file; a file that cannot be written is told.
    prompt.chooseSave(m_dir.filePath("no/such/dir/two.SQLP"));
    EXPECT_FALSE(editor->Save());
    EXPECT_EQ(prompt.fileDialogs().last().fileName, path);
    // The filter is given in description|pattern form.
    EXPECT_EQ(prompt.fileDialogs().last().filter, "SQL Procedures (*.SQLP)|*.SQLP");
    EXPECT_TRUE(ErrDisplay::exists());
    EXPECT_EQ(editor->windowTitle(), path);

    prompt.chooseOpen(path);
    editor->procText()->setText("changed");
    // Cleared so that Open replaces the text without asking about unsaved work.
    editor->procText()->setModified(false);
    ASSERT_TRUE(editor->Open());
    EXPECT_EQ(editor->procText()->text(), "CREATE PROCEDURE X ( ) BEGIN END");

    // Debug mode: the key shows what the host did.
    QAction *debug = editor->toolbarButton("AS400Debug");
    // The AS400Debug key toggles on and off when the host accepts the command.
    debug->trigger();
    EXPECT_TRUE(debug->isChecked());
    debug->trigger();
    EXPECT_FALSE(debug->isChecked());
    // With no main connection the debug command fails, so the key must stay up and a "Debug Error"
    // row is logged.
    session->setMainConnection(nullptr);
    debug->trigger();
    EXPECT_FALSE(debug->isChecked()) << "a refused command leaves the key up";
    EXPECT_EQ(editor->fgHist()->textMatrix(editor->fgHist()->rows() - 1, 1), "Debug Error");

    // Closing with unsaved text asks.
    editor->procText()->setText("new work");
    editor->procText()->setModified(true);
    // Cancel keeps the window open and the instance alive; No discards the text and lets close
    // succeed.
    prompt.answer(UserPrompt::Cancel);
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(frmProcedureEditor::existing());
    prompt.answer(UserPrompt::No);
    EXPECT_TRUE(editor->close());
}
