#include "ChartControl.h"
#include "CrossTabWindows.h"
#include "F3.h"
#include "IChartWindow.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>
#include <ombRuntime/Windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QChart>
#include <gtest/gtest.h>

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What the result window's graph does: fill the window at 20, 20 and show it.
void fillOneSeries(IChartWindow &window, const QString &title, double value)
{
    if (!window.windowMaximized())
        window.moveTo(20, 20);
    omb::ChartControl *chart = window.ChartFX1();
    chart->openData(1, 1);
    chart->setTitle(omb::ChartControl::TitleTop, title);
    chart->setCurrentSeries(0);
    chart->setSeriesLegend(0, "S");
    chart->setValue(0, value);
    chart->setPointLegend(0, "P");
    chart->closeData();
    window.Show();
}

} // namespace

class F3Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new frmMain;
        frame->resize(1000, 700);
        frame->show();
        Ombrix40MainMod::MainFrame = frame;
        CrossTabWindows::registerWindows(&owner);
    }
    void TearDown() override
    {
        Windows::unregisterService<IChartWindow>();
        Windows::unregisterFactory<IChartWindow>();
        Ombrix40MainMod::MainFrame = nullptr;
        delete frame;
        flushDeletes();
    }
    QList<F3 *> chartWindows() const
    {
        QList<F3 *> windows;
        for (QMdiSubWindow *sub : frame->mdiArea()->subWindowList())
            if (auto *f3 = qobject_cast<F3 *>(sub->widget()))
                windows << f3;
        return windows;
    }

    QObject owner;
    frmMain *frame = nullptr;
};

TEST_F(F3Test, TheWindowIsAnMdiChildWithItsChartFillingIt)
{
    IChartWindow *shared = Windows::service<IChartWindow>();
    ASSERT_NE(shared, nullptr);
    fillOneSeries(*shared, "AMOUNT by REGION", 42);
    ASSERT_EQ(chartWindows().size(), 1);
    F3 *window = chartWindows().first();
    EXPECT_EQ(window->windowTitle(), "Graph!");
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->pos(), QPoint(omb::twipsToPixels(20), omb::twipsToPixels(20)));
    EXPECT_EQ(window->findChild<omb::ChartControl *>("ChartFX1"), window->ChartFX1());
    EXPECT_EQ(window->ChartFX1()->chart()->title(), "AMOUNT by REGION");

    sub->resize(700, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ChartFX1()->geometry(), window->rect()) << "the chart fills the window after every resize";
    EXPECT_EQ(window->ChartFX1()->pos(), QPoint(0, 0));

    const QString dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    EXPECT_TRUE(frame->grab().save(dir + "/chart-window.png"));
}

TEST_F(F3Test, SharedReferenceFillsTheSameWindowUntilReleased)
{
    IChartWindow *shared = Windows::service<IChartWindow>();
    ASSERT_NE(shared, nullptr);
    fillOneSeries(*shared, "first", 1);
    QPointer<QObject> first = shared->qobject();
    fillOneSeries(*shared, "second", 2);
    EXPECT_EQ(shared->qobject(), first.data()) << "held: the next user fills the same window";
    ASSERT_EQ(chartWindows().size(), 1);
    EXPECT_EQ(chartWindows().first()->ChartFX1()->chart()->title(), "second");

    shared->Release();
    fillOneSeries(*shared, "third", 3);
    EXPECT_NE(shared->qobject(), first.data()) << "released: the next user gets a new window";
    ASSERT_EQ(chartWindows().size(), 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(qobject_cast<F3 *>(first.data())->ChartFX1()->chart()->title(), "second")
        << "the released window stays open as it was";
}

TEST_F(F3Test, ClosingTheSharedWindowMakesTheNextUseANewOne)
{
    IChartWindow *shared = Windows::service<IChartWindow>();
    fillOneSeries(*shared, "first", 1);
    QPointer<QObject> first = shared->qobject();
    ASSERT_EQ(chartWindows().size(), 1);
    qobject_cast<QMdiSubWindow *>(chartWindows().first()->parentWidget())->close();
    flushDeletes();
    EXPECT_FALSE(first);
    fillOneSeries(*shared, "again", 5);
    ASSERT_EQ(chartWindows().size(), 1);
    EXPECT_EQ(chartWindows().first()->ChartFX1()->chart()->title(), "again");
    EXPECT_DOUBLE_EQ(chartWindows().first()->ChartFX1()->value(0, 0), 5.0);
}

TEST_F(F3Test, PrivateWindowsAreNewEachTimeAndLeaveTheSharedOneAlone)
{
    IChartWindow *shared = Windows::service<IChartWindow>();
    fillOneSeries(*shared, "shared", 1);
    QObject *sharedWindow = shared->qobject();

    IChartWindow *a = Windows::create<IChartWindow>();
    IChartWindow *b = Windows::create<IChartWindow>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->qobject(), b->qobject());
    fillOneSeries(*a, "private a", 2);
    fillOneSeries(*b, "private b", 3);
    a->Release();
    EXPECT_EQ(chartWindows().size(), 3);
    EXPECT_EQ(shared->qobject(), sharedWindow);
    EXPECT_EQ(qobject_cast<F3 *>(sharedWindow)->ChartFX1()->chart()->title(), "shared");
}

TEST_F(F3Test, AMaximizedWindowStaysMaximizedWhenMoved)
{
    IChartWindow *shared = Windows::service<IChartWindow>();
    fillOneSeries(*shared, "first", 1);
    auto *sub = qobject_cast<QMdiSubWindow *>(chartWindows().first()->parentWidget());
    sub->showMaximized();
    EXPECT_TRUE(shared->windowMaximized());
    shared->moveTo(20, 20);
    EXPECT_TRUE(sub->isMaximized());
}

TEST_F(F3Test, WithoutTheRegistrationThereIsNoChartWindow)
{
    Windows::unregisterService<IChartWindow>();
    Windows::unregisterFactory<IChartWindow>();
    EXPECT_EQ(Windows::service<IChartWindow>(), nullptr);
    EXPECT_EQ(Windows::create<IChartWindow>(), nullptr);
}
