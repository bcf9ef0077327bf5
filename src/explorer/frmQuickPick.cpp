/*
 * A borderless pop-up grid lists every column of each quick table and returns the picked column's
 * text to the caller. Pick clears the last result, calls Setup to fill and place the grid, shows
 * the frame, and then runs a local event loop until the frame is hidden or destroyed. The event
 * filter sits on both the frame and its grid: Enter calls pick, and Escape just hides. pick stores
 * the tag and hides, which ends the loop. After a normal return the pop-up schedules its own
 * deletion, so each Pick needs a new instance.
 */
#include "frmQuickPick.h"

#include "CatalogModel.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "QuickTables.h"
#include "frmDocument.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

frmQuickPick::frmQuickPick(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_gridPT(new omb::FlexGrid(this))
{
    setObjectName(QStringLiteral("frmQuickPick"));
    m_gridPT->setObjectName(QStringLiteral("gridPT"));
    setWindowTitle(tr("QuickPick"));
    setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_gridPT);
    m_gridPT->setEditable(false);
    // Key presses go to the focused grid, so the filter is installed on the grid as well as on the
    // frame.
    m_gridPT->installEventFilter(this);
    installEventFilter(this);
}

int frmQuickPick::clientWidthTwips()
{
    // The MDI area's width in pixels is converted to twips. Without a main frame, the primary
    // screen's available width is used instead, and 0 is returned when there is no screen.
    if (Ombrix40MainMod::MainFrame)
        return omb::pixelsToTwips(Ombrix40MainMod::MainFrame->mdiArea()->width());
    const QScreen *screen = QApplication::primaryScreen();
    return screen ? omb::pixelsToTwips(screen->availableGeometry().width()) : 0;
}

void frmQuickPick::Setup(int &top, int &left)
{
    // Once set up, neither the grid nor the position changes again, and top and left are left as
    // given.
    if (m_isSetup)
        return;
    omb::FlexGrid &g = *m_gridPT;
    g.setRedraw(false);
    g.clear();
    g.setRows(1);
    g.setCols(5);
    g.setTextMatrix(0, 1, tr("Library/Table"));
    g.setTextMatrix(0, 2, tr("Description"));
    g.setTextMatrix(0, 3, tr("Column Name"));
    g.setColAlignment(1, omb::flex::AlignLeftTop);
    g.setFixedRows(1);
    g.setFixedCols(1);
    // The grid gets one row per column of each quick table. Column 4 is hidden and carries the
    // table's alias for pick.
    for (const QuickTables::TablePtr &t : QuickTables::tables())
        for (const auto &c : t->columns())
            g.addRow(QStringList { QStringLiteral(" "), t->Library + QLatin1Char('/') + t->TableName, c->Description,
                c->ColumnName, t->Alias });
    int width = 0;
    // The width is measured and the frame resized only when there are data rows. With none, width
    // stays 0 and the frame keeps its size.
    if (g.rows() > 1) {
        g.setMergeCells(omb::flex::MergeFree);
        g.setMergeCol(1, true);
        g.autoSize(1, 3);
        g.setRow(1);
        g.setCol(3);
        for (int c = 1; c <= 3; ++c)
            width += g.colWidth(c);
        // A 650-twip margin is added to the summed widths of the three visible columns. Widths of
        // 2000, 3000 and 1500 give 7150.
        width += 650;
        resize(omb::twipsToPixels(width), omb::twipsToPixels(3000));
    }
    g.setColHidden(0, true);
    g.setColHidden(4, true);
    g.setRedraw(true);
    const int client = clientWidthTwips();
    // left is pulled back so the right edge stays inside the client area: left 9000, width 3000
    // and client 10000 give left 7000. The caller sees the new value through the reference.
    if (left + width > client)
        left = client - width;
    const QPoint inClient(omb::twipsToPixels(left), omb::twipsToPixels(top));
    // The position is relative to the MDI area, so it is mapped to global coordinates for the
    // top-level pop-up.
    move(Ombrix40MainMod::MainFrame ? Ombrix40MainMod::MainFrame->mdiArea()->mapToGlobal(inClient) : inClient);
}

QString frmQuickPick::Pick(frmDocument *, int top, int left)
{
    m_tag.clear();
    m_selected = false;
    Setup(top, left);
    show();
    m_gridPT->setFocus();
    // The guard detects the pop-up being deleted while events are processed, so no member is read
    // afterwards.
    QPointer<frmQuickPick> self(this);
    QEventLoop loop;
    while (self && isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    if (!self)
        return QString();
    // The tag is copied before deleteLater, so the returned text does not depend on the object's
    // lifetime.
    const QString picked = m_tag;
    deleteLater();
    return picked;
}

void frmQuickPick::pick()
{
    const int r = m_gridPT->row();
    // Row 0 is the header, and an out-of-range row names nothing.
    if (r < 1 || r >= m_gridPT->rows())
        return;
    // A merged table cell covers several columns' rows; the row under it is
    // whichever the cursor came from, so it names none of them.
    const omb::FlexCellRange cell = m_gridPT->mergedRange(r, m_gridPT->col());
    // A range over more than one row means the cursor is on a table's shared merged cell, not on
    // one column.
    if (cell.row1 != cell.row2)
        return;
    m_selected = true;
    // The picked text is built from the hidden alias in column 4 and the column name in column 3.
    m_tag = QuickTables::PickText(
        m_gridPT->textMatrix(r, 4), m_gridPT->textMatrix(r, 3), QuickTables::IncludeAlias(), CatalogModel::Separator());
    hide();
}

bool frmQuickPick::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            m_selected = false;
            hide();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
