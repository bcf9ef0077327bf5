#pragma once
// The frame on a real X server, active, logged on to a SQLite data source with a
// small ITEMS table, with the SQL editor and the windows a run opens registered:
// the set-up of the X server tests that work from SQL editors.
// Needs omb_shell, omb_sqleditor, omb_runner_ui and omb_results linked.
#include "CodeEditor.h"
#include "MainFrameTest.h"
#include "OdbcExec.h"
#include "ResultWindows.h"
#include "RunnerWindows.h"
#include "ScriptedUserPrompt.h"
#include "XServer.h"
#include "frmDocument.h"
#include "ombEditorCls.h"

#include <QAction>
#include <QCoreApplication>
#include <QPoint>
#include <QSize>

class EditorFrameTest : public MainFrameTest
{
protected:
    EditorFrameTest(QSize frameSize, QPoint framePlace)
        : MainFrameTest(frameSize)
        , m_framePlace(framePlace)
    {
    }
    void prepareDatabase() override
    {
        OdbcExec db(connectionString());
        ASSERT_TRUE(db.execAll({ "create table ITEMS (ID integer primary key, NAME varchar(20))",
            "insert into ITEMS values (1, 'one')", "insert into ITEMS values (2, 'two')" }))
            << db.lastError().toStdString();
        if (!Ombrix40MainMod::EditorAssist)
            Ombrix40MainMod::EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
    }
    void registerWindows() override
    {
        RunnerWindows::registerWindows(&registrations);
        ResultWindows::registerWindows(&registrations);
        frmDocument::registerWindow(&registrations);
    }
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        frame->move(m_framePlace);
        ASSERT_TRUE(XServer::activate(frame));
    }
    // Editors left changed would ask to be saved as the frame closes.
    void TearDown() override
    {
        for (frmDocument *doc : children<frmDocument>())
            doc->editor()->setModified(false);
        MainFrameTest::TearDown();
    }

    // A new SQL editor through the frame's File > New, holding script unchanged;
    // it is the active window and has the keys.
    frmDocument *newEditor(const QString &script = QString())
    {
        const auto before = children<frmDocument>();
        frame->findChild<QAction *>("mnuFileNew")->trigger();
        frmDocument *doc = children<frmDocument>().value(before.size());
        if (doc) {
            doc->editor()->setText(script);
            doc->editor()->setModified(false);
            EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(doc)));
            EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(doc); }, true));
        }
        return doc;
    }

    ScriptedUserPrompt prompt;

private:
    QPoint m_framePlace;
};
