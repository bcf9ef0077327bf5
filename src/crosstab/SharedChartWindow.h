#pragma once
#include "IChartWindow.h"

#include <QPointer>

class F3;

// The program-wide shared chart window reference (the IChartWindow service):
// every call reaches the window it refers to, made on first use and again
// after that window closed or the reference was released.
class SharedChartWindow : public IChartWindow
{
public:
    SharedChartWindow();
    ~SharedChartWindow() override;

    omb::ChartControl *ChartFX1() override;
    bool windowMaximized() override;
    void moveTo(int topTwips, int leftTwips) override;
    void Show() override;
    void Release() override;
    QObject *qobject() override;

    // The window referred to now, or null; never makes one.
    F3 *current() const { return m_window; }

private:
    F3 *window();

    QPointer<F3> m_window;
};
