/*
 * Runs the grid's cell editing. edit wraps the view's edit so beforeEdit can veto it and the
 * edited cell is recorded, and closeEditor clears that record. commitEdit, called from the
 * delegate, passes the text through validateEdit before storing it and emitting afterEdit.
 * editCell opens an editor from code, even on a non-editable grid through a forced edit cell;
 * finishEditing ends an open edit with or without committing.
 */
#include "FlexGrid.h"

#include "FlexGridDelegate.h"

#include <QApplication>
#include <algorithm>

namespace omb {

using namespace flex;

// ---------------------------------------------------------------- editing

void FlexGrid::setEditable(bool on)
{
    m_model->setEditable(on);
    // When editing is on, typing any key also starts an edit; when it is off, no trigger opens an
    // editor.
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

QString FlexGrid::effectiveComboList(int row, int col) const
{
    return m_comboList.isEmpty() ? m_model->colComboList(col) : m_comboList;
}

bool FlexGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Invalid indexes, and calls made while an editor is open, go straight to the view without a
    // beforeEdit notice.
    if (!index.isValid() || state() == EditingState)
        return QTableView::edit(index, trigger, event);
    const bool checkCell = index.flags() & Qt::ItemIsUserCheckable;
    // Check cells never open an editor here; toggleCheck changes them. beforeEdit fires only when
    // the view would really edit.
    const bool wouldEdit = (index.flags() & Qt::ItemIsEditable) && !checkCell
        && (trigger == AllEditTriggers || (editTriggers() & trigger));
    if (!wouldEdit)
        return QTableView::edit(index, trigger, event);
    const int r = m_model->gridRow(index);
    const int c = index.column();
    bool cancel = false;
    emit beforeEdit(r, c, &cancel);
    if (cancel) {
        // m_comboList is cleared on every path that ends without an editor, so a list set for one
        // edit does not carry into the next.
        m_comboList.clear();
        return false;
    }
    m_editRow = r;
    m_editCol = c;
    const bool started = QTableView::edit(index, trigger, event);
    if (!started) {
        m_editRow = m_editCol = -1;
        m_comboList.clear();
    }
    return started;
}

void FlexGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // Cleanup runs when the closed editor is the tracked one or no edit remains. It also drops the
    // forced edit cell set by editCell.
    if (editor == m_editor || state() != EditingState) {
        m_editor = nullptr;
        m_editRow = m_editCol = -1;
        m_comboList.clear();
        m_model->setForcedEditCell(-1, -1);
    }
}

bool FlexGrid::editCell(int row, int col)
{
    if (row >= 0)
        m_model->select(row, col >= 0 ? col : m_model->col());
    const int r = m_model->row();
    const int c = m_model->col();
    if (r < fixedRows() || c < 0)
        return false;
    // On a non-editable grid, this one cell is forced editable in the model. The force is undone
    // if no editor opens.
    if (!editable())
        m_model->setForcedEditCell(r, c);
    setFocus();
    // AllEditTriggers bypasses the trigger setting, so the edit is attempted regardless of
    // setEditable.
    const bool started = edit(m_model->indexOf(r, c), AllEditTriggers, nullptr);
    if (!started)
        m_model->setForcedEditCell(-1, -1);
    return started;
}

bool FlexGrid::isEditing() const
{
    return state() == EditingState && m_editor;
}

QString FlexGrid::editText() const
{
    return m_editor ? FlexGridDelegate::editorText(m_editor) : QString();
}

void FlexGrid::setEditText(const QString &text)
{
    if (m_editor)
        FlexGridDelegate::setEditorText(m_editor, text);
}

void FlexGrid::finishEditing(bool commit)
{
    QWidget *editor = m_editor;
    if (!editor)
        return;
    if (commit)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool FlexGrid::commitEdit(int row, int col, const QString &text)
{
    bool cancel = false;
    QString t = text;
    // Handlers may cancel the edit or rewrite t, and the rewritten text is what gets stored.
    emit validateEdit(row, col, &cancel, &t);
    if (cancel)
        return false;
    m_model->setTextMatrix(row, col, t);
    emit afterEdit(row, col);
    return true;
}

bool FlexGrid::toggleCheck(int row, int col)
{
    const QModelIndex idx = m_model->indexOf(row, col);
    // Refuses unless the cell is a check cell and both the grid and its column are editable.
    if (!idx.isValid() || !(idx.flags() & Qt::ItemIsUserCheckable) || !editable() || !m_model->colEditable(col))
        return false;
    bool cancel = false;
    emit beforeEdit(row, col, &cancel);
    if (cancel)
        return false;
    // Any state other than Checked becomes Checked.
    const bool on = idx.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_model->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    emit afterEdit(row, col);
    return true;
}

} // namespace omb
