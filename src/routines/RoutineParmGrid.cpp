/*
 * Drives a FlexGrid as a declaration wizard's parameter grid. The constructor sets up one fixed
 * heading row and fixed column 0, addRow and deleteRow change the data rows, and parameters()
 * reads every data row back into RoutineParameter values. The grid's beforeEdit signal decides,
 * cell by cell, whether an edit may start and which drop-down it offers, from the row's data type
 * and the procedure or function style. enterCell starts editing as soon as a data cell is entered.
 */
#include "RoutineParmGrid.h"

#include "FlexGrid.h"

namespace {

// Heading texts for columns Name through Modifier2, in enum order; fixed column 0 gets no heading.
const char *const Headings[]
    = { " Parameter Name ", " Dir. ", " Data Type ", " Len ", " Prec ", " Modifiers 1 ", " Modifiers 2 " };

} // namespace

RoutineParmGrid::RoutineParmGrid(omb::FlexGrid *grid, RoutineTypeText::Style style, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_style(style)
{
    m_grid->setCols(ColumnCount);
    m_grid->setRows(1);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    // Headings[c - Name] maps column 1 to index 0.
    for (int c = Name; c < ColumnCount; ++c)
        m_grid->setTextMatrix(0, c, QString::fromLatin1(Headings[c - Name]));
    m_grid->setEditable(true);
    m_grid->autoSize(0, ColumnCount - 1);
    connect(m_grid, &omb::FlexGrid::beforeEdit, this, &RoutineParmGrid::beforeEdit);
    connect(m_grid, &omb::FlexGrid::enterCell, this, &RoutineParmGrid::enterCell);
}

void RoutineParmGrid::addRow()
{
    const int count = m_grid->rows();
    // Eight values, one per column from fixed column 0 to Modifier2. With only the heading row,
    // count is 1, so the first new row is named P1.
    const int row = m_grid->addRow({ QString(), QStringLiteral("P%1").arg(count),
        m_style == RoutineTypeText::Style::Function ? QStringLiteral("IN") : QStringLiteral("INOUT"),
        QStringLiteral("INTEGER"), QString(), QString(), QString(), QString() });
    m_grid->setRow(row);
    m_grid->setCol(Name);
    m_grid->setFocus();
    m_grid->editCell(row, Name);
}

void RoutineParmGrid::deleteRow()
{
    const int row = m_grid->row();
    // A current row in the heading or past the last row removes nothing.
    if (row < m_grid->fixedRows() || row >= m_grid->rows())
        return;
    // An open editor is finished before the row it edits is removed.
    if (m_grid->isEditing())
        m_grid->finishEditing(false);
    m_grid->removeItem(row);
}

QList<RoutineParameter> RoutineParmGrid::parameters() const
{
    QList<RoutineParameter> out;
    for (int r = m_grid->fixedRows(); r < m_grid->rows(); ++r) {
        out << RoutineParameter { m_grid->textMatrix(r, Name), m_grid->textMatrix(r, Direction),
            m_grid->textMatrix(r, DataType), m_grid->textMatrix(r, Length), m_grid->textMatrix(r, Precision),
            m_grid->textMatrix(r, Modifier1), m_grid->textMatrix(r, Modifier2) };
    }
    return out;
}

void RoutineParmGrid::enterCell()
{
    const int row = m_grid->row();
    // Column 0 and the heading row never open an editor, and no second edit starts while one is
    // open.
    if (row >= m_grid->fixedRows() && m_grid->col() >= Name && !m_grid->isEditing())
        m_grid->editCell();
}

void RoutineParmGrid::beforeEdit(int row, int col, bool *cancel)
{
    if (row < m_grid->fixedRows())
        return;
    const QString type = m_grid->textMatrix(row, DataType);
    auto fillEmpty = [&](const QString &value) {
        if (m_grid->textMatrix(row, col).isEmpty())
            m_grid->setTextMatrix(row, col, value);
    };
    // The drop-down is cleared first so a list set for another column does not carry over; only
    // Direction, DataType and Modifier1 set a new one.
    m_grid->setComboList(QString());
    switch (col) {
    case Name:
        break;
    case Direction:
        // Function parameters are forced to IN and the edit is refused.
        if (m_style == RoutineTypeText::Style::Function) {
            m_grid->setTextMatrix(row, col, QStringLiteral("IN"));
            *cancel = true;
            return;
        }
        fillEmpty(QStringLiteral("INOUT"));
        m_grid->setComboList(QStringLiteral("IN|OUT|INOUT"));
        break;
    case DataType:
        fillEmpty(QStringLiteral("CHAR"));
        m_grid->setComboList(RoutineTypeText::dataTypeList());
        break;
    case Length:
        *cancel = !RoutineTypeText::lengthEditable(type);
        break;
    case Precision:
        *cancel = !RoutineTypeText::precisionEditable(type);
        break;
    case Modifier1: {
        // No choices means the type takes no modifier, e.g. DECIMAL or INTEGER, so the cell stays
        // closed.
        const QStringList choices = RoutineTypeText::modifierChoices(type);
        if (choices.isEmpty()) {
            *cancel = true;
            return;
        }
        fillEmpty(choices.first());
        QString list = choices.join(QLatin1Char('|'));
        // Function graphic types also take a CCSID typed in.
        if (m_style == RoutineTypeText::Style::Function
            && RoutineTypeText::group(type) == RoutineTypeText::Group::Graphic)
            list.prepend(QLatin1Char('|'));
        m_grid->setComboList(list);
        break;
    }
    case Modifier2:
        // For procedures, Modifiers 2 holds the CCSID number and opens only when Modifiers 1 is
        // CCSID; for functions it is always open.
        if (m_style == RoutineTypeText::Style::Procedure)
            *cancel = m_grid->textMatrix(row, Modifier1) != QLatin1String("CCSID");
        break;
    default:
        *cancel = true;
        break;
    }
}
