/*
 * Turns a laid-out report into file bytes in several formats. The text, HTML, paged HTML and
 * drill-down HTML writers walk the ReportRows groups in order, emitting each group's key line
 * before its rows, while pagedFile instead serializes the pages of a PrintDoc already laid out.
 * Shared helpers build fixed-width text lines, escaped HTML headings and rows, and the group
 * caption line. Each writer encodes its result as UTF-8, and all but pagedFile write a "(no rows)"
 * marker when there is nothing to show.
 */
#include "ReportFileWriter.h"

#include "PrintDoc.h"
#include "ReportLayout.h"
#include "ReportRows.h"

#include <QStringList>

namespace {

int textWidth(const ReportLayout::Column &c)
{
    // Converts the layout width at 120 per character with a floor of 4: 1440 gives 12 characters,
    // and 240 gives 2, which is raised to 4.
    return qMax(4, c.width / 120);
}

QString oneLine(const QString &text)
{
    // Both newline and carriage return become spaces, so a multi-line value cannot break the
    // fixed-width grid; a CR LF pair becomes two spaces.
    QString t = text;
    return t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

QString fit(const QString &text, int width, ReportLayout::Align align)
{
    const QString t = oneLine(text);
    // Right pads on the left, while Left and Center both pad on the right. Neither call truncates,
    // so a longer text runs past width.
    return align == ReportLayout::Right ? t.rightJustified(width) : t.leftJustified(width);
}

// A text report cuts nothing: each column is as wide as its layout width, its
// caption or its longest value, whichever is widest.
QList<int> textWidths(const ReportLayout &layout, const ReportRows &rows)
{
    QList<int> widths;
    for (const ReportLayout::Column &c : layout.columns)
        widths.append(qMax(textWidth(c), int(c.caption.size())));
    // Widths has one entry per layout column, so extra cells in a row are ignored. Each value is
    // measured after oneLine, so its length matches what fit prints.
    for (const ReportRows::Group &group : rows.groups())
        for (const QStringList &row : group.rows)
            for (qsizetype i = 0; i < widths.size() && i < row.size(); ++i)
                widths[i] = qMax(widths[i], int(oneLine(row.at(i)).size()));
    return widths;
}

QString textLine(const ReportLayout &layout, const QList<int> &widths, const QStringList &cells)
{
    QStringList parts;
    // Loops over the layout's columns, not the cells: a short cell list yields empty strings
    // padded to their width.
    for (qsizetype i = 0; i < layout.columns.size(); ++i)
        parts.append(fit(cells.value(i), widths.value(i), layout.columns.at(i).align));
    QString line = parts.join(QLatin1Char(' '));
    // Trailing padding, such as that of a left-aligned last column or empty trailing cells, is
    // trimmed, so each line ends at its last visible character.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

QStringList captions(const ReportLayout &layout)
{
    QStringList c;
    for (const ReportLayout::Column &col : layout.columns)
        c.append(col.caption);
    return c;
}

QString groupText(const ReportLayout &layout, const QStringList &keys)
{
    QStringList parts;
    // Pairs each key with its group field's caption, stopping at the shorter list, and separates
    // the pairs with three spaces, e.g. "Region: East   Year: 2020".
    for (qsizetype i = 0; i < keys.size() && i < layout.group.size(); ++i)
        parts.append(layout.group.at(i).caption + QStringLiteral(": ") + keys.at(i));
    return parts.join(QStringLiteral("   "));
}

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString htmlHead(const ReportLayout &layout)
{
    // The title is escaped into both the title element and the h1. pagedHtml relies on the
    // "</style>" tag in this head to add its page rules.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + esc(layout.title)
        + QStringLiteral("</title>\n<style>body{font-family:sans-serif;font-size:10pt}"
                         "table{border-collapse:collapse}th,td{padding:1px 6px;text-align:left}"
                         "th{border-bottom:1px solid #000}td.r,th.r{text-align:right}"
                         "h2{font-size:11pt;margin:12px 0 2px 0}</style></head>\n<body>\n<h1>")
        + esc(layout.title) + QStringLiteral("</h1>\n");
}

QString htmlHeadings(const ReportLayout &layout)
{
    QString s = QStringLiteral("<tr>");
    for (const ReportLayout::Column &c : layout.columns)
        s += (c.align == ReportLayout::Right ? QStringLiteral("<th class=\"r\">") : QStringLiteral("<th>"))
            + esc(c.caption) + QStringLiteral("</th>");
    return s + QStringLiteral("</tr>\n");
}

QString htmlRow(const ReportLayout &layout, const QStringList &cells)
{
    QString s = QStringLiteral("<tr>");
    for (qsizetype i = 0; i < layout.columns.size(); ++i)
        s += (layout.columns.at(i).align == ReportLayout::Right ? QStringLiteral("<td class=\"r\">")
                                                                : QStringLiteral("<td>"))
            + esc(cells.value(i)) + QStringLiteral("</td>");
    return s + QStringLiteral("</tr>\n");
}

QString htmlGroup(const ReportLayout &layout, const ReportRows::Group &group)
{
    QString s;
    // A group without keys, as in a layout without a group band, gets only its table and no
    // heading.
    if (!group.keys.isEmpty())
        s += QStringLiteral("<h2>") + esc(groupText(layout, group.keys)) + QStringLiteral("</h2>\n");
    s += QStringLiteral("<table>\n") + htmlHeadings(layout);
    for (const QStringList &row : group.rows)
        s += htmlRow(layout, row);
    return s + QStringLiteral("</table>\n");
}

} // namespace

QByteArray ReportFileWriter::text(const ReportLayout &layout, const ReportRows &rows)
{
    // The title is underlined with '=' to its own length, so a 5-character title gets five of
    // them.
    QString out = layout.title + QLatin1Char('\n') + QString(layout.title.size(), QLatin1Char('=')) + QLatin1Char('\n');
    const QList<int> widths = textWidths(layout, rows);
    const QString headings = textLine(layout, widths, captions(layout));
    // The rule is as long as the trimmed heading line.
    const QString rule(headings.size(), QLatin1Char('-'));
    // Without a group band the headings print once at the top; with one, each group repeats them
    // under its key line below.
    if (layout.group.isEmpty())
        out += QLatin1Char('\n') + headings + QLatin1Char('\n') + rule + QLatin1Char('\n');
    for (const ReportRows::Group &group : rows.groups()) {
        if (!group.keys.isEmpty())
            out += QLatin1Char('\n') + groupText(layout, group.keys) + QLatin1Char('\n') + headings + QLatin1Char('\n')
                + rule + QLatin1Char('\n');
        for (const QStringList &row : group.rows)
            out += textLine(layout, widths, row) + QLatin1Char('\n');
    }
    // The marker follows the title and, for an ungrouped layout, the headings.
    if (rows.rowCount() == 0)
        out += QStringLiteral("(no rows)\n");
    return out.toUtf8();
}

QByteArray ReportFileWriter::html(const ReportLayout &layout, const ReportRows &rows)
{
    QString out = htmlHead(layout);
    // add starts a group for every first row, so zero rows means no groups, and this headings-only
    // table is the body's only table.
    if (rows.rowCount() == 0)
        out += QStringLiteral("<table>\n") + htmlHeadings(layout) + QStringLiteral("</table>\n<p>(no rows)</p>\n");
    for (const ReportRows::Group &group : rows.groups())
        out += htmlGroup(layout, group);
    return (out + QStringLiteral("</body></html>\n")).toUtf8();
}

QByteArray ReportFileWriter::pagedHtml(const ReportLayout &layout, const ReportRows &rows, int rowsPerPage)
{
    // Pages of rows in one file, each a section with links to its neighbours,
    // printed one per sheet.
    QList<QString> pages;
    QString page;
    int inPage = 0;
    QStringList lastKeys;
    bool tableOpen = false;
    // Closes an open table, stores the page and resets the count, so the next row opens a fresh
    // table with headings.
    auto closePage = [&] {
        if (tableOpen)
            page += QStringLiteral("</table>\n");
        tableOpen = false;
        pages.append(page);
        page.clear();
        inPage = 0;
    };
    for (const ReportRows::Group &group : rows.groups()) {
        bool newGroup = true;
        for (const QStringList &row : group.rows) {
            // A page closes just before the row that would pass rowsPerPage: with 50 per page, row
            // 51 starts page 2, and no empty page is left at the end.
            if (inPage == rowsPerPage)
                closePage();
            // A table opens at each group's first row and at the top of each new page; a group
            // split across pages repeats its heading, marked " (continued)".
            if (newGroup || !tableOpen) {
                if (tableOpen)
                    page += QStringLiteral("</table>\n");
                if (!group.keys.isEmpty())
                    page += QStringLiteral("<h2>") + esc(groupText(layout, group.keys))
                        + (newGroup ? QString() : QStringLiteral(" (continued)")) + QStringLiteral("</h2>\n");
                page += QStringLiteral("<table>\n") + htmlHeadings(layout);
                tableOpen = true;
                newGroup = false;
            }
            page += htmlRow(layout, row);
            ++inPage;
        }
    }
    // The last partial page is kept; when there were no rows at all, one page holding "(no rows)"
    // is made, so the file always has a page.
    if (inPage > 0 || pages.isEmpty()) {
        if (inPage == 0)
            page += QStringLiteral("<p>(no rows)</p>\n");
        closePage();
    }
    QString out = htmlHead(layout);
    // The page-break rule is spliced into htmlHead's style block instead of writing a second head.
    out.replace(
        QStringLiteral("</style>"), QStringLiteral("section{page-break-after:always}nav{margin:6px 0}</style>"));
    const qsizetype n = pages.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Section ids are 1-based: on page 2 of 3, Previous links to #page1 and Next to #page3.
        out += QStringLiteral("<section id=\"page%1\">\n<nav>Page %1 of %2").arg(i + 1).arg(n);
        if (i > 0)
            out += QStringLiteral(" <a href=\"#page%1\">Previous</a>").arg(i);
        if (i + 1 < n)
            out += QStringLiteral(" <a href=\"#page%1\">Next</a>").arg(i + 2);
        out += QStringLiteral("</nav>\n") + pages.at(i) + QStringLiteral("</section>\n");
    }
    return (out + QStringLiteral("</body></html>\n")).toUtf8();
}

QByteArray ReportFileWriter::drillDownHtml(const ReportLayout &layout, const ReportRows &rows)
{
    QString out = htmlHead(layout);
    if (rows.rowCount() == 0)
        out += QStringLiteral("<p>(no rows)</p>\n");
    for (const ReportRows::Group &group : rows.groups()) {
        // Without group keys the summary falls back to the report title, and every summary shows
        // its row count, e.g. "Region: East (12 rows)".
        const QString summary = group.keys.isEmpty() ? layout.title : groupText(layout, group.keys);
        out += QStringLiteral("<details><summary>") + esc(summary)
            + QStringLiteral(" (%1 rows)</summary>\n").arg(group.rows.size());
        out += QStringLiteral("<table>\n") + htmlHeadings(layout);
        for (const QStringList &row : group.rows)
            out += htmlRow(layout, row);
        out += QStringLiteral("</table></details>\n");
    }
    return (out + QStringLiteral("</body></html>\n")).toUtf8();
}

QByteArray ReportFileWriter::pagedFile(const ReportLayout &layout, const PrintDoc &doc)
{
    // A header line and the title, then for each page from 1 to pageCount a form feed, "PAGE n"
    // and that page's text.
    QString out = QStringLiteral("OMBRIX PAGED REPORT 1\n") + layout.title + QLatin1Char('\n');
    for (int p = 1; p <= doc.pageCount(); ++p)
        out += QStringLiteral("\fPAGE %1\n").arg(p) + doc.pageText(p) + QLatin1Char('\n');
    return out.toUtf8();
}
