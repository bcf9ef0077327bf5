/*
 * Drives the export wizard through its widgets as a user would, under gtest, against the base
 * fixture's demo database, and checks what the window shows and what files it writes. Each test
 * makes a wizard with wizard(), which shows the window, hands it an open statement and attaches
 * fatal model testers to both grids. Helpers then find child widgets by object name, set the type,
 * table and path, and press Export on the setup tab. Results are read from the status bar panels,
 * the shared error window, the scripted prompt's records and the target files through
 * IsamReadBack. Remembered inputs are reset before each test, and every wizard made is deleted
 * after it.
 */
#include "ErrDisplay.h"
#include "ExportLastInputs.h"
#include "ExportTestHelpers.h"
#include "ExportWindows.h"
#include "FlexGrid.h"
#include "IsamTarget.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "WidgetUserPrompt.h"
#include "WizExport3.h"
#include "frmMain.h"
#include <ombRuntime/Windows.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Fixture that keeps every wizard it makes in m_windows so TearDown can delete them, and gives the
// tests widget helpers keyed by object name.
class WizExport3Test : public ExportDemoTest
{
protected:
    // Clears the remembered export inputs before each test, so one test's type, table and path
    // never prefill the next test's wizard.
    void SetUp() override
    {
        ExportDemoTest::SetUp();
        ExportLastInputs::instance() = {};
    }
    void TearDown() override
    {
        // A QPointer reads null once its window is gone, for example after a close during a run or
        // a close through its frame. Deleting null does nothing, so those windows are skipped.
        for (const QPointer<WizExport3> &w : std::as_const(m_windows))
            delete w.data();
        ErrDisplay::unload();
        // Carries out pending deleteLater calls now, so windows and widgets queued for deletion go
        // before the base fixture tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExportDemoTest::TearDown();
    }

    // A wizard on the query's result, as the statement runner makes it.
    WizExport3 *wizard(const QString &sql)
    {
        auto *w = new WizExport3;
        m_windows << w;
        w->Show();
        // The wizard fills its table grid from the statement's columns: one heading row, then one
        // row per result column.
        w->SetStmt(open(sql));
        // Fatal model testers check every change to both grid models and abort on the first broken
        // model rule. As children of w, they are destroyed with the window.
        new QAbstractItemModelTester(
            w->tableGrid()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, w);
        new QAbstractItemModelTester(
            w->errorGrid()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, w);
        return w;
    }
    // findChild searches recursively by object name. EXPECT_TRUE records a non-fatal failure
    // naming the widget and returns the pointer as found, null included.
    template <class T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // The status bar texts are labels named Panel1 to Panel5. As the tests below read them, 1 is
    // the outcome, 2 rows read, 3 rows written, 4 errors and 5 the rate.
    static QString panel(QWidget *w, int n)
    {
        return child<QLabel>(w, QStringLiteral("Panel%1").arg(n).toLatin1().constData())->text();
    }
    // Sets the three inputs an export needs: the type index in Combo2 (the tests use 0 to 14), the
    // target table name, and the target path, which is a file or a folder depending on the type.
    static void choose(QWidget *w, int type, const QString &table, const QString &path)
    {
        child<QComboBox>(w, "Combo2")->setCurrentIndex(type);
        child<QLineEdit>(w, "txtTable")->setText(table);
        child<QLineEdit>(w, "TargetFileName")->setText(path);
    }
    // Brings the setup tab forward before clicking, as a user must. The export runs inside the
    // click, so its results can be checked as soon as this returns.
    static void pressExport(QWidget *w)
    {
        child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
        QTest::mouseClick(child<QPushButton>(w, "cmdExport"), Qt::LeftButton);
    }
    // The operation and description the shared error window shows, or empty texts.
    static QPair<QString, QString> shownError()
    {
        // Looks for a visible top-level window named ErrDisplay and reads its Operation and
        // Description fields. With none shown, a pair of null strings comes back, which tests
        // compare with qMakePair(QString(), QString()).
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "ErrDisplay" && w->isVisible())
                return { w->findChild<QLineEdit *>("Operation")->text(),
                    w->findChild<QPlainTextEdit *>("Description")->toPlainText() };
        return {};
    }
    // Puts the grid's cursor on a cell and edits it as the user would: Insert,
    // the text, then Enter (or Escape).
    static void editCell(WizExport3 *w, int row, int col, const QString &text, int endKey = Qt::Key_Return)
    {
        child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
        omb::FlexGrid *eg = w->tableGrid();
        eg->select(row, col);
        // Insert opens the in-place editor Text1 over the selected cell. If it does not show, the
        // ASSERT returns from this helper only, not from the calling test.
        QTest::keyClick(eg, Qt::Key_Insert);
        QLineEdit *t1 = child<QLineEdit>(w, "Text1");
        ASSERT_TRUE(t1->isVisible());
        t1->setText(text);
        // Return commits the text through the grid's checks. Escape closes the editor and leaves
        // the cell as it was, as the editing test shows.
        QTest::keyClick(t1, Qt::Key(endKey));
    }

    // Scratch folder for targets, removed with the fixture by QTemporaryDir's default auto-remove.
    QTemporaryDir m_dir;
    // Guarded pointers, so windows that were already destroyed become null and are skipped in
    // TearDown.
    QList<QPointer<WizExport3>> m_windows;
};

} // namespace

TEST_F(WizExport3Test, TheTableGridDescribesEveryField)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM CUSTOMER ORDER BY CUSTOMER_ID"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export Wizard"));
    omb::FlexGrid *eg = w->tableGrid();
    // CUSTOMER has six columns, so the grid has 7 rows (heading plus six) and one grid column per
    // heading listed below.
    ASSERT_EQ(eg->rows(), 7);
    ASSERT_EQ(eg->cols(), 7);
    QStringList headings;
    for (int c = 0; c < 7; ++c)
        headings << eg->textMatrix(0, c);
    EXPECT_EQ(headings,
        QStringList({ "SQL Col Name", "SQL Type", "Type Desc", "Length", "Prec", "Nulls", "Target Col Name" }));
    QStringList names, targets, types;
    for (int r = 1; r < 7; ++r) {
        names << eg->textMatrix(r, 0);
        targets << eg->textMatrix(r, 6);
        types << eg->textMatrix(r, 2);
    }
    EXPECT_EQ(names, QStringList({ "CUSTOMER_ID", "NAME", "CITY", "REGION_ID", "CREDIT", "OPENED" }));
    EXPECT_EQ(targets, names);
    for (const QString &t : types)
        EXPECT_FALSE(t.isEmpty()) << "every demo column has a target type";
    // Row 2 is NAME, the second source column, and row 6 is OPENED.
    EXPECT_EQ(eg->textMatrix(2, 2), QStringLiteral("VarChar(40)"));
    EXPECT_EQ(eg->textMatrix(6, 2), QStringLiteral("DateTime"));
    // Before any export the status bar is hidden. The Errors tab is enabled only after a run that
    // listed failures.
    EXPECT_FALSE(child<QStatusBar>(w, "MsB")->isVisible());
    EXPECT_FALSE(child<QTabWidget>(w, "SSTab1")->isTabEnabled(WizExport3::Errors));
    // 15 export types, indexes 0 to 14, which the other tests choose by number.
    EXPECT_EQ(child<QComboBox>(w, "Combo2")->count(), 15);

    // A look at the window as a user sees it.
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
    // Screenshots go under artifacts in the working directory. mkpath also succeeds when the
    // folder already exists.
    QDir().mkpath(QDir::currentPath() + "/artifacts");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/export_wizard_setup.png"));
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::ChooseDestination);
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/export_wizard_destination.png"));
}

TEST_F(WizExport3Test, EditingACellTrimsRefusesInnerBlanksAndEscapeKeepsTheText)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT REGION_ID, NAME FROM REGION"));
    omb::FlexGrid *eg = w->tableGrid();
    // Leading and trailing blanks are trimmed on commit, so the target name becomes REGION_NAME
    // and the editor closes.
    editCell(w, 2, 6, QStringLiteral("  REGION_NAME  "));
    EXPECT_EQ(eg->textMatrix(2, 6), QStringLiteral("REGION_NAME"));
    EXPECT_FALSE(child<QLineEdit>(w, "Text1")->isVisible());

    // A blank inside the name is refused: the error window opens, the editor stays open, and the
    // cell keeps REGION_ID.
    editCell(w, 1, 6, QStringLiteral("REGION ID"));
    EXPECT_EQ(
        shownError(), qMakePair(QStringLiteral("Input Error"), QStringLiteral("Field can not contain null values!")));
    EXPECT_TRUE(child<QLineEdit>(w, "Text1")->isVisible());
    EXPECT_EQ(eg->textMatrix(1, 6), QStringLiteral("REGION_ID"));
    // Escape then closes the editor without writing, so the refused text never reaches the cell.
    QTest::keyClick(child<QLineEdit>(w, "Text1"), Qt::Key_Escape);
    EXPECT_FALSE(child<QLineEdit>(w, "Text1")->isVisible());
    EXPECT_EQ(eg->textMatrix(1, 6), QStringLiteral("REGION_ID"));

    // "Type Desc" and "Nulls" are edited the same way.
    editCell(w, 2, 2, QStringLiteral("VarChar(4)"));
    EXPECT_EQ(eg->textMatrix(2, 2), QStringLiteral("VarChar(4)"));
    editCell(w, 2, 5, QStringLiteral("N"));
    EXPECT_EQ(eg->textMatrix(2, 5), QStringLiteral("N"));
}

TEST_F(WizExport3Test, ChecksComeFirstAndTheInputsAreRememberedForTheNextWizard)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM REGION"));
    // A table name made only of blanks counts as blank, so this check fails before any file is
    // touched.
    choose(w, 14, QStringLiteral("   "), m_dir.path());
    pressExport(w);
    EXPECT_EQ(shownError(), qMakePair(QStringLiteral("Input Error"), QStringLiteral("Table name can not be blank.")));

    choose(w, 14, QStringLiteral("T1"), m_dir.path());
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
    // The editor is opened and left open. Export then refuses until the edit ends, so T1.txt is
    // never written.
    w->tableGrid()->select(1, 6);
    QTest::keyClick(w->tableGrid(), Qt::Key_Insert);
    pressExport(w);
    EXPECT_EQ(shownError().second, QStringLiteral("Please finish editing field names before attempting to continue!"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("T1.txt"))));

    // A second wizard takes type, table and path from the last press, even though neither press
    // wrote anything.
    WizExport3 *empty = wizard(QStringLiteral("SELECT * FROM REGION WHERE 1 = 0"));
    EXPECT_EQ(child<QComboBox>(empty, "Combo2")->currentIndex(), 14);
    EXPECT_EQ(child<QLineEdit>(empty, "txtTable")->text(), QStringLiteral("T1"));
    EXPECT_EQ(child<QLineEdit>(empty, "TargetFileName")->text(), m_dir.path());
    // The empty result passes the input checks and is refused only because it has no rows.
    pressExport(empty);
    EXPECT_EQ(shownError().second, QStringLiteral("No records in the result set from your statement, can not export"));
}

TEST_F(WizExport3Test, ACancelledBrowseLeavesThePathAsItWas)
{
    // While this object lives, dialogs and questions are answered from its script, and each one is
    // recorded for the checks below.
    ScriptedUserPrompt prompt;
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM REGION"));
    choose(w, 10, QStringLiteral("T"), QStringLiteral("/earlier/book.xlsx"));
    // Scripts the next file dialog to return this path. Command3 is the browse button.
    prompt.chooseOpen(m_dir.filePath(QStringLiteral("chosen.xlsx")));
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(w, "TargetFileName")->text(), m_dir.filePath(QStringLiteral("chosen.xlsx")));
    // A cancelled dialog leaves the path field alone instead of clearing it.
    prompt.cancelOpen();
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(w, "TargetFileName")->text(), m_dir.filePath(QStringLiteral("chosen.xlsx")));
    ASSERT_EQ(prompt.fileDialogs().size(), 2);
    // Type 10's filter, in description|patterns form, taken from the first recorded dialog.
    EXPECT_EQ(prompt.fileDialogs()[0].filter, QStringLiteral("Excel Spreadsheets|*.xlsx"));
}

// Folder types browse to a folder, the others to a file that need not exist yet.
TEST_F(WizExport3Test, TheBrowseDialogChoosesWhatEachExportTypeWrites)
{
    ScriptedUserPrompt prompt;
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM REGION"));
    using Mode = UserPrompt::FileMode;
    // Expected dialog mode per type index: indexes 0 and 7 to 12 take a file, while 1 to 6, 13 and
    // 14 take a folder. This matches type 14 writing T1.txt inside m_dir and types 4 to 6 writing
    // REGIONS.db into a folder.
    const Mode modes[15] = { Mode::AnyFile, Mode::Folder, Mode::Folder, Mode::Folder, Mode::Folder, Mode::Folder,
        Mode::Folder, Mode::AnyFile, Mode::AnyFile, Mode::AnyFile, Mode::AnyFile, Mode::AnyFile, Mode::AnyFile,
        Mode::Folder, Mode::Folder };
    for (int type = 0; type < 15; ++type) {
        // Each dialog is scripted to be cancelled, so only the mode and filter it was opened with
        // matter.
        choose(w, type, QStringLiteral("T"), QString());
        prompt.cancelOpen();
        QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    }
    ASSERT_EQ(prompt.fileDialogs().size(), 15);
    for (int type = 0; type < 15; ++type)
        EXPECT_EQ(int(prompt.fileDialogs()[type].mode), int(modes[type])) << type;
    EXPECT_EQ(prompt.fileDialogs()[0].filter, QStringLiteral("SQLite Databases|*.db;*.sqlite;*.sqlite3"));
    EXPECT_EQ(prompt.fileDialogs()[11].filter, QStringLiteral("Lotus Worksheets|*.wk1;*.wk3"));
}

// The program's own prompt: a folder chooser for a folder type, and a new
// workbook's name accepted for Excel, both driven as a user does.
TEST_F(WizExport3Test, TheRealDialogsTakeAFolderAndANewFileName)
{
    // Installs the real widget-based prompt for this test. install returns the prompt it replaces,
    // which is restored at the end.
    WidgetUserPrompt real;
    UserPrompt *before = UserPrompt::install(&real);
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM REGION"));
    // An existing folder, for the folder chooser to accept.
    QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    struct Case
    {
        int type;
        QString typed;
        QFileDialog::FileMode mode;
    };
    const Case cases[] = {
        { 13, m_dir.filePath(QStringLiteral("out")), QFileDialog::Directory },
        { 10, m_dir.filePath(QStringLiteral("new book.xlsx")), QFileDialog::AnyFile },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        choose(w, c.type, QStringLiteral("T"), m_dir.path() + u'/');
        // Starts as a mode neither case expects, so a dialog that never opened cannot pass the
        // mode check.
        QFileDialog::FileMode shown = QFileDialog::ExistingFile;
        bool seen = false;
        // The callback gets the modal that opens during the click. Anything but a file dialog is
        // closed so the click can return. A file dialog gets the name typed and Return pressed, as
        // a user would.
        whenModalOpens([&](QWidget *modal) {
            auto *dlg = qobject_cast<QFileDialog *>(modal);
            if (!dlg) {
                modal->close();
                return;
            }
            seen = true;
            shown = dlg->fileMode();
            dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(c.typed);
            QTest::keyClick(dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
            // If Return did not accept the name, the dialog is rejected. The click then returns,
            // and the path check fails instead of the test hanging.
            if (dlg->isVisible())
                dlg->reject();
        });
        QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
        EXPECT_TRUE(seen);
        EXPECT_EQ(shown, c.mode);
        // cleanPath evens out trailing or doubled separators, so only the chosen location is
        // compared.
        EXPECT_EQ(QDir::cleanPath(child<QLineEdit>(w, "TargetFileName")->text()), QDir::cleanPath(c.typed));
    }
    UserPrompt::install(before);
}

TEST_F(WizExport3Test, AMissingAccessDatabaseIsCreatedWhenTheUserSaysSo)
{
    ScriptedUserPrompt prompt;
    WizExport3 *w = wizard(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID"));
    const QString db = m_dir.filePath(QStringLiteral("new.db"));
    choose(w, 0, QStringLiteral("REGIONS"), db);
    // Answering No to the question about the missing file leaves no file behind, shows no error,
    // and keeps Export usable.
    prompt.answer(UserPrompt::No);
    pressExport(w);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_TRUE(prompt.questions()[0].text.contains(u"does not exist")) << prompt.questions()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());
    EXPECT_EQ(shownError(), qMakePair(QString(), QString()));

    // Yes creates the database, and the export goes on into REGIONS with the five demo regions.
    prompt.answer(UserPrompt::Yes);
    pressExport(w);
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    const IsamReadBack back = IsamReadBack::sqlite(db, QStringLiteral("REGIONS"));
    EXPECT_EQ(back.rows.size(), 5);
    // Once the database exists, Label3 no longer mentions creating one.
    EXPECT_FALSE(child<QLabel>(w, "Label3")->text().contains(u"Create Access Database"));
}

TEST_F(WizExport3Test, ACompleteExportShowsItsCounts)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM CUSTOMER ORDER BY CUSTOMER_ID"));
    choose(w, 14, QStringLiteral("CUSTOMERS"), m_dir.path());
    // With the byte order mark box checked, the text file is read back with meta bom set.
    child<QCheckBox>(w, "chkByteOrderMark")->setChecked(true);
    pressExport(w);
    EXPECT_EQ(shownError(), qMakePair(QString(), QString()));
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    // All 500 CUSTOMER rows of the demo data are read and written, with none failing.
    EXPECT_EQ(panel(w, 2), QStringLiteral("Read: 500"));
    EXPECT_EQ(panel(w, 3), QStringLiteral("Written: 500"));
    EXPECT_EQ(panel(w, 4), QStringLiteral("Errors: 0"));
    // The rate depends on timing, so only its prefix is checked.
    EXPECT_TRUE(panel(w, 5).startsWith(u"Rows/s: ")) << panel(w, 5).toStdString();
    EXPECT_TRUE(child<QStatusBar>(w, "MsB")->isVisible());
    // Ready for another export.
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());
    // A run without failures leaves the Errors tab disabled.
    EXPECT_FALSE(child<QTabWidget>(w, "SSTab1")->isTabEnabled(WizExport3::Errors));
    const IsamReadBack back
        = IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("CUSTOMERS.txt")));
    EXPECT_EQ(back.rows.size(), 500);
    EXPECT_TRUE(back.meta.value(QLatin1String("bom")).toBool());
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/export_wizard_done.png"));
}

// The rows of the last export were read once: "&Export" again runs the
// statement again, through the same window, as often as the user presses it,
// each export with the rows as they are then.
TEST_F(WizExport3Test, ASecondExportThroughTheSameWindowRunsTheStatementAgain)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID"));
    choose(w, 14, QStringLiteral("FIRST"), m_dir.path());
    pressExport(w);
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    EXPECT_EQ(panel(w, 3), QStringLiteral("Written: 5"));
    ASSERT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());

    // Type 13 writes an HTML file in the folder, named after the table: SECOND.htm.
    choose(w, 13, QStringLiteral("SECOND"), m_dir.path());
    pressExport(w);
    EXPECT_EQ(shownError(), qMakePair(QString(), QString()));
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    EXPECT_EQ(panel(w, 2), QStringLiteral("Read: 5"));
    EXPECT_EQ(panel(w, 3), QStringLiteral("Written: 5"));
    const IsamReadBack first = IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("FIRST.txt")));
    const IsamReadBack second
        = IsamReadBack::file(QStringLiteral("html"), m_dir.filePath(QStringLiteral("SECOND.htm")));
    EXPECT_EQ(first.rows.size(), 5);
    // Both files get the same five rows, so the second run had rows to write after the first one
    // had read them.
    EXPECT_EQ(second.rows, first.rows);
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());

    // A row added through a separate executor on the same database shows up in the next export.
    // That makes 6 rows, the new one last in REGION_ID order.
    OdbcExec ex(connectionString());
    ASSERT_TRUE(ex.execAll({ QStringLiteral("INSERT INTO REGION (REGION_ID, NAME) VALUES (99, 'Polar')") }))
        << ex.lastError().toStdString();
    choose(w, 14, QStringLiteral("THIRD"), m_dir.path());
    pressExport(w);
    EXPECT_EQ(panel(w, 3), QStringLiteral("Written: 6"));
    const IsamReadBack third = IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("THIRD.txt")));
    ASSERT_EQ(third.rows.size(), 6);
    EXPECT_EQ(third.rows.last(), QStringList({ "99", "Polar" }));
}

// Rows the target cannot take as they are: where the column may not be empty
// they are refused; where it may, they are written with the field empty. Both
// are listed on the "Errors" tab, with why.
TEST_F(WizExport3Test, RowsTheTargetCannotTakeAsTheyAreAreListedOnTheErrorsTab)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT REGION_ID, NAME FROM REGION ORDER BY REGION_ID"));
    // Narrows NAME to four characters and makes it not nullable. Names longer than four characters
    // cannot then be written as they are.
    editCell(w, 2, 2, QStringLiteral("VarChar(4)"));
    editCell(w, 2, 5, QStringLiteral("N"));
    choose(w, 0, QStringLiteral("REGIONS"), m_dir.filePath(QStringLiteral("target.db")));
    QString error;
    // An empty database file is made beforehand, so no create question is asked.
    ASSERT_TRUE(
        IsamTarget::createEmpty(IsamTarget::Format::Access, m_dir.filePath(QStringLiteral("target.db")), &error));
    pressExport(w);
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    // Of the five regions only East and West fit in four characters. North, South and Central are
    // the three failures, refused here because NAME may not be empty.
    EXPECT_EQ(panel(w, 3), QStringLiteral("Written: 2"));
    EXPECT_EQ(panel(w, 4), QStringLiteral("Errors: 3"));
    EXPECT_TRUE(child<QTabWidget>(w, "SSTab1")->isTabEnabled(WizExport3::Errors));
    omb::FlexGrid *errG = w->errorGrid();
    // A heading row (the failure's number and the target's column names), then a row per failure.
    ASSERT_EQ(errG->rows(), 4);
    ASSERT_EQ(errG->cols(), 3);
    EXPECT_EQ(errG->fixedRows(), 1);
    const QStringList expected[4]
        = { { "#", "REGION_ID", "NAME" }, { "1", "1", "North" }, { "2", "2", "South" }, { "3", "5", "Central" } };
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(QStringList({ errG->textMatrix(r, 0), errG->textMatrix(r, 1), errG->textMatrix(r, 2) }), expected[r]);
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::Errors);
    // Selecting a failure row shows its reason in lblErrorReason. Selecting the heading row clears
    // it.
    errG->select(1, 1);
    EXPECT_TRUE(child<QLabel>(w, "lblErrorReason")->text().contains(u"NAME"));
    EXPECT_TRUE(child<QLabel>(w, "lblErrorReason")->text().contains(u"may not be empty"))
        << child<QLabel>(w, "lblErrorReason")->text().toStdString();
    errG->select(0, 1);
    EXPECT_TRUE(child<QLabel>(w, "lblErrorReason")->text().isEmpty());
    const IsamReadBack back
        = IsamReadBack::sqlite(m_dir.filePath(QStringLiteral("target.db")), QStringLiteral("REGIONS"));
    EXPECT_EQ(back.rows, QList<QStringList>({ { "3", "East" }, { "4", "West" } }));

    // Again, into another table whose NAME may be empty: every row is written,
    // the three names left out and listed.
    editCell(w, 2, 5, QStringLiteral("Y"));
    choose(w, 0, QStringLiteral("REGIONS2"), m_dir.filePath(QStringLiteral("target.db")));
    pressExport(w);
    EXPECT_EQ(panel(w, 3), QStringLiteral("Written: 5"));
    EXPECT_EQ(panel(w, 4), QStringLiteral("Errors: 3"));
    ASSERT_EQ(errG->rows(), 4);
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::Errors);
    errG->select(3, 1);
    EXPECT_TRUE(child<QLabel>(w, "lblErrorReason")->text().endsWith(u"the field is left empty"))
        << child<QLabel>(w, "lblErrorReason")->text().toStdString();
    const IsamReadBack written
        = IsamReadBack::sqlite(m_dir.filePath(QStringLiteral("target.db")), QStringLiteral("REGIONS2"));
    // nullText is how the reader shows a stored null, here in place of the three long names.
    EXPECT_EQ(written.rows,
        QList<QStringList>({ { "1", IsamReadBack::nullText() }, { "2", IsamReadBack::nullText() }, { "3", "East" },
            { "4", "West" }, { "5", IsamReadBack::nullText() } }));
}

TEST_F(WizExport3Test, TargetsThatCannotBeOpenedOrMadeLeaveTheWindowReady)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM REGION"));
    // A file in a folder that does not exist is refused as No Database. The status bar stays
    // hidden because no run began.
    choose(w, 0, QStringLiteral("T"), m_dir.filePath(QStringLiteral("nofolder/missing.db")));
    pressExport(w);
    EXPECT_EQ(shownError().first, QStringLiteral("No Database"));
    EXPECT_TRUE(shownError().second.contains(u"does not exist"));
    EXPECT_FALSE(child<QStatusBar>(w, "MsB")->isVisible());
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());

    // Type 5 takes a folder, and a missing folder gets the same refusal.
    choose(w, 5, QStringLiteral("T"), m_dir.filePath(QStringLiteral("nofolder")));
    pressExport(w);
    EXPECT_EQ(shownError().first, QStringLiteral("No Database"));
    EXPECT_TRUE(shownError().second.contains(u"does not exist")) << shownError().second.toStdString();

    // A new database by a name the system cannot hold as it stands (it would
    // make "caf\uFFFD.db"): the refusal says why, and nothing is made.
    {
        ScriptedUserPrompt prompt;
        prompt.answer(UserPrompt::Yes);
        // QChar(0xD800) alone is an unpaired UTF-16 surrogate, which no file name encoding can
        // represent as it is. After the Yes, the wizard refuses, and no file with a replacement
        // character appears.
        choose(
            w, 0, QStringLiteral("T"), m_dir.filePath(QStringLiteral("caf") + QChar(0xD800) + QStringLiteral(".db")));
        pressExport(w);
        EXPECT_EQ(prompt.questions().size(), 1);
        EXPECT_EQ(shownError().first, QStringLiteral("No Database"));
        EXPECT_TRUE(shownError().second.contains(u"cannot hold")) << shownError().second.toStdString();
        EXPECT_FALSE(QDir(m_dir.path()).entryList(QDir::Files).join(u'|').contains(QChar(0xFFFD)));
        EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());
    }

    // An empty Type Desc for the first column makes creating the target table fail. The window
    // goes back to its tabs with Export enabled.
    editCell(w, 1, 2, QString());
    choose(w, 14, QStringLiteral("T"), m_dir.path());
    pressExport(w);
    EXPECT_EQ(shownError().first, QStringLiteral("Create Table Failed"));
    EXPECT_TRUE(child<QTabWidget>(w, "SSTab1")->isVisible());
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());
}

TEST_F(WizExport3Test, StopAndCloseDuringARunStopItAndASecondStartIsRefused)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT * FROM ORDER_LINE"));
    choose(w, 14, QStringLiteral("LINES"), m_dir.path());
    int secondStarts = 0;
    // Fires 30 ms into the run, on the wizard's event loop, and expects ORDER_LINE to still be
    // exporting by then, with the tabs hidden and the status bar shown.
    QTimer::singleShot(30, w, [&] {
        EXPECT_TRUE(w->running());
        EXPECT_FALSE(child<QTabWidget>(w, "SSTab1")->isVisible());
        EXPECT_TRUE(child<QStatusBar>(w, "MsB")->isVisible());
        EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/artifacts/export_wizard_running.png"));
        // What a second press would do: nothing.
        QMetaObject::invokeMethod(child<QPushButton>(w, "cmdExport"), "click");
        ++secondStarts;
        QTest::mouseClick(child<QPushButton>(w, "cmdStop"), Qt::LeftButton);
    });
    pressExport(w);
    EXPECT_EQ(secondStarts, 1);
    EXPECT_FALSE(w->running());
    EXPECT_EQ(panel(w, 1), QStringLiteral("Stopped!"));
    EXPECT_TRUE(child<QPushButton>(w, "cmdExport")->isEnabled());
    // Some rows but not all were written, and the file holds exactly as many rows as the counter
    // reports.
    const qint64 written = w->counts().written;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 200000);
    EXPECT_EQ(
        IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("LINES.txt"))).rows.size(), written);

    // Closing while a run goes on stops it and closes the window after it.
    QPointer<WizExport3> closing = wizard(QStringLiteral("SELECT * FROM ORDER_LINE"));
    choose(closing, 14, QStringLiteral("LINES2"), m_dir.path());
    // Closing mid-run stops the export and closes the window after it. The window is then deleted
    // by a deferred delete, which is flushed below so the QPointer turns null.
    QTimer::singleShot(30, closing, [&] { closing->close(); });
    pressExport(closing);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    const qint64 rows
        = IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("LINES2.txt"))).rows.size();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200000);
}

TEST_F(WizExport3Test, TheStatementRunnerHandsItsResultToANewWizard)
{
    QObject registrations;
    ExportWindows::registerWindows(&registrations);
    ScopedSession session;
    session->setMainConnection(m_con);
    auto runner = SQLStmtRunner::create();
    // ExportStatement makes and shows the wizard itself. It is found among the top-level windows
    // and added to m_windows so TearDown deletes it.
    runner->ExportStatement(QStringLiteral("SELECT REGION_ID, NAME FROM REGION"), m_con);
    WizExport3 *made = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<WizExport3 *>(top))
            made = x;
    ASSERT_TRUE(made);
    m_windows << made;
    EXPECT_TRUE(made->isVisible());
    // A heading row plus REGION_ID and NAME.
    EXPECT_EQ(made->tableGrid()->rows(), 3);
    EXPECT_EQ(made->tableGrid()->textMatrix(2, 0), QStringLiteral("NAME"));
    // The runner is released before exporting, and the wizard still exports its result afterwards.
    runner.reset();
    choose(made, 13, QStringLiteral("REGIONS"), m_dir.path());
    pressExport(made);
    EXPECT_EQ(panel(made, 1), QStringLiteral("Complete!"));
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("html"), m_dir.filePath(QStringLiteral("REGIONS.htm")));
    EXPECT_EQ(back.rows.size(), 5);
    // The HTML file's caption is the target table name.
    EXPECT_EQ(back.meta.value(QLatin1String("caption")).toString(), QStringLiteral("REGIONS"));
}

TEST_F(WizExport3Test, InTheFrameTheWizardIsAFixedChildWhoseCloseWaitsForTheRun)
{
    auto *frame = new frmMain;
    // With MainFrame set, the wizard opens as a subwindow of the frame's MDI area instead of as a
    // top-level window.
    Ombrix40MainMod::MainFrame = frame;
    frame->resize(1100, 800);
    frame->show();
    QPointer<WizExport3> w = wizard(QStringLiteral("SELECT * FROM ORDER_LINE"));
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub) << "the wizard is an MDI child of the frame";
    // The subwindow has neither minimize nor maximize buttons.
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Export Wizard"));
    const int readyHeight = sub->height();
    EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/export_wizard_in_frame.png"));

    choose(w, 14, QStringLiteral("FRAMED"), m_dir.path());
    int runningHeight = 0;
    bool openDuringRun = false;
    // Closing the subwindow mid-run does not close it yet: right after close(), both windows still
    // exist and the run goes on. Both are gone once the run ends and deferred deletes are flushed.
    QTimer::singleShot(30, w, [&] {
        runningHeight = sub->height();
        sub->close();
        openDuringRun = sub && w && w->running();
    });
    pressExport(w);
    EXPECT_TRUE(openDuringRun);
    EXPECT_GT(runningHeight, 0);
    // The subwindow is shorter during the run than when ready.
    EXPECT_LT(runningHeight, readyHeight) << "while it runs only the caption and the status bar show";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_FALSE(sub);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    const qint64 rows
        = IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("FRAMED.txt"))).rows.size();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200000);

    // "&Close" closes the child's frame too.
    QPointer<WizExport3> other = wizard(QStringLiteral("SELECT * FROM REGION"));
    QPointer<QMdiSubWindow> otherSub = qobject_cast<QMdiSubWindow *>(other->parentWidget());
    ASSERT_TRUE(otherSub);
    child<QTabWidget>(other, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
    // Command2 is the Close button, and it removes the MDI subwindow along with the wizard.
    QTest::mouseClick(child<QPushButton>(other, "Command2"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(other);
    EXPECT_FALSE(otherSub);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    Ombrix40MainMod::MainFrame = nullptr;
    delete frame;
}

TEST_F(WizExport3Test, TheFormulaGuardIsATextOptionOffByDefault)
{
    WizExport3 *w = wizard(QStringLiteral("SELECT '=1+2' AS F, NAME FROM REGION WHERE REGION_ID = 1"));
    QCheckBox *guard = child<QCheckBox>(w, "chkFormulaGuard");
    EXPECT_FALSE(guard->isChecked());
    // Only type 14 enables the guard box.
    for (int type = 0; type < 15; ++type) {
        child<QComboBox>(w, "Combo2")->setCurrentIndex(type);
        EXPECT_EQ(guard->isEnabled(), type == 14) << type;
    }
    choose(w, 14, QStringLiteral("GUARDED"), m_dir.path());
    guard->setChecked(true);
    pressExport(w);
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("text"), m_dir.filePath(QStringLiteral("GUARDED.txt")));
    // With the guard on, a value starting with = is written behind an apostrophe, while NAME is
    // written as it is.
    EXPECT_EQ(back.rows, QList<QStringList>({ { "'=1+2", "North" } }));
    // The checked state is remembered for the next wizard.
    EXPECT_TRUE(ExportLastInputs::instance().formulaGuard);
}

// After a run the window shows its tabs and status bar again: in a small
// workspace it stays inside it, with its buttons in sight.
TEST_F(WizExport3Test, AfterAnExportTheWindowStaysWithinTheWorkspace)
{
    auto *frame = new frmMain;
    Ombrix40MainMod::MainFrame = frame;
    // A small frame, so a wizard widened for five columns could reach past the workspace after a
    // run.
    frame->resize(640, 420);
    frame->show();
    // A wide result: the window widens to show its table structure whole.
    QPointer<WizExport3> w = wizard(QStringLiteral(
        "SELECT REGION_ID, NAME, NAME AS NAME_AGAIN, NAME AS NAME_ONCE_MORE, REGION_ID AS ID_AGAIN FROM REGION "
        "ORDER BY REGION_ID"));
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    // Moved away from the corner, so the window has to be kept inside the workspace when it grows
    // after a run.
    sub->move(120, 90);
    // A four-character NAME makes some rows fail, so the Errors tab is enabled after the run, as
    // asserted below.
    editCell(w, 2, 2, QStringLiteral("VarChar(4)"));
    choose(w, 14, QStringLiteral("SMALL"), m_dir.path());
    pressExport(w);
    ASSERT_EQ(panel(w, 1), QStringLiteral("Complete!"));
    ASSERT_TRUE(child<QTabWidget>(w, "SSTab1")->isTabEnabled(WizExport3::Errors));
    // Lets pending layout and move events settle before geometry is read.
    QCoreApplication::processEvents();
    const QRect room = frame->mdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(sub->geometry()))
        << sub->geometry().y() << "+" << sub->height() << " in " << room.height();
    child<QTabWidget>(w, "SSTab1")->setCurrentIndex(WizExport3::SetupTable);
    QCoreApplication::processEvents();
    for (const char *name : { "cmdExport", "Command2" }) {
        QPushButton *b = child<QPushButton>(w, name);
        // Each button's rectangle, mapped into viewport coordinates, must lie inside the viewport
        // and be at least partly visible.
        const QRect inFrame(b->mapTo(frame->mdiArea()->viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(room.contains(inFrame)) << name;
        EXPECT_FALSE(b->visibleRegion().isEmpty()) << name;
    }
    EXPECT_TRUE(child<QStatusBar>(w, "MsB")->isVisible());
    EXPECT_TRUE(frame->grab().save(QDir::currentPath() + "/artifacts/export_wizard_done_in_frame.png"));
    Ombrix40MainMod::MainFrame = nullptr;
    delete frame;
}

TEST_F(WizExport3Test, TheTwoLotusEntriesWriteTheirOwnReleases)
{
    const struct
    {
        int type;
        const char *file;
        int version;
    } cases[] = { { 11, "regions.wk1", 0x0406 }, { 12, "regions.wk3", 0x1000 } };
    for (const auto &c : cases) {
        WizExport3 *w = wizard(QStringLiteral("SELECT * FROM REGION ORDER BY REGION_ID"));
        choose(w, c.type, QStringLiteral("REGIONS"), m_dir.filePath(QString::fromLatin1(c.file)));
        pressExport(w);
        EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!")) << shownError().second.toStdString();
        const IsamReadBack back
            = IsamReadBack::file(QStringLiteral("wk1"), m_dir.filePath(QString::fromLatin1(c.file)));
        EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), c.version) << c.file;
        ASSERT_EQ(back.rows.size(), 5);
        // Fifth row in REGION_ID order, with its NAME in column 1.
        EXPECT_EQ(back.rows[4].value(1), QStringLiteral("Central"));
    }
}

// Each Paradox entry writes the table level it names, and a DATE column of
// the source is a date field in it.
TEST_F(WizExport3Test, TheThreeParadoxEntriesWriteTheirOwnLevels)
{
    const struct
    {
        int type;
        int versionByte;
    } cases[] = { { 4, 3 }, { 5, 9 }, { 6, 11 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // A separate folder per type, since each type writes REGIONS.db.
        const QString folder = m_dir.filePath(QStringLiteral("px%1").arg(c.type));
        ASSERT_TRUE(QDir().mkpath(folder));
        WizExport3 *w = wizard(QStringLiteral("SELECT REGION_ID, NAME, DATE('2024-03-01') AS SINCE FROM REGION "
                                              "ORDER BY REGION_ID"));
        choose(w, c.type, QStringLiteral("REGIONS"), folder);
        // SQLite names no DATE type: the column is made one, as a DATE column of another source is.
        editCell(w, 3, 1, QStringLiteral("133"));
        editCell(w, 3, 2, QStringLiteral("DateTime"));
        pressExport(w);
        EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!")) << shownError().second.toStdString();
        const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), QDir(folder).filePath("REGIONS.db"));
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        EXPECT_EQ(back.meta.value(QLatin1String("version")).toInt(), c.versionByte);
        ASSERT_EQ(back.rows.size(), 5);
        EXPECT_EQ(back.rows[4].value(1), QStringLiteral("Central"));
        // The date comes back as written in the statement.
        EXPECT_EQ(back.rows[4].value(2), QStringLiteral("2024-03-01"));
    }
}

// The SQLite driver describes NUMERIC columns as doubles: one of undeclared
// digits is a Paradox text field, which keeps its integers past 2^53 whole,
// and one of ten digits stays a number field, whatever the user renames.
TEST_F(WizExport3Test, ParadoxFieldsFollowTheDeclaredDigitsOfNumericColumns)
{
    m_con->Execute(QStringLiteral("CREATE TABLE WIDE (N NUMERIC, M NUMERIC(10,2))"));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Through a double it would
    // come back as 9007199254740992.
    m_con->Execute(QStringLiteral("INSERT INTO WIDE VALUES (9007199254740993, 12.5)"));
    const QString folder = m_dir.filePath(QStringLiteral("wide"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WizExport3 *w = wizard(QStringLiteral("SELECT N, M FROM WIDE"));
    choose(w, 6, QStringLiteral("WIDE"), folder);
    // Renaming N's target to BIG must not change the field types, which follow the source columns.
    editCell(w, 1, 6, QStringLiteral("BIG"));
    pressExport(w);
    EXPECT_EQ(panel(w, 1), QStringLiteral("Complete!")) << shownError().second.toStdString();
    const IsamReadBack back = IsamReadBack::file(QStringLiteral("px"), QDir(folder).filePath("WIDE.db"));
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    const QJsonArray types = back.meta.value(QLatin1String("types")).toArray();
    ASSERT_EQ(types.size(), 2);
    // The reader gives each field's type as a string with a leading code. N and M are checked
    // separately against the two kinds of field.
    EXPECT_TRUE(types[0].toString().startsWith(u"01.")) << types[0].toString().toStdString();
    EXPECT_TRUE(types[1].toString().startsWith(u"06.")) << types[1].toString().toStdString();
    ASSERT_EQ(back.rows.size(), 1);
    // The large integer comes back digit for digit, and M keeps its decimal.
    EXPECT_EQ(back.rows[0], QStringList({ "9007199254740993", "12.5" }));
}
