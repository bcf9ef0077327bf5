/*
 * Drives the routine wizards and the procedure editor through their widgets, with a scoped session
 * and scripted prompts standing in for the user's answers and file dialogs. Each test builds a
 * declaration or a text, then checks what the editor holds, what the user was asked, what reached
 * the clipboard or the disk, and what the error display shows. The fixture clears the main frame
 * and sets the catalog separator before each test, and TearDown calls closeRoutineWindows after
 * it. File tests work in temporary directories, on a small disk or over an unwritable file, and
 * skip when those cannot be made.
 */
#include "tst_routine_windows_helpers.h"

// ------------------------------------------------------------ wizards without a host

class RoutineWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The wizards and the editor in these tests run with no main frame set.
        Ombrix40MainMod::MainFrame = nullptr;
        // The dot joins library and name in generated statements, as in the expected
        // "MYLIB.PROC1".
        session->setCatalogSeparator(QStringLiteral("."));
    }
    void TearDown() override { closeRoutineWindows(); }
    // Tests change the session's mode through this member, as the list test does before it lists.
    ScopedSession session;
};

TEST_F(RoutineWizardTest, ProcedureWizardWritesIntoAnEmptyEditor)
{
    ScriptedUserPrompt prompt;
    frmProcWizard *w = frmProcWizard::showWizard();
    // A second showWizard call returns the window already shown rather than making another.
    EXPECT_EQ(frmProcWizard::showWizard(), w) << "one instance";
    EXPECT_EQ(w->windowTitle(), "Procedure Declaration Wizard");
    auto *sql = w->findChild<QCheckBox *>("cboxSQLProcedure");
    ASSERT_TRUE(sql);
    // With SQL procedure checked, the external name and result-set count are off; unchecking turns
    // the external name on, and checking again restores LANGUAGE SQL for the generated text.
    EXPECT_TRUE(sql->isChecked());
    EXPECT_FALSE(w->findChild<QLineEdit *>("txtExternalName")->isEnabled());
    EXPECT_FALSE(w->findChild<QLineEdit *>("txtNRS")->isEnabled());
    sql->setChecked(false);
    EXPECT_TRUE(w->findChild<QLineEdit *>("txtExternalName")->isEnabled());
    sql->setChecked(true);

    auto *grid = w->findChild<omb::FlexGrid *>("gParms");
    // Fatal mode aborts the test on the first model inconsistency during any of the grid changes
    // below.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Each Add starts an edit of the new row, and finishEditing(true) commits it before the next
    // Add.
    QTest::mouseClick(w->findChild<QPushButton *>("cmdAdd"), Qt::LeftButton);
    grid->finishEditing(true);
    QTest::mouseClick(w->findChild<QPushButton *>("cmdAdd"), Qt::LeftButton);
    grid->finishEditing(true);
    // Row 0 is the header, so two parameters give three rows, with the defaults P1 and P2, INOUT
    // and INTEGER.
    ASSERT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->textMatrix(1, RoutineParmGrid::Name), "P1");
    EXPECT_EQ(grid->textMatrix(2, RoutineParmGrid::Name), "P2");
    EXPECT_EQ(grid->textMatrix(1, RoutineParmGrid::Direction), "INOUT");
    EXPECT_EQ(grid->textMatrix(1, RoutineParmGrid::DataType), "INTEGER");
    // Cell rules: an INTEGER has no length, a DECIMAL has a precision.
    // Entering a cell starts its edit unless the rules refuse it.
    grid->editCell(1, RoutineParmGrid::Length);
    EXPECT_FALSE(grid->isEditing());
    grid->editCell(1, RoutineParmGrid::Precision);
    EXPECT_FALSE(grid->isEditing());
    // DECIMAL with length 9, precision 2 and direction OUT is what becomes "OUT P2 DECIMAL(9,2)"
    // in the expected text.
    grid->setTextMatrix(2, RoutineParmGrid::DataType, "DECIMAL");
    grid->setTextMatrix(2, RoutineParmGrid::Length, "9");
    grid->setTextMatrix(2, RoutineParmGrid::Direction, "OUT");
    grid->editCell(2, RoutineParmGrid::Precision);
    ASSERT_TRUE(grid->isEditing());
    grid->setEditText("2");
    grid->finishEditing(true);
    // The first modifier column refuses an edit on this DECIMAL row as well.
    grid->editCell(2, RoutineParmGrid::Modifier1);
    EXPECT_FALSE(grid->isEditing());

    w->findChild<QComboBox *>("cbLibrary")->setEditText("MYLIB");
    w->findChild<QLineEdit *>("txtProcedureName")->setText("PROC1");
    auto *sets = w->findChild<QComboBox *>("cbResultSets");
    sets->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so the
    // test emits it to run the wizard's handler; picking index 1 enables the count and fills in 1,
    // which becomes "RESULT SET 1".
    emit sets->activated(1);
    EXPECT_TRUE(w->findChild<QLineEdit *>("txtNRS")->isEnabled());
    EXPECT_EQ(w->findChild<QLineEdit *>("txtNRS")->text(), "1");

    // The screenshot goes under artifacts in the working directory.
    EXPECT_TRUE(w->grab().save(artifactDir() + "/procedure-wizard.png"));
    QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    // Pending events run before the editor is looked up.
    QApplication::processEvents();
    // existing() may be null, so this assert shows the OK click itself made the editor.
    frmProcedureEditor *editor = frmProcedureEditor::existing();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->procText()->text(),
        "CREATE PROCEDURE MYLIB.PROC1\r\n\t( INOUT P1 INTEGER,\r\n\t  OUT P2 DECIMAL(9,2))\r\nLANGUAGE SQL\r\n"
        "RESULT SET 1\r\nNOT DETERMINISTIC\r\nNO SQL\r\nBEGIN\r\n");
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
    // The editor was empty, so the text went in with no question asked.
    EXPECT_TRUE(prompt.questions().isEmpty()) << "an empty editor takes the text without a question";
    // Running deferred deletes lets deleteLater take effect, after which current() is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmProcWizard::current()) << "the wizard closes";
}

TEST_F(RoutineWizardTest, HandOverAsksBeforeOverwritingAndOffersTheClipboard)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->procText()->setText("-- my work");
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    // The clipboard is cleared so the check below sees only what the hand-over copied.
    QApplication::clipboard()->clear();

    // Cancel on the one Information question keeps the user's text; the statement still lands on
    // the clipboard and the editor tab is brought to front.
    prompt.answer(UserPrompt::Cancel);
    frmFunctionWizard *f = frmFunctionWizard::showWizard();
    f->findChild<QLineEdit *>("txtProcedureName")->setText("F1");
    QTest::mouseClick(f->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).title, "Information");
    EXPECT_EQ(editor->procText()->text(), "-- my work");
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("CREATE FUNCTION F1\r\n"));
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);

    // Ok lets the trigger statement replace the text; with the library list cleared the name
    // carries no library prefix.
    prompt.answer(UserPrompt::Ok);
    frmTriggerWizard *t = frmTriggerWizard::showWizard();
    t->findChild<QComboBox *>("cbLibrary")->clear();
    t->findChild<QLineEdit *>("txtProcedureName")->setText("TR1");
    t->findChild<QLineEdit *>("txtTableName")->setText("T1");
    QTest::mouseClick(t->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    EXPECT_EQ(editor->procText()->text(),
        "CREATE TRIGGER TR1\r\nBEFORE INSERT\r\n ON T1\r\nFOR EACH ROW MODE DB2SQL\r\nBEGIN");
}

TEST_F(RoutineWizardTest, FunctionParametersStayIn)
{
    frmFunctionWizard *f = frmFunctionWizard::showWizard();
    auto *grid = f->findChild<omb::FlexGrid *>("gParms");
    QTest::mouseClick(f->findChild<QPushButton *>("cmdAdd"), Qt::LeftButton);
    grid->finishEditing(true);
    EXPECT_EQ(grid->textMatrix(1, RoutineParmGrid::Direction), "IN");
    // After editCell the cell reads IN again although setTextMatrix wrote OUT: a function's
    // parameters stay IN.
    grid->setTextMatrix(1, RoutineParmGrid::Direction, "OUT");
    grid->editCell(1, RoutineParmGrid::Direction);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->textMatrix(1, RoutineParmGrid::Direction), "IN");
    // Final call is offered only for a function that is not an SQL one.
    EXPECT_FALSE(f->findChild<QCheckBox *>("cboxFinalCall")->isEnabled());
    f->findChild<QCheckBox *>("cboxSQLProcedure")->setChecked(false);
    EXPECT_TRUE(f->findChild<QCheckBox *>("cboxFinalCall")->isEnabled());
    EXPECT_EQ(f->declaration().parameters.size(), 1);
    EXPECT_TRUE(f->grab().save(artifactDir() + "/function-wizard.png"));
    // Delete removes the one parameter, leaving only the header row.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdDelete"), Qt::LeftButton);
    EXPECT_EQ(grid->rows(), 1);
}

// Whichever way a text comes into the routine editor (a file, a wizard's
// statement, a retrieved routine), the lines typed into it end as its own lines
// do, and the file saved has one line end; a text with none takes the platform's.
TEST_F(RoutineWizardTest, TypedLinesEndAsTheTextsOwnLines)
{
    ScriptedUserPrompt prompt;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    // Every case writes over the same in.SQLP, truncating what the previous case left.
    auto openFile = [&](const QByteArray &bytes) {
        const QString path = dir.filePath(QStringLiteral("in.SQLP"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        prompt.chooseOpen(path);
        editor->menuAction("mnuFileOpen")->trigger();
    };
    auto handOver = [&](const QString &statement) {
        // Emptying the editor first lets deliver put the statement in without asking.
        editor->procText()->setText(QString());
        RoutineHandOver::deliver(statement);
    };
    const struct
    {
        const char *what;
        std::function<void()> put;
        // The line end the typed Return must produce and every line end of the text must match.
        QString lineEnd;
    } cases[] = {
        { "file with LF", [&] { openFile("CREATE PROCEDURE P ()\nBEGIN\nEND"); }, QStringLiteral("\n") },
        { "file with CR LF", [&] { openFile("CREATE PROCEDURE P ()\r\nBEGIN\r\nEND"); }, QStringLiteral("\r\n") },
        { "file with CR", [&] { openFile("CREATE PROCEDURE P ()\rBEGIN\rEND"); }, QStringLiteral("\r") },
        { "file on one line", [&] { openFile("CREATE PROCEDURE P () BEGIN END"); }, QStringLiteral("\n") },
        { "wizard statement", [&] { handOver(QStringLiteral("CREATE TRIGGER TR1\r\n ON T1\r\nBEGIN")); },
            QStringLiteral("\r\n") },
        { "wizard statement after a CR LF file",
            [&] {
                // The statement's own LF governs here, not the CR LF of the file opened just
                // before.
                openFile("A\r\nB");
                handOver(QStringLiteral("CREATE PROCEDURE P ()\nBEGIN"));
            },
            QStringLiteral("\n") },
        { "retrieved text", [&] { editor->setRoutineText(QStringLiteral("CREATE X\r\n  BEGIN\r\nEND  "), false); },
            QStringLiteral("\r\n") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.put();
        ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
        editor->procText()->setFocus();
        // Ctrl+End puts the cursor after the last character, so Return and the typed words make a
        // new last line.
        QTest::keyClick(editor->procText(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor->procText(), Qt::Key_Return);
        QTest::keyClicks(editor->procText(), "-- typed");
        // strayLineEnds lists the line ends that differ from the expected one; an empty list means
        // none do.
        EXPECT_EQ(strayLineEnds(editor->procText()->text(), c.lineEnd), QStringList())
            << qPrintable(editor->procText()->text());
        EXPECT_TRUE(editor->procText()->text().endsWith(c.lineEnd + QStringLiteral("-- typed")));
        const QString saved = dir.filePath(QStringLiteral("out.SQLP"));
        prompt.chooseSave(saved);
        ASSERT_TRUE(editor->SaveAs());
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The saved bytes, read as UTF-8, equal the editor text, so the file carries the same
        // single line end.
        EXPECT_EQ(QString::fromUtf8(f.readAll()), editor->procText()->text());
    }
}

TEST_F(RoutineWizardTest, TriggerWizardFollowsTheMatrixAndAddsLibraries)
{
    ScriptedUserPrompt prompt;
    frmTriggerWizard *t = frmTriggerWizard::showWizard();
    // Without a connection the catalog knows no library of ours.
    t->findChild<QComboBox *>("cbLibrary")->clear();
    // One character per field, old row, new row, old table, new table in that order: 1 when
    // enabled, 0 when not.
    auto enabled = [&] {
        QString s;
        for (const char *n : { "txtRefOldRow", "txtRefNewRow", "txtRefOldTable", "txtRefNewTable" })
            s += t->findChild<QLineEdit *>(n)->isEnabled() ? '1' : '0';
        return s;
    };
    // The defaults enable only the new-row name; AFTER UPDATE enables all four and the refresh
    // button, FOR EACH STATEMENT leaves only the two table names.
    EXPECT_EQ(enabled(), "0100");
    EXPECT_FALSE(t->findChild<QPushButton *>("cmdRefresh")->isEnabled());
    t->findChild<QComboBox *>("cbTiming")->setCurrentText("AFTER");
    t->findChild<QComboBox *>("cbEvent")->setCurrentText("UPDATE");
    EXPECT_EQ(enabled(), "1111");
    EXPECT_TRUE(t->findChild<QPushButton *>("cmdRefresh")->isEnabled());
    t->findChild<QComboBox *>("cbForEach")->setCurrentText("FOR EACH STATEMENT");
    EXPECT_EQ(enabled(), "0011");

    // No library: the table lookup says so.
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(t->findChild<QPushButton *>("cmdTableLookup"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "Must name a library to list tables");

    // Both Add Library clicks get "  mylib ", yet the list ends with one MYLIB: the name is
    // trimmed, upper-cased and not added twice.
    HostInputBox::setResponder([](const QString &, const QString &) { return QString("  mylib "); });
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
    // The empty responder stops later input boxes from getting this answer.
    HostInputBox::setResponder({});
    auto *libs = t->findChild<QComboBox *>("cbLibrary");
    EXPECT_EQ(libs->count(), 1);
    EXPECT_EQ(libs->currentText(), "MYLIB");
    EXPECT_TRUE(t->grab().save(artifactDir() + "/trigger-wizard.png"));
}

// Routine files are read and written as the SQL editor's scripts: a Windows-1252
// file saved unedited keeps every byte.
TEST_F(RoutineWizardTest, RoutineFilesKeepTheirEncoding)
{
    ScriptedUserPrompt prompt;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("legacy.SQLP");
    // Bytes above ASCII must read back as the characters checked below and be written back
    // unchanged.
    const QByteArray bytes = "CREATE PROCEDURE X ( ) BEGIN -- Gr\xFC\xDF"
                             "e \x80 100\r\nEND";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    prompt.chooseOpen(path);
    ASSERT_TRUE(editor->Open());
    EXPECT_TRUE(editor->procText()->text().contains(QStringLiteral("Gr\u00FC\u00DFe \u20AC 100")))
        << editor->procText()->text().toStdString();
    // A freshly opened file is not marked as changed.
    EXPECT_FALSE(editor->procText()->isModified());
    prompt.chooseSave(path);
    ASSERT_TRUE(editor->Save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();

    // A character Windows-1252 cannot hold is saved as UTF-8 only when the user agrees.
    editor->procText()->setText(editor->procText()->text() + QStringLiteral(" \u4E2D"));
    prompt.chooseSave(path);
    prompt.answer(UserPrompt::No);
    // Answering No fails the save, keeps the text marked as changed and leaves the file's bytes as
    // they were.
    EXPECT_FALSE(editor->Save());
    EXPECT_TRUE(editor->procText()->isModified());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
    prompt.chooseSave(path);
    // Answering Yes writes the whole text as UTF-8.
    prompt.answer(UserPrompt::Yes);
    ASSERT_TRUE(editor->Save());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), editor->procText()->text());
    // Clears the changed mark before TearDown closes the windows.
    editor->procText()->setModified(false);
}

// A save that does not fit the disk fails with the system's reason, keeps the old
// file and leaves the text marked as changed.
TEST_F(RoutineWizardTest, ASaveOnAFullDiskKeepsTheOldFileAndTheChanges)
{
    SmallDisk disk(QStringLiteral("256k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    ScriptedUserPrompt prompt;
    const QString path = disk.filePath("routine.SQLP");
    const QByteArray old = "CREATE PROCEDURE OLD ( ) BEGIN END";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    QString text = QStringLiteral("CREATE PROCEDURE BIG ( ) BEGIN\r\n");
    // Each line is 97 characters (5 + 90 + 2); the loop stops at 3,481,600 characters or more, far
    // beyond the 256k disk.
    const QString line = QStringLiteral("  -- ") + QString(90, QLatin1Char('x')) + QStringLiteral("\r\n");
    while (text.size() < 3400 * 1024)
        text += line;
    editor->procText()->setText(text + QStringLiteral("END"));
    // Unloading first means the display existing afterwards was shown by this save.
    ErrDisplay::unload();
    prompt.chooseSave(path);
    EXPECT_FALSE(editor->Save());
    ASSERT_TRUE(ErrDisplay::exists());
    const QString shown = ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("No space left on device"))) << shown.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_TRUE(editor->procText()->isModified());
    // The directory holds only the old file, so the failed save left no temporary behind.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList { "routine.SQLP" }) << "no temporary left";
    editor->procText()->setModified(false);
}

// A file the user may not write is refused with the reason; the text stays changed.
TEST_F(RoutineWizardTest, ASaveOverAFileTheUserMayNotWriteSaysSoAndKeepsTheChanges)
{
    QTemporaryDir dir;
    ScriptedUserPrompt prompt;
    const QString path = dir.filePath("locked.SQLP");
    const QByteArray old = "CREATE PROCEDURE OLD ( ) BEGIN END";
    // Makes the file with the old bytes and takes away the user's write permission; the test skips
    // when that cannot be done.
    UnwritableFile locked(path, old);
    if (!locked.made())
        GTEST_SKIP() << locked.reason().toStdString();
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    editor->procText()->setText(QStringLiteral("CREATE PROCEDURE NEW ( ) BEGIN END"));
    ErrDisplay::unload();
    prompt.chooseSave(path);
    EXPECT_FALSE(editor->Save());
    ASSERT_TRUE(ErrDisplay::exists());
    const QString shown = ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Cannot write \"%1\": the existing file is not writable").arg(path)))
        << shown.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_TRUE(editor->procText()->isModified());
    // Hidden entries are listed too, so a hidden temporary left by the save would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "locked.SQLP" });
    editor->procText()->setModified(false);
}

TEST_F(RoutineWizardTest, AListThatCannotBeReadIsReportedAndTheWindowStays)
{
    ScriptedUserPrompt prompt;
    // The call code is an AS/400 command (off in generic mode): the host is lost here.
    session->setAS400SpecificMode(true);
    ErrDisplay::unload();
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    // With no connection the listing fails: the error display appears, the grid keeps only its
    // header row and the editor window remains.
    editor->lists()->LibCombo()->setEditText("ANYLIB");
    QTest::mouseClick(editor->lists()->cmdProcList(), Qt::LeftButton);
    EXPECT_TRUE(ErrDisplay::exists());
    EXPECT_EQ(editor->lists()->procGrid()->rows(), 1);
    EXPECT_TRUE(frmProcedureEditor::existing());
    // Call code without a connection is reported the same way, and opens no window.
    editor->lists()->procGrid()->setRows(2);
    editor->lists()->procGrid()->setRow(1);
    editor->lists()->procGrid()->setCol(0);
    ErrDisplay::unload();
    editor->menuAction("mnuProcedureMakeVBCall")->trigger();
    EXPECT_TRUE(ErrDisplay::exists());
}
