#pragma once
// The program logged on to the AS/400 host stand-in with "Use Autocommit?"
// cleared, as the logon window keeps it, and an SQL editor open on a throw-away
// library of the test's own, named by its prefix and the process. A second
// connection of the test's (db) sees only what the program's unit of work has
// committed.
#include "CodeEditor.h"
#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "ScratchLibrary.h"
#include "frmDocument.h"
#include "frmMain.h"
#include "ombEditorCls.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <gtest/gtest.h>

#include <exception>
#include <memory>

// Runs the text as the statement at the cursor (F5); the last row of the
// history: its action and data.
inline QStringList runAtCursor(frmDocument &doc, const QString &text)
{
    doc.editor()->setText(text);
    doc.editor()->setCaret(0, 0);
    doc.ExecuteCurrentStatement();
    QApplication::processEvents();
    const int last = doc.history().rowCount() - 1;
    return { doc.history().cellText(last, 1), doc.history().cellText(last, 2) };
}

// "operation: description" of the error window; empty without one.
inline QString errorWindowText()
{
    if (!ErrDisplay::exists())
        return {};
    return ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text() + QStringLiteral(": ")
        + ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText();
}

class HostEditorLogonTest : public HostOdbcTest
{
protected:
    // prefix names the library; setup gives the statements that fill it.
    HostEditorLogonTest(const char *prefix, QStringList (*setup)(const QString &library))
        : m_prefix(QString::fromLatin1(prefix))
        , m_setup(setup)
    {
    }
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_lib = scratchlibrary::name(m_prefix);
        db = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(db->connected()) << db->lastError().toStdString();
        ASSERT_TRUE(scratchlibrary::make(*db, m_lib)) << db->lastError().toStdString();
        ASSERT_TRUE(db->execAll(m_setup(m_lib))) << db->lastError().toStdString();

        // The logon with "Use Autocommit?" cleared, as the logon window keeps it.
        SettingsStore::deleteSetting("Ombrix40", "Startup");
        auto environment = std::make_shared<odbcenv>();
        environment->Sql_Init();
        session->setOdbcConnection(environment, nullptr);
        session->setCatalogSeparator(QString());
        session->setAS400SpecificMode(true);
        frame = std::make_unique<frmMain>();
        Ombrix40MainMod::MainFrame = frame.get();
        session->setLogon({ connectionString() + ";", dsn(), user(), password() });
        SaveStartupSetting("IsolationLevel", "CS");
        ASSERT_TRUE(Ombrix40MainMod::ConnectToDatabase());
        Ombrix40MainMod::registerConnectionCommands(&registrations);
        RunnerWindows::registerWindows(&registrations);
        ErrDisplay::unload();
        assist = std::make_unique<ombEditorCls>();
        Ombrix40MainMod::EditorAssist = assist.get();
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("fBindParms") && w->isVisible())
                w->close();
        if (doc)
            doc->editor()->setModified(false);
        doc.reset();
        Ombrix40MainMod::EditorAssist = nullptr;
        assist.reset();
        if (const AdoConnectionPtr main = session->MainConnection(); main && main->State())
            main->Close();
        if (session->MainOdbcConnection())
            session->MainOdbcConnection()->Disconnect();
        Ombrix40MainMod::MainFrame = nullptr;
        frame.reset();
        if (db)
            scratchlibrary::drop(*db, m_lib);
        ErrDisplay::unload();
        HostOdbcTest::TearDown();
    }
    // The statement with %1 as this test's library.
    QString lib(const char *sql) const
    {
        const QString text = QString::fromUtf8(sql);
        return text.contains(QLatin1String("%1")) ? text.arg(m_lib) : text;
    }
    QStringList run(const QString &text) { return runAtCursor(*doc, text); }
    // What the program's own connection sees of the two rows of the library's
    // table t, in its unit of work; -1 when the connection refuses to read them
    // (a lost unit of work).
    int countInUnitOfWork(int a, int b)
    {
        try {
            const AdoRecordsetPtr rs = session->MainConnection()->Execute(
                lib("select count(*) from %1.t where id in (%2, %3)").arg(a).arg(b));
            return rs->Fields().Item(0).Value().toInt();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return -1;
        }
    }

    // The statement fails between two rows the unit of work writes to the
    // library's table t (ids before and after): the history shows the failure
    // and its message, the unit of work goes on with the row written before and
    // holds both until Commit, which keeps both without an error window.
    // closeErrorWindow: a window the failure opened goes before the Commit.
    void expectOnlyTheFailureUndone(
        const QString &sql, const QString &message, int before, int after, bool closeErrorWindow)
    {
        EXPECT_EQ(run(lib("insert into %1.t values (%2)").arg(before)).value(0), "Complete");
        const QStringList failed = run(sql);
        EXPECT_EQ(failed.value(0), "Error") << failed.join(' ').toStdString();
        EXPECT_TRUE(failed.value(1).contains(message)) << failed.value(1).toStdString();
        // The unit of work goes on with the row written before.
        EXPECT_EQ(countInUnitOfWork(before, after), 1);
        EXPECT_EQ(run(lib("insert into %1.t values (%2)").arg(after)).value(0), "Complete");
        EXPECT_EQ(db->scalar(lib("select count(*) from %1.t where id in (%2, %3)").arg(before).arg(after)).toInt(), 0)
            << "held until Commit";
        if (closeErrorWindow)
            ErrDisplay::unload();
        Commands::run(CommandId::CommitWork);
        EXPECT_FALSE(ErrDisplay::exists()) << errorWindowText().toStdString();
        EXPECT_EQ(db->scalar(lib("select string_agg(id::text, ',' order by id) from %1.t where id in (%2, %3)")
                                 .arg(before)
                                 .arg(after))
                      .toString(),
            QStringLiteral("%1,%2").arg(before).arg(after));
    }

    QString m_prefix;
    QStringList (*m_setup)(const QString &library);
    QString m_lib;
    ScopedSession session;
    std::unique_ptr<OdbcExec> db;
    std::unique_ptr<frmMain> frame;
    std::unique_ptr<ombEditorCls> assist;
    std::unique_ptr<frmDocument> doc;
    // What the test registers goes with it.
    QObject registrations;
};
