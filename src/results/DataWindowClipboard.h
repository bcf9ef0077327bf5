#pragma once
#include <QObject>
#include <QString>

class DataWindow;
namespace omb {
class FlexGrid;
struct FlexCellRange;
}

// The result window's Edit commands: the selected cells to the clipboard as
// text (Copy, Ctrl+C and the "Copy" key alike) or as an HTML table (text/html,
// with the markup as plain text beside it for editors),
// Select All with the headings, and Cut and Paste for the window's active text
// control.
class DataWindowClipboard : public QObject
{
    Q_OBJECT
public:
    explicit DataWindowClipboard(DataWindow &window);

    void mnuEditCopy_Click();
    void mnuEditCut_Click();
    void mnuEditPaste_Click();
    void mnuEditSelectAll_Click();
    void mnuEditHTMLCopy_Click();

    // The cells of the block as text for the clipboard: cells separated by TAB,
    // rows by CR LF, which spreadsheets and editors on every system read. A cell
    // holding a TAB, a line break or a leading double quote is quoted as
    // spreadsheets write it ("a ""b"""), so that it stays one cell.
    static QString copyText(const omb::FlexGrid &grid, const omb::FlexCellRange &range);
    // The cells of the block as an HTML table: a heading row from row 0, then
    // one row per grid row; cell texts are escaped, so "<" and "&" show as text.
    static QString htmlTable(const omb::FlexGrid &grid, const omb::FlexCellRange &range);
    // The selection with its corners in order, whichever way it was dragged.
    static omb::FlexCellRange selection(const omb::FlexGrid &grid);

protected:
    // Ctrl+C in the grid copies the selection, not only the current cell as the view would.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataWindow &m_window;
};
