// The routine editor's text and its name: however a text comes in, the window
// is named after that text and a save goes to that text's own file, never to a
// file that held another routine; the list tabs offer no save; and what needs
// the host (the harvest of C code from QTEMP) follows the mode.
#include "CodeEditor.h"
#include "ErrDisplay.h"
#include "FileBytes.h"
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "Ombrix40MainMod.h"
#include "ProcedureCommands.h"
#include "ProcedureLists.h"
#include "RoutineCommands.h"
#include "RoutineHandOver.h"
#include "RoutineLibraryTest.h"
#include "RunnerWindows.h"
#include "ScriptedUserPrompt.h"
#include "SharedMenus.h"
#include "frmProcedureEditor.h"

#include <ombRuntime/AdoConnection.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString NewTitle = QStringLiteral("AS/400 Stored Procedure Editor");

} // namespace

class RoutineTextTest : public RoutineLibraryTest
{
protected:
    RoutineTextTest()
        : RoutineLibraryTest("RTX")
    {
    }
    void TearDown() override
    {
        closeRoutineWindows();
        ErrDisplay::unload();
        RoutineLibraryTest::TearDown();
    }
    // Points the list of a tab at one routine of a library; false when it is not listed.
    bool select(frmProcedureEditor *editor, int tab, const QString &library, const char *key, const QString &name)
    {
        editor->SSTab1()->setCurrentIndex(tab);
        omb::FlexGrid *grid = nullptr;
        if (tab == frmProcedureEditor::ProcedureTab) {
            editor->lists()->LibCombo()->setEditText(library);
            QTest::mouseClick(editor->lists()->cmdProcList(), Qt::LeftButton);
            grid = editor->lists()->procGrid();
        } else {
            editor->lists()->cmbTrig()->setEditText(library);
            QTest::mouseClick(editor->lists()->cmdTriggerList(), Qt::LeftButton);
            grid = editor->lists()->fgTrigs();
        }
        const int row = findRow(grid, key, name);
        if (row <= 0)
            return false;
        grid->setRow(row);
        grid->setCol(0);
        return true;
    }
};

// After a routine file was opened, each way another text comes in: the window
// is named after the new text, and Save offers that text's own file (none for
// a routine that was never saved).
TEST_F(RoutineTextTest, AnEditorsNameIsItsTextsOwn)
{
    const QString plbl = m_dir.filePath(QStringLiteral("PLBL.SQLP"));
    const QString other = m_dir.filePath(QStringLiteral("OTHER.SQLP"));
    ASSERT_TRUE(writeAll(plbl, "CREATE PROCEDURE PLBL ()\r\nBEGIN\r\nEND"));
    ASSERT_TRUE(writeAll(other, "CREATE PROCEDURE OTHER ()\r\nBEGIN\r\nEND"));

    struct Way
    {
        const char *what;
        std::function<void(frmProcedureEditor *, ScriptedUserPrompt &)> bring;
        // The file the window is named after and Save offers; empty: a new text.
        QString file;
        QString textHolds;
    };
    const Way ways[] = {
        { "open another file",
            [&](frmProcedureEditor *e, ScriptedUserPrompt &prompt) {
                prompt.chooseOpen(other);
                e->menuAction("mnuFileOpen")->trigger();
            },
            other, QStringLiteral("OTHER") },
        { "retrieve a procedure's definition",
            [&](frmProcedureEditor *e, ScriptedUserPrompt &) {
                ASSERT_TRUE(select(e, frmProcedureEditor::ProcedureTab, QStringLiteral("demolib"), "SPECIFIC_NAME",
                    QStringLiteral("CUST_SUMMARY")));
                e->menuAction("mnuProcedureRetrieveDef")->trigger();
            },
            QString(), QStringLiteral("CUST_SUMMARY") },
        { "retrieve a trigger's code",
            [&](frmProcedureEditor *e, ScriptedUserPrompt &) {
                ASSERT_TRUE(select(e, frmProcedureEditor::TriggerTab, QStringLiteral("DEMOLIB"), "TRIGGER_NAME",
                    QStringLiteral("LINEQTY")));
                e->menuAction("mnuProcedureRetrieveCode")->trigger();
            },
            QString(), QStringLiteral("LINEQTY") },
        { "a wizard's statement",
            [&](frmProcedureEditor *, ScriptedUserPrompt &prompt) {
                prompt.answer(UserPrompt::Ok);
                RoutineHandOver::deliver(QStringLiteral("CREATE PROCEDURE WIZ ()\nBEGIN\nEND"));
            },
            QString(), QStringLiteral("WIZ") },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        ScriptedUserPrompt prompt;
        frmProcedureEditor *editor = frmProcedureEditor::instance();
        prompt.chooseOpen(plbl);
        editor->menuAction("mnuFileOpen")->trigger();
        ASSERT_EQ(editor->windowTitle(), plbl);

        way.bring(editor, prompt);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(editor->procText()->text().contains(way.textHolds, Qt::CaseInsensitive))
            << qPrintable(editor->procText()->text());
        EXPECT_EQ(editor->SSTab1()->currentIndex(), frmProcedureEditor::EditorTab);
        EXPECT_EQ(editor->fileName(), way.file);
        EXPECT_EQ(editor->windowTitle(), way.file.isEmpty() ? NewTitle : way.file);

        // Ctrl+S offers the text's own file, and PLBL.SQLP is left as it was.
        QAction *save = editor->menuAction("mnuFileSave");
        EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        const qsizetype dialogs = prompt.fileDialogs().size();
        prompt.cancelSave();
        save->trigger();
        ASSERT_EQ(prompt.fileDialogs().size(), dialogs + 1);
        EXPECT_EQ(prompt.fileDialogs().last().title, QStringLiteral("Save"));
        EXPECT_EQ(prompt.fileDialogs().last().fileName, way.file);
        EXPECT_EQ(readAll(plbl), QByteArray("CREATE PROCEDURE PLBL ()\r\nBEGIN\r\nEND"));
        closeRoutineWindows();
    }

    // A window that starts holds a new text too.
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    EXPECT_EQ(editor->windowTitle(), NewTitle);
    EXPECT_EQ(editor->fileName(), QString());
}

// The list tabs hold no text to save: Save and Save As, in the menu and on the
// toolbar, are on only while the editor is in front.
TEST_F(RoutineTextTest, TheListsOfferNoSave)
{
    ScriptedUserPrompt prompt;
    frmProcedureEditor *editor = frmProcedureEditor::instance();
    const struct
    {
        const char *what;
        QAction *action;
    } saves[] = {
        { "File > Save", editor->menuAction("mnuFileSave") },
        { "File > Save As", editor->menuAction("mnuFileSaveAs") },
        { "the Save key", editor->toolbarButton("Save") },
    };
    for (int tab : { frmProcedureEditor::ProcedureTab, frmProcedureEditor::FunctionTab, frmProcedureEditor::TriggerTab,
             frmProcedureEditor::EditorTab }) {
        editor->SSTab1()->setCurrentIndex(tab);
        for (const auto &s : saves) {
            SCOPED_TRACE(std::string(s.what) + ", tab " + std::to_string(tab));
            ASSERT_TRUE(s.action);
            EXPECT_EQ(s.action->isEnabled(), tab == frmProcedureEditor::EditorTab);
        }
    }
}

// A compile in each mode: only on the host are QTEMP's source files cleared and
// the harvest of their C code offered; the other host-only items follow the
// same rule.
TEST_F(RoutineTextTest, WhatNeedsTheHostFollowsTheMode)
{
    for (const bool host : { true, false }) {
        SCOPED_TRACE(host ? "AS/400 mode" : "generic mode");
        session->setAS400SpecificMode(host);
        ASSERT_EQ(SharedMenus::hostHere(), host);
        ScriptedUserPrompt prompt;
        // What an earlier compile left in QTEMP.
        RoutineCommands::runHostCommand(m_conn, QStringLiteral("."), QStringLiteral("DLTF FILE(QTEMP/QSQLSRC)"));
        ASSERT_TRUE(RoutineCommands::runHostCommand(
            m_conn, QStringLiteral("."), QStringLiteral("CRTSRCPF FILE(QTEMP/QSQLSRC) RCDLEN(92)"))
                        .ok);
        ASSERT_TRUE(RoutineCommands::runHostCommand(
            m_conn, QStringLiteral("."), QStringLiteral("ADDPFM FILE(QTEMP/QSQLSRC) MBR(QSQLSRC)"))
                        .ok);
        m_conn->Execute(
            QStringLiteral("insert into QTEMP.QSQLSRC (srcseq, srcdat, srcdta) values (1, 0, 'left before')"));

        frmProcedureEditor *editor = frmProcedureEditor::instance();
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
        editor->procText()->setText(QStringLiteral("CREATE PROCEDURE ") + m_lib + (host ? ".PH" : ".PG")
            + QStringLiteral("()\r\nLANGUAGE plpgsql AS $$ BEGIN END $$"));
        if (host)
            prompt.answer(UserPrompt::No);
        editor->menuAction("mnuProcedureCompile")->trigger();
        EXPECT_EQ(editor->fgHist()->textMatrix(editor->fgHist()->rows() - 1, 1), "Compiled");

        QStringList asked;
        for (const UserPrompt::Question &q : prompt.questions())
            asked << q.text;
        // The call code is made from the procedure list.
        editor->SSTab1()->setCurrentIndex(frmProcedureEditor::ProcedureTab);
        const struct
        {
            const char *what;
            bool happened;
        } hostOnly[] = {
            { "the harvest is offered", asked.contains(QStringLiteral("Do you want me to harvest C code?")) },
            { "QTEMP/QSQLSRC is deleted",
                RoutineCommands::ReadQtempSource(m_conn, QStringLiteral("."), QStringLiteral("QSQLSRC")).isEmpty() },
            { "Procedure > Test is on", editor->menuAction("mnuProcedureTest")->isEnabled() },
            { "Make Java Call is on", editor->menuAction("mnuProcedureMakeJavaCall")->isEnabled() },
            { "Make VB Call is on", editor->menuAction("mnuProcedureMakeVBCall")->isEnabled() },
            { "the AS/400 Debug key is on", editor->toolbarButton("AS400Debug")->isEnabled() },
        };
        for (const auto &h : hostOnly)
            EXPECT_EQ(h.happened, host) << h.what;
        closeRoutineWindows();
    }
}
