// Laying a table out over pages: a part of PrintDoc kept apart for its size.
#include "PrintDoc.h"
#include "PrintTableSource.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

// Cell padding (60 across, 15 down), checkbox side and grid line width, all in twips like the rest
// of the layout.
constexpr double PadX = 60;
constexpr double PadY = 15;
constexpr double CheckSize = 180;
constexpr double LineWidth = 10;

// One row or column placed on the current page: its table index, its start coordinate on the page
// and its extent, both in twips.
struct Slot
{
    int index; // row or column of the table
    double pos;
    double size;
};

// Maps a PrintTableSource::Alignment code to Qt flags. Codes 0 to 8 pack horizontal as code / 3
// and vertical as code % 3, so 7 gives 2 (right) and 1 (vertical centre). Any other code, General
// included, right-aligns text that parses as a number in the C locale or else the default locale,
// left-aligns the rest, and centres vertically.
int qtAlignment(int code, const QString &text)
{
    int horizontal;
    int vertical;
    if (code < PrintTableSource::LeftTop || code > PrintTableSource::RightBottom) {
        bool number = false;
        QLocale::c().toDouble(text.trimmed(), &number);
        if (!number)
            QLocale().toDouble(text.trimmed(), &number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    switch (code / 3) {
    case 0:
        horizontal = Qt::AlignLeft;
        break;
    case 1:
        horizontal = Qt::AlignHCenter;
        break;
    default:
        horizontal = Qt::AlignRight;
        break;
    }
    switch (code % 3) {
    case 0:
        vertical = Qt::AlignTop;
        break;
    case 1:
        vertical = Qt::AlignVCenter;
        break;
    default:
        vertical = Qt::AlignBottom;
        break;
    }
    return horizontal | vertical;
}

// Packs the row into the high 32 bits and the column into the low 32; going through quint32 keeps
// a negative index from spilling into the other half. Row 2, column 3 gives 0x0000000200000003.
quint64 cellKey(int row, int col)
{
    return (quint64(quint32(row)) << 32) | quint32(col);
}

} // namespace

void PrintDoc::drawTable(const PrintTableSource &table)
{
    // Nothing is drawn while m_overlayPage is above 0 or when beginDrawing() returns false.
    if (m_overlayPage > 0 || !beginDrawing())
        return;
    const int rows = table.rowCount();
    const int cols = table.colCount();
    if (rows <= 0 || cols <= 0)
        return;
    // Fixed counts are clamped to the table, so 5 fixed rows in a 3-row table means all 3 are
    // fixed.
    const int fixedRows = qBound(0, table.fixedRows(), rows);
    const int fixedCols = qBound(0, table.fixedCols(), cols);

    const QFont font = twipsFont(m_font);
    QFont boldFont = font;
    boldFont.setBold(true);
    // Rows of height 0 or less get one line of the document font plus 15 twips above and below.
    const double defaultHeight = QFontMetricsF(font).lineSpacing() + 2 * PadY;
    auto rowHeight = [&](int r) {
        const double h = table.rowHeight(r);
        return h > 0 ? h : defaultHeight;
    };

    QList<int> headRows;
    QList<int> bodyRows;
    // Hidden rows are dropped; visible rows below fixedRows form the heading that is repeated on
    // each page.
    for (int r = 0; r < rows; ++r) {
        if (table.rowVisible(r))
            (r < fixedRows ? headRows : bodyRows).append(r);
    }
    QList<int> headCols;
    QList<int> bodyCols;
    for (int c = 0; c < cols; ++c) {
        // Hidden columns and columns of width 0 or less are left out entirely.
        if (table.colVisible(c) && table.colWidth(c) > 0)
            (c < fixedCols ? headCols : bodyCols).append(c);
    }
    if (headCols.isEmpty() && bodyCols.isEmpty())
        return;

    // Columns that do not fit beside the fixed ones go to further bands, each printed in full.
    const double pageWidth = printableRect().width();
    double fixedWidth = 0;
    for (int c : headCols)
        fixedWidth += table.colWidth(c);
    // The floor of 1 keeps the band width positive when fixed columns fill the page; a 10000-twip
    // page with 2000 fixed leaves 8000.
    const double bandWidth = qMax(1.0, pageWidth - fixedWidth);
    QList<QList<int>> bands;
    {
        QList<int> band;
        double used = 0;
        for (int c : bodyCols) {
            const double w = table.colWidth(c);
            // A column opens a new band only when the band already holds one and would overrun by
            // more than half a twip. With 8000 of room, widths 3000, 4000, 2000 give bands [3000,
            // 4000] and [2000]; a column wider than the room sits alone.
            if (!band.isEmpty() && used + w > bandWidth + 0.5) {
                bands.append(band);
                band.clear();
                used = 0;
            }
            band.append(c);
            used += w;
        }
        // The last band is kept even when empty, so a table of only fixed columns still prints
        // once.
        bands.append(band);
    }

    double headHeight = 0;
    for (int r : headRows)
        headHeight += rowHeight(r);

    for (qsizetype b = 0; b < bands.size(); ++b) {
        // Every band after the first starts on a fresh page and runs through all body rows again.
        if (b > 0)
            newPage();
        QList<Slot> colSlots;
        double x = m_marginLeft;
        // Fixed columns come first in each band, laid left to right from the left margin.
        for (int c : headCols + bands.at(b)) {
            colSlots.append({ c, x, table.colWidth(c) });
            x += table.colWidth(c);
        }
        // The heading rows and the first body row are requested together, so the heading does not
        // start where no body row can follow it.
        ensureRoom(headHeight + (bodyRows.isEmpty() ? 0 : rowHeight(bodyRows.first())));

        qsizetype next = 0;
        for (;;) {
            // Read on each pass because newPage() appends the page now being filled.
            const double bottom = m_pages.last().size.height() - m_marginBottom;
            QList<Slot> rowSlots;
            double y = m_y;
            // Heading rows are restacked from m_y on every page.
            for (int r : headRows) {
                rowSlots.append({ r, y, rowHeight(r) });
                y += rowHeight(r);
            }
            const double bodyTop = y;
            while (next < bodyRows.size()) {
                const double h = rowHeight(bodyRows.at(next));
                // At least one row per page, however tall, so the layout always ends.
                if (y + h > bottom + 0.5 && y > bodyTop + 0.5)
                    break;
                rowSlots.append({ bodyRows.at(next), y, h });
                y += h;
                ++next;
            }

            QHash<int, qsizetype> rowAt;
            QHash<int, qsizetype> colAt;
            for (qsizetype i = 0; i < rowSlots.size(); ++i)
                rowAt.insert(rowSlots.at(i).index, i);
            for (qsizetype i = 0; i < colSlots.size(); ++i)
                colAt.insert(colSlots.at(i).index, i);
            // Cells already painted as part of a merged block on this page; it starts empty for
            // each page.
            QSet<quint64> covered;
            const QColor lineColor = table.gridColor();

            for (const Slot &rs : rowSlots) {
                for (const Slot &cs : colSlots) {
                    if (covered.contains(cellKey(rs.index, cs.index)))
                        continue;
                    PrintTableSource::Range range = table.mergedRange(rs.index, cs.index);
                    // A negative start from the source means no merge, so the cell stands alone.
                    if (range.row1 < 0 || range.col1 < 0)
                        range = { rs.index, cs.index, rs.index, cs.index };
                    // A merged block shows once per page, over the part of it that is on the page.
                    QRectF rect(cs.pos, rs.pos, cs.size, rs.size);
                    // The rect grows only over slots on this page and band: a merge over rows 10
                    // to 12 split after row 11 gives one box for rows 10–11 and another for row
                    // 12, both showing the block's text.
                    for (const Slot &r2 : rowSlots) {
                        if (r2.index < range.row1 || r2.index > range.row2)
                            continue;
                        for (const Slot &c2 : colSlots) {
                            if (c2.index < range.col1 || c2.index > range.col2)
                                continue;
                            covered.insert(cellKey(r2.index, c2.index));
                            rect = rect.united(QRectF(c2.pos, r2.pos, c2.size, r2.size));
                        }
                    }
                    const bool inMerge = range.row1 != range.row2 || range.col1 != range.col2;
                    const PrintTableSource::Cell cell
                        = table.cell(inMerge ? range.row1 : rs.index, inMerge ? range.col1 : cs.index);
                    // A cell counts as fixed when either its row or its column is fixed; that
                    // picks which grid line family gridLines() returns.
                    const bool fixedCell = rs.index < fixedRows || cs.index < fixedCols;

                    // The fill is added before the grid lines and text of the cell.
                    if (cell.backColor.isValid()) {
                        PrintDocItem fill;
                        fill.kind = PrintDocItem::Rect;
                        fill.rect = rect;
                        fill.pen = Qt::NoPen;
                        fill.brush = QBrush(cell.backColor);
                        addItem(fill);
                    }
                    const int lines = table.gridLines(fixedCell);
                    // Built anew per cell because a check mark below replaces it with a 20-twip
                    // pen.
                    QPen pen(lineColor, LineWidth);
                    auto line = [&](QPointF a, QPointF z) {
                        PrintDocItem item;
                        item.kind = PrintDocItem::Line;
                        item.line = QLineF(a, z);
                        item.rect = QRectF(a, z).normalized();
                        item.pen = pen;
                        addItem(item);
                    };
                    // Each cell strokes its own edges, so an edge shared by two neighbours is
                    // added twice.
                    if (lines == PrintTableSource::LinesBoth || lines == PrintTableSource::LinesHorizontal) {
                        line(rect.topLeft(), rect.topRight());
                        line(rect.bottomLeft(), rect.bottomRight());
                    }
                    if (lines == PrintTableSource::LinesBoth || lines == PrintTableSource::LinesVertical) {
                        line(rect.topLeft(), rect.bottomLeft());
                        line(rect.topRight(), rect.bottomRight());
                    }

                    // Text is inset 60 twips left and right and 15 twips top and bottom.
                    QRectF textRect = rect.adjusted(PadX, PadY, -PadX, -PadY);
                    if (cell.checked != PrintTableSource::CheckNone) {
                        // A 180-twip square at the text's left edge, centred on the cell's middle;
                        // a grayed check fills light gray, every other state white.
                        const QRectF box(textRect.left(), rect.center().y() - CheckSize / 2, CheckSize, CheckSize);
                        PrintDocItem item;
                        item.kind = PrintDocItem::Rect;
                        item.rect = box;
                        item.pen = QPen(Qt::black, LineWidth);
                        item.brush
                            = cell.checked == PrintTableSource::CheckGrayed ? QBrush(Qt::lightGray) : QBrush(Qt::white);
                        addItem(item);
                        if (cell.checked == PrintTableSource::CheckChecked) {
                            pen = QPen(Qt::black, 20);
                            // An inset of 35 on each side leaves a 110-twip square for the cross.
                            const QRectF in = box.adjusted(35, 35, -35, -35);
                            line(in.topLeft(), in.bottomRight());
                            line(in.bottomLeft(), in.topRight());
                        }
                        // Text then starts 60 twips right of the box.
                        textRect.setLeft(box.right() + PadX);
                    }
                    // No text item when the text is empty or padding and checkbox leave no width.
                    if (!cell.text.isEmpty() && textRect.width() > 0) {
                        PrintDocItem item;
                        item.kind = PrintDocItem::Text;
                        item.rect = textRect;
                        item.text = cell.text;
                        item.font = cell.bold ? boldFont : font;
                        item.color = cell.foreColor.isValid() ? cell.foreColor : m_textColor;
                        item.flags = qtAlignment(cell.alignment, cell.text);
                        item.clip = true;
                        addItem(item);
                    }
                }
            }
            // m_y ends below the last row placed on this page.
            m_y = y;
            // Once every body row is placed the band ends; otherwise a new page repeats the
            // heading rows and continues from next.
            if (next >= bodyRows.size())
                break;
            newPage();
        }
    }
    // Output after the table starts again at the left margin.
    m_x = m_marginLeft;
}
