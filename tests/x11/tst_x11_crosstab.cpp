// The cross-tab window and its chart windows on a real X server: a chart is
// opened through the cross-tab's own menus as the keyboard reaches them, closed
// with Ctrl+F4, and the keys go back to the cross-tab.
#include "CrossTabWindows.h"
#include "EventWait.h"
#include "F3.h"
#include "FlexGrid.h"
#include "ICrossTabWindow.h"
#include "MainFrameTest.h"
#include "OdbcExec.h"
#include "XServer.h"
#include "f3dBrowse.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class X11CrossTabTest : public MainFrameTest
{
protected:
    X11CrossTabTest()
        : MainFrameTest(QSize(1100, 800))
    {
    }
    void prepareDatabase() override
    {
        OdbcExec db(connectionString());
        ASSERT_TRUE(db.execAll({ "create table SALES (REGION varchar(10), YR integer, AMOUNT integer)",
            "insert into SALES values ('North', 2024, 10)", "insert into SALES values ('North', 2025, 20)",
            "insert into SALES values ('South', 2024, 30)", "insert into SALES values ('South', 2025, 40)",
            "insert into SALES values ('West', 2025, 50)" }))
            << db.lastError().toStdString();
    }
    void registerWindows() override { CrossTabWindows::registerWindows(&registrations); }
    void SetUp() override
    {
        MainFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        frame->move(40, 40);
        ASSERT_TRUE(XServer::activate(frame));
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        Windows::unregisterFactory<ICrossTabWindow>();
        Windows::unregisterService<IChartWindow>();
        Windows::unregisterFactory<IChartWindow>();
    }

    // A cross-tab of the sales by region (rows) and year (columns), loaded and in front.
    f3dBrowse *openCrossTab()
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Open(QStringLiteral("select REGION, YR, AMOUNT from SALES"), session->MainConnection());
        ICrossTabWindow *window = Windows::create<ICrossTabWindow>();
        window->SetupCrossTab(rs, 0, QStringLiteral("YR"), QStringLiteral("REGION"), QString(), { "AMOUNT" });
        auto *browse = dynamic_cast<f3dBrowse *>(window);
        if (browse) {
            EXPECT_FALSE(browse->loading());
            EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(browse)));
            EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(browse); }, true)) << focusName();
        }
        return browse;
    }
};

TEST_F(X11CrossTabTest, ClosingAChartWithCtrlF4GivesTheKeysBackToTheCrossTab)
{
    QPointer<f3dBrowse> browse = openCrossTab();

    ASSERT_NE(browse, nullptr);
    omb::FlexGrid *grid = browse->grid();
    ASSERT_EQ(grid->rows(), 5); // headings, three regions, Total
    grid->setRow(1);
    grid->setCol(1);

    // Spread Sheet, Graph, Current Row, as the keyboard reaches them.
    ASSERT_TRUE(XServer::pressKeys("alt+s"));
    QWidget *menu = nullptr;
    ASSERT_TRUE(XServer::becomes([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }, true))
        << "the Spread Sheet menu did not open";
    ASSERT_TRUE(XServer::pressKeys("g"));
    ASSERT_TRUE(XServer::becomes(
        [&] { return QApplication::activePopupWidget() != nullptr && QApplication::activePopupWidget() != menu; },
        true))
        << "the Graph menu did not open";
    ASSERT_TRUE(XServer::pressKeys("Return"));
    F3 *chart = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            chart = frame->findChild<F3 *>();
            return chart && chart->isVisible();
        },
        eventwait::kLimitMs));
    QPointer<QMdiSubWindow> chartSub = subOf(chart);
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, chartSub.data()));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(chart); }, true)) << focusName();
    EXPECT_TRUE(XServer::shot("x11_crosstab_chart.png"));

    // Ctrl+F4 closes the chart; the cross-tab is active and takes the keys.
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return chartSub.isNull(); }, true));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, subOf(browse)));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(browse); }, true)) << focusName();
    QTest::qWait(300);
    EXPECT_TRUE(keysGoTo(browse)) << focusName();
    EXPECT_TRUE(XServer::shot("x11_crosstab_after_chart_close.png"));

    // A key reaches the sheet: Down moves its current row.
    ASSERT_TRUE(XServer::pressKeys("Down"));
    EXPECT_TRUE(XServer::becomes([&] { return grid->row(); }, 2));
    // And a second Ctrl+F4 closes the cross-tab itself.
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return browse.isNull(); }, true));
}

TEST_F(X11CrossTabTest, AWindowWhoseFirstFocusWidgetIsDisabledGetsTheKeysBackAfterAClose)
{
    // A child whose focus chain starts with a disabled list, as the cross-tab's Z
    // list in two dimensions, and whose text takes the keys; nothing in it has
    // had the focus yet.
    auto *first = new QWidget;
    first->setObjectName("first");
    first->setWindowTitle("first");
    auto *list = new QComboBox(first);
    list->setEnabled(false);
    auto *text = new QPlainTextEdit(first);
    text->setObjectName("text");
    auto *layout = new QVBoxLayout(first);
    layout->addWidget(list);
    layout->addWidget(text);
    first->resize(420, 300);
    QMdiSubWindow *firstSub = frame->addChild(first);
    firstSub->show();
    ASSERT_TRUE(XServer::becomes([&] { return active(); }, firstSub));

    // A second window opened from it, with the keys, closed with Ctrl+F4.
    auto *second = new QPlainTextEdit;
    second->setWindowTitle("second");
    QPointer<QMdiSubWindow> secondSub = frame->addChild(second);
    secondSub->show();
    second->setFocus();
    ASSERT_TRUE(XServer::becomes([&] { return keysGoTo(second); }, true)) << focusName();
    ASSERT_TRUE(XServer::pressKeys("ctrl+F4"));
    EXPECT_TRUE(XServer::becomes([&] { return secondSub.isNull(); }, true));
    EXPECT_TRUE(XServer::becomes([&] { return active(); }, firstSub));
    EXPECT_TRUE(XServer::becomes([&] { return keysGoTo(text); }, true)) << focusName();
    QTest::qWait(300);
    ASSERT_TRUE(XServer::pressKeys("x"));
    EXPECT_TRUE(XServer::becomes([&] { return text->toPlainText(); }, QString("x")));
}

} // namespace
