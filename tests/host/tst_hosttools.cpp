// The host tool windows against the host stand-in: the code harvester, the
// override dialog, the Query/400 retriever and the query profiler.
#include "CatalogModel.h"
#include "CodeHarvest.h"
#include "CodeWindow.h"
#include "DatabaseConnection.h"
#include "HostInputBox.h"
#include "HostSessionTest.h"
#include "HostTestTools.h"
#include "HostToolWindows.h"
#include "Ombrix40MainMod.h"
#include "PostedEvents.h"
#include "ScriptedUserPrompt.h"
#include "WYKJobLog.h"
#include "frmOvrDbf.h"
#include "frmQuery400List.h"
#include "frmQueryProfiler.h"
#include <CodeEditor.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Commands.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using HostTestTools::column;

namespace {

// Collects a combo box's entries in order, so a whole list can be checked in one assertion.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Shows the widget and lets posted events run before grabbing it, so the image holds the laid-out
// window. The PNG goes to an artifacts directory under the current one, which mkpath creates when
// it is absent.
void screenshot(QWidget *w, const QString &name)
{
    w->show();
    handlePostedEvents();
    const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().toImage().save(dir + QLatin1Char('/') + name));
}

// Looks among top-level widgets for a code window with exactly this title and returns null when
// none has it, which callers assert against.
CodeWindow *codeWindowTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *code = qobject_cast<CodeWindow *>(w); code && code->windowTitle() == title)
            return code;
    }
    return nullptr;
}

} // namespace

// Each test runs on the session HostSessionTest provides, with the main connection opened and the
// catalog model reset. TearDown leaves no input responder and no catalog state behind for the next
// test.
class HostToolsTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // When the base fixture skipped or failed fatally there is no session to open a connection
        // on, so setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = openMainConnection();
        CatalogModel::Reset();
    }

    void TearDown() override
    {
        // An empty responder drops any answer answerInput set, so it cannot answer an input box in
        // a later test.
        HostInputBox::setResponder({});
        CatalogModel::Reset();
        HostSessionTest::TearDown();
    }

    // Every input box opened afterwards gets this text whatever its prompt and title, until
    // another answer is set or TearDown clears it.
    void answerInput(const QString &text)
    {
        HostInputBox::setResponder([text](const QString &, const QString &) { return std::optional<QString>(text); });
    }

    // Takes the answers queued with answer() for message boxes and records each question, which
    // tests read back through asked().
    ScriptedUserPrompt m_prompt;
    AdoConnectionPtr m_main;
};

TEST_F(HostToolsTest, HarvesterRetrievesAMemberIntoACodeWindow)
{
    CodeHarvest harvest;
    // The answer has blanks and small letters; the library list is expected to hold it trimmed and
    // in capitals.
    answerInput(QStringLiteral(" demolib "));
    harvest.findChild<QPushButton *>(QStringLiteral("cmdAddLibrary"))->click();
    EXPECT_EQ(items(harvest.libList()), QStringList({ "DEMOLIB" }));
    EXPECT_TRUE(items(harvest.sourceFilesList()).contains(QStringLiteral("QSQLSRC")));
    // Adding it again in small letters changes nothing.
    answerInput(QStringLiteral("DemoLib"));
    harvest.addLibrary();
    EXPECT_EQ(harvest.libList()->count(), 1);

    harvest.sourceFilesList()->setCurrentText(QStringLiteral("QSQLSRC"));
    // The member file holds two members. Each entry is the member name followed by blanks and then
    // its description.
    ASSERT_EQ(harvest.mbrList()->count(), 2);
    EXPECT_TRUE(harvest.mbrList()->item(0)->text().startsWith(QStringLiteral("CUSTLIST   ")))
        << harvest.mbrList()->item(0)->text().toStdString();
    EXPECT_TRUE(harvest.mbrList()->item(0)->text().endsWith(QStringLiteral(" List customers")));
    screenshot(&harvest, QStringLiteral("code-harvester.png"));

    harvest.mbrList()->setCurrentRow(1);
    harvest.findChild<QPushButton *>(QStringLiteral("cmdRetrieve"))->click();
    // The window is found by the library/file(member) title. It is top-level and is deleted below
    // so it does not outlive the test.
    CodeWindow *code = codeWindowTitled(QStringLiteral("Harvested Code from DEMOLIB/QSQLSRC(ORDSUM)"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->editor()->text().contains(QStringLiteral("FROM DEMOLIB.ORDER_LINE")));
    delete code;
    // Later statements of the job read the first member again.
    EXPECT_EQ(column(m_main, QStringLiteral("select srcdta from DEMOLIB.QSQLSRC order by srcseq")).value(0),
        QStringLiteral("SELECT CUST_NO, CUST_NAME"));
    // The whole flow ran without a single question to the user.
    EXPECT_TRUE(m_prompt.asked().isEmpty());

    // Closed and opened again: empty lists, and the library's file list without host access.
    harvest.close();
    EXPECT_EQ(harvest.libList()->count(), 0);
    EXPECT_EQ(harvest.mbrList()->count(), 0);
    // RefreshLib is given the library directly, so no input box is needed to fill the file list.
    harvest.RefreshLib(QStringLiteral("DEMOLIB"));
    EXPECT_TRUE(items(harvest.sourceFilesList()).contains(QStringLiteral("QSQLSRC")));
}

// The dialog fills libraries, then the physical files of the chosen library, then that file's
// members between *FIRST and *LAST. confirm() sends the override for the job.
TEST_F(HostToolsTest, OverrideDialogPointsTheFileAtTheChosenMember)
{
    frmOvrDbf dialog;
    dialog.load();
    ASSERT_GT(dialog.ovLib()->count(), 0);
    dialog.ovLib()->setCurrentText(QStringLiteral("DEMOLIB"));
    const QStringList files = items(dialog.ovTables());
    EXPECT_TRUE(files.contains(QStringLiteral("QSQLSRC"))) << files.join(',').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("CUSTOMER")));
    EXPECT_FALSE(files.contains(QStringLiteral("CUST_ORDERS"))) << "views are no physical files";
    dialog.ovTables()->setCurrentText(QStringLiteral("QSQLSRC"));
    EXPECT_EQ(items(dialog.ovMembers()), QStringList({ "*FIRST", "CUSTLIST", "ORDSUM", "*LAST" }));
    screenshot(&dialog, QStringLiteral("override-database-file.png"));

    dialog.ovMembers()->setCurrentText(QStringLiteral("ORDSUM"));
    EXPECT_TRUE(dialog.confirm());
    EXPECT_EQ(column(m_main, QStringLiteral("select srcdta from DEMOLIB.QSQLSRC order by srcseq")).value(0),
        QStringLiteral("SELECT ORDER_NO, SUM(AMOUNT)"));
    // The override has job scope, so it is deleted here before the next step counts the job's
    // overrides for DEMOLIB.
    m_main->Execute(QStringLiteral("call qsys.qcmdexc('DLTOVR FILE(QSQLSRC)', 20)"));

    // A table whose SQL name is longer than ten characters is overridden by its system name.
    dialog.ovTables()->setCurrentText(QStringLiteral("CUSTOMER_STATISTICS"));
    ASSERT_EQ(dialog.ovTables()->currentText(), QStringLiteral("CUSTOMER_STATISTICS"));
    EXPECT_TRUE(dialog.confirm());
    const QStringList overridden = column(m_main,
        QStringLiteral("select tofile from qsysjob.overrides where job = pg_backend_pid() and tolib = 'DEMOLIB'"));
    ASSERT_EQ(overridden.size(), 1);
    EXPECT_TRUE(overridden.first().startsWith(QStringLiteral("CUSTO"))) << overridden.first().toStdString();
    // The expected name starts with CUSTO and is exactly ten characters, where the SQL name is
    // longer.
    EXPECT_EQ(overridden.first().size(), 10);
    // DLTOVR FILE(*ALL) removes every override of the job. The second argument is the command's
    // length: 17 characters here, as 20 was for DLTOVR FILE(QSQLSRC).
    m_main->Execute(QStringLiteral("call qsys.qcmdexc('DLTOVR FILE(*ALL)', 17)"));

    // Nothing chosen: the user is told and nothing is sent.
    dialog.ovMembers()->setCurrentIndex(-1);
    m_prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(dialog.confirm());
    ASSERT_EQ(m_prompt.asked().size(), 1);
    EXPECT_EQ(m_prompt.asked().first().question.text,
        QStringLiteral("You must select a file, library and member to override!"));
    EXPECT_EQ(m_prompt.asked().first().question.title, QStringLiteral("User Error"));

    EXPECT_EQ(frmOvrDbf::overrideCommand(QStringLiteral("SALES"), QStringLiteral("ORDERS"), QStringLiteral("M2003")),
        QStringLiteral("OVRDBF FILE(ORDERS) TOFILE(SALES/ORDERS) MBR(M2003) OVRSCOPE(*JOB)"));
    EXPECT_EQ(frmOvrDbf::overrideCommand(QStringLiteral("SALES"), QStringLiteral("ORDERS"), QStringLiteral("*LAST")),
        QStringLiteral("OVRDBF FILE(ORDERS) TOFILE(SALES/ORDERS) MBR(*LAST) OVRSCOPE(*JOB)"));
    // A file name that is not a valid system name, here one with a parenthesis and another
    // keyword, yields an empty command.
    EXPECT_EQ(frmOvrDbf::overrideCommand(QStringLiteral("SALES"), QStringLiteral("O) MBR(X"), QStringLiteral("A")),
        QString());
}

// The retriever lists a library's queries with name, description and date in a table. retrieveSql
// turns the selected one into SQL on the clipboard and reports the outcome in a message.
TEST_F(HostToolsTest, Query400ListRetrievesSqlToTheClipboard)
{
    frmQuery400List list;
    // The model tester checks every change the list makes to its model and ends the test at the
    // first broken model rule.
    QAbstractItemModelTester listTester(
        list.queryList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.load();
    // A library that is listed already is not added again.
    const int libraries = list.comboLibList()->count();
    answerInput(QStringLiteral("demolib"));
    list.addLibrary();
    EXPECT_EQ(list.comboLibList()->count(), libraries);
    list.comboLibList()->setCurrentText(QStringLiteral("DEMOLIB"));
    list.listQueries();
    ASSERT_EQ(list.queryList()->rowCount(), 1);
    EXPECT_EQ(list.queryList()->item(0, 1)->text(), QStringLiteral("CUSTQRY"));
    EXPECT_EQ(list.queryList()->item(0, 2)->text(), QStringLiteral("Customers with open orders"));
    EXPECT_EQ(list.queryList()->item(0, 6)->text(), QStringLiteral("05/04/2023"));
    screenshot(&list, QStringLiteral("query400-list.png"));

    list.queryList()->setCurrentCell(0, 0);
    // Queues the OK answer for the success message retrieveSql shows.
    m_prompt.answer(UserPrompt::Ok);
    ASSERT_TRUE(list.retrieveSql());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("DEMOLIB.CUSTOMER T01")));
    EXPECT_TRUE(m_prompt.asked().last().question.text.startsWith(QStringLiteral("Query has been retrieved")));

    // A failed retrieval says so and leaves the clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Renaming the row's query makes retrieveSql ask for a query the host lacks, and the message
    // carries the host's message ID.
    list.queryList()->item(0, 1)->setText(QStringLiteral("NOSUCHQRY"));
    m_prompt.answer(UserPrompt::Ok);
    EXPECT_FALSE(list.retrieveSql());
    EXPECT_TRUE(m_prompt.asked().last().question.text.contains(QStringLiteral("CPF9801")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // A library the host does not have: the host's message, an empty list.
    answerInput(QStringLiteral("nolib"));
    m_prompt.answer(UserPrompt::Ok);
    list.addLibrary();
    EXPECT_EQ(list.queryList()->rowCount(), 0);
    EXPECT_EQ(m_prompt.asked().last().question.title, QStringLiteral("Error retrieving Queries"));
    EXPECT_EQ(list.comboLibList()->currentText(), QStringLiteral("NOLIB"));
}

// The profiler shows optimizer messages read from the job log. Reading needs a local database and
// an ODBC connection, and the optimizer writes nothing until message debug is switched on.
TEST_F(HostToolsTest, ProfilerListsTheOptimizerMessagesOfTheJobLog)
{
    QTemporaryDir dir;
    // The local database lives in the temporary directory and is closed and detached at the end of
    // the test.
    session->setLocalConnection(AdoLocalDatabase::openOrCreate(dir.filePath(AdoLocalDatabase::fileName())));
    ASSERT_TRUE(openOdbcConnection());
    Ombrix40MainMod::GetServerInfo();
    {
        // The log and profiler live in this block, so both are destroyed before the local
        // connection is closed below.
        WYKJobLog log;
        log.LogonAndLoad();
        log.Refresh();
        frmQueryProfiler profiler;
        QAbstractItemModelTester tester(
            profiler.grid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The grid is filled from the log set here, as each later RJobLog call shows.
        profiler.setJobLog(&log);
        const HostJob &job = session->job();
        QTableWidget *grid = profiler.grid();
        // A join whose selection compares an integer field with a decimal.
        const QString query = QStringLiteral("select count(*) from DEMOLIB.ORDERS o join DEMOLIB.CUSTOMER c "
                                             "on c.cust_no = o.cust_no where o.cust_no = 1.5");

        // Without message debug the optimizer keeps its messages to itself.
        EXPECT_EQ(column(m_main, query), QStringList({ "0" }));
        // Reads this job's log by the user, name and number the session's job holds.
        log.RJobLog(job.HostJobUser, job.HostJobName, job.HostJobNumber);
        EXPECT_EQ(grid->rowCount(), 0);

        // EnableQAQQINI must succeed before message debug can be set. The same query then runs
        // again so the optimizer logs its messages.
        ASSERT_TRUE(log.EnableQAQQINI());
        log.SetQAQQINIMessageDebug(true);
        EXPECT_EQ(column(m_main, query), QStringList({ "0" }));
        log.RJobLog(job.HostJobUser, job.HostJobName, job.HostJobNumber);
        QStringList ids;
        QStringList texts;
        // Column 0 must not be empty, column 1 holds the message ID, column 2 a single blank and
        // column 3 the text shown.
        for (int r = 0; r < grid->rowCount(); ++r) {
            ids << grid->item(r, 1)->text();
            texts << grid->item(r, 3)->text();
            EXPECT_EQ(grid->item(r, 2)->text(), QStringLiteral(" "));
            EXPECT_FALSE(grid->item(r, 0)->text().isEmpty());
        }
        ASSERT_TRUE(texts.contains(QStringLiteral("TABLE SCAN! ORDERS")))
            << ids.join('|').toStdString() << " " << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("TABLE SCAN! CUSTOMER"))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Attribute Mapping Problem"))) << texts.join('|').toStdString();
        EXPECT_TRUE(ids.contains(QStringLiteral("CPI4321"))) << ids.join('|').toStdString();
        // One rebuilt access plan per query, after the messages about its files.
        EXPECT_EQ(ids.count(QStringLiteral("CPI4323")), 1) << ids.join('|').toStdString();
        EXPECT_EQ(ids.value(ids.size() - 1), QStringLiteral("CPI4323"));

        // A query that reads no file of a library leaves no message.
        const int before = grid->rowCount();
        EXPECT_EQ(column(m_main, QStringLiteral("select 1 from sysibm.sysdummy1")).size(), 1);
        log.RJobLog(job.HostJobUser, job.HostJobName, job.HostJobNumber);
        EXPECT_EQ(grid->rowCount(), before);

        // Only the four optimizer messages are listed, by their exact IDs; a table
        // scan message without data still names the scan.
        const struct
        {
            const char *id;
            const char *data;
        } messages[] = { { "CPI4322", "not listed" }, { "cpi4329", "not listed either" }, { "CPI4329", "" } };
        for (const auto &m : messages)
            m_main->Execute(QStringLiteral("select qsys.log_message('%1', '*INFO', 0, 'Optimizer message', NULL, '%2')")
                                .arg(QLatin1String(m.id), QLatin1String(m.data)));
        log.RJobLog(job.HostJobUser, job.HostJobName, job.HostJobNumber);
        // Of the three messages only the upper-case CPI4329 adds a row.
        ASSERT_EQ(grid->rowCount(), before + 1);
        EXPECT_EQ(grid->item(before, 1)->text(), QStringLiteral("CPI4329"));
        // With empty data the text is the scan prefix alone, trailing blank included.
        EXPECT_EQ(grid->item(before, 3)->text(), QStringLiteral("TABLE SCAN! "));
        screenshot(&profiler, QStringLiteral("query-profiler.png"));
    }
    // Closes the local connection only when it is open, then detaches it so the session keeps no
    // database whose directory goes when dir is destroyed.
    if (const AdoConnectionPtr local = session->LocalConnection(); local && local->State())
        local->Close();
    session->setLocalConnection(nullptr);
}

TEST_F(HostToolsTest, TheThreeCommandsOpenTheirSharedWindows)
{
    QObject owner;
    // The windows are registered under owner, which is destroyed at the end of the test.
    HostToolWindows::registerWindows(&owner);
    const struct
    {
        CommandId id;
        const char *objectName;
        const char *caption;
    } cases[] = {
        { CommandId::ShowSourceRetriever, "CodeHarvest", "Code Harvester" },
        { CommandId::ShowOverrideDatabaseFile, "frmOvrDbf", "Override Database File" },
        { CommandId::ShowQuery400List, "frmQuery400List", "Query400 Query and Report Retriever" },
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(Commands::available(c.id)) << c.objectName;
        // Running each command twice checks it reuses one window. Exactly one visible top-level
        // widget of that object name may be found, and each found one is closed for the next case.
        Commands::run(c.id);
        Commands::run(c.id);
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(c.objectName) && w->isVisible()) {
                ++shown;
                EXPECT_EQ(w->windowTitle(), QLatin1String(c.caption));
                w->close();
            }
        }
        EXPECT_EQ(shown, 1) << c.objectName;
    }
}
