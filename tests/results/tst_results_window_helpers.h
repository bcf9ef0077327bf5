#pragma once
#include "ResultsTestHelpers.h"
#include <ombRuntime/Commands.h>

#include "DataWindowStatusBar.h"
#include "ErrDisplay.h"
#include "HostOdbcTest.h"
#include "IRunHistory.h"
#include "OdbcExec.h"
#include "ResultCellText.h"
#include "ResultGridSink.h"
#include "ResultWindows.h"
#include "SqliteOdbcTest.h"
#include "ToolbarIcons.h"
#include "frmFetchRemaining.h"
#include "frmMain.h"
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/WinColor.h>

#include <QDir>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

// The result window test's sources share these: its includes and the window
// over a SQLite result.
using namespace Ombrix40MainMod;

// The rows a result window holds after its first batch and after each further
// batch, for a result of `total` rows read with the cache size.
inline QList<int> expectedBatches(int cache, int total)
{
    QList<int> out;
    int read = std::min(total, cache == 1 ? 20 : cache - 1);
    out << read;
    const int step = cache - 2;
    while (read < total && step > 0) {
        read = std::min(total, read + step);
        out << read;
    }
    return out;
}

class DataWindowTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        ResultWindows::registerWindows(&registrations);
        ASSERT_TRUE(connectMain(dsn(), QString(), QString()));
    }
    void TearDown() override
    {
        closeAllWindows();
        closeMainConnection();
        SqliteOdbcTest::TearDown();
    }
    // n, a group of three, an amount and a text per row.
    void fill(int rows)
    {
        OdbcExec ex(connectionString());
        ASSERT_TRUE(ex.exec("create table t (n integer, grp varchar(10), amt integer, txt varchar(20))"))
            << ex.lastError().toStdString();
        ASSERT_TRUE(ex.exec(QStringLiteral("insert into t with recursive c(x) as (select 1 union all select x + 1 "
                                           "from c where x < %1) select x, 'G' || (x % 3), x * 3, 'row ' || x from c")
                                .arg(rows)))
            << ex.lastError().toStdString();
    }
    // What the test registers goes with it.
    QObject registrations;
};
