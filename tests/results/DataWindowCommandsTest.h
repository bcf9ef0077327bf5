#pragma once
// The result window over a small SQLite table, for the tests of its commands.
#include "ResultsTestHelpers.h"

#include "CodeWindow.h"
#include "CrossTabWindows.h"
#include "F3.h"
#include "G.h"
#include "OdbcExec.h"
#include "OpenWidgets.h"
#include "PrintPreview.h"
#include "ResultWindows.h"
#include "SqliteOdbcTest.h"
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>

#include <QAction>

class DataWindowCommandsTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        ResultWindows::registerWindows(&registrations);
        CrossTabWindows::registerWindows(&registrations);
        ASSERT_TRUE(connectMain(dsn(), QString(), QString()));
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.execAll({ "create table t (n integer, grp varchar(10), amt double, txt varchar(20))",
            "insert into t values (1, 'A', 10.5, 'one')", "insert into t values (2, 'B', 20, 'a<b & c')",
            "insert into t values (3, 'A', 30, 'three')", "insert into t values (4, 'B', 40, null)" }))
            << ex.lastError().toStdString();
    }
    void TearDown() override
    {
        closeAllWindows();
        // The windows a test's commands opened on their own, the charts of its
        // cells among them, go with it as the user would close them.
        closeAll<G>();
        closeAll<CodeWindow>();
        closeAll<PrintPreview>();
        closeAll<F3>();
        flushDeletes();
        // The program-wide bound set a test made goes with it.
        Session::instance().recall().LastBoundParms.reset();
        closeMainConnection();
        SqliteOdbcTest::TearDown();
    }
    DataWindow *open(const QString &sql = "select n, grp, amt, txt from t order by n")
    {
        run = runQuery(sql, 250);
        return run.window;
    }
    // Selects grid columns by key, all rows.
    void selectColumns(DataWindow *w, const QString &first, const QString &last)
    {
        omb::FlexGrid *g = w->grid();
        g->select(1, g->colIndex(first), g->rows() - 1, g->colIndex(last));
    }
    QStringList subtotalFields(DataWindow *w)
    {
        QStringList out;
        for (const ombGridSubtotalPtr &s : *w->gridReport()->Subtotals())
            out << QStringLiteral("%1:%2:%3").arg(s->SubtotalField()).arg(s->TotalType()).arg(s->GrandTotal());
        return out;
    }
    void trigger(DataWindow *w, const char *item)
    {
        QAction *a = w->menuAction(QString::fromLatin1(item));
        ASSERT_TRUE(a) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    QObject registrations;
    WindowRun run;
};
