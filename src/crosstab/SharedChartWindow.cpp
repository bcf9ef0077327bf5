#include "SharedChartWindow.h"

#include "F3.h"

SharedChartWindow::SharedChartWindow() = default;

// The windows stay open: they belong to the frame and the user, not to the reference.
SharedChartWindow::~SharedChartWindow() = default;

F3 *SharedChartWindow::window()
{
    if (!m_window)
        m_window = new F3;
    return m_window;
}

omb::ChartControl *SharedChartWindow::ChartFX1()
{
    return window()->ChartFX1();
}

bool SharedChartWindow::windowMaximized()
{
    return window()->windowMaximized();
}

void SharedChartWindow::moveTo(int topTwips, int leftTwips)
{
    window()->moveTo(topTwips, leftTwips);
}

void SharedChartWindow::Show()
{
    window()->Show();
}

void SharedChartWindow::Release()
{
    // A window that was never shown has no one to close it.
    if (m_window && !m_window->isVisible() && !m_window->parentWidget())
        m_window->deleteLater();
    m_window = nullptr;
}

QObject *SharedChartWindow::qobject()
{
    return window();
}
