#pragma once
// The set-up the runner's tests share: the result windows the runner opens are
// fakes that record what it asks of them, its events go to a log, and the
// parameter and run status windows a run leaves open are closed at the end.
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "RunnerTestHelpers.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include "fBindParms.h"
#include "frmProcedureResults.h"
#include <ombRuntime/OmbError.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Closes the bind dialog and the run status window a run left on screen.
inline void closeRunWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if ((w->objectName() == QLatin1String("fBindParms") || w->objectName() == QLatin1String("frmProcedureResults"))
            && w->isVisible())
            w->close();
}

template <class Base> class RunnerFixture : public Base
{
protected:
    EventRecorder &start() { return start(m_dropRunnerOnEnd); }
    EventRecorder &start(bool dropOnEnd)
    {
        recorder = std::make_unique<EventRecorder>(SQLStmtRunner::create(), &log, dropOnEnd);
        return *recorder;
    }
    static fBindParms *dialog() { return findTopLevel<fBindParms>(QStringLiteral("fBindParms")); }
    // Types the values into the open bind dialog's lines and clicks OK.
    static void bind(const QStringList &texts)
    {
        fBindParms *dlg = dialog();
        ASSERT_TRUE(dlg);
        for (int i = 0; i < texts.size(); ++i)
            dlg->findChild<QLineEdit *>(QStringLiteral("BindData_%1").arg(i))->setText(texts[i]);
        QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    }
    // The newest run status window's column of each parameter, by its heading;
    // empty without the window or the column.
    static QStringList statusColumn(const QString &heading)
    {
        QStringList out;
        auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
        if (!status)
            return out;
        const auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
        int column = -1;
        for (int c = 0; c < grid->cols(); ++c)
            if (grid->textMatrix(0, c) == heading)
                column = c;
        if (column < 0)
            return out;
        for (int row = grid->fixedRows(); row < grid->rows(); ++row)
            out << grid->textMatrix(row, column);
        return out;
    }
    // The windows go before the connection they read through.
    void releaseWindows()
    {
        closeRunWindows();
        QApplication::processEvents();
        windows.reset();
    }

    // Whether start() lets go of the runner when the run ends, as the SQL editor does.
    bool m_dropRunnerOnEnd = false;
    AdoConnectionPtr con;
    QStringList log;
    std::unique_ptr<FakeDataWindows> windows = std::make_unique<FakeDataWindows>(&log);
    std::unique_ptr<EventRecorder> recorder;
    // What the test registers goes with it.
    QObject registrations;
};

// On the host stand-in, through the program's main connection.
class RunnerHostFixture : public RunnerFixture<HostSessionTest>
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        RunnerWindows::registerWindows(&registrations);
        con = openMainConnection();
    }
    void TearDown() override
    {
        releaseWindows();
        if (!m_schemaToDrop.isEmpty())
            dropSchema(m_schemaToDrop);
        HostSessionTest::TearDown();
    }
    void dropSchema(const QString &schema)
    {
        if (con && con->State()) {
            try {
                con->Execute(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
            } catch (...) {
            }
        }
    }

    // A library the test makes under a name of its own, dropped when it ends.
    QString m_schemaToDrop;
};

// The session of the program, held beside a fresh SQLite database.
class SqliteSessionTest : public SqliteOdbcTest
{
protected:
    ScopedSession session;
};

// On SQLite, whose database is the main connection's, with a result cache as
// large as the program's default.
class RunnerSqliteFixture : public RunnerFixture<SqliteSessionTest>
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        RunnerWindows::registerWindows(&registrations);
        con = AdoConnection::create();
        con->Open(connectionString());
        session->setMainConnection(con);
        session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 250; });
    }
    void TearDown() override
    {
        releaseWindows();
        if (con->State())
            con->Close();
        SqliteOdbcTest::TearDown();
    }
};
