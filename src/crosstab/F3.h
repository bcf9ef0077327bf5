#pragma once
#include "IChartWindow.h"

#include <QWidget>

// The chart window "Graph!": one chart control filling the window. The
// cross-tab's graphs and the result window's graph fill it (IChartWindow).
class F3 : public QWidget, public IChartWindow
{
    Q_OBJECT
public:
    explicit F3(QWidget *parent = nullptr);
    ~F3() override;

    omb::ChartControl *ChartFX1() override { return m_chart; }
    bool windowMaximized() override;
    void moveTo(int topTwips, int leftTwips) override;
    void Show() override;
    void Release() override { }
    QObject *qobject() override { return this; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts the window into the frame once, at its design place and size.
    QWidget *frameWindow();

    omb::ChartControl *m_chart;
};
