/*
 * Turns a block of the model's cells into TAB/CR text or an HTML table, and writes pasted TAB/CR
 * text back into the cell store starting at the selection's top-left cell. The readers take texts
 * from the model's store. The writer edits the store directly and then reports one changed block
 * to the model.
 */
#include "FlexGridClipboard.h"

#include "FlexGridModel.h"

#include <QStringList>
#include <algorithm>

namespace omb {

FlexGridClipboard::FlexGridClipboard(FlexGridModel &model)
    : m_model(model)
{
}

QString FlexGridClipboard::clipText(const FlexCellRange &range) const
{
    const FlexCellStore &store = m_model.store();
    if (!range.isValid())
        return QString();
    QString out;
    // The end row and column are clamped to the last existing ones, so a range of rows 0..99 on a
    // 10-row grid yields 10 lines.
    const int r2 = std::min(range.row2, m_model.rows() - 1);
    const int c2 = std::min(range.col2, m_model.cols() - 1);
    for (int r = range.row1; r <= r2; ++r) {
        // Separators go only between rows and cells, never after the last: a 2x2 block gives
        // "a\tb\rc\td".
        if (r > range.row1)
            out += QLatin1Char('\r');
        for (int c = range.col1; c <= c2; ++c) {
            if (c > range.col1)
                out += QLatin1Char('\t');
            out += store.text(r, c);
        }
    }
    return out;
}

void FlexGridClipboard::setClip(const QString &text)
{
    FlexCellStore &store = m_model.m_store;
    const FlexCellRange s = m_model.selection();
    if (s.row1 < 0 || s.col1 < 0)
        return;
    QString t = text;
    // CRLF is replaced first, then any lone LF, so every line break becomes one CR. Doing LF first
    // would turn each CRLF into two breaks and add an empty row.
    t.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\r'));
    int lastRow = s.row1, lastCol = s.col1;
    // Lines and cells that fall past the grid's last row or column are dropped; no rows or columns
    // are added.
    for (int i = 0; i < lines.size() && s.row1 + i < m_model.rows(); ++i) {
        // A trailing break leaves an empty last piece, which is skipped unless it is the only
        // line. So "x\r" pastes one row, while an empty text still writes one empty cell.
        if (i == lines.size() - 1 && lines[i].isEmpty() && i > 0)
            break;
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && s.col1 + j < m_model.cols(); ++j) {
            store.setText(s.row1 + i, s.col1 + j, cells[j]);
            lastCol = std::max(lastCol, s.col1 + j);
        }
        lastRow = s.row1 + i;
    }
    // lastRow and lastCol track the furthest cell written, so the change notice covers just the
    // pasted block.
    m_model.cellsChanged(s.row1, s.col1, lastRow, lastCol);
}

QString FlexGridClipboard::htmlTable(const FlexCellRange &range) const
{
    const FlexCellStore &store = m_model.store();
    if (!range.isValid())
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("<table><tr>") + crlf;
    for (int c = range.col1; c <= range.col2; ++c)
        out += QStringLiteral("<th>") + store.text(0, c) + QStringLiteral("</th>") + crlf;
    out += QStringLiteral("</tr>") + crlf;
    for (int r = range.row1; r <= range.row2; ++r) {
        out += QStringLiteral("<tr>") + crlf;
        for (int c = range.col1; c <= range.col2; ++c)
            out += QStringLiteral("<td>") + store.text(r, c) + QStringLiteral("</td>") + crlf;
        out += QStringLiteral("</tr>") + crlf;
    }
    out += QStringLiteral("</table>");
    return out;
}

} // namespace omb
