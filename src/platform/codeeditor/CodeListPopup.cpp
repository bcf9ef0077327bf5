/*
 * Shows a CodeList in a frameless tool-tip window that never takes focus. fill rebuilds the rows
 * and sizes the window, selectRow and moveSelection keep the current row valid or none, and a
 * double-click reports its row through chosen.
 */
#include "CodeListPopup.h"

#include "CodeList.h"

#include <QMouseEvent>

CodeListPopup::CodeListPopup(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("codeListPopup"));
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void CodeListPopup::fill(const CodeList &list)
{
    clear();
    for (const CodeList::Item &item : list.items())
        addItem(new QListWidgetItem(list.imageAt(item.image), item.text));
    selectRow(list.selectedIndex());
    // The height fits at most 10 rows, and the width is at least 260 pixels or the widest item
    // plus 40.
    const int rows = std::min(count(), 10);
    const int rowHeight = count() > 0 ? sizeHintForRow(0) : fontMetrics().height();
    resize(std::max(260, sizeHintForColumn(0) + 40), rows * rowHeight + 2 * frameWidth() + 2);
}

void CodeListPopup::selectRow(int row)
{
    if (row >= 0 && row < count()) {
        setCurrentRow(row);
        scrollToItem(item(row), QAbstractItemView::PositionAtTop);
    } else {
        setCurrentRow(-1);
        clearSelection();
    }
}

void CodeListPopup::moveSelection(int steps)
{
    if (count() == 0)
        return;
    // With no current row, a step down starts at the first row and a step up at the last;
    // otherwise the result is clamped, so from row 2 a step of -5 lands on 0.
    const int row = currentRow() < 0 ? (steps > 0 ? 0 : count() - 1) : currentRow() + steps;
    selectRow(std::clamp(row, 0, count() - 1));
}

void CodeListPopup::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidgetItem *it = itemAt(event->position().toPoint());
    if (it)
        emit chosen(row(it));
}
