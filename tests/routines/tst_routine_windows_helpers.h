/*
 * Gathers the includes the routine window tests share, a screenshot directory under the working
 * directory, and a fixture for the procedure editor on a test library. The fixture's helpers each
 * switch the editor to a list tab before filling in a library and clicking its List button, and
 * procedureText gives a routine whose outputs follow from its inputs.
 */
#pragma once
// The routine windows test's sources share these: its includes, where its
// screenshots go, and the procedure editor on the host stand-in.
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

inline QString artifactDir()
{
    // No trailing slash, so callers append "/name.png"; mkpath also succeeds when the directory
    // exists, so each call can repeat it.
    const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    return dir;
}

class frmProcedureEditorTest : public RoutineLibraryTest
{
protected:
    frmProcedureEditorTest()
        : RoutineLibraryTest("RTW")
    {
    }
    void listProcedures(frmProcedureEditor *editor, const QString &library)
    {
        // The tab is brought to front before the library is set and the list is asked for.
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
        // Only a row past the header is selected; any other result leaves the grid's current cell
        // as it was.
        if (row > 0) {
            trigs->setRow(row);
            trigs->setCol(0);
        }
        return row;
    }
    QString procedureText() const
    {
        // Three integer parameters, one each IN, OUT and INOUT: with A = 3 and C = 5 the body
        // gives B = 6 and C = 6.
        return QStringLiteral("CREATE PROCEDURE ") + m_lib
            + QStringLiteral(".P1\r\n\t( IN A INTEGER,\r\n\t  OUT B INTEGER,\r\n\t  INOUT C INTEGER)\r\n"
                             "LANGUAGE plpgsql AS $$ BEGIN B := A * 2; C := C + 1; END $$");
    }
};
