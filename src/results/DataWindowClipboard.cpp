/*
 * Connects the result window's Edit items and its Copy toolbar button to the handlers, and filters
 * the grid's key events so the copy shortcut copies the whole selection. Copy and the HTML copy
 * read the grid's selection, put in order by selection(), and write it to the clipboard through
 * copyText or htmlTable. Cut and Paste work instead on whichever text control has focus, found
 * through activeText. The grid must exist when the object is built, because the constructor
 * installs the filter on it.
 */
#include "DataWindowClipboard.h"

#include "DataWindow.h"
#include "FlexGrid.h"
#include <ombRuntime/UserPrompt.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace {

// The focused text control's selected text, and a way to replace it; nothing
// for a control without text.
struct ActiveText
{
    // Empty when nothing is selected or when focus is not on one of the supported text controls.
    QString selected;
    // Inserts text over the current selection; it is left empty for an unsupported widget, and
    // callers test it before calling.
    std::function<void(const QString &)> replace;
};

// QPlainTextEdit is not a QTextEdit subclass, so each class needs its own cast. A text cursor's
// selectedText marks line ends with the Unicode paragraph separator, not with newlines, and Cut
// copies it that way.
ActiveText activeText()
{
    QWidget *w = QApplication::focusWidget();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return { e->selectedText(), [e](const QString &t) { e->insert(t); } };
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return { e->textCursor().selectedText(), [e](const QString &t) { e->insertPlainText(t); } };
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return { e->textCursor().selectedText(), [e](const QString &t) { e->insertPlainText(t); } };
    return {};
}

} // namespace

DataWindowClipboard::DataWindowClipboard(DataWindow &window)
    : m_window(window)
{
    // bindItem skips a null action, so a name that has no item is simply not wired; otherwise it
    // enables the item and connects triggered.
    auto bind = [&window](QAction *a, std::function<void()> action) { window.bindItem(a, std::move(action)); };
    bind(window.menuAction(QStringLiteral("mnuEditCopy")), [this] { mnuEditCopy_Click(); });
    bind(window.menuAction(QStringLiteral("mnuEditCut")), [this] { mnuEditCut_Click(); });
    bind(window.menuAction(QStringLiteral("mnuEditPaste")), [this] { mnuEditPaste_Click(); });
    bind(window.menuAction(QStringLiteral("mnuEditSelectAll")), [this] { mnuEditSelectAll_Click(); });
    bind(window.menuAction(QStringLiteral("mnuEditHTMLCopy")), [this] { mnuEditHTMLCopy_Click(); });
    bind(window.toolbarButton(QStringLiteral("Copy")), [this] { mnuEditCopy_Click(); });
    // From here on every event for the grid passes through eventFilter before the grid sees it.
    window.grid()->installEventFilter(this);
}

// Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a shortcut.
// The copy runs only on the KeyPress, so one keystroke copies once.
bool DataWindowClipboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.grid()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                mnuEditCopy_Click();
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// grid.row/col is one corner of the selection and rowSel/colSel the other. For example, row 5,
// rowSel 2, col 3, colSel 1 gives rows 2..5 and cols 1..3.
omb::FlexCellRange DataWindowClipboard::selection(const omb::FlexGrid &grid)
{
    return { std::min(grid.row(), grid.rowSel()), std::min(grid.col(), grid.colSel()),
        std::max(grid.row(), grid.rowSel()), std::max(grid.col(), grid.colSel()) };
}

void DataWindowClipboard::mnuEditCopy_Click()
{
    const omb::FlexGrid &grid = *m_window.grid();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Clearing first means no earlier format, such as the HTML copy's text/html, stays beside the
    // new text.
    clipboard->clear();
    clipboard->setText(copyText(grid, selection(grid)));
}

QString DataWindowClipboard::copyText(const omb::FlexGrid &grid, const omb::FlexCellRange &range)
{
    // A negative start corner means nothing is selected, and the result is an empty string.
    if (range.row1 < 0 || range.col1 < 0)
        return QString();
    // The end is clamped to the last row and column, so an oversized range reads no cells outside
    // the grid.
    const int r2 = std::min(range.row2, grid.rows() - 1);
    const int c2 = std::min(range.col2, grid.cols() - 1);
    QString out;
    // Two rows and two columns a,b / c,d give "a\tb\r\nc\td", with no trailing line break.
    for (int r = range.row1; r <= r2; ++r) {
        if (r > range.row1)
            out += QLatin1String("\r\n");
        for (int c = range.col1; c <= c2; ++c) {
            if (c > range.col1)
                out += QLatin1Char('\t');
            const QString text = grid.textMatrix(r, c);
            // `say "hi"` stays as it is because the quote is not its first character; `"x"` is
            // written as `"""x"""`.
            const bool quote = text.startsWith(QLatin1Char('"')) || text.contains(QLatin1Char('\t'))
                || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
            if (quote) {
                out += QLatin1Char('"');
                out += QString(text).replace(QLatin1String("\""), QLatin1String("\"\""));
                out += QLatin1Char('"');
            } else {
                out += text;
            }
        }
    }
    return out;
}

void DataWindowClipboard::mnuEditCut_Click()
{
    ActiveText text = activeText();
    // With no text control, or with an empty selection, the clipboard is left untouched.
    if (!text.replace || text.selected.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text.selected);
    // Inserting an empty string erases the selected text.
    text.replace(QString());
}

void DataWindowClipboard::mnuEditPaste_Click()
{
    ActiveText text = activeText();
    // Inserting the clipboard text replaces any selection, or adds the text at the cursor.
    if (text.replace)
        text.replace(QGuiApplication::clipboard()->text());
}

void DataWindowClipboard::mnuEditSelectAll_Click()
{
    omb::FlexGrid &grid = *m_window.grid();
    grid.select(0, 0, grid.rows() - 1, grid.cols() - 1);
}

QString DataWindowClipboard::htmlTable(const omb::FlexGrid &grid, const omb::FlexCellRange &range)
{
    const QLatin1String crlf("\r\n");
    // rows and cols only size the reservation: about 24 characters per cell, counting the heading
    // row, plus 64.
    const int rows = range.row2 - range.row1 + 1;
    const int cols = range.col2 - range.col1 + 1;
    QString out;
    out.reserve(qsizetype(rows + 1) * cols * 24 + 64);
    out += QLatin1String("<table><tr>");
    out += crlf;
    // Headings always come from row 0 over the selected columns, so a range starting at row 0
    // shows that row both as the headings and as the first data row.
    for (int c = range.col1; c <= range.col2; ++c) {
        out += QLatin1String("<th>");
        out += grid.textMatrix(0, c).toHtmlEscaped();
        out += QLatin1String("</th>");
        out += crlf;
    }
    out += QLatin1String("</tr>");
    out += crlf;
    for (int r = range.row1; r <= range.row2; ++r) {
        out += QLatin1String("<tr>");
        out += crlf;
        for (int c = range.col1; c <= range.col2; ++c) {
            out += QLatin1String("<td>");
            out += grid.textMatrix(r, c).toHtmlEscaped();
            out += QLatin1String("</td>");
            out += crlf;
        }
        out += QLatin1String("</tr>");
        out += crlf;
    }
    out += QLatin1String("</table>");
    return out;
}

void DataWindowClipboard::mnuEditHTMLCopy_Click()
{
    const omb::FlexGrid &grid = *m_window.grid();
    const omb::FlexCellRange range = selection(grid);
    // A single cell makes no table, so the user is told and nothing is copied.
    if (range.isSingleCell()) {
        UserPrompt::current().ask({ .text = QStringLiteral("Only one column is selected, you should select multiple "
                                                           "records/columns in order to use this function") });
        return;
    }
    const QString table = htmlTable(grid, range);
    // As text/html a spreadsheet or a word processor pastes a table; the markup
    // as plain text serves editors, as the command always did.
    auto *data = new QMimeData;
    data->setHtml(table);
    data->setText(table);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
    UserPrompt::current().ask({ .text = QStringLiteral("Data pasted to windows clipboard!") });
}
