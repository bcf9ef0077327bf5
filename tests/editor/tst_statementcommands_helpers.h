/*
 * Shared fixture and helpers for the statement command tests. It provides a lookup of open code
 * windows, a file reader, and fakes for the export wizard, page wizard and cross-tab setup that
 * record what they are handed. frmDocumentStatementCommandsTest builds table t in an SQLite
 * database reached through ODBC, puts an ADO main connection and an ODBC connection into the
 * session, and shows a frmDocument. Tests then call setScript and trigger. TearDown closes windows
 * before connections so each can be released.
 */
#pragma once
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "IBrowse3dSetup.h"
#include "ICrossTabWindow.h"
#include "IExportWizard.h"
#include "IPageWizard.h"
#include "IQueryDiagram.h"
#include "OdbcExec.h"
#include "RunnerWindows.h"
#include "SQLStmtRunner.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SmallDisk.h"
#include "SqliteOdbcTest.h"
#include "StatementCodeText.h"
#include "frmDocument.h"
#include "frmDocumentStatementCommands.h"
#include "frmDocumentStatusBar.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The statement commands test's sources share these: its includes, the code
// windows open, a file's text, and the SQL editor window with its hand-off
// targets faked.
inline QList<CodeWindow *> codeWindows()
{
    QList<CodeWindow *> out;
    // Only top-level widgets are scanned, and any that is not a CodeWindow is skipped.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<CodeWindow *>(w))
            out << c;
    return out;
}

inline QString readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened, such as one never written, reads as an empty string, so a
    // check on its content just fails.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class FakeExportWizard : public IExportWizard
{
public:
    explicit FakeExportWizard(QList<AdoRecordsetPtr> &given)
        : m_given(given)
    {
    }
    // The list is held by reference and must outlive the wizard; SetupCall is ignored, so only
    // recordsets are counted.
    void SetupExport(const AdoRecordsetPtr &rs) override { m_given << rs; }
    void SetupCall(const AdoCommandPtr &) override { }
    // Show deletes the wizard, so it must be made with new, as the factories do, and must not be
    // touched after Show.
    void Show() override { delete this; }
    QList<AdoRecordsetPtr> &m_given;
};

class FakePageWizard : public IPageWizard
{
public:
    explicit FakePageWizard(QList<AdoRecordsetPtr> &given)
        : m_given(given)
    {
    }
    // Only the recordset is kept; the command is ignored.
    void SetupPage(const AdoCommandPtr &, const AdoRecordsetPtr &rs) override { m_given << rs; }
    void Show() override { delete this; }
    QList<AdoRecordsetPtr> &m_given;
};

// A cross-tab setup that is answered by the test: it keeps the runner, as the real one does.
class FakeBrowseSetup : public QObject, public IBrowse3dSetup
{
public:
    void setHandlers(std::function<void()> configured, std::function<void()> canceled) override
    {
        m_configured = std::move(configured);
        m_canceled = std::move(canceled);
    }
    void SetupScreen(const AdoRecordsetPtr &rs, const std::shared_ptr<SQLStmtRunner> &runner) override
    {
        m_rs = rs;
        m_runner = runner;
    }
    // shown is a QPointer, so it turns null once deleteLater has removed the setup.
    void Show() override { shown = this; }
    int browseType() const override { return 0; }
    QString xField() const override { return QStringLiteral("id"); }
    QString yField() const override { return QStringLiteral("name"); }
    QString zField() const override { return QString(); }
    QStringList aggregateFields() const override { return { QStringLiteral("amt") }; }
    void Unload() override
    {
        // Unloading drops the kept runner before the object is deleted later.
        m_runner.reset();
        deleteLater();
    }
    QObject *qobject() override { return this; }
    void cancel()
    {
        // The handler is copied out before it runs, so it stays valid even if the call replaces
        // the stored handlers. The runner is released before the handler runs, and the object is
        // deleted only when the event loop next runs.
        auto canceled = m_canceled;
        m_runner.reset();
        canceled();
        deleteLater();
    }
    // The last setup shown, shared by all tests; tests cancel it and reset it between uses.
    static inline QPointer<FakeBrowseSetup> shown;

private:
    std::function<void()> m_configured, m_canceled;
    AdoRecordsetPtr m_rs;
    std::shared_ptr<SQLStmtRunner> m_runner;
};

class frmDocumentStatementCommandsTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        // Hand-off windows are registered against registrations, so they last as long as the
        // fixture.
        RunnerWindows::registerWindows(&registrations);
        ErrDisplay::unload();
        // A separate connection used to create and fill the tables.
        db = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(db->execAll({ "create table t (id integer, amt double, name varchar(20))",
            "insert into t values (1, 2.5, 'a \"quoted\" name')", "insert into t values (2, 3, 'b')" }));
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionString());
        session->setMainConnection(main);
        auto env = std::make_shared<odbcenv>();
        env->Sql_Init();
        auto odbc = std::make_shared<odbccon>();
        // A failed driver connect stops the setup here, before any window is made.
        ASSERT_TRUE(odbc->DriverConnect(env, nullptr, connectionString(), 0));
        session->setOdbcConnection(env, odbc);
        // The window is made only after the session holds both connections.
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    void TearDown() override
    {
        for (CodeWindow *w : codeWindows())
            delete w;
        // The window goes before the session's connections are closed and cleared.
        doc.reset();
        // The connection and its environment hold each other until it is disconnected.
        if (const std::shared_ptr<odbccon> odbc = session->MainOdbcConnection())
            odbc->Disconnect();
        session->setOdbcConnection(nullptr, nullptr);
        // The main connection is closed only if it is still open.
        if (session->MainConnection()->State())
            session->MainConnection()->Close();
        ErrDisplay::unload();
        db.reset();
        SqliteOdbcTest::TearDown();
    }
    void setScript(const QString &text, int caretLine)
    {
        doc->editor()->setText(text);
        // The caret goes to column 0 of the given line.
        doc->editor()->setCaret(caretLine, 0);
    }
    void trigger(const char *name)
    {
        // Menu actions are looked up by object name, and a missing one fails the test here.
        QAction *a = doc->menuAction(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        // Availability is refreshed first so that registrations made since the last refresh count.
        // A disabled item then fails the test instead of being triggered to no effect.
        doc->statementCommands()->refreshAvailability();
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    QObject registrations;
    ScopedSession session;
    std::unique_ptr<OdbcExec> db;
    std::unique_ptr<frmDocument> doc;
};
