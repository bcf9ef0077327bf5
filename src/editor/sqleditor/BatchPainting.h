#pragma once
#include <QElapsedTimer>
#include <QtGlobal>

class QWidget;
class frmDocumentHistory;
namespace omb {
class FlexGrid;
}

// While a batch runs, the SQL editor window paints a few times a second, not
// after every event: its updates are held, and its history grid lays out no
// row until it catches up in one go at each paint.
class BatchPainting
{
public:
    BatchPainting(QWidget *window, omb::FlexGrid *grid, frmDocumentHistory &history)
        : m_window(window)
        , m_grid(grid)
        , m_history(history)
    {
    }

    void begin();
    // Paints the window and the history's last row once the interval has passed.
    void paintIfDue();
    void end();

private:
    QWidget *m_window;
    omb::FlexGrid *m_grid;
    frmDocumentHistory &m_history;
    QElapsedTimer m_clock;
    qint64 m_interval = 100;
};
