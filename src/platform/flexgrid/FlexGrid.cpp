/*
 * Shows a FlexGridModel through a QTableView. The model holds the whole grid, fixed heading rows
 * included; the view holds only the rows below them (view row = grid row − fixedRows), and the
 * headings appear in the horizontal header. Model signals drive the sync methods, which push
 * column widths, row heights and hidden rows, merged spans and the selection into the view; a
 * zero-delay timer merges repeated row and span syncs into one. The m_syncingLayout and
 * m_syncingSelection guards keep view changes made by a sync from flowing back into the model.
 * User actions (resizes, header clicks, moved sections, selection changes, mouse, keys, drag and
 * drop) are written into the model in twips and re-emitted as the grid's own events.
 */
#include "FlexGrid.h"

#include "FlexGridDelegate.h"
#include <ombRuntime/Twips.h>

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace omb {

using namespace flex;

namespace {

// Mouse buttons become bit codes: left 1, right 2, middle 4, any other button 0.
int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int shiftCode(Qt::KeyboardModifiers m)
{
    // Modifiers are or-ed into one code: Shift 1, Control 2, Alt 4, so Ctrl+Shift gives 3.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

FlexGrid::FlexGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new FlexGridModel(this))
    , m_delegate(new FlexGridDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(NoEditTriggers);
    setAcceptDrops(true);
    // Drop-only by default; setOleDragEnabled and setOleDropEnabled change the mode later.
    setDragDropMode(DropOnly);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(defaultRowHeightPx());
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    // Mode 1: columns can be resized by the user, rows cannot.
    setAllowUserResizing(1);
    setSelectionMode(SelectionFree);

    // The selection is pushed into the view before the events fire, so handlers see the view
    // already at the new cell.
    connect(m_model, &FlexGridModel::rowColChanged, this, [this] {
        pushSelectionToView();
        emit rowColChange();
        emit enterCell();
    });
    connect(m_model, &FlexGridModel::selChanged, this, [this] {
        pushSelectionToView();
        emit selChange();
    });
    // Columns are synced at once, while rows and spans wait for the deferred pass.
    connect(m_model, &FlexGridModel::layoutSettingsChanged, this, [this] {
        syncColumns();
        scheduleSync();
    });
    connect(m_model, &FlexGridModel::appearanceChanged, this, &FlexGrid::syncAppearance);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        syncColumns();
        scheduleSync();
        pushSelectionToView();
    });
    // Merged ranges can change with cell texts and the row count, so these signals re-sync only
    // when merging is enabled at all.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        if (m_model->mergeCells() != MergeNever)
            scheduleSync();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_model->mergeCells() != MergeNever)
            scheduleSync();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FlexGrid::onHeaderClicked);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &FlexGrid::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &FlexGrid::onSectionResized);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &FlexGrid::rowResizedByUser);
    syncColumns();
    syncAppearance();
}

FlexGrid::~FlexGrid() = default;

int FlexGrid::defaultRowHeightPx() const
{
    // The default row height is the font height plus 4 px, never below 16 px.
    return std::max(fontMetrics().height() + 4, 16);
}

// ---------------------------------------------------------------- layout sync

void FlexGrid::setRedraw(bool on)
{
    if (on == m_model->redraw())
        return;
    // Turning redraw off freezes painting. scheduleSync does nothing while it is off, so turning
    // it back on needs the full refresh below.
    if (!on) {
        setUpdatesEnabled(false);
        m_model->setRedraw(false);
        return;
    }
    m_model->setRedraw(true);
    setUpdatesEnabled(true);
    refresh();
}

void FlexGrid::refresh()
{
    // Clearing the flag first makes any timer already queued by scheduleSync return without work.
    m_syncPending = false;
    syncColumns();
    syncRows();
    syncSpans();
    pushSelectionToView();
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void FlexGrid::scheduleSync()
{
    // At most one deferred sync is pending at a time. While redraw is off nothing is queued,
    // because setRedraw(true) refreshes everything.
    if (m_syncPending || !m_model->redraw())
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        // refresh() may have run since the timer was queued and cleared the flag; then this pass
        // is skipped.
        if (!m_syncPending)
            return;
        m_syncPending = false;
        syncRows();
        syncSpans();
        viewport()->update();
    });
}

void FlexGrid::syncColumns()
{
    // setColumnHidden and setColumnWidth fire sectionResized, and the guard keeps onSectionResized
    // from storing those as user resizes.
    m_syncingLayout = true;
    QHeaderView *h = horizontalHeader();
    h->setVisible(m_model->fixedRows() > 0);
    for (int c = 0; c < m_model->cols(); ++c) {
        if (m_model->colHidden(c)) {
            setColumnHidden(c, true);
            continue;
        }
        setColumnHidden(c, false);
        const int w = m_model->colWidth(c);
        // A negative model width means no width of its own, so the header's default section size
        // is used.
        setColumnWidth(c, w >= 0 ? twipsToPixels(w) : h->defaultSectionSize());
    }
    // The heading rows live in the header: their heights make its height.
    bool anySet = false;
    int total = 0;
    for (int r = 0; r < m_model->fixedRows(); ++r) {
        const int t = m_model->rowHeight(r);
        anySet = anySet || t >= 0;
        total += t >= 0 ? twipsToPixels(t) : defaultRowHeightPx();
    }
    // If any heading row has an explicit height, the header is fixed to the sum; for example, one
    // row at 30 px and one at the default 20 px give 50 px. Otherwise the header sizes itself
    // again.
    if (anySet) {
        h->setFixedHeight(total);
    } else {
        h->setMinimumHeight(0);
        h->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    m_syncingLayout = false;
}

void FlexGrid::syncRows()
{
    const int f = m_model->fixedRows();
    const int def = defaultRowHeightPx();
    QHeaderView *v = verticalHeader();
    // Nothing hidden or sized row by row, in the store or in the view: the
    // pass over every row (a million after a long read) would change nothing.
    if (!m_model->store().rowsShaped() && !m_viewRowsSized && v->hiddenSectionCount() == 0
        && v->defaultSectionSize() == def)
        return;
    m_syncingLayout = true;
    for (int r = f; r < m_model->rows(); ++r) {
        // mr is the view row: grid row r minus the heading rows.
        const int mr = r - f;
        const bool hide = !m_model->rowVisible(r);
        // Calls into the view are made only where the state differs, since each one relayouts and
        // the loop may run over a million rows.
        if (hide != v->isSectionHidden(mr))
            QTableView::setRowHidden(mr, hide);
        const int t = m_model->rowHeight(r);
        const int px = t >= 0 ? twipsToPixels(t) : def;
        // Hidden rows keep their old size. m_viewRowsSized latches, so later syncs keep walking
        // the rows to put sizes back to the default.
        if (!hide && v->sectionSize(mr) != px) {
            QTableView::setRowHeight(mr, px);
            m_viewRowsSized = true;
        }
    }
    m_syncingLayout = false;
}

void FlexGrid::syncSpans()
{
    // Spans are rebuilt from scratch each time, so ranges that no longer merge lose their span.
    clearSpans();
    if (m_model->mergeCells() == MergeNever)
        return;
    const int f = m_model->fixedRows();
    for (const FlexCellRange &m : m_model->mergedRanges()) {
        // Ranges that begin in heading rows are skipped, because those rows are not in the view.
        if (m.row1 < f)
            continue;
        // Example: a merge over grid rows 5–7 and columns 2–3 with one fixed row becomes a span at
        // view row 4, column 2, 3 rows by 2 columns.
        setSpan(m.row1 - f, m.col1, m.row2 - m.row1 + 1, m.col2 - m.col1 + 1);
    }
}

void FlexGrid::syncAppearance()
{
    QPalette pal = palette();
    const QPalette app = QApplication::palette(this);
    // An invalid model colour falls back to the application palette, so clearing a colour restores
    // the default.
    pal.setColor(QPalette::Base, m_model->backColor().isValid() ? m_model->backColor() : app.color(QPalette::Base));
    pal.setColor(QPalette::Text, m_model->foreColor().isValid() ? m_model->foreColor() : app.color(QPalette::Text));
    setPalette(pal);
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void FlexGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The area beyond the last column and below the last row holds no cells:
    // it keeps the background of the window, not the colour of the rows.
    const QAbstractItemModel *m = model();
    if (!m)
        return;
    int right = 0;
    // Visual positions are scanned from the right to find the last shown column, whose right edge
    // ends the cells.
    for (int c = horizontalHeader()->count() - 1; c >= 0; --c) {
        const int logical = horizontalHeader()->logicalIndex(c);
        if (!isColumnHidden(logical)) {
            right = columnViewportPosition(logical) + columnWidth(logical);
            break;
        }
    }
    int bottom = 0;
    // The same scan from the bottom finds where the last shown row ends.
    for (int r = m->rowCount() - 1; r >= 0; --r) {
        const int logical = verticalHeader()->logicalIndex(r);
        if (!isRowHidden(logical)) {
            bottom = rowViewportPosition(logical) + QTableView::rowHeight(logical);
            break;
        }
    }
    const QRect area = viewport()->rect();
    const QColor empty = palette().color(QPalette::Window);
    QPainter p(viewport());
    if (right < area.right() + 1)
        p.fillRect(QRect(QPoint(std::max(right, 0), area.top()), area.bottomRight()), empty);
    // The strip below the rows stops at the cells' right edge, so it does not paint again the
    // strip already filled to the right.
    if (bottom < area.bottom() + 1)
        p.fillRect(QRect(QPoint(area.left(), std::max(bottom, 0)),
                       QPoint(std::min(right, area.right() + 1) - 1, area.bottom())),
            empty);
}

// ---------------------------------------------------------------- columns and rows

int FlexGrid::colWidth(int col) const
{
    // An explicit model width is returned as stored, and so is any value for an out-of-range
    // column. Otherwise the view's pixel width is converted to twips and rounded.
    const int w = m_model->colWidth(col);
    if (w >= 0 || col < 0 || col >= cols())
        return w;
    return int(pixelsToTwips(columnWidth(col)) + 0.5);
}

int FlexGrid::rowHeight(int row) const
{
    const int t = m_model->rowHeight(row);
    if (t >= 0 || row < 0 || row >= rows())
        return t;
    const int f = fixedRows();
    // Heading rows are not in the view, so they count at the default height. Data rows are read at
    // their view row, and a zero height (hidden) falls back to the default.
    const int px = row < f ? defaultRowHeightPx() : QTableView::rowHeight(row - f);
    return int(pixelsToTwips(px > 0 ? px : defaultRowHeightPx()) + 0.5);
}

int FlexGrid::textMargin() const
{
    // Both sides get the focus-frame margin plus 1, plus 4 px; with a 2 px margin this gives 2 × 3
    // + 4 = 10 px.
    return 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
}

void FlexGrid::autoSize(int col1, int col2, bool equal, int extraTwips)
{
    // A negative col2 means the single column col1. Reversed bounds are swapped, then both are
    // clamped to existing columns.
    if (col2 < 0)
        col2 = col1;
    if (col1 > col2)
        std::swap(col1, col2);
    col1 = std::max(col1, 0);
    col2 = std::min(col2, cols() - 1);
    if (col1 > col2)
        return;
    const QFontMetrics fm(font());
    QFont boldFont = font();
    boldFont.setBold(true);
    const QFontMetrics fmBold(boldFont);
    const QFontMetrics fmHead(horizontalHeader()->font());
    const int margin = textMargin();
    // Room for a check box: the style's indicator width plus 6 px.
    const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 6;
    const int f = fixedRows();
    const int n = rows();
    // A million rows cannot all be measured, nor a value of a megabyte, and a
    // first batch of wide rows must show at once: of the forty longest texts by
    // length the longest are, each only as far as a column may grow.
    constexpr int Longest = 40;
    const int colCount = col2 - col1 + 1;
    std::vector<std::vector<int>> candidatesOf(static_cast<std::size_t>(colCount));
    const FlexCellStore &store = m_model->store();
    // With at most 40 data rows, every row is a candidate in every column.
    if (n - f <= Longest) {
        for (std::vector<int> &candidates : candidatesOf)
            for (int r = f; r < n; ++r)
                candidates.push_back(r);
    } else {
        // The longest texts of each column kept in a small heap, shortest on
        // top (a copy of every row's length would cost more than the grid's own
        // row table), all columns in one pass over the rows.
        std::vector<std::vector<std::pair<int, int>>> longestOf(static_cast<std::size_t>(colCount));
        for (auto &longest : longestOf)
            longest.reserve(Longest);
        // With `longer` as the comparator the heap keeps its shortest length at the front.
        // Example: when the heap is full with 12 as its shortest, a text of 30 bytes pops the 12
        // and takes its place.
        const auto longer
            = [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first > b.first; };
        for (int r = f; r < n; ++r) {
            for (int i = 0; i < colCount; ++i) {
                // Lengths are UTF-8 byte counts read without decoding, so they rank texts only
                // roughly by their width.
                const int len = store.rawText(r, col1 + i).second;
                auto &longest = longestOf[std::size_t(i)];
                if (longest.size() < std::size_t(Longest)) {
                    longest.push_back({ len, r });
                    std::push_heap(longest.begin(), longest.end(), longer);
                } else if (len > longest.front().first) {
                    std::pop_heap(longest.begin(), longest.end(), longer);
                    longest.back() = { len, r };
                    std::push_heap(longest.begin(), longest.end(), longer);
                }
            }
        }
        for (int i = 0; i < colCount; ++i)
            for (const auto &l : longestOf[std::size_t(i)])
                candidatesOf[std::size_t(i)].push_back(l.second);
    }
    std::vector<int> widths;
    for (int c = col1; c <= col2; ++c) {
        int w = 0;
        // The heading text of the column is split on newlines and its widest line counts, with 8
        // px on top of the margin.
        for (int r = 0; r < f; ++r)
            for (const QString &line : m_model->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
                w = std::max(w, fmHead.horizontalAdvance(line) + margin + 8);
        w = std::max(w, headingWidthPx(c));
        std::vector<int> &candidates = candidatesOf[std::size_t(c - col1)];
        // Longest first, and only so many characters per column: measuring costs
        // by the character, and among long texts of about one length the first
        // few tell the width as well as all of them.
        const auto lengthOf = [&](int r) { return m_model->store().rawText(r, c).second; };
        std::sort(candidates.begin(), candidates.end(), [&](int a, int b) { return lengthOf(a) > lengthOf(b); });
        // The budget counts bytes. Each measured text spends its length clamped to 1..4 ×
        // FitChars, so two texts at or above that cap use it all up.
        int budget = 2 * 4 * FlexGridModel::FitChars;
        for (int r : candidates) {
            if (budget <= 0)
                break;
            // Hidden rows are skipped without spending budget, since their width never shows.
            if (!m_model->rowVisible(r))
                continue;
            budget -= std::clamp(lengthOf(r), 1, 4 * FlexGridModel::FitChars);
            const QString t = m_model->textForFitting(r, c);
            int cw = (m_model->effectiveBold(r, c) ? fmBold : fm).horizontalAdvance(t) + margin;
            // Checked cells and cells of Boolean columns also draw a check box, which needs room
            // beside the text.
            if (m_model->cellChecked(r, c) != CheckNone || m_model->colDataType(c) == TypeBoolean)
                cw += checkWidth;
            w = std::max(w, cw);
        }
        if (m_model->colSwatch(c))
            w += FlexGridDelegate::SwatchWidth;
        if (m_model->outlineBar() != OutlineBarNone && c == m_model->outlineCol())
            w += 3 * FlexGridDelegate::OutlineIndent;
        widths.push_back(w);
    }
    // With `equal`, every column takes the width of the widest one.
    const int widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    for (int c = col1; c <= col2; ++c) {
        const int px = equal ? widest : widths[std::size_t(c - col1)];
        // The width is converted to twips, rounded, increased by extraTwips and kept at least 1.
        m_model->setColWidth(c, std::max(1, int(pixelsToTwips(px) + 0.5) + extraTwips));
    }
}

void FlexGrid::autoSizeRows(int row1, int row2)
{
    if (row2 < 0)
        row2 = row1;
    // Bounds are normalised as in autoSize; if the clamped range is empty, the loop below does
    // nothing.
    if (row1 > row2)
        std::swap(row1, row2);
    row1 = std::max(row1, 0);
    row2 = std::min(row2, rows() - 1);
    const int lineHeight = fontMetrics().lineSpacing();
    for (int r = row1; r <= row2; ++r) {
        int lines = 1;
        for (int c = 0; c < cols(); ++c) {
            QString t = m_model->textMatrix(r, c);
            // CRLF and lone CR are turned into LF so each break counts once; for example,
            // "a\r\nb\rc" counts as 3 lines.
            t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            lines = std::max(lines, int(t.count(QLatin1Char('\n'))) + 1);
        }
        // The height is the most lines in any column × the line spacing + 6 px, stored in twips.
        m_model->setRowHeight(r, int(pixelsToTwips(lines * lineHeight + 6) + 0.5));
    }
}

void FlexGrid::setAllowUserResizing(int mode)
{
    m_allowUserResizing = mode;
    // Bit 1 lets the user resize columns and bit 2 rows. The vertical header is shown only for row
    // resizing, since its sections are the drag handles.
    horizontalHeader()->setSectionResizeMode((mode & 1) ? QHeaderView::Interactive : QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode((mode & 2) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (mode & 2)
        verticalHeader()->show();
    else
        verticalHeader()->hide();
}

void FlexGrid::onSectionResized(int logical, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    // Resizes made during a sync, and resizes to zero width, are not stored.
    if (m_syncingLayout || newSize <= 0)
        return;
    // The guard stays on while the model changes, so any header resize this triggers is not taken
    // as another user resize.
    m_syncingLayout = true;
    m_model->setColWidth(logical, int(pixelsToTwips(newSize) + 0.5));
    m_syncingLayout = false;
    // A row of -1 tells handlers that a column was resized.
    emit afterUserResize(-1, logical);
}

void FlexGrid::rowResizedByUser(int logical, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (m_syncingLayout || newSize <= 0)
        return;
    // The header section is a view row, so fixedRows is added to get the grid row.
    const int row = logical + fixedRows();
    m_syncingLayout = true;
    m_model->setRowHeight(row, int(pixelsToTwips(newSize) + 0.5));
    m_syncingLayout = false;
    emit afterUserResize(row, -1);
}

// ---------------------------------------------------------------- headings

void FlexGrid::setExplorerBar(int mode)
{
    m_explorerBar = mode;
    // Columns can be dragged only in ExplorerMove mode, and the sort arrow shows only in
    // ExplorerSort mode.
    horizontalHeader()->setSectionsMovable(mode == ExplorerMove);
    horizontalHeader()->setSortIndicatorShown(mode == ExplorerSort);
}

void FlexGrid::sort(int code)
{
    m_model->sort(code);
    // A sort started from code clears the arrow, since the header no longer matches the order of
    // the rows.
    clearSortIndicator();
}

void FlexGrid::sortRange(int row1, int col1, int row2, int col2, int code)
{
    m_model->sortRange(row1, col1, row2, col2, code);
    clearSortIndicator();
}

void FlexGrid::clearSortIndicator()
{
    m_sortCol = -1;
    m_sortAscending = true;
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

int FlexGrid::headingWidthPx(int col) const
{
    // The header's own measure: its text, margins and, where shown, the sort arrow.
    return fixedRows() > 0 && horizontalHeader()->isSortIndicatorShown() ? horizontalHeader()->sectionSizeHint(col) : 0;
}

void FlexGrid::onHeaderClicked(int section)
{
    if (m_explorerBar == ExplorerSort) {
        // Clicking the sorted column again flips the direction; a click on another column starts
        // ascending.
        m_sortAscending = section == m_sortCol ? !m_sortAscending : true;
        m_sortCol = section;
        const int code = m_sortAscending ? SortGenericAscending : SortGenericDescending;
        // Only the data rows of the clicked column form the range passed to sortRange; the heading
        // rows stay in place.
        m_model->sortRange(fixedRows(), section, rows() - 1, section, code);
        horizontalHeader()->setSortIndicator(section, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The arrow takes room beside the heading: a column fitted without it would clip the text.
        if (columnWidth(section) < headingWidthPx(section))
            m_model->setColWidth(section, int(pixelsToTwips(headingWidthPx(section)) + 0.5));
        emit afterSort(section, code);
    } else if (m_explorerBar == ExplorerSelect && rows() > fixedRows()) {
        // Selects the whole column below the headings, and only when there are data rows.
        m_model->select(fixedRows(), section, rows() - 1, section);
    }
}

void FlexGrid::onSectionMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    // The moveSection call below fires sectionMoved again; the guard ignores that call.
    if (m_syncingLayout)
        return;
    // The header is put back and the cells move instead: column indexes always
    // count in display order, so the windows find columns by key afterwards.
    QMetaObject::invokeMethod(
        this,
        [this, oldVisual, newVisual] {
            m_syncingLayout = true;
            horizontalHeader()->moveSection(newVisual, oldVisual);
            m_syncingLayout = false;
            // The model moves the column's cells and settings, and syncs then lay the view out in
            // the new order.
            m_model->setColPosition(oldVisual, newVisual);
            emit afterMoveColumn(oldVisual, newVisual);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- selection

void FlexGrid::setSelectionMode(int mode)
{
    m_model->setSelectionMode(mode);
    // Each grid mode maps to a view mode: row and column modes select whole rows or columns as one
    // block, list-box mode allows many separate rows, and any other mode selects single blocks of
    // cells.
    switch (mode) {
    case SelectionByRow:
        QTableView::setSelectionMode(ContiguousSelection);
        setSelectionBehavior(SelectRows);
        break;
    case SelectionByColumn:
        QTableView::setSelectionMode(ContiguousSelection);
        setSelectionBehavior(SelectColumns);
        break;
    case SelectionListBox:
        QTableView::setSelectionMode(ExtendedSelection);
        setSelectionBehavior(SelectRows);
        break;
    default:
        QTableView::setSelectionMode(ContiguousSelection);
        setSelectionBehavior(SelectItems);
        break;
    }
}

void FlexGrid::pushSelectionToView()
{
    // The guard stops the selectionChanged and currentChanged calls caused here from pulling the
    // selection back into the model.
    if (m_syncingSelection || !selectionModel())
        return;
    m_syncingSelection = true;
    const int f = fixedRows();
    QItemSelection sel;
    if (m_model->selectionMode() == SelectionListBox) {
        // In list-box mode each selected data row is selected across all its columns.
        for (int r = f; r < rows(); ++r)
            if (m_model->isSelected(r))
                sel.select(m_model->indexOf(r, 0), m_model->indexOf(r, std::max(0, cols() - 1)));
    } else {
        const FlexCellRange s = m_model->selection();
        // A range that starts in the heading rows is clipped to the first data row. A range lying
        // wholly in the headings, or unset at -1, selects nothing.
        if (s.row1 >= 0 && s.col1 >= 0 && s.row2 >= f)
            sel.select(m_model->indexOf(std::max(s.row1, f), s.col1), m_model->indexOf(s.row2, s.col2));
    }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    // The current index is set with NoUpdate so it leaves the selection alone; the selection set
    // below replaces the old one.
    if (row() >= f && col() >= 0)
        selectionModel()->setCurrentIndex(m_model->indexOf(row(), col()), QItemSelectionModel::NoUpdate);
    else
        selectionModel()->clearCurrentIndex();
    selectionModel()->select(sel, flags);
    m_syncingSelection = false;
}

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Moving the current cell, by keys or mouse, goes through the same pull as selection changes.
    pullSelectionFromView();
}

void FlexGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (m_syncingSelection)
        return;
    if (m_model->selectionMode() == SelectionListBox) {
        m_syncingSelection = true;
        const int f = fixedRows();
        // Deselected rows are cleared before selected rows are set, so a row in both lists ends
        // selected. Ranges are in view rows, so f is added.
        for (const QItemSelectionRange &range : deselected)
            for (int r = range.top(); r <= range.bottom(); ++r)
                m_model->setIsSelected(r + f, false);
        for (const QItemSelectionRange &range : selected)
            for (int r = range.top(); r <= range.bottom(); ++r)
                m_model->setIsSelected(r + f, true);
        m_syncingSelection = false;
    }
    pullSelectionFromView();
}

void FlexGrid::pullSelectionFromView()
{
    const QModelIndex cur = currentIndex();
    // Nothing is pulled while a push is running or while there is no current cell.
    if (m_syncingSelection || !cur.isValid())
        return;
    m_syncingSelection = true;
    const int f = fixedRows();
    if (m_model->selectionMode() == SelectionListBox) {
        // In list-box mode only the cursor moves; row selection was already stored through
        // setIsSelected.
        m_model->select(cur.row() + f, cur.column());
    } else {
        // The model holds the block the view highlights, also where the current cell
        // is inside it (select all, whole rows). A pointer at a corner is the far
        // corner; the cursor stays at the opposite one, where the selection began.
        int top = cur.row(), bottom = cur.row(), left = cur.column(), right = cur.column();
        const QItemSelection all = selectionModel()->selection();
        if (all.contains(cur)) {
            for (const QItemSelectionRange &range : all) {
                top = std::min(top, range.top());
                bottom = std::max(bottom, range.bottom());
                left = std::min(left, range.left());
                right = std::max(right, range.right());
            }
        }
        // Example: a selection of view rows 2–5 and columns 1–3 with the current cell at (5, 3)
        // gives anchor (2, 1) and far (5, 3). A current cell at (3, 2) inside the block gives the
        // same pair, because its row is not the top row and its column is not the left column.
        const int anchorRow = cur.row() == top ? bottom : top;
        const int anchorCol = cur.column() == left ? right : left;
        const int farRow = anchorRow == top ? bottom : top;
        const int farCol = anchorCol == left ? right : left;
        m_model->select(anchorRow + f, anchorCol, farRow + f, farCol);
    }
    m_syncingSelection = false;
}

void FlexGrid::showCell(int row, int col)
{
    // Heading rows and rows past the end are not in the view and cannot be scrolled to.
    if (row < fixedRows() || row >= rows())
        return;
    // The column is clamped so that any valid row still scrolls vertically.
    scrollTo(m_model->indexOf(row, std::clamp(col, 0, std::max(0, cols() - 1))));
}

int FlexGrid::topRow() const
{
    // rowAt gives -1 when no view row is at the top edge, for example with no data rows; then the
    // first data row is reported.
    const int r = rowAt(0);
    return r < 0 ? fixedRows() : r + fixedRows();
}

void FlexGrid::setTopRow(int row)
{
    if (row < fixedRows() || row >= rows())
        return;
    // The column now at the left edge is kept, so only the vertical position changes.
    scrollTo(m_model->indexOf(row, std::max(0, columnAt(0))), PositionAtTop);
}

int FlexGrid::leftCol() const
{
    const int c = columnAt(0);
    return c < 0 ? 0 : c;
}

void FlexGrid::setLeftCol(int col)
{
    if (col < 0 || col >= cols())
        return;
    // columnViewportPosition is relative to the scrolled viewport, so the current scroll value is
    // added to get the column's absolute offset.
    horizontalScrollBar()->setValue(columnViewportPosition(col) + horizontalScrollBar()->value());
}

void FlexGrid::setCollapsed(int row, bool collapsed)
{
    // Only subtotal rows collapse, and afterCollapse fires only when the state actually changes.
    if (!m_model->isSubtotal(row) || m_model->isCollapsed(row) == collapsed)
        return;
    m_model->setCollapsed(row, collapsed);
    emit afterCollapse(row, collapsed);
}

// ---------------------------------------------------------------- mouse, keys, drag and drop

void FlexGrid::trackMouse(const QPoint &pos)
{
    const QModelIndex idx = indexAt(pos);
    // gridRow maps the view index back to a grid row, heading rows included.
    m_mouseRow = idx.isValid() ? m_model->gridRow(idx) : -1;
    m_mouseCol = idx.isValid() ? idx.column() : -1;
}

void FlexGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    trackMouse(pos);
    m_pressPos = pos;
    // mouseDown is emitted before the base class moves the current cell, while mouseUp below is
    // emitted after its handling.
    emit mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), pos.x(), pos.y());
    QTableView::mousePressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QTableView::mouseReleaseEvent(event);
    trackMouse(pos);
    emit mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), pos.x(), pos.y());
    if (event->button() == Qt::LeftButton)
        emit click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    trackMouse(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    emit dblClick();
}

void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter starts editing in an editable grid. If edit() declines, the key falls
    // through to the default handling.
    if (state() != EditingState && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && editable()
        && currentIndex().isValid()) {
        if (edit(currentIndex(), EditKeyPressed, event))
            return;
    }
    QTableView::keyPressEvent(event);
}

void FlexGrid::setOleDragEnabled(bool on)
{
    m_oleDrag = on;
    setDragEnabled(on);
    // The mode follows both flags: drag and drop, drag only, drop only, or neither.
    setDragDropMode(on ? (m_oleDrop ? DragDrop : DragOnly) : (m_oleDrop ? DropOnly : NoDragDrop));
}

void FlexGrid::setOleDropEnabled(bool on)
{
    m_oleDrop = on;
    setAcceptDrops(on);
    // Re-applied because the drag-and-drop mode depends on the drop flag as well.
    setOleDragEnabled(m_oleDrag);
}

void FlexGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // Only text is accepted, the only format dropEvent reads.
    if (m_oleDrop && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FlexGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_oleDrop && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FlexGrid::dropEvent(QDropEvent *event)
{
    if (!m_oleDrop || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The mouse position is tracked first, so textDropped carries the row and column under the
    // drop point.
    trackMouse(event->position().toPoint());
    event->acceptProposedAction();
    emit textDropped(event->mimeData()->text(), m_mouseRow, m_mouseCol);
}

void FlexGrid::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    if (!m_oleDrag)
        return;
    QString text = clip();
    // Handlers may replace the text through the pointer; an empty text cancels the drag.
    emit oleStartDrag(&text);
    if (text.isEmpty())
        return;
    // The QDrag takes ownership of the mime data and is parented to the grid; exec blocks until
    // the drop ends.
    auto *mime = new QMimeData;
    mime->setText(text);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// ---------------------------------------------------------------- printing

FlexPrintSource::Cell FlexGrid::printCell(int row, int col) const
{
    Cell cell;
    if (row < 0 || row >= rows() || col < 0 || col >= cols())
        return cell;
    // Boolean data cells print as a check box without text; heading rows and fixed columns keep
    // their text.
    const bool boolCol = m_model->colDataType(col) == TypeBoolean && row >= fixedRows() && col >= fixedCols();
    cell.text = boolCol ? QString() : m_model->textDisplay(row, col);
    cell.backColor = m_model->effectiveBackColor(row, col);
    if (!cell.backColor.isValid())
        cell.backColor = palette().color(row < fixedRows() || col < fixedCols() ? QPalette::Button : QPalette::Base);
    cell.foreColor = m_model->effectiveForeColor(row, col);
    if (!cell.foreColor.isValid())
        cell.foreColor
            = palette().color(row < fixedRows() || col < fixedCols() ? QPalette::ButtonText : QPalette::Text);
    cell.bold = m_model->effectiveBold(row, col);
    cell.alignment = m_model->effectiveAlignment(row, col);
    if (boolCol) {
        const QModelIndex idx = m_model->indexOf(row, col);
        // The check of a Boolean cell is read from the model's CheckStateRole, the same value the
        // view shows.
        cell.checked = idx.data(Qt::CheckStateRole).toInt() == Qt::Checked ? CheckChecked : CheckUnchecked;
    } else {
        cell.checked = m_model->cellChecked(row, col);
    }
    return cell;
}

QColor FlexGrid::printGridColor() const
{
    // Without a grid colour of its own, the palette's Mid colour is used for the printed lines.
    return gridColor().isValid() ? gridColor() : palette().color(QPalette::Mid);
}

} // namespace omb
