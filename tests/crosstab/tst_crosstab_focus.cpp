// Where the keys go in the cross-tab window (offscreen): to its sheet when it
// opens, and back to it when a chart opened from it closes. Keys are given to
// the frame's window, which hands them to whatever holds the focus, as a
// keyboard's would be.
#include "CrossTabWindows.h"
#include "EventWait.h"
#include "F3.h"
#include "FlexGrid.h"
#include "ICrossTabWindow.h"
#include "MainFrameTest.h"
#include "OdbcExec.h"
#include "f3dBrowse.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class CrossTabFocusTest : public MainFrameTest
{
protected:
    void prepareDatabase() override
    {
        OdbcExec db(connectionString());
        ASSERT_TRUE(db.execAll({ "create table SALES (REGION varchar(10), YR integer, QTR integer, AMOUNT integer)",
            "insert into SALES values ('North', 2024, 1, 10)", "insert into SALES values ('North', 2025, 2, 20)",
            "insert into SALES values ('South', 2024, 1, 30)", "insert into SALES values ('South', 2025, 2, 40)" }))
            << db.lastError().toStdString();
    }
    void registerWindows() override { CrossTabWindows::registerWindows(&registrations); }
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame, eventwait::kLimitMs));
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        Windows::unregisterFactory<ICrossTabWindow>();
        Windows::unregisterService<IChartWindow>();
        Windows::unregisterFactory<IChartWindow>();
    }

    // A cross-tab of the sales by region and year (and quarter in three dimensions).
    f3dBrowse *openCrossTab(int browseType)
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Open(QStringLiteral("select REGION, YR, QTR, AMOUNT from SALES"), session->MainConnection());
        ICrossTabWindow *window = Windows::create<ICrossTabWindow>();
        window->SetupCrossTab(
            rs, browseType, QStringLiteral("YR"), QStringLiteral("REGION"), QStringLiteral("QTR"), { "AMOUNT" });
        QCoreApplication::processEvents();
        return dynamic_cast<f3dBrowse *>(window);
    }
    // A key as the keyboard gives it: to the frame's window, which passes it on.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(frame->windowHandle(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
};

TEST_F(CrossTabFocusTest, TheSheetHasTheKeysWhenTheWindowOpensAndAfterItsChartCloses)
{
    // In two dimensions the Z list is disabled; in three it is live, and the
    // sheet still comes first.
    for (int browseType : { 0, 1 }) {
        SCOPED_TRACE(browseType);
        QPointer<f3dBrowse> browse = openCrossTab(browseType);
        ASSERT_NE(browse, nullptr);
        EXPECT_EQ(browse->zList()->isEnabled(), browseType == 1);
        omb::FlexGrid *grid = browse->grid();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }, eventwait::kLimitMs))
            << focusName();

        // "Current Row" opens the chart in front; closing it with Ctrl+F4 gives
        // the sheet the keys again.
        browse->menuAction("mnuGraphCurrentRow")->trigger();
        F3 *chart = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                chart = frame->findChild<F3 *>();
                return chart && active() == subOf(chart) && chart->isAncestorOf(QApplication::focusWidget());
            },
            eventwait::kLimitMs))
            << focusName();
        QPointer<QMdiSubWindow> chartSub = subOf(chart);
        press(Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chartSub.isNull(); }, eventwait::kLimitMs));
        EXPECT_EQ(active(), subOf(browse));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }, eventwait::kLimitMs))
            << focusName();

        // The keys reach the sheet, and a second Ctrl+F4 closes the cross-tab.
        grid->setRow(1);
        press(Qt::Key_Down);
        EXPECT_EQ(grid->row(), 2);
        press(Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return browse.isNull(); }, eventwait::kLimitMs));
    }
}

} // namespace
