// The windows that run the SQL editor's statement to learn the shape of its
// result, each on a CALL of a procedure that counts its calls, from the
// editor's Statement menu as the user reaches them: a procedure may change
// data each time it runs, so none of them calls it before the user agrees,
// a refusal calls nothing, and the export wizard checks its target before
// anything runs. On the host stand-in and on PostgreSQL through its own driver.
#include "ASPWizard.h"
#include "Browse3dSetup.h"
#include "CrossTabWindows.h"
#include "DriverDateCases.h"
#include "ExportWindows.h"
#include "FlexGrid.h"
#include "HostEditorLogonTest.h"
#include "IsamReadBack.h"
#include "ScriptedUserPrompt.h"
#include "WizExport3.h"
#include "frmQueryDiagram.h"
#include <ombODBC400/odbccon.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

namespace {

QStringList callsLibrary(const QString &lib)
{
    return {
        QStringLiteral("CREATE TABLE %1.CALLS (N INTEGER)").arg(lib),
        QStringLiteral("CREATE TABLE %1.ROWS (N INTEGER, T VARCHAR(10))").arg(lib),
        QStringLiteral("INSERT INTO %1.ROWS VALUES (1, 'one'), (2, 'two'), (3, 'three')").arg(lib),
        QStringLiteral("CREATE PROCEDURE %1.P () LANGUAGE SQL DYNAMIC RESULT SETS 1 BEGIN "
                       "DECLARE C1 CURSOR WITH RETURN FOR SELECT N, T FROM %1.ROWS ORDER BY N; "
                       "INSERT INTO %1.CALLS VALUES (1); OPEN C1; END")
            .arg(lib),
    };
}

// Answers the questions from a script, noting how often the procedure had been
// called when each was asked.
class CountingPrompt : public ScriptedUserPrompt
{
public:
    explicit CountingPrompt(std::function<int()> calls)
        : m_calls(std::move(calls))
    {
    }
    Answer ask(const Question &question) override
    {
        callsWhenAsked << m_calls();
        return ScriptedUserPrompt::ask(question);
    }
    QList<int> callsWhenAsked;

private:
    std::function<int()> m_calls;
};

class HandOffTest : public HostEditorLogonTest
{
protected:
    HandOffTest()
        : HostEditorLogonTest("HOF", &callsLibrary)
    {
    }
    void SetUp() override
    {
        HostEditorLogonTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ExportWindows::registerWindows(&registrations);
        ASPWizard::registerWindow(&registrations);
        CrossTabWindows::registerWindows(&registrations);
        frmQueryDiagram::registerWindow(&registrations);
    }
    void TearDown() override
    {
        closeWindows();
        HostEditorLogonTest::TearDown();
    }

    // The procedure's calls so far, as the program's own connection sees them.
    int calls()
    {
        try {
            const AdoRecordsetPtr rs = session->MainConnection()->Execute(m_countCalls);
            return rs->Fields().Item(0).Value().toInt();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return -1;
        }
    }
    // The Statement menu's item, run as the user chooses it with the cursor in the statement.
    void choose(const char *item)
    {
        doc->editor()->setText(m_call);
        doc->editor()->setCaret(0, 3);
        emit doc->statementMenu()->aboutToShow();
        QAction *a = doc->menuAction(QString::fromLatin1(item));
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
        QApplication::processEvents();
    }
    template <class T> QList<T *> opened() const
    {
        QList<T *> out;
        for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<T *>(s->widget()))
                out << w;
        return out;
    }
    void closeWindows()
    {
        if (frame)
            frame->mdiArea()->closeAllSubWindows();
        ErrDisplay::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Exports through the wizard's own widgets to a text file of that name.
    void exportTo(WizExport3 *w, const QString &table)
    {
        w->findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentIndex(14);
        w->findChild<QLineEdit *>(QStringLiteral("txtTable"))->setText(table);
        w->findChild<QLineEdit *>(QStringLiteral("TargetFileName"))->setText(m_dir.path());
        w->findChild<QTabWidget *>(QStringLiteral("SSTab1"))->setCurrentIndex(WizExport3::SetupTable);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdExport")), Qt::LeftButton);
    }
    qsizetype rowsWritten(const QString &table) const
    {
        const QString file = m_dir.filePath(table + QStringLiteral(".txt"));
        return QFile::exists(file) ? IsamReadBack::file(QStringLiteral("text"), file).rows.size() : -1;
    }

    struct Case
    {
        const char *label;
        const char *item; // the Statement menu's
        std::vector<UserPrompt::Answer> answers; // to the questions before a call, in order
        std::function<void(HandOffTest &)> then; // what the user does next; may be empty
        int calls; // the procedure's calls the case made
    };
    // Every case in turn on the statement m_call; the questions ask before any call.
    void runCases(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            closeWindows();
            const int before = calls();
            {
                CountingPrompt prompt([this] { return calls(); });
                for (UserPrompt::Answer a : c.answers)
                    prompt.answer(a);
                choose(c.item);
                if (c.then)
                    c.then(*this);
                EXPECT_EQ(prompt.questions().size(), qsizetype(c.answers.size()));
                for (const UserPrompt::Question &q : prompt.questions()) {
                    EXPECT_TRUE(q.text.contains(m_call)) << q.text.toStdString();
                    EXPECT_TRUE(q.text.endsWith(QLatin1String("Call it now?"))) << q.text.toStdString();
                }
                // Asked before each call: never after one the user had not agreed to.
                for (int k = 0; k < prompt.callsWhenAsked.size(); ++k) {
                    int agreed = 0;
                    for (size_t j = 0; j < size_t(k) && j < c.answers.size(); ++j)
                        agreed += c.answers[j] == UserPrompt::Yes ? 1 : 0;
                    EXPECT_EQ(prompt.callsWhenAsked[k], before + agreed) << "question " << k;
                }
            }
            // Nor when its windows close.
            closeWindows();
            EXPECT_EQ(calls() - before, c.calls);
        }
    }

    std::vector<Case> cases()
    {
        const auto wizard = [](HandOffTest &t) -> WizExport3 * {
            const QList<WizExport3 *> w = t.opened<WizExport3>();
            EXPECT_EQ(w.size(), 1);
            return w.value(0);
        };
        return {
            { "the export wizard opened and closed", "mnuStatementExportWizard", {},
                [wizard](HandOffTest &t) {
                    WizExport3 *w = wizard(t);
                    ASSERT_TRUE(w);
                    EXPECT_EQ(w->tableGrid()->rows(), 1);
                    w->closeWindow();
                    QApplication::processEvents();
                    EXPECT_TRUE(t.opened<WizExport3>().isEmpty());
                },
                0 },
            { "an export to a table that exists", "mnuStatementExportWizard", {},
                [wizard](HandOffTest &t) {
                    QFile taken(t.m_dir.filePath(QStringLiteral("TAKEN.txt")));
                    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
                    taken.close();
                    t.exportTo(wizard(t), QStringLiteral("TAKEN"));
                    EXPECT_TRUE(errorWindowText().contains(QLatin1String("exists already")))
                        << errorWindowText().toStdString();
                },
                0 },
            { "an export the user refuses", "mnuStatementExportWizard", { UserPrompt::No },
                [wizard](HandOffTest &t) {
                    t.exportTo(wizard(t), QStringLiteral("REFUSED"));
                    EXPECT_EQ(t.rowsWritten(QStringLiteral("REFUSED")), -1);
                },
                0 },
            { "two exports the user agrees to", "mnuStatementExportWizard", { UserPrompt::Yes, UserPrompt::Yes },
                [wizard](HandOffTest &t) {
                    WizExport3 *w = wizard(t);
                    t.exportTo(w, QStringLiteral("FIRST"));
                    EXPECT_EQ(t.rowsWritten(QStringLiteral("FIRST")), 3);
                    EXPECT_EQ(w->tableGrid()->rows(), 3);
                    t.exportTo(w, QStringLiteral("SECOND"));
                    EXPECT_EQ(t.rowsWritten(QStringLiteral("SECOND")), 3);
                },
                2 },
            { "the columns asked for, then the export", "mnuStatementExportWizard", { UserPrompt::Yes },
                [wizard](HandOffTest &t) {
                    WizExport3 *w = wizard(t);
                    w->findChild<QTabWidget *>(QStringLiteral("SSTab1"))->setCurrentIndex(WizExport3::SetupTable);
                    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCallProcedure")), Qt::LeftButton);
                    ASSERT_EQ(w->tableGrid()->rows(), 3);
                    EXPECT_EQ(w->tableGrid()->textMatrix(2, 0).toUpper(), QStringLiteral("T"));
                    t.exportTo(w, QStringLiteral("DESCRIBED"));
                    EXPECT_EQ(t.rowsWritten(QStringLiteral("DESCRIBED")), 3);
                },
                1 },
            { "the page wizard refused", "mnuStatementCreateASP", { UserPrompt::No },
                [](HandOffTest &t) { EXPECT_TRUE(t.opened<ASPWizard>().isEmpty()); }, 0 },
            { "the page wizard", "mnuStatementCreateASP", { UserPrompt::Yes },
                [](HandOffTest &t) { EXPECT_EQ(t.opened<ASPWizard>().size(), 1); }, 1 },
            { "the cross-tab refused", "mnuStatement3DCreate", { UserPrompt::No },
                [](HandOffTest &t) { EXPECT_TRUE(t.opened<Browse3dSetup>().isEmpty()); }, 0 },
            { "the cross-tab", "mnuStatement3DCreate", { UserPrompt::Yes },
                [](HandOffTest &t) {
                    const QList<Browse3dSetup *> setup = t.opened<Browse3dSetup>();
                    ASSERT_EQ(setup.size(), 1);
                    EXPECT_EQ(setup[0]->findChild<QListWidget *>(QStringLiteral("listAvailable"))->count(), 2);
                },
                1 },
            { "the ADO parameter declaration", "mnuStatementCreateADO", {}, {}, 0 },
            { "the class for the statement", "mnuStatementClass", {}, {}, 0 },
            { "the diagram", "mnuStatementDiagramCurrent", {}, {}, 0 },
        };
    }

    QString m_call;
    QString m_countCalls;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(HandOffTest, NoWindowCallsTheProcedureBeforeTheUserAgrees)
{
    m_call = lib("CALL %1.P()");
    m_countCalls = lib("SELECT COUNT(*) FROM %1.CALLS");
    runCases(cases());
}

TEST_F(HandOffTest, NoWindowCallsPostgreSqlsProcedureBeforeTheUserAgrees)
{
    // The program logged on to PostgreSQL itself, in generic mode, in a unit of
    // work; the procedure in a schema of the test's own, which the program's
    // second connection (the class for the statement) sees too.
    const QString schema = QStringLiteral("hofpg%1").arg(QCoreApplication::applicationPid());
    const AdoConnectionPtr pg = AdoConnection::create();
    pg->Open(genericHostConnectionString(user(), password()) + QStringLiteral("UseDeclareFetch=1;FetchRefcursors=1"));
    for (const QString &sql : { QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE"), QStringLiteral("CREATE SCHEMA %1"),
             QStringLiteral("CREATE TABLE %1.calls (n integer)"),
             QStringLiteral("CREATE TABLE %1.rows_ (n integer, t varchar(10))"),
             QStringLiteral("INSERT INTO %1.rows_ VALUES (1, 'one'), (2, 'two'), (3, 'three')"),
             QStringLiteral(
                 "CREATE PROCEDURE %1.p(INOUT c refcursor) LANGUAGE plpgsql AS $$ BEGIN "
                 "INSERT INTO %1.calls VALUES (1); OPEN c FOR SELECT n, t FROM %1.rows_ ORDER BY n; END $$") })
        pg->Execute(sql.arg(schema));
    pg->setAutoCommit(false);
    session->MainConnection()->Close();
    session->setMainConnection(pg);
    session->setAS400SpecificMode(false);
    auto odbc = std::make_shared<odbccon>();
    ASSERT_TRUE(
        odbc->DriverConnect(session->OdbcEnvironment(), nullptr, genericHostConnectionString(user(), password())));
    session->MainOdbcConnection()->Disconnect();
    session->setOdbcConnection(session->OdbcEnvironment(), odbc);
    m_call = QStringLiteral("CALL %1.p(NULL)").arg(schema);
    m_countCalls = QStringLiteral("SELECT count(*) FROM %1.calls").arg(schema);
    runCases(cases());
    closeWindows();
    pg->RollbackTrans();
    pg->setAutoCommit(true);
    pg->Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
}
