/*
 * Holds the editor window's updates and the grid's redraw while a batch runs, and lets both
 * through for one repaint once the interval has passed. begin must come first; end turns both back
 * on.
 */
#include "BatchPainting.h"
#include "FlexGrid.h"
#include "frmDocumentHistory.h"

#include <QWidget>

#include <algorithm>

void BatchPainting::begin()
{
    m_window->setUpdatesEnabled(false);
    m_grid->setRedraw(false);
    m_interval = 100;
    m_clock.start();
}

void BatchPainting::paintIfDue()
{
    if (m_clock.elapsed() < m_interval)
        return;
    QElapsedTimer cost;
    cost.start();
    m_grid->setRedraw(true);
    m_history.showLastRow();
    m_window->setUpdatesEnabled(true);
    m_window->repaint();
    m_window->setUpdatesEnabled(false);
    m_grid->setRedraw(false);
    // Catching the grid up grows with the history: keep painting to a tenth of the time.
    constexpr qint64 MinPaintIntervalMs = 100;
    // A paint that took 30 ms sets the next wait to 300 ms, while one of 5 ms keeps the 100 ms
    // floor.
    m_interval = std::max(MinPaintIntervalMs, 10 * cost.elapsed());
    m_clock.restart();
}

void BatchPainting::end()
{
    m_grid->setRedraw(true);
    m_window->setUpdatesEnabled(true);
}
