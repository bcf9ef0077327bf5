/*
 * Lays a grouped report out on PrintDoc pages. write() sets orientation, margins and a footer,
 * opens the document, then drives one Writer through the title, column headings, each group's
 * heading and its rows before closing it. Writer uses the document's current Y as its only cursor
 * and starts a new page whenever the next band would pass the bottom margin. Column widths are
 * settled once in the constructor and shared by headings and rows so they line up, and the last
 * group keys are kept so a continued page can repeat them.
 */
#include "ReportDocWriter.h"

#include "PrintDoc.h"
#include "ReportLayout.h"
#include "ReportRows.h"

#include <QFont>
#include <QFontMetricsF>

namespace {

// Band heights in twips.
constexpr double RowHeight = 260;
constexpr double HeadingHeight = 300;
constexpr double TitleHeight = 520;

// Left ends in the same flags as any value not listed.
int alignment(ReportLayout::Align align)
{
    switch (align) {
    case ReportLayout::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ReportLayout::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ReportLayout::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Right-aligned figures keep a wider gap to a left-aligned neighbour.
constexpr double Gap = 90;
constexpr double RightGap = 200;

// Room for text inside a column: its width less its gap, never under 60; a 1000-twip column gives
// 800 when right-aligned and 910 otherwise.
double innerWidth(const ReportLayout::Column &c, double w)
{
    return qMax(60.0, w - (c.align == ReportLayout::Right ? RightGap : Gap));
}

// A text longer than its column ends in "…" instead of running into the next one.
QString fitted(const QFont &font, const QString &text, double width)
{
    const QFontMetricsF metrics(PrintDoc::twipsFont(font));
    return metrics.elidedText(text, Qt::ElideRight, width);
}

class Writer
{
public:
    Writer(PrintDoc &doc, const ReportLayout &layout)
        : m_doc(doc)
        , m_layout(layout)
    {
        // Fonts are set in points: 8 for body and bold headings, 14 bold for the title.
        m_body = QFont(QStringLiteral("DejaVu Sans"), 8);
        m_bold = m_body;
        m_bold.setBold(true);
        m_title = QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
        // A column is at least as wide as its heading; columns wider than the
        // page together are narrowed alike, so every column stays on it.
        const QFontMetricsF heading(PrintDoc::twipsFont(m_bold));
        double total = 0;
        for (const ReportLayout::Column &c : layout.columns) {
            const double gap = c.align == ReportLayout::Right ? RightGap : Gap;
            // The floor is the caption's advance plus the gap plus 30; a 700-twip caption in a
            // left-aligned column needs 820.
            m_widths.append(qMax(double(c.width), heading.horizontalAdvance(c.caption) + gap + 30));
            total += m_widths.constLast();
        }
        const double room = doc.printableRect().width();
        // Columns totalling 12000 twips with 10000 of room are each scaled by 10000/12000, about
        // 0.83, so they sum to the room; captions may then be elided.
        if (total > room)
            for (double &w : m_widths)
                w *= room / total;
    }

    void title()
    {
        m_doc.setFont(m_title);
        const QRectF r = m_doc.printableRect();
        m_doc.drawText(QRectF(r.left(), m_doc.currentY(), r.width(), TitleHeight), m_layout.title,
            Qt::AlignLeft | Qt::AlignVCenter);
        m_doc.setCurrentY(m_doc.currentY() + TitleHeight);
    }

    void groupHeading(const QStringList &keys)
    {
        if (keys.isEmpty())
            return;
        // Reserves 860 twips (two heading heights and a row) before the spacer, opening a new page
        // if they do not fit.
        room(HeadingHeight * 2 + RowHeight);
        m_doc.setCurrentY(m_doc.currentY() + RowHeight / 2);
        QStringList parts;
        // Keys beyond the layout's group levels are dropped.
        for (qsizetype i = 0; i < keys.size() && i < m_layout.group.size(); ++i)
            parts.append(m_layout.group.at(i).caption + QStringLiteral(": ") + keys.at(i));
        m_doc.setFont(m_bold);
        const QRectF r = m_doc.printableRect();
        m_doc.drawText(QRectF(r.left(), m_doc.currentY(), r.width(), HeadingHeight), parts.join(QStringLiteral("   ")),
            Qt::AlignLeft | Qt::AlignVCenter);
        m_doc.setCurrentY(m_doc.currentY() + HeadingHeight);
        // Kept for the "(continued)" line on later pages.
        m_lastKeys = keys;
        columnHeadings();
    }

    void row(const QStringList &cells)
    {
        // When the row would pass the bottom, a new page first repeats the last group keys and the
        // column headings.
        if (m_doc.currentY() + RowHeight > bottom()) {
            m_doc.newPage();
            m_doc.setCurrentY(m_doc.printableRect().top());
            if (!m_lastKeys.isEmpty()) {
                m_doc.setFont(m_bold);
                const QRectF r = m_doc.printableRect();
                m_doc.drawText(QRectF(r.left(), m_doc.currentY(), r.width(), HeadingHeight),
                    m_lastKeys.join(QStringLiteral("   ")) + QStringLiteral(" (continued)"),
                    Qt::AlignLeft | Qt::AlignVCenter);
                m_doc.setCurrentY(m_doc.currentY() + HeadingHeight);
            }
            columnHeadings();
        }
        m_doc.setFont(m_body);
        double x = m_doc.printableRect().left();
        for (qsizetype i = 0; i < m_layout.columns.size(); ++i) {
            const ReportLayout::Column &c = m_layout.columns.at(i);
            const double w = m_widths.at(i);
            const double inner = innerWidth(c, w);
            // Missing cells print empty; longer text is elided to the inner width.
            m_doc.drawText(QRectF(x, m_doc.currentY(), inner, RowHeight), fitted(m_body, cells.value(i), inner),
                alignment(c.align));
            x += w;
        }
        m_doc.setCurrentY(m_doc.currentY() + RowHeight);
    }

    void columnHeadings()
    {
        room(HeadingHeight + RowHeight);
        m_doc.setFont(m_bold);
        const QRectF r = m_doc.printableRect();
        double x = r.left();
        for (qsizetype i = 0; i < m_layout.columns.size(); ++i) {
            const ReportLayout::Column &c = m_layout.columns.at(i);
            const double w = m_widths.at(i);
            const double inner = innerWidth(c, w);
            m_doc.drawText(QRectF(x, m_doc.currentY(), inner, HeadingHeight), fitted(m_bold, c.caption, inner),
                alignment(c.align));
            x += w;
        }
        const double y = m_doc.currentY() + HeadingHeight;
        // The rule runs from the left edge to the end of the last column, 40 twips above the first
        // row.
        m_doc.drawLine(r.left(), y, x, y);
        m_doc.setCurrentY(y + 40);
    }

    void noRows()
    {
        m_doc.setFont(m_body);
        const QRectF r = m_doc.printableRect();
        m_doc.drawText(QRectF(r.left(), m_doc.currentY(), r.width(), RowHeight), QStringLiteral("(no rows)"),
            Qt::AlignLeft | Qt::AlignVCenter);
        m_doc.setCurrentY(m_doc.currentY() + RowHeight);
    }

private:
    // Lowest Y a band may reach on the current page.
    double bottom() const { return m_doc.pageHeight() - m_doc.marginBottom(); }

    void room(double height)
    {
        if (m_doc.currentY() + height > bottom()) {
            m_doc.newPage();
            m_doc.setCurrentY(m_doc.printableRect().top());
        }
    }

    PrintDoc &m_doc;
    const ReportLayout &m_layout;
    QFont m_body;
    QFont m_bold;
    QFont m_title;
    QList<double> m_widths;
    QStringList m_lastKeys;
};

} // namespace

void ReportDocWriter::write(PrintDoc &doc, const ReportLayout &layout, const ReportRows &rows)
{
    // Margins are in twips: 720 at the sides and top, 900 at the bottom.
    doc.setOrientation(layout.landscape ? PrintDoc::Landscape : PrintDoc::Portrait);
    doc.setMarginLeft(720);
    doc.setMarginRight(720);
    doc.setMarginTop(720);
    doc.setMarginBottom(900);
    doc.setHeader(QString());
    doc.setFooter(QStringLiteral("|Page %d|"));
    doc.startDoc();
    // Drawing starts at the top of the printable area.
    doc.setCurrentY(doc.printableRect().top());
    Writer writer(doc, layout);
    writer.title();
    // Ungrouped reports get column headings once here; grouped ones get them from each
    // groupHeading().
    if (layout.group.isEmpty())
        writer.columnHeadings();
    // A placeholder line when there is no data; the group loop still runs.
    if (rows.rowCount() == 0)
        writer.noRows();
    for (const ReportRows::Group &group : rows.groups()) {
        // Empty keys draw no heading, so those rows follow the headings already drawn.
        writer.groupHeading(group.keys);
        for (const QStringList &cells : group.rows)
            writer.row(cells);
    }
    doc.endDoc();
}
