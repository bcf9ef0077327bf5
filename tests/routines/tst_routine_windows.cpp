#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "HostInputBox.h"
#include "HostSessionTest.h"
#include "ModalHelpers.h"
#include "Ombrix40MainMod.h"
#include "ProcedureCommands.h"
#include "ProcedureLists.h"
#include "RoutineHandOver.h"
#include "RoutineLibraryTest.h"
#include "RoutineParmGrid.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SharedMenus.h"
#include "SmallDisk.h"
#include "SqliteOdbcTest.h"
#include "StrayLineEnds.h"
#include "UnwritableFile.h"
#include "frmFunctionWizard.h"
#include "frmProcWizard.h"
#include "frmProcedureEditor.h"
#include "frmTriggerWizard.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoProperty.h>
#include <ombRuntime/Commands.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QString artifactDir()
{
    const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// ------------------------------------------------------------ wizards without a host

// Procedure > Test reads the procedure's parameters from the host's catalog,
// and so do Make Java Call and Make VB Call: without the host (generic mode)
// their items and the toolbar key that runs a test from the procedure list
// are off and say why, whatever tab is shown, and the commands do nothing;
// with the host they are on.
void expectHostCommandsFollowTheMode(frmProcedureEditor *editor, bool host)
{
    SCOPED_TRACE(host ? "AS/400 mode" : "generic mode");
    QAction *test = editor->menuAction("mnuProcedureTest");
    QAction *execute = editor->toolbarButton("Execute");
    ASSERT_TRUE(test && execute);
    for (int tab : { frmProcedureEditor::EditorTab, frmProcedureEditor::ProcedureTab, frmProcedureEditor::FunctionTab,
             frmProcedureEditor::ProcedureTab }) {
        SCOPED_TRACE(tab);
        editor->SSTab1()->setCurrentIndex(tab);
        EXPECT_EQ(test->isEnabled(), host);
        EXPECT_EQ(test->toolTip() == SharedMenus::needsHostText(), !host);
        // On the editor tab the key compiles, which needs no host.
        const bool runsTest = tab == frmProcedureEditor::ProcedureTab;
        EXPECT_EQ(execute->isEnabled(), tab == frmProcedureEditor::EditorTab || (runsTest && host));
        EXPECT_EQ(execute->toolTip() == SharedMenus::needsHostText(), runsTest && !host);
    }
    // The call code is made from the host's parameter rows as a test run is.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    for (const char *name : { "mnuProcedureMakeJavaCall", "mnuProcedureMakeVBCall" }) {
        SCOPED_TRACE(name);
        QAction *make = editor->menuAction(QString::fromLatin1(name));
        ASSERT_TRUE(make);
        EXPECT_EQ(make->isEnabled(), host);
        EXPECT_EQ(make->toolTip() == SharedMenus::needsHostText(), !host);
    }
    if (host)
        return;
    ErrDisplay::unload();
    const int history = editor->fgHist()->rows();
    const int windows = QApplication::topLevelWidgets().size();
    editor->commands()->Test();
    test->trigger();
    execute->trigger();
    for (const char *name : { "mnuProcedureMakeJavaCall", "mnuProcedureMakeVBCall" })
        editor->menuAction(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(editor->fgHist()->rows(), history) << "a test run was started";
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "a window was opened";
    EXPECT_FALSE(ErrDisplay::exists());
}

class RoutineWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ombrix40MainMod::MainFrame = nullptr;
        session->setCatalogSeparator(QStringLiteral("."));
    }
    void TearDown() override { closeRoutineWindows(); }
    ScopedSession session;
};

TEST_F(RoutineWizardTest, ProcedureWizardWritesIntoAnEmptyEditor)
{
    ScriptedUserPrompt prompt;
    frmProcWizard *w = frmProcWizard::showWizard();
    EXPECT_EQ(frmProcWizard::showWizard(), w) << "one instance";
    EXPECT_EQ(w->windowTitle(), "Procedure Declaration Wizard");
    auto *sql = w->findChild<QCheckBox *>("cboxSQLProcedure");
    ASSERT_TRUE(sql);
    EXPECT_TRUE(sql->isChecked());
    EXPECT_FALSE(w->findChild<QLineEdit *>("txtExternalName")->isEnabled());
    EXPECT_FALSE(w->findChild<QLineEdit *>("txtNRS")->isEnabled());
    sql->setChecked(false);
    EXPECT_TRUE(w->findChild<QLineEdit *>("txtExternalName")->isEnabled());
    sql->setChecked(true);

    auto *grid = w->findChild<omb::FlexGrid *>("gParms");
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTest::mouseClick(w->findChild<QPushButton *>("cmdAdd"), Qt::LeftButton);
    grid->finishEditing(true);
    QTest::mouseClick(w->findChild<QPushButton *>("cmdAdd"), Qt::LeftButton);
    grid->finishEditing(true);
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
    grid->setTextMatrix(2, RoutineParmGrid::DataType, "DECIMAL");
    grid->setTextMatrix(2, RoutineParmGrid::Length, "9");
    grid->setTextMatrix(2, RoutineParmGrid::Direction, "OUT");
    grid->editCell(2, RoutineParmGrid::Precision);
    ASSERT_TRUE(grid->isEditing());
    grid->setEditText("2");
    grid->finishEditing(true);
    grid->editCell(2, RoutineParmGrid::Modifier1);
    EXPECT_FALSE(grid->isEditing());

    w->findChild<QComboBox *>("cbLibrary")->setEditText("MYLIB");
    w->findChild<QLineEdit *>("txtProcedureName")->setText("PROC1");
    auto *sets = w->findChild<QComboBox *>("cbResultSets");
    sets->setCurrentIndex(1);
    emit sets->activated(1);
    EXPECT_TRUE(w->findChild<QLineEdit *>("txtNRS")->isEnabled());
    EXPECT_EQ(w->findChild<QLineEdit *>("txtNRS")->text(), "1");

    EXPECT_TRUE(w->grab().save(artifactDir() + "/procedure-wizard.png"));
    QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    QApplication::processEvents();
    frmProcedureEditor *editor = frmProcedureEditor::existing();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->procText()->text(),
        "CREATE PROCEDURE MYLIB.PROC1\r\n\t( INOUT P1 INTEGER,\r\n\t  OUT P2 DECIMAL(9,2))\r\nLANGUAGE SQL\r\n"
        "RESULT SET 1\r\nNOT DETERMINISTIC\r\nNO SQL\r\nBEGIN\r\n");
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
    EXPECT_TRUE(prompt.questions().isEmpty()) << "an empty editor takes the text without a question";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmProcWizard::current()) << "the wizard closes";
}

TEST_F(RoutineWizardTest, HandOverAsksBeforeOverwritingAndOffersTheClipboard)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->procText()->setText("-- my work");
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    QApplication::clipboard()->clear();

    prompt.answer(UserPrompt::Cancel);
    frmFunctionWizard *f = frmFunctionWizard::showWizard();
    f->findChild<QLineEdit *>("txtProcedureName")->setText("F1");
    QTest::mouseClick(f->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).title, "Information");
    EXPECT_EQ(editor->procText()->text(), "-- my work");
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("CREATE FUNCTION F1\r\n"));
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);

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
    grid->setTextMatrix(1, RoutineParmGrid::Direction, "OUT");
    grid->editCell(1, RoutineParmGrid::Direction);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(grid->textMatrix(1, RoutineParmGrid::Direction), "IN");
    EXPECT_FALSE(f->findChild<QCheckBox *>("cboxFinalCall")->isEnabled());
    f->findChild<QCheckBox *>("cboxSQLProcedure")->setChecked(false);
    EXPECT_TRUE(f->findChild<QCheckBox *>("cboxFinalCall")->isEnabled());
    EXPECT_EQ(f->declaration().parameters.size(), 1);
    EXPECT_TRUE(f->grab().save(artifactDir() + "/function-wizard.png"));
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
        editor->procText()->setText(QString());
        RoutineHandOver::deliver(statement);
    };
    const struct
    {
        const char *what;
        std::function<void()> put;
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
        QTest::keyClick(editor->procText(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor->procText(), Qt::Key_Return);
        QTest::keyClicks(editor->procText(), "-- typed");
        EXPECT_EQ(strayLineEnds(editor->procText()->text(), c.lineEnd), QStringList())
            << qPrintable(editor->procText()->text());
        EXPECT_TRUE(editor->procText()->text().endsWith(c.lineEnd + QStringLiteral("-- typed")));
        const QString saved = dir.filePath(QStringLiteral("out.SQLP"));
        prompt.chooseSave(saved);
        ASSERT_TRUE(editor->SaveAs());
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), editor->procText()->text());
    }
}

TEST_F(RoutineWizardTest, TriggerWizardFollowsTheMatrixAndAddsLibraries)
{
    ScriptedUserPrompt prompt;
    frmTriggerWizard *t = frmTriggerWizard::showWizard();
    // Without a connection the catalog knows no library of ours.
    t->findChild<QComboBox *>("cbLibrary")->clear();
    auto enabled = [&] {
        QString s;
        for (const char *n : { "txtRefOldRow", "txtRefNewRow", "txtRefOldTable", "txtRefNewTable" })
            s += t->findChild<QLineEdit *>(n)->isEnabled() ? '1' : '0';
        return s;
    };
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

    HostInputBox::setResponder([](const QString &, const QString &) { return QString("  mylib "); });
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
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
    EXPECT_FALSE(editor->Save());
    EXPECT_TRUE(editor->procText()->isModified());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
    prompt.chooseSave(path);
    prompt.answer(UserPrompt::Yes);
    ASSERT_TRUE(editor->Save());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), editor->procText()->text());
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
    const QString line = QStringLiteral("  -- ") + QString(90, QLatin1Char('x')) + QStringLiteral("\r\n");
    while (text.size() < 3400 * 1024)
        text += line;
    editor->procText()->setText(text + QStringLiteral("END"));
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

// ------------------------------------------------------------ the editor on the host

class frmProcedureEditorTest : public RoutineLibraryTest
{
protected:
    frmProcedureEditorTest()
        : RoutineLibraryTest("RTW")
    {
    }
    void listProcedures(frmProcedureEditor *editor, const QString &library)
    {
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
        editor->lists()->LibCombo()->setEditText(library);
        QTest::mouseClick(editor->lists()->cmdProcList(), Qt::LeftButton);
    }
    // Lists the triggers of the test library and points at the one named; its row, or -1.
    int selectTrigger(frmProcedureEditor *editor, const QString &name)
    {
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::TriggerTab);
        editor->lists()->cmbTrig()->setEditText(m_lib);
        QTest::mouseClick(editor->lists()->cmdTriggerList(), Qt::LeftButton);
        omb::FlexGrid *trigs = editor->lists()->fgTrigs();
        const int row = findRow(trigs, "TRIGGER_NAME", name);
        if (row > 0) {
            trigs->setRow(row);
            trigs->setCol(0);
        }
        return row;
    }
    QString procedureText() const
    {
        return QStringLiteral("CREATE PROCEDURE ") + m_lib
            + QStringLiteral(".P1\r\n\t( IN A INTEGER,\r\n\t  OUT B INTEGER,\r\n\t  INOUT C INTEGER)\r\n"
                             "LANGUAGE plpgsql AS $$ BEGIN B := A * 2; C := C + 1; END $$");
    }
};

TEST_F(frmProcedureEditorTest, ListsRetrievesAndAsksBeforeReplacing)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    EXPECT_EQ(editor->windowTitle(), "AS/400 Stored Procedure Editor");
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::ProcedureTab);
    EXPECT_EQ(editor->lists()->LibCombo()->itemText(0), "<All Libraries>");
    QAbstractItemModelTester tester(
        editor->lists()->procGrid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    listProcedures(editor, "demolib");
    omb::FlexGrid *grid = editor->lists()->procGrid();
    const int row = findRow(grid, "SPECIFIC_NAME", "CUST_SUMMARY");
    ASSERT_GT(row, 0) << "typed text filters in upper case";
    EXPECT_EQ(grid->textMatrix(0, 0), "Procedure\rLibrary");
    EXPECT_TRUE(editor->menuAction("mnuProcedureDrop")->isEnabled());
    EXPECT_FALSE(editor->menuAction("mnuProcedureCompile")->isEnabled());
    EXPECT_EQ(editor->menuAction("mnuProcedureRetrieveCode")->text(), "Retrieve SQL Procedure Code");
    grid->setRow(row);
    grid->setCol(0);

    // Unsaved work is not replaced without asking.
    editor->procText()->setText("-- unsaved");
    editor->procText()->setModified(true);
    prompt.answer(UserPrompt::No);
    editor->menuAction("mnuProcedureRetrieveDef")->trigger();
    EXPECT_EQ(editor->procText()->text(), "-- unsaved");
    prompt.answer(UserPrompt::Yes);
    editor->menuAction("mnuProcedureRetrieveDef")->trigger();
    EXPECT_TRUE(editor->procText()->text().contains("CUST_SUMMARY", Qt::CaseInsensitive))
        << qPrintable(editor->procText()->text());
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);

    // Triggers; one the catalog no longer holds leaves the editor alone.
    editor->procText()->setModified(false);
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::TriggerTab);
    editor->lists()->cmbTrig()->setEditText("DEMOLIB");
    QTest::mouseClick(editor->lists()->cmdTriggerList(), Qt::LeftButton);
    omb::FlexGrid *trigs = editor->lists()->fgTrigs();
    const int trow = findRow(trigs, "TRIGGER_NAME", "LINEQTY");
    ASSERT_GT(trow, 0);
    trigs->setRow(trow);
    trigs->setCol(0);
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    EXPECT_TRUE(editor->procText()->text().contains("LINEQTY", Qt::CaseInsensitive));
    const QString before = editor->procText()->text();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::TriggerTab);
    trigs->setTextMatrix(trow, trigs->colIndex("TRIGGER_NAME"), "GONE");
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    EXPECT_EQ(editor->procText()->text(), before);

    // Nothing typed and nothing chosen.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::FunctionTab);
    editor->lists()->cmbFuncs()->setCurrentIndex(-1);
    editor->lists()->cmbFuncs()->setEditText(QString());
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(editor->lists()->cmdRefreshFunctionsList(), Qt::LeftButton);
    EXPECT_EQ(prompt.questions().last().title, "User Error");
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    editor->resize(900, 600);
    EXPECT_TRUE(editor->grab().save(artifactDir() + "/routine-editor.png"));
}

// Procedure > Test with "Return Result Set" of a procedure with IN, OUT and a
// cursor: the driver returns the OUT values, not the cursor, and its warning
// that says so goes to the editor's log as a "Warning" row.
TEST_F(frmProcedureEditorTest, TheDriversWarningOfATestRunGoesToTheLog)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("CREATE PROCEDURE ") + m_lib
        + QStringLiteral(".RSP (IN P INTEGER, OUT N INTEGER) LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN DECLARE C1 "
                         "CURSOR WITH RETURN FOR SELECT cust_no FROM DEMOLIB.CUSTOMER; SET N = P * 10; OPEN C1; END"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, m_lib);
    omb::FlexGrid *grid = editor->lists()->procGrid();
    const int row = findRow(grid, "SPECIFIC_NAME", "RSP");
    ASSERT_GT(row, 0);
    grid->setRow(row);
    whenModalOpens([](QWidget *w) {
        w->findChild<QRadioButton *>("optProcResultSet")->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    omb::FlexGrid *hist = editor->fgHist();
    const int from = hist->rows();
    editor->menuAction("mnuProcedureTest")->trigger();
    QWidget *bind = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "fBindParms" && w->isVisible())
            bind = w;
    ASSERT_TRUE(bind);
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
    EXPECT_FALSE(rows.join('\n').contains("Error")) << rows.join('\n').toStdString();
}

TEST_F(frmProcedureEditorTest, CompileDropAndTestRunWithParameters)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    editor->procText()->setText(procedureText());
    prompt.answer(UserPrompt::No); // no harvest
    editor->toolbarButton("Execute")->trigger();
    omb::FlexGrid *hist = editor->fgHist();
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
    prompt.answer(UserPrompt::Ok);
    editor->menuAction("mnuProcedureCompile")->trigger();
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
    grid->setCol(3);
    whenModalOpens([](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton); });
    editor->toolbarButton("Execute")->trigger();
    EXPECT_EQ(grid->col(), 1);
    QWidget *bind = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "fBindParms" && w->isVisible())
            bind = w;
    ASSERT_TRUE(bind);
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
    const int before = grid->rows();
    editor->menuAction("mnuProcedureDrop")->trigger();
    EXPECT_EQ(prompt.questions().last().title, "Decision");
    EXPECT_EQ(grid->rows(), before - 1);
}

TEST_F(frmProcedureEditorTest, DropActsOnTheFunctionTab)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create function ") + m_lib
        + QStringLiteral(".f1(a integer) returns integer language sql as 'select a + 1'"));
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib + QStringLiteral(".keep() language sql as 'select 1'"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, m_lib);
    editor->lists()->procGrid()->setRow(1);
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::FunctionTab);
    editor->lists()->cmbFuncs()->setEditText(m_lib);
    QTest::mouseClick(editor->lists()->cmdRefreshFunctionsList(), Qt::LeftButton);
    omb::FlexGrid *funcs = editor->lists()->fgFuncs();
    ASSERT_EQ(funcs->rows(), 2);
    funcs->setRow(1);
    funcs->setCol(0);
    prompt.answer(UserPrompt::Ok);
    editor->menuAction("mnuProcedureDrop")->trigger();
    EXPECT_TRUE(prompt.questions().last().text.startsWith("Are you sure you want to drop function F1"));
    EXPECT_EQ(funcs->rows(), 1);
    AdoRecordsetPtr rs = m_conn->Execute(
        QStringLiteral("select count(*) from qsys2.sysprocs where specific_schema = '") + m_lib + QStringLiteral("'"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1) << "the procedure stays";
}

TEST_F(frmProcedureEditorTest, TriggerWizardListsTheUpdateColumnsOfATable)
{
    ScriptedUserPrompt prompt;
    frmTriggerWizard *t = frmTriggerWizard::showWizard();
    auto *libs = t->findChild<QComboBox *>("cbLibrary");
    // The catalog's library list is read once per run; the "..." key adds one.
    HostInputBox::setResponder([](const QString &, const QString &) { return QString("demolib"); });
    QTest::mouseClick(t->findChild<QPushButton *>("cmdAddLibrary"), Qt::LeftButton);
    HostInputBox::setResponder({});
    ASSERT_EQ(libs->currentText(), "DEMOLIB");
    t->findChild<QComboBox *>("cbEvent")->setCurrentText("UPDATE");
    t->findChild<QLineEdit *>("txtTableName")->setText("NO_SUCH_TABLE");
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(t->findChild<QPushButton *>("cmdRefresh"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).title, "User Error");
    auto *grid = t->findChild<omb::FlexGrid *>("gParms");
    EXPECT_EQ(grid->rows(), 1);

    t->findChild<QLineEdit *>("txtTableName")->setText("ORDER_LINE");
    QTest::mouseClick(t->findChild<QPushButton *>("cmdRefresh"), Qt::LeftButton);
    ASSERT_GT(grid->rows(), 2);
    QStringList ticked;
    for (int r = 1; r < grid->rows(); ++r) {
        const QString name = grid->textMatrix(r, 1);
        if (name.compare("QTY", Qt::CaseInsensitive) == 0 || name.compare("AMOUNT", Qt::CaseInsensitive) == 0) {
            grid->setCellChecked(r, 0, omb::flex::CheckChecked);
            ticked << name;
        }
    }
    ASSERT_EQ(ticked.size(), 2);
    t->findChild<QLineEdit *>("txtProcedureName")->setText("TRQ");
    const QString text = t->declaration().text(".");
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
    QApplication::processEvents();
    const QModelIndex cell = grid->gridModel()->indexOf(qty, 0);
    ASSERT_TRUE(cell.isValid());
    grid->scrollTo(cell);
    // The check box sits at the cell's left, centred in height.
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.rect = grid->visualRect(cell);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(grid->model()->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked)) << "the click ticks the box";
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
        prompt.chooseSave(m_dir.filePath(QString::fromLatin1(c.typed)));
        ASSERT_TRUE(editor->Save());
        EXPECT_EQ(prompt.fileDialogs().last().defaultSuffix, "SQLP");
        const QString saved = m_dir.filePath(QString::fromLatin1(c.saved));
        EXPECT_EQ(editor->windowTitle(), saved);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "CREATE PROCEDURE X ( ) BEGIN END");
    }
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
    EXPECT_EQ(prompt.fileDialogs().last().filter, "SQL Procedures (*.SQLP)|*.SQLP");
    EXPECT_TRUE(ErrDisplay::exists());
    EXPECT_EQ(editor->windowTitle(), path);

    prompt.chooseOpen(path);
    editor->procText()->setText("changed");
    editor->procText()->setModified(false);
    ASSERT_TRUE(editor->Open());
    EXPECT_EQ(editor->procText()->text(), "CREATE PROCEDURE X ( ) BEGIN END");

    // Debug mode: the key shows what the host did.
    QAction *debug = editor->toolbarButton("AS400Debug");
    debug->trigger();
    EXPECT_TRUE(debug->isChecked());
    debug->trigger();
    EXPECT_FALSE(debug->isChecked());
    session->setMainConnection(nullptr);
    debug->trigger();
    EXPECT_FALSE(debug->isChecked()) << "a refused command leaves the key up";
    EXPECT_EQ(editor->fgHist()->textMatrix(editor->fgHist()->rows() - 1, 1), "Debug Error");

    // Closing with unsaved text asks.
    editor->procText()->setText("new work");
    editor->procText()->setModified(true);
    prompt.answer(UserPrompt::Cancel);
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(frmProcedureEditor::existing());
    prompt.answer(UserPrompt::No);
    EXPECT_TRUE(editor->close());
}

namespace {

// The code window opened by the last command: the one that was not there before.
QString newCodeWindowText(const QSet<QWidget *> &before)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CodeWindow") && w->isVisible() && !before.contains(w))
            return w->findChild<CodeEditor *>()->text();
    return {};
}

QSet<QWidget *> openCodeWindows()
{
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("CodeWindow") && w->isVisible())
            out.insert(w);
    return out;
}

} // namespace

// An overloaded procedure's specific name is no name to call it by: the call code
// calls the routine name, with the parameters of the specific routine chosen.
TEST_F(frmProcedureEditorTest, CallCodeCallsTheRoutineNameOfAnOverloadedProcedure)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".ov(in a integer) language plpgsql as $$ begin null; end $$"));
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".ov(in a integer, in b varchar(10)) language plpgsql as $$ begin null; end $$"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    listProcedures(editor, m_lib);
    omb::FlexGrid *grid = editor->lists()->procGrid();
    ASSERT_EQ(grid->rows(), 3);
    int two = -1;
    for (int r = 1; r < grid->rows(); ++r) {
        EXPECT_EQ(ProcedureLists::cell(grid, r, "ROUTINE_NAME").trimmed(), "OV");
        EXPECT_NE(ProcedureLists::cell(grid, r, "SPECIFIC_NAME").trimmed(), "OV");
        if (ProcedureLists::cell(grid, r, "IN_PARMS").trimmed() == "2")
            two = r;
    }
    ASSERT_GT(two, 0);
    grid->setRow(two);
    grid->setCol(0);
    for (const char *command : { "mnuProcedureMakeVBCall", "mnuProcedureMakeJavaCall" }) {
        SCOPED_TRACE(command);
        const QSet<QWidget *> before = openCodeWindows();
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
        editor->menuAction(command)->trigger();
        const QString code = newCodeWindowText(before);
        ASSERT_FALSE(code.isEmpty());
        EXPECT_TRUE(code.contains(m_lib + QStringLiteral(".OV"))) << code.toStdString();
        EXPECT_FALSE(code.contains(QRegularExpression(QStringLiteral("OV_[0-9]")))) << code.toStdString();
        // Both parameters of the chosen procedure, one placeholder each.
        EXPECT_TRUE(code.contains(QStringLiteral("(?,?)")) || code.contains(QStringLiteral("(?,?) ")))
            << code.toStdString();
    }
}

// Every command of the procedure list writes the library and the routine's name
// into SQL as names: an ordinary upper-case name as it is, any other delimited,
// so that a routine whose delimited name keeps its case or holds a blank or a
// quote is the one tested, called, retrieved and dropped.
TEST_F(frmProcedureEditorTest, EveryCommandOfTheProcedureListQuotesTheNameItWrites)
{
    const struct
    {
        const char *name; // as the catalog gives it
        const char *sql; // as a statement names it
    } names[] = {
        { "MYPROC", "MYPROC" },
        { "MyProc", "\"MyProc\"" },
        { "my proc", "\"my proc\"" },
        { "A\"B", "\"A\"\"B\"" },
    };
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    omb::FlexGrid *grid = editor->lists()->procGrid();
    omb::FlexGrid *hist = editor->fgHist();
    const auto select = [&](const QString &name) {
        listProcedures(editor, m_lib);
        const int row = findRow(grid, "SPECIFIC_NAME", name);
        if (row > 0) {
            grid->setRow(row);
            grid->setCol(0);
        }
        return row;
    };
    const auto lastTags = [&](int from) {
        QStringList tags;
        for (int r = from; r < hist->rows(); ++r)
            tags << hist->textMatrix(r, 1) + QLatin1Char(' ') + hist->textMatrix(r, 2);
        return tags.join(QLatin1Char('\n'));
    };
    for (const auto &n : names) {
        const QString name = QString::fromUtf8(n.name);
        const QString target = m_lib + QLatin1Char('.') + QString::fromUtf8(n.sql);
        SCOPED_TRACE(n.name);
        m_conn->Execute(QStringLiteral("CREATE PROCEDURE ") + target
            + QStringLiteral(" (IN A INTEGER, INOUT B INTEGER) LANGUAGE SQL SET B = A * 3"));
        ASSERT_GT(select(name), 0) << "the catalog gives the name as it was written";

        // Procedure > Test: the call reaches the routine and completes.
        int from = hist->rows();
        whenModalOpens([](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton); });
        editor->menuAction("mnuProcedureTest")->trigger();
        QWidget *bind = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "fBindParms" && w->isVisible())
                bind = w;
        ASSERT_TRUE(bind) << lastTags(from).toStdString();
        bind->findChild<QLineEdit *>("BindData_0")->setText("4");
        bind->findChild<QLineEdit *>("BindData_1")->setText("0");
        QTest::mouseClick(bind->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        const QString run = lastTags(from);
        EXPECT_TRUE(run.contains("Execute Complete")) << run.toStdString();
        EXPECT_FALSE(run.contains("Error")) << run.toStdString();

        // Make VB Call and Make Java Call: the call names it inside each language's string.
        ASSERT_GT(select(name), 0);
        const struct
        {
            const char *command;
            QString call;
        } calls[] = {
            { "mnuProcedureMakeVBCall", QStringLiteral("{Call ") + QString(target).replace("\"", "\"\"") },
            { "mnuProcedureMakeJavaCall", QStringLiteral("Call ") + QString(target).replace("\"", "\\\"") + "(?,?)" },
        };
        for (const auto &c : calls) {
            SCOPED_TRACE(c.command);
            const QSet<QWidget *> before = openCodeWindows();
            editor->menuAction(c.command)->trigger();
            const QString code = newCodeWindowText(before);
            EXPECT_TRUE(code.contains(c.call)) << code.toStdString();
        }

        // Retrieve Code: the CREATE PROCEDURE text names it.
        editor->procText()->setModified(false);
        editor->menuAction("mnuProcedureRetrieveCode")->trigger();
        EXPECT_TRUE(editor->procText()->text().contains(QStringLiteral("CREATE PROCEDURE ") + target))
            << editor->procText()->text().toStdString();
        editor->procText()->setModified(false);

        // Drop: the routine is gone from the host.
        ASSERT_GT(select(name), 0);
        from = hist->rows();
        prompt.answer(UserPrompt::Ok);
        editor->menuAction("mnuProcedureDrop")->trigger();
        EXPECT_TRUE(lastTags(from).startsWith("Dropped")) << lastTags(from).toStdString();
        EXPECT_EQ(select(name), -1);
    }
}

// A trigger selected on the trigger tab is dropped through the drop command, on the host.
TEST_F(frmProcedureEditorTest, DropRemovesATriggerFromTheHost)
{
    ScriptedUserPrompt prompt;
    for (const QString &sql :
        { QStringLiteral("create table %1.tt (a integer)"),
            QStringLiteral("create function %1.trg1() returns trigger language plpgsql as $$ begin return new; end $$"),
            QStringLiteral("create trigger trg1 before insert on %1.tt for each row execute function %1.trg1()") })
        m_conn->Execute(sql.arg(m_lib));
    auto triggersOnHost = [&] {
        return m_conn
            ->Execute(QStringLiteral("select count(*) from qsys2.systriggers where trigger_schema = '%1'").arg(m_lib))
            ->Fields()
            .Item(0)
            .Value()
            .toInt();
    };
    ASSERT_EQ(triggersOnHost(), 1);
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ASSERT_GT(selectTrigger(editor, "TRG1"), 0);
    omb::FlexGrid *trigs = editor->lists()->fgTrigs();
    prompt.answer(UserPrompt::Ok);
    editor->menuAction("mnuProcedureDrop")->trigger();
    EXPECT_TRUE(prompt.questions().last().text.startsWith("Are you sure you want to drop trigger TRG1"))
        << prompt.questions().last().text.toStdString();
    omb::FlexGrid *hist = editor->fgHist();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Dropped") << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    EXPECT_EQ(findRow(trigs, "TRIGGER_NAME", "TRG1"), -1);
    EXPECT_EQ(triggersOnHost(), 0);
}

// A trigger retrieved into the editor compiles back once it is dropped; while it
// is there, the compile names it as the trigger it is.
TEST_F(frmProcedureEditorTest, ARetrievedTriggerCompilesAndIsNamedWhenItExists)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create table %1.tt (a integer, b varchar(10))").arg(m_lib));
    m_conn->Execute(QStringLiteral("CREATE TRIGGER %1.TTUPPER NO CASCADE BEFORE INSERT ON %1.TT REFERENCING NEW AS N "
                                   "FOR EACH ROW MODE DB2ROW BEGIN ATOMIC SET N.B = UPPER(N.B); END")
                        .arg(m_lib));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ASSERT_GT(selectTrigger(editor, "TTUPPER"), 0);
    editor->menuAction("mnuProcedureRetrieveCode")->trigger();
    ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
    ASSERT_TRUE(editor->procText()->text().contains("REFERENCING")) << qPrintable(editor->procText()->text());

    ErrDisplay::unload();
    editor->menuAction("mnuProcedureCompile")->trigger();
    ASSERT_TRUE(ErrDisplay::exists());
    const QString shown = ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
    EXPECT_TRUE(shown.startsWith("Trigger named TTUPPER already exists.  If you want to write over this trigger"))
        << shown.toStdString();

    m_conn->Execute(QStringLiteral("DROP TRIGGER %1.TTUPPER").arg(m_lib));
    prompt.answer(UserPrompt::No); // no harvest
    editor->menuAction("mnuProcedureCompile")->trigger();
    omb::FlexGrid *hist = editor->fgHist();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Compiled") << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    m_conn->Execute(QStringLiteral("insert into %1.tt values (1, 'abc')").arg(m_lib));
    EXPECT_EQ(
        m_conn->Execute(QStringLiteral("select b from %1.tt").arg(m_lib))->Fields().Item(0).Value().toString(), "ABC");
}

// A text only retrieved is the server's, not a change: closing right after a
// retrieve asks nothing; after an edit it asks.
TEST_F(frmProcedureEditorTest, ARetrievedTextIsNoChangeToSave)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create table %1.tt (a integer, b varchar(10))").arg(m_lib));
    m_conn->Execute(QStringLiteral("CREATE TRIGGER %1.TTUPPER NO CASCADE BEFORE INSERT ON %1.TT REFERENCING NEW AS N "
                                   "FOR EACH ROW MODE DB2ROW BEGIN ATOMIC\n  SET N.B = UPPER(N.B);\nEND")
                        .arg(m_lib));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    auto retrieve = [&] {
        ASSERT_GT(selectTrigger(editor, "TTUPPER"), 0);
        editor->menuAction("mnuProcedureRetrieveCode")->trigger();
        ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
        ASSERT_TRUE(editor->procText()->text().endsWith("BEGIN ATOMIC\n  SET N.B = UPPER(N.B);\nEND  "))
            << qPrintable(editor->procText()->text());
    };
    retrieve();
    EXPECT_FALSE(editor->procText()->isModified());

    // A line typed is a change: closing asks, and Cancel keeps the window and the text.
    editor->procText()->setFocus();
    QTest::keyClicks(editor->procText(), "-- checked");
    ASSERT_TRUE(editor->procText()->text().contains("-- checked"));
    prompt.answer(UserPrompt::Cancel);
    EXPECT_FALSE(editor->close());
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().last().text, "The procedure text has changed. Do you want to save it?");

    // Retrieved again over the edit (which asks first), the text is the server's once more.
    prompt.answer(UserPrompt::Yes);
    retrieve();
    ASSERT_EQ(prompt.questions().size(), 2);
    EXPECT_TRUE(editor->close());
    EXPECT_EQ(prompt.questions().size(), 2) << qPrintable(prompt.questions().last().text);
}

// A procedure, a function and a trigger written over several lines, with LF and
// with CR LF, read from a .SQLP file into the editor and compiled, then retrieved,
// dropped and compiled again from the editor four times: the host keeps the body
// byte for byte as written, every retrieve gives the editor the same text with
// one line end throughout, and lines typed into it and saved end alike.
TEST_F(frmProcedureEditorTest, EveryRoutineKindKeepsItsTextThroughFourRoundsInTheEditor)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create table %1.item (item_no integer, qty integer)").arg(m_lib));
    m_conn->Execute(QStringLiteral("create table %1.rtlog (item_no integer, what varchar(20))").arg(m_lib));
    const QString lib = m_lib;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->resize(900, 600);
    omb::FlexGrid *hist = editor->fgHist();
    auto stored = [&](const QString &sql) {
        const AdoRecordsetPtr rs = m_conn->Execute(sql);
        return rs->Eof() ? QStringLiteral("<none>") : rs->Fields().Item(0).Value().toString();
    };
    const QString routineSql = QStringLiteral(
        "select routine_definition from qsys2.sysroutines where specific_schema = '%1' and specific_name = '%2'");
    // Each kind points at its routine on its own tab; false when it is not listed.
    const struct
    {
        const char *what;
        QString name;
        QStringList lines;
        int bodyFrom;
        QString marker;
        std::function<bool()> select;
        QString storedSql;
    } kinds[] = {
        { "procedure", QStringLiteral("PRT"),
            { QStringLiteral("CREATE PROCEDURE %1.PRT (IN P_N INTEGER, OUT P_OUT INTEGER)").arg(lib),
                QStringLiteral("LANGUAGE SQL"), QStringLiteral("MODIFIES SQL DATA"), QStringLiteral("BEGIN"),
                QStringLiteral("  INSERT INTO %1.RTLOG SELECT ITEM_NO, 'one; two' FROM %1.ITEM WHERE QTY = P_N;")
                    .arg(lib),
                QStringLiteral("  SET P_OUT = P_N * 2;"), QStringLiteral("END") },
            3, QStringLiteral("/*Begin Procedure Code*/"),
            [&] {
                listProcedures(editor, lib);
                omb::FlexGrid *g = editor->lists()->procGrid();
                const int row = findRow(g, "SPECIFIC_NAME", "PRT");
                g->setRow(std::max(row, 1));
                g->setCol(0);
                return row > 0;
            },
            routineSql.arg(lib, QStringLiteral("PRT")) },
        { "function", QStringLiteral("FRT"),
            { QStringLiteral("CREATE FUNCTION %1.FRT (P_N INTEGER)").arg(lib), QStringLiteral("RETURNS INTEGER"),
                QStringLiteral("LANGUAGE SQL"), QStringLiteral("READS SQL DATA"), QStringLiteral("BEGIN"),
                QStringLiteral("  RETURN (SELECT COUNT(*) FROM %1.ITEM").arg(lib),
                QStringLiteral("    WHERE QTY > P_N) * 2;"), QStringLiteral("END") },
            4, QStringLiteral("/*Begin Function Code*/"),
            [&] {
                editor->SSTab1()->setCurrentIndex(frmProcedureEditor::FunctionTab);
                editor->lists()->cmbFuncs()->setEditText(lib);
                QTest::mouseClick(editor->lists()->cmdRefreshFunctionsList(), Qt::LeftButton);
                omb::FlexGrid *g = editor->lists()->fgFuncs();
                const int row = findRow(g, "SPECIFIC_NAME", "FRT");
                g->setRow(std::max(row, 1));
                g->setCol(0);
                return row > 0;
            },
            routineSql.arg(lib, QStringLiteral("FRT")) },
        { "trigger", QStringLiteral("TRT"),
            { QStringLiteral("CREATE TRIGGER %1.TRT AFTER INSERT ON %1.ITEM").arg(lib),
                QStringLiteral("REFERENCING NEW AS N"), QStringLiteral("FOR EACH ROW MODE DB2ROW"),
                QStringLiteral("WHEN (N.QTY > 0)"), QStringLiteral("BEGIN ATOMIC"),
                QStringLiteral("  INSERT INTO %1.RTLOG VALUES (N.ITEM_NO, 'one; two');").arg(lib),
                QStringLiteral("  INSERT INTO %1.RTLOG SELECT ITEM_NO, 'all' FROM %1.ITEM WHERE QTY > N.QTY;").arg(lib),
                QStringLiteral("END") },
            4, QStringLiteral("/*Procedure Definition*/"), [&] { return selectTrigger(editor, "TRT") > 0; },
            QStringLiteral("select action_statement from qsys2.systriggers where trigger_schema = '%1' and "
                           "trigger_name = 'TRT'")
                .arg(lib) },
    };
    auto compile = [&] {
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
        prompt.answer(UserPrompt::No); // no harvest
        editor->menuAction("mnuProcedureCompile")->trigger();
        EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Compiled") << qPrintable(
            hist->textMatrix(hist->rows() - 1, 2)) << "\n" << qPrintable(editor->procText()->text());
    };
    const struct
    {
        const char *what;
        QString lineEnd;
    } lineEnds[] = { { "LF", QStringLiteral("\n") }, { "CR LF", QStringLiteral("\r\n") } };
    for (const auto &k : kinds) {
        for (const auto &e : lineEnds) {
            SCOPED_TRACE(std::string(k.what) + ", " + e.what);
            const QString body = k.lines.mid(k.bodyFrom).join(e.lineEnd);
            const QString written = m_dir.filePath(QStringLiteral("%1-%2.SQLP").arg(k.name).arg(e.lineEnd.size()));
            {
                QFile f(written);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(k.lines.join(e.lineEnd).toUtf8());
            }
            prompt.chooseOpen(written);
            editor->menuAction("mnuFileOpen")->trigger();
            ASSERT_EQ(editor->procText()->text(), k.lines.join(e.lineEnd));
            compile();
            EXPECT_EQ(stored(k.storedSql), body);

            QString first;
            for (int round = 1; round <= 4; ++round) {
                SCOPED_TRACE(round);
                ASSERT_TRUE(k.select());
                editor->menuAction("mnuProcedureRetrieveCode")->trigger();
                ASSERT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
                const QString retrieved = editor->procText()->text();
                if (round == 1) {
                    first = retrieved;
                    EXPECT_EQ(strayLineEnds(first, e.lineEnd), QStringList()) << qPrintable(first);
                    const QString tail = k.marker + e.lineEnd + body;
                    EXPECT_TRUE(first.endsWith(tail) || first.endsWith(tail + QStringLiteral("  ")))
                        << qPrintable(first);
                }
                EXPECT_EQ(retrieved, first);
                EXPECT_FALSE(editor->procText()->isModified());
                ASSERT_TRUE(k.select());
                prompt.answer(UserPrompt::Ok);
                editor->menuAction("mnuProcedureDrop")->trigger();
                EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Dropped");
                compile();
                EXPECT_EQ(stored(k.storedSql), body);
            }

            // Lines typed into the retrieved text end as its own lines do, and so does the file saved.
            editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
            editor->procText()->setFocus();
            QTest::keyClick(editor->procText(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(editor->procText(), Qt::Key_Return);
            QTest::keyClicks(editor->procText(), "-- checked");
            QTest::keyClick(editor->procText(), Qt::Key_Return);
            QTest::keyClicks(editor->procText(), "-- twice");
            const QString saved = m_dir.filePath(QStringLiteral("%1-%2-saved.SQLP").arg(k.name).arg(e.lineEnd.size()));
            prompt.chooseSave(saved);
            editor->menuAction("mnuFileSaveAs")->trigger();
            QFile f(saved);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            EXPECT_EQ(strayLineEnds(text, e.lineEnd), QStringList()) << qPrintable(text);
            EXPECT_TRUE(
                text.contains(e.lineEnd + QStringLiteral("-- checked") + e.lineEnd + QStringLiteral("-- twice")))
                << qPrintable(text);
            if (k.name == QLatin1String("TRT") && e.lineEnd.size() == 2) {
                EXPECT_TRUE(editor->grab().save(artifactDir() + "/routine-round-trip.png"));
            }

            // The next routine starts from a file again; this one goes.
            ASSERT_TRUE(k.select());
            prompt.answer(UserPrompt::Ok);
            editor->menuAction("mnuProcedureDrop")->trigger();
        }
    }
}

// The older row-by-row procedure list, and the compile through RUNSQLSTM: neither has
// a menu item, both work on the host.
TEST_F(frmProcedureEditorTest, RowByRowListAndCompileThroughRunSqlStm)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".p2(in a integer) language plpgsql as $$ begin null; end $$"));
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ProcedureLists *lists = editor->lists();
    omb::FlexGrid *grid = lists->procGrid();

    // A library typed in lower case reads in upper case; every library otherwise.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    lists->LibCombo()->setEditText(m_lib.toLower());
    lists->RefreshProcGrid();
    EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::ProcedureTab);
    ASSERT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->textMatrix(0, 0), "Library");
    EXPECT_EQ(grid->textMatrix(0, 7), "Routine Name");
    EXPECT_EQ(grid->textMatrix(1, 0).trimmed(), m_lib);
    EXPECT_EQ(grid->textMatrix(1, 1).trimmed(), "P2");
    EXPECT_EQ(grid->textMatrix(1, 2), " ") << "a null value is one blank";
    EXPECT_EQ(grid->textMatrix(1, 6).trimmed(), "SQL");
    EXPECT_EQ(grid->row(), 1);
    lists->LibCombo()->setCurrentIndex(0);
    lists->FillProcGrid400();
    QStringList libraries;
    for (int r = 1; r < grid->rows(); ++r)
        libraries << grid->textMatrix(r, 0).trimmed();
    EXPECT_TRUE(libraries.contains("DEMOLIB"));
    EXPECT_TRUE(libraries.contains(m_lib));
    EXPECT_TRUE(std::is_sorted(libraries.begin(), libraries.end()));

    // RUNSQLSTM runs the editor's statements from QTEMP/A member B, in debug mode.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    editor->procText()->setText(QStringLiteral("create table %1.viarun (a integer,\r\n  b varchar(10));\r\n"
                                               "insert into %1.viarun values (1, 'it''s');\r\n")
                                    .arg(m_lib));
    editor->commands()->CompileViaRunSqlStm();
    omb::FlexGrid *hist = editor->fgHist();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Compiled") << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    auto scalar = [&](const QString &sql) { return m_conn->Execute(sql)->Fields().Item(0).Value().toString(); };
    EXPECT_EQ(scalar(QStringLiteral("select b from %1.viarun").arg(m_lib)), "it's");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qtemp.a")), "3");
    EXPECT_EQ(scalar(QStringLiteral("select rtrim(srcdta) from qtemp.a where srcseq = 2")), "  b varchar(10));");
    EXPECT_EQ(scalar(QStringLiteral("select value from qsysjob.jobattr where job = pg_backend_pid() and attr = "
                                    "'DEBUG'")),
        "*YES");

    // A statement the host refuses is reported; so is a line longer than a record, before anything runs.
    editor->procText()->setText(QStringLiteral("insert into %1.no_such_table values (1);").arg(m_lib));
    editor->commands()->CompileViaRunSqlStm();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Input Error");
    EXPECT_TRUE(hist->textMatrix(hist->rows() - 1, 2).contains("SQL9010"))
        << hist->textMatrix(hist->rows() - 1, 2).toStdString();
    editor->procText()->setText(
        QStringLiteral("drop table %1.viarun; -- ").arg(m_lib) + QString(200, QLatin1Char('x')));
    editor->commands()->CompileViaRunSqlStm();
    EXPECT_EQ(hist->textMatrix(hist->rows() - 1, 1), "Input Error");
    EXPECT_TRUE(hist->textMatrix(hist->rows() - 1, 2).startsWith("Line 1 holds"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1.viarun").arg(m_lib)), "1");

    // A harvest that finds no C code says so.
    editor->procText()->setText(QStringLiteral("create table %1.harvested (a integer)").arg(m_lib));
    prompt.answer(UserPrompt::Yes);
    prompt.answer(UserPrompt::Ok);
    const QSet<QWidget *> before = openCodeWindows();
    editor->menuAction("mnuProcedureCompile")->setEnabled(true);
    editor->menuAction("mnuProcedureCompile")->trigger();
    EXPECT_EQ(prompt.questions().last().title, "Ploviks Procedure Harvester");
    EXPECT_TRUE(prompt.questions().last().text.contains("no C code")) << prompt.questions().last().text.toStdString();
    EXPECT_TRUE(newCodeWindowText(before).isEmpty());
}

TEST_F(frmProcedureEditorTest, ToolsMenuOffersTheOverrideDialog)
{
    QObject owner;
    int shown = 0;
    Commands::registerHandler(
        CommandId::ShowOverrideDatabaseFile, [&] { ++shown; }, &owner);
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    QAction *item = editor->findChild<QAction *>("mnuToolsOverrideDbf");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "O&verride Database File");
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(shown, 1);
}

// Generic mode on PostgreSQL: the list of all libraries is the users' routines; the
// database's own schemas come only with "Show System Schemas".
TEST_F(frmProcedureEditorTest, GenericModeListsTheUsersRoutinesAndTheSystemOnesOnRequest)
{
    ScriptedUserPrompt prompt;
    session->setAS400SpecificMode(false);
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    ProcedureLists *lists = editor->lists();
    QCheckBox *system = lists->chkSystemSchemas();
    EXPECT_FALSE(system->isHidden());
    EXPECT_FALSE(system->isChecked());
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    lists->LibCombo()->setCurrentIndex(0);
    QTest::mouseClick(lists->cmdProcList(), Qt::LeftButton);
    omb::FlexGrid *grid = lists->procGrid();
    const auto schemas = [grid] {
        QSet<QString> out;
        const int col = grid->colIndex("PROCEDURE_SCHEMA");
        for (int r = 1; r < grid->rows(); ++r)
            out.insert(grid->textMatrix(r, col).trimmed().toUpper());
        return out;
    };
    ASSERT_GE(grid->colIndex("PROCEDURE_SCHEMA"), 0);
    const QSet<QString> users = schemas();
    EXPECT_TRUE(users.contains("DEMOLIB"));
    EXPECT_FALSE(users.contains("PG_CATALOG"));
    EXPECT_FALSE(users.contains("INFORMATION_SCHEMA"));
    editor->resize(900, 600);
    EXPECT_TRUE(editor->grab().save(artifactDir() + "/routine-editor-generic.png"));

    QTest::mouseClick(system, Qt::LeftButton, {}, QPoint(8, system->height() / 2));
    ASSERT_TRUE(system->isChecked());
    QTest::mouseClick(lists->cmdProcList(), Qt::LeftButton);
    EXPECT_TRUE(schemas().contains("PG_CATALOG"));
}

// Procedure > Test on PostgreSQL: the host stand-in in AS/400 mode, the same
// server as a plain ODBC source in generic mode, with a procedure listed and
// pointed at.
TEST_F(frmProcedureEditorTest, TestIsOnWithTheHostAndOffInGenericMode)
{
    ScriptedUserPrompt prompt;
    m_conn->Execute(QStringLiteral("create procedure ") + m_lib
        + QStringLiteral(".pt(in a integer) language plpgsql as $$ begin null; end $$"));
    for (const bool host : { true, false }) {
        session->setAS400SpecificMode(host);
        frmProcedureEditor *editor = frmProcedureEditor::instance();
        listProcedures(editor, host ? m_lib : m_lib.toLower());
        omb::FlexGrid *grid = editor->lists()->procGrid();
        ASSERT_GE(grid->rows(), 2) << "the procedure is listed";
        grid->setRow(1);
        grid->setCol(1);
        expectHostCommandsFollowTheMode(editor, host);
        closeRoutineWindows();
    }
}

// Procedure > Test on SQLite, which knows no procedures: generic mode.
class ProcedureEditorSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        Ombrix40MainMod::MainFrame = nullptr;
        session->setAS400SpecificMode(false);
        m_conn = AdoConnection::create();
        m_conn->Open(connectionString());
        session->setMainConnection(m_conn);
    }
    void TearDown() override
    {
        closeRoutineWindows();
        session->setMainConnection(nullptr);
        if (m_conn && m_conn->State())
            m_conn->Close();
        SqliteOdbcTest::TearDown();
    }
    ScopedSession session;
    AdoConnectionPtr m_conn;
};

TEST_F(ProcedureEditorSqliteTest, TestIsOffInGenericMode)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
    QTest::mouseClick(editor->lists()->cmdProcList(), Qt::LeftButton);
    expectHostCommandsFollowTheMode(editor, false);
}
