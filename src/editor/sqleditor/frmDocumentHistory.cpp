#include "frmDocumentHistory.h"

#include "FlexGrid.h"
#include <ombRuntime/Twips.h>
#include <ombRuntime/WinColor.h>

#include <QPointer>
#include <QTime>

#include <algorithm>

using omb::FlexGrid;
using omb::FlexGridModel;

frmDocumentHistory::frmDocumentHistory(FlexGrid *grid)
    : m_grid(grid)
{
}

QString frmDocumentHistory::timeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

void frmDocumentHistory::reset()
{
    m_grid->setRedraw(false);
    m_grid->setCols(3);
    m_grid->setFixedCols(0);
    m_grid->setFixedRows(1);
    m_grid->setRows(1);
    m_grid->setTextMatrix(0, 0, QStringLiteral("Time"));
    m_grid->setTextMatrix(0, 1, QStringLiteral("Action"));
    m_grid->setTextMatrix(0, 2, QStringLiteral("Data"));
    m_grid->setColAlignment(0, omb::flex::AlignCenterTop);
    m_grid->setColAlignment(1, omb::flex::AlignCenterTop);
    m_grid->setColAlignment(2, omb::flex::AlignLeftTop);
    m_grid->autoSize(0, 2);
    m_grid->setRedraw(true);
    m_heightsFittedTo = 1;
    m_widthsFittedTo = 1;
}

int frmDocumentHistory::addRow(const QString &action, const QString &data)
{
    // A TAB inside the detail would start a fourth cell.
    QString detail = data;
    detail.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return m_grid->addItem(timeStamp() + QLatin1Char('\t') + action + QLatin1Char('\t') + detail);
}

void frmDocumentHistory::colourRow(int row, quint32 back, quint32 fore)
{
    m_grid->setCell(FlexGridModel::CellBackColor, row, 0, row, 1, omb::fromWinColor(back));
    m_grid->setCell(FlexGridModel::CellForeColor, row, 0, row, 1, omb::fromWinColor(fore));
}

void frmDocumentHistory::fitRowHeights()
{
    const int n = m_grid->rows();
    m_heightsFittedTo = std::min(m_heightsFittedTo, n);
    if (m_heightsFittedTo < n)
        m_grid->autoSizeRows(m_heightsFittedTo, n - 1);
    m_heightsFittedTo = n;
}

void frmDocumentHistory::fitColumns()
{
    const int n = m_grid->rows();
    m_widthsFittedTo = std::min(m_widthsFittedTo, n);
    if (m_widthsFittedTo >= n)
        return;
    const QFontMetrics fm(m_grid->font());
    const int margin = m_grid->textMargin();
    for (int c = 0; c < 3; ++c) {
        int widest = 0;
        for (int r = m_widthsFittedTo; r < n; ++r) {
            const QString t = m_grid->textMatrix(r, c);
            for (const QStringView line : QStringView(t).split(QLatin1Char('\n')))
                widest = std::max(widest, fm.horizontalAdvance(line.toString()) + margin);
        }
        const int twips = int(omb::pixelsToTwips(widest) + 0.5);
        if (twips > m_grid->colWidth(c))
            m_grid->setColWidth(c, twips);
    }
    m_widthsFittedTo = n;
}

void frmDocumentHistory::showLastRow()
{
    // With drawing off the view does not know the new rows yet.
    if (!m_grid->redraw())
        return;
    fitColumns();
    fitRowHeights();
    // Row heights the grid would lay out later change where the last row lies:
    // lay them out first, and scroll again once the view has settled.
    m_grid->refresh();
    m_grid->showCell(m_grid->rows() - 1, 0);
    QMetaObject::invokeMethod(
        m_grid,
        [grid = QPointer<FlexGrid>(m_grid)] {
            if (grid && grid->redraw())
                grid->showCell(grid->rows() - 1, 0);
        },
        Qt::QueuedConnection);
}

int frmDocumentHistory::rowCount() const
{
    return m_grid->rows();
}

QString frmDocumentHistory::cellText(int row, int col) const
{
    return m_grid->textMatrix(row, col);
}
