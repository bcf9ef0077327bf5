#include "frmQWChooseColumns.h"

#include "FlexGrid.h"
#include "QWCriterion.h"
#include "QWGrids.h"
#include "QWMessages.h"
#include "ShellUtilities.h"
#include "frmQWCreateExpression.h"

#include <ombODBC400/odbcstmt.h>
#include <ombQueryWizard/ombQueryWizard.h>
#include <ombRuntime/OmbError.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kExpressions = QStringLiteral("_Expressions");
const QString kSortList = QStringLiteral(" |Ascending|Descending");
const QString kGroupList = QStringLiteral(" |Group By|Sum|Min|Max|Avg|Count|Count Distinct|Std Dev|Variance");

int groupFromText(const QString &text)
{
    static const QList<std::pair<QString, int>> items = { { QStringLiteral(" "), 0 }, { QStringLiteral(""), 0 },
        { QStringLiteral("Group By"), 1 }, { QStringLiteral("Sum"), 2 }, { QStringLiteral("Min"), 4 },
        { QStringLiteral("Max"), 5 }, { QStringLiteral("Avg"), 9 }, { QStringLiteral("Average"), 9 },
        { QStringLiteral("Count"), 7 }, { QStringLiteral("Count Distinct"), 8 }, { QStringLiteral("Std Dev"), 3 },
        { QStringLiteral("Variance"), 6 } };
    for (const auto &[t, v] : items)
        if (t == text)
            return v;
    return -1;
}

} // namespace

frmQWChooseColumns::frmQWChooseColumns(QWidget *parent)
    : QWPage(parent)
{
    setObjectName(QStringLiteral("frmQWChooseColumns"));
    setWindowTitle(tr("Ombrix Query Wizard: Pick Columns and Criteria"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Available Columns"), this));
    m_available = new omb::FlexGrid(this);
    m_available->setObjectName(QStringLiteral("tb1Cols"));
    QWGrids::setupColumnList(*m_available);
    m_available->setSelectionMode(omb::flex::SelectionListBox);
    left->addWidget(m_available, 1);
    left->addWidget(new QLabel(tr("Selected Columns/Expressions"), this));
    m_selected = new omb::FlexGrid(this);
    m_selected->setObjectName(QStringLiteral("fgSelectedCols"));
    m_selected->setRows(8);
    m_selected->setCols(1);
    m_selected->setFixedRows(1);
    m_selected->setFixedCols(1);
    m_selected->setColWidth(0, 1515);
    m_selected->setRowHeight(0, 100);
    const char *headings[] = { "", "Field/Expression", "Alias", "Show", "Sort", "Grouping/Sum", "Criteria", "or:" };
    for (int r = 0; r < 8; ++r)
        m_selected->setTextMatrix(r, 0, QString::fromLatin1(headings[r]));
    m_selected->setEditable(true);
    m_selected->setExplorerBar(omb::flex::ExplorerMove);
    ApplyGridColors(*m_selected);
    left->addWidget(m_selected, 1);
    outer->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    connect(addButton(right, "cmdAddAll", tr("&Add All"), tr("Add All Unselected Columns to Selected Columns")),
        &QPushButton::clicked, this, &frmQWChooseColumns::addAll);
    connect(addButton(
                right, "cmdAddTable", tr("Add &Table"), tr("Add All Unselected Columns from Currently Selected Table")),
        &QPushButton::clicked, this, &frmQWChooseColumns::addTable);
    connect(addButton(right, "cmdAddSelected", tr("Add &Selected"), tr("Add All Selected Columns")),
        &QPushButton::clicked, this, &frmQWChooseColumns::addSelected);
    connect(addButton(right, "cmdCreateExpression", tr("&Create Expression"), QString()), &QPushButton::clicked, this,
        &frmQWChooseColumns::createExpression);
    connect(addButton(right, "cmdEditExpression", tr("&Edit Expression"), QString()), &QPushButton::clicked, this,
        &frmQWChooseColumns::editExpression);
    m_group = new QCheckBox(tr("Group Query?"), this);
    m_group->setObjectName(QStringLiteral("cbGroupQuery"));
    right->addWidget(m_group);
    connect(m_group, &QCheckBox::toggled, this, &frmQWChooseColumns::groupQueryChanged);
    connect(addButton(right, "cmdRemove", tr("&Remove"), tr("Remove Selected Column from Selected Columns")),
        &QPushButton::clicked, this, &frmQWChooseColumns::removeColumn);
    connect(addButton(right, "cmdNext", tr("&Generate SQL"), QString()), &QPushButton::clicked, this,
        &frmQWChooseColumns::generate);
    connect(addButton(right, "cmdClose", tr("&Close Window"), QString()), &QPushButton::clicked, this, &QWidget::close);
    right->addStretch(1);
    connect(addButton(right, "cmdPrevious", tr("&Previous"), QString()), &QPushButton::clicked, this, [this] {
        setLeaving(true);
        emit PrevButton();
    });
    outer->addLayout(right);

    connect(m_available, &omb::FlexGrid::dblClick, this, [this] {
        const int row = m_available->row();
        if (row >= 1 && row < m_available->rows())
            addRow(row);
    });
    connect(m_selected, &omb::FlexGrid::beforeEdit, this, &frmQWChooseColumns::beforeEdit);
    connect(m_selected, &omb::FlexGrid::validateEdit, this, &frmQWChooseColumns::validateEdit);
    connect(m_selected, &omb::FlexGrid::afterEdit, this, &frmQWChooseColumns::afterEdit);
    connect(m_selected, &omb::FlexGrid::afterMoveColumn, this, [this](int col, int position) {
        if (m_model && col >= 1 && position >= 1 && col != position) {
            m_model->DisplayColumns()->Move(col, position);
            rebuildSelected();
        }
    });
    resize(760, 500);
}

void frmQWChooseColumns::Setup(ombQueryWizard *model)
{
    m_model = model;
    fillAvailable();
    {
        const QSignalBlocker block(m_group);
        m_group->setChecked(model && model->GroupQuery());
    }
    rebuildSelected();
    setLeaving(false);
}

void frmQWChooseColumns::fillAvailable()
{
    m_available->setRows(1);
    if (!m_model)
        return;
    int n = 0;
    for (const auto &e : *m_model->Expressions())
        m_available->addRow({ kExpressions, QString::number(n++), e->ExpressionName, odbcstmt::AdoTypeText(e->DataType),
            QString::number(e->DataLength), QString(), QString() });
    const auto all = m_model->AllColumns();
    for (const auto &c : *all)
        QWGrids::addColumnRow(*m_available, *c, c->Offset);
    m_available->setFixedCols(1);
    m_available->setMergeCells(omb::flex::MergeFree);
    m_available->setMergeCol(0, true);
    m_available->autoSize(0, 6);
}

void frmQWChooseColumns::rebuildSelected()
{
    m_rebuilding = true;
    m_selected->setCols(1);
    int longest = 0;
    if (m_model)
        for (const auto &c : *m_model->DisplayColumns())
            longest = qMax(longest, int(c->ORList().size()));
    // One free criteria row below the longest list.
    m_selected->setRows(qMax(8, FirstCriteriaRow + longest + 1));
    if (m_model)
        for (const auto &c : *m_model->DisplayColumns())
            appendSelected(*c);
    m_rebuilding = false;
}

void frmQWChooseColumns::appendSelected(const ombQWDisplayColumn &column)
{
    const int col = m_selected->cols();
    m_selected->setCols(col + 1);
    m_selected->setTextMatrix(1, col, column.TableName() + QLatin1Char('.') + column.ObjectName());
    m_selected->setTextMatrix(2, col, column.ColumnAlias());
    m_selected->setCellChecked(3, col, column.Show() ? omb::flex::CheckChecked : omb::flex::CheckUnchecked);
    m_selected->setTextMatrix(4, col,
        column.SortOrder() == ombQWDCSortAscending        ? QStringLiteral("Ascending")
            : column.SortOrder() == ombqwDSSortDescending ? QStringLiteral("Descending")
                                                          : QString());
    m_selected->setTextMatrix(5, col, column.GroupOperationText());
    const QStringList &criteria = column.ORList();
    for (int i = 0; i < criteria.size(); ++i) {
        if (FirstCriteriaRow + i >= m_selected->rows())
            m_selected->setRows(FirstCriteriaRow + i + 2);
        m_selected->setTextMatrix(FirstCriteriaRow + i, col, criteria.at(i));
    }
    m_selected->autoSize(0, m_selected->cols() - 1);
}

int frmQWChooseColumns::columnType(const ombQWDisplayColumn &column) const
{
    if (column.DisplayColumnType() == sqlQWDisplayColumnTypes::ombQWExpression)
        return column.Expression() ? column.Expression()->DataType : 0;
    try {
        const auto object = m_model->Objects()->Item(column.TableName());
        return object->Columns()->Item(column.TableName() + QLatin1Char('.') + column.ObjectName())->ColumnType;
    } catch (const OmbError &) {
        return 0;
    }
}

int frmQWChooseColumns::defaultGroup(const ombQWDisplayColumn &column) const
{
    return odbcstmt::isNumericType(columnType(column)) ? ombQWSum : ombQWGroupBy;
}

void frmQWChooseColumns::addRow(int row)
{
    if (!m_model)
        return;
    std::shared_ptr<ombQWDisplayColumn> column;
    const QString name = m_available->textMatrix(row, 2);
    if (m_available->textMatrix(row, 0) == kExpressions)
        column = m_model->DisplayColumns()->AddExpression(name, 0, m_model->Expressions()->Item(name));
    else
        column = m_model->DisplayColumns()->AddDBColumn(m_available->textMatrix(row, 0), name, 0);
    if (m_model->GroupQuery())
        column->setGroupOperation(ombQWGroupBy);
    appendSelected(*column);
}

void frmQWChooseColumns::addAll()
{
    for (int r = 1; r < m_available->rows(); ++r)
        if (!m_model->DisplayColumns()->IsInCol(m_available->textMatrix(r, 2)))
            addRow(r);
}

void frmQWChooseColumns::addTable()
{
    const int current = m_available->row();
    if (current < 1 || current >= m_available->rows())
        return;
    const QString table = m_available->textMatrix(current, 0);
    for (int r = 1; r < m_available->rows(); ++r) {
        if (m_available->textMatrix(r, 0) != table)
            continue;
        if (!m_model->DisplayColumns()->IsInCol(m_available->textMatrix(r, 2))) {
            addRow(r);
            m_available->setIsSelected(r, false);
        }
    }
}

void frmQWChooseColumns::addSelected()
{
    QList<int> rows;
    for (int r = 1; r < m_available->rows(); ++r)
        if (m_available->isSelected(r))
            rows.append(r);
    for (int r : rows) {
        addRow(r);
        m_available->setIsSelected(r, false);
    }
}

void frmQWChooseColumns::groupQueryChanged(bool on)
{
    if (!m_model)
        return;
    m_model->setGroupQuery(on);
    for (const auto &c : *m_model->DisplayColumns()) {
        if (!on)
            c->setGroupOperation(ombQWGroupNone);
        else if (c->Show())
            c->setGroupOperation(ombQWGroupOperEnums(defaultGroup(*c)));
    }
    rebuildSelected();
}

void frmQWChooseColumns::createExpression()
{
    frmQWCreateExpression dialog(window());
    dialog.Setup(m_model);
    dialog.exec();
    fillAvailable();
}

void frmQWChooseColumns::editExpression()
{
    const int row = m_available->row();
    if (row < 1 || row >= m_available->rows() || m_available->textMatrix(row, 0) != kExpressions) {
        QWMessages::tell(tr("Must be pointing at an expression in the available columns grid."));
        return;
    }
    const QString name = m_available->textMatrix(row, 2);
    if (!m_model->Expressions()->Exists(name)) {
        QWMessages::tell(tr("Expression not found!"));
        return;
    }
    frmQWCreateExpression dialog(window());
    dialog.EditSetup(m_model, name, m_model->Expressions()->Item(name)->ExpressionText);
    dialog.exec();
    fillAvailable();
    rebuildSelected();
}

void frmQWChooseColumns::removeColumn()
{
    const int col = m_selected->col();
    if (!m_model || col < 1 || col > m_model->DisplayColumns()->Count())
        return;
    m_model->DisplayColumns()->Remove(col);
    rebuildSelected();
}

void frmQWChooseColumns::generate()
{
    if (!m_model || m_model->DisplayColumns()->Count() == 0) {
        QWMessages::tell(tr("You must select at least one column to continue!"), tr("User Error"));
        return;
    }
    setLeaving(true);
    emit NextButton();
    setLeaving(false);
}

void frmQWChooseColumns::beforeEdit(int row, int col, bool *cancel)
{
    if (row <= 2 || col < 1) {
        *cancel = true;
        return;
    }
    m_selected->setComboList(row == 4 ? kSortList : row == 5 ? kGroupList : QString());
}

void frmQWChooseColumns::validateEdit(int row, int col, bool *cancel, QString *text)
{
    if (row == 2) {
        *cancel = true;
        return;
    }
    if (row < FirstCriteriaRow || !m_model || col < 1 || col > m_model->DisplayColumns()->Count())
        return;
    const auto column = m_model->DisplayColumns()->Item(col);
    QString error;
    const QString accepted = QWCriterion::accept(
        *text, columnType(*column), column->DisplayColumnType() == sqlQWDisplayColumnTypes::ombQWExpression, &error);
    if (!error.isEmpty()) {
        QWMessages::tell(error, tr("User Error"));
        *cancel = true;
        return;
    }
    *text = accepted;
}

void frmQWChooseColumns::afterEdit(int row, int col)
{
    if (m_rebuilding || !m_model || col < 1 || col > m_model->DisplayColumns()->Count())
        return;
    const auto column = m_model->DisplayColumns()->Item(col);
    if (row == 3) {
        column->setShow(m_selected->cellChecked(3, col) == omb::flex::CheckChecked);
    } else if (row == 4) {
        const QString t = m_selected->textMatrix(4, col);
        column->setSortOrder(t == QLatin1String("Ascending") ? ombQWDCSortAscending
                : t == QLatin1String("Descending")           ? ombqwDSSortDescending
                                                             : ombqwDSSortNone);
    } else if (row == 5) {
        const int g = groupFromText(m_selected->textMatrix(5, col));
        if (g >= 0)
            column->setGroupOperation(ombQWGroupOperEnums(g));
        m_selected->setTextMatrix(5, col, column->GroupOperationText());
    } else if (row >= FirstCriteriaRow) {
        storeCriteria(col);
    }
}

void frmQWChooseColumns::storeCriteria(int col)
{
    // Close the gaps: the last criterion of the column moves into the first
    // empty row above it, until the criteria stand in consecutive rows. The
    // order of OR criteria does not change what the condition selects.
    const int rows = m_selected->rows();
    auto firstEmpty = [&] {
        int r = FirstCriteriaRow;
        while (r < rows && !m_selected->textMatrix(r, col).isEmpty())
            ++r;
        return r;
    };
    auto lastFilled = [&] {
        int r = rows - 1;
        while (r >= FirstCriteriaRow && m_selected->textMatrix(r, col).isEmpty())
            --r;
        return r;
    };
    int gap = firstEmpty();
    int last = lastFilled();
    while (gap < last) {
        m_selected->setTextMatrix(gap, col, m_selected->textMatrix(last, col));
        m_selected->setTextMatrix(last, col, QString());
        gap = firstEmpty();
        last = lastFilled();
    }
    if (gap == rows)
        m_selected->setRows(rows + 1);
    QStringList criteria;
    for (int r = FirstCriteriaRow; r < m_selected->rows(); ++r)
        if (!m_selected->textMatrix(r, col).isEmpty())
            criteria.append(m_selected->textMatrix(r, col));
    m_model->DisplayColumns()->Item(col)->setORList(criteria);
    m_selected->autoSize(0, m_selected->cols() - 1);
}
