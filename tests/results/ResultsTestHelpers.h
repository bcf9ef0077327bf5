#pragma once
#include "DataWindow.h"
#include "DataWindowReader.h"
#include "DatabaseConnection.h"
#include "FlexGrid.h"
#include "HostOdbcTest.h"
#include "Ombrix40MainMod.h"
#include "ResultWindows.h"
#include "SQLStmtRunner.h"
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Session.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>

#include <memory>

// Result windows made by real runs: the runner opens the recordset on the main
// connection and hands it to a DataWindow.
struct WindowRun
{
    std::shared_ptr<SQLStmtRunner> runner;
    QPointer<DataWindow> window;
};

inline WindowRun runQuery(const QString &sql, int cacheSize)
{
    SessionOptions options = Session::instance().options();
    options.RecordsetCacheSize = qint16(cacheSize);
    Session::instance().setOptions(options);
    WindowRun run;
    run.runner = SQLStmtRunner::create();
    run.runner->RunStatement(sql, Session::instance().MainConnection(), true);
    if (IDataWindow *w = run.runner->mDw())
        run.window = qobject_cast<DataWindow *>(w->qobject());
    // Every later batch, read-all and report layout is checked against the item
    // model's rules for as long as the window lives.
    if (run.window)
        new QAbstractItemModelTester(
            run.window->grid()->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal, run.window);
    return run;
}

// The rows the runner reports read (its cursor's count).
inline int rowsRead(const WindowRun &run)
{
    return run.runner->CurrentRecordCount().toInt();
}

inline QString panel(const DataWindow *w, int n)
{
    return w->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))
        ->findChild<QLabel *>(QStringLiteral("Panel%1").arg(n))
        ->text();
}

// The texts of a column, by key, from row 1 down.
inline QStringList columnTexts(const DataWindow *w, const QString &key)
{
    QStringList out;
    const int c = w->grid()->colIndex(key);
    for (int r = 1; r < w->grid()->rows(); ++r)
        out << w->grid()->textMatrix(r, c);
    return out;
}

// Every cell, row by row, for comparing two grids.
inline QStringList gridTexts(const omb::FlexGrid &g)
{
    QStringList out;
    for (int r = 0; r < g.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < g.cols(); ++c)
            row << g.textMatrix(r, c);
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Moves the grid's cursor onto its last row, as the user's arrow key would.
inline void moveToLastRow(DataWindow *w)
{
    w->grid()->select(w->grid()->rows() - 1, 1);
}

inline QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// Lets deferred deletes run, so that closed windows are gone.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The main connection in generic mode, as a logon with the connection string
// (and the data source, user and password it names, where it names them)
// makes it. A failed connect says why through the prompt, which fails the test.
inline bool connectMainWith(
    const QString &connection, const QString &dsn = {}, const QString &user = {}, const QString &password = {})
{
    Session &session = Session::instance();
    if (!session.OdbcEnvironment()) {
        auto environment = std::make_shared<odbcenv>();
        environment->Sql_Init();
        session.setOdbcConnection(environment, session.MainOdbcConnection());
    }
    session.setAS400SpecificMode(false);
    session.setLogon({ connection, dsn, user, password });
    return Ombrix40MainMod::ConnectToDatabase();
}

inline bool connectMain(const QString &dsn, const QString &user, const QString &password)
{
    return connectMainWith("DSN=" + dsn + ";UID=" + user + ";PWD=" + password + ";", dsn, user, password);
}

// The operation and description the error window shows, or empty texts when it is not shown.
inline QPair<QString, QString> shownError()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "ErrDisplay" && w->isVisible())
            return { w->findChild<QLineEdit *>("Operation")->text(),
                w->findChild<QPlainTextEdit *>("Description")->toPlainText() };
    return {};
}

inline void closeAllWindows()
{
    QList<QPointer<DataWindow>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<DataWindow *>(w))
            windows << d;
    for (const QPointer<DataWindow> &w : windows)
        delete w.data();
    flushDeletes();
}

inline void closeMainConnection()
{
    if (Session::instance().MainConnection() && Session::instance().MainConnection()->State())
        Session::instance().MainConnection()->Close();
}

// Result windows on the host stand-in: the main connection is the host's.
class DataWindowHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ResultWindows::registerWindows(&registrations);
        ASSERT_TRUE(connectMain(dsn(), user(), password()));
    }
    void TearDown() override
    {
        closeAllWindows();
        closeMainConnection();
    }
    // What the test registers goes with it.
    QObject registrations;
};
