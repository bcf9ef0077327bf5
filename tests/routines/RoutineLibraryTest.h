#pragma once
// The routine windows' tests on the host stand-in: a session with the main
// connection, the runner's windows registered, a throw-away library named by
// the test's prefix and process, and a folder for files.
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "Ombrix40MainMod.h"
#include "RunnerWindows.h"
#include "frmProcedureEditor.h"

#include <ombRuntime/AdoConnection.h>

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

// Closes every window a routine test may leave open, without the save question.
inline void closeRoutineWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const QString name = w->objectName();
        if (name == QLatin1String("frmProcedureEditor") || name.endsWith(QLatin1String("Wizard"))
            || name == QLatin1String("fBindParms") || name == QLatin1String("frmProcedureResults")
            || name == QLatin1String("CodeWindow")) {
            if (auto *editor = qobject_cast<frmProcedureEditor *>(w))
                editor->procText()->setModified(false);
            w->close();
        }
    }
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The row whose column headed key holds value (trimmed); -1 when there is none.
inline int findRow(omb::FlexGrid *grid, const QString &key, const QString &value)
{
    const int col = grid->colIndex(key);
    for (int r = 1; r < grid->rows(); ++r)
        if (col >= 0 && grid->textMatrix(r, col).trimmed() == value)
            return r;
    return -1;
}

class RoutineLibraryTest : public HostSessionTest
{
protected:
    explicit RoutineLibraryTest(const char *prefix)
        : m_prefix(QString::fromLatin1(prefix))
    {
    }
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Ombrix40MainMod::MainFrame = nullptr;
        RunnerWindows::registerWindows(&registrations);
        m_conn = openMainConnection();
        m_lib = m_prefix + QString::number(QCoreApplication::applicationPid() % 100000);
        m_conn->Execute(QStringLiteral("create schema ") + m_lib);
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        closeRoutineWindows();
        if (m_conn && m_conn->State()) {
            try {
                m_conn->Execute(QStringLiteral("drop schema ") + m_lib + QStringLiteral(" cascade"));
            } catch (...) {
            }
        }
        HostSessionTest::TearDown();
    }

    QString m_prefix;
    AdoConnectionPtr m_conn;
    QString m_lib;
    QTemporaryDir m_dir;
    QObject registrations;
};
